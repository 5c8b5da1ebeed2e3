// Process-wide FFT plan caches over the library's single-precision real FFT of
// length 2^order, and the conversions between the engine's vectors and the
// library's packed Perm spectrum (DC, Nyquist, then bins 1 .. N/2-1 as
// (re, im) pairs).
#pragma once

#include <cmath>
#include <complex>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/numeric.h"
#include "engine/ring_buffer.h"
#include "fps/fps.h"
#include "fps/zero_tail.h"

namespace lurvanto {

// ---- Perm pack and unpack (N real samples <-> N/2 + 1 bins) ----

// Perm spectrum of N floats -> N/2 + 1 complex bins.
inline void perm_to_bins(const float* perm, std::complex<float>* bins, int n) {
    bins[0] = {perm[0], 0.0f};
    bins[n / 2] = {perm[1], 0.0f};
    if (n > 2) std::memcpy(reinterpret_cast<float*>(bins + 1), perm + 2, static_cast<std::size_t>(n - 2) * sizeof(float));
}

// N/2 + 1 complex bins -> Perm spectrum of N floats; the imaginary parts of the
// DC and Nyquist bins are ignored.
inline void bins_to_perm(const std::complex<float>* bins, float* perm, int n) {
    perm[0] = bins[0].real();
    perm[1] = bins[n / 2].real();
    if (n > 2) std::memcpy(perm + 2, reinterpret_cast<const float*>(bins + 1), static_cast<std::size_t>(n - 2) * sizeof(float));
}

// In place: the Perm spectrum in the first N of N + 2 floats -> N/2 + 1 complex bins.
// Bins 1 .. N/2-1 sit at the same places in both layouts; only the Nyquist value moves.
inline void perm_to_bins_in_place(float* data, int n) {
    const float nyquist = data[1];
    data[1] = 0.0f;
    data[n] = nyquist;
    data[n + 1] = 0.0f;
}

// Runs inverse(perm) on the N/2 + 1 bins at x (N + 2 floats), turned into the Perm
// layout in place for the call and back: only the DC bin's imaginary slot changes, to
// the Nyquist value, and it is restored even when the call throws.
template <class Sample, class Inverse>
void with_bins_as_perm(Sample* x, int n, Inverse&& inverse) {
    const Sample dc_imag = x[1];
    x[1] = x[n];
    try {
        inverse(static_cast<const Sample*>(x));
    } catch (...) {
        x[1] = dc_imag;
        throw;
    }
    x[1] = dc_imag;
}

// N/2 + 1 real bin values (zero imaginary parts) -> Perm spectrum of N floats.
inline void real_bins_to_perm(const float* values, float* perm, int n) {
    perm[0] = values[0];
    perm[1] = values[n / 2];
    for (int k = 1; k < n / 2; ++k) {
        perm[2 * k] = values[k];
        perm[2 * k + 1] = 0.0f;
    }
}

namespace rezazeri {

// Runs the library's dispatch initialisation the first time it is called in
// the process (before the first plan is built); later calls do nothing.
void ensure_library_initialised();
// How many times the dispatch initialisation has run (0 or 1).
int library_initialisations();

// Throws for a negative library status: std::invalid_argument for a size the
// library refuses, std::bad_alloc for a missing work area, std::runtime_error
// with the status otherwise.  Warnings (positive) pass.
void check_library_status(int status, const char* operation, int n);

// Checks, before anything of size n is allocated, that n is a power of two of
// at least 2 whose order the active variant of the library accepts
// (initialises the library first); throws as check_library_status does.
void require_supported_size(int n);

// The exact order of a transform size: N must be a power of two of at least 2
// (std::invalid_argument otherwise).
int transform_order(int n);

// A plan of one size and one direction.
class FFTPlan {
public:
    explicit FFTPlan(bool is_forward) : forward(is_forward) {}
    FFTPlan(const FFTPlan&) = delete;
    FFTPlan& operator=(const FFTPlan&) = delete;
    virtual ~FFTPlan() = default;
    virtual void resize(int n) = 0;

    bool forward;
    int size = -1;
};

// A plan over one of the library's real FFTs: the library's specification,
// work buffer and three data buffers of N samples, all from the library's
// allocator.  The specification serves both transform directions; `forward`
// is a rule of the managers only.
template <typename Sample, typename Spec, typename OutSample, auto MallocFn, auto GetSizeFn,
          auto InitFn, auto FwdFn, auto InvFn>
class FFTPlanFpsTemplate : public FFTPlan {
public:
    using SampleType = Sample;

    explicit FFTPlanFpsTemplate(bool is_forward) : FFTPlan(is_forward) {}
    ~FFTPlanFpsTemplate() override {
        std::lock_guard<std::mutex> lock(mutex);
        free_all();
    }

    // (Re)builds the plan for size n (a power of two within the library's
    // orders).  Every library status and allocation is checked; on failure the
    // plan is left empty (size -1) and the error thrown.
    void resize(int n) override {
        if (n == size) return;
        const int order = transform_order(n);
        std::lock_guard<std::mutex> lock(mutex);
        free_all();
        size = -1;
        try {
            // The size query first: it refuses an order the active variant
            // lacks before any buffer of N samples is allocated.
            int spec_bytes = 0, init_bytes = 0, work_bytes = 0;
            check_library_status(GetSizeFn(order, FLAG_SCALE_INV, FPS_ALG_HINT_NONE, &spec_bytes,
                                           &init_bytes, &work_bytes),
                                 "size query", n);
            in = allocate_samples(n);
            out = allocate_samples(n);
            scratch = allocate_samples(n);
            std::unique_ptr<unsigned char, LibraryFree> init_buffer(allocate_bytes(init_bytes));
            spec_memory = allocate_bytes(spec_bytes);
            work_buffer = allocate_bytes(work_bytes);
            work_size = work_bytes;
            Spec* built = nullptr;
            check_library_status(InitFn(&built, order, FLAG_SCALE_INV, FPS_ALG_HINT_NONE,
                                        spec_memory, init_buffer.get()),
                                 "initialisation", n);
            if (!built) throw std::runtime_error("FFT library initialisation gave no specification");
            spec = built;
        } catch (...) {
            free_all();
            throw;
        }
        size = n;
    }

    // The library's forward transform (real -> Perm) and inverse transform
    // (Perm -> real, divided by N) of this plan's size, under the plan mutex.
    void run_forward(const Sample* src, OutSample* dst) {
        std::lock_guard<std::mutex> lock(mutex);
        check_library_status(FwdFn(src, dst, spec, work_buffer), "forward transform", size);
    }
    void run_inverse(const Sample* src, OutSample* dst) {
        std::lock_guard<std::mutex> lock(mutex);
        check_library_status(InvFn(src, dst, spec, work_buffer), "inverse transform", size);
    }

    // Inverse transform of N/2 + 1 real bin values (zero imaginary parts) into
    // `count` samples (-1: N).  Takes no manager lock: the caller holds the
    // backward manager's mutex.
    void backward_real_spectrum(const AlignedVector<Sample>& input, AlignedVector<Sample>& output,
                                int count = -1) {
        if (forward) throw std::runtime_error("A forward DFT FFTPlan cannot compute the backward IDFT");
        if (input.length < 2)
            throw std::invalid_argument("an inverse FFT needs at least 2 spectrum bins");
        const int n = 2 * input.length - 2;
        if (n != size) resize(n);
        if (count == -1) count = n;
        if (count < 0 || count > n || count > output.capacity)
            throw std::invalid_argument("inverse FFT output count outside the transform or the vector");
        real_bins_to_perm(input.data, in, n);
        run_inverse(in, out);
        output.length = count;
        std::memcpy(output.data, out, static_cast<std::size_t>(count) * sizeof(Sample));
    }

    // "FPS <library name> <library version> (precision <bits>b)".
    static std::string implementation_name() {
        const LibraryVersion* record = coreVersionRecord();
        std::ostringstream text;
        text << "FPS " << record->name << ' ' << record->version << " (precision "
             << sizeof(Sample) * 8 << "b)";
        return text.str();
    }

    Spec* spec = nullptr;
    unsigned char* spec_memory = nullptr;
    unsigned char* work_buffer = nullptr;
    int work_size = 0;  // bytes of work_buffer
    Sample* in = nullptr;
    OutSample* out = nullptr;
    Sample* scratch = nullptr;
    std::mutex mutex;

private:
    struct LibraryFree {
        void operator()(unsigned char* p) const { coreFree(p); }
    };

    static Sample* allocate_samples(int n) {
        Sample* p = MallocFn(n);
        if (!p) throw std::bad_alloc();
        return p;
    }
    // A size of 0 needs no block.
    static unsigned char* allocate_bytes(int bytes) {
        if (bytes < 0) throw std::runtime_error("FFT library reported a negative buffer size");
        if (bytes == 0) return nullptr;
        unsigned char* p = fpsAllocBytes(bytes);
        if (!p) throw std::bad_alloc();
        return p;
    }
    void free_all() {
        coreFree(in);
        coreFree(out);
        coreFree(scratch);
        coreFree(spec_memory);
        coreFree(work_buffer);
        in = scratch = nullptr;
        out = nullptr;
        spec_memory = work_buffer = nullptr;
        work_size = 0;
        spec = nullptr;
    }
};

// The plan over the library's single-precision real FFT.
using FFTPlanFloat = FFTPlanFpsTemplate<float, FFTSpec_R_32f, float, fpsMalloc_32f, fpsFFTGetSize_R_32f,
                                        fpsFFTInit_R_32f, fpsFFTFwd_RToPerm_32f,
                                        fpsFFTInv_PermToR_32f>;

// Double precision: the library has no such transform.  The plan type exists
// for its implementation name; building one fails with std::runtime_error.
struct FFTSpec_R_64f;
double* unavailable_malloc_64f(int count);
int unavailable_get_size_64f(int, int, FpsHintAlgorithm, int*, int*, int*);
int unavailable_init_64f(FFTSpec_R_64f**, int, int, FpsHintAlgorithm, unsigned char*, unsigned char*);
int unavailable_transform_64f(const double*, double*, const FFTSpec_R_64f*, unsigned char*);
using FFTPlanDouble =
    FFTPlanFpsTemplate<double, FFTSpec_R_64f, double, unavailable_malloc_64f, unavailable_get_size_64f,
                       unavailable_init_64f, unavailable_transform_64f, unavailable_transform_64f>;

// A cache of plans of one direction, one per size, owning its plans.
template <typename Plan>
class FFTPlanManager {
public:
    using Sample = typename Plan::SampleType;
    using Complex = std::complex<Sample>;

    explicit FFTPlanManager(bool is_forward) : forward_direction(is_forward) {}
    FFTPlanManager(const FFTPlanManager&) = delete;
    FFTPlanManager& operator=(const FFTPlanManager&) = delete;
    virtual ~FFTPlanManager() {
        std::lock_guard<std::mutex> lock(mutex);
        plans.clear();
    }

    // The plan of size n, built if absent.  lock = false is for callers that
    // already hold `mutex`.
    Plan* get_or_create(int n, bool lock = true) {
        std::unique_lock<std::mutex> guard(mutex, std::defer_lock);
        if (lock) guard.lock();
        auto found = plans.find(n);
        if (found != plans.end()) return found->second.get();
        auto plan = std::make_unique<Plan>(forward_direction);
        ensure_library_initialised();
        plan->resize(n);
        Plan* raw = plan.get();
        plans.emplace(n, std::move(plan));
        return raw;
    }

    // Lookup without locking; built (unlocked) when absent.
    Plan* find_or_create(int n) {
        auto found = plans.find(n);
        return found != plans.end() ? found->second.get() : get_or_create(n, false);
    }

    // Real frame of at most n samples (zero-padded to n) -> n/2 + 1 bins.
    void forward(const AlignedVector<Sample>& input, AlignedVector<Complex>& output, int n) {
        std::lock_guard<std::mutex> lock(mutex);
        Plan* plan = forward_plan(input, n);
        require_capacity(output.capacity, n / 2 + 1);
        plan->run_forward(plan->in, plan->out);
        output.length = n / 2 + 1;
        perm_to_bins(plan->out, output.data, n);
    }

    // input.length bins -> `count` real samples (-1: all N = 2 * bins - 2).
    void backward(const AlignedVector<Complex>& input, AlignedVector<Sample>& output, int count = -1) {
        if (input.length < 2) throw std::invalid_argument("an inverse FFT needs at least 2 spectrum bins");
        const int n = 2 * input.length - 2;
        std::lock_guard<std::mutex> lock(mutex);
        Plan* plan = find_or_create(n);
        if (plan->forward)
            throw std::runtime_error("A forward DFT FFTPlan cannot compute the backward IDFT");
        if (count == -1) count = n;
        if (count < 0 || count > n) throw std::invalid_argument("inverse FFT output count outside the transform");
        require_capacity(output.capacity, count);
        bins_to_perm(input.data, plan->in, n);
        plan->run_inverse(plan->in, plan->out);
        output.length = count;
        std::memcpy(output.data, plan->out, static_cast<std::size_t>(count) * sizeof(Sample));
    }

    // Real frame -> n/2 + 1 magnitudes; the DC and Nyquist values keep their sign.
    void forward_magnitude(const AlignedVector<Sample>& input, AlignedVector<Sample>& output, int n) {
        std::lock_guard<std::mutex> lock(mutex);
        Plan* plan = forward_plan(input, n);
        require_capacity(output.capacity, n / 2 + 1);
        plan->run_forward(plan->in, plan->out);
        const Sample* o = plan->out;
        output.length = n / 2 + 1;
        output[0] = o[0];
        output[n / 2] = o[1];
        for (int k = 1; k < n / 2; ++k) output[k] = std::hypot(o[2 * k], o[2 * k + 1]);
    }

    // Transforms on the caller's buffers, without copies.  forward_direct: n samples
    // (the caller zero-pads) -> the Perm spectrum of n floats.  inverse_direct: a Perm
    // spectrum of n floats -> n samples.
    void forward_direct(const Sample* padded, Sample* perm, int n) {
        std::lock_guard<std::mutex> lock(mutex);
        Plan* plan = find_or_create(n);
        if (!plan->forward)
            throw std::runtime_error("A backward IDFT FFTPlan cannot compute the forward DFT");
        plan->run_forward(padded, perm);
    }
    void inverse_direct(const Sample* perm, Sample* out, int n) {
        std::lock_guard<std::mutex> lock(mutex);
        Plan* plan = find_or_create(n);
        if (plan->forward)
            throw std::runtime_error("A forward DFT FFTPlan cannot compute the backward IDFT");
        plan->run_inverse(perm, out);
    }

    // n samples already zero-padded by the caller -> n/2 + 1 bins, written straight into
    // `output` (which must hold n/2 + 1 bins).
    void forward_padded(const Sample* padded, AlignedVector<Complex>& output, int n) {
        require_capacity(output.capacity, n / 2 + 1);
        Sample* out = reinterpret_cast<Sample*>(output.data);
        forward_direct(padded, out, n);
        perm_to_bins_in_place(out, n);
        output.length = n / 2 + 1;
    }

    // input.length bins -> all N = 2 * bins - 2 samples into `output` (N values of room).
    // The spectrum is turned into the Perm layout in place for the transform and back.
    void backward_full(AlignedVector<Complex>& input, Sample* output) {
        if (input.length < 2) throw std::invalid_argument("an inverse FFT needs at least 2 spectrum bins");
        const int n = 2 * input.length - 2;
        with_bins_as_perm(reinterpret_cast<Sample*>(input.data), n,
                          [&](const Sample* perm) { inverse_direct(perm, output, n); });
    }

    bool is_forward() const { return forward_direction; }
    std::size_t plan_count() {
        std::lock_guard<std::mutex> lock(mutex);
        return plans.size();
    }

    std::mutex mutex;

private:
    static void require_capacity(int capacity, int needed) {
        if (capacity < needed) throw std::invalid_argument("FFT output vector too small for the transform");
    }

    // Looks up (or builds) the plan of size n, refuses a backward plan, and
    // copies the zero-padded input into it.  The manager mutex is held.
    Plan* forward_plan(const AlignedVector<Sample>& input, int n) {
        Plan* plan = find_or_create(n);
        if (!plan->forward)
            throw std::runtime_error("A backward IDFT FFTPlan cannot compute the forward DFT");
        if (input.length < 0 || input.length > n)
            throw std::invalid_argument("FFT input frame longer than the transform size");
        std::memcpy(plan->in, input.data, static_cast<std::size_t>(input.length) * sizeof(Sample));
        std::memset(plan->in + input.length, 0, static_cast<std::size_t>(n - input.length) * sizeof(Sample));
        return plan;
    }

    bool forward_direction;
    std::map<int, std::unique_ptr<Plan>> plans;
};

using FloatPlanManager = FFTPlanManager<FFTPlanFloat>;
using DoublePlanManager = FFTPlanManager<FFTPlanDouble>;

// The process-wide managers.  The double-precision pair stays empty.
extern FloatPlanManager fft_forward_plans;
extern FloatPlanManager fft_backward_plans;
extern DoublePlanManager fft_forward_plans_double;
extern DoublePlanManager fft_backward_plans_double;

// Transforms of one size, both directions, for one user at a time (an engine's own
// member): the specification of the process-wide forward plan of that size, which a
// transform only reads, and a work area of the runner's own.  So a transform takes no
// lock and no plan lookup, and runners in different threads share nothing they write.
// The plan stays in its manager for the life of the process (managed plans are never
// rebuilt at another size).
class FFTRunner {
public:
    // Binds to the plan of size n (built if absent); throws as the managers do.
    void bind(int n);
    int size() const { return n_; }

    // n samples (zero-padded by the caller) -> the Perm spectrum of n floats; a Perm
    // spectrum of n floats -> n samples.  Both may run in place.
    void forward_direct(const float* padded, float* perm) const {
        check_library_status(fpsFFTFwd_RToPerm_32f(padded, perm, spec_, work_.get()), "forward transform", n_);
    }
    void inverse_direct(const float* perm, float* out) const {
        check_library_status(fpsFFTInv_PermToR_32f(perm, out, spec_, work_.get()), "inverse transform", n_);
    }
    // The first `count` samples at `samples` (0 <= count <= n), the rest taken as zero
    // and never read -> the Perm spectrum of n floats: forward_direct's values on the
    // zero-padded frame, without padding a copy.  samples may be perm.
    void forward_prefix(const float* samples, int count, float* perm) const {
        if (count < 0 || count > n_) throw std::invalid_argument("FFT input frame longer than the transform size");
        check_library_status(fpsFFTFwdZeroTail_RToPerm_32f(samples, count, perm, spec_, work_.get()),
                             "forward transform", n_);
    }

    // The same into n/2 + 1 bins, written straight into `output` (which must hold
    // n/2 + 1 bins).
    void forward_prefix(const float* samples, int count, AlignedVector<std::complex<float>>& output) const;
    // n/2 + 1 bins -> all n samples into `output` (n values of room).  The spectrum is
    // turned into the Perm layout in place for the transform and back.
    void backward_full(AlignedVector<std::complex<float>>& input, float* output) const;

private:
    struct WorkFree {
        void operator()(unsigned char* p) const { coreFree(p); }
    };
    const FFTSpec_R_32f* spec_ = nullptr;
    std::unique_ptr<unsigned char, WorkFree> work_;
    int n_ = -1;
};

extern template class FFTPlanFpsTemplate<float, FFTSpec_R_32f, float, fpsMalloc_32f, fpsFFTGetSize_R_32f,
                                         fpsFFTInit_R_32f, fpsFFTFwd_RToPerm_32f,
                                         fpsFFTInv_PermToR_32f>;
extern template class FFTPlanManager<FFTPlanFloat>;

}  // namespace rezazeri
}  // namespace lurvanto
