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
#include "module/docstrings.h"
#include "module/convert.h"

namespace lurvanto::module {

namespace {

// The keys a curves dict may hold: a times entry and a values entry per curve.
constexpr const char* CURVE_NAMES[] = {"tsfs", "psfs", "set_f0s"};

std::string known_curve_keys() {
    std::string text;
    for (const char* name : CURVE_NAMES) {
        for (const char* suffix : {"_ts", "_vs"}) {
            if (!text.empty()) text += ", ";
            text += std::string(name) + suffix;
        }
    }
    return text;
}

// Refuses a curves dict that holds a key no curve reads: a misspelt key would
// otherwise leave its curve out without a word.
void refuse_unknown_curve_keys(const nb::dict& curves) {
    for (auto [key, value] : curves) {
        (void)value;
        bool known = false;
        if (PyUnicode_Check(key.ptr())) {
            for (const char* name : CURVE_NAMES) {
                for (const char* suffix : {"_ts", "_vs"}) {
                    const std::string candidate = std::string(name) + suffix;
                    if (PyUnicode_CompareWithASCIIString(key.ptr(), candidate.c_str()) == 0) known = true;
                }
            }
        }
        if (!known) {
            const std::string shown = nb::repr(key).c_str();
            throw nb::value_error(("unknown control curve key " + shown + "; the known keys are " +
                                   known_curve_keys()).c_str());
        }
    }
}

// str(value) as text.
std::string text_of(nb::handle value) {
    PyObject* text = PyObject_Str(value.ptr());
    if (!text) throw nb::python_error();
    nb::str owner = nb::steal<nb::str>(text);
    return owner.c_str();
}

[[noreturn]] void refuse_curve(const std::string& key, const std::string& what) {
    throw nb::value_error(("control curve " + key + " " + what).c_str());
}

// Single precision of a double: values beyond the float range (by more than half
// a unit in the last place of the largest float) become infinities of their sign.
float narrow_to_float(double v) {
    constexpr double overflow = 3.4028235677973366e38;  // FLT_MAX + half its last-place unit
    if (v >= overflow) return std::numeric_limits<float>::infinity();
    if (v <= -overflow) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// Copies one curve entry as float32 values: any real-valued array-like (a NumPy
// array of floats or integers, a list, a scalar) is converted by value.  Complex,
// boolean, text or object values, more than one dimension and ragged sequences are
// refused with a ValueError that names the entry.
AlignedFloatVector read_curve_entry(const nb::dict& curves, const std::string& key) {
    nb::str key_text(key.c_str());
    PyObject* item = PyObject_GetItem(curves.ptr(), key_text.ptr());
    if (!item) throw nb::python_error();
    nb::object entry = nb::steal(item);

    nb::module_ numpy = nb::module_::import_("numpy");
    nb::object array;
    try {
        array = numpy.attr("asarray")(entry);
    } catch (nb::python_error& e) {
        if (!e.matches(PyExc_ValueError) && !e.matches(PyExc_TypeError)) throw;
        refuse_curve(key, std::string("must be a one-dimensional sequence of real numbers (") + e.what() + ")");
    }
    const int ndim = nb::cast<int>(array.attr("ndim"));
    if (ndim > 1) {
        refuse_curve(key, "must be one-dimensional; it has shape " +
                              text_of(array.attr("shape")));
    }
    nb::object dtype = array.attr("dtype");
    const std::string kind = text_of(dtype.attr("kind"));
    if (kind == "c") refuse_curve(key, "must hold real numbers; complex values are not accepted");
    if (kind != "f" && kind != "i" && kind != "u") {
        refuse_curve(key, "must hold real numbers; it holds values of dtype " +
                              text_of(dtype));
    }
    const bool single = kind == "f" && nb::cast<int>(dtype.attr("itemsize")) == 4;
    // float32 entries are read as they are; every other real type through float64.
    nb::object values_array = numpy.attr("ascontiguousarray")(
        numpy.attr("ravel")(array), numpy.attr(single ? "float32" : "float64"));

    Py_buffer view;
    if (PyObject_GetBuffer(values_array.ptr(), &view, PyBUF_C_CONTIGUOUS) != 0) throw nb::python_error();
    const Py_ssize_t n = view.len / (single ? 4 : 8);
    AlignedFloatVector values;
    try {
        if (n > std::numeric_limits<int>::max())
            throw std::length_error("control curve " + key + " holds too many values");
        values.resize_with_length(static_cast<int>(n));
        if (single) {
            if (n > 0) std::memcpy(values.data, view.buf, static_cast<std::size_t>(n) * 4);
        } else {
            const double* wide = static_cast<const double*>(view.buf);
            for (Py_ssize_t i = 0; i < n; ++i) values.data[i] = narrow_to_float(wide[i]);
        }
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
    refuse_unknown_curve_keys(curves);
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

void register_transform(nb::module_& m) { m.def("import_transform", &import_transform, TRANSFORM_DOC); }

}  // namespace lurvanto::module
