// Size queries and initialisers of the any-length engine's plans: the real and
// complex any-length plans, their power-of-two complex sub-plan, the root,
// split and direct tables, the factor-plan tables and the chirp-convolution
// set-up; with the fills they use.  Included by a variant's translation unit
// after it has defined AnyLenTraits (its limits) and VecT (its vector type).
//
// Every size is accumulated in 64-bit arithmetic and refused when it does not
// fit the 32-bit outputs.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

#include "anylen/anylen_api.h"
#include "anylen/anylen_conj.h"
#include "anylen/anylen_plan.h"
#include "anylen/anylen_planner.h"
#include "anylen/anylen_rules.h"
#include "anylen/anylen_trig.h"
#include "core/byte_memory.h"
#include "core/cpu_features.h"
#include "core/pow2_plan.h"
#include "core/scalar_sqrt.h"
#include "core/scale_flags.h"
#include "core/quarter_sine_table.h"
#include "core/wide_plans.h"
#include "generic/fft_tables.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the instruction-set variant being compiled"
#endif

#define FPS_ANYLEN_CAT2(a, b) a##_##b
#define FPS_ANYLEN_CAT(a, b) FPS_ANYLEN_CAT2(a, b)

namespace fps {
namespace FPS_VARIANT {

// Entries defined in anylen_entries.h, used by the set-up.
int anyLenComplexFwd(const float* src, float* dst, const AnyLenComplexPlan* plan, unsigned char* work);
int anyLenComplexGetSize(int n, int flag, int hint, int* specBytes, int* initBytes, int* workBytes);
int anyLenComplexInit(int n, int flag, int hint, AnyLenComplexPlan* plan, unsigned char* initBuffer);

// The variant's plan rules (factor choice, table sizes, sub-plan sizes).
using PlanRules = anylen::RulesOf<AnyLenTraits>::type;

namespace anylen {

// The chirp convolution kernel's spectrum in the order its product runs
// (anylen_entries.h).
inline int convolutionKernelSpectrum(float* data, const AnyLenComplexPlan* sub, unsigned char* work);

constexpr int kIntMax = 2147483647;

inline bool isPowerOfTwo(std::int64_t n) { return n > 0 && (n & (n - 1)) == 0; }
inline int log2Exact(std::int64_t n) {
    int k = 0;
    while ((std::int64_t(1) << k) < n) ++k;
    return k;
}

// ---- fills --------------------------------------------------------------

}  // namespace anylen

// The engine's own fill limits.
constexpr AnyLenFillLimits kFillLimits{AnyLenTraits::streamingFillBytes, 0x200000, std::int64_t(1) << 30,
                                       &largestCacheBytes};

// Non-temporal fill for counts beyond the largest cache.
inline void* byteFillStreaming(int value, void* dst, int count, const AnyLenFillLimits& limits = kFillLimits) {
    int cache = 0;
    if (count <= limits.streamingFrom || limits.cacheBytes(&cache) != 0 || cache <= 0 || count <= cache) {
        std::memset(dst, value, static_cast<std::size_t>(count));
        return dst;
    }
    auto* p = static_cast<unsigned char*>(dst);
    const __m256i v = _mm256_set1_epi8(static_cast<char>(value));
    const auto misalign = reinterpret_cast<std::uintptr_t>(p) & 63;
    if (misalign) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), v);
        p += 64 - misalign;
        count -= static_cast<int>(64 - misalign);
    }
    for (; count >= 64; count -= 64, p += 64) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(p + 32), v);
    }
    std::memset(p, value, static_cast<std::size_t>(count));
    _mm_sfence();
    return dst;
}

inline int fillBytesChecked(int value, void* dst, int count, const AnyLenFillLimits& limits = kFillLimits) {
    if (!dst) return STATUS_NULL_POINTER;
    if (count <= 0) return STATUS_BAD_LENGTH;
    if (count > limits.streamingFrom)
        byteFillStreaming(value, dst, count, limits);
    else
        std::memset(dst, value, static_cast<std::size_t>(count));
    return STATUS_OK;
}

// Zeroes count complex values through the variant's zero fills: vector stores
// up to 2 MiB, the string store above (in pieces a byte count of int holds).
inline int zeroComplex(float* dst, int count, const AnyLenFillLimits& limits = kFillLimits) {
    if (!dst) return STATUS_NULL_POINTER;
    if (count <= 0) return STATUS_BAD_LENGTH;
    std::int64_t bytes = 8 * static_cast<std::int64_t>(count);
    if (bytes <= limits.vectorZeroUpTo) {
        zeroBytesSmall(dst, static_cast<int>(bytes));
        return STATUS_OK;
    }
    auto* p = reinterpret_cast<unsigned char*>(dst);
    for (const std::int64_t piece = limits.zeroPiece; bytes > 0; bytes -= piece, p += piece)
        zeroBytes(p, static_cast<int>(bytes < piece ? bytes : piece));
    return STATUS_OK;
}

AnyLenFillLimits anyLenFillLimits() { return kFillLimits; }
int fillBytesWithLimits(int value, void* dst, int count, const AnyLenFillLimits& limits) {
    return fillBytesChecked(value, dst, count, limits);
}
void* byteFillStreamingWithLimits(int value, void* dst, int count, const AnyLenFillLimits& limits) {
    return byteFillStreaming(value, dst, count, limits);
}
int zeroComplexWithLimits(float* dst, int count, const AnyLenFillLimits& limits) {
    return zeroComplex(dst, count, limits);
}

// ---- double-precision sine and cosine -----------------------------------

double cosDouble(double x) { return cosDoubleImpl(x); }
double sinDouble(double x) { return sinDoubleImpl(x); }

// ---- tables ---------------------------------------------------------------

// T[k] = e^(-2 pi i k/N) as (cos, -sin): a direct range computed in double
// precision, the rest by exact reflections.  Returns the end of the table.
inline unsigned char* rootTableInit(int N, unsigned char* dst) {
    auto* t = reinterpret_cast<float*>(anylen::nextBoundary(dst));
    const double step = 6.283185307179586 / N;
    const int k0 = (N % 2) ? N / 2 : (N % 4 == 2 ? N / 4 : N / 8);
    for (int k = 0; k <= k0; ++k) {
        const double a = step * k;
        t[2 * k] = static_cast<float>(cosDouble(a));
        t[2 * k + 1] = -static_cast<float>(sinDouble(a));
    }
    if (N % 4 == 0)
        for (int k = k0 + 1; k <= N / 4; ++k) {
            t[2 * k] = -t[2 * (N / 4 - k) + 1];
            t[2 * k + 1] = -t[2 * (N / 4 - k)];
        }
    if (N % 2 == 0)
        for (int k = N / 4 + 1; k <= N / 2; ++k) {
            t[2 * k] = -t[2 * (N / 2 - k)];
            t[2 * k + 1] = t[2 * (N / 2 - k) + 1];
        }
    for (int k = N / 2 + 1; k < N; ++k) {
        t[2 * k] = t[2 * (N - k)];
        t[2 * k + 1] = -t[2 * (N - k) + 1];
    }
    return reinterpret_cast<unsigned char*>(t + 2 * static_cast<std::int64_t>(N));
}

// A[k] = (0.5 cos, 0.5 (1 - sin)) of 2 pi (k+1)/n, k < ceil(n/4).
inline unsigned char* splitFwdTwiddlesInit(int n, const float* T, unsigned char* dst) {
    auto* a = reinterpret_cast<float*>(anylen::nextBoundary(dst));
    const int K = (n + 3) / 4;
    for (int k = 0; k < K; ++k) {
        a[2 * k] = 0.5f * T[2 * (k + 1)];
        a[2 * k + 1] = static_cast<float>(std::fma(0.5, static_cast<double>(T[2 * (k + 1) + 1]), 0.5));
    }
    return reinterpret_cast<unsigned char*>(a + 2 * K);
}

// B[k] = T[k+1], k < ceil(n/4).
inline unsigned char* splitInvTwiddlesInit(int n, const float* T, unsigned char* dst) {
    auto* b = reinterpret_cast<float*>(anylen::nextBoundary(dst));
    const int K = (n + 3) / 4;
    std::memcpy(b, T + 2, 8 * static_cast<std::size_t>(K));
    return reinterpret_cast<unsigned char*>(b + 2 * K);
}

// Direct table of m points from a table of N roots (m divides N): the m
// roots and two tables of indices; under the wide rules followed by the m x m
// matrix of e^(-2 pi i jk/m), computed in double precision from the unreduced
// products jk.
inline unsigned char* directTableInit(int m, const float* T, int N, unsigned char* dst) {
    const int d = N / m;
    unsigned char* end = anylen::fillRadixTable(anylen::nextBoundary(dst), m, [&](int j, float& c, float& s) {
        c = T[2 * static_cast<std::int64_t>(j) * d];
        s = T[2 * static_cast<std::int64_t>(j) * d + 1];
    });
    if constexpr (PlanRules::directMatrix) {
        auto* matrix = reinterpret_cast<float*>(end);
        const double step = 1.0 / static_cast<double>(m);
        for (std::int64_t i = 0; i < m; ++i)
            for (std::int64_t j = 0; j < m; ++j) {
                const double a = (6.283185307179586 * static_cast<double>(i * j)) * step;
                matrix[2 * (i * m + j)] = static_cast<float>(cosDouble(a));
                matrix[2 * (i * m + j) + 1] = -static_cast<float>(sinDouble(a));
            }
        end = reinterpret_cast<unsigned char*>(matrix + 2 * static_cast<std::int64_t>(m) * m);
    }
    return end;
}

// ---- flag rule --------------------------------------------------------------

inline int applyFlagRule(AnyLenPlanRecord* p, int n, int flag) {
    switch (flag) {
        case FLAG_SCALE_FWD: p->scaleFwd = 1; p->scale = 1.0f / static_cast<float>(n); break;
        case FLAG_SCALE_INV: p->scaleInv = 1; p->scale = 1.0f / static_cast<float>(n); break;
        case FLAG_SCALE_SQRT:
            p->scaleFwd = p->scaleInv = 1;
            p->scale = static_cast<float>(1.0 / FPS_ANYLEN_CAT(sqrtDouble, FPS_VARIANT)(static_cast<double>(n)));
            break;
        case FLAG_NO_SCALE: break;
        default: return STATUS_BAD_FLAG;
    }
    return STATUS_OK;
}

// ---- factor-plan tables -----------------------------------------------------

// Reorders the planner's factors and fills the level fields; returns L.
inline void factorPlanLevels(AnyLenPlanRecord* p, int L) {
    int deepest = p->deepestLevel;
    PlanRules::reorder(p->levels, deepest);
    p->deepestLevel = deepest;
    anylen::fillLevelFields(p->levels, deepest, L);
}

inline int factorPlanSizes(AnyLenPlanRecord* p, int L, std::int64_t* tableBytes) {
    factorPlanLevels(p, L);
    const std::int64_t tb = PlanRules::tableBytes(p->levels, p->deepestLevel, p->oddRealFactorPlan != 0);
    const std::int64_t wb = PlanRules::workBytes(p->levels, p->deepestLevel, L);
    if (tb > anylen::kIntMax - 1 || wb > anylen::kIntMax) {
        *tableBytes = 0;
        return STATUS_BAD_LENGTH;
    }
    p->workBytes = static_cast<std::int32_t>(wb);
    *tableBytes = tb;
    return STATUS_OK;
}

// Builds the level tables of a factor plan of L points at *specFree from the
// root table T of N points (L divides N).
inline void factorPlanTablesInit(AnyLenPlanRecord* p, int L, const float* T, int N, unsigned char** specFree) {
    factorPlanLevels(p, L);
    const int deepest = p->deepestLevel;
    MixedRadixLevel* lv = p->levels;
    const std::int64_t ratio = N / L;
    const float* lastTable = nullptr;
    int lastRadix = 0;
    auto radixTable = [&](MixedRadixLevel& rec, int r) {
        if (r != lastRadix) {
            unsigned char* at = anylen::nextBoundary(*specFree);
            *specFree = directTableInit(r, T, N, at);
            lastTable = reinterpret_cast<const float*>(at);
            lastRadix = r;
        }
        rec.radixTable = lastTable;
    };
    for (int i = 0; i <= deepest; ++i) {
        if (lv[i].radix % 2 == 1 && lv[i].radix >= 14) radixTable(lv[i], lv[i].radix);
        if (i == deepest) {
            const int f = lv[deepest + 1].radix;
            if (f % 2 == 1 && f >= 14) radixTable(lv[deepest + 1], f);
        }
        auto* tw = reinterpret_cast<float*>(anylen::nextBoundary(*specFree));
        const auto root = [&](std::int64_t k, float& c, float& s) {
            c = T[2 * k * ratio];
            s = T[2 * k * ratio + 1];
        };
        if (p->oddRealFactorPlan)
            anylen::fillPrimeTwiddles(tw, lv[i], root);
        else
            anylen::fillTwiddles(tw, lv[i], root);
        lv[i].twiddles = tw;
        *specFree = reinterpret_cast<unsigned char*>(tw) + 8 * static_cast<std::int64_t>(lv[i].radix) * lv[i].legLength;
    }
    auto* offsets = reinterpret_cast<std::int32_t*>(anylen::nextBoundary(*specFree));
    anylen::fillBlockOffsets(lv, deepest, offsets);
    p->blockOffsets = offsets;
    *specFree = reinterpret_cast<unsigned char*>(offsets + lv[deepest].blockCount);
    p->workBytes = static_cast<std::int32_t>(PlanRules::workBytes(lv, deepest, L));
}

// ---- power-of-two complex sub-plan -------------------------------------------

constexpr int kCfftCodeletOrder = AnyLenTraits::cfftCodeletOrder;
constexpr int kCfftRecordBytes = 512;

inline int cfftPlanGetSize(int order, int flag, int, int* specBytes, int* initBytes, int* workBytes) {
    if (order > 30) return STATUS_BAD_ORDER;
    if (!specBytes || !initBytes || !workBytes) return STATUS_NULL_POINTER;
    if (!isScaleFlag(flag)) return STATUS_BAD_FLAG;
    if (order > PlanRules::cfftHighestOrder || order < 0) return STATUS_BAD_ORDER;
    if (order <= kCfftCodeletOrder) {
        *specBytes = 208;
        *initBytes = 0;
        *workBytes = 0;
        return STATUS_OK;
    }
    const anylen::CfftSizes sizes = PlanRules::cfftSizes(order);
    // The AVX2 engine's order 28 needs more than 2^31 bytes of plan and work.
    if (sizes.spec > anylen::kIntMax || sizes.init > anylen::kIntMax || sizes.work > anylen::kIntMax)
        return STATUS_BAD_LENGTH;
    *specBytes = static_cast<int>(sizes.spec);
    *workBytes = static_cast<int>(sizes.work);
    *initBytes = static_cast<int>(sizes.init);
    return STATUS_OK;
}

inline int cfftPlanWorkBytes(const CfftPlan* plan, int* out) {
    if (!plan || !out) return STATUS_NULL_POINTER;
    if (plan->kind != KIND_CFFT_PLAN) return STATUS_WRONG_KIND;
    *out = plan->workBytes > 0 ? plan->workBytes + 64 : 0;
    return STATUS_OK;
}

// Quarter-wave sine table of complex order k (2^k / 4 + 1 values
// sin(2 pi j / 2^k)) at the first 64-byte boundary of mem, from the
// double-precision sine of the angles up to pi/4 and the cosine of their
// complements.
inline SineSource cfftSineTable(int k, unsigned char* mem) {
    auto* t = reinterpret_cast<float*>(anylen::nextBoundary(mem));
    const std::int64_t n = std::int64_t(1) << k, q = n / 4, e = n / 8;
    const double step = 6.283185307179586476925286766559 / static_cast<double>(n);
    for (std::int64_t j = 0; j <= e; ++j) t[j] = static_cast<float>(sinDouble(step * static_cast<double>(j)));
    for (std::int64_t j = e + 1; j <= q; ++j) t[j] = static_cast<float>(cosDouble(step * static_cast<double>(q - j)));
    return SineSource{t, k};
}

// Builds the sub-plan at the first 64-byte boundary of mem.  Orders up to
// CFFT_RADIX_MAX_ORDER: the bit-reversal table and radix twiddle layout of the
// library's power-of-two complex kernel, sampled from the library's 1024-point
// sine table up to order 10 and from a sine table built in the init buffer
// above.  Higher orders: radix-4 levels and a first pass of 8 or 16 points,
// with twiddles computed in double precision.
inline int cfftPlanBuild(CfftPlan** out, int order, int flag, int hint, unsigned char* mem, unsigned char* initBuffer) {
    if (!out || !mem) return STATUS_NULL_POINTER;
    if (order > PlanRules::cfftHighestOrder || order < 0) return STATUS_BAD_ORDER;
    auto* p = reinterpret_cast<CfftPlan*>(anylen::nextBoundary(mem));
    // A codelet-order sub-plan is its header alone (208 bytes with room).
    zeroBytesChecked(p, static_cast<int>(order <= kCfftCodeletOrder ? offsetof(CfftPlan, levels) : sizeof(CfftPlan)));
    p->kind = KIND_CFFT_PLAN;
    p->order = order;
    p->hint = hint;
    AnyLenPlanRecord scales{};
    if (applyFlagRule(&scales, 1 << order, flag) != STATUS_OK) {
        p->kind = 0;
        return STATUS_BAD_FLAG;
    }
    p->scaleFwd = scales.scaleFwd;
    p->scaleInv = scales.scaleInv;
    p->scale = scales.scale;
    if (order > 10 && !initBuffer) return STATUS_NULL_POINTER;
    *out = p;
    if (order <= kCfftCodeletOrder) return STATUS_OK;
    const std::int64_t L = std::int64_t(1) << order;

    if (order <= CFFT_RADIX_MAX_ORDER) {
        const SineSource sine = order <= 10 ? SineSource{::fps::quarterSineTable, 10} : cfftSineTable(order, initBuffer);
        auto* bitrev = reinterpret_cast<std::int32_t*>(reinterpret_cast<unsigned char*>(p) + CFFT_RADIX_HEADER_BYTES);
        unsigned char* layout = bitrevTableInit(order, bitrev);
        wideRadixTwiddleLayout(order, VecT::width, sine, layout);
        p->bitrevTable = bitrev;
        p->radixTwiddles = reinterpret_cast<const float*>(layout);
        p->workBytes = static_cast<std::int32_t>(anylen::up64(8 * L));
        return STATUS_OK;
    }

    const int firstLog = (order % 2) ? 3 : 4;
    const int levels = (order - firstLog) / 2;
    for (int i = 0; i < levels; ++i) p->levels[i].radix = 4;
    p->levels[levels].radix = 1 << firstLog;
    p->deepestLevel = levels - 1;
    anylen::fillLevelFields(p->levels, p->deepestLevel, L);
    unsigned char* free = reinterpret_cast<unsigned char*>(p) + kCfftRecordBytes;
    const double step = 6.283185307179586 / static_cast<double>(L);
    for (int i = 0; i < levels; ++i) {
        auto* tw = reinterpret_cast<float*>(anylen::nextBoundary(free));
        anylen::fillTwiddles(tw, p->levels[i], [&](std::int64_t k, float& c, float& s) {
            c = static_cast<float>(cosDouble(step * static_cast<double>(k)));
            s = -static_cast<float>(sinDouble(step * static_cast<double>(k)));
        });
        p->levels[i].twiddles = tw;
        free = reinterpret_cast<unsigned char*>(tw) + 8 * 3 * static_cast<std::int64_t>(p->levels[i].legLength);
    }
    auto* offsets = reinterpret_cast<std::int32_t*>(anylen::nextBoundary(free));
    anylen::fillBlockOffsets(p->levels, p->deepestLevel, offsets);
    p->blockOffsets = offsets;
    p->workBytes = static_cast<std::int32_t>(anylen::up64(8 * L));
    return STATUS_OK;
}

// ---- chirp-convolution set-up ---------------------------------------------------

constexpr std::int32_t convGoodLengths[31] = {128,  144,  160,  192,  200,  256,  288,  320,  384,  400,  512,
                                              576,  640,  768,  800,  1024, 1152, 1280, 1536, 1600, 2048, 2304,
                                              2560, 3072, 3200, 4096, 4608, 5120, 6144, 6400, 8192};

// The convolution length the sizes are reserved for: M >= 2m - 1, a good
// length for m up to 4096, else a power of two.
inline int convLengthFor(int m) {
    const std::int64_t need = 2 * static_cast<std::int64_t>(m) - 1;
    if (m <= 4096) {
        for (const std::int32_t g : convGoodLengths)
            if (g >= need) return g;
    }
    std::int64_t M = 1;
    while (M < need) M <<= 1;
    return static_cast<int>(M);
}

// The convolution length an odd real plan of m points runs: its forward
// transform needs only the bins 0..(m-1)/2 and its inverse reads only those,
// so the kernel's indices -(m-1) .. (m-1)/2 must stay apart: M >= m + (m-1)/2.
// A power of two where it is not above convLengthFor(m) (the power-of-two
// kernel outruns the factor plans of the good lengths), else the first good
// length; never above convLengthFor(m), so the reserved sizes cover it.
inline int convLengthOddReal(int m) {
    const std::int64_t need = static_cast<std::int64_t>(m) + (m - 1) / 2;
    std::int64_t M = 1;
    while (M < need) M <<= 1;
    if (M <= convLengthFor(m)) return static_cast<int>(M);
    for (const std::int32_t g : convGoodLengths)
        if (g >= need) return g;
    return convLengthFor(m);
}

inline int chirpConvolutionSizes(AnyLenPlanRecord* p, int m, int sourceLength, std::int64_t* specBytes,
                                 std::int64_t* initBytes, std::int64_t* workBytes) {
    *specBytes = *initBytes = *workBytes = 0;
    const std::int64_t M = convLengthFor(m);
    *specBytes = anylen::up64(8 * static_cast<std::int64_t>(m)) + anylen::up64(8 * M);
    *initBytes = PlanRules::convRootInitBytes(m, sourceLength == m);
    int s = 0, i = 0, w = 0;
    const int status = anyLenComplexGetSize(static_cast<int>(M), FLAG_NO_SCALE, 0, &s, &i, &w);
    if (status != STATUS_OK) return status;
    *specBytes += anylen::up64(s);
    *initBytes += anylen::up64(i);
    const std::int64_t W = anylen::up64(w);
    const std::int64_t scratch = 8 * M + W + 64;
    if (scratch > anylen::kIntMax) return STATUS_BAD_LENGTH;
    p->workBytes = static_cast<std::int32_t>(scratch);
    *workBytes = W + anylen::up64(scratch);
    *initBytes += anylen::up64(scratch);
    return STATUS_OK;
}

inline int chirpConvolutionInit(AnyLenPlanRecord* p, int m, const float* T, int N, unsigned char* specFree,
                                unsigned char* initFree) {
    const bool oddReal = p->kind == KIND_ANYLEN_REAL && p->length % 2 == 1;
    const int M = oddReal ? convLengthOddReal(m) : convLengthFor(m);
    p->convLength = M;
    auto* chirp = reinterpret_cast<float*>(anylen::nextBoundary(specFree));
    auto* spectrum = reinterpret_cast<float*>(anylen::nextBoundary(reinterpret_cast<unsigned char*>(chirp + 2 * static_cast<std::int64_t>(m))));
    p->chirp = chirp;
    p->chirpSpectrum = spectrum;
    const float* S = T;
    if (N == m) {
        unsigned char* at = anylen::nextBoundary(initFree);
        initFree = rootTableInit(2 * m, at);
        S = reinterpret_cast<const float*>(at);
    }
    // chirp[k] = S[k^2 mod 2m]
    std::int64_t idx = 0;
    const std::int64_t twoM = 2 * static_cast<std::int64_t>(m);
    for (std::int64_t k = 0; k < m; ++k) {
        chirp[2 * k] = S[2 * idx];
        chirp[2 * k + 1] = S[2 * idx + 1];
        idx += 2 * k + 1;
        if (idx >= twoM) idx -= twoM;
    }
    int status = conjCopyChecked(chirp, spectrum, m);
    if (status != STATUS_OK) return status;
    if (M > m) zeroComplex(spectrum + 2 * static_cast<std::int64_t>(m), M - m);
    // The kernel at negative indices; with M below 2m - 1 (odd real plans)
    // these overwrite the far end of the positive run, which those plans
    // never read.
    for (std::int64_t k = 1; k < m; ++k) {
        spectrum[2 * (M - k)] = chirp[2 * k];
        spectrum[2 * (M - k) + 1] = -chirp[2 * k + 1];
    }
    auto* conv = reinterpret_cast<AnyLenComplexPlan*>(
        anylen::nextBoundary(reinterpret_cast<unsigned char*>(spectrum + 2 * static_cast<std::int64_t>(M))));
    p->convPlan = conv;
    status = anyLenComplexInit(M, FLAG_NO_SCALE, 0, conv, initFree);
    if (status != STATUS_OK) return status;
    status = anylen::convolutionKernelSpectrum(spectrum, conv, initFree);
    if (status != STATUS_OK) return status;
    const float inv = 1.0f / static_cast<float>(M);
    for (std::int64_t k = 0; k < 2 * static_cast<std::int64_t>(M); ++k) spectrum[k] *= inv;
    p->workBytes = conv->workBytes + 8 * M + 64;
    return STATUS_OK;
}

// ---- size queries ---------------------------------------------------------------

namespace anylen {

// Completes a size query: 64 bytes of alignment room on each non-zero total,
// and a refusal with all outputs 0 when a total does not fit.
inline int finishSizes(int status, std::int64_t S, std::int64_t I, std::int64_t W, int* specBytes, int* initBytes,
                       int* workBytes) {
    S += 64;
    if (I > 0) I += 64;
    if (W > 0) W += 64;
    if (status == STATUS_OK && (S > kIntMax || I > kIntMax || W > kIntMax)) {
        *specBytes = *initBytes = *workBytes = 0;
        return STATUS_BAD_LENGTH;
    }
    *specBytes = static_cast<int>(S);
    *initBytes = static_cast<int>(I);
    *workBytes = static_cast<int>(W);
    return status;
}

// The size query of either plan kind.
inline int planGetSize(int kind, int n, int flag, int hint, int* specBytes, int* initBytes, int* workBytes) {
    if (!specBytes || !initBytes || !workBytes) return STATUS_NULL_POINTER;
    if (n <= 0) return STATUS_BAD_LENGTH;
    AnyLenPlanRecord scratch;
    std::memset(static_cast<void*>(&scratch), 0, sizeof scratch);
    scratch.kind = kind;
    scratch.length = n;
    scratch.hint = hint;
    std::int64_t S = ANYLEN_RECORD_BYTES, I = 0, W = 0;
    const auto done = [&](int status) { return finishSizes(status, S, I, W, specBytes, initBytes, workBytes); };
    if (applyFlagRule(&scratch, n, flag) != STATUS_OK) return done(STATUS_BAD_FLAG);
    if (n <= 16) return done(STATUS_OK);
    if (isPowerOfTwo(n)) {
        int s = 0, i = 0, w = 0;
        const int status = kind == KIND_ANYLEN_REAL ? pow2GetSize(log2Exact(n), flag, hint, &s, &i, &w)
                                                    : cfftPlanGetSize(log2Exact(n), flag, hint, &s, &i, &w);
        if (status != STATUS_OK) return done(status);
        S += up64(s);
        I = up64(i);
        W = up64(w);
        return done(STATUS_OK);
    }
    if (n >= AnyLenTraits::lengthLimit) return done(STATUS_BAD_LENGTH);
    const bool realEven = kind == KIND_ANYLEN_REAL && n % 2 == 0;
    const std::int64_t roots = up64(8 * static_cast<std::int64_t>(n));
    const int m = realEven ? n / 2 : n;
    if (realEven) {
        S += 2 * up64(8 * static_cast<std::int64_t>((n + 3) / 4));
        I = roots;
        if (n <= 33) return done(STATUS_OK);
    }
    I = roots;
    if (kind == KIND_ANYLEN_REAL && n % 2 == 1) scratch.oddRealFactorPlan = 1;
    if (PlanRules::chooseFactors(&scratch, n)) {
        std::int64_t tb = 0;
        const int status = factorPlanSizes(&scratch, m, &tb);
        if (status != STATUS_OK) return done(status);
        S += up64(tb);
        W = up64(scratch.workBytes);
        return done(STATUS_OK);
    }
    if (m <= AnyLenTraits::directLimit) {
        S += up64(PlanRules::directTableBytes(m));
        W = up64((kind == KIND_ANYLEN_REAL ? 4 : 8) * static_cast<std::int64_t>(n));
        return done(STATUS_OK);
    }
    if (m >= AnyLenTraits::convLimit) return done(STATUS_BAD_LENGTH);
    std::int64_t cs = 0, ci = 0, cw = 0;
    const int status = chirpConvolutionSizes(&scratch, m, m, &cs, &ci, &cw);
    if (status != STATUS_OK) return done(status);
    S += up64(cs);
    I += up64(ci);
    W = up64(cw);
    return done(STATUS_OK);
}

// The initialiser of either plan kind.
inline int planInit(int kind, int n, int flag, int hint, AnyLenPlanRecord* plan, unsigned char* initBuffer) {
    if (!plan) return STATUS_NULL_POINTER;
    if (n <= 0) return STATUS_BAD_LENGTH;
    fillBytesChecked(0, plan, ANYLEN_RECORD_BYTES);
    plan->kind = kind;
    plan->length = n;
    plan->hint = hint;
    if (applyFlagRule(plan, n, flag) != STATUS_OK) return STATUS_BAD_FLAG;
    if (n <= 16) return STATUS_OK;
    unsigned char* recordEnd = reinterpret_cast<unsigned char*>(plan) + ANYLEN_RECORD_BYTES;
    if (isPowerOfTwo(n)) {
        plan->usePow2Plan = 1;
        int status, work = 0;
        if (kind == KIND_ANYLEN_REAL) {
            ::fps::Pow2RealPlan* sub = nullptr;
            status = pow2Init(&sub, log2Exact(n), flag, hint, recordEnd, initBuffer);
            if (status != STATUS_OK) return status;
            plan->pow2Plan = sub;
            work = sub->workBytes > 0 ? sub->workBytes + 64 : 0;
        } else {
            CfftPlan* sub = nullptr;
            status = cfftPlanBuild(&sub, log2Exact(n), flag, hint, recordEnd, initBuffer);
            if (status != STATUS_OK) return status;
            plan->pow2Plan = sub;
            cfftPlanWorkBytes(sub, &work);
        }
        plan->workBytes = work;
        return STATUS_OK;
    }
    if (n >= AnyLenTraits::lengthLimit) return STATUS_BAD_LENGTH;
    if (!initBuffer) return STATUS_NULL_POINTER;
    unsigned char* rootsAt = nextBoundary(initBuffer);
    unsigned char* initFree = rootTableInit(n, rootsAt);
    const auto* T = reinterpret_cast<const float*>(rootsAt);
    unsigned char* specFree = recordEnd;
    const bool realEven = kind == KIND_ANYLEN_REAL && n % 2 == 0;
    const int m = realEven ? n / 2 : n;
    if (realEven) {
        unsigned char* at = nextBoundary(specFree);
        specFree = splitFwdTwiddlesInit(n, T, at);
        plan->splitFwdTwiddles = reinterpret_cast<const float*>(at);
        at = nextBoundary(specFree);
        specFree = splitInvTwiddlesInit(n, T, at);
        plan->splitInvTwiddles = reinterpret_cast<const float*>(at);
        if (n <= 33) return STATUS_OK;
    }
    if (PlanRules::chooseFactors(plan, n)) {
        plan->useFactorPlan = 1;
        if (kind == KIND_ANYLEN_REAL && !realEven) plan->oddRealFactorPlan = 1;
        factorPlanTablesInit(plan, m, T, n, &specFree);
        return STATUS_OK;
    }
    if (m <= AnyLenTraits::directLimit) {
        unsigned char* at = nextBoundary(specFree);
        directTableInit(m, T, n, at);
        plan->directTable = reinterpret_cast<const float*>(at);
        plan->workBytes = (kind == KIND_ANYLEN_REAL ? 4 : 8) * n + 64;
        return STATUS_OK;
    }
    if (m >= AnyLenTraits::convLimit) return STATUS_BAD_LENGTH;
    return chirpConvolutionInit(plan, m, T, n, specFree, initFree);
}

}  // namespace anylen

int anyLenGetSize(int n, int flag, int hint, int* specBytes, int* initBytes, int* workBytes) {
    return anylen::planGetSize(KIND_ANYLEN_REAL, n, flag, hint, specBytes, initBytes, workBytes);
}

int anyLenComplexGetSize(int n, int flag, int hint, int* specBytes, int* initBytes, int* workBytes) {
    return anylen::planGetSize(KIND_ANYLEN_COMPLEX, n, flag, hint, specBytes, initBytes, workBytes);
}

int anyLenInit(int n, int flag, int hint, unsigned char* planMemory, unsigned char* initBuffer) {
    return anylen::planInit(KIND_ANYLEN_REAL, n, flag, hint, reinterpret_cast<AnyLenPlanRecord*>(planMemory),
                            initBuffer);
}

int anyLenComplexInit(int n, int flag, int hint, AnyLenComplexPlan* plan, unsigned char* initBuffer) {
    return anylen::planInit(KIND_ANYLEN_COMPLEX, n, flag, hint, plan, initBuffer);
}

}  // namespace FPS_VARIANT
}  // namespace fps
