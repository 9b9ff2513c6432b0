#include "Runtime/Utilities/DynamicArray.h"

template class dynamic_array<uint8_t>;
template class dynamic_array<uint32_t>;
template class dynamic_array<int>;
template class dynamic_array<core::string>;
