// import_estimate_channel_levels: relative per-channel levels of an
// interleaved signal, frame by frame, returned as (levels, times).
#include <nanobind/nanobind.h>

#include "engine/channel_levels.h"
#include "module/bindings.h"
#include "module/docstrings.h"
#include "module/convert.h"

namespace lurvanto::module {

namespace {

nb::tuple import_estimate_channel_levels(SignalArray signal, float fs, Int32Arg channels,
                                         float window_seconds, float hop_seconds) {
    const ChannelLevelSettings settings =
        channel_level_settings(fs, channels.value, window_seconds, hop_seconds);
    SignalRingBuffer input;
    ndarray_to_ring(signal, input);
    // The ring was reset to exactly the element count, so its samples lie in
    // storage from slot 0 on.
    const ChannelLevels result = estimate_channel_levels(input.data, input.count, settings);
    input.release();
    FloatArray levels = floats_to_ndarray(result.levels.data(), result.levels.size());
    FloatArray times = floats_to_ndarray(result.times.data(), result.times.size());
    return nb::make_tuple(levels, times);
}

}  // namespace

void register_channel_levels(nb::module_& m) {
    m.def("import_estimate_channel_levels", &import_estimate_channel_levels, CHANNEL_LEVELS_DOC);
}

}  // namespace lurvanto::module
