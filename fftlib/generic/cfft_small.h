// Complex FFT kernels: small whole transforms in registers (the codelet
// grids, and the 32-point transform over packed complex values).
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "generic/cfft_basics.h"

namespace fps {
namespace FPS_VARIANT {

// cos(2*pi*j/128), j = 0..32, rounded to single precision.
constexpr float kCos128[33] = {
    1.0f,          0.99879545f, 0.99518472f, 0.98917651f, 0.98078525f, 0.97003126f, 0.95694035f,
    0.94154406f,   0.92387950f, 0.90398932f, 0.88192129f, 0.85772860f, 0.83146960f, 0.80320752f,
    0.77301043f,   0.74095112f, 0.70710677f, 0.67155898f, 0.63439327f, 0.59569931f, 0.55557024f,
    0.51410276f,   0.47139674f, 0.42755508f, 0.38268343f, 0.33688986f, 0.29028466f, 0.24298018f,
    0.19509032f,   0.14673047f, 0.09801714f, 0.0490676761f, 0.0f};
constexpr float cos128(int a) {
    a &= 127;
    return a <= 32 ? kCos128[a] : a <= 64 ? -kCos128[64 - a] : a <= 96 ? -kCos128[a - 64] : kCos128[128 - a];
}

// Stored twiddles (cos, -sin) of 2*pi*n1*k2/N for the codelets below: row k2,
// lane n1.
template <int N, int R, int W>
struct CodeletTwiddles {
    float c[R][W] = {}, s[R][W] = {};
    constexpr CodeletTwiddles() {
        for (int k2 = 0; k2 < R; ++k2)
            for (int n1 = 0; n1 < W; ++n1) {
                const int a = n1 * k2 * (128 / N);
                c[k2][n1] = cos128(a);
                s[k2][n1] = -cos128(a - 32);
            }
    }
};
template <int N, int R, int W>
inline constexpr CodeletTwiddles<N, R, W> kCodeletTwiddles{};

// Where a scaled codelet applies its factor.
enum class CodeletScale { None, Inputs, Outputs };

// Complex DFT of N = R * W interleaved points (R a multiple of the width W),
// natural order in and out, src == dst allowed.  Point n1 + W*n2 sits in lane
// n1 of vector n2: R-point DFTs run lane by lane, the products with
// e^(-+2 pi i n1 k2 / N) follow, and after W x W transposes W-point DFTs give
// the outputs k2 + R*k1 as whole vectors of consecutive points.
//
// In registers: (re, im)[n2] holds points W*n2 .. W*n2 + W - 1 on entry, and
// on return (re, im)[b*W + k1] holds outputs b*W + R*k1 .. b*W + R*k1 + W - 1.
template <class V, int R, bool Inv, CodeletScale Scale>
FPS_INLINE void complexCodeletGridInRegisters(V* re, V* im, float scale) {
    constexpr int W = V::width, N = R * W;
    static_assert(R % W == 0 && N <= 128, "grid codelets cover R >= W and up to 128 points");
    constexpr const CodeletTwiddles<N, R, W>& tw = kCodeletTwiddles<N, R, W>;
    const V vs(scale);
    if constexpr (Scale == CodeletScale::Inputs) {
        for (int n2 = 0; n2 < R; ++n2) {
            re[n2] = re[n2] * vs;
            im[n2] = im[n2] * vs;
        }
    }
    dft<R, Inv>(re, im);
    for (int k2 = 1; k2 < R; ++k2) mulTwiddle<Inv>(re[k2], im[k2], V::load(tw.c[k2]), V::load(tw.s[k2]));
    for (int b = 0; b < R / W; ++b) {
        V* br = re + b * W;
        V* bi = im + b * W;
        V::transpose(br);
        V::transpose(bi);
        dft<W, Inv>(br, bi);
        if constexpr (Scale == CodeletScale::Outputs) {
            for (int k1 = 0; k1 < W; ++k1) {
                br[k1] = br[k1] * vs;
                bi[k1] = bi[k1] * vs;
            }
        }
    }
}

// The same from src to dst (src == dst allowed).
template <class V, int R, bool Inv, CodeletScale Scale>
FPS_INLINE void complexCodeletGrid(const float* src, float* dst, float scale) {
    constexpr int W = V::width;
    V re[R], im[R];
    for (int n2 = 0; n2 < R; ++n2) loadComplex(src + 2 * W * n2, re[n2], im[n2]);
    complexCodeletGridInRegisters<V, R, Inv, Scale>(re, im, scale);
    for (int b = 0; b < R / W; ++b)
        for (int k1 = 0; k1 < W; ++k1)
            storeComplex(dst + 2 * (b * W + R * k1), re[b * W + k1], im[b * W + k1]);
}

// ---- packed complex values -----------------------------------------------

// Four complex values in one eight-lane vector, real parts in the low half
// and imaginary parts in the high half: every sum, difference and product of
// the four-lane forms above serves both parts at once, and a rotation swaps
// the halves.  The operations are those of the four-lane forms, value for
// value (a - b taken as a + (-b), which is the same value; only a NaN may
// come out with another sign or payload).
constexpr float kLowHalfSign[8] = {-0.0f, -0.0f, -0.0f, -0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kHighHalfSign[8] = {0.0f, 0.0f, 0.0f, 0.0f, -0.0f, -0.0f, -0.0f, -0.0f};

// twiddleConst<N, K, Inv> of a packed value, for the rotations of dft<8>.
template <int N, int K, bool Inv, class V>
FPS_INLINE V rotatePacked(V x) {
    const V low = V::load(kLowHalfSign), high = V::load(kHighHalfSign);
    if constexpr (4 * K == N) {  // (b, -a) forward, (-b, a) inverse
        return V::swapHalves(x) ^ (Inv ? low : high);
    } else if constexpr (8 * K == N) {  // (a + b, b - a) h forward, (a - b, a + b) h inverse
        return (x + (V::swapHalves(x) ^ (Inv ? low : high))) * V(kCos32[4]);
    } else {
        static_assert(8 * K == 3 * N, "the rotations of the 8-point DFT (K = 1, 2, 3)");
        // forward (b - a) h, (a + b)(-h); inverse (a + b)(-h), (a - b) h
        constexpr float h = kCos32[4];
        alignas(32) static constexpr float fwd[8] = {h, h, h, h, -h, -h, -h, -h};
        alignas(32) static constexpr float inv[8] = {-h, -h, -h, -h, h, h, h, h};
        return (V::swapHalves(x) + (x ^ (Inv ? high : low))) * V::load(Inv ? inv : fwd);
    }
}

// dft<N, Inv> (N = 4, 8) of packed values.
template <int N, bool Inv, class V>
FPS_INLINE void dftPacked(V* x) {
    if constexpr (N == 4) {
        const V s0 = x[0] + x[2], d0 = x[0] - x[2], s1 = x[1] + x[3], d1 = x[1] - x[3];
        x[0] = s0 + s1;
        x[2] = s0 - s1;
        const V t = V::swapHalves(d1) ^ V::load(kHighHalfSign);  // (d1.im, -d1.re)
        x[1] = Inv ? d0 - t : d0 + t;
        x[3] = Inv ? d0 + t : d0 - t;
    } else {
        static_assert(N == 8, "up to eight points");
        V e[4] = {x[0], x[2], x[4], x[6]}, o[4] = {x[1], x[3], x[5], x[7]};
        dftPacked<4, Inv>(e);
        dftPacked<4, Inv>(o);
        o[1] = rotatePacked<8, 1, Inv>(o[1]);
        o[2] = rotatePacked<8, 2, Inv>(o[2]);
        o[3] = rotatePacked<8, 3, Inv>(o[3]);
        for (int k = 0; k < 4; ++k) {
            x[k] = e[k] + o[k];
            x[k + 4] = e[k] - o[k];
        }
    }
}

// The codelet twiddles of complexCodeletGrid<VecF<4>, 8> packed: (c | c) and
// the signed sines the packed product takes, (-s | s) forward, (s | -s)
// inverse.
template <bool Inv>
struct PackedCodeletTwiddles {
    alignas(32) float c[8][8] = {}, s[8][8] = {};
    constexpr PackedCodeletTwiddles() {
        const CodeletTwiddles<32, 8, 4>& tw = kCodeletTwiddles<32, 8, 4>;
        for (int k2 = 0; k2 < 8; ++k2)
            for (int n1 = 0; n1 < 4; ++n1) {
                c[k2][n1] = c[k2][n1 + 4] = tw.c[k2][n1];
                s[k2][n1] = Inv ? tw.s[k2][n1] : -tw.s[k2][n1];
                s[k2][n1 + 4] = Inv ? -tw.s[k2][n1] : tw.s[k2][n1];
            }
    }
};
template <bool Inv>
inline constexpr PackedCodeletTwiddles<Inv> kPackedCodeletTwiddles{};

// complexCodeletGrid<VecF<4>, 8, Inv, Scale> (32 points) on packed values in
// eight-lane vectors V, in registers: x[n] holds points 4n .. 4n + 3 on entry
// and outputs 4b + 8k .. 4b + 8k + 3 in x[4b + k] on return (b < 2, k < 4).
// The same operations, half the instructions.  A product with a twiddle
// (re c - im s, re s + im c forward) is x * (c | c) plus the swapped x times
// the signed sines.
template <class V, bool Inv, CodeletScale Scale>
FPS_INLINE void complexCodelet32PackedInRegisters(V* x, float scale) {
    static_assert(V::width == 8, "four complex values per vector");
    static_assert(Scale != CodeletScale::Outputs, "scaled on the inputs");
    constexpr const PackedCodeletTwiddles<Inv>& tw = kPackedCodeletTwiddles<Inv>;
    if constexpr (Scale == CodeletScale::Inputs) {
        const V vs(scale);
        for (int n2 = 0; n2 < 8; ++n2) x[n2] = x[n2] * vs;
    }
    dftPacked<8, Inv>(x);
    for (int k2 = 1; k2 < 8; ++k2) x[k2] = x[k2] * V::load(tw.c[k2]) + V::swapHalves(x[k2]) * V::load(tw.s[k2]);
    V::transposeInHalves(x);
    dftPacked<4, Inv>(x);
    dftPacked<4, Inv>(x + 4);
}

// The same from src to dst (src == dst allowed).
template <class V, bool Inv, CodeletScale Scale>
FPS_INLINE void complexCodelet32Packed(const float* src, float* dst, float scale) {
    V x[8];
    for (int n2 = 0; n2 < 8; ++n2) x[n2] = V::loadSplitHalves(src + 8 * n2);
    complexCodelet32PackedInRegisters<V, Inv, Scale>(x, scale);
    for (int b = 0; b < 2; ++b)
        for (int k1 = 0; k1 < 4; ++k1) x[4 * b + k1].storeJoinedHalves(dst + 2 * (4 * b + 8 * k1));
}

}  // namespace FPS_VARIANT
}  // namespace fps
