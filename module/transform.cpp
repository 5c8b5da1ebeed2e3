// import_transform: gathers the signal, the control curves and the keyword options into
// the engine's types, runs the transform driver and returns [signal, statistics, f0 track].
#include <Python.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/transform_driver.h"
#include "module/bindings.h"
#include "module/convert.h"

namespace lurvanto::module {

namespace {

// Copies one curve entry: the object's C-contiguous buffer read as float32 values
// (byte length / 4 of them, whatever element type the buffer declares).
AlignedFloatVector read_curve_entry(const nb::dict& curves, const std::string& key) {
    nb::str key_text(key.c_str());
    PyObject* item = PyObject_GetItem(curves.ptr(), key_text.ptr());
    if (!item) throw nb::python_error();
    nb::object owner = nb::steal(item);
    Py_buffer view;
    if (PyObject_GetBuffer(owner.ptr(), &view, PyBUF_C_CONTIGUOUS) != 0) throw nb::python_error();
    const Py_ssize_t n = view.len / 4;
    AlignedFloatVector values;
    try {
        if (n > std::numeric_limits<int>::max())
            throw std::length_error("control curve " + key + " holds too many values");
        values.resize_with_length(static_cast<int>(n));
        if (n > 0) std::memcpy(values.data, view.buf, static_cast<std::size_t>(n) * 4);
    } catch (...) {
        PyBuffer_Release(&view);
        throw;
    }
    PyBuffer_Release(&view);
    return values;
}

// A curve is read when its times key is present; its values key must then be present too
// (KeyError otherwise).  A values key alone is ignored.
void read_control_curve(const nb::dict& curves, const char* name, CurveMap& curve_map) {
    const std::string times_key = std::string(name) + "_ts";
    const std::string values_key = std::string(name) + "_vs";
    nb::str probe(times_key.c_str());
    const int present = PyDict_Contains(curves.ptr(), probe.ptr());
    if (present < 0) throw nb::python_error();
    if (present == 0) return;
    curve_map[times_key] = read_curve_entry(curves, times_key);
    curve_map[values_key] = read_curve_entry(curves, values_key);
}

nb::object import_transform(const SignalArray& signal, float fs, const nb::dict& curves, const nb::kwargs& kwargs) {
    SignalRingBuffer input;
    ndarray_to_ring(signal, input);
    SignalRingBuffer output;
    CurveMap curve_map;
    read_control_curve(curves, "tsfs", curve_map);
    read_control_curve(curves, "psfs", curve_map);
    read_control_curve(curves, "set_f0s", curve_map);
    std::string stats;
    SignalRingBuffer f0_track;
    OptionMap options = kwargs_to_option_map(kwargs);
    run_transform(input, fs, output, &stats, &f0_track, curve_map, std::move(options));
    nb::list result;
    result.append(ring_to_ndarray(output));
    result.append(nb::str(stats.c_str()));
    result.append(ring_to_ndarray(f0_track));
    return result;
}

}  // namespace

void register_transform(nb::module_& m) { m.def("import_transform", &import_transform); }

}  // namespace lurvanto::module
