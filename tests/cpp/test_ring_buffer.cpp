/*
 * Exercises the sample ring, the aligned vectors and the exponent of a loud signal. Most ring
 * tests first place the read index at a chosen slot, so that the contents wrap round the end of
 * the storage, and then compare slots or the oldest-first order with values worked out by hand. A
 * long random run repeats the ring operations on a double-ended queue and compares the two after
 * each step. The vector tests follow ownership, alignment and length through resizing, viewing and
 * moving. The exponent test plants peaks in a quiet signal at several ring positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <deque>
#include <random>
#include <stdexcept>
#include <vector>

#include "engine/loud_signal.h"
#include "engine/ring_buffer.h"
#include "ring_helpers.h"

using namespace lurvanto;

namespace {

// Puts a ring of capacity `cap` into the state read_index = `start`, holding
// the values `vals` (oldest first).
void prime(SignalRingBuffer& r, int cap, int start, const std::vector<float>& vals) {
    // The values must fit in the capacity, since a push to a full ring throws.
    r.reset(cap);
    // Both indices may be moved together only because the reset left the count at 0. Equal indices
    // also describe a full ring, and the count alone tells the two apart.
    r.read_index = r.write_index = start % cap;
    for (float v : vals) r.push(v);
    // A failure here leaves this helper only; the calling test carries on.
    ASSERT_EQ(r.read_index, start % cap);
}

TEST(SignalRingBuffer, NewRingIsEmptyWithoutStorage) {
    SignalRingBuffer r;
    EXPECT_EQ(r.capacity, 0);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.data, nullptr);
    EXPECT_EQ(r.read_index, 0);
    EXPECT_EQ(r.write_index, 0);
    EXPECT_FALSE(r.growable);
}

// The addition starts at the read index and changes samples in place, so count and read index stay
// as they were. Slot 0 is the third oldest sample: (0 - 6 + 8) % 8 + 1 = 3.
TEST(SignalRingBuffer, OverlapAddOnAFullWrappedRing) {
    SignalRingBuffer r;
    prime(r, 8, 6, {0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(r.write_index, 6);
    AlignedFloatVector ones;
    ones.resize_with_length(8);
    for (int i = 0; i < 8; ++i) ones[i] = float(i + 1);
    r.overlap_add(ones);
    // slot 6 gets v[0], slot 7 v[1], slot 0 v[2] ...
    for (int s = 0; s < 8; ++s) EXPECT_EQ(r.data[s], float((s - 6 + 8) % 8 + 1)) << s;
    EXPECT_EQ(r.count, 8);
    EXPECT_EQ(r.read_index, 6);
}

TEST(SignalRingBuffer, PushValueWrapsAtTheEnd) {
    SignalRingBuffer r;
    prime(r, 4, 2, {7.0f});  // read 2, write 3, count 1
    ASSERT_EQ(r.write_index, 3);
    // Slots 0 and 1 get a nonzero value first, so zeros found there later must come from the
    // wrapped part of the write. Three values from slot 3 fill slots 3, 0 and 1 and leave the
    // write index at (3 + 3) % 4 = 2, equal to the read index of a now full ring.
    r.data[0] = r.data[1] = 9.0f;
    r.push_value(0.0f, 3);
    EXPECT_EQ(r.write_index, 2);
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(r.data[3], 0.0f);
    EXPECT_EQ(r.data[0], 0.0f);
    EXPECT_EQ(r.data[1], 0.0f);
    EXPECT_EQ(r.data[2], 7.0f);
}

TEST(SignalRingBuffer, PushFromTakesWhatTheSourceHolds) {
    SignalRingBuffer src, dst;
    // The source occupies slots 3, 4, 0, 1, 2, so a copy from offset 0 of all five samples crosses
    // its wrap while one from offset 2 begins behind it.
    prime(src, 5, 3, {1, 2, 3, 4, 5});
    dst.reset(16);
    struct Case { int offset, n; std::vector<float> expect; };
    // The request is cut to what lies behind the offset: offset 2 with 10 asked leaves 5 - 2 = 3
    // samples. An offset equal to the count gives nothing and is no error.
    const Case cases[] = {
        {2, 10, {3, 4, 5}}, {0, 2, {1, 2}}, {4, 1, {5}}, {5, 3, {}}, {1, 0, {}}, {0, 5, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        dst.clear();
        dst.push_from(src, c.offset, c.n);
        EXPECT_EQ(ring_values(dst), c.expect) << c.offset << " " << c.n;
        EXPECT_EQ(ring_values(src), (std::vector<float>{1, 2, 3, 4, 5}));
    }
    SignalRingBuffer empty;
    dst.clear();
    dst.push_from(empty, 0, 4);
    EXPECT_EQ(dst.count, 0);
}

// Emptying a ring sends both indices back to 0 instead of advancing them; a plain advance from
// slot 4 by 3 in a ring of 6 would stop at slot 1. Asking for 8 samples when 3 are held is
// allowed.
TEST(SignalRingBuffer, PopOfCountOrMoreEmptiesWithIndicesAtZero) {
    for (int extra : {0, 5}) {
        SignalRingBuffer r;
        prime(r, 6, 4, {1, 2, 3});
        r.pop(3 + extra);
        EXPECT_EQ(r.count, 0);
        EXPECT_EQ(r.read_index, 0);
        EXPECT_EQ(r.write_index, 0);
    }
}

TEST(SignalRingBuffer, ResetToTheSameCapacityKeepsStorageAndEmpties) {
    SignalRingBuffer r;
    prime(r, 6, 2, {1, 2, 3});
    float* before = r.data;
    r.reset(6);
    EXPECT_EQ(r.data, before);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.read_index, 0);
    EXPECT_EQ(r.write_index, 0);
    EXPECT_EQ(r.data[2], 1.0f);  // old contents stay in memory
    r.reset(9);
    EXPECT_EQ(r.capacity, 9);
    // A negative capacity fails after the earlier storage has been given up, so the ring is left
    // empty with a null pointer and not with its former samples.
    EXPECT_THROW(r.reset(-1), std::bad_alloc);
    EXPECT_EQ(r.data, nullptr);
    EXPECT_EQ(r.count, 0);
}

// A released ring is a new ring again: the next reset allocates, even to the
// capacity it had, and pushes land in that storage.
TEST(SignalRingBuffer, ReleaseThenResetToTheSameCapacityAllocates) {
    SignalRingBuffer r;
    prime(r, 5, 3, {1, 2});
    r.release();
    EXPECT_EQ(r.data, nullptr);
    EXPECT_EQ(r.capacity, 0);
    EXPECT_EQ(r.count, 0);
    // With capacity 0 there is no room, so the push is refused by the same length check as on a
    // full ring.
    EXPECT_THROW(r.push(1.0f), std::length_error);
    r.reset(5);
    ASSERT_NE(r.data, nullptr);
    for (float v : {7.0f, 8.0f, 9.0f}) r.push(v);
    EXPECT_EQ(ring_values(r), (std::vector<float>{7, 8, 9}));
}

// Room is left for one sample and each refused call brings two. A refused write must store nothing
// at all, not the part that would have fitted.
TEST(SignalRingBuffer, WritesBeyondTheCapacityAreRefused) {
    SignalRingBuffer r, src;
    prime(r, 4, 1, {1, 2, 3});
    prime(src, 4, 0, {1, 2});
    EXPECT_THROW(r.push_value(0.0f, 2), std::length_error);
    EXPECT_THROW(r.push_from(src, 0, 2), std::length_error);
    const float two[2] = {1, 2};
    EXPECT_THROW(r.push_block(two, 2), std::length_error);
    // Succeeds only if the three refused calls left the single free slot alone.
    r.push(4.0f);
    EXPECT_THROW(r.push(5.0f), std::length_error);
    EXPECT_EQ(ring_values(r), (std::vector<float>{1, 2, 3, 4}));
    SignalRingBuffer none;
    EXPECT_THROW(none.push(1.0f), std::length_error);
}

// Random sequences of every operation against a plain double-ended queue, on plain
// and mirrored rings; a mirrored ring's samples are also read in place, one after the
// other from any sample on.
TEST(SignalRingBuffer, MatchesAQueueModelUnderRandomOperations) {
    // The fixed seed makes a failing step repeatable.
    std::mt19937 rng(12345);
    for (const bool mirrored : {false, true})
    for (int cap : {1, 3, 7, 16, 33}) {
        SCOPED_TRACE(mirrored);
        SignalRingBuffer r, other;
        r.reset(cap, mirrored);
        ASSERT_EQ(r.mirrored, mirrored);
        other.reset(cap);
        std::deque<float> model, other_model;
        // Counts upward so that neighbouring samples differ and a misplaced one shows. It stays
        // far below 2^24, where a float stops holding every integer.
        float next = 1.0f;
        for (int step = 0; step < 3000; ++step) {
            const int room = cap - int(model.size());
            // An operation whose condition fails, such as a push without room, falls through the
            // chain and the step only repeats the checks below.
            const int op = int(rng() % 7);
            const int n = int(rng() % (cap + 1));
            if (op == 0 && room > 0) {
                r.push(next);
                model.push_back(next++);
            } else if (op == 1) {
                // Cut to the free room, because a larger write throws instead of being shortened.
                const int k = std::min(n, room);
                r.push_value(next, k);
                for (int i = 0; i < k; ++i) model.push_back(next);
                next++;
            } else if (op == 2) {
                // refill the other ring at a random phase, then append part of it
                const int fill = int(rng() % (cap + 1));
                // Padding and block together must fit: with capacity 7 and a block of 5 the phase
                // is 0, 1 or 2.
                const int phase = int(rng() % (cap - fill + 1));
                std::vector<float> blk;
                for (int i = 0; i < fill; ++i) blk.push_back(next++);
                other.clear();
                other.push_value(0.0f, phase);
                other.push_block(blk.data(), fill);
                // Dropping the padding leaves the block starting at a shifted read index. With an
                // empty block the padding stays, which does no harm because k is then 0.
                other.pop(fill ? phase : 0);
                other_model.assign(blk.begin(), blk.end());
                const int off = fill ? int(rng() % fill) : 0;
                const int k = std::min({n, room, fill - off});
                r.push_from(other, off, k);
                for (int i = 0; i < std::max(k, 0); ++i) model.push_back(other_model[off + i]);
            } else if (op == 3) {
                r.pop(n);
                // The model stops when it runs empty, as the ring does when asked for more than it
                // holds.
                for (int i = 0; i < n && !model.empty(); ++i) model.pop_front();
            } else if (op == 4 && !model.empty()) {
                AlignedFloatVector v;
                v.resize(cap);
                // Resizing sets the length to 0, so the number of samples to add has to be stated
                // afterwards.
                v.length = int(model.size());
                for (int i = 0; i < v.length; ++i) v[i] = float(i);
                if (rng() % 2) {
                    for (int i = 0; i < v.length; ++i) model[i] += float(i);
                    r.overlap_add(v);
                } else {
                    // a span of it: samples outside are left alone
                    const int off = int(rng() % v.length);
                    const int len = int(rng() % (v.length - off + 1));
                    for (int i = off; i < off + len; ++i) model[i] += float(i);
                    r.overlap_add(v.data + off, off, len);
                }
            } else if (op == 5 && !model.empty()) {
                // divide by a ring holding 2, 2, 2, ... at a random phase
                const int m = int(model.size());
                const int phase = int(rng() % (cap - m + 1));
                SignalRingBuffer den;
                den.reset(cap);
                // The padding is zero on purpose: a division that started at slot 0 instead of the
                // read index would divide by it and give infinity.
                den.push_value(0.0f, phase);
                den.push_value(2.0f, m);
                den.pop(phase);
                r.divide_by(den, m);
                for (auto& x : model) x /= 2.0f;
            } else if (op == 6) {
                // One element longer than the largest copy, so that out[k] exists even when k
                // equals the capacity. It keeps its -1 if the copy stopped in time.
                std::vector<float> out(cap + 1, -1.0f);
                const int off = model.empty() ? 0 : int(rng() % model.size());
                r.copy_out(out.data(), off, n);
                const int k = std::min<int>(n, int(model.size()) - off);
                for (int i = 0; i < k; ++i) {
                    ASSERT_EQ(out[i], model[off + i]);
                }
                if (k >= 0) {
                    EXPECT_EQ(out[k], -1.0f);
                }
            }
            ASSERT_EQ(r.count, int(model.size())) << "cap " << cap << " step " << step;
            // Holds after each operation. On a full ring it makes the write index equal the read
            // index.
            ASSERT_EQ(r.write_index, (r.read_index + r.count) % cap);
            for (int i = 0; i < r.count; ++i) ASSERT_EQ(r.at(i), model[i]) << cap << " " << step;
            AlignedFloatVector copy;
            copy.resize(cap);
            copy.assign_from_ring(r);
            ASSERT_EQ(copy.length, r.count);
            for (int i = 0; i < copy.length; ++i) ASSERT_EQ(copy[i], model[i]);
            if (mirrored) {
                const int first = r.count ? int(rng() % r.count) : 0;
                // A mirrored ring lets all samples from this one to the newest be read by plain
                // pointer steps, even across the end of the storage.
                const float* p = r.contiguous(first);
                for (int i = first; i < r.count; ++i) ASSERT_EQ(p[i - first], model[i]) << cap << " " << step;
            }
        }
    }
}

// Mirroring changes the storage (twice the capacity), the same capacity and mirroring
// keep it; the ring is empty after each reset.
TEST(SignalRingBuffer, ResetToAnotherMirroringReplacesTheStorage) {
    SignalRingBuffer r;
    prime(r, 6, 4, {1, 2, 3, 4});
    // The capacity is unchanged, so comparing capacities alone would wrongly keep the plain
    // storage.
    r.reset(6, true);
    EXPECT_TRUE(r.mirrored);
    EXPECT_EQ(r.count, 0);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) r.push(v);
    r.pop(4);
    // After the pop, 5 and 6 lie in slots 4 and 5, and the three nines wrap into slots 0 to 2.
    // Reading five samples straight on from slot 4 works only because those slots appear again
    // behind slot 5.
    r.push_value(9.0f, 3);
    float* before = r.data;
    const float* p = r.contiguous(0);
    EXPECT_EQ(std::vector<float>(p, p + 5), (std::vector<float>{5, 6, 9, 9, 9}));
    r.reset(6, true);
    EXPECT_EQ(r.data, before);
    EXPECT_EQ(r.count, 0);
    r.reset(6);
    EXPECT_FALSE(r.mirrored);
    r.release();
    EXPECT_FALSE(r.mirrored);
}

// A view reads the caller's elements; it never frees them, and the next resize gives
// the vector storage of its own again.
TEST(AlignedVector, ViewReadsStorageItDoesNotOwn) {
    std::vector<float> owner = {1, 2, 3, 4, 5};
    AlignedFloatVector v;
    v.resize(8);
    v.view(owner.data() + 1, 3);
    EXPECT_EQ(v.data, owner.data() + 1);
    EXPECT_EQ(v.length, 3);
    EXPECT_EQ(v.capacity, 3);
    EXPECT_EQ(std::vector<float>(v.begin(), v.end()), (std::vector<float>{2, 3, 4}));
    // The move must carry over that the storage is borrowed; otherwise the resize or release of
    // the new vector would free memory belonging to the caller.
    AlignedFloatVector moved(std::move(v));
    EXPECT_EQ(moved.data, owner.data() + 1);
    moved.resize(3);  // the same capacity as the view: new storage all the same
    EXPECT_NE(moved.data, owner.data() + 1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(moved.data) % 32, 0u);
    moved.view(owner.data(), 5);
    // Releasing a view forgets the pointer without freeing it, so the caller's elements survive.
    moved.release();
    EXPECT_EQ(moved.data, nullptr);
    EXPECT_EQ(owner, (std::vector<float>{1, 2, 3, 4, 5}));
}

TEST(AlignedVector, ResizeReplacesStorageOnlyOnACapacityChange) {
    AlignedFloatVector v;
    EXPECT_EQ(v.data, nullptr);
    v.resize(10);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data) % 32, 0u);
    v.length = 10;
    float* before = v.data;
    // An equal capacity keeps the pointer but still sets the length to 0, so code that relies on
    // the old length must set it again.
    v.resize(10);
    EXPECT_EQ(v.data, before);
    EXPECT_EQ(v.length, 0);
    v.resize(0);
    EXPECT_EQ(v.data, nullptr);
    EXPECT_EQ(v.capacity, 0);
    EXPECT_THROW(v.resize(-2), std::bad_alloc);
    EXPECT_EQ(v.capacity, 0);
    v.resize_with_length(6);  // sized and counted as filled in one step
    EXPECT_EQ(v.capacity, 6);
    EXPECT_EQ(v.length, 6);

    AlignedComplexVector c;
    c.resize(257);
    EXPECT_EQ(sizeof(c.data[0]), 8u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c.data) % 32, 0u);
    AlignedIntVector iv;
    iv.resize(3);
    EXPECT_EQ(sizeof(iv.data[0]), 4u);
    iv.release();
    EXPECT_EQ(iv.data, nullptr);
    EXPECT_EQ(iv.capacity, 0);
}

TEST(AlignedVector, AssignFromAWrappedRingIsOldestFirst) {
    SignalRingBuffer r;
    // The values sit in slots 3, 4, 0 and 1. A copy in storage order would put 12 and 13 ahead of
    // 10 and 11.
    prime(r, 5, 3, {10, 11, 12, 13});
    AlignedFloatVector v;
    v.resize(5);
    v.assign_from_ring(r);
    ASSERT_EQ(v.length, 4);
    EXPECT_EQ(std::vector<float>(v.begin(), v.end()), (std::vector<float>{10, 11, 12, 13}));
}

}  // namespace

// The exponent of a loud signal comes from its largest finite magnitude wherever it lies
// (in a run of whole vectors or in a run's tail, before or after the ring's wrap);
// NaN and infinite samples are left out; peaks up to 2^32 give 0.
TEST(LoudSignal, ExponentOfTheLargestFiniteMagnitude) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    struct Case {
        std::vector<std::pair<int, float>> planted;  // (sample, value)
        int exponent;
    };
    // Above 2^32 the result is the smallest e with peak < 2^e. 5e12 lies between 2^42 and 2^43 and
    // gives 43, while exactly 2^40 gives 41. The sign plays no part.
    const Case cases[] = {
        {{}, 0},
        {{{5, 0x1p32f}}, 0},
        {{{5, -0x1.000002p32f}}, 33},
        {{{0, 3e10f}, {70, -5e12f}}, 43},
        {{{69, 5e12f}, {3, -3e10f}}, 43},
        {{{33, 0x1p40f}, {34, inf}, {35, nan}, {36, -inf}}, 41},
        {{{71, big}, {2, 0x1p100f}}, 128},
        {{{40, nan}, {41, inf}}, 0},
        {{{16, -0x1.8p60f}, {47, 0x1.7p60f}}, 61},
        {{{52, 0x1p-149f}, {51, 7e9f}}, 33},
    };
    // With capacity 80 and 72 samples, start 0 does not wrap, start 20 wraps after 60 samples and
    // start 50 after 30, so the planted samples fall on different sides of the wrap.
    for (int start : {0, 20, 50}) {
        for (const Case& c : cases) {
            std::vector<float> x(72);
            // The background stays within 1000 in magnitude, far below 2^32, so the planted
            // samples alone decide the result.
            for (int i = 0; i < 72; ++i) x[i] = std::sin(0.7f * static_cast<float>(i)) * 1000.0f;
            for (auto [i, v] : c.planted) x[i] = v;
            SignalRingBuffer r;
            prime(r, 80, start, x);
            EXPECT_EQ(loud_signal_exponent(r), c.exponent) << start << " " << c.planted.size();
        }
    }
}
