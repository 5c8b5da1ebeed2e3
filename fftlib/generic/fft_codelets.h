// Straight-line DFTs of 1 to 32 points.
//
// dft<N, Inv>(re, im) transforms N complex values held as separate arrays of
// real and imaginary parts, natural order in and out, in place.  T is either a
// vector type (then every lane is an independent transform) or float.  The
// recursion is a radix-2 decimation in time that the compiler flattens into
// straight-line code: there are no loops over data and no tables.
#pragma once

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the instruction-set variant being compiled"
#endif

#include <utility>

#include "generic/kept_rounding.h"

#define FPS_INLINE inline __attribute__((always_inline))

namespace fps {
namespace FPS_VARIANT {

// cos(2*pi*j/32), j = 0..8, rounded to single precision.
constexpr float kCos32[9] = {1.0f,        0.98078525f, 0.9238795f,  0.8314696f, 0.70710677f,
                             0.55557024f, 0.38268343f, 0.19509032f, 0.0f};

// tan(2*pi*j/32), j = 0..4, rounded to single precision.
constexpr float kTan32[5] = {0.0f, 0.19891237f, 0.41421356f, 0.66817864f, 1.0f};

// cos and sin of 2*pi*a/32 from kCos32.
constexpr float cos32(int a) {
    a &= 31;
    return a <= 8 ? kCos32[a] : a <= 16 ? -kCos32[16 - a] : a <= 24 ? -kCos32[a - 16] : kCos32[32 - a];
}
constexpr float sin32(int a) { return cos32(a - 8); }

// Whether the constant rotations over T fold their multiplications into the
// butterflies' fused additions (T::foldedRotations, set by the sixteen-lane
// type).  The other types keep the plain forms, one rounded product each, and
// their values, but where a caller asks for the folded form (combineStep's and
// dftUpperZero's Folded argument, which defaults to this).
template <class T>
concept FoldedRotations = requires { requires T::foldedRotations; };

// The rotation of (a, b) by e^(-+2*pi*i*J/32) (minus forward, plus inverse),
// J not a multiple of 8, as factor * (u, v): the factor is the cosine or the
// (signed) sine, whichever is the larger in size, so that u and v take one
// fused operation each with the ratio of the other one to it (a tangent, at
// most 1 in size; at odd multiples of pi/4 it is +-1 and they are sums).
template <int J, bool Inv>
struct FactoredRotation {
    static_assert(J % 8 != 0, "the multiples of pi/2 have a cheaper form");
    // (a, b) rotated is (a c + b s, b c - a s)
    static constexpr float c = cos32(J), s = Inv ? -sin32(J) : sin32(J);
    static constexpr bool cosLarger = (c < 0 ? -c : c) >= (s < 0 ? -s : s);
    static constexpr float factor = cosLarger ? c : s;
    static constexpr int offAxis = J % 8 <= 4 ? J % 8 : 8 - J % 8;  // angle to the nearest axis
    static constexpr float ratio = ((c < 0) == (s < 0) ? 1.0f : -1.0f) * kTan32[offAxis];

    template <class T>
    static FPS_INLINE void parts(T a, T b, T& u, T& v) {
        if constexpr (ratio == 1.0f) {
            u = a + b;
            v = b - a;
        } else if constexpr (ratio == -1.0f) {
            u = a - b;
            v = b + a;
        } else if constexpr (cosLarger) {  // u = a + ratio b, v = b - ratio a
            u = T::mulAdd(b, T(ratio), a);
            v = T::negMulAdd(a, T(ratio), b);
        } else {  // u = ratio a + b, v = ratio b - a
            u = T::mulAdd(a, T(ratio), b);
            v = T::mulSub(b, T(ratio), a);
        }
    }
};

// Multiply (a, b) by e^(-+2*pi*i*k/N) (minus forward, plus inverse) for a
// compile-time k, using the cheap forms at k = 0, N/8 and N/4.  Over float
// every product stays rounded (keepRounded): the rotation's own sums and the
// butterflies after it add and subtract products in pairs, which the compiler
// would otherwise fuse.  The vector types keep their plain forms.
template <int N, int K, bool Inv, class T>
FPS_INLINE void twiddleConst(T& a, T& b) {
    if constexpr (K == 0) {
        return;
    } else if constexpr (2 * K > N) {
        // e^(-+2 pi i K / N) = -e^(-+2 pi i (K - N/2) / N)
        twiddleConst<N, K - N / 2, Inv>(a, b);
        a = -a;
        b = -b;
    } else if constexpr (4 * K == N) {
        // forward: (a + ib)(-i) = b - ia; inverse: (a + ib)(i) = -b + ia
        T t = a;
        if constexpr (!Inv) {
            a = b;
            b = -t;
        } else {
            a = -b;
            b = t;
        }
    } else if constexpr (8 * K == N) {
        const T h = T(kCos32[4]);
        T ra, rb;
        if constexpr (!Inv) {
            ra = (a + b) * h;
            rb = (b - a) * h;
        } else {
            ra = (a - b) * h;
            rb = (a + b) * h;
        }
        if constexpr (kScalar<T>) {
            ra = keepRounded(ra);
            rb = keepRounded(rb);
        }
        a = ra;
        b = rb;
    } else if constexpr (8 * K == 3 * N) {
        // e^(-3*pi*i/4) = (-1 - i)/sqrt2; -(a + b) h as (a + b)(-h), the
        // same value without a separate negation
        const T h = T(kCos32[4]), nh = T(-kCos32[4]);
        T ra, rb;
        if constexpr (!Inv) {
            ra = (b - a) * h;
            rb = (a + b) * nh;
        } else {
            ra = (a + b) * nh;
            rb = (a - b) * h;
        }
        if constexpr (kScalar<T>) {
            ra = keepRounded(ra);
            rb = keepRounded(rb);
        }
        a = ra;
        b = rb;
    } else {
        constexpr int j = K * 32 / N;  // angle in units of 2*pi/32, 0 < j < 16
        constexpr float c = j <= 8 ? kCos32[j] : -kCos32[16 - j];
        constexpr float s = j <= 8 ? kCos32[8 - j] : kCos32[j - 8];
        const T C = T(c), S = T(s);
        T ra, rb;
        if constexpr (kScalar<T>) {
            const T ac = keepRounded(a * C), bs = keepRounded(b * S);
            const T bc = keepRounded(b * C), as = keepRounded(a * S);
            ra = Inv ? ac - bs : ac + bs;
            rb = Inv ? bc + as : bc - as;
        } else if constexpr (!Inv) {
            ra = a * C + b * S;
            rb = b * C - a * S;
        } else {
            ra = a * C - b * S;
            rb = b * C + a * S;
        }
        a = ra;
        b = rb;
    }
}

template <int N, int K, bool Inv, class T, bool Folded = FoldedRotations<T>>
FPS_INLINE void combineStep(T* re, T* im, const T* er, const T* ei, const T* orr, const T* oi) {
    if constexpr (K < N / 2 && Folded && (4 * K) % N != 0) {
        // the rotation's factor applied by the butterfly's fused additions
        static_assert((32 * K) % N == 0, "angles in steps of 2 pi / 32");
        using R = FactoredRotation<32 * K / N, Inv>;
        const T f(R::factor);
        T u, v;
        R::parts(orr[K], oi[K], u, v);
        re[K] = T::mulAdd(u, f, er[K]);
        im[K] = T::mulAdd(v, f, ei[K]);
        re[K + N / 2] = T::negMulAdd(u, f, er[K]);
        im[K + N / 2] = T::negMulAdd(v, f, ei[K]);
        combineStep<N, K + 1, Inv, T, Folded>(re, im, er, ei, orr, oi);
    } else if constexpr (K < N / 2) {
        T a = orr[K], b = oi[K];
        twiddleConst<N, K, Inv>(a, b);
        re[K] = er[K] + a;
        im[K] = ei[K] + b;
        re[K + N / 2] = er[K] - a;
        im[K + N / 2] = ei[K] - b;
        combineStep<N, K + 1, Inv, T, Folded>(re, im, er, ei, orr, oi);
    }
}

template <int N, bool Inv, class T>
FPS_INLINE void dft(T* re, T* im);
template <int N, bool Inv, class T, bool Folded = FoldedRotations<T>>
FPS_INLINE void dftUpperZero(T* re, T* im);

// The factor that the 16-point DFT's fused form leaves out of the column
// twiddle e^(-+2 pi i J / 32) (J = 2 n1 k2) for its row to apply: the
// factored rotation's, or 1 where the column rotates exactly (multiples of
// pi/2; FactoredRotation is not instantiated there).
template <int J, bool Inv>
constexpr float kRowFactor = J % 8 == 0 ? 1.0f : FactoredRotation<J % 8 == 0 ? 1 : J, Inv>::factor;

// Column n1 of the 16-point DFT: the four-point DFT of inputs n1 + 4 n2 into
// y[4 n1 + k2], times e^(-+2 pi i n1 k2 / 16) (with fused multiply-add, up to
// the factor kRowFactor, which the row applies).
// UpperZero: inputs 8..15 are zero and not read (dftUpperZero).
template <int N1, bool Inv, class T, bool UpperZero = false>
FPS_INLINE void dft4Column(const T* re, const T* im, T* yr, T* yi) {
    T ar[4] = {re[N1], re[N1 + 4]};
    T ai[4] = {im[N1], im[N1 + 4]};
    if constexpr (UpperZero) {
        dftUpperZero<4, Inv>(ar, ai);
    } else {
        ar[2] = re[N1 + 8];
        ar[3] = re[N1 + 12];
        ai[2] = im[N1 + 8];
        ai[3] = im[N1 + 12];
        dft<4, Inv>(ar, ai);
    }
    [&]<int... K2>(std::integer_sequence<int, K2...>) {
        ([&] {
            constexpr int J = 2 * N1 * K2;
            if constexpr (FoldedRotations<T> && J % 8 != 0) {
                FactoredRotation<J, Inv>::parts(ar[K2], ai[K2], yr[4 * N1 + K2], yi[4 * N1 + K2]);
            } else {
                twiddleConst<16, N1 * K2, Inv>(ar[K2], ai[K2]);
                yr[4 * N1 + K2] = ar[K2];
                yi[4 * N1 + K2] = ai[K2];
            }
        }(), ...);
    }(std::make_integer_sequence<int, 4>{});
}

// The columns of the 16-point DFT: y = the four column DFTs with their
// twiddles, from the inputs re, im.
template <bool Inv, class T>
FPS_INLINE void dft16Columns(const T* re, const T* im, T* yr, T* yi) {
    dft4Column<0, Inv>(re, im, yr, yi);
    dft4Column<1, Inv>(re, im, yr, yi);
    dft4Column<2, Inv>(re, im, yr, yi);
    dft4Column<3, Inv>(re, im, yr, yi);
}

// x + f y and x - f y for a constant f (plain sums where f is 1).
template <class T>
FPS_INLINE void sumDiff(T x, T y, float f, T& s, T& d) {
    if (f == 1.0f) {
        s = x + y;
        d = x - y;
    } else {
        s = T::mulAdd(y, T(f), x);
        d = T::negMulAdd(y, T(f), x);
    }
}

// Row k2 of the 16-point DFT after dft16Columns: the outputs k2 + 4 k1,
// k1 = 0..3, from y.  With fused multiply-add the row's inputs 1 and 3 share
// their factor up to a sign, so it multiplies their sum and difference in the
// last additions, and input 2's factor comes in with the first.
template <int K2, bool Inv, class T>
FPS_INLINE void dft16Row(const T* yr, const T* yi, T* re, T* im) {
    T ar[4] = {yr[K2], yr[4 + K2], yr[8 + K2], yr[12 + K2]};
    T ai[4] = {yi[K2], yi[4 + K2], yi[8 + K2], yi[12 + K2]};
    if constexpr (FoldedRotations<T> && K2 != 0) {
        constexpr float f1 = kRowFactor<2 * K2, Inv>, f2 = kRowFactor<4 * K2, Inv>, f3 = kRowFactor<6 * K2, Inv>;
        static_assert(f1 == f3 || f1 == -f3, "inputs 1 and 3 share their factor");
        T s0r, s0i, d0r, d0i;
        sumDiff(ar[0], ar[2], f2, s0r, d0r);
        sumDiff(ai[0], ai[2], f2, s0i, d0i);
        // (x1 + x3) / f1 and (x1 - x3) / f1
        const T s1r = f1 == f3 ? ar[1] + ar[3] : ar[1] - ar[3], s1i = f1 == f3 ? ai[1] + ai[3] : ai[1] - ai[3];
        const T d1r = f1 == f3 ? ar[1] - ar[3] : ar[1] + ar[3], d1i = f1 == f3 ? ai[1] - ai[3] : ai[1] + ai[3];
        const T f(f1);
        re[K2] = T::mulAdd(s1r, f, s0r);
        im[K2] = T::mulAdd(s1i, f, s0i);
        re[K2 + 8] = T::negMulAdd(s1r, f, s0r);
        im[K2 + 8] = T::negMulAdd(s1i, f, s0i);
        if constexpr (!Inv) {  // X1 = d0 - i d1, X3 = d0 + i d1
            re[K2 + 4] = T::mulAdd(d1i, f, d0r);
            im[K2 + 4] = T::negMulAdd(d1r, f, d0i);
            re[K2 + 12] = T::negMulAdd(d1i, f, d0r);
            im[K2 + 12] = T::mulAdd(d1r, f, d0i);
        } else {
            re[K2 + 4] = T::negMulAdd(d1i, f, d0r);
            im[K2 + 4] = T::mulAdd(d1r, f, d0i);
            re[K2 + 12] = T::mulAdd(d1i, f, d0r);
            im[K2 + 12] = T::negMulAdd(d1r, f, d0i);
        }
    } else {
        dft<4, Inv>(ar, ai);
        for (int k1 = 0; k1 < 4; ++k1) {
            re[K2 + 4 * k1] = ar[k1];
            im[K2 + 4 * k1] = ai[k1];
        }
    }
}

template <int N, bool Inv, class T>
FPS_INLINE void dft(T* re, T* im) {
    if constexpr (N == 1) {
        return;
    } else if constexpr (N == 2) {
        T a = re[0], b = im[0];
        re[0] = a + re[1];
        im[0] = b + im[1];
        re[1] = a - re[1];
        im[1] = b - im[1];
    } else if constexpr (N == 4) {
        T s0r = re[0] + re[2], s0i = im[0] + im[2];
        T d0r = re[0] - re[2], d0i = im[0] - im[2];
        T s1r = re[1] + re[3], s1i = im[1] + im[3];
        T d1r = re[1] - re[3], d1i = im[1] - im[3];
        re[0] = s0r + s1r;
        im[0] = s0i + s1i;
        re[2] = s0r - s1r;
        im[2] = s0i - s1i;
        if constexpr (!Inv) {  // X1 = d0 - i d1, X3 = d0 + i d1
            re[1] = d0r + d1i;
            im[1] = d0i - d1r;
            re[3] = d0r - d1i;
            im[3] = d0i + d1r;
        } else {
            re[1] = d0r - d1i;
            im[1] = d0i + d1r;
            re[3] = d0r + d1i;
            im[3] = d0i - d1r;
        }
    } else if constexpr (N == 16) {
        // 4 x 4: four-point DFTs down the columns n1 (inputs n1 + 4 n2), the
        // products with e^(-+2 pi i n1 k2 / 16), four-point DFTs along the
        // rows; fewer values stay live at once than in the radix-2 split.
        T yr[16], yi[16];
        dft16Columns<Inv>(re, im, yr, yi);
        dft16Row<0, Inv>(yr, yi, re, im);
        dft16Row<1, Inv>(yr, yi, re, im);
        dft16Row<2, Inv>(yr, yi, re, im);
        dft16Row<3, Inv>(yr, yi, re, im);
    } else {
        T er[N / 2], ei[N / 2], orr[N / 2], oi[N / 2];
        for (int i = 0; i < N / 2; ++i) {
            er[i] = re[2 * i];
            ei[i] = im[2 * i];
            orr[i] = re[2 * i + 1];
            oi[i] = im[2 * i + 1];
        }
        dft<N / 2, Inv>(er, ei);
        dft<N / 2, Inv>(orr, oi);
        combineStep<N, 0, Inv>(re, im, er, ei, orr, oi);
    }
}

// dft<N, Inv> of inputs whose upper half (N/2 .. N-1) is zero, never read:
// the butterflies that meet a zero input keep the other one (x + 0 = x,
// x - 0 = x) and every other operation is dft's own, so the outputs are
// dft's values on the zero-padded inputs (up to the sign of an exact zero).
template <int N, bool Inv, class T, bool Folded>
FPS_INLINE void dftUpperZero(T* re, T* im) {
    if constexpr (N == 1) {
        return;
    } else if constexpr (N == 2) {
        re[1] = re[0];
        im[1] = im[0];
    } else if constexpr (N == 4) {
        // dft<4> with s0 = d0 = x0 and s1 = d1 = x1
        const T x0r = re[0], x0i = im[0], x1r = re[1], x1i = im[1];
        re[0] = x0r + x1r;
        im[0] = x0i + x1i;
        re[2] = x0r - x1r;
        im[2] = x0i - x1i;
        if constexpr (!Inv) {
            re[1] = x0r + x1i;
            im[1] = x0i - x1r;
            re[3] = x0r - x1i;
            im[3] = x0i + x1r;
        } else {
            re[1] = x0r - x1i;
            im[1] = x0i + x1r;
            re[3] = x0r + x1i;
            im[3] = x0i - x1r;
        }
    } else if constexpr (N == 16) {
        // The columns' inputs n1 + 8 and n1 + 12 are the zero ones.
        T yr[16], yi[16];
        dft4Column<0, Inv, T, true>(re, im, yr, yi);
        dft4Column<1, Inv, T, true>(re, im, yr, yi);
        dft4Column<2, Inv, T, true>(re, im, yr, yi);
        dft4Column<3, Inv, T, true>(re, im, yr, yi);
        dft16Row<0, Inv>(yr, yi, re, im);
        dft16Row<1, Inv>(yr, yi, re, im);
        dft16Row<2, Inv>(yr, yi, re, im);
        dft16Row<3, Inv>(yr, yi, re, im);
    } else {
        // The even and the odd inputs each have their upper half zero.
        T er[N / 2], ei[N / 2], orr[N / 2], oi[N / 2];
        for (int i = 0; i < N / 4; ++i) {
            er[i] = re[2 * i];
            ei[i] = im[2 * i];
            orr[i] = re[2 * i + 1];
            oi[i] = im[2 * i + 1];
        }
        dftUpperZero<N / 2, Inv, T, Folded>(er, ei);
        dftUpperZero<N / 2, Inv, T, Folded>(orr, oi);
        combineStep<N, 0, Inv, T, Folded>(re, im, er, ei, orr, oi);
    }
}

// Bit reversal of the low `bits` bits of i (compile-time helper for codelet
// input orders).
constexpr int reverseBits(int i, int bits) {
    int r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    return r;
}

}  // namespace FPS_VARIANT
}  // namespace fps
