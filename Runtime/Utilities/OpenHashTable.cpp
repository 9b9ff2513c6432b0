#include "Runtime/Utilities/OpenHashTable.h"

alignas(8) const uint32_t kOpenHashSharedEmptyBucket[1] = {0xFFFFFFFFu};
