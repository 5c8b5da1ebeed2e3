// import_ola and import_estimation_f0: one engine or analyser run over the
// whole signal, returned as a float32 array.  Both take (signal, fs, **options)
// and share their registration and argument conversion.
#include <nanobind/nanobind.h>

#include <memory>
#include <optional>

#include "engine/f0_estimation.h"
#include "engine/frame_analyser.h"
#include "engine/framing.h"
#include "engine/loud_signal.h"
#include "engine/ola_engine.h"
#include "engine/option_map.h"
#include "module/bindings.h"
#include "module/docstrings.h"
#include "module/convert.h"

namespace lurvanto::module {

namespace {

// The converted arguments of a (signal, fs, **options) call.
struct SignalCall {
    SignalRingBuffer input;
    float fs = 0.0f;
    OptionMap options;
};

template <typename T>
void read_option(const std::optional<T>& value, T& destination) {
    if (value) destination = *value;
}

FloatArray ola_body(SignalCall& call) {
    SignalRingBuffer output;
    output.reset(call.input.count);  // caps the result at the input length

    OlaParams params;
    params.fs = call.fs;
    read_option(option_int(call.options, "winlen"), params.winlen);
    read_option(option_int(call.options, "timestep"), params.hop);

    {
        std::unique_ptr<OlaEngine> engine(new OlaEngine());
        OlaEngine::configure(params, engine.get());
        engine->feed(call.input, &output);
        engine->flush(-1, &output);
    }
    OptionMap().swap(call.options);  // the options die with the run
    return ring_to_ndarray(output);
}

FloatArray f0_body(SignalCall& call) {
    FrameAnalyserParams params;
    params.fs = call.fs;
    params.f0_min = 55.0f;  // the defaults of import_estimation_f0
    params.f0_max = 1760.0f;
    read_option(option_bool(call.options, "first_frame_at_t0"), params.first_frame_at_t0);
    read_option(option_int(call.options, "winlen"), params.winlen);
    read_option(option_int(call.options, "timestep"), params.hop);
    read_option(option_real(call.options, "f0_min"), params.f0_min);
    read_option(option_real(call.options, "f0_max"), params.f0_max);

    SignalRingBuffer track;
    {
        std::unique_ptr<F0Analyser> analyser(new F0Analyser());
        F0Analyser::configure(params, analyser.get());
        // A very loud signal is analysed at unit scale (f0 and voicing do not depend on it).
        scale_by_power_of_two(call.input, -loud_signal_exponent(call.input));
        // No flush: the frames are those that the lead-in and the input complete.
        analyser->feed(call.input);
        store_f0_track(track, analyser->times, analyser->f0s, analyser->voicings);
    }
    OptionMap().swap(call.options);  // the options die with the run
    return ring_to_ndarray(track);
}

// Registers name(signal, fs, **options) -> float32 array around body.
template <FloatArray (*Body)(SignalCall&)>
void def_signal_function(nb::module_& m, const char* name, const char* doc) {
    m.def(name, [](SignalArray signal, float fs, nb::kwargs kwargs) {
        SignalCall call;
        call.fs = fs;
        ndarray_to_ring(signal, call.input);
        call.options = kwargs_to_option_map(kwargs);
        return Body(call);
    }, doc);
}

}  // namespace

void register_ola_and_f0(nb::module_& m) {
    def_signal_function<ola_body>(m, "import_ola", OLA_DOC);
    def_signal_function<f0_body>(m, "import_estimation_f0", F0_DOC);
}

}  // namespace lurvanto::module
