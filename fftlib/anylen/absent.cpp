// The any-length engine's entries in a build without the engine (the module
// alone, the fuzz builds): every public function describes a length of
// 2^order, so nothing the module or a harness calls can reach them.  Reaching
// one is a fault of that build.
#include <cstdio>
#include <cstdlib>

#include "core/wide_plans.h"

namespace fps::FPS_VARIANT {
namespace {
#define FPS_STRINGIFY2(x) #x
#define FPS_STRINGIFY(x) FPS_STRINGIFY2(x)
[[noreturn]] void absent(const char* entry) {
    std::fprintf(stderr, "fps: %s_%s reached in a build without the any-length engine\n", entry,
                 FPS_STRINGIFY(FPS_VARIANT));
    std::abort();
}
}  // namespace

int anyLenGetSize(int, int, int, int*, int*, int*) { absent("anyLenGetSize"); }
int anyLenInit(int, int, int, unsigned char*, unsigned char*) { absent("anyLenInit"); }
int anyLenFwdPerm(const float*, float*, const AnyLenRealPlan*, unsigned char*) { absent("anyLenFwdPerm"); }
int anyLenInvPerm(const float*, float*, const AnyLenRealPlan*, unsigned char*) { absent("anyLenInvPerm"); }
int anyLenFwdPacked(const float*, float*, const AnyLenRealPlan*, unsigned char*) { absent("anyLenFwdPacked"); }
int anyLenInvPacked(const float*, float*, const AnyLenRealPlan*, unsigned char*) { absent("anyLenInvPacked"); }
int anyLenFwdHalfSpectrum(const float*, float*, const AnyLenRealPlan*, unsigned char*) {
    absent("anyLenFwdHalfSpectrum");
}
int anyLenInvHalfSpectrum(const float*, float*, const AnyLenRealPlan*, unsigned char*) {
    absent("anyLenInvHalfSpectrum");
}

}  // namespace fps::FPS_VARIANT
