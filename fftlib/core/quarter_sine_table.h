// The library's quarter-wave sine table (see quarter_sine_table.cpp).
#pragma once

namespace fps {

// sin(2*pi*k/1024), k = 0..256 (entry 256 is exactly 1.0).
extern const float quarterSineTable[257];

}  // namespace fps
