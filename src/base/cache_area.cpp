// The static cache area: one zero-initialised block, cleared again by InitCore.
#include "base/cache_area.h"

CacheArea cache_area;
