#include "engine/transform_stats.h"

#include "engine/transform_engine.h"

namespace lurvanto {

std::string transform_stats_json(const TransformCounters& c) {
    std::string s;
    s.reserve(256);
    s += "{\"ola\":{\"nb_output_buffer_overflows\":";
    s += std::to_string(c.nb_output_buffer_overflows);
    s += ",\"nb_imperfect_reconstruction\":";
    s += std::to_string(c.nb_imperfect_reconstruction);
    s += "},\"sync_nb\":";
    s += std::to_string(c.sync_nb);
    s += ",\"sync_nb_failed\":";
    s += std::to_string(c.sync_nb_failed);
    s += ",\"ps_nb\":";
    s += std::to_string(c.ps_nb);
    s += ",\"ps_nb_over_max\":";
    s += std::to_string(c.ps_nb_over_max);
    s += ",\"ts_nb_missed_skipped\":";
    s += std::to_string(c.ts_nb_missed_skipped);
    s += ",\"ts_nb_buffer_full\":";
    s += std::to_string(c.ts_nb_buffer_full);
    s += "}";
    return s;
}

std::string transform_stats_json(const TransformEngine& e) {
    TransformCounters c;
    static_cast<TransformEngineCounters&>(c) = e;
    c.nb_output_buffer_overflows = e.nb_output_buffer_overflows;
    c.nb_imperfect_reconstruction = e.nb_imperfect_reconstruction;
    return transform_stats_json(c);
}

}  // namespace lurvanto
