// Stand-in any-length plan of the apx variant (refuses every length).
#include "generic/anylen_pending.h"
