// Scalar square root of each variant: sqrtDouble_* forwards to sqrtDoubleAsm_*;
// sqrtFloatAsm_* is the single-precision companion.  +0 and positive numbers
// get the correctly rounded root, -0 gives -0, a NaN comes back quieted, and
// any other negative argument gives the default NaN (raising invalid).
#pragma once

extern "C" {
double sqrtDouble_sse(double x);
double sqrtDouble_avx2(double x);
double sqrtDouble_avx512(double x);
double sqrtDouble_apx(double x);
double sqrtDoubleAsm_sse(double x);
double sqrtDoubleAsm_avx2(double x);
double sqrtDoubleAsm_avx512(double x);
double sqrtDoubleAsm_apx(double x);
float sqrtFloatAsm_sse(float x);
float sqrtFloatAsm_avx2(float x);
float sqrtFloatAsm_avx512(float x);
float sqrtFloatAsm_apx(float x);
}
