// The forward real FFT of a frame that is zero from some sample on, for the
// library's own users (the engine): only the leading `count` samples of src are
// read, the rest stand for zeros.  The result is the Perm spectrum that
// fpsFFTFwd_RToPerm_32f gives on the zero-padded frame (the same values, up to
// the sign of an exact zero), without the caller padding a copy; the radix
// kernels also skip the butterflies of the zero upper half when count is at
// most N/2.  src may be dst (its samples from count on need not be zero).
// Statuses as fpsFFTFwd_RToPerm_32f's, and STATUS_BAD_LENGTH for a count
// outside 0..N.
#pragma once
#include "fps/fps.h"

#ifdef __cplusplus
extern "C" {
#endif

int fpsFFTFwdZeroTail_RToPerm_32f(const float* src, int count, float* dst, const FFTSpec_R_32f* spec,
                                  unsigned char* work);

#ifdef __cplusplus
}
#endif
