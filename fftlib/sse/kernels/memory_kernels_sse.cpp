// Zero fill and copy of the SSE variant.
//
// Both keep medium buffers in the cache and switch to non-temporal stores only
// for large requests measured against the processor's cache size.  The copy
// picks its direction so that loads do not alias the stores just made at the
// same 4 KB page offset.
#include "sse/kernels/memory_kernels_sse.h"

#include <immintrin.h>

#include <cstring>

#include "core/cpu_features.h"
#include "fps/fps.h"

namespace fps {
namespace sse {

namespace {

// The kernels know caches of 512 KB and more: the rows of the library's
// descriptor table down to that size.
constexpr std::uint32_t kSmallestDescribedCache = 512 * 1024;

// Null means the processor is asked; otherwise this function supplies the size. It is a plain
// pointer without synchronisation, so change it only while no other thread is in a kernel.
int (*cacheSizeSource)() = nullptr;

int cacheSize() { return cacheSizeSource ? cacheSizeSource() : cacheSizeFromDescriptors_sse(); }

// Going through memcpy lets these stores hit an address of any alignment, which the overlapping
// second store of zeroTail needs.
inline void store8(unsigned char* p, std::uint64_t v) { std::memcpy(p, &v, 8); }
inline void store4(unsigned char* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// Zero of fewer than 16 bytes.
inline void zeroTail(unsigned char* d, std::uint32_t len) {
    // Two fixed-size stores cover a whole range of lengths by overlapping in the middle: 13 bytes
    // are written as 0 to 7 and 5 to 12, 5 bytes as 0 to 3 and 1 to 4. With len below the store
    // size the second one would start before d, hence the tests.
    if (len >= 8) {
        store8(d, 0);
        store8(d + len - 8, 0);
    } else if (len >= 4) {
        store4(d, 0);
        store4(d + len - 4, 0);
    } else {
        for (std::uint32_t i = 0; i < len; ++i) d[i] = 0;
    }
}

// Copy of fewer than 64 bytes.
inline void copySmall(const unsigned char* s, unsigned char* d, std::uint32_t len) {
    std::uint32_t o = 0;
    // The set bits of len pick the pieces: 45 is 32 + 8 + 4 + 1, so o goes 32, 40, 44 and byte 44
    // is left to the last loop. A length of 0 copies nothing.
    for (std::uint32_t chunk = 32; chunk >= 8; chunk >>= 1) {
        if (len & chunk) {
            for (std::uint32_t i = 0; i < chunk; i += 8) {
                std::uint64_t v;
                std::memcpy(&v, s + o + i, 8);
                std::memcpy(d + o + i, &v, 8);
            }
            o += chunk;
        }
    }
    if (len & 4) {
        std::uint32_t v;
        std::memcpy(&v, s + o, 4);
        std::memcpy(d + o, &v, 4);
        o += 4;
    }
    for (std::uint32_t i = len; i > o; --i) d[i - 1] = s[i - 1];
}

// d must be 16-byte aligned in both cases, and srcAligned may be true only when s is aligned too:
// the aligned loads and stores can fault otherwise.
inline void copy64Forward(const unsigned char* s, unsigned char* d, std::uint32_t blocks, bool srcAligned) {
    for (std::uint32_t b = 0; b < blocks; ++b, s += 64, d += 64) {
        __m128i x0, x1, x2, x3;
        if (srcAligned) {
            x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(s));
            x1 = _mm_load_si128(reinterpret_cast<const __m128i*>(s + 16));
            x2 = _mm_load_si128(reinterpret_cast<const __m128i*>(s + 32));
            x3 = _mm_load_si128(reinterpret_cast<const __m128i*>(s + 48));
        } else {
            x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
            x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
            x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(d), x0);
        _mm_store_si128(reinterpret_cast<__m128i*>(d + 16), x1);
        _mm_store_si128(reinterpret_cast<__m128i*>(d + 32), x2);
        _mm_store_si128(reinterpret_cast<__m128i*>(d + 48), x3);
    }
}

// Both pointers 16-byte aligned: forward or backward by the page-offset rule.
void copyAligned(const unsigned char* s, unsigned char* d, std::uint32_t len) {
    // A difference below -3936 is a small positive one that wrapped at the page end: offsets 32
    // and 4080 give -4048, which is 48 modulo 4096. With the source that little ahead, going
    // upwards keeps the loads in front of the stores.
    const long diff = static_cast<long>(reinterpret_cast<std::uintptr_t>(s) & 4095) -
                      static_cast<long>(reinterpret_cast<std::uintptr_t>(d) & 4095);
    const std::uint32_t blocks = len / 64, rest = len % 64;
    if ((diff > 0 && diff <= 160) || diff < -3936) {
        copy64Forward(s, d, blocks, true);
        copySmall(s + 64 * blocks, d + 64 * blocks, rest);
        return;
    }
    // Backward: the bytes beyond the last multiple of 64 first, then 64-byte
    // blocks downwards.
    copySmall(s + 64 * blocks, d + 64 * blocks, rest);
    for (std::uint32_t b = blocks; b-- > 0;) copy64Forward(s + 64 * b, d + 64 * b, 1, true);
}

// Works in two passes per chunk: the first reads one byte in every 64 to bring the source into the
// cache, the second streams it out. d must be 16-byte aligned for the streaming stores; s may lie
// anywhere.
void copyStreaming(const unsigned char* s, unsigned char* d, std::uint32_t len) {
    constexpr std::uint32_t kAhead = 256 * 1024;
    while (len >= 16) {
        // Chunks stay multiples of 16: 307205 bytes go as 262144 and 45056, and the last 5 fall to
        // copySmall.
        const std::uint32_t chunk = len >= kAhead ? kAhead : (len & ~15u);
        // Volatile keeps the compiler from dropping reads whose sum is not used.
        volatile unsigned char sink = 0;
        for (std::uint32_t i = 0; i < chunk; i += 64) sink = sink + s[i];
        for (std::uint32_t i = 0; i < chunk; i += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
        s += chunk;
        d += chunk;
        len -= chunk;
    }
    // Streaming stores are weakly ordered; the fence puts them before later stores, such as a flag
    // telling another thread that the data is ready.
    _mm_sfence();
    copySmall(s, d, len);
}

bool wantsStreamingCopy(std::uint32_t len) {
    if (len < 0x100000) return false;
    const int cache = cacheSize();
    // An unknown size (-1) must be caught before the cast makes it a huge unsigned number; it
    // means no streaming. With an 8 MB cache, streaming starts at 4 MB.
    return cache > 0 && len >= static_cast<std::uint32_t>(cache) / 2;
}

}  // namespace

int cacheSizeFromDescriptors_sse() {
    if (!isReferenceVendor()) return -1;
    return describedCacheBytes(cacheDescriptorTable, kSmallestDescribedCache);
}

void setCacheSizeSourceForTesting(int (*source)()) { cacheSizeSource = source; }

// The length must not be negative, since the cast would turn it into a huge one; the wrappers
// refuse such counts first.
void* zeroBytesAsm_sse(void* dst, std::int32_t len32) {
    unsigned char* d = static_cast<unsigned char*>(dst);
    std::uint32_t len = static_cast<std::uint32_t>(len32);
    if (len < 16) {
        zeroTail(d, len);
        return dst;
    }
    // The bits of mis name the stores that reach a 16-byte boundary, smallest first so that each
    // is itself aligned: an address ending in 3 gives 13, written as 1, 4 and 8 bytes. As len is
    // at least 16 here, mis cannot exceed it.
    const std::uint32_t mis = (16 - (reinterpret_cast<std::uintptr_t>(d) & 15)) & 15;
    if (mis & 1) { *d = 0; d += 1; }
    if (mis & 2) { std::memset(d, 0, 2); d += 2; }
    if (mis & 4) { store4(d, 0); d += 4; }
    if (mis & 8) { store8(d, 0); d += 8; }
    len -= mis;
    const __m128 z = _mm_setzero_ps();
    float* f = reinterpret_cast<float*>(d);
    // The cache size is asked for only above 512 KB, which spares smaller fills the query. After
    // streaming, fewer than 64 bytes remain for the loops below.
    if (len > 0x80000) {
        const int cache = cacheSize();
        if (cache > 0 && len >= static_cast<std::uint32_t>(cache)) {
            for (; len >= 64; len -= 64, f += 16) {
                _mm_stream_ps(f, z);
                _mm_stream_ps(f + 4, z);
                _mm_stream_ps(f + 8, z);
                _mm_stream_ps(f + 12, z);
            }
            _mm_sfence();
        }
    }
    for (; len >= 64; len -= 64, f += 16) {
        _mm_store_ps(f, z);
        _mm_store_ps(f + 4, z);
        _mm_store_ps(f + 8, z);
        _mm_store_ps(f + 12, z);
    }
    for (; len >= 16; len -= 16, f += 4) _mm_store_ps(f, z);
    zeroTail(reinterpret_cast<unsigned char*>(f), len);
    return dst;
}

void* copyBytesAsm_sse(const void* src, void* dst, std::uint32_t len) {
    const unsigned char* s = static_cast<const unsigned char*>(src);
    unsigned char* d = static_cast<unsigned char*>(dst);
    if (len < 64) {
        copySmall(s, d, len);
        return dst;
    }
    const std::uintptr_t dmis = reinterpret_cast<std::uintptr_t>(d) & 15;
    if (dmis != 0) {
        // The first 16 bytes are stored unaligned, then both pointers advance only to the next
        // boundary of d. With d ending in 5 that is 11 bytes, and bytes 11 to 15 are simply
        // written again.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
        const std::uint32_t adv = static_cast<std::uint32_t>(16 - dmis);
        s += adv;
        d += adv;
        len -= adv;
        if (len < 64) {
            copySmall(s, d, len);
            return dst;
        }
        if ((reinterpret_cast<std::uintptr_t>(s) & 15) == 0) {
            copyAligned(s, d, len);
            return dst;
        }
    }
    if (wantsStreamingCopy(len)) {
        copyStreaming(s, d, len);
        return dst;
    }
    if ((reinterpret_cast<std::uintptr_t>(s) & 15) == 0) {
        copyAligned(s, d, len);
        return dst;
    }
    const std::uint32_t blocks = len / 64;
    copy64Forward(s, d, blocks, false);
    copySmall(s + 64 * blocks, d + 64 * blocks, len % 64);
    return dst;
}

int zeroBytes_sse(void* p, int n) {
    if (!p) return STATUS_NULL_POINTER;
    if (n <= 0) return STATUS_BAD_LENGTH;
    zeroBytesAsm_sse(p, n);
    return STATUS_OK;
}

int zeroFloats_sse(float* data, int n) {
    if (!data) return STATUS_NULL_POINTER;
    if (n <= 0) return STATUS_BAD_LENGTH;
    // 4n bytes; counts above 2^29 floats go in pieces to stay in range.
    std::int64_t left = n;
    unsigned char* p = reinterpret_cast<unsigned char*>(data);
    while (left > 0) {
        // A piece of 2^28 floats is 2^30 bytes, which fits the signed 32-bit length; 600000000
        // floats go as two such pieces and one of 63129088.
        const std::int64_t piece = left > (1 << 28) ? (1 << 28) : left;
        zeroBytesAsm_sse(p, static_cast<std::int32_t>(4 * piece));
        p += 4 * piece;
        left -= piece;
    }
    return STATUS_OK;
}

int copyBytes_sse(const void* src, void* dst, int n) {
    if (!src || !dst) return STATUS_NULL_POINTER;
    if (n < 1) return STATUS_BAD_LENGTH;
    copyBytesAsm_sse(src, dst, static_cast<std::uint32_t>(n));
    return STATUS_OK;
}

}  // namespace sse
}  // namespace fps
