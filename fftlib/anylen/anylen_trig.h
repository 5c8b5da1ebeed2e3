// Double-precision sine and cosine of the any-length engine, for its root
// tables.  Arguments below 90112 in magnitude go to a core that reduces by
// multiples of pi/64 (a three-part pi) and corrects a table row with short
// polynomials and fused multiply-adds; larger finite arguments go to an
// extended-precision path on the x87 unit (a reduction through the bits of
// 4/pi, then polynomials of degree 8); infinities and NaNs give NaN.
// Compiled into each variant's namespace.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/trig_double_tables.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the instruction-set variant being compiled"
#endif

namespace fps {
namespace FPS_VARIANT {
namespace trig {

inline std::uint64_t bitsOf(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
inline double doubleOf(std::uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// ---- core: |x| < 2^20 -------------------------------------------------------

constexpr double kInvPi = 0x1.45f306dc9c883p-2;
constexpr double kShifter = 0x1.8p46;  // its unit in the last place is 1/64
constexpr double kPiHi = 0x1.921fb54442d18p1;
constexpr double kPiMid = 0x1.1a62633p-53;
constexpr double kPiLo = 0x1.45c06e0e68948p-85;
constexpr double kS1 = -0x1.555555555555p-3;
constexpr double kS2 = 0x1.111111106125ep-7;
constexpr double kS3 = -0x1.a018395291dbbp-13;
constexpr double kC1 = -0x1.fffffffffffe8p-2;
constexpr double kC2 = 0x1.55555553c9847p-5;
constexpr double kC3 = -0x1.6c14c01518711p-10;

// x = q pi + r + e with q = k/64, k the integer nearest 64 x/pi, and
// j = k mod 128; Pc, Ps the polynomial parts of cos r and sin r.
struct CoreReduction {
    double r, e, z, pc, ps;
    const double* t;
};

inline CoreReduction coreReduce(double x) {
    const double b = std::fma(x, kInvPi, kShifter);
    const double q = b - kShifter;
    const int j = static_cast<int>(bitsOf(b) & 127);
    const double t = std::fma(-q, kPiHi, x);
    const double u = t - q * kPiMid;
    const double r = u - q * kPiLo;
    const double e = ((t - u) - q * kPiMid) + ((u - r) - q * kPiLo);
    const double z = r * r;
    const double pc = std::fma(std::fma(kC3, z, kC2), z, kC1);
    const double ps = std::fma(std::fma(kS3, z, kS2), z, kS1);
    return {r, e, z, pc, ps, ::fps::sinCosPiOver64Table[j]};
}

inline unsigned topBits(double x) { return static_cast<unsigned>((bitsOf(x) >> 48) & 0x7fff); }

// cos(theta + r) from the row of theta = j pi/64, cos r = 1 + z Pc and
// sin r = r + r z Ps, with the row's low parts, the correction e and the
// rounding error of the leading term folded into the small terms.
inline double cosCore(double x) {
    if (topBits(x) < 0x3df0) return std::fma(-x, x, 1.0);
    const CoreReduction c = coreReduce(x);
    const double r = c.r, e = c.e, z = c.z;
    const double T0 = c.t[0], T1 = c.t[1], T2 = c.t[2], T3 = c.t[3];
    const double h = std::fma(-r, T1, T0);
    double A = std::fma(-e, std::fma(r, T0, T1), T3);
    A = std::fma(-r, T2, A);
    A = A - std::fma(T1, r, h - T0);
    const double B = std::fma(r * T1, c.ps, -(T0 * c.pc));
    return std::fma(-z, B, A) + h;
}

inline double sinCore(double x) {
    if (topBits(x) < 0x3df0) {
        const double y = std::fma(-x, 0x1p-64, x);
        return doubleOf(bitsOf(y) | (bitsOf(x) & 0x8000000000000000ull));
    }
    const CoreReduction c = coreReduce(x);
    const double r = c.r, e = c.e, z = c.z;
    const double T0 = c.t[0], T1 = c.t[1], T2 = c.t[2], T3 = c.t[3];
    const double h = std::fma(r, T0, T1);
    double A = std::fma(e, std::fma(-r, T1, T0), T2);
    A = std::fma(r, T3, A);
    A = A + std::fma(T0, r, T1 - h);
    const double B = std::fma(T1, c.pc, (r * T0) * c.ps);
    return std::fma(z, B, A) + h;
}

// ---- extended-precision path --------------------------------------------------

inline unsigned short getX87Control() {
    unsigned short cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw) : : "memory");
    return cw;
}
// Sets the bits of mask in the x87 control word to those of value.
inline void setX87Control(unsigned short value, unsigned short mask) {
    unsigned short cw = static_cast<unsigned short>((getX87Control() & ~mask) | (value & mask));
    __asm__ volatile("fldcw %0" : : "m"(cw) : "memory");
}

// Coefficients 1..8 of the cosine polynomial z (cx1 + z (cx2 + ... z cx8))
// and of the sine polynomial; cos r = 1 + Pcos(r^2), sin r = r + r Psin(r^2).
constexpr long double kCosPoly[8] = {
    -0.5L,
    0xaaaaaaaaaaaaaaa5p-68L,
    -0xb60b60b60b609c2fp-73L,
    0xd00d00d00cacf024p-79L,
    -0x93f27dbb3f6503fep-85L,
    0x8f76c698adeed84dp-92L,
    -0xc9c9ea36fe79dabap-100L,
    0xd58507ce0ba03ac6p-108L,
};
constexpr long double kSinPoly[8] = {
    -0xaaaaaaaaaaaaaaabp-66L,
    0x8888888888888887p-70L,
    -0xd00d00d00d00c527p-76L,
    0xb8ef1d2ab61645f6p-82L,
    -0xd7322b3f3997825bp-89L,
    0xb0922fda8bb4bf33p-96L,
    -0xd73e29efed1a44a6p-104L,
    0xc92162a1307f8610p-112L,
};
constexpr double kScale217 = 0x1p-217;
constexpr double kPiOver4Hi = 0x1.921fb544p-1;  // 33 significant bits
constexpr double kPiOver4Lo = 0x1.0b4611a626331p-35;

// The 64-bit mantissa and the sign-and-exponent word of an x87 value.
struct Extended {
    std::uint64_t mantissa;
    std::uint16_t signExponent;
};
inline Extended partsOf(long double x) {
    Extended e;
    std::memcpy(&e.mantissa, &x, 8);
    std::memcpy(&e.signExponent, reinterpret_cast<const unsigned char*>(&x) + 8, 2);
    return e;
}
inline long double withMantissa(long double x, std::uint64_t mantissa) {
    std::memcpy(&x, &mantissa, 8);
    return x;
}

inline long double chunk(int i) { return ::fps::fourOverPiChunks[i]; }

// p - 8 floor(p/8) for an exact product p >= 0: exact, in [0, 8).
inline long double mod8(long double p) { return p - 8.0L * std::trunc(p * 0.125L); }

// For a >= 90112: the octant count n (plus octantOffset) of a in units of
// pi/4 and the reduced argument out[0] in [-pi/4, pi/4] (rounded to double;
// out[1] = +0).  a 4/pi is the sum of the chunks times a 2^-217 split into
// two halves of 32 mantissa bits; every product is exact and is taken modulo 8
// before it is added, so the sum keeps the fraction to the last bits of the
// extended mantissa however large a is.  Chunks below k contribute multiples
// of 8 only; those from k + 9 on lie below the precision kept.
inline int reducePiOver4(const long double* x, int octantOffset, double* out) {
    const long double a = *x;
    const int e = partsOf(a).signExponent & 0x7fff;
    const long double xs = a * static_cast<long double>(kScale217);
    const long double xh = withMantissa(xs, partsOf(xs).mantissa & 0xffffffff00000000ull);
    const long double xl = xs - xh;
    const int d = e - 16417;
    const int k = d > 0 ? d / 31 : 0;
    long double acc = 0.0L;
    for (int i = k + 8; i >= k; --i) {
        acc += mod8(chunk(i) * xl);
        acc += mod8(chunk(i) * xh);
    }
    acc = mod8(acc);
    const long double I = std::trunc(acc);
    const int n = static_cast<int>(I) + octantOffset;
    const long double f = (acc - I) + ((n & 1) ? -1.0L : 0.0L);
    const long double r = f * static_cast<long double>(kPiOver4Hi) + f * static_cast<long double>(kPiOver4Lo);
    out[0] = static_cast<double>(r);
    out[1] = 0.0;
    return n;
}

// The polynomial by Horner's rule in z.
inline long double polyHorner(long double z, const long double* c) {
    long double acc = c[7];
    for (int i = 6; i >= 0; --i) acc = acc * z + c[i];
    return z * acc;
}
// The same split by w = z^2 into its even and odd coefficients.
inline long double polySplit(long double z, const long double* c) {
    const long double w = z * z;
    const long double E = ((c[7] * w + c[5]) * w + c[3]) * w + c[1];
    const long double O = ((c[6] * w + c[4]) * w + c[2]) * w + c[0];
    return w * E + z * O;
}

// Mode 1: out[0] = cos x; mode 2: out[1] = sin x; mode 3: both.  x finite.
inline void sinCosLarge(double x, double* out, int mode) {
    const unsigned short saved = getX87Control();
    setX87Control(0x300, 0x300);  // 64-bit mantissa
    const std::uint64_t bits = bitsOf(x);
    const double a = doubleOf(bits & 0x7fffffffffffffffull);
    const int s = static_cast<int>(bits >> 63);
    int n;
    long double r;
    {
        const long double wide = a;
        double tmp[2];
        n = reducePiOver4(&wide, 0, tmp);
        r = static_cast<long double>(tmp[1]) + static_cast<long double>(tmp[0]);
    }
    const int oct = n + 1;
    const bool swap = (oct & 2) != 0;
    const long double sinSign = (((oct >> 2) & 1) ^ s) ? -1.0L : 1.0L;
    const long double cosSign = (((n + 3) >> 2) & 1) ? -1.0L : 1.0L;
    const long double z = r * r;
    auto fromCos = [](long double sg, long double q) { return sg + q * sg; };
    auto fromSin = [r](long double sg, long double q) { return sg * r + q * (sg * r); };
    if (mode == 3) {
        const long double qc = polyHorner(z, kCosPoly), qs = polyHorner(z, kSinPoly);
        out[0] = static_cast<double>(swap ? fromSin(cosSign, qs) : fromCos(cosSign, qc));
        out[1] = static_cast<double>(swap ? fromCos(sinSign, qc) : fromSin(sinSign, qs));
    } else if (mode == 1) {
        out[0] = static_cast<double>(swap ? fromSin(cosSign, polySplit(z, kSinPoly)) : fromCos(cosSign, polySplit(z, kCosPoly)));
    } else if (mode == 2) {
        out[1] = static_cast<double>(swap ? fromCos(sinSign, polySplit(z, kCosPoly)) : fromSin(sinSign, polySplit(z, kSinPoly)));
    }
    setX87Control(saved, 0xf3f);
}

inline bool coreRange(double x) { return (bitsOf(x) & 0x7ffe000000000000ull) < 0x40f5000000000001ull; }
inline bool finite(double x) { return ((bitsOf(x) >> 52) & 0x7ff) != 0x7ff; }

}  // namespace trig

// Cosine and sine of any double: the core below 90112, the extended-precision
// path for larger finite arguments, NaN for infinities and NaNs.
inline double cosDoubleImpl(double x) {
    if (trig::coreRange(x)) return trig::cosCore(x);
    if (trig::finite(x)) {
        double out[2];
        trig::sinCosLarge(x, out, 1);
        return out[0];
    }
    return x * -0.0;
}

inline double sinDoubleImpl(double x) {
    if (trig::coreRange(x)) return trig::sinCore(x);
    if (trig::finite(x)) {
        double out[2];
        trig::sinCosLarge(x, out, 2);
        return out[1];
    }
    return x * -0.0;
}

}  // namespace FPS_VARIANT
}  // namespace fps
