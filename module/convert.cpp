/*
 * Carries data between Python objects and the engine's own types: arrays into a sample ring, rings
 * and plain float blocks into new arrays, and keyword arguments into a map of strings. Incoming
 * arrays are checked for device, size and element type, then pushed as one block where the layout
 * allows it or element by element in row-major order. Outgoing arrays hold a copy of the samples
 * in storage they own, so the source may be released afterwards. Refused input and failed Python
 * calls surface as exceptions.
 */
#include "module/convert.h"

#include <Python.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace lurvanto::module {

namespace {

constexpr const char* ELEMENT_TYPE_ERROR = "Only float32 or float64 types supported.";

// Element count of the view, refused at 2^31 or more (rings count in int).
int element_count(const SignalArray& view) {
    const std::int64_t* shape = view.shape_ptr();
    for (std::size_t i = 0; i < view.ndim(); ++i) {
        if (shape[i] < 0) throw std::length_error("The array has a negative extent.");
        // Returning here also keeps a zero out of the product below, which is used as a divisor.
        if (shape[i] == 0) return 0;
    }
    std::int64_t n = 1;
    for (std::size_t i = 0; i < view.ndim(); ++i) {
        // Dividing tests the product before it can overflow: for 65536 by 32768 the limit is
        // 32767, so the second extent is refused.
        if (shape[i] > std::numeric_limits<int>::max() / n)
            throw std::length_error("Arrays of 2^31 or more elements are not supported.");
        n *= shape[i];
    }
    return static_cast<int>(n);
}

// Strides count elements, not bytes: shape (3, 4) needs strides (4, 1). A mismatch only sends the
// caller to the slower walk.
bool is_c_contiguous(const SignalArray& view) {
    std::int64_t expected = 1;
    for (std::size_t i = view.ndim(); i-- > 0;) {
        if (view.stride_ptr()[i] != expected) return false;
        expected *= view.shape_ptr()[i];
    }
    return true;
}

// Element i of an array whose storage need not be aligned for T (a buffer may
// start at any byte).
template <typename T>
T load_element(const unsigned char* base, std::int64_t i) {
    T v;
    std::memcpy(&v, base + i * static_cast<std::int64_t>(sizeof(T)), sizeof(T));
    return v;
}

// Calls f(element value) for every element in row-major order of the indices.
template <typename T, typename F>
void for_each_element(const SignalArray& view, F&& f) {
    const std::size_t ndim = view.ndim();
    const auto* base = static_cast<const unsigned char*>(static_cast<const void*>(view.data()));
    // Without an axis to run out, the loop below would never return.
    if (ndim == 0) {
        f(load_element<T>(base, 0));
        return;
    }
    const std::int64_t* shape = view.shape_ptr();
    const std::int64_t* stride = view.stride_ptr();
    std::vector<std::int64_t> index(ndim, 0);
    std::int64_t offset = 0;  // in elements, may be negative
    // Works like an odometer: the last axis steps first, and one that runs out is rewound before
    // the next one outwards steps. Shape (2, 3) with strides (3, 1) visits 0, 1, 2, then goes back
    // by 2 and on by 3 to offset 3. No extent may be 0, as f is called before any test.
    for (;;) {
        f(load_element<T>(base, offset));
        std::size_t axis = ndim;
        while (axis-- > 0) {
            if (++index[axis] < shape[axis]) {
                offset += stride[axis];
                break;
            }
            offset -= stride[axis] * (shape[axis] - 1);
            index[axis] = 0;
            if (axis == 0) return;
        }
    }
}

FloatArray empty_array() {
    const std::size_t shape[1] = {0};
    return FloatArray(nullptr, 1, shape, nb::handle());
}

// A new array over n floats from the global allocator, filled by fill(block).
template <typename Fill>
FloatArray new_array(std::size_t n, Fill&& fill) {
    if (n == 0) return empty_array();
    std::unique_ptr<float[]> block(new float[n]);
    fill(block.get());
    // The block stays with the unique_ptr until the capsule exists, so an exception from fill or
    // from the capsule's creation still frees it. Releasing it only afterwards leaves exactly one
    // owner.
    nb::capsule owner(block.get(), [](void* p) noexcept { delete[] static_cast<float*>(p); });
    float* data = block.release();
    const std::size_t shape[1] = {n};
    return FloatArray(data, 1, shape, owner);
}

std::string str_text(PyObject* object) {
    nb::object text = nb::steal(PyObject_Str(object));
    if (!text.is_valid()) throw nb::python_error();
    Py_ssize_t size = 0;
    // The characters belong to text, so they are copied into the returned string before text goes
    // away.
    const char* utf8 = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (!utf8) throw nb::python_error();
    return std::string(utf8);  // up to the first NUL
}

}  // namespace

void ndarray_to_ring(const SignalArray& view, SignalRingBuffer& ring) {
    if (view.device_type() != nb::device::cpu::value)
        throw nb::type_error("Only arrays in host (CPU) memory are supported.");
    const int n = element_count(view);
    // The reset precedes the type check: an array refused for its type has already reset the ring,
    // one refused for device or size has not touched it.
    ring.reset(n);

    const auto dtype = view.dtype();
    const bool is_float = dtype.code == static_cast<std::uint8_t>(nb::dlpack::dtype_code::Float);
    if (!is_float || (dtype.bits != 32 && dtype.bits != 64))
        throw std::runtime_error(ELEMENT_TYPE_ERROR);
    if (n == 0) return;

    if (dtype.bits == 32) {
        // A typed float pointer needs aligned storage; contiguous but misaligned data therefore
        // takes the walk, which loads by memcpy.
        const bool aligned = reinterpret_cast<std::uintptr_t>(view.data()) % alignof(float) == 0;
        if (is_c_contiguous(view) && aligned) {
            ring.push_block(static_cast<const float*>(static_cast<const void*>(view.data())), n);
        } else {
            for_each_element<float>(view, [&](float v) { ring.push(v); });
        }
    } else {
        // Contiguous or not, walking the indices in row-major order visits a
        // C-contiguous array in memory order.
        for_each_element<double>(view, [&](double v) { ring.push(static_cast<float>(v)); });
    }
}

FloatArray ring_to_ndarray(SignalRingBuffer& ring) {
    return new_array(static_cast<std::size_t>(ring.count),
                     [&](float* block) { ring.copy_out(block, 0, ring.count); });
}

FloatArray floats_to_ndarray(const float* values, std::size_t n) {
    // values may be null when n is 0, because new_array then returns without calling the fill.
    return new_array(n, [&](float* block) { std::memcpy(block, values, n * sizeof(float)); });
}

OptionMap kwargs_to_option_map(const nb::kwargs& kwargs) {
    OptionMap options;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    Py_ssize_t pos = 0;
    // The key and value are borrowed references, kept alive by the dictionary. Values of any type
    // become their str() text, so 512 is stored as "512" and True as "True".
    while (PyDict_Next(kwargs.ptr(), &pos, &key, &value)) {
        std::string value_text = str_text(value);
        options[str_text(key)] = std::move(value_text);
    }
    return options;
}

}  // namespace lurvanto::module
