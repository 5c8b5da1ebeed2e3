// Stand-in any-length plan of the avx2 variant (refuses every length).
#include "generic/anylen_pending.h"
