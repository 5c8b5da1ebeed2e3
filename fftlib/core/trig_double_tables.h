// Tables of the any-length engine's double-precision sine and cosine (see
// trig_double_tables.cpp), shared by every variant.
#pragma once

namespace fps {

// Row j = 0..127 for the angle j pi/64: cosHi, sinHi, sinLo, cosLo (the
// double nearest to cos and sin, then the remainders rounded to double).
extern const double sinCosPiOver64Table[128][4];

// Chunk i = 1..536 holds the bits 2^(218-31i) .. 2^(248-31i) of (4/pi) 2^217,
// exactly (at most 31 significant bits); chunk 0 is zero.
extern const long double fourOverPiChunks[537];

}  // namespace fps
