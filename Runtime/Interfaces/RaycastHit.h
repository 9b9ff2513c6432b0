#pragma once
// One ray hit of the physics scene, the record the scene-query interface hands to the modules that
// cast rays (camera picking among them) without the physics headers. Plain data: copy it freely on
// any thread; the managed RaycastHit has the same 44 bytes and is copied as is.
#include <cstdint>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    // Index of the hit triangle in the source mesh of a mesh collider; -1 for every other shape.
    int32_t faceID;
    float distance;
    Vector2f uv;
    // The hit collider; 0 when the shape has none.
    InstanceID collider;
};
static_assert(sizeof(RaycastHit) == 44, "the hit record is copied into managed memory as is");
