#pragma once
// Turning meshes into kit meshes: the mesh's collision data (welded positions, triangles of all
// submeshes) transformed when asked and cooked, with the physics manager's cooking object, into a
// convex hull or a triangle mesh; cooked bytes for storage and kit meshes made back from them.
// The cooking parameters a call changes are restored before it returns. Main thread only.
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/DynamicArray.h"

class Mesh;
namespace physkit
{
class PxBase;
class PxOutputStream;
class PxTriangleMesh;
}

// Cooking option bits (the mesh collider's): inflate the hull; cook for speed; keep the kit's
// mesh cleaning; leave the positions unwelded.
enum MeshCookingOptions
{
    kCookingInflateConvexMesh = 1,
    kCookingForFasterSimulation = 2,
    kCookingEnableMeshCleaning = 4,
    kCookingWeldColocatedVertices = 8,
    kCookingDefaultOptions = 14
};

// Transform flags: any bit transforms the vertices by the matrix; this one flips the triangles.
enum MeshTransformFlags
{
    kMeshTransformMirrored = 4
};

bool CookMeshIntoStream(const Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& transform, uint32_t transformFlags,
                        physkit::PxOutputStream& stream);
physkit::PxTriangleMesh* CreateTriangleMeshDirect(const Mesh& mesh, const Matrix4x4f& transform, uint32_t transformFlags, uint32_t weldFlag);
// A PxConvexMesh when convex, else a PxTriangleMesh; null when the extraction or cooking fails.
physkit::PxBase* CreateKitMeshFromMesh(const Mesh& mesh, bool convex, uint32_t cookingOptions, const Matrix4x4f& transform,
                                       uint32_t transformFlags, float skinWidth);
// The cooked bytes, or an empty array (its storage freed) when cooking fails.
void CookMeshToBuffer(const Mesh& mesh, bool convex, uint32_t cookingOptions, bool platformFlag, dynamic_array<uint8_t>& bytes);
// Null, with an error report, for bytes that are not a whole cooked mesh of the kind.
physkit::PxBase* CreateKitMeshFromCookedData(bool convex, const uint8_t* bytes, uint32_t length);
