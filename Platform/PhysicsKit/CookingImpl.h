#pragma once
// The cooking object: turns mesh descriptions into the kit's stored forms (a convex hull of the
// points, or the triangles without degenerate ones), reporting why a description is refused. It
// holds no state but its parameters; counted as a child of the foundation until released.
#include "Platform/PhysicsKit/KitArray.h"
#include "Platform/PhysicsKit/PhysicsKit.h"

namespace physkit
{
namespace internal
{
class FoundationImpl;

class CookingImpl final : public PxCooking
{
public:
    CookingImpl(FoundationImpl& foundation, const PxCookingParams& params) : m_Foundation(foundation), m_Params(params) {}
    const PxCookingParams& getParams() const override { return m_Params; }
    void setParams(const PxCookingParams& params) override { m_Params = params; }
    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) override;
    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) override;
    PxTriangleMesh* createTriangleMesh(const PxTriangleMeshDesc& desc, PxPhysicsInsertionCallback& insertion) override;
    static bool Clean(const PxTriangleMeshDesc& desc, KitArray<PxVec3>& vertices, KitArray<PxU32>& indices, KitArray<PxU32>& remap);
    void release() override;
    FoundationImpl& m_Foundation;
    PxCookingParams m_Params;
};
}
}
