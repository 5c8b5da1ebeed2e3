// Byte copy, zero fill and value fills of the AVX-512 variant.
#include "generic/byte_memory.h"
