// Caller memory with guard bytes, and the three sizes of a size query, for the
// tests of plans that live in caller memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace widetest {

// A block of exactly `size` bytes starting `misalign` bytes after a 64-byte
// boundary, with guard bytes on both sides that must stay untouched.
class GuardedBlock {
public:
    static constexpr std::size_t kGuard = 128;
    static constexpr unsigned char kPattern = 0xA5;

    GuardedBlock(std::size_t size, std::size_t misalign) : size_(size) {
        total_ = kGuard + misalign + size + kGuard;
        raw_ = static_cast<unsigned char*>(std::aligned_alloc(64, ((total_ + 63) & ~std::size_t(63))));
        std::memset(raw_, kPattern, total_);
        data_ = raw_ + kGuard + misalign;
    }
    ~GuardedBlock() { std::free(raw_); }
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;

    unsigned char* data() { return size_ ? data_ : nullptr; }
    // Index of the first changed guard byte, or -1.
    long firstTouchedGuard() const {
        for (unsigned char* p = raw_; p < data_; ++p)
            if (*p != kPattern) return long(p - raw_);
        for (unsigned char* p = data_ + size_; p < raw_ + total_; ++p)
            if (*p != kPattern) return long(p - raw_);
        return -1;
    }

private:
    std::size_t size_, total_;
    unsigned char* raw_;
    unsigned char* data_;
};

struct Sizes {
    int spec = -7, init = -7, work = -7;
};

}  // namespace widetest
