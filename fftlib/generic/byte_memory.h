// Byte copy, zero fill and value fills of a variant, written once over the
// width of its vector moves (ByteMoves<32>: 256-bit loads and stores).
//
//   zeroBytesChecked(dst, len)      status: null dst, len below 1; else zeroed
//   zeroBytes(dst, len)             vector fill up to 32 KiB, string store above
//   zeroBytesSmall(dst, len)        vector fill (len at least 1)
//   zeroBytesLarge(dst, len)        one string store
//   zeroFloatsChecked(dst, count)   status; vector fill up to 2 MiB, zeroBytes above
//   copyBytesChecked(src, dst, len) status: null pointer, len below 1; else copied
//   byteCopyStreaming(src, dst, len) large copies: non-temporal stores for
//                                   copies of more than 4 MiB and at least half
//                                   the largest cache, a backward block copy
//                                   where the destination lies 0-159 bytes
//                                   above the source in its 4 KiB page (loads
//                                   would alias the stores just made), string
//                                   moves otherwise
//   copyBytesSmall(src, dst, len)   vector copy (len at least 1)
//   copyBytesLarge(src, dst, len)   string moves in the widest unit the
//                                   relative alignment allows
//   copyBytesNonTemporal(src, dst, len)  64-byte blocks, non-temporal stores
//                                   (len a positive multiple of 64, dst 32-byte
//                                   aligned; the fence is the caller's)
//   copyBytesBackward(src, dst, len)     64-byte blocks from the end (len a
//                                   positive multiple of 64, dst + len 32-byte
//                                   aligned)
//   fillInt32 / fillInt16(value, dst, count)  count copies of a value
//
// Below 256 bytes every routine moves the bits of the length from the top
// (128, 64, 32 bytes as vector moves, then 16, 8, 4, 2, 1); from 256 bytes the
// destination is brought to a 32-byte boundary by one unaligned move and the
// blocks are stored aligned.  Only the checked routines test their arguments.
// The unchecked copies need separate buffers; the checked copy also takes
// overlapping ones (it then moves as if through a temporary buffer).
//
// Included by one translation unit of the variant, inside no namespace; the
// routines' declarations are in core/byte_memory.h.
#pragma once
#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/byte_memory.h"
#include "core/cpu_features.h"
#include "fps/fps.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the variant namespace"
#endif

namespace fps {
namespace FPS_VARIANT {

namespace bytemem {

template <int Bytes>
struct ByteMoves;

// 256-bit moves (the vector width of the AVX2, AVX-512 and APX memory routines).
template <>
struct ByteMoves<32> {
    static constexpr int bytes = 32;
    using V = __m256i;
    static V loadu(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static V load(const unsigned char* p) { return _mm256_load_si256(reinterpret_cast<const V*>(p)); }
    static void storeu(unsigned char* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    static void store(unsigned char* p, V v) { _mm256_store_si256(reinterpret_cast<V*>(p), v); }
    static void stream(unsigned char* p, V v) { _mm256_stream_si256(reinterpret_cast<V*>(p), v); }
    static V zero() { return _mm256_setzero_si256(); }
    static V fill32(std::uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
    static V fill16(std::uint16_t x) { return _mm256_set1_epi16(static_cast<short>(x)); }
    // The low 16 bytes.
    static __m128i low(V v) { return _mm256_castsi256_si128(v); }
};

inline std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

inline void move16(const unsigned char* s, unsigned char* d) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
}
template <int N>
inline void moveScalar(const unsigned char* s, unsigned char* d) {
    unsigned char t[N];
    std::memcpy(t, s, N);
    std::memcpy(d, t, N);
}

// Copy of len bytes (0 <= len < 256) by the bits of len from the top: 128 down
// to the vector width as whole vectors, then 16, 8, 4, 2 and 1 bytes.
template <class M>
inline void copyTail(const unsigned char* s, unsigned char* d, std::int64_t len) {
    for (int step = 128; step >= M::bytes; step /= 2)
        if (len & step) {
            for (int o = 0; o < step; o += M::bytes) M::storeu(d + o, M::loadu(s + o));
            s += step;
            d += step;
        }
    if constexpr (M::bytes > 16)
        if (len & 16) {
            move16(s, d);
            s += 16;
            d += 16;
        }
    if (len & 8) { moveScalar<8>(s, d); s += 8; d += 8; }
    if (len & 4) { moveScalar<4>(s, d); s += 4; d += 4; }
    if (len & 2) { moveScalar<2>(s, d); s += 2; d += 2; }
    if (len & 1) *d = *s;
}

// Stores of a replicated pattern v (zero, or a value repeated every 2 or 4
// bytes, d in phase with it) by the bits of len, as copyTail.
template <class M>
inline void storeTail(unsigned char* d, std::int64_t len, typename M::V v) {
    for (int step = 128; step >= M::bytes; step /= 2)
        if (len & step) {
            for (int o = 0; o < step; o += M::bytes) M::storeu(d + o, v);
            d += step;
        }
    const __m128i h = M::low(v);
    if constexpr (M::bytes > 16)
        if (len & 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), h);
            d += 16;
        }
    const std::uint64_t q = static_cast<std::uint64_t>(_mm_cvtsi128_si64(h));
    if (len & 8) { std::memcpy(d, &q, 8); d += 8; }
    if (len & 4) { std::memcpy(d, &q, 4); d += 4; }
    if (len & 2) { std::memcpy(d, &q, 2); d += 2; }
    if (len & 1) std::memcpy(d, &q, 1);
}

// The pattern v over len bytes at d (d in phase with the pattern); from
// `backwardFrom` bytes on (after the head) the blocks run from the end.
template <class M>
inline void storePattern(unsigned char* d, std::int64_t len, typename M::V v, std::int64_t backwardFrom) {
    if (len < 256) {
        storeTail<M>(d, len, v);
        return;
    }
    if (const std::uintptr_t mis = addr(d) % M::bytes) {
        M::storeu(d, v);
        d += M::bytes - mis;
        len -= static_cast<std::int64_t>(M::bytes - mis);
    }
    if (len >= backwardFrom) {
        // The last 64 bytes first when the length is no multiple of 64, then
        // 64-byte blocks of aligned 16-byte stores from the end.
        if (len % 64) {
            M::storeu(d + len - 32, v);
            M::storeu(d + len - 64, v);
            len -= len % 64;
        }
        const __m128i h = M::low(v);
        for (std::int64_t end = len; end > 0; end -= 64)
            for (int o = 16; o <= 64; o += 16) _mm_store_si128(reinterpret_cast<__m128i*>(d + end - o), h);
        return;
    }
    for (; len >= 256; len -= 256, d += 256)
        for (int o = 0; o < 256; o += M::bytes) M::store(d + o, v);
    if (len) storeTail<M>(d, len, v);
}

template <class M>
inline void* zeroSmall(void* dst, std::int64_t len) {
    // Zero fills never take the backward blocks.
    storePattern<M>(static_cast<unsigned char*>(dst), len, M::zero(), INT64_MAX);
    return dst;
}

// One string store of len zero bytes (the direction flag is clear at every
// call by the calling convention).
inline void zeroString(void* dst, std::int64_t len) {
    void* d = dst;
    std::uint64_t n = static_cast<std::uint64_t>(len);
    __asm__ volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(0) : "memory");
}

template <class M>
inline void* zeroAny(void* dst, std::int64_t len) {
    if (len <= 0x8000)
        zeroSmall<M>(dst, len);
    else
        zeroString(dst, len);
    return dst;
}

// 64-byte blocks of four 16-byte moves with aligned stores, from the end down
// to d (len a multiple of 64).
template <bool AlignedLoads>
inline void copyBlocksDown(const unsigned char* s, unsigned char* d, std::int64_t len) {
    for (std::int64_t end = len; end > 0; end -= 64)
        for (int o = 16; o <= 64; o += 16) {
            const __m128i x = AlignedLoads ? _mm_load_si128(reinterpret_cast<const __m128i*>(s + end - o))
                                           : _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + end - o));
            _mm_store_si128(reinterpret_cast<__m128i*>(d + end - o), x);
        }
}

template <class M>
inline void* copySmall(const void* src, void* dst, std::int64_t len) {
    const auto* s = static_cast<const unsigned char*>(src);
    auto* d = static_cast<unsigned char*>(dst);
    if (len < 256) {
        copyTail<M>(s, d, len);
        return dst;
    }
    if (const std::uintptr_t mis = addr(d) % M::bytes) {
        M::storeu(d, M::loadu(s));
        const std::uintptr_t skip = M::bytes - mis;
        s += skip;
        d += skip;
        len -= static_cast<std::int64_t>(skip);
    }
    if (len >= 0x4000) {
        // Backward: the last 64 bytes first when the length is no multiple
        // of 64, then 64-byte blocks from the end.
        if (len % 64) {
            M::storeu(d + len - 32, M::loadu(s + len - 32));
            M::storeu(d + len - 64, M::loadu(s + len - 64));
            len -= len % 64;
        }
        if (addr(s) % M::bytes == 0)
            copyBlocksDown<true>(s, d, len);
        else
            copyBlocksDown<false>(s, d, len);
        return dst;
    }
    if (addr(s) % M::bytes == 0) {
        for (; len >= 256; len -= 256, s += 256, d += 256)
            for (int o = 0; o < 256; o += M::bytes) M::store(d + o, M::load(s + o));
    } else if (addr(s) % 16 == 0) {
        for (; len >= 256; len -= 256, s += 256, d += 256)
            for (int o = 0; o < 256; o += M::bytes) M::store(d + o, M::loadu(s + o));
    } else {
        for (; len >= 64; len -= 64, s += 64, d += 64)
            for (int o = 0; o < 64; o += 16)
                _mm_store_si128(reinterpret_cast<__m128i*>(d + o),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + o)));
    }
    if (len) copyTail<M>(s, d, len);
    return dst;
}

template <class T>
inline void stringMove(const unsigned char*& s, unsigned char*& d, std::uint64_t n) {
    if constexpr (sizeof(T) == 8)
        __asm__ volatile("rep movsq" : "+S"(s), "+D"(d), "+c"(n) : : "memory");
    else if constexpr (sizeof(T) == 4)
        __asm__ volatile("rep movsl" : "+S"(s), "+D"(d), "+c"(n) : : "memory");
    else if constexpr (sizeof(T) == 2)
        __asm__ volatile("rep movsw" : "+S"(s), "+D"(d), "+c"(n) : : "memory");
    else
        __asm__ volatile("rep movsb" : "+S"(s), "+D"(d), "+c"(n) : : "memory");
}

// String moves in units of U bytes: a head of 1, 2 and 4 bytes brings d (and
// with it s) to a multiple of U, then the whole units, then 4, 2, 1 bytes.
template <int U>
inline void copyStringUnits(const unsigned char* s, unsigned char* d, std::int64_t len) {
    using T = std::conditional_t<U == 8, std::uint64_t, std::conditional_t<U == 4, std::uint32_t, std::uint16_t>>;
    const std::int64_t head = static_cast<std::int64_t>((U - addr(d) % U) % U);
    if (head & 1) { *d++ = *s++; }
    if (head & 2) { moveScalar<2>(s, d); s += 2; d += 2; }
    if (head & 4) { moveScalar<4>(s, d); s += 4; d += 4; }
    len -= head;
    stringMove<T>(s, d, static_cast<std::uint64_t>(len / U));
    const std::int64_t rest = len % U;
    if (rest & 4) { moveScalar<4>(s, d); s += 4; d += 4; }
    if (rest & 2) { moveScalar<2>(s, d); s += 2; d += 2; }
    if (rest & 1) *d = *s;
}

inline void copyString(const void* src, void* dst, std::int64_t len) {
    const auto* s = static_cast<const unsigned char*>(src);
    auto* d = static_cast<unsigned char*>(dst);
    const std::uintptr_t x = (addr(s) ^ addr(d)) % 8;
    if (x == 0)
        copyStringUnits<8>(s, d, len);
    else if (x % 4 == 0)
        copyStringUnits<4>(s, d, len);
    else if (x % 2 == 0)
        copyStringUnits<2>(s, d, len);
    else
        stringMove<unsigned char>(s, d, static_cast<std::uint64_t>(len));
}

template <class M>
inline void copyNonTemporal(const void* src, void* dst, std::int64_t len) {
    const auto* s = static_cast<const unsigned char*>(src);
    auto* d = static_cast<unsigned char*>(dst);
    std::int64_t o = 0;
    do {
        for (int h = 0; h < 64; h += M::bytes) M::stream(d + o + h, M::loadu(s + o + h));
        o += 64;
    } while (o < len);
}

template <class M>
inline void copyBackward(const void* src, void* dst, std::int64_t len) {
    const auto* s = static_cast<const unsigned char*>(src);
    auto* d = static_cast<unsigned char*>(dst);
    std::int64_t end = len;
    do {
        for (int h = M::bytes; h <= 64; h += M::bytes) M::store(d + end - h, M::loadu(s + end - h));
        end -= 64;
    } while (end > 0);
}

template <class M>
inline void* copyStreaming(const void* src, void* dst, std::int64_t len) {
    if (len <= 0x7fff) return copySmall<M>(src, dst, len);
    const auto* s = static_cast<const unsigned char*>(src);
    auto* d = static_cast<unsigned char*>(dst);
    int cache = 0;
    if (len >= 0x400001 && largestCacheBytes(&cache) == 0 && len >= cache / 2) {
        if (const std::uintptr_t mis = addr(d) % 64) {
            const std::int64_t head = static_cast<std::int64_t>(64 - mis);
            copySmall<M>(s, d, head);
            s += head;
            d += head;
            len -= head;
        }
        if (len >= 64) copyNonTemporal<M>(s, d, len & ~std::int64_t(63));
        if (len % 64) copySmall<M>(s + (len & ~std::int64_t(63)), d + (len & ~std::int64_t(63)), len % 64);
        _mm_sfence();
        return dst;
    }
    const std::uint32_t delta = static_cast<std::uint32_t>(addr(d) % 4096) - static_cast<std::uint32_t>(addr(s) % 4096);
    if (delta >= 160) {
        copyString(s, d, len);
        return dst;
    }
    // The destination lies just above the source in its page: from the end,
    // the tail first so that the block stores fall on 64-byte boundaries.
    const std::int64_t t = static_cast<std::int64_t>((addr(d) + static_cast<std::uintptr_t>(len)) % 64);
    if (t) copySmall<M>(s + len - t, d + len - t, t);
    const std::int64_t r = len - t, h = r % 64;
    if (r - h > 0) copyBackward<M>(s + h, d + h, r - h);
    if (h) copySmall<M>(s, d, h);
    return dst;
}

// Whether [s, s + len) and [d, d + len) share a byte.
inline bool overlapping(const void* s, const void* d, std::int64_t len) {
    const std::uintptr_t a = addr(s), b = addr(d), n = static_cast<std::uintptr_t>(len);
    return a < b + n && b < a + n;
}

template <class M>
inline void* fillValue(void* dst, std::int64_t bytes, typename M::V v, int elementBytes, std::uint32_t value) {
    auto* d = static_cast<unsigned char*>(dst);
    if (addr(d) % static_cast<std::uintptr_t>(elementBytes)) {
        for (std::int64_t o = 0; o < bytes; o += elementBytes) std::memcpy(d + o, &value, elementBytes);
        return dst;
    }
    storePattern<M>(d, bytes, v, 0x8000);
    return dst;
}

}  // namespace bytemem

// The AVX2, AVX-512 and APX routines all move 256 bits at a time.
using ByteMovesOfVariant = bytemem::ByteMoves<32>;

int zeroBytesChecked(void* dst, int len) {
    if (!dst) return STATUS_NULL_POINTER;
    if (len < 1) return STATUS_BAD_LENGTH;
    bytemem::zeroAny<ByteMovesOfVariant>(dst, len);
    return STATUS_OK;
}
void* zeroBytes(void* dst, int len) { return bytemem::zeroAny<ByteMovesOfVariant>(dst, len); }
void* zeroBytesSmall(void* dst, int len) { return bytemem::zeroSmall<ByteMovesOfVariant>(dst, len); }
void zeroBytesLarge(void* dst, int len) { bytemem::zeroString(dst, len); }

int zeroFloatsChecked(float* dst, int count) {
    if (!dst) return STATUS_NULL_POINTER;
    if (count < 1) return STATUS_BAD_LENGTH;
    const std::int64_t bytes = std::int64_t(4) * count;
    if (bytes <= 0x200000)
        bytemem::zeroSmall<ByteMovesOfVariant>(dst, bytes);
    else
        bytemem::zeroString(dst, bytes);
    return STATUS_OK;
}

int copyBytesChecked(const void* src, void* dst, int len) {
    if (!src || !dst) return STATUS_NULL_POINTER;
    if (len < 1) return STATUS_BAD_LENGTH;
    if (bytemem::overlapping(src, dst, len))
        std::memmove(dst, src, static_cast<std::size_t>(len));
    else if (len > 0x7fff)
        bytemem::copyStreaming<ByteMovesOfVariant>(src, dst, len);
    else
        bytemem::copySmall<ByteMovesOfVariant>(src, dst, len);
    return STATUS_OK;
}
void* byteCopyStreaming(const void* src, void* dst, std::int64_t len) {
    return bytemem::copyStreaming<ByteMovesOfVariant>(src, dst, len);
}
void* copyBytesSmall(const void* src, void* dst, std::int64_t len) {
    return bytemem::copySmall<ByteMovesOfVariant>(src, dst, len);
}
void copyBytesLarge(const void* src, void* dst, std::int64_t len) { bytemem::copyString(src, dst, len); }
void copyBytesNonTemporal(const void* src, void* dst, std::int64_t len) {
    bytemem::copyNonTemporal<ByteMovesOfVariant>(src, dst, len);
}
void copyBytesBackward(const void* src, void* dst, std::int64_t len) {
    bytemem::copyBackward<ByteMovesOfVariant>(src, dst, len);
}

void* fillInt32(std::uint32_t value, void* dst, int count) {
    return bytemem::fillValue<ByteMovesOfVariant>(dst, std::int64_t(4) * count, ByteMovesOfVariant::fill32(value), 4,
                                                  value);
}
void* fillInt16(std::uint16_t value, void* dst, int count) {
    return bytemem::fillValue<ByteMovesOfVariant>(dst, std::int64_t(2) * count, ByteMovesOfVariant::fill16(value), 2,
                                                  value);
}

}  // namespace FPS_VARIANT
}  // namespace fps
