#include "Platform/PhysicsKit/MeshBase.h"
#include "Platform/PhysicsKit/HeightFieldImpl.h"
#include "Platform/PhysicsKit/PhysicsImpl.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <cmath>
#include <type_traits>

namespace physkit
{
namespace internal
{
TriangleMeshImpl::~TriangleMeshImpl()
{
    WorldDelete(m_Shape);
    WorldDelete(m_Array);
}

bool TriangleMeshImpl::Build()
{
    btIndexedMesh part;
    part.m_numTriangles = int(m_Remap.Size());
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m_Indices.begin());
    part.m_triangleIndexStride = 3 * sizeof(PxU32);
    part.m_numVertices = int(m_Vertices.Size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(m_Vertices.begin());
    part.m_vertexStride = sizeof(PxVec3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    m_Array = WorldNew<btTriangleIndexVertexArray>();
    m_Array->addIndexedMesh(part, PHY_INTEGER);
    m_Shape = WorldNew<btBvhTriangleMeshShape>(m_Array, true, true);
    return m_Shape != nullptr;
}

template<class Interface>
void MeshBase<Interface>::RemoveUser()
{
    if (--m_References != 0)
        return;
    if (CurrentPhysics() != nullptr)
    {
        if constexpr (std::is_same<Interface, PxConvexMesh>::value)
            --CurrentPhysics()->m_ConvexMeshCount;
        else if constexpr (std::is_same<Interface, PxHeightField>::value)
            --CurrentPhysics()->m_HeightFieldCount;
        else
            --CurrentPhysics()->m_TriangleMeshCount;
    }
    if constexpr (std::is_same<Interface, PxConvexMesh>::value)
        DeleteObject(static_cast<ConvexMeshImpl*>(this));
    else if constexpr (std::is_same<Interface, PxHeightField>::value)
        DeleteObject(static_cast<HeightFieldImpl*>(this));
    else
        DeleteObject(static_cast<TriangleMeshImpl*>(this));
}

template class MeshBase<PxConvexMesh>;
template class MeshBase<PxHeightField>;
template class MeshBase<PxTriangleMesh>;

void AddMeshUser(const PxGeometryHolder& geometry)
{
    if (geometry.getType() == PxGeometryType::eCONVEXMESH)
        static_cast<ConvexMeshImpl*>(geometry.convexMesh().convexMesh)->AddUser();
    else if (geometry.getType() == PxGeometryType::eTRIANGLEMESH)
        static_cast<TriangleMeshImpl*>(geometry.triangleMesh().triangleMesh)->AddUser();
    else if (geometry.getType() == PxGeometryType::eHEIGHTFIELD)
        static_cast<HeightFieldImpl*>(geometry.heightField().heightField)->AddUser();
}

void RemoveMeshUser(const PxGeometryHolder& geometry)
{
    if (geometry.getType() == PxGeometryType::eCONVEXMESH)
        static_cast<ConvexMeshImpl*>(geometry.convexMesh().convexMesh)->RemoveUser();
    else if (geometry.getType() == PxGeometryType::eTRIANGLEMESH)
        static_cast<TriangleMeshImpl*>(geometry.triangleMesh().triangleMesh)->RemoveUser();
    else if (geometry.getType() == PxGeometryType::eHEIGHTFIELD)
        static_cast<HeightFieldImpl*>(geometry.heightField().heightField)->RemoveUser();
}

btMatrix3x3 ScaleMatrix(const PxMeshScale& scale)
{
    const btMatrix3x3 rotation(btQuaternion(scale.rotation.x, scale.rotation.y, scale.rotation.z, scale.rotation.w));
    const btMatrix3x3 axes = btMatrix3x3::getIdentity().scaled(ToWorld(scale.scale));
    return rotation.transpose() * axes * rotation;
}

bool IsUsableScale(const PxMeshScale& scale)
{
    return IsFinite(scale.scale) && scale.scale.x != 0.0f && scale.scale.y != 0.0f && scale.scale.z != 0.0f &&
           std::isfinite(scale.rotation.x) && std::isfinite(scale.rotation.y) && std::isfinite(scale.rotation.z) &&
           std::isfinite(scale.rotation.w);
}
}

using namespace internal;

bool PxConvexMeshGeometry::isValid() const
{
    return convexMesh != nullptr && IsUsableScale(scale);
}

bool PxTriangleMeshGeometry::isValid() const
{
    return triangleMesh != nullptr && IsUsableScale(scale) && scale.rotation.x == 0.0f && scale.rotation.y == 0.0f &&
           scale.rotation.z == 0.0f;
}
}
