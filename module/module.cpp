// Module entry: multi-phase initialisation through the binding layer.  The
// exec step fills the module in a fixed order; attribute order is visible to
// callers (dir order, __dict__ order), so keep it.
#include <Python.h>

#include <stdexcept>

#include "module/bindings.h"

namespace nb = nanobind;
using namespace lurvanto::module;

namespace {

#if PY_VERSION_HEX < 0x030C0000
// Interpreters before 3.12 have no slot to declare that the module cannot be
// shared between interpreters: refuse a sub-interpreter here instead.
void refuse_sub_interpreter() {
    if (PyInterpreterState_Get() != PyInterpreterState_Main())
        throw std::runtime_error("module lurvanto does not support loading in subinterpreters");
}
#else
void refuse_sub_interpreter() {}
#endif

}  // namespace

NB_MODULE(lurvanto, m) {
    refuse_sub_interpreter();
    m.attr("import_version") = MODULE_VERSION;
    register_no_ops(m);
    set_info_text(m);
    add_float_limit_submodules(m);
    register_decibel_conversions(m);
    register_transform(m);
    register_ola_and_f0(m);
    register_channel_levels(m);
}
