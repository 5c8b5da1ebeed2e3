/*
 * Bends samples beyond the knee towards the ceiling in place, one storage run of the ring at a
 * time, through a shared curve table.
 */
#include "engine/soft_clipper.h"

#include <stdexcept>

#include "engine/lookup_table.h"
#include "engine/ring_buffer.h"

namespace lurvanto {

void soft_clip(SignalRingBuffer& ring, float knee, float ceiling) {
    // Written as negated comparisons so that a NaN knee or ceiling is refused too.
    if (!(knee > 0.0f) || !(knee < ceiling))
        throw std::invalid_argument("clipper_knee must lie between 0 and the ceiling 0.9921875");
    const float d = ceiling - knee;
    const float inv = 1.0f / d;
    ring.for_each_run(0, ring.count, [&](float* p, int, int len) {
        for (int i = 0; i < len; ++i) {
            const float x = p[i];
            if (x > knee)
                p[i] = knee + d * soft_clip_table.soft_clip_read((x - knee) * inv);
            else if (x < -knee)
                p[i] = -(knee + d * soft_clip_table.soft_clip_read((-x - knee) * inv));
        }
    });
}

}  // namespace lurvanto
