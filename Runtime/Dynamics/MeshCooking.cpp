/*
 * Extracts a mesh's collision geometry and runs it through the physics manager's one cooking
 * object. Triangle meshes made at run time go straight into the kit, while convex hulls are cooked
 * into a memory stream and read back from it. CookMeshIntoStream works with whatever parameters
 * the cooking object has at that moment, so callers that need special ones set them first and rely
 * on ScopedCookingParams to put the old ones back.
 */
#include "Runtime/Dynamics/MeshCooking.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/CollisionMeshData.h"
#include "Runtime/Dynamics/PhysicsKitServices.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
using namespace physkit;

constexpr PxU32 kConvexVertexLimit = 256;
// The kit's mesh-cleaning preprocessing bit.
constexpr PxU32 kDisableCleanMesh = 8;

// Null without a manager as well as without a cooker, so callers need one check only.
PxCooking* GetCooking()
{
    PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr ? manager->GetFastCooker() : nullptr;
}

// The cooking parameters as they were when it was made, restored when it goes.
class ScopedCookingParams
{
public:
    // Copies the whole parameter set, so every early return of the user restores it. The cooking
    // object must outlive this one.
    explicit ScopedCookingParams(PxCooking& cooking) : m_Cooking(cooking), m_Saved(cooking.getParams()) {}
    ~ScopedCookingParams() { m_Cooking.setParams(m_Saved); }
    ScopedCookingParams(const ScopedCookingParams&) = delete;
    ScopedCookingParams& operator=(const ScopedCookingParams&) = delete;
    const PxCookingParams& Saved() const { return m_Saved; }

private:
    PxCooking& m_Cooking;
    PxCookingParams m_Saved;
};

// The mesh's collision data, transformed when the flags ask for it.
bool PrepareMeshData(const Mesh& mesh, const Matrix4x4f& transform, uint32_t transformFlags, uint32_t extractionFlags,
                     dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices)
{
    // The extraction needs somewhere to write the remap; nothing here reads it.
    dynamic_array<int32_t> remap(kMemTempAlloc);
    if (!ExtractCollisionMeshData(mesh, positions, indices, remap, extractionFlags))
        return false;
    // With flags of 0 the matrix is not even read, so its content does not matter then.
    if (transformFlags != 0)
        for (Vector3f& p : positions)
            p = transform.MultiplyPoint3(p);
    return true;
}

// The description only points into the two arrays; they must stay alive and unresized until the
// cooking call is done.
PxTriangleMeshDesc TriangleDescription(const dynamic_array<Vector3f>& positions, const dynamic_array<uint32_t>& indices, uint32_t transformFlags)
{
    PxTriangleMeshDesc desc;
    desc.points.count = PxU32(positions.size());
    desc.points.stride = sizeof(Vector3f);
    desc.points.data = positions.data();
    // Three indices make a triangle: 36 indices give 12.
    desc.triangles.count = PxU32(indices.size() / 3);
    desc.triangles.stride = 3 * sizeof(uint32_t);
    desc.triangles.data = indices.data();
    desc.flags = (transformFlags & kMeshTransformMirrored) != 0 ? PxU32(PxMeshFlag::eFLIPNORMALS) : 0u;
    desc.convexEdgeThreshold = 0.001f;
    return desc;
}
}

bool CookMeshIntoStream(const Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& transform, uint32_t transformFlags, PxOutputStream& stream)
{
    PxCooking* cooking = GetCooking();
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    if (cooking == nullptr || !PrepareMeshData(mesh, transform, transformFlags, 0, positions, indices))
        return false;
    // A triangle mesh that fails to cook gives a plain false; only the convex failure below is
    // reported.
    if (!convex)
        return cooking->cookTriangleMesh(TriangleDescription(positions, indices, transformFlags), stream);
    PxConvexMeshDesc desc;
    desc.points.count = PxU32(positions.size());
    desc.points.stride = sizeof(Vector3f);
    desc.points.data = positions.data();
    // Only points are handed over, and the kit computes the hull from them, so the triangle
    // indices go unused for convex meshes.
    desc.flags = PxConvexFlag::eCOMPUTE_CONVEX | (inflate ? PxU32(PxConvexFlag::eINFLATE_CONVEX) : 0u);
    desc.vertexLimit = kConvexVertexLimit;
    if (cooking->cookConvexMesh(desc, stream))
        return true;
    ErrorStringObject(Format("Failed to create Convex Mesh from source mesh \"%s\". Source mesh is likely have too many smooth surface "
                             "regions. Please reduce the surface smoothness of the source mesh. Alternatively turn on Inflate Mesh and "
                             "increase the Skin Width sufficiently for this mesh.",
                             mesh.GetName())
                          .c_str(),
                      mesh.GetInstanceID());
    return false;
}

PxTriangleMesh* CreateTriangleMeshDirect(const Mesh& mesh, const Matrix4x4f& transform, uint32_t transformFlags, uint32_t weldFlag)
{
    PxCooking* cooking = GetCooking();
    PxPhysics* physics = GetKitPhysics();
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    if (cooking == nullptr || physics == nullptr || !PrepareMeshData(mesh, transform, transformFlags, weldFlag, positions, indices))
        return nullptr;
    // The insertion callback puts the finished mesh directly into the kit's physics object, with
    // no stream in between.
    return cooking->createTriangleMesh(TriangleDescription(positions, indices, transformFlags), physics->getPhysicsInsertionCallback());
}

PxBase* CreateKitMeshFromMesh(const Mesh& mesh, bool convex, uint32_t cookingOptions, const Matrix4x4f& transform, uint32_t transformFlags,
                              float skinWidth)
{
    PxCooking* cooking = GetCooking();
    PxPhysics* physics = GetKitPhysics();
    if (cooking == nullptr || physics == nullptr)
        return nullptr;
    ScopedCookingParams restore(*cooking);
    // Starts from the saved set, so settings not touched here keep the cooker's values.
    PxCookingParams params = restore.Saved();
    params.skinWidth = skinWidth;
    // Options 14 contain bit 2 and give hint 0; options 0 give hint 1.
    params.meshCookingHint = (cookingOptions & kCookingForFasterSimulation) != 0 ? 0 : 1;
    // The kit's bit disables cleaning, so the option's sense is inverted: 14 contains 4 and clears
    // the 8, while options without 4 set it.
    if ((cookingOptions & kCookingEnableMeshCleaning) != 0)
        params.meshPreprocessParams &= ~kDisableCleanMesh;
    else
        params.meshPreprocessParams |= kDisableCleanMesh;
    cooking->setParams(params);
    if (!convex)
        return CreateTriangleMeshDirect(mesh, transform, transformFlags,
                                        (cookingOptions & kCookingWeldColocatedVertices) != 0 ? kCollisionMeshNoWeld : 0);
    MemoryStream stream;
    if (!CookMeshIntoStream(mesh, true, (cookingOptions & kCookingInflateConvexMesh) != 0, transform, transformFlags, stream))
        return nullptr;
    return physics->createConvexMesh(stream);
}

// Cooks the mesh untransformed. Of the cooking options only the inflate bit has an effect here;
// the rest comes from the cooker's own parameters.
void CookMeshToBuffer(const Mesh& mesh, bool convex, uint32_t cookingOptions, bool platformFlag, dynamic_array<uint8_t>& bytes)
{
    PxCooking* cooking = GetCooking();
    if (cooking == nullptr)
    {
        bytes.clear_dealloc();
        return;
    }
    ScopedCookingParams restore(*cooking);
    PxCookingParams params = restore.Saved();
    params.targetPlatform = platformFlag ? 2 : 0;
    cooking->setParams(params);
    MemoryStream stream;
    // The bytes are copied out because the stream ends with this function.
    if (CookMeshIntoStream(mesh, convex, (cookingOptions & kCookingInflateConvexMesh) != 0, Matrix4x4f::identity, 0, stream))
        bytes.assign(stream.GetData(), stream.GetData() + stream.GetSize());
    else
        bytes.clear_dealloc();
}

// Needs the kit's physics object but no cooker. The convex flag must match the one the bytes were
// cooked with, as it selects the reader.
PxBase* CreateKitMeshFromCookedData(bool convex, const uint8_t* bytes, uint32_t length)
{
    PxPhysics* physics = GetKitPhysics();
    if (bytes == nullptr || physics == nullptr)
        return nullptr;
    MemoryStream stream(bytes, length);
    if (convex)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}
