/*
 * Sets up the FFT library once per process, turns its status codes into exceptions, and holds the
 * plan managers that all users share. A size passes through transform_order, which gives the
 * exponent the library works with, and the library must be initialised before it is asked about
 * that size. FFTRunner takes a plan's specification from the forward manager when it is bound,
 * then transforms with a work area of its own, converting between bins and the Perm layout inside
 * the caller's vector.
 */
#include "engine/fft_plan.h"

#include <atomic>

namespace lurvanto::rezazeri {

namespace {
std::once_flag library_once;
std::atomic<int> library_init_runs{0};
}  // namespace

void ensure_library_initialised() {
    // Concurrent first callers wait here until the initialisation has finished. If it throws, the
    // flag stays unset and the next call tries again.
    std::call_once(library_once, [] {
        library_init_runs.fetch_add(1);
        // Its statuses are 0 or warnings (unknown vendor, partial features):
        // a variant is chosen in every case.
        const int status = dispatchInit();
        if (status < 0) check_library_status(status, "dispatch initialisation", 0);
    });
}

int library_initialisations() { return library_init_runs.load(); }

// n only serves the message; the dispatch initialisation, which has no size, passes 0.
void check_library_status(int status, const char* operation, int n) {
    if (status >= 0) return;
    if (status == STATUS_BAD_ORDER || status == STATUS_BAD_LENGTH)
        throw std::invalid_argument("FFT size " + std::to_string(n) +
                                    " is beyond the sizes the FFT library supports");
    throw std::runtime_error(std::string("FFT library ") + operation + " failed with status " +
                             std::to_string(status) + " for size " + std::to_string(n));
}

int transform_order(int n) {
    if (n < 2 || !is_power_of_two(n))
        throw std::invalid_argument("FFT size " + std::to_string(n) +
                                    " is not a power of two of at least 2");
    // n is a power of two, so the loop ends on equality: 512 gives order 9.
    int order = 0;
    while ((1 << order) < n) ++order;
    return order;
}

void require_supported_size(int n) {
    const int order = transform_order(n);
    ensure_library_initialised();
    int spec_bytes = 0, init_bytes = 0, work_bytes = 0;
    // Only the status matters here; the byte counts are dropped and resize queries them again.
    check_library_status(fpsFFTGetSize_R_32f(order, FLAG_SCALE_INV, FPS_ALG_HINT_NONE, &spec_bytes,
                                             &init_bytes, &work_bytes),
                         "size query", n);
}

// The library offers no double-precision transform.
double* unavailable_malloc_64f(int) { return nullptr; }
// resize asks for the sizes first, so building a double plan fails here, before the allocation
// stub is called.
int unavailable_get_size_64f(int, int, FpsHintAlgorithm, int*, int*, int*) { return STATUS_ENGINE_FAILURE; }
int unavailable_init_64f(FFTSpec_R_64f**, int, int, FpsHintAlgorithm, unsigned char*, unsigned char*) {
    return STATUS_ENGINE_FAILURE;
}
int unavailable_transform_64f(const double*, double*, const FFTSpec_R_64f*, unsigned char*) {
    return STATUS_ENGINE_FAILURE;
}

// These match the extern template declarations in the header, which keep other sources from
// instantiating the same code.
template class FFTPlanFpsTemplate<float, FFTSpec_R_32f, float, fpsMalloc_32f, fpsFFTGetSize_R_32f,
                                  fpsFFTInit_R_32f, fpsFFTFwd_RToPerm_32f, fpsFFTInv_PermToR_32f>;
template class FFTPlanManager<FFTPlanFloat>;

// Constructed in this order at load, destroyed in the reverse order at exit.
FloatPlanManager fft_forward_plans(true);
FloatPlanManager fft_backward_plans(false);
DoublePlanManager fft_forward_plans_double(true);
DoublePlanManager fft_backward_plans_double(false);

void FFTRunner::bind(int n) {
    if (n == n_) return;
    FFTPlanFloat* plan = fft_forward_plans.get_or_create(n);
    // The new work area is held locally until it exists, so a failed allocation leaves the earlier
    // binding intact.
    std::unique_ptr<unsigned char, WorkFree> work;
    if (plan->work_size > 0) {
        work.reset(fpsAllocBytes(plan->work_size));
        if (!work) throw std::bad_alloc();
    }
    work_ = std::move(work);
    spec_ = plan->spec;
    n_ = n;
}

void FFTRunner::forward_prefix(const float* samples, int count,
                               AlignedVector<std::complex<float>>& output) const {
    // The bins need n + 2 floats, two more than the Perm spectrum: for n = 8, 5 bins are 10
    // floats, and the Nyquist value moves from float 1 to float 8.
    if (output.capacity < n_ / 2 + 1) throw std::invalid_argument("FFT output vector too small for the transform");
    float* out = reinterpret_cast<float*>(output.data);
    forward_prefix(samples, count, out);
    perm_to_bins_in_place(out, n_);
    output.length = n_ / 2 + 1;
}

void FFTRunner::backward_full(AlignedVector<std::complex<float>>& input, float* output) const {
    // input is not const because its DC imaginary slot holds the Nyquist value during the
    // transform.
    if (input.length != n_ / 2 + 1) throw std::invalid_argument("inverse FFT spectrum of another size than the runner's");
    with_bins_as_perm(reinterpret_cast<float*>(input.data), n_,
                      [&](const float* perm) { inverse_direct(perm, output); });
}

}  // namespace lurvanto::rezazeri
