// Vector sine and cosine, written once for every lane width.
// Included inside namespace fps::FPS_VARIANT after generic/vtrig_lanes.h; the
// including unit provides <immintrin.h>, <cstdint>, core/vtrig.h and fps/fps.h.
//
// Three methods per function:
//   B  reduction by pi in double precision (pi in two parts) and an odd
//      degree-9 polynomial in double, rounded once to single: below one ulp;
//   A  single precision with a degree-9 polynomial: within three ulp;
//   C  single precision, degree 5: about twelve bits.
// The cosine uses cos a = (-1)^m sin(a - (m - 1/2) pi).  Arguments beyond a
// method's fast path take a table method shared by all six (exact reduction
// by 2 pi with a 96-bit window of 1/(2 pi), then a 256-step table).
//
// Two arithmetics, chosen per variant for the fast paths and for the table
// method:
//   Separate  every product and sum rounded on its own; A and C reduce by pi
//             in four and three parts whose leading parts are short (exact
//             products up to 10000), their fast paths end at 10000; the table
//             method splits 2 pi so that its products are exact;
//   Fused     fused multiply-adds throughout: A and C reduce by pi rounded to
//             single and its following parts (three for A, two for C), A's
//             fast path reaches 2^19 like B's, C's ends at 10000; the table
//             method carries its products' errors with fused steps.

enum class TrigKind { Sine, Cosine };
enum class TrigMethod { A, B, C };
enum class TrigArithmetic { Separate, Fused };

namespace trig {

constexpr float f32(std::uint32_t bits) { return __builtin_bit_cast(float, bits); }
constexpr double f64(std::uint64_t bits) { return __builtin_bit_cast(double, bits); }

// Fast path.
constexpr float INV_PI = f32(0x3EA2F983);
constexpr float SHIFTER = f32(0x4B400000);  // 1.5 * 2^23: rounds to an integer
constexpr float HALF_PI = f32(0x3FC90FDB);
constexpr float HALF_PERIOD = f32(0xBF000000);
constexpr std::uint32_t FAST_LIMIT_BITS = 0x461C4000;  // 10000, where no variant sets its own
constexpr double PI_HIGH = f64(0x400921FB54440000ull);
constexpr double PI_LOW = f64(0x3D968C234C4C6629ull);
constexpr double S1 = f64(0xBFC55554BC836587ull);
constexpr double S2 = f64(0x3F8110ED3804CA96ull);
constexpr double S3 = f64(0xBF29F6FFEEA73463ull);
constexpr double S4 = f64(0x3EC5DBDF0E4C7DEEull);
constexpr float TAIL_FILLER = f32(0x3F400000);  // 0.75

constexpr float P1 = f32(0x40490000);
constexpr float P2 = f32(0x3A7DA000);
constexpr float P3A = f32(0x34222000);
constexpr float P4A = f32(0x2CB4611A);
constexpr float P3C = f32(0x34222169);
constexpr float A1 = f32(0xBE2AAAA6);
constexpr float A2 = f32(0x3C088766);
constexpr float A3 = f32(0xB94FB7FF);
constexpr float A4 = f32(0x362EDEF8);
constexpr float C1 = f32(0x3F7FF87C);
constexpr float C3_SIN = f32(0xBE29E72F);
constexpr float C3_COS = f32(0xBE29E73F);
constexpr float C5 = f32(0x3BF84524);

// Fused arithmetic: pi as the float nearest to it and the next two parts
// (together pi to about 77 bits), and the cosine's own degree-9 coefficients
// (the r^3 coefficient is the sine's A1).
constexpr float PI_F1 = f32(0x40490FDB);
constexpr float PI_F2 = f32(0xB3BBBD2E);
constexpr float PI_F3 = f32(0xA7772CED);
constexpr float A2_COS = f32(0x3C088764);
constexpr float A3_COS = f32(0xB94FB6CF);
constexpr float A4_COS = f32(0x362EC335);
constexpr std::uint32_t FUSED_LIMIT_A_BITS = 0x49000000;  // 2^19

// Large-argument path.
constexpr float STEP_SHIFTER = f32(0x47400000);  // 1.5 * 2^15: rounds to 1/256
constexpr float TWO_PI_HIGH = f32(0x40C91000);
constexpr float TWO_PI_CORRECTION = f32(0x3795777A);
constexpr float TWO_PI = f32(0x40C90FDB);
constexpr float LS1 = f32(0xBE2AAAAB);
constexpr float LS2 = f32(0x3C08885C);
constexpr float LC1 = f32(0xBF000000);
constexpr float LC2 = f32(0x3D2AAA7C);
constexpr float TWO_PI_TAIL = f32(0xB43BBD2E);  // 2 pi - TWO_PI

}  // namespace trig

// a * b + c and c - a * b: one rounding where the lane type has fused
// multiply-adds, two otherwise.
template <class T>
inline T mulAddOf(T a, T b, T c) {
    if constexpr (requires { T::mulAdd(a, b, c); })
        return T::mulAdd(a, b, c);
    else
        return a * b + c;
}
template <class T>
inline T negMulAddOf(T a, T b, T c) {
    if constexpr (requires { T::negMulAdd(a, b, c); })
        return T::negMulAdd(a, b, c);
    else
        return c - a * b;
}

// sin(r) for r = (a - n*pi_high) - n*pi_low, all in double.
template <class D>
inline D sinReducedDouble(D a, D n) {
    using namespace trig;
    const D r = negMulAddOf(n, D::set1(PI_LOW), negMulAddOf(n, D::set1(PI_HIGH), a));
    const D z = r * r;
    D q = mulAddOf(D::set1(S4), z, D::set1(S3));
    q = mulAddOf(q, z, D::set1(S2));
    q = mulAddOf(q, z, D::set1(S1));
    return mulAddOf(z * q, r, r);
}

// The fast path for one vector of arguments, separate arithmetic (meaningful
// for abs(x) up to 10000 with methods A and C, up to 2^19 with method B, whose
// reduction by the two-part pi stays exact there).
template <TrigKind K, TrigMethod M>
inline TrigF trigFastPathSeparate(TrigF x) {
    using namespace trig;
    const TrigF a = x & TrigF::bits(0x7FFFFFFFu);
    const TrigF shifter = TrigF::set1(SHIFTER);
    TrigF t, n;
    const TrigF u = K == TrigKind::Sine ? a : a + TrigF::set1(HALF_PI);
    if constexpr (M == TrigMethod::B)  // fused where it can be: B's fast path reaches furthest
        t = mulAddOf(u, TrigF::set1(INV_PI), shifter);
    else
        t = u * TrigF::set1(INV_PI) + shifter;
    if constexpr (K == TrigKind::Sine)
        n = t - shifter;
    else
        n = (t - shifter) + TrigF::set1(HALF_PERIOD);
    const TrigF parity = t.lowBitToSign();
    TrigF y;
    if constexpr (M == TrigMethod::B) {
        y = TrigF::fromDoubles(sinReducedDouble(a.lowDoubles(), n.lowDoubles()),
                               sinReducedDouble(a.highDoubles(), n.highDoubles())) ^
            parity;
    } else if constexpr (M == TrigMethod::A) {
        const TrigF r = (((a - n * TrigF::set1(P1)) - n * TrigF::set1(P2)) - n * TrigF::set1(P3A)) -
                        n * TrigF::set1(P4A);
        const TrigF rs = r ^ parity;
        const TrigF r2 = r * r;
        const TrigF q = ((TrigF::set1(A4) * r2 + TrigF::set1(A3)) * r2 + TrigF::set1(A2)) * r2 + TrigF::set1(A1);
        if constexpr (K == TrigKind::Sine)
            y = (q * r2) * rs + rs;
        else
            y = (r2 * rs) * q + rs;
    } else {
        const TrigF r = ((a - n * TrigF::set1(P1)) - n * TrigF::set1(P2)) - n * TrigF::set1(P3C);
        const TrigF rs = r ^ parity;
        const TrigF r2 = r * r;
        if constexpr (K == TrigKind::Sine)
            y = rs * (r2 * (TrigF::set1(C5) * r2 + TrigF::set1(C3_SIN))) + rs * TrigF::set1(C1);
        else
            y = (r2 * rs) * (TrigF::set1(C5) * r2 + TrigF::set1(C3_COS)) + rs * TrigF::set1(C1);
    }
    if constexpr (K == TrigKind::Sine) y = y ^ (x & TrigF::bits(0x80000000u));
    return y;
}

// The fast path, fused arithmetic (abs(x) up to 2^19 with methods A and B, up
// to 10000 with C).  The quotient by pi is rounded with one fused step; A and
// C reduce with pi in fused steps whose products are exact, so the reduced
// argument carries one rounding.  The cosine's A and C give exactly 1 where
// a + pi/2 rounds to pi/2 (a below 2^-24).
// (F is TrigF; a parameter so that variants without these members compile.)
template <TrigKind K, TrigMethod M, class F = TrigF>
inline F trigFastPathFused(F x) {
    using namespace trig;
    const F a = x & F::bits(0x7FFFFFFFu);
    const F shifter = F::set1(SHIFTER);
    const F u = K == TrigKind::Sine ? a : a + F::set1(HALF_PI);
    const F t = F::mulAdd(u, F::set1(INV_PI), shifter);
    // The multiple of pi taken off: k for the sine, m - 1/2 for the cosine.
    const F n = K == TrigKind::Sine ? t - shifter : (t - shifter) + F::set1(HALF_PERIOD);
    const F parity = t.lowBitToSign();
    F y;
    if constexpr (M == TrigMethod::B) {
        y = F::fromDoubles(sinReducedDouble(a.lowDoubles(), n.lowDoubles()),
                           sinReducedDouble(a.highDoubles(), n.highDoubles())) ^
            parity;
    } else {
        F r = F::negMulAdd(n, F::set1(PI_F1), a);
        r = F::negMulAdd(n, F::set1(PI_F2), r);
        if constexpr (M == TrigMethod::A) r = F::negMulAdd(n, F::set1(PI_F3), r);
        const F z = r * r;
        const F rs = r ^ parity;
        if constexpr (M == TrigMethod::A) {
            constexpr bool S = K == TrigKind::Sine;
            F p = F::mulAdd(z, F::set1(S ? A4 : A4_COS), F::set1(S ? A3 : A3_COS));
            p = F::mulAdd(p, z, F::set1(S ? A2 : A2_COS));
            p = F::mulAdd(p, z, F::set1(A1));
            y = S ? F::mulAdd(p * z, rs, rs) : F::mulAdd(p, z * rs, rs);
        } else if constexpr (K == TrigKind::Sine) {
            y = F::mulAdd(F::mulAdd(z, F::set1(C5), F::set1(C3_SIN)) * z, rs, rs * F::set1(C1));
        } else {
            y = F::mulAdd(rs * z, F::mulAdd(z, F::set1(C5), F::set1(C3_COS)), rs * F::set1(C1));
        }
        if constexpr (K == TrigKind::Cosine) y = F::blend(u.equalTo(HALF_PI), y, F::set1(1.0f));
    }
    if constexpr (K == TrigKind::Sine) y = y ^ (x & F::bits(0x80000000u));
    return y;
}

template <TrigKind K, TrigMethod M, TrigArithmetic Ar>
inline TrigF trigFastPath(TrigF x) {
    if constexpr (Ar == TrigArithmetic::Fused)
        return trigFastPathFused<K, M>(x);
    else
        return trigFastPathSeparate<K, M>(x);
}

// The table method for one argument beyond the fast path (or not finite),
// separate arithmetic.
template <TrigKind K>
inline float trigLargeArgumentSeparate(float x) {
    using namespace trig;
    const auto bits = __builtin_bit_cast(std::uint32_t, x);
    const std::uint32_t sign = bits & 0x80000000u;
    const std::uint64_t m = (bits & 0x7FFFFFu) | 0x800000u;
    const std::uint32_t* w = ::fps::invTwoPiWindows[(bits >> 23) & 0xFF];

    // Low 96 bits of m times the window: the fraction F of abs(x) / (2 pi) in
    // revolutions; f holds its leading 64 bits (F bit k at f bit 64 - k).
    const std::uint64_t p2 = m * w[2];
    const std::uint64_t p1 = m * w[1] + (p2 >> 32);
    const std::uint64_t p0 = m * w[0] + (p1 >> 32);
    const std::uint64_t f = (p0 << 32) | (p1 & 0xFFFFFFFFu);

    auto withSign = [sign](float v) { return __builtin_bit_cast(float, __builtin_bit_cast(std::uint32_t, v) ^ sign); };
    const float u = __builtin_bit_cast(float, 0x3F800000u | static_cast<std::uint32_t>(f >> 41) | sign);
    const float k = u + STEP_SHIFTER;
    const std::uint32_t j = __builtin_bit_cast(std::uint32_t, k) & 0xFF;
    const float s = u - (k - STEP_SHIFTER);
    const float b1 = withSign(static_cast<float>(static_cast<std::uint32_t>((f >> 18) & 0x7FFFFF)) * 0x1p-46f);
    const float b2 = withSign(static_cast<float>(static_cast<std::uint32_t>(f & 0x3FFFF)) * 0x1p-64f);
    const float sHi = s + b1;
    const float sLo = ((s - sHi) + b1) + b2;

    // r = 2 pi s as a pair.
    const float sHh = __builtin_bit_cast(float, __builtin_bit_cast(std::uint32_t, sHi) & 0xFFFFF000u);
    const float sHl = sHi - sHh;
    const float h = sHh * TWO_PI_HIGH;
    const float l = (sHl * TWO_PI_HIGH - sHh * TWO_PI_CORRECTION) + (sLo * TWO_PI - sHl * TWO_PI_CORRECTION);
    const float rHi = h + l;
    const float rLo = (h - rHi) + l;

    // sin(theta_j + r) = sh cos r + cs sin r, the leading additions' errors kept.
    const float* e = K == TrigKind::Sine ? ::fps::sinStepTable[j] : ::fps::cosStepTable(j);
    const float c0 = e[0], sh = e[1], sl = e[2], c = e[3];
    const float cs = c + c0;
    const float r2 = rHi * rHi;
    const float ps = (LS2 * r2 + LS1) * r2;
    const float pc = (LC2 * r2 + LC1) * r2;
    const float t1 = c * rHi + sh;
    const float e1 = (sh - t1) + c * rHi;
    const float t2 = c0 * rHi + t1;
    const float e2 = ((t1 - t2) + c0 * rHi) + e1;
    const float d = cs - sh * rHi;
    const float dd = d * (ps * rHi) + e2;
    const float g = sh * pc + (rLo * d + sl);
    return (dd + g) + t2;
}

// The table method, fused arithmetic: the same reduction to a 64-bit fraction
// of a turn (its lowest partial products left out: at most two units of 2^-64
// short), the remainder after the nearest 256th of a turn as a head and a
// tail, and the table step evaluated with the errors of its leading terms
// kept by fused steps.
template <TrigKind K>
inline float trigLargeArgumentFused(float x) {
    using namespace trig;
    auto fma = [](float a, float b, float c) { return __builtin_fmaf(a, b, c); };
    auto fromBits = [](std::uint32_t b) { return __builtin_bit_cast(float, b); };
    const auto bits = __builtin_bit_cast(std::uint32_t, x);
    const std::uint32_t sign = bits & 0x80000000u;
    const std::uint32_t* w = ::fps::invTwoPiWindows[(bits >> 23) & 0xFF];
    const std::uint64_t mh = 0x80u | ((bits >> 16) & 0x7Fu), ml = bits & 0xFFFFu;
    const std::uint64_t m = (mh << 16) | ml;
    const std::uint64_t w2h = w[2] >> 16, w2l = w[2] & 0xFFFFu;
    // The leading 64 fraction bits of abs(x) / (2 pi), modulo whole turns.
    const std::uint64_t f = m * ((std::uint64_t(w[0]) << 32) | w[1]) + mh * w2h + ((mh * w2l) >> 16) +
                            ((ml * w2h) >> 16);

    // Head 1 + 23 bits, middle 23 bits, low 18 bits, each with x's sign.
    const float v = fromBits(sign | 0x3F800000u | static_cast<std::uint32_t>(f >> 41));
    const float mid = fromBits(sign | 0x34000000u | static_cast<std::uint32_t>((f >> 18) & 0x7FFFFF)) -
                      fromBits(sign | 0x34000000u);
    const float lo = fromBits(sign | 0x28800000u | static_cast<std::uint32_t>(f & 0x3FFFF) << 5) -
                     fromBits(sign | 0x28800000u);
    const float k = STEP_SHIFTER + v;
    const std::uint32_t j = __builtin_bit_cast(std::uint32_t, k) & 0xFF;
    const float hr = v - (k - STEP_SHIFTER);
    const float sHi = hr + mid;
    const float sLo = (mid + (hr - sHi)) + lo;

    // The remainder in radians as rh + rl.
    const float rh = sHi * TWO_PI;
    float rl = fma(TWO_PI, sHi, -rh);
    rl = fma(TWO_PI_TAIL, sHi, rl);
    rl = fma(TWO_PI, sLo, rl);

    // sin(theta_j + r) = sh cos r + cs sin r with cs = c + c0.
    const float* e = K == TrigKind::Sine ? ::fps::sinStepTable[j] : ::fps::cosStepTable(j);
    const float c0 = e[0], sh = e[1], sl = e[2], c = e[3];
    const float z = rh * rh;
    const float cp = fma(z, LC2, LC1) * z;
    const float sp = (fma(z, LS2, LS1) * z) * rh;
    const float d = fma(-sh, rh, c0 + c);
    float lowA = fma(d, rl, sl);
    lowA = fma(sh, cp, lowA);
    const float h1 = fma(c, rh, sh);
    const float e1 = fma(rh, c, sh - h1);
    const float h2 = fma(rh, c0, h1);
    const float e2 = fma(c0, rh, h1 - h2);
    const float lowB = fma(d, sp, e2 + e1);
    return h2 + (lowA + lowB);
}

template <TrigKind K, TrigArithmetic Ar>
inline float trigLargeArgument(float x) {
    if constexpr (Ar == TrigArithmetic::Fused)
        return trigLargeArgumentFused<K>(x);
    else
        return trigLargeArgumentSeparate<K>(x);
}

// Special values: a finite argument gives 0 and writes nothing; an infinite
// one writes NaN and gives STATUS_TRIG_DOMAIN; a NaN writes itself quieted.
inline int trigSpecialValue(float x, float* result) {
    const auto bits = __builtin_bit_cast(std::uint32_t, x);
    if ((bits & 0x7F800000u) != 0x7F800000u) return 0;
    if ((bits & 0x7FFFFFu) == 0) {
        *result = x * 0.0f;
        return STATUS_TRIG_DOMAIN;
    }
    *result = x * x;
    return 0;
}

// x87: mask all six exceptions; returns 1 with the caller's word when it changed.
inline int maskX87ExceptionsInline(unsigned short* saved) {
    unsigned short cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    if ((cw & 0x3F) == 0x3F) return 0;
    *saved = cw;
    const unsigned short masked = cw | 0x3F;
    __asm__ volatile("fldcw %0" : : "m"(masked) : "memory");
    return 1;
}

#ifndef FPS_VTRIG_X87_MASK
#define FPS_VTRIG_X87_MASK maskX87ExceptionsInline
#endif

// For the duration of a call: all exceptions masked, round to nearest,
// denormals kept.  On return the caller's x87 control word and SSE control
// and status register (flags included) are exactly as they were.
class TrigFpEnvironment {
public:
    TrigFpEnvironment() {
        x87Changed_ = FPS_VTRIG_X87_MASK(&x87Saved_) != 0;
        __asm__ volatile("stmxcsr %0" : "=m"(mxcsrSaved_));
        if ((mxcsrSaved_ & 0xFFC0u) != 0x1F80u) {
            const unsigned required = (mxcsrSaved_ & 0xFFFF003Fu) | 0x1F80u;
            __asm__ volatile("ldmxcsr %0" : : "m"(required) : "memory");
        }
    }
    ~TrigFpEnvironment() {
        unsigned now;
        __asm__ volatile("stmxcsr %0" : "=m"(now) : : "memory");
        if (now != mxcsrSaved_) __asm__ volatile("ldmxcsr %0" : : "m"(mxcsrSaved_) : "memory");
        if (x87Changed_) __asm__ volatile("fldcw %0" : : "m"(x87Saved_) : "memory");
    }
    TrigFpEnvironment(const TrigFpEnvironment&) = delete;
    TrigFpEnvironment& operator=(const TrigFpEnvironment&) = delete;

private:
    unsigned short x87Saved_ = 0;
    bool x87Changed_ = false;
    unsigned mxcsrSaved_ = 0;
};

// One block of up to Block elements starting at element `base`; lanes beyond
// `count` hold 0.75, take part in the arithmetic and are never stored.
template <TrigKind K, TrigMethod M, TrigArithmetic Ar, TrigArithmetic Lr, int Block, std::uint32_t LimitBits>
inline int trigBlock(const float* src, float* dst, int base, int count, int* errorWord) {
    constexpr int W = TrigF::W;
    static_assert(Block % W == 0, "a block is a whole number of vectors");
    float in[Block];
    float out[Block];
    for (int i = 0; i < count; ++i) in[i] = src[base + i];  // the whole block is read first
    for (int i = count; i < Block; ++i) in[i] = trig::TAIL_FILLER;

    unsigned slow[Block / W];
    unsigned anySlow = 0;
    for (int v = 0; v < Block / W; ++v) {
        const TrigF x = TrigF::load(in + v * W);
        trigFastPath<K, M, Ar>(x).store(out + v * W);
        slow[v] = (x & TrigF::bits(0x7FFFFFFFu)).above(trig::f32(LimitBits));
        anySlow |= slow[v];
    }
    int status = 0;
    if (anySlow) {
        for (int v = 0; v < Block / W; ++v)
            for (int lane = 0; lane < W; ++lane)
                if (slow[v] >> lane & 1u) out[v * W + lane] = trigLargeArgument<K, Lr>(in[v * W + lane]);
        for (int i = 0; i < Block; ++i) {
            if ((__builtin_bit_cast(std::uint32_t, in[i]) & 0x7F800000u) != 0x7F800000u) continue;
            const int st = trigSpecialValue(in[i], &out[i]);
            if (st != 0) {
                dst[base + i] = out[i];
                ::fps::reportTrigError(st, base + i, src, dst, errorWord);
                out[i] = dst[base + i];
                status = st;
            }
        }
    }
    for (int i = 0; i < count; ++i) dst[base + i] = out[i];
    return status;
}

// A whole call: argument checks, the environment guard, blocks, then the tail.
template <TrigKind K, TrigMethod M, TrigArithmetic Ar, TrigArithmetic Lr, int Block, std::uint32_t LimitBits>
inline int trigRun(const float* src, float* dst, int len, int* errorWord) {
    if (len <= 0) return STATUS_BAD_LENGTH;
    if (!src || !dst) return STATUS_NULL_POINTER;
    const TrigFpEnvironment environment;
    int status = 0;
    int i = 0;
    for (; i + Block <= len; i += Block)
        if (const int st = trigBlock<K, M, Ar, Lr, Block, LimitBits>(src, dst, i, Block, errorWord)) status = st;
    if (i < len)
        if (const int st = trigBlock<K, M, Ar, Lr, Block, LimitBits>(src, dst, i, len - i, errorWord)) status = st;
    return status;
}

// One implementation: the function, its method, the arithmetic of its fast
// path and of its table method, its blocking, the encoding of the largest
// argument of its fast path and its own error word.
#define FPS_TRIG_IMPL(name, kind, method, arith, largeArith, block, limitBits, errorWord)        \
    int name(const float* src, float* dst, int len) {                                          \
        using namespace fps::FPS_VARIANT;                                                      \
        return trigRun<TrigKind::kind, TrigMethod::method, TrigArithmetic::arith,               \
                       TrigArithmetic::largeArith, block, limitBits>(src, dst, len,             \
                                                                     &trigErrorWords[errorWord]); \
    }

// The six implementations of one variant, with their arithmetics, blocking
// and error words; the fast paths of A, B and C end at the floats with
// encodings limitA, limitB and 10000.
#define FPS_DEFINE_TRIG_IMPLS_WITH(sfx, arith, largeArith, sinBlock, cosBlock, limitA, limitB)          \
    namespace fps::FPS_VARIANT {                                                                       \
    int trigErrorWords[6];                                                                             \
    extern const int trigLanes = TrigF::W;                                                             \
    }                                                                                                  \
    extern "C" {                                                                                       \
    FPS_TRIG_IMPL(vecSinImplA_##sfx, Sine, A, arith, largeArith, sinBlock, limitA, 0)                  \
    FPS_TRIG_IMPL(vecSinImplB_##sfx, Sine, B, arith, largeArith, sinBlock, limitB, 1)                  \
    FPS_TRIG_IMPL(vecSinImplC_##sfx, Sine, C, arith, largeArith, sinBlock, trig::FAST_LIMIT_BITS, 2)   \
    FPS_TRIG_IMPL(vecCosImplA_##sfx, Cosine, A, arith, largeArith, cosBlock, limitA, 3)                \
    FPS_TRIG_IMPL(vecCosImplB_##sfx, Cosine, B, arith, largeArith, cosBlock, limitB, 4)                \
    FPS_TRIG_IMPL(vecCosImplC_##sfx, Cosine, C, arith, largeArith, cosBlock, trig::FAST_LIMIT_BITS, 5) \
    }
// Separate arithmetic throughout; every fast path ends at 10000.
#define FPS_DEFINE_TRIG_IMPLS(sfx, sinBlock, cosBlock)                                   \
    FPS_DEFINE_TRIG_IMPLS_WITH(sfx, Separate, Separate, sinBlock, cosBlock, trig::FAST_LIMIT_BITS, \
                               trig::FAST_LIMIT_BITS)
// Separate fast paths (B's to 2^19, A's and C's to 10000), fused table method.
#define FPS_DEFINE_TRIG_IMPLS_FUSED_TABLE(sfx, sinBlock, cosBlock)                     \
    FPS_DEFINE_TRIG_IMPLS_WITH(sfx, Separate, Fused, sinBlock, cosBlock, trig::FAST_LIMIT_BITS, \
                               trig::FUSED_LIMIT_A_BITS)
// Fused arithmetic throughout; A's and B's fast paths end at 2^19, C's at 10000.
#define FPS_DEFINE_TRIG_IMPLS_FUSED(sfx, sinBlock, cosBlock)                                          \
    FPS_DEFINE_TRIG_IMPLS_WITH(sfx, Fused, Fused, sinBlock, cosBlock, trig::FUSED_LIMIT_A_BITS, \
                               trig::FUSED_LIMIT_A_BITS)
