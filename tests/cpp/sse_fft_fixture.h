// Shared helpers of the SSE real-FFT tests: the four entry points with the SSE
// variant forced, and a specification with its buffers at chosen offsets.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/test_seam.h"
#include "fps/fps.h"
#include "ref_dft.h"

namespace ssefft {

// Every test of these executables runs the public functions on the SSE variant.
class ForceSse : public ::testing::Environment {
public:
    void SetUp() override { fps::testing::forceVariant(0); }
};
inline ::testing::Environment* const forceSseEnvironment = ::testing::AddGlobalTestEnvironment(new ForceSse);

inline int getSize(int order, int flag, int* s, int* i, int* w, FpsHintAlgorithm hint = FPS_ALG_HINT_NONE) {
    return fpsFFTGetSize_R_32f(order, flag, hint, s, i, w);
}
inline int init(FFTSpec_R_32f** spec, int order, int flag, unsigned char* mem, unsigned char* initBuf,
                FpsHintAlgorithm hint = FPS_ALG_HINT_NONE) {
    return fpsFFTInit_R_32f(spec, order, flag, hint, mem, initBuf);
}
inline int fwd(const float* src, float* dst, const FFTSpec_R_32f* spec, unsigned char* work) {
    return fpsFFTFwd_RToPerm_32f(src, dst, spec, work);
}
inline int inv(const float* src, float* dst, const FFTSpec_R_32f* spec, unsigned char* work) {
    return fpsFFTInv_PermToR_32f(src, dst, spec, work);
}

// A 64-byte aligned heap block of `bytes` bytes (freed by the unique_ptr).
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using Block = std::unique_ptr<unsigned char, FreeDeleter>;
inline Block allocBlock(std::size_t bytes) {
    const std::size_t rounded = (bytes + 63) / 64 * 64 + 64;
    return Block(static_cast<unsigned char*>(std::aligned_alloc(64, rounded)));
}

// A specification of one order and flag whose memory, init buffer and work
// buffer start `off` bytes past a 64-byte boundary.
struct Spec {
    int order = 0, flag = 0;
    int specBytes = 0, initBytes = 0, workBytes = 0;
    Block specMem, initMem, workMem;
    FFTSpec_R_32f* spec = nullptr;
    unsigned char* work = nullptr;

    Spec(int order_, int flag_, std::size_t off = 0) : order(order_), flag(flag_) {
        EXPECT_EQ(getSize(order, flag, &specBytes, &initBytes, &workBytes), STATUS_OK);
        specMem = allocBlock(specBytes + off);
        initMem = allocBlock(initBytes + off);
        workMem = allocBlock(workBytes + off);
        EXPECT_EQ(init(&spec, order, flag, specMem.get() + off, initBytes ? initMem.get() + off : nullptr),
                  STATUS_OK);
        work = workBytes ? workMem.get() + off : nullptr;
    }
    std::size_t n() const { return std::size_t(1) << order; }
};

inline std::vector<float> randomSignal(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    refdft::UniformFloats u{-1.0f, 1.0f};
    std::vector<float> x(n);
    for (auto& v : x) v = u(rng);
    return x;
}

}  // namespace ssefft
