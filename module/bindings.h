// Registration steps of the module's exec step, one per group of attributes.
#pragma once

#include <nanobind/nanobind.h>

namespace lurvanto::module {

namespace nb = nanobind;

// The module's version: import_version and the version in import_info_str.
inline constexpr const char* MODULE_VERSION = "0.82.5";

// eoi and uneoi: take nothing, do nothing, return None.
void register_no_ops(nb::module_& m);
// import_info_str.
void set_info_text(nb::module_& m);
// The float32 and float64 submodules with size, eps, min and max.
void add_float_limit_submodules(nb::module_& m);
// db2lin and lin2db.
void register_decibel_conversions(nb::module_& m);
// import_transform.
void register_transform(nb::module_& m);
// import_ola and import_estimation_f0.
void register_ola_and_f0(nb::module_& m);
// import_estimate_channel_levels.
void register_channel_levels(nb::module_& m);

}  // namespace lurvanto::module
