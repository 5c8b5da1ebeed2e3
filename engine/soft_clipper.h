// Soft clipper: leaves small samples alone and bends larger ones smoothly onto a ceiling.
#pragma once

namespace lurvanto {

class SignalRingBuffer;

// Ceiling the transform clips to: 127/128.
inline constexpr float SOFT_CLIP_CEILING = 0.9921875f;

// Clips the ring's samples in place (no lock).  With d = ceiling - knee, a sample x
// above the knee becomes knee + d * S((x - knee) / d), one below -knee the mirror image,
// where S is the soft-clip curve 1 - (1 - t/3)^3 read from its table (1 from t = 3 on):
// the curve leaves the identity with slope 1 at the knee and reaches the ceiling with
// slope 0 at knee + 3d.  Requires 0 < knee < ceiling (std::invalid_argument otherwise:
// a knee at or above the ceiling would read the table backwards).
void soft_clip(SignalRingBuffer& ring, float knee, float ceiling);

}  // namespace lurvanto
