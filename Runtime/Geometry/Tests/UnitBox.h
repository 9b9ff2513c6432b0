#pragma once
#include "Runtime/Geometry/AABB.h"

// The box of the geometry tests: centred on the origin, one unit out along each axis.
inline const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
