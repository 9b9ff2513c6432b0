#pragma once
// The arrays cooking takes from a mesh: its positions and the triangle indices of all submeshes,
// welded unless asked not to (exact duplicate positions merged, the indices following them).
// Extraction fails, with an error naming the mesh, when the mesh has no CPU data, when an index
// is at or past the vertex count or when the index count is not a whole number of triangles.
// Main thread only.
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class Mesh;

enum CollisionMeshDataFlags
{
    // Keep the positions as they are: no welding.
    kCollisionMeshNoWeld = 1
};

// The remap gets the welded index of each old vertex; it is left empty without welding.
bool ExtractCollisionMeshData(const Mesh& mesh, dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices,
                              dynamic_array<int32_t>& remap, uint32_t flags);
