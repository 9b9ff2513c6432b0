#pragma once
// The kit's meshes: a convex mesh (its hull's vertices and outward face planes) and a triangle
// mesh (vertices, corner indices, the source index of each kept triangle and the world's tree
// over them); height fields (HeightFieldImpl.h) share their reference counting. Each lives while the program's reference or a shape holds it: release drops the
// program's reference once, AddMeshUser/RemoveMeshUser a shape's; the last one frees it. Read only
// once built, so queries and steps may read them; counted and freed on the program's thread.
#include "Platform/PhysicsKit/KitArray.h"
#include "Platform/PhysicsKit/KitWorldTypes.h"

#include <LinearMath/btMatrix3x3.h>

class btBvhTriangleMeshShape;
class btTriangleIndexVertexArray;

namespace physkit
{
namespace internal
{
// A reference-counted mesh object: the program's reference plus one per shape.
template<class Interface>
class MeshBase : public Interface
{
public:
    void release() override
    {
        if (m_Released)
            return;
        m_Released = true;
        RemoveUser();
    }
    PxU32 getReferenceCount() const override { return m_References; }
    void AddUser() { ++m_References; }
    void RemoveUser();

    KitArray<PxVec3> m_Vertices;
    PxU32 m_References = 1;
    bool m_Released = false;
};

class ConvexMeshImpl final : public MeshBase<PxConvexMesh>
{
public:
    PxU32 getNbVertices() const override { return m_Vertices.Size(); }
    const PxVec3* getVertices() const override { return m_Vertices.begin(); }
    PxU32 getNbPolygons() const override { return m_Planes.Size(); }
    // Outward normal and distance of each face: normal . x = distance on it.
    struct Plane
    {
        PxVec3 normal;
        PxReal distance;
    };
    KitArray<Plane> m_Planes;
};

class TriangleMeshImpl final : public MeshBase<PxTriangleMesh>
{
public:
    ~TriangleMeshImpl();
    PxU32 getNbVertices() const override { return m_Vertices.Size(); }
    const PxVec3* getVertices() const override { return m_Vertices.begin(); }
    PxU32 getNbTriangles() const override { return m_Remap.Size(); }
    const PxU32* getTriangles() const override { return m_Indices.begin(); }
    const PxU32* getTrianglesRemap() const override { return m_Remap.begin(); }
    // The world's tree over the triangles, built once the arrays are filled.
    bool Build();
    btVector3 Vertex(PxU32 triangle, int corner) const { return ToWorld(m_Vertices[m_Indices[3 * triangle + PxU32(corner)]]); }

    KitArray<PxU32> m_Indices;
    KitArray<PxU32> m_Remap;
    btTriangleIndexVertexArray* m_Array = nullptr;
    btBvhTriangleMeshShape* m_Shape = nullptr;
};

extern template class MeshBase<PxConvexMesh>;
extern template class MeshBase<PxTriangleMesh>;
extern template class MeshBase<PxHeightField>;

// A shape of the geometry starts or stops holding its mesh or height field (none for the primitive
// shapes).
void AddMeshUser(const PxGeometryHolder& geometry);
void RemoveMeshUser(const PxGeometryHolder& geometry);

// The matrix of a mesh scale: v' = R^T S R v.
btMatrix3x3 ScaleMatrix(const PxMeshScale& scale);
// Finite, without a zero axis.
bool IsUsableScale(const PxMeshScale& scale);
}
}
