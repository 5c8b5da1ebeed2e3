/*
 * Implements a fixed-capacity ring of samples whose pushes throw when room is short rather than
 * overwrite unread samples. Transfers are cut into runs that stop at the end of the storage, and
 * in a mirrored ring each written run is repeated one capacity higher, so that a window crossing
 * the end can still be read in one piece. Pushing, popping and resetting hold the ring's mutex;
 * overlap_add and divide_by take no lock and change samples in place without moving the indices.
 */
#include "engine/ring_buffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/bin_loops.h"

namespace lurvanto {

namespace {

// Writers never grow a ring; a request beyond the free room would run off the
// storage, so it is refused before anything is written.
void check_room(const SignalRingBuffer& ring, int n) {
    if (n > ring.capacity - ring.count)
        throw std::length_error("SignalRingBuffer: write beyond the ring's capacity");
}

}  // namespace

void SignalRingBuffer::reset(int n, bool mirror) {
    std::lock_guard<std::mutex> lock(mutex);
    if (n != capacity || mirror != mirrored) {
        // The fields go back to empty before allocating, so a throwing new leaves a valid ring of
        // capacity 0. When size and mirroring are unchanged, the storage is kept and its old
        // samples are not zeroed.
        delete[] data;
        data = nullptr;
        capacity = 0;
        mirrored = false;
        count = read_index = write_index = 0;
        if (n < 0) throw std::bad_alloc();
        data = new float[static_cast<std::size_t>(n) * (mirror ? 2 : 1)];
        capacity = n;
        mirrored = mirror;
    }
    read_index = write_index = count = 0;
}

// The ring goes back to the state of a new ring: a reset after it must allocate,
// whatever capacity it asks for.
void SignalRingBuffer::release() {
    std::lock_guard<std::mutex> lock(mutex);
    delete[] data;
    data = nullptr;
    capacity = count = read_index = write_index = 0;
    mirrored = false;
}

void SignalRingBuffer::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    read_index = write_index = count = 0;
}

void SignalRingBuffer::push(float v) {
    std::lock_guard<std::mutex> lock(mutex);
    check_room(*this, 1);
    data[write_index] = v;
    mirror(write_index, 1);
    advance_write(1);
}

void SignalRingBuffer::push_value(float v, int n) {
    if (n <= 0) return;
    std::lock_guard<std::mutex> lock(mutex);
    check_room(*this, n);
    for_each_wrapped_run(write_index, n, capacity,
                         [&](int s, int, int len) {
                             std::fill_n(data + s, len, v);
                             if (mirrored) std::fill_n(data + capacity + s, len, v);
                         });
    advance_write(n);
}

void SignalRingBuffer::push_from(const SignalRingBuffer& source, int offset, int n) {
    if (source.count == 0 || n <= 0 || offset < 0 || offset >= source.count) return;
    // A request past the source's samples is cut short: offset 5 and n = 10 on a count of 8 copy
    // 3.
    const int k = std::min(n, source.count - offset);
    std::lock_guard<std::mutex> lock(mutex);
    check_room(*this, k);
    // Split the source run, and each piece of it at the destination's end.
    source.for_each_run(offset, k, [&](const float* src, int off, int len) {
        // One wrap is enough, as off stays below the capacity: with capacity 8 and write_index 6,
        // off 3 lands in slot 1.
        const int dst_start = wrap_once(write_index + off, capacity);
        for_each_wrapped_run(dst_start, len, capacity, [&](int s, int o, int l) {
            std::memmove(data + s, src + o, static_cast<std::size_t>(l) * sizeof(float));
            mirror(s, l);
        });
    });
    advance_write(k);
}

void SignalRingBuffer::push_block(const float* values, int n) {
    if (n <= 0) return;
    std::lock_guard<std::mutex> lock(mutex);
    check_room(*this, n);
    for_each_wrapped_run(write_index, n, capacity, [&](int s, int off, int len) {
        std::memcpy(data + s, values + off, static_cast<std::size_t>(len) * sizeof(float));
        mirror(s, len);
    });
    advance_write(n);
}

void SignalRingBuffer::pop(int n) {
    if (n <= 0) return;
    std::lock_guard<std::mutex> lock(mutex);
    if (n < count) {
        read_index = wrap_once(read_index + n, capacity);
        count -= n;
    } else {
        // Taking everything, or asking for more than is held, also rewinds the ring to slot 0.
        read_index = write_index = count = 0;
    }
}

void SignalRingBuffer::copy_out(float* dst, int offset, int n) {
    std::lock_guard<std::mutex> lock(mutex);
    if (offset < 0 || n <= 0 || offset >= count) return;
    n = std::min(n, count - offset);
    for_each_run(offset, n, [&](const float* src, int off, int len) {
        std::memcpy(dst + off, src, static_cast<std::size_t>(len) * sizeof(float));
    });
}

SignalRingBuffer& SignalRingBuffer::overlap_add(const AlignedFloatVector& v) {
    if (v.length <= 0 || capacity <= 0) return *this;
    // Bounded by the capacity, not the count, so the caller must keep zeros queued for the frame
    // to add to, as the engine does; the part of v longer than the ring is left out.
    for_each_wrapped_run(read_index, std::min(v.length, capacity), capacity,
                         [&](int s, int off, int len) {
                             bin_loops().accumulate(data + s, v.data + off, len);
                             mirror(s, len);
                         });
    return *this;
}

SignalRingBuffer& SignalRingBuffer::overlap_add(const float* v, int offset, int n) {
    if (offset < 0 || offset >= capacity) return *this;
    n = std::min(n, capacity - offset);
    if (n <= 0) return *this;
    // offset only places the samples in the ring; v already points at the first one to add.
    for_each_wrapped_run(slot(offset), n, capacity,
                         [&](int s, int off, int len) {
                             bin_loops().accumulate(data + s, v + off, len);
                             mirror(s, len);
                         });
    return *this;
}

void SignalRingBuffer::divide_by(const SignalRingBuffer& other, int n) {
    if (n <= 0) return;
    // Walk this ring's runs, and within each the other ring's runs.
    for_each_run(0, n, [&](const float*, int off, int len) {
        other.for_each_run(off, len, [&](const float* den, int o2, int l2) {
            // The rings are matched by logical offset, since their storage may wrap at different
            // places. Divisors are not checked for zero here; synthesize replaces tiny sums with 1
            // beforehand.
            const int s = slot(off + o2);
            float* num = data + s;
            for (int i = 0; i < l2; ++i) num[i] /= den[i];
            mirror(s, l2);
        });
    });
}

}  // namespace lurvanto
