// Sample rings and aligned vectors: the containers every signal, frame and
// spectrum of the engine lives in.
#pragma once

#include <complex>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/windows.h"

namespace lurvanto {

class SignalRingBuffer;

// Calls f(slot, offset, len) for the one or two runs that cover `n` slots of a
// circular store of `capacity` slots starting at slot `start` (start <
// capacity, n <= capacity): first min(n, capacity - start) slots from start,
// then the rest from slot 0.  `offset` is the run's position within the n.
template <typename F>
inline void for_each_wrapped_run(int start, int n, int capacity, F&& f) {
    if (n <= 0) return;
    const int first = (n < capacity - start) ? n : capacity - start;
    f(start, 0, first);
    if (n > first) f(0, first, n - first);
}

// Slot `start + n` of a circular store, wrapped once.
inline int wrap_once(int index, int capacity) { return index >= capacity ? index - capacity : index; }

// A capacity, a length and 32-byte aligned storage.  Storage is replaced only
// when a resize asks for a different capacity; the length is set by whoever
// fills the vector.  A vector may instead view storage it does not own (see
// view()) until its next resize or release.
template <typename T>
class AlignedVector {
public:
    int capacity = 0;
    int length = 0;
    T* data = nullptr;

    AlignedVector() = default;
    AlignedVector(const AlignedVector&) = delete;
    AlignedVector& operator=(const AlignedVector&) = delete;
    AlignedVector(AlignedVector&& other) noexcept
        : capacity(other.capacity), length(other.length), data(other.data), borrowed(other.borrowed) {
        other.capacity = other.length = 0;
        other.data = nullptr;
        other.borrowed = false;
    }
    AlignedVector& operator=(AlignedVector&& other) noexcept {
        if (this != &other) {
            release();
            capacity = other.capacity;
            length = other.length;
            data = other.data;
            borrowed = other.borrowed;
            other.capacity = other.length = 0;
            other.data = nullptr;
            other.borrowed = false;
        }
        return *this;
    }
    ~AlignedVector() { release(); }

    // New storage of n elements when n differs from the capacity (none for
    // n = 0); the length is 0 afterwards in every case.  A negative n, or one
    // whose byte size cannot be allocated, throws std::bad_alloc and leaves the
    // vector empty.
    void resize(int n) {
        if (n != capacity || borrowed) {
            free_storage();
            if (n < 0) throw std::bad_alloc();
            if (n > 0) {
                data = static_cast<T*>(::operator new(static_cast<std::size_t>(n) * sizeof(T),
                                                      std::align_val_t{64}));
                capacity = n;
            }
        }
        length = 0;
    }

    // resize(n), then length n: for a vector its owner fills to the end.
    void resize_with_length(int n) {
        resize(n);
        length = n;
    }

    void release() {
        free_storage();
        length = 0;
    }

    // Capacity and length n over the n elements at p, which the caller owns and keeps
    // alive while the vector views them; the vector's own storage is freed.
    void view(T* p, int n) {
        free_storage();
        data = p;
        capacity = length = n;
        borrowed = true;
    }

    T& operator[](int i) { return data[i]; }
    const T& operator[](int i) const { return data[i]; }
    T* begin() { return data; }
    T* end() { return data + length; }
    const T* begin() const { return data; }
    const T* end() const { return data + length; }

    // Length := the ring's count, then its samples oldest first.  No lock; the
    // capacity must hold the ring's count.
    void assign_from_ring(const SignalRingBuffer& ring)
        requires std::same_as<T, float>;

    // Length := n and, for n > 0, a unit-sum Hamming window of n points.  The
    // capacity must already hold n.
    void set_hamming_window(int n)
        requires std::same_as<T, float>
    {
        length = n;
        if (n > 0) hamming_window_unit_sum(data, n);
    }

private:
    bool borrowed = false;  // data is a view (see view())

    void free_storage() {
        if (data && !borrowed) ::operator delete(data, std::align_val_t{64});
        data = nullptr;
        capacity = 0;
        borrowed = false;
    }
};

using AlignedFloatVector = AlignedVector<float>;
using AlignedIntVector = AlignedVector<std::int32_t>;
using AlignedComplexVector = AlignedVector<std::complex<float>>;

// A fixed-capacity circular buffer of float samples with its own mutex.  It
// never grows: writers keep count + n <= capacity.  Sample i (0 = oldest) lives
// at slot (read_index + i) mod capacity and may be read in place without the
// lock (see at()).  A mirrored ring also keeps slot s at data[capacity + s], so
// that any run of up to `capacity` samples is contiguous (see contiguous()); its
// samples are written only through the operations below (not through at() or
// for_each_run), which keep both copies.
class SignalRingBuffer {
public:
    std::mutex mutex;
    int capacity = 0;
    int count = 0;
    float* data = nullptr;
    int read_index = 0;
    int write_index = 0;
    bool growable = false;  // rings of this system never grow
    bool mirrored = false;

    SignalRingBuffer() = default;
    SignalRingBuffer(const SignalRingBuffer&) = delete;
    SignalRingBuffer& operator=(const SignalRingBuffer&) = delete;
    ~SignalRingBuffer() { release(); }

    // Locked operations.
    // New storage when n (or the mirroring) differs from the ring's; empties the ring.
    void reset(int n, bool mirror = false);
    void release();      // frees the storage; the ring is empty with capacity 0
    void clear();        // empties the ring, keeps the storage
    void push(float v);
    void push_value(float v, int n);                            // n copies of v
    void push_from(const SignalRingBuffer& source, int offset, int n);  // source not locked
    void push_block(const float* values, int n);                // n values in order
    void pop(int n);
    // Copies n samples starting at sample `offset` into dst, under the lock.
    void copy_out(float* dst, int offset, int n);

    // Lock-free operations.
    SignalRingBuffer& overlap_add(const AlignedFloatVector& v);  // sample i += v[i]
    // Sample offset + i += v[i] for i < n (within the capacity).
    SignalRingBuffer& overlap_add(const float* v, int offset, int n);
    void divide_by(const SignalRingBuffer& other, int n);       // sample i /= other's i

    int free_room() const { return capacity - count; }
    // Slot of sample i (0 <= i < capacity).
    int slot(int i) const { return wrap_once(read_index + i, capacity); }
    float& at(int i) { return data[slot(i)]; }
    float at(int i) const { return data[slot(i)]; }
    // Samples first, first + 1, ... in place, one after the other: up to
    // capacity - first of them in a mirrored ring, else up to the storage's end.
    const float* contiguous(int first) const { return data + slot(first); }

    // Calls f(pointer, offset, len) for the runs of storage holding samples
    // [first, first + n) of the ring.
    template <typename F>
    void for_each_run(int first, int n, F&& f) const {
        if (n <= 0 || capacity <= 0) return;
        const float* storage = data;
        for_each_wrapped_run(slot(first), n, capacity,
                             [&](int s, int off, int len) { f(storage + s, off, len); });
    }
    template <typename F>
    void for_each_run(int first, int n, F&& f) {
        if (n <= 0 || capacity <= 0) return;
        for_each_wrapped_run(slot(first), n, capacity,
                             [&](int s, int off, int len) { f(data + s, off, len); });
    }

private:
    // Copies slots [s, s + n) to their mirror (a mirrored ring).
    void mirror(int s, int n) {
        if (mirrored && n > 0) std::memcpy(data + capacity + s, data + s, static_cast<std::size_t>(n) * sizeof(float));
    }
    void advance_write(int n) {
        write_index = wrap_once(write_index + n, capacity);
        count += n;
    }
};

template <typename T>
inline void AlignedVector<T>::assign_from_ring(const SignalRingBuffer& ring)
    requires std::same_as<T, float>
{
    length = ring.count;
    ring.for_each_run(0, ring.count, [&](const float* p, int off, int len) {
        std::memcpy(data + off, p, static_cast<std::size_t>(len) * sizeof(float));
    });
}

}  // namespace lurvanto
