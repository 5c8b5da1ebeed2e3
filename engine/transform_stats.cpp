/*
 * Builds the counters' JSON text by hand: the engine overload gathers the values into a plain
 * record and passes it to the record overload, so the layout is set in one place.
 */
#include "engine/transform_stats.h"

#include <initializer_list>

#include "engine/transform_engine.h"

namespace lurvanto {

namespace {

struct Field {
    const char* key;
    int value;
};

// "key":value pairs separated by commas.
void append_fields(std::string& s, std::initializer_list<Field> fields) {
    const char* separator = "";
    for (const Field& f : fields) {
        s += separator;
        s += '"';
        // Keys go in unescaped, so they must hold no quote, backslash or control character.
        s += f.key;
        s += "\":";
        s += std::to_string(f.value);
        separator = ",";
    }
}

}  // namespace

std::string transform_stats_json(const TransformCounters& c) {
    std::string s;
    // The fixed text takes 171 characters and eight non-negative 32-bit counters at most 80 more:
    // 251, so no regrowth.
    s.reserve(256);
    s += "{\"ola\":{";
    append_fields(s, {{"nb_output_buffer_overflows", c.nb_output_buffer_overflows},
                      {"nb_imperfect_reconstruction", c.nb_imperfect_reconstruction}});
    // This comma is written here because each append_fields call starts without a separator.
    s += "},";
    append_fields(s, {{"sync_nb", c.sync_nb},
                      {"sync_nb_failed", c.sync_nb_failed},
                      {"ps_nb", c.ps_nb},
                      {"ps_nb_over_max", c.ps_nb_over_max},
                      {"ts_nb_missed_skipped", c.ts_nb_missed_skipped},
                      {"ts_nb_buffer_full", c.ts_nb_buffer_full}});
    s += "}";
    return s;
}

std::string transform_stats_json(const TransformEngine& e) {
    TransformCounters c;
    // The cast limits the assignment to the shared base record; the two overlap-add counters lie
    // outside it and are copied singly.
    static_cast<TransformEngineCounters&>(c) = e;
    c.nb_output_buffer_overflows = e.nb_output_buffer_overflows;
    c.nb_imperfect_reconstruction = e.nb_imperfect_reconstruction;
    return transform_stats_json(c);
}

}  // namespace lurvanto
