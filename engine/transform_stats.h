// The statistics text of a transform: one line of JSON with the engine's counters.
#pragma once

#include <string>

namespace lurvanto {

class TransformEngine;

// The transform engine's own counters; the engine derives from this record, so each
// counter is declared once.
struct TransformEngineCounters {
    int sync_nb = 0;
    int sync_nb_failed = 0;
    int ps_nb = 0;
    int ps_nb_over_max = 0;
    int ts_nb_missed_skipped = 0;
    int ts_nb_buffer_full = 0;

    void clear_counters() { *this = TransformEngineCounters{}; }
};

// Everything the statistics text reports: the overlap-add engine's two counters and the
// transform engine's own.
struct TransformCounters : TransformEngineCounters {
    int nb_output_buffer_overflows = 0;
    int nb_imperfect_reconstruction = 0;
};

// {"ola":{"nb_output_buffer_overflows":..,"nb_imperfect_reconstruction":..},"sync_nb":..,
// "sync_nb_failed":..,"ps_nb":..,"ps_nb_over_max":..,"ts_nb_missed_skipped":..,
// "ts_nb_buffer_full":..} with no white space, each counter in decimal.
std::string transform_stats_json(const TransformCounters& counters);
std::string transform_stats_json(const TransformEngine& engine);

}  // namespace lurvanto
