// The static cache area: one zero-initialised block, cleared again by InitCore.
#include "core/cache_area.h"

CacheArea cache_area;
