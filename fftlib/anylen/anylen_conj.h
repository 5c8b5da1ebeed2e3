// Conjugation kernels of the any-length engine (included by one translation
// unit per variant, which exports them): complex floats (the sign bit of every imaginary part flipped, zeros
// and NaNs included) and 16-bit integer complex values (the imaginary part
// replaced by its saturated negation, so -32768 becomes 32767), copying or in
// place.
//
// The data are handled as a stream of words (a float, or a 16-bit half): the
// words at odd positions are the imaginary parts.  Single words go first until
// the destination is 16-byte aligned, then 64 bytes per step with a lane mask
// that marks the odd positions (a destination that starts half an element past
// an aligned boundary only shifts that mask), then the last words one at a
// time.  A destination not aligned to a word is processed one word at a time.
#pragma once
#include <cstdint>
#include <cstring>

#include "anylen/anylen_plan.h"

#ifndef FPS_VARIANT
#error "FPS_VARIANT must name the instruction-set variant being compiled"
#endif

namespace fps {
namespace FPS_VARIANT {
namespace anylen {

constexpr int kConjStepBytes = 64;

// What is done to a word: the float sign flip and the 16-bit saturated
// negation, on one word and on a step of words with a mask (all ones at the
// odd positions; steps by reference, so no vector crosses a call).
struct FloatConj {
    using Word = std::uint32_t;
    typedef std::uint32_t Step __attribute__((vector_size(kConjStepBytes)));
    static Word one(Word w) { return w ^ 0x80000000u; }
    static void step(Step& w, const Step& odd) { w ^= odd & 0x80000000u; }
};

struct Int16Conj {
    using Word = std::int16_t;
    typedef std::int16_t Step __attribute__((vector_size(kConjStepBytes)));
    static Word one(Word w) { return w == -32768 ? Word(32767) : static_cast<Word>(-w); }
    // Negated in unsigned arithmetic (wrapping), so no lane overflows; the lanes
    // holding -32768 take 32767 instead.
    typedef std::uint16_t UStep __attribute__((vector_size(kConjStepBytes)));
    static void step(Step& w, const Step& odd) {
        const Step zero = {};
        const Step wrapped = reinterpret_cast<Step>(UStep{} - reinterpret_cast<UStep>(w));
        const Step neg = (w == -32768) ? zero + 32767 : wrapped;
        w = (odd & neg) | (~odd & w);
    }
};

// words counts the stream's words (two per complex value); src may be dst.
// The streams are addressed by byte: a caller may pass them at any byte
// offset, and a word pointer off its alignment is not valid to form.
template <class Op>
void conjugateWords(const void* srcBytes, void* dstBytes, std::int64_t words) {
    using Word = typename Op::Word;
    using Step = typename Op::Step;
    constexpr int lanes = kConjStepBytes / static_cast<int>(sizeof(Word));
    const auto* src = static_cast<const unsigned char*>(srcBytes);
    auto* dst = static_cast<unsigned char*>(dstBytes);
    auto single = [&](std::int64_t t) {
        Word w;
        std::memcpy(&w, src + t * sizeof w, sizeof w);
        if (t & 1) w = Op::one(w);
        std::memcpy(dst + t * sizeof w, &w, sizeof w);
    };
    std::int64_t t = 0;
    if (reinterpret_cast<std::uintptr_t>(dst) % sizeof(Word) == 0) {
        for (; t < words && reinterpret_cast<std::uintptr_t>(dst + t * sizeof(Word)) % 16 != 0; ++t) single(t);
        // t's parity fixes which lanes hold imaginary parts.
        Step odd;
        for (int l = 0; l < lanes; ++l) odd[l] = ((t + l) & 1) ? static_cast<Word>(-1) : Word(0);
        for (; t + lanes <= words; t += lanes) {
            Step w;
            std::memcpy(&w, src + t * sizeof(Word), sizeof w);
            Op::step(w, odd);
            std::memcpy(dst + t * sizeof(Word), &w, sizeof w);
        }
    }
    for (; t < words; ++t) single(t);
}

}  // namespace anylen

// n >= 1 complex floats (float pairs) from src to dst, conjugated.
void conjCopy(const float* src, float* dst, int n) {
    anylen::conjugateWords<anylen::FloatConj>(src, dst, 2 * static_cast<std::int64_t>(n));
}

void conjInPlace(float* srcDst, int n) { conjCopy(srcDst, srcDst, n); }

// n >= 1 complex 16-bit integers (re, im pairs); im becomes its saturated
// negation.
void conjCopyInt16(const std::int16_t* src, std::int16_t* dst, int n) {
    anylen::conjugateWords<anylen::Int16Conj>(src, dst, 2 * static_cast<std::int64_t>(n));
}

void conjInPlaceInt16(std::int16_t* srcDst, int n) { conjCopyInt16(srcDst, srcDst, n); }

// The conjugating copy with its checks: a null pointer -8 (tested first), a
// count below 1 -6, dst untouched in both cases.
int conjCopyChecked(const float* src, float* dst, int n) {
    if (!src || !dst) return STATUS_NULL_POINTER;
    if (n <= 0) return STATUS_BAD_LENGTH;
    conjCopy(src, dst, n);
    return STATUS_OK;
}

}  // namespace FPS_VARIANT
}  // namespace fps
