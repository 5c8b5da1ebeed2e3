// The butterflies of the any-length engine, one per radix, written once over a
// lane type V and the direction.
//
// bfly<R, Inv>(re, im) transforms R complex values held as separate arrays of
// real and imaginary parts, natural order in and out, in place:
// y_q = sum_k x_k e^(-+2 pi i qk/R) (minus forward, plus inverse), unscaled.
// V is a vector type (every lane an independent transform) or Lane1 (one
// float).  Odd radices use pair sums and differences with compile-time roots;
// composite radices are one Cooley-Tukey step over two smaller butterflies;
// bflyOddRuntime serves odd radices chosen at run time from a root table.
#pragma once
#include <cstdint>

#include "generic/fft_codelets.h"
#include "generic/vec_inline.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the instruction-set variant being compiled"
#endif

#define FPS_ANYLEN_INLINE inline __attribute__((always_inline))
// The same for a lambda (written after its parameter list).
#define FPS_ANYLEN_INLINE_LAMBDA __attribute__((always_inline))

namespace fps {
namespace FPS_VARIANT {
namespace anylen {

// One float with the operations of the vector types.
struct Lane1 {
    static constexpr int width = 1;
    float v;
    Lane1() = default;
    FPS_VEC_INLINE constexpr explicit Lane1(float x) : v(x) {}
    static FPS_ANYLEN_INLINE Lane1 load(const float* p) { return Lane1(*p); }
    FPS_ANYLEN_INLINE void store(float* p) const { *p = v; }
    friend FPS_ANYLEN_INLINE Lane1 operator+(Lane1 a, Lane1 b) { return Lane1(a.v + b.v); }
    friend FPS_ANYLEN_INLINE Lane1 operator-(Lane1 a, Lane1 b) { return Lane1(a.v - b.v); }
    friend FPS_ANYLEN_INLINE Lane1 operator*(Lane1 a, Lane1 b) { return Lane1(a.v * b.v); }
    friend FPS_ANYLEN_INLINE Lane1 operator-(Lane1 a) { return Lane1(-a.v); }
    static FPS_ANYLEN_INLINE Lane1 mulAdd(Lane1 a, Lane1 b, Lane1 c) { return Lane1(__builtin_fmaf(a.v, b.v, c.v)); }
    static FPS_ANYLEN_INLINE Lane1 negMulAdd(Lane1 a, Lane1 b, Lane1 c) { return Lane1(__builtin_fmaf(-a.v, b.v, c.v)); }
};

// ---- compile-time roots -------------------------------------------------

constexpr double kTwoPi = 6.283185307179586476925286766559;

// sin and cos of 2 pi j / n by a Taylor series after reduction to [-pi, pi];
// exact to double rounding for the small n used here.
constexpr double ctSinReduced(double x) {
    double term = x, sum = x;
    for (int k = 1; k < 30; ++k) {
        term *= -x * x / ((2.0 * k) * (2.0 * k + 1.0));
        sum += term;
    }
    return sum;
}
constexpr double ctAngle(long j, long n) {
    long r = j % n;
    if (r < 0) r += n;
    double a = kTwoPi * static_cast<double>(r) / static_cast<double>(n);
    if (a > kTwoPi / 2) a -= kTwoPi;
    return a;
}
constexpr double ctSin(long j, long n) { return ctSinReduced(ctAngle(j, n)); }
constexpr double ctCos(long j, long n) { return ctSinReduced(ctAngle(4 * j + n, 4 * n)); }

template <int R>
struct Roots {
    float c[R];  // cos(2 pi j / R)
    float s[R];  // sin(2 pi j / R)
    constexpr Roots() : c(), s() {
        for (int j = 0; j < R; ++j) {
            c[j] = static_cast<float>(ctCos(j, R));
            s[j] = static_cast<float>(ctSin(j, R));
        }
    }
};
template <int R>
inline constexpr Roots<R> kRoots{};

// ---- small helpers ------------------------------------------------------

// (re, im) times e^(-+2 pi i j/N) for compile-time j, N.
template <int N, int J, bool Inv, class V>
FPS_ANYLEN_INLINE void rotateConst(V& re, V& im) {
    constexpr int j = J % N;
    if constexpr (j == 0) {
        return;
    } else if constexpr (2 * j == N) {
        re = -re;
        im = -im;
    } else if constexpr (4 * j == N || 4 * j == 3 * N) {
        // forward quarter turn: multiply by -i; inverse: by +i (three quarters swap)
        constexpr bool minusI = (4 * j == N) != Inv;
        const V t = re;
        if constexpr (minusI) {
            re = im;
            im = -t;
        } else {
            re = -im;
            im = t;
        }
    } else {
        const V c(kRoots<N>.c[j]);
        const V s(Inv ? kRoots<N>.s[j] : -kRoots<N>.s[j]);
        const V r = re * c - im * s;
        im = re * s + im * c;
        re = r;
    }
}

// ---- odd radices ------------------------------------------------------------

// Pair sums s_k and differences d_k of x_k and x_(R-k), then for each pair of
// outputs y_q, y_(R-q) = x_0 + sum_k cos(2 pi qk/R) s_k -+ i sum_k sin(2 pi qk/R) d_k.
// root(idx, c, s) gives cos and sin of 2 pi idx/R; sr..di hold (R-1)/2 + 1
// values each.
template <bool Inv, class V, class Root>
FPS_ANYLEN_INLINE void oddPairs(int R, V* re, V* im, V* sr, V* si, V* dr, V* di, Root&& root) {
    const int H = (R - 1) / 2;
    V tr = re[0], ti = im[0];
#pragma GCC unroll 16
    for (int k = 1; k <= H; ++k) {
        sr[k] = re[k] + re[R - k];
        si[k] = im[k] + im[R - k];
        dr[k] = re[k] - re[R - k];
        di[k] = im[k] - im[R - k];
        tr = tr + sr[k];
        ti = ti + si[k];
    }
    const V x0r = re[0], x0i = im[0];
    re[0] = tr;
    im[0] = ti;
#pragma GCC unroll 16
    for (int q = 1; q <= H; ++q) {
        V ar = x0r, ai = x0i, br = V(0.0f), bi = V(0.0f);
#pragma GCC unroll 16
        for (int k = 1; k <= H; ++k) {
            float cf, sf;
            root((q * k) % R, cf, sf);
            const V c(cf), s(sf);
            ar = V::mulAdd(c, sr[k], ar);
            ai = V::mulAdd(c, si[k], ai);
            br = V::mulAdd(s, dr[k], br);
            bi = V::mulAdd(s, di[k], bi);
        }
        // forward: y_q = a - i b, y_(R-q) = a + i b
        if constexpr (!Inv) {
            re[q] = ar + bi;
            im[q] = ai - br;
            re[R - q] = ar - bi;
            im[R - q] = ai + br;
        } else {
            re[q] = ar - bi;
            im[q] = ai + br;
            re[R - q] = ar + bi;
            im[R - q] = ai - br;
        }
    }
}

// Odd radix with compile-time roots.
template <int R, bool Inv, class V>
FPS_ANYLEN_INLINE void bflyOdd(V* re, V* im) {
    V sr[R / 2 + 1], si[R / 2 + 1], dr[R / 2 + 1], di[R / 2 + 1];
    oddPairs<Inv>(R, re, im, sr, si, dr, di, [](int idx, float& c, float& s) {
        c = kRoots<R>.c[idx];
        s = kRoots<R>.s[idx];
    });
}

// Odd radix chosen at run time; roots holds R complex entries
// (cos, -sin)(2 pi j/R).
template <bool Inv, class V>
FPS_ANYLEN_INLINE void bflyOddRuntime(int R, V* re, V* im, const float* roots, V* sr, V* si, V* dr, V* di) {
    oddPairs<Inv>(R, re, im, sr, si, dr, di, [roots](int idx, float& c, float& s) {
        c = roots[2 * idx];
        s = -roots[2 * idx + 1];
    });
}

// ---- composite radix R1 * R2 --------------------------------------------

template <int R, bool Inv, class V>
FPS_ANYLEN_INLINE void bfly(V* re, V* im);

// The second stage of the composite radix R1 * R2: the first stage's
// radix-R1 results ar[t2][t1], ai[t2][t1], twiddled, through radix R2 to
// output f = f1 + R1 f2.
template <int R1, int R2, bool Inv, class V>
FPS_ANYLEN_INLINE void bflyCompositeCombine(const V (&ar)[R2][R1], const V (&ai)[R2][R1], V* re, V* im) {
    constexpr int R = R1 * R2;
#pragma GCC unroll 16
    for (int f1 = 0; f1 < R1; ++f1) {
        V br[R2], bi[R2];
#pragma GCC unroll 16
        for (int t2 = 0; t2 < R2; ++t2) {
            br[t2] = ar[t2][f1];
            bi[t2] = ai[t2][f1];
            const int j = t2 * f1;
            if (j % R != 0) {
                const V c(kRoots<R>.c[j % R]);
                const V s(Inv ? kRoots<R>.s[j % R] : -kRoots<R>.s[j % R]);
                const V r = br[t2] * c - bi[t2] * s;
                bi[t2] = br[t2] * s + bi[t2] * c;
                br[t2] = r;
            }
        }
        bfly<R2, Inv>(br, bi);
#pragma GCC unroll 16
        for (int f2 = 0; f2 < R2; ++f2) {
            re[f1 + R1 * f2] = br[f2];
            im[f1 + R1 * f2] = bi[f2];
        }
    }
}

// x index t = R2 t1 + t2, output index f = f1 + R1 f2.
template <int R1, int R2, bool Inv, class V>
FPS_ANYLEN_INLINE void bflyComposite(V* re, V* im) {
    V ar[R2][R1], ai[R2][R1];
#pragma GCC unroll 16
    for (int t2 = 0; t2 < R2; ++t2) {
#pragma GCC unroll 16
        for (int t1 = 0; t1 < R1; ++t1) {
            ar[t2][t1] = re[R2 * t1 + t2];
            ai[t2][t1] = im[R2 * t1 + t2];
        }
        bfly<R1, Inv>(ar[t2], ai[t2]);
    }
    bflyCompositeCombine<R1, R2, Inv>(ar, ai, re, im);
}

// The butterfly of radix R.
template <int R, bool Inv, class V>
FPS_ANYLEN_INLINE void bfly(V* re, V* im) {
    if constexpr (R == 1) {
        return;
    } else if constexpr (R == 2 || R == 4) {
        dft<R, Inv>(re, im);  // the power-of-two library's straight-line DFTs
    } else if constexpr (R % 2 == 1 && (R == 3 || R == 5 || R == 7 || R == 11 || R == 13 || R == 17 ||
                                        R == 19 || R == 23 || R == 29 || R == 31)) {
        bflyOdd<R, Inv>(re, im);
    } else if constexpr (R % 4 == 0 && R > 4 && (R <= 16 || R == 20)) {
        bflyComposite<4, R / 4, Inv>(re, im);
    } else if constexpr (R == 32 || R == 64) {
        bflyComposite<8, R / 8, Inv>(re, im);
    } else if constexpr (R % 2 == 0) {
        bflyComposite<2, R / 2, Inv>(re, im);
    } else if constexpr (R % 3 == 0) {
        bflyComposite<3, R / 3, Inv>(re, im);
    } else if constexpr (R % 5 == 0) {
        bflyComposite<5, R / 5, Inv>(re, im);
    } else {
        bflyOdd<R, Inv>(re, im);
    }
}

// (re, im) times the stored forward twiddle (c, s) = (cos, -sin) or, for the
// inverse, its conjugate.
template <bool Inv, class V>
FPS_ANYLEN_INLINE void applyTwiddle(V& re, V& im, V c, V s) {
    if constexpr (!Inv) {
        const V r = V::negMulAdd(im, s, re * c);
        im = V::mulAdd(re, s, im * c);
        re = r;
    } else {
        const V r = V::mulAdd(im, s, re * c);
        im = V::negMulAdd(re, s, im * c);
        re = r;
    }
}

}  // namespace anylen
}  // namespace FPS_VARIANT
}  // namespace fps
