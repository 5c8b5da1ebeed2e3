// The engine's per-bin loops, written once as plain branch-free loops and compiled once
// per instruction set: every kernels/bin_loops_<set>.cpp includes this file inside its
// own namespace (so no copy built with wider instructions can stand in for another at
// link time) and with only its own target flags.  Every loop is element-wise with the
// same operations in the same order in every set, so all sets give the same values.
//
// Included after <bit>, <cmath>, <complex>, <cstdint> and "engine/bin_loops.h", inside a
// namespace, with BIN_LOOPS_WIDE_LANES set to the lanes of the set's widest float vector
// (the loops that pick their own width use it); no include guard on purpose.

// Vectors wider than the set's registers (the baseline set's eight-lane vectors, say)
// pass only between the set's own inline functions.
#pragma GCC diagnostic ignored "-Wpsabi"

// The core of e^x for x (or every lane of x) in [-87.33, 88.72283]: x = k ln 2 + r with
// |r| <= ln 2 / 2, and e^r.  Returns e^r, with k.
template <class F, class I>
inline F exp_reduced(F x, I& k) {
    constexpr float LOG2E = 1.44269504088896341f;
    constexpr float LN2_HI = 0.693359375f;
    constexpr float LN2_LO = -2.12194440e-4f;
    constexpr float SHIFTER = 12582912.0f;  // 1.5 * 2^23: adding it rounds to an integer
    const F t = x * LOG2E + SHIFTER;
    const F kf = t - SHIFTER;
    k = std::bit_cast<I>(t) - std::bit_cast<std::int32_t>(SHIFTER);
    const F r = (x - kf * LN2_HI) - kf * LN2_LO;
    F p = r * 1.9875691500e-4f + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    return p * (r * r) + r + 1.0f;
}

// e^x.  Within 2 units in the last place for results in the normal range; results
// below it are e^-87.33 (about 1.2e-38) down to x = -103.97 and 0 below; +inf above
// 88.72; NaN stays NaN.
inline float exp_one(float x) {
    const float xc = x > 88.72283f ? 88.72283f : (x < -87.33f ? -87.33f : x);
    std::int32_t k;
    const float p = exp_reduced(xc, k);
    // 2^k in two steps at the top of the range, where 2^128 is not a float.
    const std::int32_t k1 = k > 127 ? k - 1 : k;
    float y = p * std::bit_cast<float>((k1 + 127) << 23);
    y = k > 127 ? y * 2.0f : y;
    y = x > 88.72283935546875f ? INFINITY : y;
    y = x < -103.97207708f ? 0.0f : y;
    y = x != x ? x : y;
    return y;
}

// ln x.  Within 2 units in the last place; x < 0 gives NaN, 0 gives -inf, +inf and NaN
// pass through; subnormal inputs are exact-scaled into the normal range first.
inline float log_one(float x) {
    constexpr float SQRT_HALF = 0.707106781186547524f;
    const bool tiny = x < 1.17549435e-38f;
    const float xs = tiny ? x * 16777216.0f : x;
    const std::int32_t bits = std::bit_cast<std::int32_t>(xs);
    std::int32_t e = ((bits >> 23) & 0xff) - 126;
    float m = std::bit_cast<float>((bits & 0x007fffff) | 0x3f000000);  // in [0.5, 1)
    const bool low = m < SQRT_HALF;
    e = low ? e - 1 : e;
    m = low ? m + m : m;
    const float f = m - 1.0f;
    const float ef = static_cast<float>(e) - (tiny ? 24.0f : 0.0f);
    const float z = f * f;
    float p = 7.0376836292e-2f;
    p = p * f - 1.1514610310e-1f;
    p = p * f + 1.1676998740e-1f;
    p = p * f - 1.2420140846e-1f;
    p = p * f + 1.4249322787e-1f;
    p = p * f - 1.6668057665e-1f;
    p = p * f + 2.0000714765e-1f;
    p = p * f - 2.4999993993e-1f;
    p = p * f + 3.3333331174e-1f;
    float y = p * f * z;
    y = y + ef * -2.12194440e-4f;
    y = y - 0.5f * z;
    float r = f + y;
    r = r + ef * 0.693359375f;
    r = x == INFINITY ? x : r;
    r = x == 0.0f ? -INFINITY : r;
    r = x < 0.0f ? NAN : r;
    r = x != x ? x : r;
    return r;
}

// Linear interpolation in v[0 .. n-1] at pos, clamped at both ends (NaN reads v[0]);
// n >= 2.  The same values as the scalar interp_clamped for finite v.
inline float interp_one(const float* __restrict v, int n, float pos) {
    const float last = static_cast<float>(n - 1);
    float p = pos > 0.0f ? pos : 0.0f;
    p = p < last ? p : last;
    int i = static_cast<int>(p);
    i = i < n - 2 ? i : n - 2;
    const float f = p - static_cast<float>(i);  // 1 at the last position
    return (1.0f - f) * v[i] + f * v[i + 1];
}

// Eight lanes of floats and of 32-bit indices, for the loops below that read tables.
typedef float f8 __attribute__((vector_size(32)));
typedef std::int32_t i8 __attribute__((vector_size(32)));

constexpr f8 LANES = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};

inline f8 load8(const float* p) {
    f8 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void store8(float* p, f8 v) { __builtin_memcpy(p, &v, sizeof v); }

typedef float f4 __attribute__((vector_size(16)));

inline f4 load4(const float* p) {
    f4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

// The loops that read tables work on vectors of TL lanes: 16 where the set has 512-bit
// registers, else 8.  Every lane computes what the element-wise definition computes, so
// the width changes nothing but the speed.
constexpr int TL = BIN_LOOPS_WIDE_LANES >= 16 ? 16 : 8;
typedef float ft __attribute__((vector_size(4 * TL)));
typedef std::int32_t it __attribute__((vector_size(4 * TL)));

template <class V>
inline V load_lanes(const float* p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
inline void store_lanes(float* p, V v) {
    __builtin_memcpy(p, &v, sizeof v);
}

template <class V>
constexpr int lanes_of = static_cast<int>(sizeof(V) / sizeof(float));

// 0, 1, 2, ... in the lanes.
template <class F>
inline F ramp() {
    F r = {};
    for (int j = 0; j < lanes_of<F>; ++j) r[j] = static_cast<float>(j);
    return r;
}

// The lanes of v in the order idx gives (each index taken modulo the lane count).  GCC
// lowers its shuffle builtin to one permutation; other compilers (the fuzzing builds use
// clang) lack that builtin, and read the lanes one by one: same values.
template <class F, class I>
inline F permute(F v, I idx) {
#if defined(__GNUC__) && !defined(__clang__)
    return __builtin_shuffle(v, idx);
#else
    F r;
    for (int j = 0; j < lanes_of<F>; ++j) r[j] = v[idx[j] & (lanes_of<F> - 1)];
    return r;
#endif
}

inline f8 permute8(f8 v, i8 idx) { return permute(v, idx); }

// The lanes of the sixteen values a, c (a first) in the order idx gives, every index in
// [0, 15]: one two-table permutation where the set has it (AVX-512), else a permutation
// of each and a choice per lane.
inline f8 permute16(f8 a, f8 c, i8 idx) {
#if defined(__GNUC__) && !defined(__clang__) && defined(__AVX512VL__)
    return __builtin_shuffle(a, c, idx);
#else
    const i8 low = idx & 7;
    return idx > 7 ? permute8(c, low) : permute8(a, low);
#endif
}

// True when no lane of the flags (0 or all bits set) is set.  Where the set has them,
// one test instruction checks the lanes (<immintrin.h> is included by those sets).
template <class I>
inline bool none_set(I flags) {
    constexpr int L = lanes_of<I>;
#if defined(__AVX512F__)
    if constexpr (L == 16) {
        const __m512i f = reinterpret_cast<__m512i>(flags);
        return _mm512_test_epi32_mask(f, f) == 0;
    }
#endif
#if defined(__AVX2__)
    if constexpr (L == 8) {
        const __m256i f = reinterpret_cast<__m256i>(flags);
        return _mm256_testz_si256(f, f) != 0;
    }
#endif
    std::int32_t any = 0;
    for (int j = 0; j < L; ++j) any |= flags[j];
    return any == 0;
}

// CHAINS vectors of TL lanes as one: the element-wise steps of a long chain run on
// CHAINS independent vectors side by side (the compiler splits each operation).  Four in
// the AVX2 and AVX-512 sets; the baseline set's eight lanes already take two of its
// sixteen registers, and it stays at one.
constexpr int CHAINS = BIN_LOOPS_WIDE_LANES >= 8 ? 4 : 1;
constexpr int QL = CHAINS * TL;
typedef float fq __attribute__((vector_size(4 * QL)));
typedef std::int32_t iq __attribute__((vector_size(4 * QL)));

// True when every lane of d lies in [0, lanes - 1].
template <class I>
inline bool within_lanes(I d) {
    return none_set((d < 0) | (d > lanes_of<I> - 1));
}

// m[i[j]] for every lane (every index in range): a gather instruction where the set has
// one for these lanes, else one by one.
template <class F, class I>
inline F gather_lanes(const float* __restrict m, I i) {
#if defined(__AVX512F__)
    if constexpr (lanes_of<F> == 16)
        // (The masked form: the plain one leaves its source register undefined.)
        return reinterpret_cast<F>(
            _mm512_mask_i32gather_ps(_mm512_setzero_ps(), 0xffff, reinterpret_cast<__m512i>(i), m, 4));
#endif
    F r;
    for (int j = 0; j < lanes_of<F>; ++j) r[j] = m[i[j]];
    return r;
}

// v[i[j]] into a and w[i[j]] into b for every lane, from tables of n values (w is v + 1
// for the pairs of a linear interpolation, Span lanes + 1, or a second table, Span
// lanes); every index is in range, and in w's range.  Indices of neighbouring bins move
// slowly: when all of them lie within a vector's length of values from the lower of the
// first and last lane's index on (indices that rise or fall along the lanes), two
// contiguous loads and a permutation read them, else they are gathered.
template <int Span, class F, class I>
inline void read_tables(const float* __restrict v, const float* __restrict w, int n, I i, F& a, F& b) {
    constexpr int L = lanes_of<F>;
    // The values read end at the table's end (at n - 2 for pairs, the highest index
    // then) where the lowest index is closer to it than a vector's length.
    const std::int32_t low = i[0] < i[L - 1] ? i[0] : i[L - 1];
    const std::int32_t base = low < n - Span ? low : n - Span;
    const I d = i - base;
    if (base >= 0 && within_lanes(d)) {
        a = permute(load_lanes<F>(v + base), d);
        b = permute(load_lanes<F>(w + base), d);
        return;
    }
#if defined(__AVX512F__) && defined(__GNUC__) && !defined(__clang__)
    if constexpr (L == 16) {
        // Within two vectors' length (positions a little over one value apart, as an
        // envelope read at a raised pitch): four loads and two-table permutations, which
        // take a fraction of the gathers' time.
        const std::int32_t top = n - L - Span;
        const std::int32_t base2 = low < top ? low : top;
        const I d2 = i - base2;
        if (base2 >= 0 && none_set((d2 < 0) | (d2 > 2 * L - 1))) {
            a = __builtin_shuffle(load_lanes<F>(v + base2), load_lanes<F>(v + base2 + L), d2);
            b = __builtin_shuffle(load_lanes<F>(w + base2), load_lanes<F>(w + base2 + L), d2);
            return;
        }
    }
#endif
    a = gather_lanes<F>(v, i);
    b = gather_lanes<F>(w, i);
}

// read_tables for indices that never fall along the lanes and rise by at most lanes - 1
// from the first lane to the last (as from positions that rise by at most 7/8 per lane),
// the highest at most n - Span + lanes - 1, n >= Span: all lie within a vector's length
// from the first lane's index on (from n - Span near the table's end), so two contiguous
// loads and a permutation read them, with no range check.
template <int Span, class F, class I>
inline void read_rising(const float* __restrict v, const float* __restrict w, int n, I i, F& a, F& b) {
    const std::int32_t base = i[0] < n - Span ? i[0] : n - Span;
    const I d = i - base;
    a = permute(load_lanes<F>(v + base), d);
    b = permute(load_lanes<F>(w + base), d);
}

// interp_one at every lane's position.  Rising: positions that rise along the lanes by
// at most 7/8 of a value per lane (see read_rising), from a table of at least lanes + 1
// values.
template <class F, class I, bool Rising = false>
inline F interp_lanes(const float* __restrict v, int n, F pos) {
    const float last = static_cast<float>(n - 1);
    F p = pos > 0.0f ? pos : F{} + 0.0f;
    p = p < last ? p : F{} + last;
    I i = __builtin_convertvector(p, I);
    i = i < n - 2 ? i : I{} + (n - 2);
    const F f = p - __builtin_convertvector(i, F);
    F a, b;
    if constexpr (Rising)
        read_rising<lanes_of<F> + 1>(v, v + 1, n, i, a, b);
    else
        read_tables<lanes_of<F> + 1>(v, v + 1, n, i, a, b);
    return (1.0f - f) * a + f * b;
}

// The pairs (x[2j], x[2j+1]) of interleaved values take lane j of s: the lanes spread
// over two vectors (the first and the second half of s), each value twice.
template <class I>
inline I spread_index(int half) {
    I r = {};
    for (int j = 0; j < lanes_of<I>; ++j) r[j] = half * (lanes_of<I> / 2) + j / 2;
    return r;
}
inline ft spread_low(ft s) { return permute(s, spread_index<it>(0)); }
inline ft spread_high(ft s) { return permute(s, spread_index<it>(1)); }

void magnitudes(const std::complex<float>* bins, float* out, int n) {
    const float* x = reinterpret_cast<const float*>(bins);
    int k = 0;
#if defined(__AVX512F__)
    // Eight bins at a time, without the double square root (the loop's bottleneck): the
    // powers re^2 + im^2 in double as below (unpacking pairs bins k and k + 4 in the
    // lanes), then r = p y, y from the reciprocal root estimate (relative error below
    // 2^-14) after two Newton steps, so r is within 2^-50 of sqrt(p) relatively.  Where r
    // lies at least 2^12 units of its last place (2^-41 relatively) from every float
    // midpoint -- its low 29 bits, those the rounding to float drops, are not within 2^12
    // of 2^28 -- the exact root and its rounding to double (2^-53 from it) lie between
    // the same two midpoints as r, so r rounds to the same float as the rounded root.
    // Powers of 0, inf or NaN and roots near a midpoint take the square root.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push  // (GCC 12's conversion intrinsics: see group_magnitude_maxima)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
    const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m512i low_bits = _mm512_set1_epi64((std::int64_t(1) << 29) - 1);
    const __m512i shift = _mm512_set1_epi64((std::int64_t(1) << 12) - (std::int64_t(1) << 28));
    const __m512i near = _mm512_set1_epi64(std::int64_t(1) << 13);
    const __m512d half = _mm512_set1_pd(0.5), three_halves = _mm512_set1_pd(1.5);
    for (; k + 8 <= n; k += 8) {
        const __m512d d0 = _mm512_cvtps_pd(_mm256_loadu_ps(x + 2 * k));
        const __m512d d1 = _mm512_cvtps_pd(_mm256_loadu_ps(x + 2 * k + 8));
        const __m512d s0 = _mm512_mul_pd(d0, d0);
        const __m512d s1 = _mm512_mul_pd(d1, d1);
        // Powers of bins k, k + 4, k + 1, k + 5, ...
        const __m512d p = _mm512_add_pd(_mm512_unpacklo_pd(s0, s1), _mm512_unpackhi_pd(s0, s1));
        __m512d y = _mm512_rsqrt14_pd(p);
        for (int step = 0; step < 2; ++step) {
            const __m512d py2 = _mm512_mul_pd(p, _mm512_mul_pd(y, y));
            y = _mm512_mul_pd(y, _mm512_fnmadd_pd(half, py2, three_halves));
        }
        __m512d r = _mm512_mul_pd(p, y);
        const __m512i dropped = _mm512_add_epi64(_mm512_and_si512(_mm512_castpd_si512(r), low_bits), shift);
        // Classes: quiet NaN, +0, -0, +inf, signalling NaN.
        if ((_mm512_fpclass_pd_mask(p, 0x8f) | _mm512_cmplt_epu64_mask(dropped, near)) != 0)
            r = _mm512_sqrt_pd(p);
        _mm256_storeu_ps(out + k, _mm256_permutexvar_ps(order, _mm512_cvtpd_ps(r)));
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif
    for (; k < n; ++k) {
        const double re = static_cast<double>(x[2 * k]);
        const double im = static_cast<double>(x[2 * k + 1]);
        out[k] = static_cast<float>(std::sqrt(re * re + im * im));
    }
}

// The square root and the rounding to float never decrease, so the largest power of a
// group gives its largest magnitude: one root per group.  (A NaN power would be passed
// over by the comparisons; it is reported instead.)
int group_magnitude_maxima(const std::complex<float>* bins, float* out, int groups) {
    const float* x = reinterpret_cast<const float*>(bins);
    int unordered = 0;
    int g = 0;
#if defined(__AVX512F__)
    // GCC 12 reports its own AVX-512 conversion intrinsics' undefined-register
    // placeholders as maybe uninitialised; the warning is about the compiler's header.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
    // Eight groups at a time: a group's eight values widened to doubles fill one vector
    // and are squared (exactly); the real and imaginary squares of two groups are paired
    // by unpacking and added (the same sums), which leaves a group's four powers in four
    // 128-bit blocks, two groups to a block; three steps of block shuffles and maxima
    // then take each group's largest power to one lane.  Powers are never -0, so the
    // maxima are the comparisons' values; a NaN power is reported, as below.
    __mmask8 nan_seen = 0;
    for (; g + 8 <= groups; g += 8) {
        __m512d q[4];
        for (int j = 0; j < 4; ++j) {
            const __m512d d0 = _mm512_cvtps_pd(_mm256_loadu_ps(x + 8 * (g + 2 * j)));
            const __m512d d1 = _mm512_cvtps_pd(_mm256_loadu_ps(x + 8 * (g + 2 * j + 1)));
            const __m512d s0 = _mm512_mul_pd(d0, d0);
            const __m512d s1 = _mm512_mul_pd(d1, d1);
            q[j] = _mm512_add_pd(_mm512_unpacklo_pd(s0, s1), _mm512_unpackhi_pd(s0, s1));
            nan_seen |= _mm512_cmp_pd_mask(q[j], q[j], _CMP_UNORD_Q);
        }
        // q[j]: powers 0, 1, 2, 3 of groups 2j, 2j + 1 in blocks 0 to 3.
        const __m512d r0 =
            _mm512_max_pd(_mm512_shuffle_f64x2(q[0], q[1], 0x44), _mm512_shuffle_f64x2(q[0], q[1], 0xee));
        const __m512d r1 =
            _mm512_max_pd(_mm512_shuffle_f64x2(q[2], q[3], 0x44), _mm512_shuffle_f64x2(q[2], q[3], 0xee));
        // r0: the larger of powers 0 and 2, of 1 and 3, of groups 0, 1 in blocks 0, 1 and
        // of groups 2, 3 in blocks 2, 3 (r1: groups 4 to 7).
        const __m512d m =
            _mm512_max_pd(_mm512_shuffle_f64x2(r0, r1, 0x88), _mm512_shuffle_f64x2(r0, r1, 0xdd));
        _mm256_storeu_ps(out + g, _mm512_cvtpd_ps(_mm512_sqrt_pd(m)));
    }
    unordered = nan_seen != 0 ? -1 : 0;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#elif defined(__AVX2__)
    // Four groups at a time, as above on four lanes: a group's four bins widened to
    // doubles and squared, each real square paired with its imaginary one by unpacking
    // and added, which leaves the group's powers 0, 2, 1, 3 in one vector; two steps of
    // unpacking, block shuffles and maxima take each group's largest power to one lane.
    __m256d nan_seen = _mm256_setzero_pd();
    for (; g + 4 <= groups; g += 4) {
        __m256d q[4];
        for (int j = 0; j < 4; ++j) {
            const __m256d d0 = _mm256_cvtps_pd(_mm_loadu_ps(x + 8 * (g + j)));
            const __m256d d1 = _mm256_cvtps_pd(_mm_loadu_ps(x + 8 * (g + j) + 4));
            const __m256d s0 = _mm256_mul_pd(d0, d0);
            const __m256d s1 = _mm256_mul_pd(d1, d1);
            q[j] = _mm256_add_pd(_mm256_unpacklo_pd(s0, s1), _mm256_unpackhi_pd(s0, s1));
            nan_seen = _mm256_or_pd(nan_seen, _mm256_cmp_pd(q[j], q[j], _CMP_UNORD_Q));
        }
        // r0: the larger of powers 0 and 2, of groups 0 and 1, then of powers 1 and 3
        // (r1: groups 2 and 3).
        const __m256d r0 = _mm256_max_pd(_mm256_unpacklo_pd(q[0], q[1]), _mm256_unpackhi_pd(q[0], q[1]));
        const __m256d r1 = _mm256_max_pd(_mm256_unpacklo_pd(q[2], q[3]), _mm256_unpackhi_pd(q[2], q[3]));
        const __m256d m =
            _mm256_max_pd(_mm256_permute2f128_pd(r0, r1, 0x20), _mm256_permute2f128_pd(r0, r1, 0x31));
        _mm_storeu_ps(out + g, _mm256_cvtpd_ps(_mm256_sqrt_pd(m)));
    }
    unordered = _mm256_movemask_pd(nan_seen) != 0 ? -1 : 0;
#endif
    for (; g < groups; ++g) {
        double p[4];
        for (int j = 0; j < 4; ++j) {
            const double re = static_cast<double>(x[8 * g + 2 * j]);
            const double im = static_cast<double>(x[8 * g + 2 * j + 1]);
            p[j] = re * re + im * im;
            unordered |= p[j] != p[j] ? -1 : 0;
        }
        const double a = p[0] < p[1] ? p[1] : p[0];
        const double b = p[2] < p[3] ? p[3] : p[2];
        out[g] = static_cast<float>(std::sqrt(a < b ? b : a));
    }
    return unordered;
}

// Positive floats (and +0) order like their bits read as signed integers, every other
// value reads as a negative integer and NaN is mapped to 0: the integer maximum is the
// largest difference above 0 in any order, so the loop runs on vectors.
std::int32_t raise_perm_target(const float* __restrict decimated, const float* __restrict smoothed,
                               float* __restrict target, int n) {
    // Whole vectors from slot 0 on (aligned where the buffers are: from slot 2 every
    // access split a line), the imaginary slots stored back as they are.
    std::int32_t largest = 0;
    for (int j = 0; j < n; ++j) {
        const std::int32_t real = ((j & 1) - 1) | -static_cast<std::int32_t>(j < 2);  // all bits set in the real slots
        const float x = decimated[j] - smoothed[j];
        const std::int32_t bits = (x == x ? std::bit_cast<std::int32_t>(x) : 0) & real;
        largest = largest < bits ? bits : largest;
        const float t = target[j];
        const float raised = t < smoothed[j] ? smoothed[j] : t;
        target[j] = std::bit_cast<float>((std::bit_cast<std::int32_t>(raised) & real) |
                                         (std::bit_cast<std::int32_t>(t) & ~real));
    }
    return largest;
}

void lifter_step(const float* __restrict c, float* __restrict sum, const float* __restrict lifter, int n,
                 int doubled_end) {
    for (int j = 0; j < n; ++j) {
        const float cj = j >= 1 && j < doubled_end ? c[j] * 2.0f : c[j];
        sum[j] += (cj - sum[j]) * lifter[j];
    }
}

void multiply(const float* a, const float* b, float* out, int n) {
    for (int k = 0; k < n; ++k) out[k] = a[k] * b[k];
}

void floor_values(float* x, int n, float floor) {
    for (int k = 0; k < n; ++k) x[k] = x[k] < floor ? floor : x[k];
}

void scale_values(float* x, int n, float gain) {
    for (int k = 0; k < n; ++k) x[k] *= gain;
}

// Vectors whose every value lies in [-87.33, 88] take exp_one's steps without its
// clamps and end cases, none of which applies there (2^k is a normal float, k <= 127):
// the same values.  Other vectors take exp_one value by value.
// With Floored, each result is raised to `floor` before it is stored, as floor_values
// raises it (NaN stays NaN).
template <bool Floored>
inline void exp_loop(const float* in, float* out, int n, float floor) {
    // The floor in every lane, bit for bit.
    const ft floors = std::bit_cast<ft>(it{} + std::bit_cast<std::int32_t>(floor));
    auto raise = [&](auto y) {
        if constexpr (!Floored)
            return y;
        else if constexpr (std::is_same_v<decltype(y), float>)
            return y < floor ? floor : y;
        else
            return y < floor ? floors : y;
    };
    auto outside = [](ft x) { return (x < -87.33f) | (x > 88.0f) | (x != x); };
    int k = 0;
    // CHAINS vectors a step: a value's steps form one long chain of dependent
    // operations, and chains side by side (one operation on CHAINS vectors, see fq) keep
    // the units busy.  Only the arithmetic runs on them as one; the checks and the
    // choices run vector by vector.
    for (; k + QL <= n; k += QL) {
        ft x[CHAINS];
        it flags = {};
        for (int q = 0; q < CHAINS; ++q) {
            x[q] = load_lanes<ft>(in + k + q * TL);
            flags |= outside(x[q]);
        }
        if (!none_set(flags)) {
            for (int j = k; j < k + QL; ++j) out[j] = raise(exp_one(in[j]));
            continue;
        }
        fq xq;
        __builtin_memcpy(&xq, x, sizeof xq);
        iq eq;
        const fq pq = exp_reduced(xq, eq);
        const fq scaled = pq * std::bit_cast<fq>((eq + 127) << 23);
        ft y[CHAINS];
        __builtin_memcpy(y, &scaled, sizeof y);
        for (int q = 0; q < CHAINS; ++q) store_lanes(out + k + q * TL, raise(y[q]));
    }
    for (; k + TL <= n; k += TL) {
        const ft x = load_lanes<ft>(in + k);
        if (none_set(outside(x))) {
            it e;
            const ft p = exp_reduced(x, e);
            store_lanes(out + k, raise(p * std::bit_cast<ft>((e + 127) << 23)));
        } else {
            for (int j = k; j < k + TL; ++j) out[j] = raise(exp_one(in[j]));
        }
    }
    for (; k < n; ++k) out[k] = raise(exp_one(in[k]));
}

void exp_values(const float* in, float* out, int n) { exp_loop<false>(in, out, n, 0.0f); }

void exp_floored(const float* in, float* out, int n, float floor) { exp_loop<true>(in, out, n, floor); }

void log_values(const float* in, float* out, int n) {
    const int whole = n / TL * TL;
    for (int k = 0; k < whole; ++k) out[k] = log_one(in[k]);
    if (whole == n) return;
    // The last values (the envelope's edge runs are all a tail) in one vector's lanes,
    // padded with 1, instead of one at a time: the same function of each value.
    float x[TL], y[TL];
    for (int j = 0; j < TL; ++j) x[j] = whole + j < n ? in[whole + j] : 1.0f;
    for (int j = 0; j < TL; ++j) y[j] = log_one(x[j]);
    for (int j = whole; j < n; ++j) out[j] = y[j - whole];
}

// Reads on a grid of 1, 1/2, 1/4 or 1/8 (FFT sizes in a power-of-two ratio): the TL
// positions from k grid on, k a multiple of TL, read the table from k grid on at fixed
// offsets and fractions, with no index arithmetic, while they stay below the table's
// last position.  The positions are exact multiples of the grid there, so the reads are
// interp_one's.
struct GridReads {
    int shift = -1;  // grid = 2^-shift; -1 on other grids
    it offsets = {};
    ft fractions = {};

    explicit GridReads(float grid) {
        for (int s = 0; s < 4; ++s)
            if (grid == 1.0f / static_cast<float>(1 << s)) shift = s;
        for (int j = 0; j < TL && shift >= 0; ++j) {
            offsets[j] = j >> shift;
            fractions[j] = static_cast<float>(j & ((1 << shift) - 1)) * grid;
        }
    }
    // True when the block from k, whose last position is `last`, reads this way from a
    // table of n values.
    bool covers(int k, float last, int n) const {
        return shift >= 0 && (k >> shift) + TL + 1 <= n && last < static_cast<float>(n - 1);
    }
    ft read(const float* __restrict v, int k) const {
        const int base = k >> shift;
        const ft a = permute(load_lanes<ft>(v + base), offsets);
        const ft b = permute(load_lanes<ft>(v + base + 1), offsets);
        return (1.0f - fractions) * a + fractions * b;
    }
};

void interp_at_steps(const float* __restrict v, int n, float step, float* __restrict out, int begin, int end) {
    const GridReads grid(step);
    int k = begin;
    // One at a time up to a multiple of TL, where the grid reads start.
    if (grid.shift >= 0)
        for (; k < end && k % TL != 0; ++k) out[k] = interp_one(v, n, static_cast<float>(k) * step);
    for (; k + TL <= end; k += TL) {
        const ft pos = (static_cast<float>(k) + ramp<ft>()) * step;
        store_lanes(out + k, grid.covers(k, pos[TL - 1], n) ? grid.read(v, k) : interp_lanes<ft, it>(v, n, pos));
    }
    for (; k < end; ++k) out[k] = interp_one(v, n, static_cast<float>(k) * step);
}

// interp_lanes at positions that rise along the lanes (see read_rising) and all lie in
// [+0, n - 1): its clamps leave every lane as it is and its index is at most n - 2, so
// they are left out.
template <class F, class I>
inline F interp_within(const float* __restrict v, int n, F p) {
    const I i = __builtin_convertvector(p, I);
    const F f = p - __builtin_convertvector(i, F);
    F a, b;
    read_rising<lanes_of<F> + 1>(v, v + 1, n, i, a, b);
    return (1.0f - f) * a + f * b;
}

void scale_by_envelope_ratios(std::complex<float>* bins, int begin, int end, const float* __restrict e, int n_e,
                              float grid, float factor) {
    float* __restrict x = reinterpret_cast<float*>(bins);
    const GridReads reads(grid);
    // The numerators' positions rise by grid * factor from lane to lane.  At most 7/8 of
    // a value apart (and below 2^20 values, where the roundings of the position and of
    // the product move a vector's span by at most a quarter of a value), 16 lanes span
    // less than 13 1/2 values, so their indices differ by at most 14.  Clamping at the
    // table's ends only narrows the span.
    const bool rising = factor >= 0.0f && grid * factor <= 0.875f && n_e >= TL + 1 &&
                        static_cast<float>(end) * grid * factor < 1048576.0f;
    // With grid and factor above 0 the positions are +0 or above (never -0 or NaN) and
    // never fall along the lanes (each rounding is monotonic): where the last lane's lies
    // below the table's last value, the numerators need no clamps (interp_within).
    const bool unclamped = rising && grid > 0.0f && factor > 0.0f;
    const float last_e = static_cast<float>(n_e - 1);
    auto one = [&](int i) {
        const float g = grid * static_cast<float>(i);
        const float ratio = interp_one(e, n_e, g * factor) / interp_one(e, n_e, g);
        x[2 * i] *= ratio;
        x[2 * i + 1] *= ratio;
    };
    // The block of bins from i on, whose positions are g (lane j: grid (i + j)) and, in
    // the last lane, g_last.
    auto block = [&](int i, ft g, float g_last) __attribute__((always_inline)) {
        const ft den = reads.covers(i, g_last, n_e) ? reads.read(e, i) : interp_lanes<ft, it>(e, n_e, g);
        const ft at = g * factor;
        ft num;
        if (unclamped && g_last * factor < last_e)
            num = interp_within<ft, it>(e, n_e, at);
        else
            num = rising ? interp_lanes<ft, it, true>(e, n_e, at) : interp_lanes<ft, it>(e, n_e, at);
        const ft ratio = num / den;
        store_lanes(x + 2 * i, load_lanes<ft>(x + 2 * i) * spread_low(ratio));
        store_lanes(x + 2 * i + TL, load_lanes<ft>(x + 2 * i + TL) * spread_high(ratio));
    };
    int i = begin;
    // One at a time up to a multiple of TL, where the grid reads start.
    for (; i < end && i % TL != 0; ++i) one(i);
    if (i >= 0 && end <= (1 << 24)) {
        // The bin numbers i + j as floats, counted up by TL: exact below 2^24, so the
        // same values as the conversions below.
        ft index = static_cast<float>(i) + ramp<ft>();
        float index_last = static_cast<float>(i + TL - 1);
        for (; i + TL <= end; i += TL) {
            block(i, grid * index, grid * index_last);
            index += static_cast<float>(TL);
            index_last += static_cast<float>(TL);
        }
    }
    for (; i + TL <= end; i += TL)
        block(i, grid * (static_cast<float>(i) + ramp<ft>()), grid * static_cast<float>(i + TL - 1));
    for (; i < end; ++i) one(i);
}

// v read at x as a lookup table (first abscissa x_min, scale entries per unit, n
// entries) reads it: by linear interpolation, the end values at and beyond the last
// entry and from one entry below the first (and for NaN), extrapolated in between.
inline float table_one(const float* __restrict v, int n, float x_min, float scale, float x) {
    const float t = (x - x_min) * scale;
    if (t >= static_cast<float>(n - 1)) return v[n - 1];
    if (!(t > -1.0f)) return v[0];
    const int i = static_cast<int>(t);
    const float f = t - static_cast<float>(i);
    return (1.0f - f) * v[i] + f * v[i + 1];
}

// table_one at every lane's x.  Lanes that take an end value read entries 0 and 1 in
// the meantime.
inline ft table_lanes(const float* __restrict v, int n, float x_min, float scale, ft x) {
    const ft t = (x - x_min) * scale;
    const it high = t >= static_cast<float>(n - 1);
    const it low = !(t > -1.0f);
    const ft within = (high | low) ? ft{} + 0.0f : t;
    const it i = __builtin_convertvector(within, it);
    const ft f = within - __builtin_convertvector(i, ft);
    ft a, b;
    read_tables<TL + 1>(v, v + 1, n, i, a, b);
    ft g = (1.0f - f) * a + f * b;
    g = low ? ft{} + v[0] : g;
    g = high ? ft{} + v[n - 1] : g;
    return g;
}

void scale_by_table(std::complex<float>* bins, int n, float step, const float* __restrict v, int count,
                    float x_min, float scale) {
    float* __restrict x = reinterpret_cast<float*>(bins);
    int k = 0;
    for (; k + TL <= n; k += TL) {
        const ft g = table_lanes(v, count, x_min, scale, (static_cast<float>(k) + ramp<ft>()) * step);
        store_lanes(x + 2 * k, load_lanes<ft>(x + 2 * k) * spread_low(g));
        store_lanes(x + 2 * k + TL, load_lanes<ft>(x + 2 * k + TL) * spread_high(g));
    }
    for (; k < n; ++k) {
        const float g = table_one(v, count, x_min, scale, static_cast<float>(k) * step);
        x[2 * k] *= g;
        x[2 * k + 1] *= g;
    }
}

// In vectors of TL interleaved values (TL / 2 bins): with X = (ar, ar) (br, bi) and
// Y = (ai, ai) (bi, br) per bin, re = Y + X and im = Y - X, the same sums.  (Written as
// plain loops over bins, GCC turns them into fused multiply-subtract-add instructions,
// which round once instead of three times.)
void multiply_conjugate(const std::complex<float>* a, std::complex<float>* b, int n) {
    const float* __restrict x = reinterpret_cast<const float*>(a);
    float* __restrict y = reinterpret_cast<float*>(b);
    it real_twice = {}, imag_twice = {}, swap_pairs = {};
    ft signs = {};
    for (int j = 0; j < TL; ++j) {
        real_twice[j] = j & ~1;
        imag_twice[j] = j | 1;
        swap_pairs[j] = j ^ 1;
        signs[j] = j % 2 == 0 ? 1.0f : -1.0f;
    }
    auto product = [&](ft av, ft bv) {
        const ft xv = permute(av, real_twice) * bv;
        const ft yv = permute(av, imag_twice) * permute(bv, swap_pairs);
        return yv + xv * signs;
    };
    int k = 0;
    for (; 2 * k + TL <= 2 * n; k += TL / 2)
        store_lanes(y + 2 * k, product(load_lanes<ft>(x + 2 * k), load_lanes<ft>(y + 2 * k)));
    // The last bins in one more vector, through zero-filled copies.
    if (k < n) {
        float ta[TL] = {}, tb[TL] = {};
        const int rest = 2 * (n - k);
        for (int j = 0; j < rest; ++j) {
            ta[j] = x[2 * k + j];
            tb[j] = y[2 * k + j];
        }
        store_lanes(tb, product(load_lanes<ft>(ta), load_lanes<ft>(tb)));
        for (int j = 0; j < rest; ++j) y[2 * k + j] = tb[j];
    }
}

int local_maxima(const float* __restrict m, int begin, int end, float floor, std::int32_t* __restrict out) {
    int count = 0;
    int c = begin;
#if defined(__AVX512F__)
    // Sixteen bins at a time: the three comparisons as masks, the kept indices stored
    // side by side by one compressing store.
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512 floors = _mm512_set1_ps(floor);
    for (; c + 16 <= end; c += 16) {
        const __m512 centre = _mm512_loadu_ps(m + c);
        const __mmask16 keep = _mm512_cmp_ps_mask(centre, floors, _CMP_GE_OQ) &
                               _mm512_cmp_ps_mask(centre, _mm512_loadu_ps(m + c - 1), _CMP_GT_OQ) &
                               _mm512_cmp_ps_mask(centre, _mm512_loadu_ps(m + c + 1), _CMP_GT_OQ);
        _mm512_mask_compressstoreu_epi32(out + count, keep, _mm512_add_epi32(_mm512_set1_epi32(c), lanes));
        count += __builtin_popcount(keep);
    }
#elif defined(__AVX2__)
    // Eight bins at a time: the three comparisons as one mask; the few kept bins (local
    // maxima are sparse) are written one by one from its set bits.
    const __m256 floors = _mm256_set1_ps(floor);
    for (; c + 8 <= end; c += 8) {
        const __m256 centre = _mm256_loadu_ps(m + c);
        const __m256 keep = _mm256_and_ps(
            _mm256_and_ps(_mm256_cmp_ps(centre, floors, _CMP_GE_OQ),
                          _mm256_cmp_ps(centre, _mm256_loadu_ps(m + c - 1), _CMP_GT_OQ)),
            _mm256_cmp_ps(centre, _mm256_loadu_ps(m + c + 1), _CMP_GT_OQ));
        for (unsigned bits = static_cast<unsigned>(_mm256_movemask_ps(keep)); bits != 0; bits &= bits - 1)
            out[count++] = c + __builtin_ctz(bits);
    }
#endif
    for (; c < end; ++c) {
        out[count] = c;
        count += static_cast<int>((m[c] >= floor) & (m[c] > m[c - 1]) & (m[c] > m[c + 1]));
    }
    return count;
}

void accumulate(float* sum, const float* x, int n) {
    for (int k = 0; k < n; ++k) sum[k] += x[k];
}

// A block of the set's widest vector at a time, every row's term added in order in
// registers (as plain loops over rows, the compiler would fuse pairs of rows into
// scalar code).
void weighted_sum(const float* const* rows, const float* weights, int count, float* __restrict out, int n) {
    constexpr int W = BIN_LOOPS_WIDE_LANES;
    typedef float fw __attribute__((vector_size(4 * W)));
    auto load = [](const float* p) {
        fw v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    };
    int k = 0;
    // Four vectors of bins at a time: four independent chains of additions over the rows
    // instead of one.
    for (; k + 4 * W <= n; k += 4 * W) {
        fw sum[4];
        for (fw& v : sum) v = fw{} + 0.0f;
        for (int r = 0; r < count; ++r) {
            const float* row = rows[r] + k;
            const float w = weights[r];
            for (int q = 0; q < 4; ++q) sum[q] = sum[q] + w * load(row + q * W);
        }
        __builtin_memcpy(out + k, sum, sizeof sum);
    }
    for (; k + W <= n; k += W) {
        fw sum = fw{} + 0.0f;
        for (int r = 0; r < count; ++r) {
            fw row;
            __builtin_memcpy(&row, rows[r] + k, sizeof row);
            sum = sum + weights[r] * row;
        }
        __builtin_memcpy(out + k, &sum, sizeof sum);
    }
    for (; k < n; ++k) {
        float sum = 0.0f;
        for (int r = 0; r < count; ++r) sum += weights[r] * rows[r][k];
        out[k] = sum;
    }
}

void scale_bins(std::complex<float>* bins, const float* gains, int n) {
    float* x = reinterpret_cast<float*>(bins);
    for (int k = 0; k < n; ++k) {
        x[2 * k] *= gains[k];
        x[2 * k + 1] *= gains[k];
    }
}

// Bin w times its gain (when Scaled) and then the table rotation.  In the blocks of
// TL bins the pairs (re, im) stay interleaved: re c - im s is re c + im (-s) and
// re s + im c is im c + re s, the same values.
// The gains of rotate_bins: none, an array, or the weighted sum of mask rows (summed as
// weighted_sum sums them, row by row from 0).
struct NoGains {
    static constexpr bool scaled = false;
    ft block(int) const { return ft{}; }
    float one(int) const { return 1.0f; }
};
struct GainArray {
    static constexpr bool scaled = true;
    const float* __restrict gains;
    ft block(int w) const { return load_lanes<ft>(gains + w); }
    float one(int w) const { return gains[w]; }
};
struct WeightedRows {
    static constexpr bool scaled = true;
    const float* const* rows;
    const float* weights;
    int count;
    ft block(int w) const {
        ft sum = ft{} + 0.0f;
        for (int r = 0; r < count; ++r) sum = sum + weights[r] * load_lanes<ft>(rows[r] + w);
        return sum;
    }
    float one(int w) const {
        float sum = 0.0f;
        for (int r = 0; r < count; ++r) sum += weights[r] * rows[r][w];
        return sum;
    }
};
// WeightedRows for a count known when compiled (the usual band counts): the rows and
// weights stay in registers and the sum is unrolled, in the same order.
template <int K>
struct FixedRows {
    static constexpr bool scaled = true;
    const float* rows[K];
    float weights[K];
    FixedRows(const float* const* r, const float* wt) {
        for (int i = 0; i < K; ++i) {
            rows[i] = r[i];
            weights[i] = wt[i];
        }
    }
    ft block(int w) const {
        ft sum = ft{} + 0.0f;
        for (int r = 0; r < K; ++r) sum = sum + weights[r] * load_lanes<ft>(rows[r] + w);
        return sum;
    }
    float one(int w) const {
        float sum = 0.0f;
        for (int r = 0; r < K; ++r) sum += weights[r] * rows[r][w];
        return sum;
    }
};

template <class Gains>
inline void rotate_bins(std::complex<float>* bins, const Gains& gains_in, int n, float angle_step, float sign,
                        const float* __restrict cos_values, const float* __restrict sin_values, float x_min,
                        float scale, int last) {
    constexpr bool Scaled = Gains::scaled;
    const Gains gains = gains_in;  // a local copy: the stores to the bins cannot change it
    float* __restrict x = reinterpret_cast<float*>(bins);
    auto index = [&](float w) {
        float t = (w * angle_step - x_min) * scale + 0.5f;
        t = t > 0.0f ? t : 0.0f;
        t = t < static_cast<float>(last) ? t : static_cast<float>(last);
        return t;
    };
    // The sine's sign and the re lanes' minus in one factor: a product by -1 is exact and
    // rounding is symmetric in sign, so spread(sign s) flip and spread(s) (sign flip) are
    // the same values.
    const ft flip = [sign] {
        ft r = {};
        for (int j = 0; j < TL; ++j) r[j] = j % 2 == 0 ? -1.0f : 1.0f;
        return r * sign;
    }();
    const it swap_pairs = [] {
        it r = {};
        for (int j = 0; j < TL; ++j) r[j] = j ^ 1;
        return r;
    }();
    // Positions that rise by at most 7/8 of an entry from bin to bin, below 2^20 entries
    // (where the four roundings of a position move it by at most a quarter of an entry):
    // a vector's indices rise by at most 14 (see read_rising).
    const bool rising = angle_step >= 0.0f && scale >= 0.0f && angle_step * scale <= 0.875f && last + 1 >= TL &&
                        (static_cast<float>(n) * angle_step + std::fabs(x_min)) * scale < 1048576.0f;
    // Chunks of CHUNK vectors: first the table values of the whole chunk, then the bins.
    // The table reads wait on a long chain (position, index, load), which the first loop
    // runs for many vectors at once; the second loop is only loads, products and stores.
    // wf holds the bins' numbers: integers below 2^24, exact as floats.
    constexpr int CHUNK = 8;
    ft wf = ramp<ft>();
    int w = 0;
    while (w + TL <= n) {
        const int vectors = (n - w) / TL < CHUNK ? (n - w) / TL : CHUNK;
        ft cs[CHUNK], ss[CHUNK];
        for (int v = 0; v < vectors; ++v) {
            ft t = (wf * angle_step - x_min) * scale + 0.5f;
            t = t > 0.0f ? t : ft{} + 0.0f;
            t = t < static_cast<float>(last) ? t : ft{} + static_cast<float>(last);
            const it idx = __builtin_convertvector(t, it);
            ft c, s;
            if (rising)
                read_rising<TL>(cos_values, sin_values, last + 1, idx, c, s);
            else
                read_tables<TL>(cos_values, sin_values, last + 1, idx, c, s);
            cs[v] = c;
            ss[v] = s;
            wf = wf + static_cast<float>(TL);
        }
        for (int v = 0; v < vectors; ++v, w += TL) {
            const ft c = cs[v];
            const ft s = ss[v];
            const ft g = gains.block(w);
            for (int h = 0; h < 2; ++h) {
                float* xb = x + 2 * w + TL * h;
                ft v2 = load_lanes<ft>(xb);
                if constexpr (Scaled) v2 = v2 * (h == 0 ? spread_low(g) : spread_high(g));
                const ft swapped = permute(v2, swap_pairs);
                const ft c2 = h == 0 ? spread_low(c) : spread_high(c);
                const ft s2 = (h == 0 ? spread_low(s) : spread_high(s)) * flip;
                store_lanes(xb, v2 * c2 + swapped * s2);
            }
        }
    }
    for (; w < n; ++w) {
        const int idx = static_cast<int>(index(static_cast<float>(w)));
        const float c = cos_values[idx];
        const float s = sign * sin_values[idx];
        float re = x[2 * w];
        float im = x[2 * w + 1];
        if constexpr (Scaled) {
            const float g = gains.one(w);
            re = re * g;
            im = im * g;
        }
        x[2 * w] = re * c - im * s;
        x[2 * w + 1] = re * s + im * c;
    }
}

void rotate_by_table(std::complex<float>* bins, int n, float angle_step, float sign,
                     const float* __restrict cos_values, const float* __restrict sin_values, float x_min, float scale,
                     int last) {
    rotate_bins(bins, NoGains{}, n, angle_step, sign, cos_values, sin_values, x_min, scale, last);
}

void scale_and_rotate_by_table(std::complex<float>* bins, const float* __restrict gains, int n, float angle_step,
                               float sign, const float* __restrict cos_values, const float* __restrict sin_values,
                               float x_min, float scale, int last) {
    rotate_bins(bins, GainArray{gains}, n, angle_step, sign, cos_values, sin_values, x_min, scale, last);
}

void weighted_scale_and_rotate_by_table(std::complex<float>* bins, const float* const* rows, const float* weights,
                                        int count, int n, float angle_step, float sign,
                                        const float* __restrict cos_values, const float* __restrict sin_values,
                                        float x_min, float scale, int last) {
    switch (count) {
        case 2:
            rotate_bins(bins, FixedRows<2>(rows, weights), n, angle_step, sign, cos_values, sin_values, x_min, scale,
                        last);
            return;
        case 3:
            rotate_bins(bins, FixedRows<3>(rows, weights), n, angle_step, sign, cos_values, sin_values, x_min, scale,
                        last);
            return;
        case 4:
            rotate_bins(bins, FixedRows<4>(rows, weights), n, angle_step, sign, cos_values, sin_values, x_min, scale,
                        last);
            return;
        default:
            rotate_bins(bins, WeightedRows{rows, weights, count}, n, angle_step, sign, cos_values, sin_values, x_min,
                        scale, last);
    }
}

// The band sums add |bins[j]| * m_b[j] in eight partial sums ("chains"), one per bin
// residue j mod 8, each in bin order, and return
// ((s_0 + s_1) + (s_2 + s_3)) + ((s_4 + s_5) + (s_6 + s_7)): independent chains of
// additions instead of one long one.  The chains lie as the masks of a block of eight
// bins do (lane 8 b + r: band b, chain r), so BAND_VECTORS vectors hold them and a
// block's masks load straight onto them; each lane takes the magnitude of its chain's
// bin of the block (on sixteen lanes, the block's eight magnitudes twice).  Every set
// adds the same terms to the same chains.
constexpr int BAND_CHAINS = 8;
constexpr int BAND_VECTORS = 4 * BAND_CHAINS / TL;
static_assert(BAND_VECTORS * TL == 4 * BAND_CHAINS, "the chains fill whole vectors");

// The eight magnitudes at m, repeated over the TL lanes.
inline ft block_lanes(const float* __restrict m) {
    ft v;
    for (int l = 0; l < TL; ++l) v[l] = m[l % BAND_CHAINS];
    return v;
}

// The eight chains of one spectrum's band sums.
struct BandChains {
    ft acc[BAND_VECTORS];

    BandChains() {
        for (ft& v : acc) v = ft{} + 0.0f;
    }

    // Adds the terms of the block of bins j .. j + 7 (j a multiple of 8), whose
    // magnitudes the lanes of m repeat; masks4 in blocks (band_mask_offset).
    void add_block(ft m, const float* __restrict masks4, int j) {
        for (int c = 0; c < BAND_VECTORS; ++c) acc[c] = acc[c] + m * load_lanes<ft>(masks4 + 4 * j + TL * c);
    }

    // The same, the magnitudes read from mag[j .. j + 7].
    void add_eight(const float* __restrict mag, const float* __restrict masks4, int j) {
        add_block(block_lanes(mag + j), masks4, j);
    }

#if defined(__AVX512F__) && defined(__GNUC__) && !defined(__clang__)
    // Adds the terms of the TL bins from j on (j a multiple of 8), whose magnitudes are
    // the lanes of m: the blocks j and j + 8 in turn, as add_eight at j, j + 8.
    void add_lanes(ft m, const float* __restrict masks4, int j) {
        for (int h = 0; h < TL / BAND_CHAINS; ++h) {
            it repeat = {};  // lane l takes the magnitude of bin h 8 + l mod 8
            for (int l = 0; l < TL; ++l) repeat[l] = h * BAND_CHAINS + l % BAND_CHAINS;
            add_block(permute(m, repeat), masks4, j + h * BAND_CHAINS);
        }
    }
#endif

    // Adds bin j's terms to chain j mod 8.
    void add_one(const float* __restrict mag, const float* __restrict masks4, int j) {
        const int chain = j % BAND_CHAINS;
        for (int b = 0; b < 4; ++b) {
            const int lane = BAND_CHAINS * b + chain;
            ft& v = acc[lane / TL];
            v[lane % TL] = v[lane % TL] + mag[j] * masks4[band_mask_offset(j, b)];
        }
    }

    // out[b] = ((s_0 + s_1) + (s_2 + s_3)) + ((s_4 + s_5) + (s_6 + s_7)) of band b's
    // chains s_r.
    void finish(float* out) const {
        for (int b = 0; b < 4; ++b) {
            float s[BAND_CHAINS];
            for (int chain = 0; chain < BAND_CHAINS; ++chain) {
                const int lane = BAND_CHAINS * b + chain;
                s[chain] = acc[lane / TL][lane % TL];
            }
            out[b] = ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
        }
    }
};

// |x_j| = sqrt(re^2 + im^2) of the count bins at x (interleaved), as one vectorisable loop.
inline void band_magnitudes(const float* __restrict x, float* __restrict mag, int count) {
    for (int j = 0; j < count; ++j) {
        const float re = x[2 * j];
        const float im = x[2 * j + 1];
        mag[j] = std::sqrt(re * re + im * im);
    }
}

#if defined(__AVX512F__) && defined(__GNUC__) && !defined(__clang__)
#define BAND_SUMS_IN_REGISTERS 1
// band_magnitudes of the TL bins at x (interleaved), in registers: the real and the
// imaginary parts taken out of two vectors, then the same operations.
inline ft magnitude_lanes(const float* __restrict x) {
    const ft a = load_lanes<ft>(x);
    const ft c = load_lanes<ft>(x + TL);
    it even = {}, odd = {};
    for (int l = 0; l < TL; ++l) {
        even[l] = 2 * l;
        odd[l] = 2 * l + 1;
    }
    const ft re = __builtin_shuffle(a, c, even);
    const ft im = __builtin_shuffle(a, c, odd);
    const ft p = re * re + im * im;
    // (The zero-masked form: the plain one leaves its source register undefined.)
    return reinterpret_cast<ft>(_mm512_maskz_sqrt_ps(0xffff, reinterpret_cast<__m512>(p)));
}
#endif

// The magnitudes come a block at a time (the block starting on chain 0), then the
// masked sums of the block.  Where the set has 512-bit vectors, the magnitudes of TL
// bins at a time stay in registers for their sums, and only the last bins (fewer than
// TL, from chain 0 on) go through the block.
constexpr int BAND_BLOCK = 256;
static_assert(BAND_BLOCK % BAND_CHAINS == 0, "every block starts on chain 0");

void band_sums4(const std::complex<float>* bins, int n, const float* __restrict masks4, float* out) {
    const float* __restrict x = reinterpret_cast<const float*>(bins);
    float mag[BAND_BLOCK];
    BandChains sums;
    int first = 0;
#ifdef BAND_SUMS_IN_REGISTERS
    for (; first + TL <= n; first += TL) sums.add_lanes(magnitude_lanes(x + 2 * first), masks4, first);
#endif
    for (int j0 = first; j0 < n; j0 += BAND_BLOCK) {
        const int count = n - j0 < BAND_BLOCK ? n - j0 : BAND_BLOCK;
        const float* m = masks4 + 4 * j0;
        band_magnitudes(x + 2 * j0, mag, count);
        int j = 0;
        for (; j + BAND_CHAINS <= count; j += BAND_CHAINS) sums.add_eight(mag, m, j);
        for (; j < count; ++j) sums.add_one(mag, m, j);
    }
    sums.finish(out);
}

// Two band_sums4 side by side: the two spectra's chains advance in the same loop.
void band_sums4_pair(const std::complex<float>* bins_a, const float* __restrict masks4_a,
                     const std::complex<float>* bins_b, const float* __restrict masks4_b, int n, float* out) {
    const float* __restrict xa = reinterpret_cast<const float*>(bins_a);
    const float* __restrict xb = reinterpret_cast<const float*>(bins_b);
    float mag_a[BAND_BLOCK];
    float mag_b[BAND_BLOCK];
    BandChains sums_a, sums_b;
    int first = 0;
#ifdef BAND_SUMS_IN_REGISTERS
    for (; first + TL <= n; first += TL) {
        sums_a.add_lanes(magnitude_lanes(xa + 2 * first), masks4_a, first);
        sums_b.add_lanes(magnitude_lanes(xb + 2 * first), masks4_b, first);
    }
#endif
    for (int j0 = first; j0 < n; j0 += BAND_BLOCK) {
        const int count = n - j0 < BAND_BLOCK ? n - j0 : BAND_BLOCK;
        const float* ma = masks4_a + 4 * j0;
        const float* mb = masks4_b + 4 * j0;
        band_magnitudes(xa + 2 * j0, mag_a, count);
        band_magnitudes(xb + 2 * j0, mag_b, count);
        int j = 0;
        for (; j + BAND_CHAINS <= count; j += BAND_CHAINS) {
            sums_a.add_eight(mag_a, ma, j);
            sums_b.add_eight(mag_b, mb, j);
        }
        for (; j < count; ++j) {
            sums_a.add_one(mag_a, ma, j);
            sums_b.add_one(mag_b, mb, j);
        }
    }
    sums_a.finish(out);
    sums_b.finish(out + 4);
}

// Sixteen partial sums of single-precision magnitudes, bin k in sum k mod 16 in bin
// order (the blocks start on sum 0), then added pairwise.
float magnitude_sum(const std::complex<float>* bins, int n) {
    const float* __restrict x = reinterpret_cast<const float*>(bins);
    constexpr int SUMS = 16;
    static_assert(BAND_BLOCK % SUMS == 0, "every block starts on sum 0");
    float mag[BAND_BLOCK];
    float s[SUMS] = {};
    for (int j0 = 0; j0 < n; j0 += BAND_BLOCK) {
        const int count = n - j0 < BAND_BLOCK ? n - j0 : BAND_BLOCK;
        band_magnitudes(x + 2 * j0, mag, count);
        int j = 0;
        for (; j + SUMS <= count; j += SUMS)
            for (int r = 0; r < SUMS; ++r) s[r] += mag[j + r];
        for (int r = 0; j + r < count; ++r) s[r] += mag[j + r];
    }
    for (int width = SUMS / 2; width >= 1; width /= 2)
        for (int r = 0; r < width; ++r) s[r] += s[r + width];
    return s[0];
}

float sum_squares_any_order(const float* x, int n) {
    typedef float v8 __attribute__((vector_size(32)));
    v8 acc0 = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    v8 acc1 = acc0;
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        v8 a, b;
        __builtin_memcpy(&a, x + i, sizeof a);
        __builtin_memcpy(&b, x + i + 8, sizeof b);
        acc0 = acc0 + a * a;
        acc1 = acc1 + b * b;
    }
    const v8 acc = acc0 + acc1;
    float s = ((acc[0] + acc[1]) + (acc[2] + acc[3])) + ((acc[4] + acc[5]) + (acc[6] + acc[7]));
    for (; i < n; ++i) s += x[i] * x[i];
    return s;
}

#if defined(__AVX512F__) && defined(__AVX512DQ__)
// Two whole blocks of resample (both contiguous) side by side in one vector of sixteen
// lanes: lanes 0-7 index the sixteen samples from the first block's first sample on,
// lanes 8-15 (from 16 on) those of the second block; each lane adds its taps in the same
// order as one block at a time.
inline void resample_two_blocks(const float* __restrict x, const std::int32_t* __restrict first,
                                const float* __restrict w, const float* __restrict w_next, float* __restrict out) {
    constexpr int B = RESAMPLE_BLOCK;
    const std::int32_t base0 = first[0];
    const std::int32_t base1 = first[B];
    const __m512i bases = _mm512_inserti32x8(_mm512_set1_epi32(base0), _mm256_set1_epi32(base1 - 16), 1);
    const __m512i d = _mm512_sub_epi32(_mm512_loadu_si512(first), bases);
    __m512 acc = _mm512_setzero_ps();
    for (int t = 0; t < RESAMPLE_TAPS; ++t) {
        // (Blocks with the same weights: one load gives both halves; the all-lanes mask
        // form of the broadcast, whose plain form GCC reports as reading an undefined
        // value.)
        const __m512 wt = w_next == w ? _mm512_maskz_broadcast_f32x8(0xffff, _mm256_loadu_ps(w + B * t))
                                      : _mm512_insertf32x8(_mm512_castps256_ps512(_mm256_loadu_ps(w + B * t)),
                                                           _mm256_loadu_ps(w_next + B * t), 1);
        const __m512 s = _mm512_permutex2var_ps(_mm512_loadu_ps(x + base0 + t), d, _mm512_loadu_ps(x + base1 + t));
        acc = _mm512_add_ps(acc, _mm512_mul_ps(wt, s));
    }
    _mm512_storeu_ps(out, acc);
}
#endif

void resample(const float* __restrict x, const std::int32_t* __restrict first, const std::int32_t* __restrict count,
              const float* __restrict weights, int block_stride, const std::int32_t* __restrict contiguous,
              float* __restrict out, int n) {
    constexpr int B = RESAMPLE_BLOCK;
    static_assert(B == 8, "a block is one vector of eight lanes");
    for (int j0 = 0, b = 0; j0 < n; j0 += B, ++b) {
        const float* w = weights + static_cast<std::int64_t>(block_stride) * b;
#if defined(__AVX512F__) && defined(__AVX512DQ__)
        if (j0 + 2 * B <= n && contiguous[b] && contiguous[b + 1]) {
            resample_two_blocks(x, first + j0, w, w + block_stride, out + j0);
            j0 += B;  // the next block is done too
            ++b;
            continue;
        }
#endif
        if (contiguous[b]) {
            // The block reads at most 20 samples from first[j0] on: per tap, two
            // contiguous loads and a permutation give every lane its sample.
            i8 f;
            __builtin_memcpy(&f, first + j0, sizeof f);
            const std::int32_t base = f[0];
            const i8 d = f - base;
            f8 acc = f8{} + 0.0f;
            for (int t = 0; t < RESAMPLE_TAPS; ++t)
                acc = acc + load8(w + B * t) * permute16(load8(x + base + t), load8(x + base + t + 8), d);
            store8(out + j0, acc);
            continue;
        }
        const int end = n - j0 < B ? n - j0 : B;
        for (int k = 0; k < end; ++k) {
            const float* xs = x + first[j0 + k];
            float acc = 0.0f;
            for (int t = 0; t < count[j0 + k]; ++t) acc += w[B * t + k] * xs[t];
            out[j0 + k] = acc;
        }
    }
}

// The largest value over the lanes, then the first index that holds it: the first index
// a running "is greater" scan from `floor` stops at last.  A maximum is the same in any
// order, and the values compared are the inputs themselves.
int first_largest_above(const float* __restrict x, int begin, int end, float floor) {
    // Four vectors of running maxima, so that the selects of neighbouring vectors do not
    // wait for each other, then combined.
    ft lanes = ft{} + floor;
    ft lanes1 = lanes, lanes2 = lanes, lanes3 = lanes;
    int k = begin;
    for (; k + 4 * TL <= end; k += 4 * TL) {
        const ft v0 = load_lanes<ft>(x + k);
        const ft v1 = load_lanes<ft>(x + k + TL);
        const ft v2 = load_lanes<ft>(x + k + 2 * TL);
        const ft v3 = load_lanes<ft>(x + k + 3 * TL);
        lanes = v0 > lanes ? v0 : lanes;
        lanes1 = v1 > lanes1 ? v1 : lanes1;
        lanes2 = v2 > lanes2 ? v2 : lanes2;
        lanes3 = v3 > lanes3 ? v3 : lanes3;
    }
    for (; k + TL <= end; k += TL) {
        const ft v = load_lanes<ft>(x + k);
        lanes = v > lanes ? v : lanes;
    }
    lanes = lanes1 > lanes ? lanes1 : lanes;
    lanes2 = lanes3 > lanes2 ? lanes3 : lanes2;
    lanes = lanes2 > lanes ? lanes2 : lanes;
    float best = floor;
    for (int j = 0; j < TL; ++j) best = lanes[j] > best ? lanes[j] : best;
    for (; k < end; ++k) best = x[k] > best ? x[k] : best;
    if (!(best > floor)) return -1;
    k = begin;
    for (; k + TL <= end; k += TL)
        if (!none_set(load_lanes<ft>(x + k) == best)) break;
    while (x[k] != best) ++k;
    return k;
}

// |x| of every lane: the sign bit cleared.
inline ft abs_lanes(ft v) { return reinterpret_cast<ft>(reinterpret_cast<it>(v) & 0x7fffffff); }

int scale_bins_within(std::complex<float>* bins, int n, float gain, float limit) {
    float* __restrict x = reinterpret_cast<float*>(bins);
    constexpr int BINS = TL / 2;
    int k = 0;
    for (; k + BINS <= n; k += BINS) {
        const ft v = load_lanes<ft>(x + 2 * k);
        if (!none_set(abs_lanes(v) > limit)) return k;
        store_lanes(x + 2 * k, v * gain);
    }
    for (; k < n; ++k) {
        if (std::fabs(x[2 * k]) > limit || std::fabs(x[2 * k + 1]) > limit) return k;
        x[2 * k] *= gain;
        x[2 * k + 1] *= gain;
    }
    return n;
}

bool all_within(const float* __restrict x, int n, float lo, float hi) {
    it outside = it{};
    int k = 0;
    for (; k + TL <= n; k += TL) {
        const ft v = load_lanes<ft>(x + k);
        outside |= (v < lo) | (v > hi) | (v != v);
    }
    bool ok = none_set(outside);
    for (; k < n; ++k) ok &= x[k] >= lo && x[k] <= hi;
    return ok;
}

// The magnitude loops of band_sums4 on their own: out[k] = |bins[k]| in single precision.
void single_magnitudes(const std::complex<float>* bins, float* __restrict out, int n) {
    const float* __restrict x = reinterpret_cast<const float*>(bins);
    int k = 0;
#ifdef BAND_SUMS_IN_REGISTERS
    for (; k + TL <= n; k += TL) {
        const ft m = magnitude_lanes(x + 2 * k);
        __builtin_memcpy(out + k, &m, sizeof m);
    }
#endif
    band_magnitudes(x + 2 * k, out + k, n - k);
}

void divide_values(float* x, int n, float divisor) {
    for (int k = 0; k < n; ++k) x[k] /= divisor;
}

void refine_peaks(const float* __restrict m, const std::int32_t* __restrict bins, int n, float fs, float fft_size,
                  const float* __restrict lin2db, int lin2db_count, float lin2db_min, float lin2db_scale,
                  const float* __restrict db2lin, int db2lin_count, float db2lin_min, float db2lin_scale,
                  float* __restrict freqs, float* __restrict amps) {
    for (int k = 0; k < n; k += TL) {
        // The last vector repeats the last bin in the lanes past n, and stores only the
        // lanes before.
        it c;
        for (int j = 0; j < TL; ++j) c[j] = bins[k + j < n ? k + j : n - 1];
        const ft left = gather_lanes<ft>(m, c - 1);
        const ft centre = gather_lanes<ft>(m, c);
        const ft right = gather_lanes<ft>(m, c + 1);
        const ft cf = __builtin_convertvector(c, ft);
        const it local_max = (centre > left) & (centre > right);
        const it positive = (left > 0.0f) & (centre > 0.0f) & (right > 0.0f);
        const ft dl = table_lanes(lin2db, lin2db_count, lin2db_min, lin2db_scale, left);
        const ft dc = table_lanes(lin2db, lin2db_count, lin2db_min, lin2db_scale, centre);
        const ft dr = table_lanes(lin2db, lin2db_count, lin2db_min, lin2db_scale, right);
        const ft a = (dl + dr) * 0.5f - dc;
        const it refined = local_max & positive & (a < 0.0f);
        const ft b = (dr - dl) * 0.5f;
        const ft delta = -b / (2.0f * a);
        ft level = a * (delta * delta) + b * delta + dc;
        level = level < -300.0f ? ft{} - 300.0f : level;
        level = 0.0f < level ? ft{} + 0.0f : level;
        const ft amp = table_lanes(db2lin, db2lin_count, db2lin_min, db2lin_scale, level);
        const ft freq = refined ? (cf + delta) * fs / fft_size : cf * fs / fft_size;
        const ft out_amp = refined ? amp : centre;
        const int count = n - k < TL ? n - k : TL;
        if (count == TL) {
            store_lanes(freqs + k, freq);
            store_lanes(amps + k, out_amp);
        } else {
            for (int j = 0; j < count; ++j) {
                freqs[k + j] = freq[j];
                amps[k + j] = out_amp[j];
            }
        }
    }
}

constexpr BinLoops BIN_LOOPS = {magnitudes, group_magnitude_maxima, raise_perm_target, lifter_step, multiply,
                                floor_values, exp_values, log_values, interp_at_steps,
                                scale_by_envelope_ratios, scale_bins, rotate_by_table, band_sums4,
                                band_sums4_pair, sum_squares_any_order, scale_and_rotate_by_table, resample,
                                first_largest_above, scale_by_table, weighted_sum, multiply_conjugate,
                                accumulate, local_maxima, magnitude_sum, scale_values,
                                weighted_scale_and_rotate_by_table, scale_bins_within, all_within,
                                single_magnitudes, divide_values, refine_peaks, exp_floored};
