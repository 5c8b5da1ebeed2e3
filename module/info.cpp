// The module's constant attributes and its functions without signal work:
// import_info_str, the float32/float64 limit submodules, eoi/uneoi and the
// decibel conversions.
#include <Python.h>

#include <cfloat>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>

#include <nanobind/stl/string.h>

#include "engine/fft_plan.h"
#include "module/bindings.h"
#include "module/docstrings.h"

namespace lurvanto::module {

namespace {

// The # operator takes its operand unexpanded, so this macro alone would turn PY_MAJOR_VERSION
// into that very name as text.
#define LURVANTO_STR2(x) #x
// The extra call expands x first: PY_MAJOR_VERSION becomes 3, and then the text "3".
#define LURVANTO_STR(x) LURVANTO_STR2(x)

#ifdef Py_GIL_DISABLED
// The letter lands right after the minor version in the tag, since a free-threaded interpreter has
// an ABI of its own.
#define LURVANTO_ABI_FLAGS "t"
#else
#define LURVANTO_ABI_FLAGS ""
#endif

// Interpreter and platform tag of this build, as a wheel names it.
const std::string build_arch_string = "cp" LURVANTO_STR(PY_MAJOR_VERSION) LURVANTO_STR(
    PY_MINOR_VERSION) LURVANTO_ABI_FLAGS "-linux_x86_64";

// Name of the application, reported in the info text.
constexpr const char* APP_NAME = "lurvanto voice processing";

// Writes the JSON by hand and inserts both names without escaping, so they must hold no double
// quote, backslash or control character. The closing "eol" entries carry no comma, so the entries
// before them can end in one alike.
std::string info_text(const std::string& single_name, const std::string& double_name) {
    // Parentheses matter here: with braces the two values would be taken as a list of characters
    // and give a string of length 2.
    const std::string i6(6, ' '), i8(8, ' ');
    std::ostringstream s;
    s << "{\"rezazeri\":{" << i6 << "\"version\": \"d0f08d\"," << std::endl
      << i6 << std::endl
      << i6 << "\"plan_access\": \"protected\"," << std::endl
      << i6 << "\"implementations\": {" << std::endl
      << i8 << "\"FPS_SINGLE\": \"" << single_name << "\"," << std::endl
      << i8 << "\"FPS_DOUBLE\": \"" << double_name << "\"," << std::endl
      << i8 << "\"FFTREAL_SINGLE\": \"FFTReal 2.11 (precision " << 32 << "b)\"," << std::endl
      << i8 << "\"FFTREAL_DOUBLE\": \"FFTReal 2.11 (precision " << 64 << "b)\"," << std::endl
      << i8 << "\"eol\": \"eol\"" << std::endl
      << i6 << "}," << std::endl
      << i6 << "\"precisions\": [" << std::endl
      << i8 << "\"single\"," << std::endl
      << i8 << "\"double\"," << std::endl
      << i8 << "\"eol\"" << std::endl
      << i6 << "]," << std::endl
      << i6 << "\"default_FFTPlanSingle\": \"" << single_name << "\"," << std::endl
      << i6 << "\"default_FFTPlanDouble\": \"" << double_name << "\"," << std::endl
      << i6 << "\"default_FFTPlan\": \"" << single_name << "\"," << std::endl
      << i6 << "\"default_precision\": \"single\"" << std::endl
      << "},\"ssl\": {\"version\":\"OpenSSL 3.6.2 7 Apr 2026\"},\"app\":\"" << APP_NAME
      << "\",\"build_arch\":\"" << build_arch_string << "\",\"version\":\"" << MODULE_VERSION
      << "\"}";
    return s.str();
}

// Widening float to double is exact, so Python sees the very float32 values, for instance eps = 2
// ** -23, about 1.19e-07.
template <typename Limits>
void add_limits(nb::module_& m, const char* name, const char* doc, int size, Limits eps,
                Limits min, Limits max) {
    nb::module_ sub = m.def_submodule(name, doc);
    sub.attr("size") = nb::int_(size);
    sub.attr("eps") = nb::float_(static_cast<double>(eps));
    // The smallest positive normal value, about 1.18e-38 for float32; the most negative finite
    // value is -max.
    sub.attr("min") = nb::float_(static_cast<double>(min));
    sub.attr("max") = nb::float_(static_cast<double>(max));
}

}  // namespace

void register_no_ops(nb::module_& m) {
    m.def("eoi", [] {}, EOI_DOC);
    m.def("uneoi", [] {}, UNEOI_DOC);
}

// Stores a finished string at import, so callers read an attribute and parse the JSON themselves.
void set_info_text(nb::module_& m) {
    m.attr("import_info_str") = info_text(rezazeri::FFTPlanFloat::implementation_name(),
                                             rezazeri::FFTPlanDouble::implementation_name());
}

void add_float_limit_submodules(nb::module_& m) {
    add_limits<float>(m, "float32", "This is float32 sub-module.", 4, FLT_EPSILON, FLT_MIN, FLT_MAX);
    add_limits<double>(m, "float64", "This is float64 sub-module.", 8, DBL_EPSILON, DBL_MIN, DBL_MAX);
}

// The float parameters narrow a Python float before the calculation, and the results carry float32
// accuracy, so compare them with a tolerance, not for equality with a double-precision formula.
void register_decibel_conversions(nb::module_& m) {
    // Both are computed in single precision and widened to double.
    m.def("db2lin", [](float db) -> double { return ::powf(10.0f, db * 0.05f); }, DB2LIN_DOC);
    m.def("lin2db", [](float lin) -> double { return 20.0f * ::log10f(std::fabs(lin)); }, LIN2DB_DOC);
}

}  // namespace lurvanto::module
