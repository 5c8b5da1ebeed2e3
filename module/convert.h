// Conversions between the binding layer's types and the engine's: signal
// arrays into sample rings, rings and float vectors into float32 NumPy arrays
// that own their storage, keyword arguments into option maps.
#pragma once

#include <nanobind/nanobind.h>
#include <nanobind/ndarray.h>

#include <cstddef>
#include <cstdint>

#include "engine/option_map.h"
#include "engine/ring_buffer.h"

namespace lurvanto::module {

namespace nb = nanobind;

// Any array the binding layer imports: any element type, shape and strides.
using SignalArray = nb::ndarray<>;
// A one-dimensional float32 NumPy array whose storage a capsule owns.
using FloatArray = nb::ndarray<nb::numpy, float>;

// A 32-bit int argument: an exact int in range, or (not a float) any object
// that int() accepts with a result in range.  See the caster below.
struct Int32Arg {
    int value = 0;
};

// Resets ring to the element count of view and copies the elements in
// row-major order of their indices, narrowed to single precision.
// Refuses arrays outside host memory (TypeError) and arrays of 2^31 or more
// elements (ValueError) before any allocation; element types other than
// float32 and float64 throw std::runtime_error after the reset.
void ndarray_to_ring(const SignalArray& view, SignalRingBuffer& ring);

// A new array holding the ring's samples, oldest first; the ring keeps them.
FloatArray ring_to_ndarray(SignalRingBuffer& ring);

// A new array holding a copy of n values.
FloatArray floats_to_ndarray(const float* values, std::size_t n);

// The str() texts of every keyword and its value, in the dict's order.
OptionMap kwargs_to_option_map(const nb::kwargs& kwargs);

}  // namespace lurvanto::module

namespace nanobind::detail {

template <>
struct type_caster<lurvanto::module::Int32Arg> {
    NB_TYPE_CASTER(lurvanto::module::Int32Arg, const_name("int"))

    bool from_python(handle src, uint8_t flags, cleanup_list*) noexcept {
        PyObject* o = src.ptr();
        if (PyFloat_Check(o)) return false;
        object number;
        if (PyLong_CheckExact(o)) {
            number = borrow(o);
        } else if (flags & static_cast<uint8_t>(cast_flags::convert)) {
            number = steal(PyNumber_Long(o));
            if (!number.is_valid()) {
                PyErr_Clear();
                return false;
            }
        } else {
            return false;
        }
        int overflow = 0;
        const long long v = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
        if (overflow != 0 || (v == -1 && PyErr_Occurred())) {
            PyErr_Clear();
            return false;
        }
        if (v < INT32_MIN || v > INT32_MAX) return false;
        value.value = static_cast<int>(v);
        return true;
    }

    static handle from_cpp(lurvanto::module::Int32Arg v, rv_policy, cleanup_list*) noexcept {
        return PyLong_FromLong(v.value);
    }
};

}  // namespace nanobind::detail
