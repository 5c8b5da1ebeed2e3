// FFTW's single-precision calls the benchmarks make, from a library linked in
// or from a shared one loaded at run time beside it.
#pragma once

#include <dlfcn.h>

#include <cstddef>

namespace bench {

// FFTW's planner flags, for either library (the loaded one comes without its header).
constexpr unsigned kFftwMeasure = 0;
constexpr unsigned kFftwPreserveInput = 1U << 4;

struct FftwApi {
    void* (*planR2c)(int, float*, void*, unsigned) = nullptr;
    void* (*planC2r)(int, void*, float*, unsigned) = nullptr;
    void (*execute)(void*) = nullptr;
    void (*destroy)(void*) = nullptr;
    void* (*alloc)(std::size_t) = nullptr;
    void (*release)(void*) = nullptr;
    void (*forgetWisdom)() = nullptr;
    void (*printPlan)(void*) = nullptr;
    bool usable() const { return planR2c && planC2r && execute && destroy && alloc && release && forgetWisdom; }
};

// A shared library, loaded with its own symbols first so that it never binds
// to a statically linked build nor to another one loaded this way.
inline FftwApi loadedFftw(const char* path) {
    FftwApi api;
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!lib) return api;
    api.planR2c = reinterpret_cast<decltype(api.planR2c)>(dlsym(lib, "fftwf_plan_dft_r2c_1d"));
    api.planC2r = reinterpret_cast<decltype(api.planC2r)>(dlsym(lib, "fftwf_plan_dft_c2r_1d"));
    api.execute = reinterpret_cast<decltype(api.execute)>(dlsym(lib, "fftwf_execute"));
    api.destroy = reinterpret_cast<decltype(api.destroy)>(dlsym(lib, "fftwf_destroy_plan"));
    api.alloc = reinterpret_cast<decltype(api.alloc)>(dlsym(lib, "fftwf_malloc"));
    api.release = reinterpret_cast<decltype(api.release)>(dlsym(lib, "fftwf_free"));
    api.forgetWisdom = reinterpret_cast<decltype(api.forgetWisdom)>(dlsym(lib, "fftwf_forget_wisdom"));
    api.printPlan = reinterpret_cast<decltype(api.printPlan)>(dlsym(lib, "fftwf_print_plan"));
    return api;
}

}  // namespace bench
