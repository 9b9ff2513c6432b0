/*
 * Turns point sets and triangle lists into stored forms: the description is checked, its data is
 * gathered into clean arrays, and the Write functions put these on the stream. Convex cooking runs
 * the points through Bullet's hull computer, while triangle cooking keeps the points as given and
 * leaves out triangles that have no area. createTriangleMesh cooks into memory and passes the
 * bytes to the insertion callback, so it applies the same checks as cooking to a stream.
 * PxCreateCooking raises the foundation's child count and release lowers it, which keeps the
 * foundation from being released in between.
 */
#include "Platform/PhysicsKit/CookingImpl.h"
#include "Platform/PhysicsKit/CookedForms.h"
#include "Platform/PhysicsKit/FoundationImpl.h"
#include "Platform/PhysicsKit/KitWorldTypes.h"
#include "Platform/PhysicsKit/MeshBase.h"

#include <LinearMath/btConvexHullComputer.h>

#include <cstring>
#include <utility>

namespace physkit
{
namespace internal
{
namespace
{
// Points lie stride bytes apart, so with a stride of 16 point 3 starts at byte 48. The copy
// through memcpy works for data that is not aligned for floats.
PxVec3 PointAt(const PxBoundedData& points, PxU32 i)
{
    PxVec3 p;
    std::memcpy(&p, static_cast<const uint8_t*>(points.data) + size_t(i) * points.stride, sizeof(p));
    return p;
}

// The stride leads to the triangle and the index width to the corner: with 16-bit indices and a
// stride of 6, corner 1 of triangle 2 is at byte 14.
PxU32 IndexAt(const PxTriangleMeshDesc& desc, PxU32 triangle, int corner)
{
    const uint8_t* row = static_cast<const uint8_t*>(desc.triangles.data) + size_t(triangle) * desc.triangles.stride;
    if ((desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0)
    {
        uint16_t index;
        std::memcpy(&index, row + corner * 2, sizeof(index));
        return index;
    }
    PxU32 index;
    std::memcpy(&index, row + corner * 4, sizeof(index));
    return index;
}

// The hull of the description's points: its vertices and face planes.
bool ComputeHull(const PxConvexMeshDesc& desc, KitArray<PxVec3>& vertices, KitArray<ConvexMeshImpl::Plane>& planes)
{
    btAlignedObjectArray<btVector3> points;
    for (PxU32 i = 0; i < desc.points.count; ++i)
    {
        const PxVec3 p = PointAt(desc.points, i);
        // Refused before the hull computer sees it, since a NaN or infinite coordinate has no
        // place in a hull.
        if (!IsFinite(p))
            return false;
        points.push_back(ToWorld(p));
    }
    btConvexHullComputer hull;
    // The stride is that of btVector3, which carries a fourth padding component. The two zeros ask
    // for the hull unshrunk. Taking points[0] needs at least one point, so the description must be
    // validated first.
    hull.compute(&points[0].x(), int(sizeof(btVector3)), points.size(), 0, 0);
    // A solid has at least four corners and four faces. A hull with more vertices than the limit
    // is refused, not simplified.
    if (hull.vertices.size() < 4 || hull.faces.size() < 4 || PxU32(hull.vertices.size()) > desc.vertexLimit)
        return false;
    for (int i = 0; i < hull.vertices.size(); ++i)
        if (!vertices.PushBack(FromWorld(hull.vertices[i])))
            return false;
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        // A face is stored as the index of one of its edges. That edge and the next one give three
        // successive corners, counter-clockwise seen from outside, so the cross product points
        // outwards. Corners (0,0,1), (1,0,1), (1,1,1) give the normal (0,0,1) and the distance 1.
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* second = first->getNextEdgeOfFace();
        const btVector3 a = hull.vertices[first->getSourceVertex()];
        const btVector3 b = hull.vertices[second->getSourceVertex()];
        const btVector3 c = hull.vertices[second->getTargetVertex()];
        btVector3 n = (b - a).cross(c - a);
        // Three corners in a line give no normal, so the face adds no plane; that is why the
        // planes are counted again at the end.
        if (n.length2() == 0)
            continue;
        n.normalize();
        if (!planes.PushBack(ConvexMeshImpl::Plane{FromWorld(n), n.dot(a)}))
            return false;
    }
    return planes.Size() >= 4;
}

// The description's triangles without degenerate ones (repeated corners or no area), their
// winding reversed under eFLIPNORMALS, and the source index of each kept one.
bool CleanTriangles(const PxTriangleMeshDesc& desc, KitArray<PxVec3>& vertices, KitArray<PxU32>& indices, KitArray<PxU32>& remap)
{
    // Every point is kept, used or not, so the indices need no renumbering.
    for (PxU32 i = 0; i < desc.points.count; ++i)
    {
        const PxVec3 p = PointAt(desc.points, i);
        if (!IsFinite(p) || !vertices.PushBack(p))
            return false;
    }
    const bool flip = (desc.flags & PxMeshFlag::eFLIPNORMALS) != 0;
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
    {
        PxU32 corner[3] = {IndexAt(desc, t, 0), IndexAt(desc, t, 1), IndexAt(desc, t, 2)};
        // An index past the points refuses the whole description, unlike a degenerate triangle,
        // which is skipped. The test must precede the vertex lookups below.
        for (PxU32 index : corner)
            if (index >= desc.points.count)
                return false;
        if (corner[0] == corner[1] || corner[1] == corner[2] || corner[0] == corner[2])
            continue;
        // Distinct corners can still lie in a line, as (0,0,0), (1,0,0), (2,0,0) do, and their
        // cross product is zero.
        const btVector3 a = ToWorld(vertices[corner[0]]), b = ToWorld(vertices[corner[1]]), c = ToWorld(vertices[corner[2]]);
        if ((b - a).cross(c - a).length2() == 0)
            continue;
        // Exchanging two corners turns (0, 1, 2) into (0, 2, 1), which reverses the normal.
        if (flip)
            std::swap(corner[1], corner[2]);
        // Three indices go in with one remap entry, the ratio WriteTriangles relies on. If
        // triangle 1 of three is dropped, remap holds 0 and 2.
        if (!indices.PushBack(corner[0]) || !indices.PushBack(corner[1]) || !indices.PushBack(corner[2]) || !remap.PushBack(t))
            return false;
    }
    return remap.Size() != 0;
}
}

bool CookingImpl::cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream)
{
    KitArray<PxVec3> vertices;
    KitArray<ConvexMeshImpl::Plane> planes;
    if (!desc.isValid() || (desc.flags & PxConvexFlag::eCOMPUTE_CONVEX) == 0)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxCooking::cookConvexMesh: the description is not valid or does not ask for the hull.");
        return false;
    }
    if (!ComputeHull(desc, vertices, planes))
    {
        KIT_REPORT(eINVALID_OPERATION, "PxCooking::cookConvexMesh: the points have no hull within %u vertices.", desc.vertexLimit);
        return false;
    }
    CookedWriter writer(stream);
    return WriteConvex(writer, vertices, planes);
}

bool CookingImpl::cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream)
{
    KitArray<PxVec3> vertices;
    KitArray<PxU32> indices, remap;
    if (!Clean(desc, vertices, indices, remap))
        return false;
    CookedWriter writer(stream);
    return WriteTriangles(writer, vertices, indices, remap);
}

PxTriangleMesh* CookingImpl::createTriangleMesh(const PxTriangleMeshDesc& desc, PxPhysicsInsertionCallback& insertion)
{
    KitBufferStream cooked;
    if (!cookTriangleMesh(desc, cooked))
        return nullptr;
    // The bytes belong to the local stream and go when this function returns, so the pointer is
    // good for the length of the call.
    return insertion.insertTriangleMesh(cooked.m_Bytes.begin(), cooked.m_Bytes.Size());
}

// The arrays must come in empty: the checks and lookups take a description's index as a position
// in vertices. On false they may be partly filled.
bool CookingImpl::Clean(const PxTriangleMeshDesc& desc, KitArray<PxVec3>& vertices, KitArray<PxU32>& indices, KitArray<PxU32>& remap)
{
    if (!desc.isValid())
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxCooking::cookTriangleMesh: the description is not valid.");
        return false;
    }
    if (!CleanTriangles(desc, vertices, indices, remap))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxCooking::cookTriangleMesh: an index is past the points, a point is not finite, or no triangle has an area.");
        return false;
    }
    return true;
}

void CookingImpl::release()
{
    // Must come before the deletion, which ends the life of the m_Foundation reference.
    --m_Foundation.m_Children;
    DeleteObject(this);
}
}

using namespace internal;

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params)
{
    if (!CheckVersion(version, "PxCreateCooking"))
        return nullptr;
    FoundationImpl& owner = static_cast<FoundationImpl&>(foundation);
    CookingImpl* cooking = NewObject<CookingImpl>("PxCooking", owner, params);
    // Counted only once the object exists, so a failed allocation does not block the foundation's
    // release.
    if (cooking != nullptr)
        ++owner.m_Children;
    return cooking;
}
}
