#pragma once
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

// Removes exact duplicate positions in place (the first occurrence survives; survivors keep their
// order; +0 and -0 are equal, a NaN component equals nothing), rewrites indices to the survivors
// and fills remap with each input vertex's survivor. True when a duplicate was removed. An index
// at or past the vertex count is logged and changes nothing (false). Any thread, on its own arrays.
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices, dynamic_array<int32_t>& remap);
