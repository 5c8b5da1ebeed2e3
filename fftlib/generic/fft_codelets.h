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

#define FPS_INLINE inline __attribute__((always_inline))

namespace fps {
namespace FPS_VARIANT {

// cos(2*pi*j/32), j = 0..8, rounded to single precision.
constexpr float kCos32[9] = {1.0f,        0.98078525f, 0.9238795f,  0.8314696f, 0.70710677f,
                             0.55557024f, 0.38268343f, 0.19509032f, 0.0f};

// Multiply (a, b) by e^(-+2*pi*i*k/N) (minus forward, plus inverse) for a
// compile-time k, using the cheap forms at k = 0, N/8 and N/4.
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
        a = ra;
        b = rb;
    } else {
        constexpr int j = K * 32 / N;  // angle in units of 2*pi/32, 0 < j < 16
        constexpr float c = j <= 8 ? kCos32[j] : -kCos32[16 - j];
        constexpr float s = j <= 8 ? kCos32[8 - j] : kCos32[j - 8];
        const T C = T(c), S = T(s);
        T ra, rb;
        if constexpr (!Inv) {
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

template <int N, int K, bool Inv, class T>
FPS_INLINE void combineStep(T* re, T* im, const T* er, const T* ei, const T* orr, const T* oi) {
    if constexpr (K < N / 2) {
        T a = orr[K], b = oi[K];
        twiddleConst<N, K, Inv>(a, b);
        re[K] = er[K] + a;
        im[K] = ei[K] + b;
        re[K + N / 2] = er[K] - a;
        im[K + N / 2] = ei[K] - b;
        combineStep<N, K + 1, Inv>(re, im, er, ei, orr, oi);
    }
}

template <int N, bool Inv, class T>
FPS_INLINE void dft(T* re, T* im);

// Column n1 of the 16-point DFT: the four-point DFT of inputs n1 + 4 n2 into
// y[4 n1 + k2], times e^(-+2 pi i n1 k2 / 16).
template <int N1, bool Inv, class T>
FPS_INLINE void dft4Column(const T* re, const T* im, T* yr, T* yi) {
    T ar[4] = {re[N1], re[N1 + 4], re[N1 + 8], re[N1 + 12]};
    T ai[4] = {im[N1], im[N1 + 4], im[N1 + 8], im[N1 + 12]};
    dft<4, Inv>(ar, ai);
    twiddleConst<16, N1 * 1, Inv>(ar[1], ai[1]);
    twiddleConst<16, N1 * 2, Inv>(ar[2], ai[2]);
    twiddleConst<16, N1 * 3, Inv>(ar[3], ai[3]);
    for (int k2 = 0; k2 < 4; ++k2) {
        yr[4 * N1 + k2] = ar[k2];
        yi[4 * N1 + k2] = ai[k2];
    }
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

// Row k2 of the 16-point DFT after dft16Columns: the outputs k2 + 4 k1,
// k1 = 0..3, from y.
template <bool Inv, class T>
FPS_INLINE void dft16Row(int k2, const T* yr, const T* yi, T* re, T* im) {
    T ar[4] = {yr[k2], yr[4 + k2], yr[8 + k2], yr[12 + k2]};
    T ai[4] = {yi[k2], yi[4 + k2], yi[8 + k2], yi[12 + k2]};
    dft<4, Inv>(ar, ai);
    for (int k1 = 0; k1 < 4; ++k1) {
        re[k2 + 4 * k1] = ar[k1];
        im[k2 + 4 * k1] = ai[k1];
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
        for (int k2 = 0; k2 < 4; ++k2) dft16Row<Inv>(k2, yr, yi, re, im);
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

// Bit reversal of the low `bits` bits of i (compile-time helper for codelet
// input orders).
constexpr int reverseBits(int i, int bits) {
    int r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    return r;
}

}  // namespace FPS_VARIANT
}  // namespace fps
