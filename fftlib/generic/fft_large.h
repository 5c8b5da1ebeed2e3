// Large complex FFTs (complex orders 18..28): cache-blocked recursion.
//
// The input is bit-reversed in 64 x 64 tiles through the work buffer; then
// 2^s contiguous blocks of 2^(c-s) values are transformed by the leaf kernel
// (or, when a block is itself of order 18 or more, by the same scheme one
// level deeper), and s combining stages finish the transform, 64 columns at a
// time as a matrix in the work buffer.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <immintrin.h>

#include "generic/fft_complex.h"
#include "generic/fft_tables.h"

namespace fps {
namespace FPS_VARIANT {

// Split order s of a large complex order c (0 where no split applies).
inline int largeSplitOrder(int c) { return (c == 18 || c == 19) ? 4 : (c >= 20 && c <= 30) ? 8 : 0; }

// The shape of the large transforms of a variant: the split order of each
// complex order, the largest order a leaf kernel takes, and the stage
// schedule of the leaves.
struct SseLargeShape {
    static int split(int c) { return largeSplitOrder(c); }
    static bool coarseLevels(int) { return false; }
    static constexpr int leafMaxOrder = 17;
    using Schedule = SseSchedule;
};
// Complex order 18 (the AVX2 plan's real order 19) splits into 32 leaves of
// order 13 (64 KB each) and a radix-8 and a radix-4 combining stage.
// Measured (bench_ab): bench/results/large_recursion.md, WideLargeShape.
struct WideLargeShape {
    static int split(int c) { return c == 17 || c == 18 ? 5 : (c >= 19 && c <= 22) ? 4 : (c >= 23 && c <= 30) ? 8 : 0; }
    // The last combining stage's twiddles of complex orders 19 to 22 as group
    // 0's and coarse factors (levelTwiddleInit).
    // Measured (bench_ab): bench/results/large_recursion.md, WideLargeShape.
    static bool coarseLevels(int c) { return c >= 19 && c <= 22; }
    static constexpr int leafMaxOrder = 18;
    using Schedule = WideSchedule;
};

// Combining stages of split order s: calls f(radix, earlier radix product,
// last) in order.
template <class F>
inline void forEachCombineStage(int s, F&& f) {
    int i = 0, prev = 1;
    while (i < s) {
        if (s == i + 2 || s == i + 4 || s == i + 6) {
            f(4, prev, i + 2 >= s);
            prev *= 4;
            i += 2;
        } else {
            f(8, prev, i + 3 >= s);
            prev *= 8;
            i += 3;
        }
    }
}

// Block tables of the tiled bit reversal (complex order c >= 19): 2^(c-12)
// entries rev(i) * 64 over c - 12 bits, then the swap list of the 12-bit
// reversal of a 64 x 64 tile (pairs (4l, 4 rev10(l)) for l < rev10(l), a 0, the
// values 4l with rev10(l) = l, l >= 1, descending, a final 0).
inline unsigned char* bitrevBlockTablesInit(int c, std::int32_t* mem) {
    const int bits = c - 12;
    const std::int32_t count = std::int32_t(1) << bits;
    for (std::int32_t i = 0; i < count; ++i) mem[i] = static_cast<std::int32_t>(reverseLowBits(i, bits) * 64);
    std::int32_t* out = mem + count;
    for (std::uint32_t l = 1; l < 1024; ++l) {
        const std::uint32_t r = reverseLowBits(l, 10);
        if (l < r) {
            *out++ = static_cast<std::int32_t>(4 * l);
            *out++ = static_cast<std::int32_t>(4 * r);
        }
    }
    *out++ = 0;
    for (std::uint32_t l = 1023; l >= 1; --l)
        if (reverseLowBits(l, 10) == l) *out++ = static_cast<std::int32_t>(4 * l);
    *out++ = 0;
    return alignUp64(out);
}

// Floats of the level twiddles of one group of 64 columns (split order s),
// and of its last stage (a radix-4 one at split orders 4 and 5).
inline std::int64_t levelGroupFloats(int s) {
    std::int64_t n = 0;
    forEachCombineStage(s, [&](int R, int prev, bool last) {
        const std::int64_t h = 64 * static_cast<std::int64_t>(prev);
        n += last && R == 4 ? 2 * h : 2 * (R - 1) * h;
    });
    return n;
}
inline std::int64_t levelLastFloats(int s) {
    std::int64_t n = 0;
    forEachCombineStage(s, [&](int, int prev, bool last) {
        if (last) n = 128 * static_cast<std::int64_t>(prev);
    });
    return n;
}

// Level twiddle table of one combination (complex order c, split s, group
// width G): per group of 64 columns g0, per stage, per group of G positions
// p = col + 64 t: k = g0 + col + B t, th = 2 pi k / (R * prev * B); rows
// cos(u th), -sin(u th) for u = 1..R-1, or for the last radix-4 stage only the
// first half of the positions with rows cos th, -sin th, cos 2th, -sin 2th.
// Shape::coarseLevels(c) (split orders 4 and 5, whose last stage is a radix-4
// one after the first): the last stage's twiddles are split.  Its position p
// of group g0 has k = g0 + k0 (k0 = col + B t), and its twiddles e^(-i u (g0 +
// k0) th) are those of group 0 times the coarse e^(-i u g0 th) of the group.
// Layout: the first stages of all groups, then the last stage of group 0, then
// per group the coarse (cos, -sin) of u = 1, 2.  The last stage reads 16 bytes
// per group besides the 2 KB shared by all groups, where each group read its
// own 2 KB (1 MB per transform at complex order 19, a quarter of the array's
// bytes), for two products per twiddle vector of half its positions (the other
// half takes them from the first, lastRadix4Stage).  The first stage keeps its
// own table per group.
// Measured (bench_ab): bench/results/large_recursion.md, levelTwiddleInit.
template <class Shape = SseLargeShape>
unsigned char* levelTwiddleInit(int c, int G, const SineSource& src, void* mem) {
    const int s = Shape::split(c), b = c - s;
    const std::int64_t B = std::int64_t(1) << b;
    float* out = static_cast<float*>(mem);
    const auto stageRows = [&](std::int64_t g0, int R, int prev, bool last) {
        const std::int64_t h = 64 * static_cast<std::int64_t>(prev);
        int logD = b;
        for (int x = R * prev; x > 1; x >>= 1) ++logD;
        const bool halfTable = last && R == 4;
        const std::int64_t positions = halfTable ? h / 2 : h;
        const int rows = halfTable ? 2 : R - 1;
        for (std::int64_t p0 = 0; p0 < positions; p0 += G) {
            for (int u = 1; u <= rows; ++u) {
                for (int l = 0; l < G; ++l) {
                    const std::int64_t p = p0 + l;
                    const std::int64_t k = g0 + (p & 63) + B * (p >> 6);
                    float cs, sn;
                    src.cosSin(u * k, logD, cs, sn);
                    out[l] = cs;
                    out[G + l] = -sn;
                }
                out += 2 * G;
            }
        }
        return logD;
    };
    const bool coarse = Shape::coarseLevels(c);
    for (std::int64_t g0 = 0; g0 < B; g0 += 64)
        forEachCombineStage(s, [&](int R, int prev, bool last) {
            if (!coarse || !last) stageRows(g0, R, prev, last);
        });
    if (coarse)
        forEachCombineStage(s, [&](int R, int prev, bool last) {
            if (!last) return;
            const int logD = stageRows(0, R, prev, last);
            for (std::int64_t g0 = 0; g0 < B; g0 += 64)
                for (int u = 1; u <= 2; ++u) {
                    float cs, sn;
                    src.cosSin(u * g0, logD, cs, sn);
                    *out++ = cs;
                    *out++ = -sn;
                }
        });
    return static_cast<unsigned char*>(mem) + (std::int64_t(4) << c);
}

// 12-bit reversal of one 64 x 64 tile on the way into the work buffer: row r
// of the tile (64 values at src + r * rowStride) lands transposed with both
// indices reversed.
inline void gatherTileReversed(const float* src, std::int64_t rowStride, float* tile) {
    static constexpr unsigned char rev6[64] = {
        0, 32, 16, 48, 8, 40, 24, 56, 4, 36, 20, 52, 12, 44, 28, 60, 2, 34, 18, 50, 10, 42,
        26, 58, 6, 38, 22, 54, 14, 46, 30, 62, 1, 33, 17, 49, 9, 41, 25, 57, 5, 37, 21, 53,
        13, 45, 29, 61, 3, 35, 19, 51, 11, 43, 27, 59, 7, 39, 23, 55, 15, 47, 31, 63};
    // Rows r and r + 32 land in adjacent columns, values col and col + 1 in
    // rows rev6(col) and rev6(col) + 32: move 2 x 2 blocks of complex values.
    for (int r = 0; r < 32; ++r) {
        const float* row0 = src + 2 * r * rowStride;
        const float* row1 = src + 2 * (r + 32) * rowStride;
        const int rr = rev6[r];
        for (int col = 0; col < 64; col += 2) {
            const __m128 a = _mm_loadu_ps(row0 + 2 * col), b = _mm_loadu_ps(row1 + 2 * col);
            _mm_store_ps(tile + 2 * (rev6[col] * 64 + rr), _mm_movelh_ps(a, b));
            _mm_store_ps(tile + 2 * (rev6[col + 1] * 64 + rr), _mm_movehl_ps(b, a));
        }
    }
}

// Copies one row of 64 complex values (512 bytes).  An explicit loop: the
// compiler's inline block copy of this size (a string move) is several times
// slower on some processors.
inline void copyRow64(float* dst, const float* src) {
    for (int i = 0; i < 128; i += 16) {
        const __m128 a = _mm_loadu_ps(src + i), b = _mm_loadu_ps(src + i + 4);
        const __m128 c = _mm_loadu_ps(src + i + 8), d = _mm_loadu_ps(src + i + 12);
        _mm_storeu_ps(dst + i, a);
        _mm_storeu_ps(dst + i + 4, b);
        _mm_storeu_ps(dst + i + 8, c);
        _mm_storeu_ps(dst + i + 12, d);
    }
}

inline void scatterTile(const float* tile, float* dst, std::int64_t rowStride) {
    for (int r = 0; r < 64; ++r) copyRow64(dst + 2 * r * rowStride, tile + 128 * r);
}

// Bit reversal of 2^c complex values (c >= 12), src == dst allowed; work holds
// two tiles (64 KB).
inline void bitrevBlocked(const float* src, float* dst, int c, float* work) {
    const int bits = c - 12;
    const std::int64_t rowStride = std::int64_t(1) << (c - 6);
    const std::int64_t tiles = std::int64_t(1) << bits;
    float* A = work;
    float* Bt = work + 2 * 4096;
    for (std::int64_t a = 0; a < tiles; ++a) {
        const std::int64_t b = reverseLowBits(static_cast<std::uint32_t>(a), bits);
        if (src != dst) {
            gatherTileReversed(src + 2 * 64 * a, rowStride, A);
            scatterTile(A, dst + 2 * 64 * b, rowStride);
        } else if (a < b) {
            gatherTileReversed(dst + 2 * 64 * a, rowStride, A);
            gatherTileReversed(dst + 2 * 64 * b, rowStride, Bt);
            scatterTile(A, dst + 2 * 64 * b, rowStride);
            scatterTile(Bt, dst + 2 * 64 * a, rowStride);
        } else if (a == b) {
            gatherTileReversed(dst + 2 * 64 * a, rowStride, A);
            scatterTile(A, dst + 2 * 64 * a, rowStride);
        }
    }
}

// The first combining stage (radix R, span 64 R) of one group of 64 columns,
// read where the columns lie: row j of the K x 64 matrix at rows + 2 j
// rowStride; the outputs go to the matrix at mat (row j at mat + 128 j).  The
// operations of radixColumns over the gathered matrix.  Returns the twiddle
// pointer after the stage.
template <class V, int R, bool Inv>
const float* combineFirstStage(const float* rows, std::int64_t rowStride, float* mat, std::int64_t groups,
                               const float* tw) {
    constexpr int W = V::width;
    constexpr int logR = R == 4 ? 2 : 3;
    for (std::int64_t g = 0; g < groups; ++g) {
        const float* t = tw;
        for (std::int64_t p = 0; p < 64; p += W, t += 2 * (R - 1) * W) {
            V re[R], im[R];
            for (int q = 0; q < R; ++q) {
                const int u = reverseBits(q, logR);
                const float* src = rows + 2 * ((g * R + q) * rowStride + p);
                re[u] = V::load(src);
                im[u] = V::load(src + W);
            }
            for (int u = 1; u < R; ++u)
                mulTwiddle<Inv>(re[u], im[u], V::load(t + 2 * (u - 1) * W), V::load(t + 2 * (u - 1) * W + W));
            dft<R, Inv>(re, im);
            for (int q = 0; q < R; ++q) {
                float* d = mat + 2 * ((g * R + q) * 64 + p);
                re[q].store(d);
                im[q].store(d + W);
            }
        }
    }
    return tw + 2 * (R - 1) * 64;
}

struct LargeTables {
    const float* leafLayout;
    const float* const* levelTwiddles;
    std::int64_t workBytes;  // usable bytes of the work area
};

// No pass joined to the last combining stage.
struct NoJoinedPass {};

// Where the last combining stage writes position x of a group's matrix in
// the array: row x / 64, column x % 64, the group's row j at rows + 2 j B
// (lastRadix4Stage's out, with the rows of outputs q h apart, h a multiple
// of 64, (h / 64) B apart).
struct ArrayRowsOut {
    float* rows;
    std::int64_t B;
    FPS_INLINE float* operator()(std::int64_t x) const { return rows + 2 * ((x >> 6) * B + (x & 63)); }
    FPS_INLINE std::int64_t rowsApart(std::int64_t h) const { return 2 * (h >> 6) * B; }
};

// The combining stages of one group of 64 columns (g0) of the level of
// complex order c at depth `depth` (row j of the group at data + 2 (g0 + j B)),
// over its level twiddles from tw; returns the twiddle pointer after them.
// The first stage reads the rows where they lie in the array and the last
// writes them back there; the stages in between run on the K x 64 matrix in
// work.
// InMat: the last stage writes its outputs back into the matrix, in split
// blocks (position x at mat + 2x), instead of into the array.
// Coarse: the last stage's twiddles are group 0's at lastTw times the
// group's coarse factors at co (levelTwiddleInit; split orders 4 and 5, no
// stage between the first and the last); the return value is then the
// first stage's end.
struct CombineOptions {
    bool inverse = false;  // the inverse transform
    bool inMat = false;    // the last stage writes into the matrix
    bool coarse = false;   // the last stage's twiddles times the coarse factors
};
template <class V, CombineOptions O>
const float* combineGroup(float* data, std::int64_t g0, std::int64_t B, int s, int depth, float* work,
                          const float* tw, const float* co = nullptr, const float* lastTw = nullptr) {
    float* rows = data + 2 * g0;
    float* mat = work;
    std::int64_t groups = std::int64_t(1) << s;
    constexpr bool Inv = O.inverse, InMat = O.inMat, Coarse = O.coarse;
    forEachCombineStage(s, [&](int R, int prev, bool last) {
        const std::int64_t h = 64 * static_cast<std::int64_t>(prev);
        groups /= R;
        if (last && R == 4) {
            // position x of the matrix is row x / 64, column x % 64
            const ArrayRowsOut out{rows, B};
            const float* t = Coarse ? lastTw : tw;
            if constexpr (InMat)
                t = lastRadix4Stage<V, {.inverse = Inv, .coarse = Coarse}>(
                    mat, h, t, [&](std::int64_t x) { return mat + 2 * x; }, co);
            else
                t = depth == 0 ? lastRadix4Stage<V, {.inverse = Inv, .interleave = true, .coarse = Coarse}>(
                                     mat, h, t, out, co)
                               : lastRadix4Stage<V, {.inverse = Inv, .coarse = Coarse}>(mat, h, t, out, co);
            if constexpr (!Coarse) tw = t;
        } else if (prev == 1) {
            tw = R == 4 ? combineFirstStage<V, 4, Inv>(rows, B, mat, groups, tw)
                        : combineFirstStage<V, 8, Inv>(rows, B, mat, groups, tw);
        } else if (R == 4) {
            tw = radixStage<V, 4, {.inverse = Inv}>(mat, mat, h, groups, tw);
        } else {
            tw = radixStage<V, 8, {.inverse = Inv}>(mat, mat, h, groups, tw);
        }
    });
    return tw;
}

// The leaves after the gather (complex orders 13 and 15, 16 KB blocks, each
// through the radix-8 stage and then kStaticPairAt's pair of radix-4 stages
// from the first-level cache): each step of the pair fetches this many lines
// of the next block (of the next leaf after a leaf's last block) into the
// first-level cache, 4 KB of the block's 16 over the pair's sixteen steps.
// The block's first stage then starts on lines at hand while the hardware
// prefetchers catch up with the rest.  The gather writes the array at
// bit-reversed places all over it, so when the leaves run about half of
// every leaf's lines are in the second-level cache and the rest in the
// third; fetching more of the next block, or the whole next leaf, into the
// second-level cache measured slower: the cache is full of lines of the
// leaves still to come, and each line fetched early evicts one of them.
// Measured (bench_ab): bench/results/large_recursion.md, kLeafPrefetchLines.
inline constexpr int kLeafPrefetchLines = 4;

// In-place DFT of 2^c bit-reversed values; the result is interleaved at depth
// 0 and in split blocks deeper down.  Leaves are scaled by `scale` when
// doScale.
// leavesGathered: the leaves' first pass (and span-16 stage) has run over the
// whole array already, on the way in.
// Joined (not NoJoinedPass): a pass over the bin pairs (k, M - k) of the
// result (M = 2^c, eight lanes) run with the last combining stage at depth
// 0, from the stage's outputs in split blocks: joined.zero(data, re, im)
// with bin 0, joined.step(data, j, cr, ci, nr, ni, br, bi) with the bins
// 8 j .. 8 j + 7 (c), 8 j + 8 (lane 0 of n) and the mirrors of 8 j + 1 ..
// 8 j + 8, M - 8 j - 8 .. M - 8 j - 1 (b), for every j < M/16 once; it
// writes the array (realFwdPostPassSplit's steps).
template <class V, bool Inv, class Shape = SseLargeShape, class Joined = NoJoinedPass>
void cfftLargeRec(const LargeTables& T, float* data, int c, int depth, float* work, bool doScale,
                  float scale, bool leavesGathered = false, const Joined& joined = {}) {
    using Schedule = typename Shape::Schedule;
    const int s = Shape::split(c), b = c - s;
    const std::int64_t B = std::int64_t(1) << b, K = std::int64_t(1) << s;
    for (std::int64_t j = 0; j < K; ++j) {
        float* blk = data + 2 * j * B;
        if (b > Shape::leafMaxOrder) {
            cfftLargeRec<V, Inv, Shape>(T, blk, b, depth + 1, work, doScale, scale, leavesGathered);
        } else if (leavesGathered) {
            // Through the static stage lists where they cover the leaves'
            // order.
            // Measured (bench_ab): bench/results/large_recursion.md,
            // cfftLargeRec.
            if constexpr (kRadix2Front<V, Schedule> && !kRegisterPairs<V>) {
                const float* const after = j + 1 < K ? blk + 2 * B : nullptr;
                if (b == 13) {
                    radixStagesStatic<V, {.inverse = Inv, .order = 13, .prefetchLines = kLeafPrefetchLines}>(
                        blk, blk, T.leafLayout, doScale, scale, NoJoinedLast{}, after);
                    continue;
                }
                if (b == 15) {
                    radixStagesStatic<V, {.inverse = Inv, .order = 15, .prefetchLines = kLeafPrefetchLines}>(
                        blk, blk, T.leafLayout, doScale, scale, NoJoinedLast{}, after);
                    continue;
                }
            }
            radixStagesAfterSpan16<V, Schedule, {.inverse = Inv}>(blk, blk, b, T.leafLayout, doScale, scale);
        } else {
            cfftRecursionKernel<V, Inv, Schedule>(blk, b, T.leafLayout, doScale, scale);
        }
    }
    const float* tw = T.levelTwiddles[depth];
    // Each group of 64 columns is combined as a K x 64 matrix in the work
    // area: the first stage reads its rows where they lie in the array (row j
    // of the group at g0 + j B) and the last stage writes them back there, so
    // no copy of the columns goes in or out; the stages in between run on the
    // matrix.  (Split orders are 4, 5 or 8: the first stage is never the last.)
    if constexpr (!std::is_same_v<Joined, NoJoinedPass>) {
        if (depth == 0) {
            // Bin k = g0 + col + B t (group g0, row t) pairs with M - k =
            // (B - 64 - g0) + (64 - col) + B (K - 1 - t): the step of the
            // bins g0 + B t + col + 1 .. + 8 (col = 0, 8, .. 56) takes the
            // mirrors from group B - 64 - g0, row K - 1 - t, columns 56 - col
            // .. 63 - col.  So the groups are combined in mirror pairs, g0 and
            // B - 64 - g0 for g0 = 0, 64, .. B/2 - 64, each into a matrix of
            // its own (the last stage leaves its outputs there, in split
            // blocks), and the steps of both groups' rows t < K/2 run from
            // the two matrices; the array is written once, by the steps.
            // Column 64 of a row (lane 0 of the step at col = 56) is column
            // 0 of group g0 + 64: for group B - 64 - g0 that is group B - g0,
            // the pair before's (or group 0 one row on); for group g0 it
            // comes with the next pair, so that step runs then.  The blocks
            // those steps take from a pair's matrices are kept beside them
            // (three per row t < K/2), and the two matrices (2 K x 64
            // complex values) stay in the first-level cache.
            static_assert(V::width == 8, "steps of eight bins");
            const std::int64_t matFloats = 128 * K;
            float* const matG = work;
            float* const matH = work + matFloats;
            float* const kept = work + 2 * matFloats;  // row t: 48 floats
            const float* tw0 = tw;
            const std::int64_t stride = levelGroupFloats(s);
            // coarse: the last stage on group 0's table and the group's
            // factors (levelTwiddleInit)
            const bool coarse = Shape::coarseLevels(c);
            const std::int64_t firstFloats = levelGroupFloats(s) - levelLastFloats(s);
            const float* const lastTw = tw + (B >> 6) * firstFloats;
            const float* const co0 = lastTw + levelLastFloats(s);
            const auto combine = [&](std::int64_t g, float* mat) {
                if (coarse)
                    combineGroup<V, {.inverse = Inv, .inMat = true, .coarse = true}>(
                        data, g, B, s, 0, mat, tw0 + (g >> 6) * firstFloats, co0 + 4 * (g >> 6), lastTw);
                else
                    combineGroup<V, {.inverse = Inv, .inMat = true}>(data, g, B, s, 0, mat, tw0 + (g >> 6) * stride);
            };
            const Joined post = joined;  // a copy the steps' stores cannot alias
            const auto step = [&](std::int64_t j, const float* c, const float* n, const float* b) {
                post.step(data, j, V::load(c), V::load(c + 8), V::load(n), V::load(n + 8), V::load(b),
                          V::load(b + 8));
            };
            const auto at = [](float* mat, std::int64_t r, std::int64_t col) { return mat + 2 * (64 * r + col); };
            for (std::int64_t g0 = 0; g0 < B / 2; g0 += 64) {
                const std::int64_t g1 = B - 64 - g0;
                if (g0 == 0) {
                    combine(0, matG);
                    post.zero(data, matG[0], matG[8]);
                } else {
                    combine(g0, matG);
                }
                combine(g1, matH);
                // Where each group has its own whole level table (7.5 KB at
                // complex order 18: not coarse), the steps of row t fetch
                // their share of the next pair's tables, which the combining
                // of that pair reads next from the third-level cache or memory
                // along with the groups' rows: the steps run from the
                // first-level cache, so the lines come in while they compute.
                // Into the second-level cache only.
                // Measured (bench_ab): bench/results/large_recursion.md,
                // cfftLargeRec.
                const std::int64_t tableLines = stride / 16, linesPerRow = (tableLines + K / 2 - 1) / (K / 2);
                const float* const nextG = tw0 + ((g0 + 64) >> 6) * stride;
                const float* const nextH = tw0 + ((g1 - 64) >> 6) * stride;
                for (std::int64_t t = 0; t < K / 2; ++t) {
                    const std::int64_t u = K - 1 - t;
                    float* const k = kept + 48 * t;
                    if (!coarse && g0 + 64 < B / 2) {
                        const std::int64_t l0 = t * linesPerRow;
                        for (std::int64_t l = l0; l < l0 + linesPerRow && l < tableLines; ++l) {
                            __builtin_prefetch(nextG + 16 * l, 0, 3);
                            __builtin_prefetch(nextH + 16 * l, 0, 3);
                        }
                    }
                    if (g0 > 0) step((g0 - 64 + B * t + 56) >> 3, k, at(matG, t, 0), k + 16);
                    for (std::int64_t col = 0; col < 56; col += 8)
                        step((g0 + B * t + col) >> 3, at(matG, t, col), at(matG, t, col + 8), at(matH, u, 56 - col));
                    for (std::int64_t col = 0; col < 56; col += 8)
                        step((g1 + B * t + col) >> 3, at(matH, t, col), at(matH, t, col + 8), at(matG, u, 56 - col));
                    step((g1 + B * t + 56) >> 3, at(matH, t, 56), g0 == 0 ? at(matG, t + 1, 0) : k + 32,
                         at(matG, u, 0));
                }
                if (g0 + 64 < B / 2) {
                    for (std::int64_t t = 0; t < K / 2; ++t) {
                        float* const k = kept + 48 * t;
                        const float* from[3] = {at(matG, t, 56), at(matH, K - 1 - t, 0), at(matH, t, 0)};
                        for (int i = 0; i < 3; ++i) {
                            V::load(from[i]).store(k + 16 * i);
                            V::load(from[i] + 8).store(k + 16 * i + 8);
                        }
                    }
                } else {
                    for (std::int64_t t = 0; t < K / 2; ++t)
                        step((g0 + B * t + 56) >> 3, at(matG, t, 56), at(matH, t, 0), at(matH, K - 1 - t, 0));
                }
            }
            return;
        }
    }
    if (Shape::coarseLevels(c)) {
        const std::int64_t firstFloats = levelGroupFloats(s) - levelLastFloats(s);
        const float* const lastTw = tw + (B >> 6) * firstFloats;
        const float* const co0 = lastTw + levelLastFloats(s);
        for (std::int64_t g0 = 0; g0 < B; g0 += 64)
            tw = combineGroup<V, {.inverse = Inv, .coarse = true}>(
                data, g0, B, s, depth, work, tw, co0 + 4 * (g0 >> 6), lastTw);
        return;
    }
    for (std::int64_t g0 = 0; g0 < B; g0 += 64) tw = combineGroup<V, {.inverse = Inv}>(data, g0, B, s, depth, work, tw);
}

// Complex DFT of 2^c values (c = 18..28), src == dst allowed, scaled by
// `scale` when doScale.  Out of place, the eight-lane kernels fold the bit
// reversal into the leaves' first pass over the whole array (its reads are
// eight sequential streams); in place, the tiled bit reversal runs first.
template <class V, bool Inv, class Shape = SseLargeShape, class Joined = NoJoinedPass>
void cfftLarge(const LargeTables& T, const float* src, float* dst, int c, float* work, bool doScale,
               float scale, const Joined& joined = {}) {
    if constexpr (kRadix2Front<V, typename Shape::Schedule>) {
        if (src != dst) {
            firstPassGatherSpan16Large<V, Inv>(src, dst, c);
            cfftLargeRec<V, Inv, Shape>(T, dst, c, 0, work, doScale, scale, true, joined);
            return;
        }
    }
    bitrevBlocked(src, dst, c, work);
    cfftLargeRec<V, Inv, Shape>(T, dst, c, 0, work, doScale, scale, false, joined);
}

// cfftLarge out of place (src != dst) of 2^c values of which only the first
// `count` floats (0 < count <= 2^(c+1)) are read, the rest taken as zero: the
// values of cfftLarge on the zero-padded input, up to the sign of an exact
// zero.  The eight-lane kernels only (the gather into the leaves).
template <class V, bool Inv, class Shape, class Joined = NoJoinedPass>
void cfftLargeZeroTail(const LargeTables& T, const float* src, std::int64_t count, float* dst, int c, float* work,
                       bool doScale, float scale, const Joined& joined = {}) {
    static_assert(kRadix2Front<V, typename Shape::Schedule>, "the eight-lane span-16 gather");
    if (count <= (std::int64_t(1) << c))
        firstPassGatherSpan16LargeZeroTail<V, Inv, true>(src, count, dst, c);
    else
        firstPassGatherSpan16LargeZeroTail<V, Inv, false>(src, count, dst, c);
    cfftLargeRec<V, Inv, Shape>(T, dst, c, 0, work, doScale, scale, true, joined);
}

}  // namespace FPS_VARIANT
}  // namespace fps
