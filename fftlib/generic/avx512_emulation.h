// What SIMDe's AVX-512 emulation lacks or gets wrong, for the emulated test
// build only (see avx512_intrinsics.h, which includes this after SIMDe).
//
// Each operation here gives bit for bit what the AVX-512 instruction gives:
//  - arithmetic from two exact 256-bit halves of the AVX2 instruction that
//    computes the same thing per lane (conversions, fused add/subtract);
//  - data movement, masking, shifts and memory access lane by lane.
// Masked loads, stores, gathers and scatters touch the memory of the selected
// lanes only, as the hardware does (it suppresses faults on the others): SIMDe
// reads or writes all 64 bytes, and its 0.8 masked store writes zeros into the
// unselected lanes.  Aligned forms trap on a misaligned address, as the
// instruction faults.
//
// Each name is defined to our own function, replacing SIMDe's alias where it
// has one and the compiler's AVX-512 builtin (which cannot be called without
// the AVX-512 flags) where it has none.
#pragma once
#include <cstdint>
#include <cstring>

namespace fps_emulated_avx512 {

// ---- lanes of a vector, as bytes ----

template <unsigned S>
struct ByteArray {
    // The array sits in a struct because C++ functions cannot return a bare array by value, and
    // bytesOf has to. Index 0 is the lowest byte of lane 0, as in memory on x86.
    unsigned char b[S];
};
// Keyed by size: the vector types' attributes do not survive as template arguments.
template <class V>
using Bytes = ByteArray<sizeof(V)>;

// Copies a vector out to bytes so that the helpers below can address lanes by offset. Lane i of
// width B starts at byte i * B, whether the vector holds singles, doubles or integers.
template <class V>
inline Bytes<V> bytesOf(const V& v) {
    Bytes<V> r;
    // memcpy reads the object's bytes without breaking the aliasing rules, which a cast to a
    // pointer to the lane type could do.
    std::memcpy(r.b, &v, sizeof(V));
    return r;
}

// The inverse of bytesOf. V appears only in the return type, so callers must name it, while S is
// deduced from the argument.
template <class V, unsigned S>
inline V fromBytes(const ByteArray<S>& r) {
    // Stops a 32-byte array from being turned into a 64-byte vector, where the memcpy below would
    // read past its end.
    static_assert(S == sizeof(V));
    V v;
    std::memcpy(&v, r.b, sizeof(V));
    return v;
}

// All bits zero is +0.0 in a float or double lane and 0 in an integer lane, so one function serves
// as the zero source of every maskz form below, whatever the vector type.
template <class V>
inline V zeroVector() {
    V v;
    std::memset(&v, 0, sizeof(V));
    return v;
}

// Lane i of the result from `set` where bit i of k is 1, else from `clear`.
template <int N, class V>
inline V selectLanes(V clear, unsigned k, V set) {
    // B is the lane width in bytes: 64 / 16 = 4 for singles in a __m512, 64 / 8 = 8 for doubles. N
    // must therefore be the lane count that the mask's bits refer to.
    constexpr int B = sizeof(V) / N;
    Bytes<V> c = bytesOf(clear);
    const Bytes<V> s = bytesOf(set);
    // With N = 16 and k = 0x0005, lanes 0 and 2 come from set and the other fourteen keep clear.
    // Bits of k at position N and above are not looked at.
    for (int i = 0; i < N; ++i)
        if ((k >> i) & 1u) std::memcpy(c.b + i * B, s.b + i * B, B);
    return fromBytes<V>(c);
}

// ---- halves ----

inline __m256 low(__m512 a) { __m256 r; std::memcpy(&r, &a, 32); return r; }
// Lanes 8 to 15 begin 32 bytes in. Together with low this splits a vector into two AVX2 registers
// that join puts back in the same order.
inline __m256 high(__m512 a) { __m256 r; std::memcpy(&r, reinterpret_cast<const char*>(&a) + 32, 32); return r; }
// The double overloads share the names low, high and join with the single ones, which lets
// FPS_EMU_FMA3_HALVES use the same text for its ps and pd functions.
inline __m256d low(__m512d a) { __m256d r; std::memcpy(&r, &a, 32); return r; }
inline __m256d high(__m512d a) { __m256d r; std::memcpy(&r, reinterpret_cast<const char*>(&a) + 32, 32); return r; }
// The first argument becomes lanes 0 to 7 and the second lanes 8 to 15, so join(low(a), high(a))
// gives back a. Swapping the arguments would exchange the halves without any type error.
inline __m512 join(__m256 lo, __m256 hi) {
    __m512 r;
    std::memcpy(&r, &lo, 32);
    std::memcpy(reinterpret_cast<char*>(&r) + 32, &hi, 32);
    return r;
}
// Four doubles from each argument: lo supplies lanes 0 to 3 and hi lanes 4 to 7.
inline __m512d join(__m256d lo, __m256d hi) {
    __m512d r;
    std::memcpy(&r, &lo, 32);
    std::memcpy(reinterpret_cast<char*>(&r) + 32, &hi, 32);
    return r;
}

// ---- memory, lane by lane ----

[[noreturn]] inline void alignmentFault() { __builtin_trap(); }

// Starts from src and overwrites only the selected lanes, so src doubles as the merge value; the
// maskz forms pass a zero vector for it. p needs no alignment.
template <int N, class V>
inline V loadLanes(V src, unsigned k, const void* p) {
    constexpr int B = sizeof(V) / N;
    Bytes<V> r = bytesOf(src);
    const auto* m = static_cast<const unsigned char*>(p);
    // With N = 16 and k = 0x0007 only bytes 0 to 11 of p are read, which is how the end of a row
    // can be loaded when the rest of the 64 bytes is not readable. With k = 0 memory is not
    // touched.
    for (int i = 0; i < N; ++i)
        if ((k >> i) & 1u) std::memcpy(r.b + i * B, m + i * B, B);
    return fromBytes<V>(r);
}

// The required alignment is the size of the whole vector: 64 bytes for a __m512, 32 for a __m256,
// 16 for a __m128.
template <int N, class V>
inline V loadLanesAligned(V src, unsigned k, const void* p) {
    // The address is tested before the mask is looked at, so a misaligned p traps even when k
    // selects no lane.
    if (reinterpret_cast<std::uintptr_t>(p) % sizeof(V) != 0) alignmentFault();
    return loadLanes<N>(src, k, p);
}

// The unselected lanes are neither read nor rewritten, so neighbouring data next to a partial
// store keeps its value even if it changes meanwhile.
template <int N, class V>
inline void storeLanes(void* p, unsigned k, V a) {
    constexpr int B = sizeof(V) / N;
    const Bytes<V> s = bytesOf(a);
    auto* m = static_cast<unsigned char*>(p);
    // With N = 16 and k = 0xFF00 the loop writes bytes 32 to 63 and leaves bytes 0 to 31 as they
    // were.
    for (int i = 0; i < N; ++i)
        if ((k >> i) & 1u) std::memcpy(m + i * B, s.b + i * B, B);
}

// Applies the same whole-vector alignment rule as loadLanesAligned, and traps before any byte is
// written.
template <int N, class V>
inline void storeLanesAligned(void* p, unsigned k, V a) {
    if (reinterpret_cast<std::uintptr_t>(p) % sizeof(V) != 0) alignmentFault();
    storeLanes<N>(p, k, a);
}

// For 512-bit vectors and, with the 256- and 128-bit forms, for the narrower
// ones the 512-bit variants may use at the ends of rows.
#define FPS_EMU_MASKED_MEMORY(width, sfx, V, M, N)                                                          \
    inline V width##_mask_loadu_##sfx(V src, M k, const void* p) { return loadLanes<N>(src, k, p); }        \
    inline V width##_maskz_loadu_##sfx(M k, const void* p) { return loadLanes<N>(zeroVector<V>(), k, p); }  \
    inline V width##_mask_load_##sfx(V src, M k, const void* p) { return loadLanesAligned<N>(src, k, p); }  \
    inline V width##_maskz_load_##sfx(M k, const void* p) {                                                 \
        return loadLanesAligned<N>(zeroVector<V>(), k, p);                                                  \
    }                                                                                                       \
    inline void width##_mask_storeu_##sfx(void* p, M k, V a) { storeLanes<N>(p, k, a); }                     \
    inline void width##_mask_store_##sfx(void* p, M k, V a) { storeLanesAligned<N>(p, k, a); }

// Each line yields six functions: merging and zeroing loads, unaligned and aligned, and the two
// stores. V fixes the alignment the aligned forms demand, and N fixes the lane width. The
// four-lane vectors still take an __mmask8, whose upper four bits loadLanes and storeLanes ignore:
// 0xF3 selects lanes 0 and 1 only.
FPS_EMU_MASKED_MEMORY(mm512, ps, __m512, __mmask16, 16)
FPS_EMU_MASKED_MEMORY(mm512, epi32, __m512i, __mmask16, 16)
FPS_EMU_MASKED_MEMORY(mm512, pd, __m512d, __mmask8, 8)
FPS_EMU_MASKED_MEMORY(mm256, ps, __m256, __mmask8, 8)
FPS_EMU_MASKED_MEMORY(mm256, epi32, __m256i, __mmask8, 8)
FPS_EMU_MASKED_MEMORY(mm256, pd, __m256d, __mmask8, 4)
FPS_EMU_MASKED_MEMORY(mm, ps, __m128, __mmask8, 4)
#undef FPS_EMU_MASKED_MEMORY

// Non-temporal stores: the same memory contents as plain stores.
inline void mm512_stream_ps(void* p, __m512 a) { storeLanesAligned<16>(p, 0xFFFFu, a); }
// A full mask of eight 8-byte lanes covers the 64 bytes. The address must be 64-byte aligned or
// the store traps, just as for the single-precision form.
inline void mm512_stream_pd(void* p, __m512d a) { storeLanesAligned<8>(p, 0xFFu, a); }
// Sixteen lanes of four bytes are used whatever integer width the caller has in mind; with every
// lane selected the same 64 bytes are copied.
inline void mm512_stream_si512(void* p, __m512i a) { storeLanesAligned<16>(p, 0xFFFFu, a); }

// Gathers and scatters of singles at base + index * scale; scatters write the
// lanes in ascending order, so the highest of equal indices wins.
inline __m512 mm512_mask_i32gather_ps(__m512 src, __mmask16 k, __m512i index, const void* base, int scale) {
    // Indices and source are copied to bytes first, then each selected lane is fetched on its own.
    // Lanes with a clear mask bit keep src, and their index is never turned into an address.
    const ByteArray<64> idx = bytesOf(index);
    ByteArray<64> r = bytesOf(src);
    for (int i = 0; i < 16; ++i) {
        if (!((k >> i) & 1u)) continue;
        std::int32_t at;
        std::memcpy(&at, idx.b + 4 * i, 4);
        // The index is signed and is widened to 64 bits before the multiplication. Index -2 with
        // scale 4 reads 8 bytes below base, and index 0x40000000 with scale 4 gives 4294967296,
        // which a 32-bit product could not hold. scale counts bytes, so indices that count floats
        // need 4.
        std::memcpy(r.b + 4 * i, static_cast<const unsigned char*>(base) + std::int64_t{at} * scale, 4);
    }
    return fromBytes<__m512>(r);
}
// Every mask bit is set, so the zero source never shows in the result; it only fills the
// parameter.
inline __m512 mm512_i32gather_ps(__m512i index, const void* base, int scale) {
    return mm512_mask_i32gather_ps(zeroVector<__m512>(), 0xFFFF, index, base, scale);
}
// The argument order differs from the gather's: base comes first, then the mask, the indices and
// the data.
inline void mm512_mask_i32scatter_ps(void* base, __mmask16 k, __m512i index, __m512 a, int scale) {
    const ByteArray<64> idx = bytesOf(index);
    const ByteArray<64> s = bytesOf(a);
    // The ascending order settles clashes: if lanes 3 and 9 both hold index 5, lane 3 is written
    // first and lane 9's value is the one left in memory. Running the loop the other way would
    // change the outcome.
    for (int i = 0; i < 16; ++i) {
        if (!((k >> i) & 1u)) continue;
        std::int32_t at;
        std::memcpy(&at, idx.b + 4 * i, 4);
        std::memcpy(static_cast<unsigned char*>(base) + std::int64_t{at} * scale, s.b + 4 * i, 4);
    }
}
// Stores all sixteen lanes through the masked form, so it has the same address arithmetic and the
// same rule for equal indices.
inline void mm512_i32scatter_ps(void* base, __m512i index, __m512 a, int scale) {
    mm512_mask_i32scatter_ps(base, 0xFFFF, index, a, scale);
}

// ---- conversions between singles and doubles, from 256-bit halves ----

inline __m512d mm512_cvtps_pd(__m256 a) {
    // The cast gives singles 0 to 3 and the extract singles 4 to 7; each group widens to four
    // doubles. Widening a single to a double is exact, so no rounding mode matters here.
    return join(_mm256_cvtps_pd(_mm256_castps256_ps128(a)), _mm256_cvtps_pd(_mm256_extractf128_ps(a, 1)));
}
// The mask has one bit for each double of the result, not for each 32-bit half of it. All eight
// values are converted, then the unselected ones are replaced by src.
inline __m512d mm512_mask_cvtps_pd(__m512d src, __mmask8 k, __m256 a) {
    return selectLanes<8>(src, k, mm512_cvtps_pd(a));
}
inline __m512d mm512_maskz_cvtps_pd(__mmask8 k, __m256 a) {
    return selectLanes<8>(zeroVector<__m512d>(), k, mm512_cvtps_pd(a));
}
inline __m256 mm512_cvtpd_ps(__m512d a) {
    // Each half of four doubles narrows to four singles. The cast to 256 bits leaves the upper
    // half undefined, and the insert at position 1 then fills it, so no undefined lane reaches the
    // result. Narrowing rounds by the current rounding mode.
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(low(a))), _mm256_cvtpd_ps(high(a)), 1);
}
inline __m256 mm512_mask_cvtpd_ps(__m256 src, __mmask8 k, __m512d a) {
    // The result is a __m256, so the eight lanes selected here are 4 bytes wide even though the
    // input lanes are 8.
    return selectLanes<8>(src, k, mm512_cvtpd_ps(a));
}
inline __m256 mm512_maskz_cvtpd_ps(__mmask8 k, __m512d a) {
    return selectLanes<8>(zeroVector<__m256>(), k, mm512_cvtpd_ps(a));
}

// ---- fused multiply-add family, from 256-bit halves ----
// (Rounded once, as the instructions do, whichever path SIMDe would take.)

#define FPS_EMU_FMA3_HALVES(op)                                                                         \
    inline __m512 mm512_##op##_ps(__m512 a, __m512 b, __m512 c) {                                       \
        return join(_mm256_##op##_ps(low(a), low(b), low(c)), _mm256_##op##_ps(high(a), high(b), high(c))); \
    }                                                                                                   \
    inline __m512d mm512_##op##_pd(__m512d a, __m512d b, __m512d c) {                                   \
        return join(_mm256_##op##_pd(low(a), low(b), low(c)), _mm256_##op##_pd(high(a), high(b), high(c))); \
    }
// In order: a*b + c, a*b - c, -(a*b) + c and -(a*b) - c; then fmaddsub subtracts c in even lanes
// and adds it in odd ones, and fmsubadd does the reverse. Splitting into halves keeps that
// alternation right because the upper half begins at an even lane, 8 for singles and 4 for
// doubles. The masked forms below call these functions, so these lines must come first.
FPS_EMU_FMA3_HALVES(fmadd)
FPS_EMU_FMA3_HALVES(fmsub)
FPS_EMU_FMA3_HALVES(fnmadd)
FPS_EMU_FMA3_HALVES(fnmsub)
FPS_EMU_FMA3_HALVES(fmaddsub)
FPS_EMU_FMA3_HALVES(fmsubadd)
#undef FPS_EMU_FMA3_HALVES
// mask: unselected lanes keep a; maskz: zero; mask3: keep c.
#define FPS_EMU_MASKED_FMA3(op)                                                                  \
    inline __m512 mm512_mask_##op##_ps(__m512 a, __mmask16 k, __m512 b, __m512 c) {               \
        return selectLanes<16>(a, k, mm512_##op##_ps(a, b, c));                                  \
    }                                                                                            \
    inline __m512 mm512_maskz_##op##_ps(__mmask16 k, __m512 a, __m512 b, __m512 c) {              \
        return selectLanes<16>(zeroVector<__m512>(), k, mm512_##op##_ps(a, b, c));               \
    }                                                                                            \
    inline __m512 mm512_mask3_##op##_ps(__m512 a, __m512 b, __m512 c, __mmask16 k) {              \
        return selectLanes<16>(c, k, mm512_##op##_ps(a, b, c));                                  \
    }
FPS_EMU_MASKED_FMA3(fmadd)
FPS_EMU_MASKED_FMA3(fmsub)
FPS_EMU_MASKED_FMA3(fnmadd)
FPS_EMU_MASKED_FMA3(fnmsub)
FPS_EMU_MASKED_FMA3(fmaddsub)
FPS_EMU_MASKED_FMA3(fmsubadd)
#undef FPS_EMU_MASKED_FMA3

// ---- data movement, lane by lane ----

template <class V, class F>
inline V mapLanes32(V a, F lane) {  // result lane i = a's lane lane(i), 16 lanes of 32 bits
    // The source is copied before any lane is written, and lane(i) must lie in 0 to 15, since it
    // is used as an offset without a check.
    const Bytes<V> s = bytesOf(a);
    Bytes<V> r;
    // All sixteen result lanes are written, which is why r can start uninitialised.
    for (int i = 0; i < 16; ++i) std::memcpy(r.b + 4 * i, s.b + 4 * lane(i), 4);
    return fromBytes<V>(r);
}

// i | 1 picks the odd lane of each pair: lanes 0 and 1 both receive lane 1, lanes 2 and 3 both
// receive lane 3. For interleaved complex data this duplicates the imaginary parts.
inline __m512 mm512_movehdup_ps(__m512 a) { return mapLanes32(a, [](int i) { return i | 1; }); }
// i & ~1 picks the even lane of each pair, so lanes 0 and 1 both receive lane 0; on interleaved
// complex data these are the real parts.
inline __m512 mm512_moveldup_ps(__m512 a) { return mapLanes32(a, [](int i) { return i & ~1; }); }
inline __m512 mm512_permute_ps(__m512 a, int imm) {
    // i & ~3 is the first lane of the 128-bit block, and two bits of imm choose a lane inside it,
    // the same choice in all four blocks. With imm = 0xB1 the choices are 1, 0, 3, 2, so the two
    // lanes of each pair swap: lane 4 takes lane 5 and lane 5 takes lane 4.
    return mapLanes32(a, [imm](int i) { return (i & ~3) + ((imm >> (2 * (i & 3))) & 3); });
}
inline __m512d mm512_permute_pd(__m512d a, int imm) {
    const ByteArray<64> s = bytesOf(a);
    ByteArray<64> r;
    // Here imm has one bit for each of the eight lanes rather than a pattern repeated per block.
    // With imm = 0x55 lane 0 takes lane 1 and lane 1 takes lane 0, and so on, which swaps the
    // doubles of each pair.
    for (int i = 0; i < 8; ++i) std::memcpy(r.b + 8 * i, s.b + 8 * ((i & ~1) + ((imm >> i) & 1)), 8);
    return fromBytes<__m512d>(r);
}
// (a:b) shifted right by `count` lanes: the low lanes of the result come from b.
template <int N, class V>
inline V alignLanes(V a, V b, int count) {
    constexpr int B = sizeof(V) / N;
    const Bytes<V> sa = bytesOf(a), sb = bytesOf(b);
    Bytes<V> r;
    // Only the low bits of the count matter: 4 for sixteen lanes, 3 for eight. A count of 16 with
    // N = 16 therefore acts as 0 and returns b unchanged, not a.
    const int s = count & (N - 1);
    for (int i = 0; i < N; ++i) {
        const int j = i + s;
        // With N = 16 and count = 3, result lanes 0 to 12 are b's lanes 3 to 15, and lanes 13 to
        // 15 are a's lanes 0 to 2. Passing the same vector as a and b gives a rotation.
        std::memcpy(r.b + B * i, j < N ? sb.b + B * j : sa.b + B * (j - N), B);
    }
    return fromBytes<V>(r);
}
// 128-bit blocks: the low two of the result chosen from a, the high two from b.
template <class V>
inline V shuffleBlocks(V a, V b, int imm) {
    const Bytes<V> sa = bytesOf(a), sb = bytesOf(b);
    Bytes<V> r;
    // Two bits of imm choose each block. With a and b the same vector and imm = 0x4E the choices
    // are 2, 3, 0, 1, which exchanges the upper and lower 256 bits.
    for (int i = 0; i < 4; ++i) std::memcpy(r.b + 16 * i, (i < 2 ? sa.b : sb.b) + 16 * ((imm >> (2 * i)) & 3), 16);
    return fromBytes<V>(r);
}
// The four shuffles differ only in vector type: whole 16-byte blocks move, so the lane width in
// the name has no effect on the result.
inline __m512 mm512_shuffle_f32x4(__m512 a, __m512 b, int imm) { return shuffleBlocks(a, b, imm); }
inline __m512d mm512_shuffle_f64x2(__m512d a, __m512d b, int imm) { return shuffleBlocks(a, b, imm); }
inline __m512i mm512_shuffle_i32x4(__m512i a, __m512i b, int imm) { return shuffleBlocks(a, b, imm); }
inline __m512i mm512_shuffle_i64x2(__m512i a, __m512i b, int imm) { return shuffleBlocks(a, b, imm); }

// Whole 128- and 256-bit parts.
template <class Part, class V>
inline Part extractPart(V a, int index) {
    Part r;
    // The index is reduced to the number of parts in the vector, which must be a power of two for
    // this mask to work. A __m512 has four __m128 parts, so index 5 becomes 1 and reads bytes 16
    // to 31; for __m256 parts only the lowest bit counts.
    std::memcpy(&r, reinterpret_cast<const char*>(&a) + sizeof(Part) * (index & (sizeof(V) / sizeof(Part) - 1)),
                sizeof(Part));
    return r;
}
template <class V, class Part>
inline V insertPart(V a, Part b, int index) {
    // a is a by-value copy, so writing into it leaves the caller's vector alone, and the parts not
    // addressed pass through unchanged. The index wraps as in extractPart.
    std::memcpy(reinterpret_cast<char*>(&a) + sizeof(Part) * (index & (sizeof(V) / sizeof(Part) - 1)), &b,
                sizeof(Part));
    return a;
}
// Part occurs only in extractPart's return type and must be spelled out here; the inserts deduce
// both types from their arguments.
inline __m256 mm512_extractf32x8_ps(__m512 a, int index) { return extractPart<__m256>(a, index); }
inline __m128 mm512_extractf32x4_ps(__m512 a, int index) { return extractPart<__m128>(a, index); }
inline __m256d mm512_extractf64x4_pd(__m512d a, int index) { return extractPart<__m256d>(a, index); }
inline __m512 mm512_insertf32x8(__m512 a, __m256 b, int index) { return insertPart(a, b, index); }
inline __m512 mm512_insertf32x4(__m512 a, __m128 b, int index) { return insertPart(a, b, index); }
inline __m512d mm512_insertf64x4(__m512d a, __m256d b, int index) { return insertPart(a, b, index); }

// The template argument sets the unit of count. A shift of 2 lanes in the epi32 form moves the
// same 8 bytes as a shift of 1 in the epi64 form.
inline __m512i mm512_alignr_epi32(__m512i a, __m512i b, int count) { return alignLanes<16>(a, b, count); }
inline __m512i mm512_alignr_epi64(__m512i a, __m512i b, int count) { return alignLanes<8>(a, b, count); }

// Derives the merging and zeroing forms from the plain function by pasting name after mm512_, so
// that function must already be defined. It fits only operations with a single vector operand and
// no immediate, and the permute and align forms are therefore written out below.
#define FPS_EMU_MASKED_UNARY(name, V, M, N)                                                         \
    inline V mm512_mask_##name(V src, M k, V a) { return selectLanes<N>(src, k, mm512_##name(a)); } \
    inline V mm512_maskz_##name(M k, V a) { return selectLanes<N>(zeroVector<V>(), k, mm512_##name(a)); }
FPS_EMU_MASKED_UNARY(movehdup_ps, __m512, __mmask16, 16)
FPS_EMU_MASKED_UNARY(moveldup_ps, __m512, __mmask16, 16)
#undef FPS_EMU_MASKED_UNARY
inline __m512 mm512_mask_permute_ps(__m512 src, __mmask16 k, __m512 a, int imm) {
    // The permutation runs on all of a first and the mask is applied to result lanes. Bit i of k
    // thus governs where a value lands, not which source lane it came from.
    return selectLanes<16>(src, k, mm512_permute_ps(a, imm));
}
inline __m512 mm512_maskz_permute_ps(__mmask16 k, __m512 a, int imm) {
    return selectLanes<16>(zeroVector<__m512>(), k, mm512_permute_ps(a, imm));
}
inline __m512i mm512_mask_alignr_epi32(__m512i src, __mmask16 k, __m512i a, __m512i b, int count) {
    // As with the permute, k refers to lanes after the shift; unselected lanes take src, which is
    // independent of both a and b.
    return selectLanes<16>(src, k, mm512_alignr_epi32(a, b, count));
}
inline __m512i mm512_maskz_alignr_epi32(__mmask16 k, __m512i a, __m512i b, int count) {
    return selectLanes<16>(zeroVector<__m512i>(), k, mm512_alignr_epi32(a, b, count));
}

// ---- comparisons: a mask from two 256-bit comparisons ----
// (Macros, so that the predicate stays the constant the AVX2 comparison needs.)

inline __mmask16 maskFromHalves(__m256 lo, __m256 hi) {
    // A 256-bit comparison leaves each lane all ones or all zeros, and movemask collects the eight
    // sign bits. The upper half's bits move up by 8: if lanes 1 and 9 compare true, both halves
    // give 0x02 and the mask is 0x0202. The shift binds tighter than the |, so only the upper half
    // moves.
    return static_cast<__mmask16>(static_cast<unsigned>(_mm256_movemask_ps(lo)) |
                                  static_cast<unsigned>(_mm256_movemask_ps(hi)) << 8);
}
// a and b are each expanded twice, once per half, so an argument with a side effect would have it
// twice. The names are fully qualified because the macro expands in the caller's namespace. The
// AVX predicate codes mean the same in both instruction sets, including how they treat NaN, so the
// constant is passed on unchanged.
#define FPS_EMU_CMP_PS_MASK(a, b, predicate)                                                              \
    ::fps_emulated_avx512::maskFromHalves(                                                                \
        _mm256_cmp_ps(::fps_emulated_avx512::low(a), ::fps_emulated_avx512::low(b), (predicate)),       \
        _mm256_cmp_ps(::fps_emulated_avx512::high(a), ::fps_emulated_avx512::high(b), (predicate)))

// ---- shifts of 32-bit lanes by an immediate, masked ----

template <class F>
inline __m512i mapWords(__m512i a, F f) {
    // Applies f to each lane as an unsigned 32-bit word. Unsigned arithmetic keeps left shifts
    // well defined when bits fall off the top.
    ByteArray<64> r = bytesOf(a);
    for (int i = 0; i < 16; ++i) {
        std::uint32_t w;
        std::memcpy(&w, r.b + 4 * i, 4);
        w = f(w);
        std::memcpy(r.b + 4 * i, &w, 4);
    }
    return fromBytes<__m512i>(r);
}
// Counts above 31 clear the lane (logical) or fill it with its sign (arithmetic).
inline __m512i shiftLeft(__m512i a, unsigned n) {
    // In C++ shifting a 32-bit word by 32 or more is undefined, so such counts must be caught
    // before the shift rather than left to the processor.
    return mapWords(a, [n](std::uint32_t w) { return n > 31 ? 0u : w << n; });
}
inline __m512i shiftRight(__m512i a, unsigned n) {
    return mapWords(a, [n](std::uint32_t w) { return n > 31 ? 0u : w >> n; });
}
inline __m512i shiftRightArithmetic(__m512i a, unsigned n) {
    return mapWords(a, [n](std::uint32_t w) {
        // The word is unsigned, so w >> n brings in zeros; sign holds the ones that have to
        // replace them for a negative lane.
        const std::uint32_t sign = (w >> 31) ? 0xFFFFFFFFu : 0u;
        // With w = 0x80000000 and n = 4, w >> 4 is 0x08000000 and sign << 28 is 0xF0000000, which
        // combine to 0xF8000000. n = 0 needs its own case because 32 - n would then be a shift by
        // 32.
        return n > 31 ? sign : n == 0 ? w : (w >> n) | (sign << (32 - n));
    });
}
// fn is one of the three shift functions above, taking the vector and the count. Only masked names
// are generated; the unmasked shift intrinsics are not redefined in this header.
#define FPS_EMU_MASKED_SHIFT(name, fn)                                                               \
    inline __m512i mm512_mask_##name##_epi32(__m512i src, __mmask16 k, __m512i a, unsigned n) {      \
        return selectLanes<16>(src, k, fn(a, n));                                                    \
    }                                                                                                \
    inline __m512i mm512_maskz_##name##_epi32(__mmask16 k, __m512i a, unsigned n) {                  \
        return selectLanes<16>(zeroVector<__m512i>(), k, fn(a, n));                                  \
    }
// The first argument becomes part of the function name and must match the intrinsic's spelling,
// since the #define lines near the end refer to the pasted names.
FPS_EMU_MASKED_SHIFT(slli, shiftLeft)
FPS_EMU_MASKED_SHIFT(srli, shiftRight)
FPS_EMU_MASKED_SHIFT(srai, shiftRightArithmetic)
#undef FPS_EMU_MASKED_SHIFT

// ---- mask registers: plain integers here ----

inline __mmask16 kand16(__mmask16 a, __mmask16 b) { return static_cast<__mmask16>(a & b); }
// The first operand is the one complemented: a = 0x00FF and b = 0x0FF0 give 0x0F00. The integer
// operators work on int, and the cast drops the ones that ~ sets above bit 15.
inline __mmask16 kandn16(__mmask16 a, __mmask16 b) { return static_cast<__mmask16>(~a & b); }
inline __mmask16 kor16(__mmask16 a, __mmask16 b) { return static_cast<__mmask16>(a | b); }
inline __mmask16 kxor16(__mmask16 a, __mmask16 b) { return static_cast<__mmask16>(a ^ b); }
// Equal operands give 0xFFFF, so applying this to a mask and itself yields the mask with all lanes
// selected.
inline __mmask16 kxnor16(__mmask16 a, __mmask16 b) { return static_cast<__mmask16>(~(a ^ b)); }
inline __mmask16 knot16(__mmask16 a) { return static_cast<__mmask16>(~a); }
// Returns 1 when neither mask has a lane set, which answers "no lane selected" when both arguments
// are the same mask.
inline unsigned char kortestz16(__mmask16 a, __mmask16 b) { return (a | b) == 0; }
// Returns 1 when the two masks between them cover all sixteen lanes, for example 0xFF00 with
// 0x00FF; neither has to be full by itself.
inline unsigned char kortestc16(__mmask16 a, __mmask16 b) { return static_cast<__mmask16>(a | b) == 0xFFFF; }
// Keeps the low 16 bits, so 0x1FFFF becomes 0xFFFF. fromMask16 goes the other way and fills the
// upper bits with zeros.
inline __mmask16 toMask16(unsigned a) { return static_cast<__mmask16>(a); }
inline unsigned fromMask16(__mmask16 a) { return a; }
inline __mmask8 kand8(__mmask8 a, __mmask8 b) { return static_cast<__mmask8>(a & b); }
inline __mmask8 kor8(__mmask8 a, __mmask8 b) { return static_cast<__mmask8>(a | b); }
inline __mmask8 kxor8(__mmask8 a, __mmask8 b) { return static_cast<__mmask8>(a ^ b); }
// Without the cast the complement of 0x0F would be an int with all its upper bits set; narrowing
// to 8 bits gives 0xF0.
inline __mmask8 knot8(__mmask8 a) { return static_cast<__mmask8>(~a); }
inline __mmask8 toMask8(unsigned a) { return static_cast<__mmask8>(a); }
inline unsigned fromMask8(__mmask8 a) { return a; }

}  // namespace fps_emulated_avx512

// ---- the intrinsic names ----

// (Each #undef and #define is written out: the preprocessor cannot generate them.)
#undef _mm512_mask_loadu_ps
#undef _mm512_maskz_loadu_ps
#undef _mm512_mask_load_ps
#undef _mm512_maskz_load_ps
#undef _mm512_mask_storeu_ps
#undef _mm512_mask_store_ps
#undef _mm512_mask_loadu_epi32
#undef _mm512_maskz_loadu_epi32
#undef _mm512_mask_load_epi32
#undef _mm512_maskz_load_epi32
#undef _mm512_mask_storeu_epi32
#undef _mm512_mask_store_epi32
#undef _mm512_mask_loadu_pd
#undef _mm512_maskz_loadu_pd
#undef _mm512_mask_load_pd
#undef _mm512_maskz_load_pd
#undef _mm512_mask_storeu_pd
#undef _mm512_mask_store_pd
#undef _mm256_mask_loadu_ps
#undef _mm256_maskz_loadu_ps
#undef _mm256_mask_load_ps
#undef _mm256_maskz_load_ps
#undef _mm256_mask_storeu_ps
#undef _mm256_mask_store_ps
#undef _mm256_mask_loadu_epi32
#undef _mm256_maskz_loadu_epi32
#undef _mm256_mask_load_epi32
#undef _mm256_maskz_load_epi32
#undef _mm256_mask_storeu_epi32
#undef _mm256_mask_store_epi32
#undef _mm256_mask_loadu_pd
#undef _mm256_maskz_loadu_pd
#undef _mm256_mask_load_pd
#undef _mm256_maskz_load_pd
#undef _mm256_mask_storeu_pd
#undef _mm256_mask_store_pd
#undef _mm_mask_loadu_ps
#undef _mm_maskz_loadu_ps
#undef _mm_mask_load_ps
#undef _mm_maskz_load_ps
#undef _mm_mask_storeu_ps
#undef _mm_mask_store_ps
#undef _mm512_stream_ps
#undef _mm512_stream_pd
#undef _mm512_stream_si512
#undef _mm512_i32gather_ps
#undef _mm512_mask_i32gather_ps
#undef _mm512_i32scatter_ps
#undef _mm512_mask_i32scatter_ps
#undef _mm512_cvtps_pd
#undef _mm512_mask_cvtps_pd
#undef _mm512_maskz_cvtps_pd
#undef _mm512_cvtpd_ps
#undef _mm512_mask_cvtpd_ps
#undef _mm512_maskz_cvtpd_ps
#undef _mm512_fmadd_ps
#undef _mm512_mask_fmadd_ps
#undef _mm512_maskz_fmadd_ps
#undef _mm512_mask3_fmadd_ps
#undef _mm512_fmadd_pd
#undef _mm512_fmsub_ps
#undef _mm512_mask_fmsub_ps
#undef _mm512_maskz_fmsub_ps
#undef _mm512_mask3_fmsub_ps
#undef _mm512_fmsub_pd
#undef _mm512_fnmadd_ps
#undef _mm512_mask_fnmadd_ps
#undef _mm512_maskz_fnmadd_ps
#undef _mm512_mask3_fnmadd_ps
#undef _mm512_fnmadd_pd
#undef _mm512_fnmsub_ps
#undef _mm512_mask_fnmsub_ps
#undef _mm512_maskz_fnmsub_ps
#undef _mm512_mask3_fnmsub_ps
#undef _mm512_fnmsub_pd
#undef _mm512_fmaddsub_ps
#undef _mm512_mask_fmaddsub_ps
#undef _mm512_maskz_fmaddsub_ps
#undef _mm512_mask3_fmaddsub_ps
#undef _mm512_fmaddsub_pd
#undef _mm512_fmsubadd_ps
#undef _mm512_mask_fmsubadd_ps
#undef _mm512_maskz_fmsubadd_ps
#undef _mm512_mask3_fmsubadd_ps
#undef _mm512_fmsubadd_pd
#undef _mm512_cmp_ps_mask
#undef _mm512_mask_cmp_ps_mask
#undef _mm512_movehdup_ps
#undef _mm512_mask_movehdup_ps
#undef _mm512_maskz_movehdup_ps
#undef _mm512_moveldup_ps
#undef _mm512_mask_moveldup_ps
#undef _mm512_maskz_moveldup_ps
#undef _mm512_permute_ps
#undef _mm512_mask_permute_ps
#undef _mm512_maskz_permute_ps
#undef _mm512_permute_pd
#undef _mm512_shuffle_f32x4
#undef _mm512_shuffle_f64x2
#undef _mm512_shuffle_i32x4
#undef _mm512_shuffle_i64x2
#undef _mm512_extractf32x8_ps
#undef _mm512_extractf32x4_ps
#undef _mm512_extractf64x4_pd
#undef _mm512_insertf32x8
#undef _mm512_insertf32x4
#undef _mm512_insertf64x4
#undef _mm512_alignr_epi32
#undef _mm512_mask_alignr_epi32
#undef _mm512_maskz_alignr_epi32
#undef _mm512_alignr_epi64
#undef _mm512_mask_slli_epi32
#undef _mm512_maskz_slli_epi32
#undef _mm512_mask_srli_epi32
#undef _mm512_maskz_srli_epi32
#undef _mm512_mask_srai_epi32
#undef _mm512_maskz_srai_epi32
#undef _kand_mask16
#undef _kandn_mask16
#undef _kor_mask16
#undef _kxor_mask16
#undef _kxnor_mask16
#undef _knot_mask16
#undef _kortestz_mask16_u8
#undef _kortestc_mask16_u8
#undef _cvtu32_mask16
#undef _cvtmask16_u32
#undef _mm512_kand
#undef _mm512_kandn
#undef _mm512_kor
#undef _mm512_kxor
#undef _mm512_kxnor
#undef _mm512_knot
#undef _mm512_kortestz
#undef _mm512_kortestc
#undef _mm512_int2mask
#undef _mm512_mask2int
#undef _kand_mask8
#undef _kor_mask8
#undef _kxor_mask8
#undef _knot_mask8
#undef _cvtu32_mask8
#undef _cvtmask8_u32

// The macros take no parameter list, so the intrinsic name itself is replaced and the call's
// arguments stay as written. The leading :: makes the replacement work from inside any namespace.
// They affect only text that comes after them, so the AVX2 intrinsics used in the functions above
// are untouched. A function added above needs both its #undef and its #define here, or callers
// keep getting the earlier definition.
#define _mm512_mask_loadu_ps ::fps_emulated_avx512::mm512_mask_loadu_ps
#define _mm512_maskz_loadu_ps ::fps_emulated_avx512::mm512_maskz_loadu_ps
#define _mm512_mask_load_ps ::fps_emulated_avx512::mm512_mask_load_ps
#define _mm512_maskz_load_ps ::fps_emulated_avx512::mm512_maskz_load_ps
#define _mm512_mask_storeu_ps ::fps_emulated_avx512::mm512_mask_storeu_ps
#define _mm512_mask_store_ps ::fps_emulated_avx512::mm512_mask_store_ps
#define _mm512_mask_loadu_epi32 ::fps_emulated_avx512::mm512_mask_loadu_epi32
#define _mm512_maskz_loadu_epi32 ::fps_emulated_avx512::mm512_maskz_loadu_epi32
#define _mm512_mask_load_epi32 ::fps_emulated_avx512::mm512_mask_load_epi32
#define _mm512_maskz_load_epi32 ::fps_emulated_avx512::mm512_maskz_load_epi32
#define _mm512_mask_storeu_epi32 ::fps_emulated_avx512::mm512_mask_storeu_epi32
#define _mm512_mask_store_epi32 ::fps_emulated_avx512::mm512_mask_store_epi32
#define _mm512_mask_loadu_pd ::fps_emulated_avx512::mm512_mask_loadu_pd
#define _mm512_maskz_loadu_pd ::fps_emulated_avx512::mm512_maskz_loadu_pd
#define _mm512_mask_load_pd ::fps_emulated_avx512::mm512_mask_load_pd
#define _mm512_maskz_load_pd ::fps_emulated_avx512::mm512_maskz_load_pd
#define _mm512_mask_storeu_pd ::fps_emulated_avx512::mm512_mask_storeu_pd
#define _mm512_mask_store_pd ::fps_emulated_avx512::mm512_mask_store_pd
// The 256-bit and 128-bit names belong to the AVX-512 masked forms for narrow vectors; the plain
// AVX loads and stores of the same widths are not redirected.
#define _mm256_mask_loadu_ps ::fps_emulated_avx512::mm256_mask_loadu_ps
#define _mm256_maskz_loadu_ps ::fps_emulated_avx512::mm256_maskz_loadu_ps
#define _mm256_mask_load_ps ::fps_emulated_avx512::mm256_mask_load_ps
#define _mm256_maskz_load_ps ::fps_emulated_avx512::mm256_maskz_load_ps
#define _mm256_mask_storeu_ps ::fps_emulated_avx512::mm256_mask_storeu_ps
#define _mm256_mask_store_ps ::fps_emulated_avx512::mm256_mask_store_ps
#define _mm256_mask_loadu_epi32 ::fps_emulated_avx512::mm256_mask_loadu_epi32
#define _mm256_maskz_loadu_epi32 ::fps_emulated_avx512::mm256_maskz_loadu_epi32
#define _mm256_mask_load_epi32 ::fps_emulated_avx512::mm256_mask_load_epi32
#define _mm256_maskz_load_epi32 ::fps_emulated_avx512::mm256_maskz_load_epi32
#define _mm256_mask_storeu_epi32 ::fps_emulated_avx512::mm256_mask_storeu_epi32
#define _mm256_mask_store_epi32 ::fps_emulated_avx512::mm256_mask_store_epi32
#define _mm256_mask_loadu_pd ::fps_emulated_avx512::mm256_mask_loadu_pd
#define _mm256_maskz_loadu_pd ::fps_emulated_avx512::mm256_maskz_loadu_pd
#define _mm256_mask_load_pd ::fps_emulated_avx512::mm256_mask_load_pd
#define _mm256_maskz_load_pd ::fps_emulated_avx512::mm256_maskz_load_pd
#define _mm256_mask_storeu_pd ::fps_emulated_avx512::mm256_mask_storeu_pd
#define _mm256_mask_store_pd ::fps_emulated_avx512::mm256_mask_store_pd
#define _mm_mask_loadu_ps ::fps_emulated_avx512::mm_mask_loadu_ps
#define _mm_maskz_loadu_ps ::fps_emulated_avx512::mm_maskz_loadu_ps
#define _mm_mask_load_ps ::fps_emulated_avx512::mm_mask_load_ps
#define _mm_maskz_load_ps ::fps_emulated_avx512::mm_maskz_load_ps
#define _mm_mask_storeu_ps ::fps_emulated_avx512::mm_mask_storeu_ps
#define _mm_mask_store_ps ::fps_emulated_avx512::mm_mask_store_ps
#define _mm512_stream_ps ::fps_emulated_avx512::mm512_stream_ps
#define _mm512_stream_pd ::fps_emulated_avx512::mm512_stream_pd
#define _mm512_stream_si512 ::fps_emulated_avx512::mm512_stream_si512
// The scale is an ordinary int parameter here, whereas the real instruction needs a compile-time
// constant of 1, 2, 4 or 8. Another value would compile with these functions but not on the
// AVX-512 build.
#define _mm512_i32gather_ps ::fps_emulated_avx512::mm512_i32gather_ps
#define _mm512_mask_i32gather_ps ::fps_emulated_avx512::mm512_mask_i32gather_ps
#define _mm512_i32scatter_ps ::fps_emulated_avx512::mm512_i32scatter_ps
#define _mm512_mask_i32scatter_ps ::fps_emulated_avx512::mm512_mask_i32scatter_ps
#define _mm512_cvtps_pd ::fps_emulated_avx512::mm512_cvtps_pd
#define _mm512_mask_cvtps_pd ::fps_emulated_avx512::mm512_mask_cvtps_pd
#define _mm512_maskz_cvtps_pd ::fps_emulated_avx512::mm512_maskz_cvtps_pd
#define _mm512_cvtpd_ps ::fps_emulated_avx512::mm512_cvtpd_ps
#define _mm512_mask_cvtpd_ps ::fps_emulated_avx512::mm512_mask_cvtpd_ps
#define _mm512_maskz_cvtpd_ps ::fps_emulated_avx512::mm512_maskz_cvtpd_ps
#define _mm512_fmadd_ps ::fps_emulated_avx512::mm512_fmadd_ps
#define _mm512_mask_fmadd_ps ::fps_emulated_avx512::mm512_mask_fmadd_ps
#define _mm512_maskz_fmadd_ps ::fps_emulated_avx512::mm512_maskz_fmadd_ps
#define _mm512_mask3_fmadd_ps ::fps_emulated_avx512::mm512_mask3_fmadd_ps
// Doubles get only the unmasked form of each fused operation, since FPS_EMU_MASKED_FMA3 generates
// functions for singles alone.
#define _mm512_fmadd_pd ::fps_emulated_avx512::mm512_fmadd_pd
#define _mm512_fmsub_ps ::fps_emulated_avx512::mm512_fmsub_ps
#define _mm512_mask_fmsub_ps ::fps_emulated_avx512::mm512_mask_fmsub_ps
#define _mm512_maskz_fmsub_ps ::fps_emulated_avx512::mm512_maskz_fmsub_ps
#define _mm512_mask3_fmsub_ps ::fps_emulated_avx512::mm512_mask3_fmsub_ps
#define _mm512_fmsub_pd ::fps_emulated_avx512::mm512_fmsub_pd
#define _mm512_fnmadd_ps ::fps_emulated_avx512::mm512_fnmadd_ps
#define _mm512_mask_fnmadd_ps ::fps_emulated_avx512::mm512_mask_fnmadd_ps
#define _mm512_maskz_fnmadd_ps ::fps_emulated_avx512::mm512_maskz_fnmadd_ps
#define _mm512_mask3_fnmadd_ps ::fps_emulated_avx512::mm512_mask3_fnmadd_ps
#define _mm512_fnmadd_pd ::fps_emulated_avx512::mm512_fnmadd_pd
#define _mm512_fnmsub_ps ::fps_emulated_avx512::mm512_fnmsub_ps
#define _mm512_mask_fnmsub_ps ::fps_emulated_avx512::mm512_mask_fnmsub_ps
#define _mm512_maskz_fnmsub_ps ::fps_emulated_avx512::mm512_maskz_fnmsub_ps
#define _mm512_mask3_fnmsub_ps ::fps_emulated_avx512::mm512_mask3_fnmsub_ps
#define _mm512_fnmsub_pd ::fps_emulated_avx512::mm512_fnmsub_pd
#define _mm512_fmaddsub_ps ::fps_emulated_avx512::mm512_fmaddsub_ps
#define _mm512_mask_fmaddsub_ps ::fps_emulated_avx512::mm512_mask_fmaddsub_ps
#define _mm512_maskz_fmaddsub_ps ::fps_emulated_avx512::mm512_maskz_fmaddsub_ps
#define _mm512_mask3_fmaddsub_ps ::fps_emulated_avx512::mm512_mask3_fmaddsub_ps
#define _mm512_fmaddsub_pd ::fps_emulated_avx512::mm512_fmaddsub_pd
#define _mm512_fmsubadd_ps ::fps_emulated_avx512::mm512_fmsubadd_ps
#define _mm512_mask_fmsubadd_ps ::fps_emulated_avx512::mm512_mask_fmsubadd_ps
#define _mm512_maskz_fmsubadd_ps ::fps_emulated_avx512::mm512_maskz_fmsubadd_ps
#define _mm512_mask3_fmsubadd_ps ::fps_emulated_avx512::mm512_mask3_fmsubadd_ps
#define _mm512_fmsubadd_pd ::fps_emulated_avx512::mm512_fmsubadd_pd
// Unlike the names around it this one takes parameters, because the predicate has to reach
// _mm256_cmp_ps as a literal constant; a function parameter would not count as one.
#define _mm512_cmp_ps_mask(a, b, predicate) FPS_EMU_CMP_PS_MASK(a, b, predicate)
// Lanes whose bit in k is clear give 0 whatever the comparison says; there is no merge source. The
// & yields an int, so the cast brings it back to a mask.
#define _mm512_mask_cmp_ps_mask(k, a, b, predicate) \
    static_cast<__mmask16>((k) & FPS_EMU_CMP_PS_MASK(a, b, predicate))
#define _mm512_movehdup_ps ::fps_emulated_avx512::mm512_movehdup_ps
#define _mm512_mask_movehdup_ps ::fps_emulated_avx512::mm512_mask_movehdup_ps
#define _mm512_maskz_movehdup_ps ::fps_emulated_avx512::mm512_maskz_movehdup_ps
#define _mm512_moveldup_ps ::fps_emulated_avx512::mm512_moveldup_ps
#define _mm512_mask_moveldup_ps ::fps_emulated_avx512::mm512_mask_moveldup_ps
#define _mm512_maskz_moveldup_ps ::fps_emulated_avx512::mm512_maskz_moveldup_ps
#define _mm512_permute_ps ::fps_emulated_avx512::mm512_permute_ps
#define _mm512_mask_permute_ps ::fps_emulated_avx512::mm512_mask_permute_ps
#define _mm512_maskz_permute_ps ::fps_emulated_avx512::mm512_maskz_permute_ps
#define _mm512_permute_pd ::fps_emulated_avx512::mm512_permute_pd
#define _mm512_shuffle_f32x4 ::fps_emulated_avx512::mm512_shuffle_f32x4
#define _mm512_shuffle_f64x2 ::fps_emulated_avx512::mm512_shuffle_f64x2
#define _mm512_shuffle_i32x4 ::fps_emulated_avx512::mm512_shuffle_i32x4
#define _mm512_shuffle_i64x2 ::fps_emulated_avx512::mm512_shuffle_i64x2
#define _mm512_extractf32x8_ps ::fps_emulated_avx512::mm512_extractf32x8_ps
#define _mm512_extractf32x4_ps ::fps_emulated_avx512::mm512_extractf32x4_ps
#define _mm512_extractf64x4_pd ::fps_emulated_avx512::mm512_extractf64x4_pd
#define _mm512_insertf32x8 ::fps_emulated_avx512::mm512_insertf32x8
#define _mm512_insertf32x4 ::fps_emulated_avx512::mm512_insertf32x4
#define _mm512_insertf64x4 ::fps_emulated_avx512::mm512_insertf64x4
#define _mm512_alignr_epi32 ::fps_emulated_avx512::mm512_alignr_epi32
#define _mm512_mask_alignr_epi32 ::fps_emulated_avx512::mm512_mask_alignr_epi32
#define _mm512_maskz_alignr_epi32 ::fps_emulated_avx512::mm512_maskz_alignr_epi32
#define _mm512_alignr_epi64 ::fps_emulated_avx512::mm512_alignr_epi64
// The shift macro's functions take the count as unsigned, so a negative count turns into a large
// one and clears or sign-fills the lane.
#define _mm512_mask_slli_epi32 ::fps_emulated_avx512::mm512_mask_slli_epi32
#define _mm512_maskz_slli_epi32 ::fps_emulated_avx512::mm512_maskz_slli_epi32
#define _mm512_mask_srli_epi32 ::fps_emulated_avx512::mm512_mask_srli_epi32
#define _mm512_maskz_srli_epi32 ::fps_emulated_avx512::mm512_maskz_srli_epi32
#define _mm512_mask_srai_epi32 ::fps_emulated_avx512::mm512_mask_srai_epi32
#define _mm512_maskz_srai_epi32 ::fps_emulated_avx512::mm512_maskz_srai_epi32
// These names and the _mm512_k names further down lead to the same functions, so code may mix the
// two spellings and still get the same results.
#define _kand_mask16 ::fps_emulated_avx512::kand16
#define _kandn_mask16 ::fps_emulated_avx512::kandn16
#define _kor_mask16 ::fps_emulated_avx512::kor16
#define _kxor_mask16 ::fps_emulated_avx512::kxor16
#define _kxnor_mask16 ::fps_emulated_avx512::kxnor16
#define _knot_mask16 ::fps_emulated_avx512::knot16
#define _kortestz_mask16_u8 ::fps_emulated_avx512::kortestz16
#define _kortestc_mask16_u8 ::fps_emulated_avx512::kortestc16
#define _cvtu32_mask16 ::fps_emulated_avx512::toMask16
#define _cvtmask16_u32 ::fps_emulated_avx512::fromMask16
#define _mm512_kand ::fps_emulated_avx512::kand16
#define _mm512_kandn ::fps_emulated_avx512::kandn16
#define _mm512_kor ::fps_emulated_avx512::kor16
#define _mm512_kxor ::fps_emulated_avx512::kxor16
#define _mm512_kxnor ::fps_emulated_avx512::kxnor16
#define _mm512_knot ::fps_emulated_avx512::knot16
// The function returns unsigned char for both spellings; its 0 or 1 converts to int unchanged
// where a caller expects one.
#define _mm512_kortestz ::fps_emulated_avx512::kortestz16
#define _mm512_kortestc ::fps_emulated_avx512::kortestc16
#define _mm512_int2mask ::fps_emulated_avx512::toMask16
#define _mm512_mask2int ::fps_emulated_avx512::fromMask16
// For 8-bit masks only and, or, exclusive or, not and the two conversions are redirected; the
// and-not, xnor and kortest functions exist for 16 bits only.
#define _kand_mask8 ::fps_emulated_avx512::kand8
#define _kor_mask8 ::fps_emulated_avx512::kor8
#define _kxor_mask8 ::fps_emulated_avx512::kxor8
#define _knot_mask8 ::fps_emulated_avx512::knot8
#define _cvtu32_mask8 ::fps_emulated_avx512::toMask8
#define _cvtmask8_u32 ::fps_emulated_avx512::fromMask8
