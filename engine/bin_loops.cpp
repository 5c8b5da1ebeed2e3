/*
 * Chooses at run time which build of the per-bin loops the engine calls. The choice is one atomic
 * index: the first bin_loops() call fills it with the widest set that processor_has accepts, and
 * later calls only map it to a table. force_bin_loop_set overwrites the index, so a reference
 * fetched earlier keeps the old loops.
 */
#include "engine/bin_loops.h"

#include <atomic>

namespace lurvanto {

namespace bin_loops_baseline {
const BinLoops& table();
}
namespace bin_loops_avx2 {
const BinLoops& table();
}
namespace bin_loops_avx512 {
const BinLoops& table();
}

namespace {

// -1 until the first call chooses.
std::atomic<int> active_set{-1};

// True only when the processor has the set's instructions and the system saves the
// registers they use (YMM state for AVX2; opmask and ZMM state for AVX-512).
bool processor_has(BinLoopSet set) {
    // Needed before __builtin_cpu_supports when this runs during static initialisation, ahead of
    // the runtime's own setup.
    __builtin_cpu_init();
    switch (set) {
        case BinLoopSet::baseline:
            return true;
        case BinLoopSet::avx2:
            return __builtin_cpu_supports("avx2");
        case BinLoopSet::avx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                   __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    }
    return false;
}

const BinLoops& table_of(int set) {
    switch (static_cast<BinLoopSet>(set)) {
        case BinLoopSet::avx512:
            return bin_loops_avx512::table();
        case BinLoopSet::avx2:
            return bin_loops_avx2::table();
        default:
            return bin_loops_baseline::table();
    }
}

BinLoopSet widest_available() {
    for (BinLoopSet set : {BinLoopSet::avx512, BinLoopSet::avx2})
        if (processor_has(set)) return set;
    return BinLoopSet::baseline;
}

}  // namespace

bool bin_loop_set_available(BinLoopSet set) { return processor_has(set); }

const BinLoops& bin_loops() {
    int set = active_set.load(std::memory_order_relaxed);
    if (set < 0) {
        // First calls racing here compute the same index, so relaxed ordering and a repeated store
        // do no harm.
        set = static_cast<int>(widest_available());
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
    // Makes the choice if none was made yet, so the load below cannot return -1.
    bin_loops();
    return static_cast<BinLoopSet>(active_set.load(std::memory_order_relaxed));
}

}  // namespace lurvanto
