// The generic power-of-two real FFT instantiated over eight-lane AVX vectors
// (four-lane SSE vectors where the wide kernels do not reach): plan tables and
// transforms on the shared plan layout.  Declarations only; the plan is
// passed as the 64-aligned plan memory whose 144-byte header the caller has
// filled (kind, order, scaling, hint).  Call only on processors with AVX2.
#pragma once

namespace fps {
namespace avx2 {

// Sizes of plan memory, init buffer and work buffer of real order m (0..29).
void pow2Sizes8(int m, int* planBytes, int* initBytes, int* workBytes);
// Fills the scaling fields of the header for a flag; false for a bad flag.
bool pow2SetScaling8(void* plan, int m, int flag);
// Builds the tables after the header; initBuffer is needed from order 11 on.
void pow2BuildTables8(void* plan, unsigned char* initBuffer);
// Forward (real to Perm) and inverse (Perm to real); src == dst allowed; work
// is the work buffer (null when the plan records no work size).
void pow2Forward8(const void* plan, const float* src, float* dst, unsigned char* work);
void pow2Inverse8(const void* plan, const float* src, float* dst, unsigned char* work);

}  // namespace avx2
}  // namespace fps
