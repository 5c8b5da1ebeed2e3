// The power-of-two real FFT: the highest order, the sizes of a plan's
// tables and work area, and the plan's construction (scaling, tables).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/pow2_plan.h"
#include "core/quarter_sine_table.h"
#include "core/scalar_sqrt.h"
#include "core/vtrig.h"
#include "generic/fft_large.h"

namespace fps {
namespace FPS_VARIANT {

using ::fps::Pow2RealPlan;

inline constexpr int kPow2MaxOrder = 29;

// ---- sizes --------------------------------------------------------------

template <class Shape = SseLargeShape>
void cfftLargeGetSizesRec(int c, std::int64_t& S, std::int64_t& I, std::int64_t& W) {
    const int s = Shape::split(c), d = c - s;
    if (d > Shape::leafMaxOrder) {
        cfftLargeGetSizesRec<Shape>(d, S, I, W);
    } else {
        S = round64((std::int64_t(8) << d) + 8);
        I = 0;
        W = round64(std::int64_t(8) << d);
    }
    S += std::int64_t(4) << c;
    const std::int64_t g = std::int64_t(8) << (s + 6);
    if (W < g) W = g;
}

inline void cfftGetSizes(int c, std::int64_t& S, std::int64_t& I, std::int64_t& W) {
    if (c <= 17) {
        S = round64((std::int64_t(8) << c) + 8) + round64((std::int64_t(1) << c) + 4);
        I = 0;
        W = round64(std::int64_t(8) << c);
        return;
    }
    cfftLargeGetSizesRec(c, S, I, W);
    if (c >= 19) {
        S += (std::int64_t(1) << (c - 10)) + 4160;
        if (W < 65536) W = 65536;
    } else {
        S += round64((std::int64_t(1) << c) + 4);
    }
}

// Byte counts of the plan memory, init buffer and work buffer for real order
// m (0..29), each with the slack for rounding its address up to 64.
inline void pow2RealSizes(int m, int* specBytes, int* initBytes, int* workBytes) {
    if (m <= 4) {
        *specBytes = 208;
        *initBytes = 0;
        *workBytes = 0;
        return;
    }
    const std::int64_t n = std::int64_t(1) << m;
    std::int64_t S = 0, I = 0, W = 0;
    if (m >= 7) cfftGetSizes(m - 1, S, I, W);
    const std::int64_t R = m <= 20 ? round64(2 * n) : round64(n / 512 + 8192);
    *specBytes = static_cast<int>(S + 2 * R + 256);
    *initBytes = m <= 10 ? 0 : static_cast<int>(I + round64(n + 4) + 64);
    *workBytes = static_cast<int>(W > 0 ? W + 64 : W);
}

// ---- construction -------------------------------------------------------

template <class V, class VN>
inline int pow2GroupWidth(int c) {
    return vectorKernelCovers<V>(c) ? V::width : VN::width;
}

template <class Shape = SseLargeShape>
unsigned char* cfftLargePlanInit(Pow2RealPlan* P, int c, int G, const SineSource& src, int depth,
                                 unsigned char* mem) {
    const int s = Shape::split(c), b = c - s;
    unsigned char* q;
    if (b > Shape::leafMaxOrder) {
        q = cfftLargePlanInit<Shape>(P, b, G, src, depth + 1, mem);
    } else {
        P->radixTwiddles = reinterpret_cast<const float*>(mem);
        q = Shape::Schedule::layoutHoldsFirstPass ? wideRadixTwiddleLayout(b, G, src, mem)
                                                  : radixTwiddleLayout(b, G, src, mem);
        P->workBytes = static_cast<std::int32_t>(std::int64_t(8) << b);
    }
    P->levelTwiddles[depth] = reinterpret_cast<const float*>(q);
    levelTwiddleInit<Shape>(c, G, src, q);
    const std::int32_t g = std::int32_t(8) << (s + 6);
    if (P->workBytes < g) P->workBytes = g;
    return q + (std::int64_t(4) << c);
}

// The variant's own scalar square root and entry stubs of the vector sine and
// cosine (sqrtDouble_<variant>, vecSin_<variant>, vecCos_<variant>): the
// square root gives 1/sqrt(N), the sine and cosine compute the sine tables.
#define FPS_RFFT_CAT2(a, b) a##_##b
#define FPS_RFFT_CAT(a, b) FPS_RFFT_CAT2(a, b)
inline double variantSqrt(double x) { return FPS_RFFT_CAT(sqrtDouble, FPS_VARIANT)(x); }
inline unsigned char* variantSineTable(int m, float* b) {
    return sineTableFromVectorTrig(m, b, FPS_RFFT_CAT(vecSin, FPS_VARIANT), FPS_RFFT_CAT(vecCos, FPS_VARIANT));
}
#undef FPS_RFFT_CAT
#undef FPS_RFFT_CAT2

// Fills the plan header's scaling fields from the flag; false for a flag that
// is not 1, 2, 4 or 8.
inline bool pow2SetScaling(Pow2RealPlan* P, int m, int flag) {
    const std::int64_t n = std::int64_t(1) << m;
    switch (flag) {
        case 1: P->scaleFwd = 1; P->scaleInv = 0; P->scale = 1.0f / static_cast<float>(n); return true;
        case 2: P->scaleFwd = 0; P->scaleInv = 1; P->scale = 1.0f / static_cast<float>(n); return true;
        case 4:
            P->scaleFwd = 1;
            P->scaleInv = 1;
            P->scale = static_cast<float>(1.0 / variantSqrt(static_cast<double>(n)));
            return true;
        case 8: P->scaleFwd = 0; P->scaleInv = 0; P->scale = 0.0f; return true;
        default: return false;
    }
}

// Builds the tables of a plan whose header (kind, order, scaling, hint) is
// already written.  initBuffer holds the sine table for m >= 11 and must not
// be null there.
template <class V, class VN>
void pow2BuildTables(Pow2RealPlan* P, unsigned char* initBuffer) {
    const int m = P->order;
    if (m <= 4) {
        P->workBytes = 0;
        return;
    }
    const int c = m - 1;
    unsigned char* T = reinterpret_cast<unsigned char*>(P) + sizeof(Pow2RealPlan);
    SineSource src{::fps::quarterSineTable, 10};
    if (m >= 11) {
        float* sine = reinterpret_cast<float*>(alignUp64(initBuffer));
        variantSineTable(m, sine);
        src = SineSource{sine, m};
    }
    unsigned char* q;
    if (m <= 6) {
        P->workBytes = 0;
        q = alignUp64(T);
    } else if (m <= 18) {
        P->bitrevTable = reinterpret_cast<const std::int32_t*>(T);
        q = bitrevTableInit(c, reinterpret_cast<std::int32_t*>(T));
        P->radixTwiddles = reinterpret_cast<const float*>(q);
        q = radixTwiddleLayout(c, pow2GroupWidth<V, VN>(c), src, q);
        P->workBytes = static_cast<std::int32_t>(round64(std::int64_t(8) << c));
    } else {
        P->bitrevTable = reinterpret_cast<const std::int32_t*>(T);
        q = c > 18 ? bitrevBlockTablesInit(c, reinterpret_cast<std::int32_t*>(T))
                   : bitrevTableInit(c, reinterpret_cast<std::int32_t*>(T));
        q = cfftLargePlanInit(P, c, V::width, src, 0, q);
        if (c > 18 && P->workBytes < 0x10000) P->workBytes = 0x10000;
    }
    P->fwdRealTwiddles = reinterpret_cast<const float*>(q);
    q = realTwiddleInit(m, true, src, q);
    P->invRealTwiddles = reinterpret_cast<const float*>(q);
    realTwiddleInit(m, false, src, q);
}

}  // namespace FPS_VARIANT
}  // namespace fps
