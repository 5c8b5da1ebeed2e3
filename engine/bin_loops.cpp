#include "engine/bin_loops.h"

#include <atomic>

namespace lurvanto {

namespace bin_loops_baseline {
const BinLoops& table();
}
namespace bin_loops_avx2 {
const BinLoops& table();
}

namespace {

// -1 until the first call chooses.
std::atomic<int> active_set{-1};

bool processor_has_avx2() {
    // True only when the processor has AVX2 and the system saves the YMM state.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

const BinLoops& table_of(int set) {
    return set == static_cast<int>(BinLoopSet::avx2) ? bin_loops_avx2::table() : bin_loops_baseline::table();
}

}  // namespace

bool bin_loop_set_available(BinLoopSet set) { return set == BinLoopSet::baseline || processor_has_avx2(); }

const BinLoops& bin_loops() {
    int set = active_set.load(std::memory_order_relaxed);
    if (set < 0) {
        set = static_cast<int>(processor_has_avx2() ? BinLoopSet::avx2 : BinLoopSet::baseline);
        active_set.store(set, std::memory_order_relaxed);
    }
    return table_of(set);
}

bool force_bin_loop_set(BinLoopSet set) {
    if (!bin_loop_set_available(set)) return false;
    active_set.store(static_cast<int>(set), std::memory_order_relaxed);
    return true;
}

BinLoopSet active_bin_loop_set() {
    bin_loops();
    return static_cast<BinLoopSet>(active_set.load(std::memory_order_relaxed));
}

}  // namespace lurvanto
