// A scene's ray and overlap queries: the broad phase picks the bodies whose boxes the query meets,
// each of their shapes is tested exactly in its own frame, and the hits are gathered into the
// caller's callback through its filters. A query first brings the boxes of moved bodies up to date
// and waits for a running step.
#include "Platform/PhysicsKit/ActorCore.h"
#include "Platform/PhysicsKit/HeightFieldImpl.h"
#include "Platform/PhysicsKit/HullShape.h"
#include "Platform/PhysicsKit/KitGeometry.h"
#include "Platform/PhysicsKit/KitInternal.h"
#include "Platform/PhysicsKit/MeshBase.h"
#include "Platform/PhysicsKit/SceneImpl.h"
#include "Platform/PhysicsKit/ShapeImpl.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <cmath>

namespace physkit
{
namespace internal
{
namespace
{
// The nearest triangle a ray segment meets, in the mesh's own frame.
class NearestTriangle final : public btTriangleRaycastCallback
{
public:
    NearestTriangle(const btVector3& from, const btVector3& to, bool bothSides)
        : btTriangleRaycastCallback(from, to, bothSides ? 0u : unsigned(kF_FilterBackfaces))
    {
    }
    btScalar reportHit(const btVector3& normal, btScalar fraction, int, int triangleIndex) override
    {
        if (fraction < m_Fraction)
        {
            m_Fraction = fraction;
            m_Normal = normal;
            m_Triangle = triangleIndex;
        }
        return fraction;
    }
    btScalar m_Fraction = 2;
    btVector3 m_Normal{0, 0, 0};
    int m_Triangle = -1;
};

bool RayTriangleMesh(const PxTriangleMeshGeometry& geometry, const btVector3& origin, const btVector3& direction, btScalar length,
                     bool bothSides, geometry::RayHit& hit, PxRaycastHit& record)
{
    const TriangleMeshImpl& mesh = *static_cast<const TriangleMeshImpl*>(geometry.triangleMesh);
    const btVector3 scale = ToWorld(geometry.scale.scale);
    const btVector3 from = origin / scale, to = (origin + direction * length) / scale;
    NearestTriangle nearest(from, to, bothSides);
    mesh.m_Shape->performRaycast(&nearest, from, to);
    if (nearest.m_Triangle < 0 || nearest.m_Fraction > 1)
        return false;
    hit.distance = nearest.m_Fraction * length;
    hit.normal = (nearest.m_Normal / scale).normalized();
    const PxU32 triangle = PxU32(nearest.m_Triangle);
    btScalar u = 0, v = 0;
    geometry::Barycentric(from.lerp(to, nearest.m_Fraction), mesh.Vertex(triangle, 0), mesh.Vertex(triangle, 1), mesh.Vertex(triangle, 2), u, v);
    record.faceIndex = triangle;
    record.u = u;
    record.v = v;
    record.flags |= PxHitFlag::eUV;
    return true;
}

// Whether any triangle of a mesh shape overlaps the query, both in the shape's frame.
class TriangleOverlap final : public btTriangleCallback
{
public:
    TriangleOverlap(const PxGeometryHolder& query, const btTransform& queryInShape) : m_Query(query), m_Frame(queryInShape) {}
    void processTriangle(btVector3* triangle, int, int) override
    {
        if (m_Found)
            return;
        if (m_Query.getType() == PxGeometryType::eSPHERE)
        {
            const btVector3 centre = m_Frame.getOrigin();
            const btScalar radius = m_Query.sphere().radius;
            m_Found = (geometry::ClosestPointOnTriangle(centre, triangle[0], triangle[1], triangle[2]) - centre).length2() <= radius * radius;
            return;
        }
        btTriangleShape shape(triangle[0], triangle[1], triangle[2]);
        shape.setMargin(0.0f);
        btBoxShape box(ToWorld(m_Query.box().halfExtents));
        box.setMargin(0.0f);
        btGjkEpaSolver2::sResults results;
        m_Found = !btGjkEpaSolver2::Distance(&shape, btTransform::getIdentity(), &box, m_Frame, btVector3(1, 0, 0), results) ||
                  results.distance <= 0;
    }
    const PxGeometryHolder& m_Query;
    btTransform m_Frame;
    bool m_Found = false;
};

// The world frame of a shape: the body's frame and the shape's child frame under it.
inline btTransform ShapeWorldTransform(const ActorCore& core, PxU32 index)
{
    return core.m_Body->getWorldTransform() * core.m_Compound->getChildTransform(int(index));
}

// Gathers one query's hits into the caller's callback, as the callback's contract describes.
template<class HitType>
class HitGatherer
{
public:
    HitGatherer(PxHitCallback<HitType>& callback, const PxQueryFilterData& filterData, PxQueryFilterCallback* filter)
        : m_Callback(callback), m_FilterData(filterData), m_Filter(filter)
    {
        m_Callback.hasBlock = false;
        m_Callback.nbTouches = 0;
    }

    // The hit type a candidate shape gets from the query flags and the pre-filter.
    PxQueryHitType::Enum PreFilter(const ActorCore& core, const ShapeImpl& shape)
    {
        if ((shape.m_Flags & (eSCENE_QUERY_SHAPE | eTRIGGER_SHAPE)) == 0)
            return PxQueryHitType::eNONE;
        if ((m_FilterData.flags & (core.m_Dynamic ? PxQueryFlag::eDYNAMIC : PxQueryFlag::eSTATIC)) == 0)
            return PxQueryHitType::eNONE;
        if (m_Filter == nullptr || (m_FilterData.flags & PxQueryFlag::ePREFILTER) == 0)
            return PxQueryHitType::eBLOCK;
        PxU32 flags = m_FilterData.flags;
        return m_Filter->preFilter(m_FilterData.data, &shape, &core.m_Owner, flags);
    }

    // Takes a hit of the given type; false when the query should stop.
    bool Add(const HitType& hit, PxQueryHitType::Enum type)
    {
        if (m_Filter != nullptr && (m_FilterData.flags & PxQueryFlag::ePOSTFILTER) != 0)
            type = m_Filter->postFilter(m_FilterData.data, hit);
        if (type == PxQueryHitType::eTOUCH)
        {
            if (m_Callback.maxNbTouches == 0)
                return true;
            m_Callback.touches[m_Callback.nbTouches++] = hit;
            m_Any = true;
            if (m_Callback.nbTouches < m_Callback.maxNbTouches)
                return true;
            const bool more = m_Callback.processTouches(m_Callback.touches, m_Callback.nbTouches);
            m_Callback.nbTouches = 0;
            return more;
        }
        if (type != PxQueryHitType::eBLOCK)
            return true;
        if (!m_Callback.hasBlock || Distance(hit) < Distance(m_Callback.block))
        {
            m_Callback.block = hit;
            m_Callback.hasBlock = true;
            m_Any = true;
        }
        return (m_FilterData.flags & PxQueryFlag::eANY_HIT) == 0;
    }

    bool Finish()
    {
        if (m_Callback.hasBlock)
        {
            // Touches behind the closest block are not seen.
            PxU32 kept = 0;
            for (PxU32 i = 0; i < m_Callback.nbTouches; ++i)
                if (Distance(m_Callback.touches[i]) <= Distance(m_Callback.block))
                    m_Callback.touches[kept++] = m_Callback.touches[i];
            m_Callback.nbTouches = kept;
        }
        if (m_Callback.nbTouches != 0)
            m_Callback.processTouches(m_Callback.touches, m_Callback.nbTouches);
        m_Callback.finalizeQuery();
        return m_Any;
    }

    bool HasBlock() const { return m_Callback.hasBlock; }
    PxReal BlockDistance() const { return Distance(m_Callback.block); }

private:
    static PxReal Distance(const PxRaycastHit& hit) { return hit.distance; }
    static PxReal Distance(const PxOverlapHit&) { return 0.0f; }

    PxHitCallback<HitType>& m_Callback;
    const PxQueryFilterData& m_FilterData;
    PxQueryFilterCallback* m_Filter;
    bool m_Any = false;
};

// The exact ray test of one shape, in the shape's frame; false for a miss.
bool RaycastShape(const ShapeImpl& shape, const btVector3& origin, const btVector3& direction, btScalar length, PxU32 hitFlags,
                  geometry::RayHit& hit, PxRaycastHit& record)
{
    switch (shape.m_Geometry.getType())
    {
        case PxGeometryType::eSPHERE: return geometry::RaySphere(origin, direction, length, shape.m_Geometry.sphere().radius, hit);
        case PxGeometryType::eBOX: return geometry::RayBox(origin, direction, length, ToWorld(shape.m_Geometry.box().halfExtents), hit);
        case PxGeometryType::eCAPSULE:
            return geometry::RayCapsuleX(origin, direction, length, shape.m_Geometry.capsule().radius,
                                         shape.m_Geometry.capsule().halfHeight, hit);
        case PxGeometryType::eCONVEXMESH: return RayHull(*static_cast<const HullShape*>(shape.m_Shape), origin, direction, length, hit);
        case PxGeometryType::eTRIANGLEMESH:
            return RayTriangleMesh(shape.m_Geometry.triangleMesh(), origin, direction, length, (hitFlags & PxHitFlag::eMESH_BOTH_SIDES) != 0,
                                   hit, record);
        case PxGeometryType::eHEIGHTFIELD:
        {
            PxTriangleMeshGeometry surface;
            return HeightFieldAsTriangles(shape.m_Geometry.heightField(), surface) &&
                   RayTriangleMesh(surface, origin, direction, length, (hitFlags & PxHitFlag::eMESH_BOTH_SIDES) != 0, hit, record);
        }
        default: return false;
    }
}

// Broad-phase candidates of a ray, tested shape by shape; a block shortens the ray.
class RayQuery final : public btBroadphaseRayCallback
{
public:
    RayQuery(const btVector3& origin, const btVector3& direction, btScalar length, PxU32 hitFlags, HitGatherer<PxRaycastHit>& gatherer)
        : m_Origin(origin), m_Direction(direction), m_Length(length), m_Limit(length), m_HitFlags(hitFlags), m_Gatherer(gatherer)
    {
        const btVector3 segment = direction * length;
        for (int axis = 0; axis < 3; ++axis)
            m_rayDirectionInverse[axis] = segment[axis] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / segment[axis];
        m_signs[0] = m_rayDirectionInverse[0] < 0;
        m_signs[1] = m_rayDirectionInverse[1] < 0;
        m_signs[2] = m_rayDirectionInverse[2] < 0;
        m_lambda_max = 1;
    }

    bool process(const btBroadphaseProxy* proxy) override
    {
        if (m_Stopped)
            return false;
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const ActorCore& core = *static_cast<const ActorCore*>(object->getUserPointer());
        for (PxU32 i = 0; i < core.m_Shapes.Size() && !m_Stopped; ++i)
        {
            const ShapeImpl& shape = *core.m_Shapes[i];
            const PxQueryHitType::Enum type = m_Gatherer.PreFilter(core, shape);
            if (type == PxQueryHitType::eNONE)
                continue;
            const btTransform frame = ShapeWorldTransform(core, i);
            const btTransform inverse = frame.inverse();
            PxRaycastHit record;
            geometry::RayHit hit;
            if (!RaycastShape(shape, inverse(m_Origin), inverse.getBasis() * m_Direction, m_Limit, m_HitFlags, hit, record))
                continue;
            record.actor = &core.m_Owner;
            record.shape = const_cast<ShapeImpl*>(&shape);
            record.distance = hit.distance;
            record.position = FromWorld(m_Origin + m_Direction * hit.distance);
            record.normal = FromWorld(frame.getBasis() * hit.normal);
            record.flags |= m_HitFlags & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE);
            if (!m_Gatherer.Add(record, type))
                m_Stopped = true;
            else if (m_Gatherer.HasBlock() && m_Gatherer.BlockDistance() < m_Limit)
                m_Limit = m_Gatherer.BlockDistance();
        }
        m_lambda_max = m_Stopped ? btScalar(0) : m_Limit / m_Length;
        return !m_Stopped;
    }

private:
    btVector3 m_Origin, m_Direction;
    btScalar m_Length, m_Limit;
    PxU32 m_HitFlags;
    HitGatherer<PxRaycastHit>& m_Gatherer;
    bool m_Stopped = false;
};

// The ray's length inside the world's box: no shape lies farther along it.
btScalar ClipToWorld(const btBroadphaseInterface& broadphase, const btVector3& origin, btScalar distance)
{
    btVector3 minimum, maximum;
    broadphase.getBroadphaseAabb(minimum, maximum);
    btScalar reach = 0;
    for (int corner = 0; corner < 8; ++corner)
    {
        const btVector3 point((corner & 1) ? maximum.x() : minimum.x(), (corner & 2) ? maximum.y() : minimum.y(),
                              (corner & 4) ? maximum.z() : minimum.z());
        reach = btMax(reach, (point - origin).length());
    }
    return btMin(distance, reach + btScalar(1));
}

// Whether a shape overlaps the query geometry, both in world frames.
bool OverlapShape(const ShapeImpl& shape, const btTransform& frame, const PxGeometryHolder& query, const btTransform& queryFrame)
{
    const PxGeometryType type = shape.m_Geometry.getType();
    if (query.getType() == PxGeometryType::eSPHERE)
    {
        const btScalar radius = query.sphere().radius;
        const btVector3 centre = frame.invXform(queryFrame.getOrigin());
        switch (type)
        {
            case PxGeometryType::eSPHERE:
            {
                const btScalar reach = radius + shape.m_Geometry.sphere().radius;
                return centre.length2() <= reach * reach;
            }
            case PxGeometryType::eBOX:
                return (centre - geometry::ClosestPointOnBox(centre, ToWorld(shape.m_Geometry.box().halfExtents))).length2() <= radius * radius;
            case PxGeometryType::eCAPSULE:
            {
                const PxCapsuleGeometry& capsule = shape.m_Geometry.capsule();
                const btVector3 axis(btClamped(centre.x(), -capsule.halfHeight, capsule.halfHeight), 0, 0);
                const btScalar reach = radius + capsule.radius;
                return (centre - axis).length2() <= reach * reach;
            }
            default: break;
        }
    }
    // A height field's world shape is its surface's triangles.
    if (type == PxGeometryType::eTRIANGLEMESH || type == PxGeometryType::eHEIGHTFIELD)
    {
        const btTransform queryInShape = frame.inverseTimes(queryFrame);
        const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(query.any(), FromWorld(queryInShape), 1.0f);
        TriangleOverlap overlap(query, queryInShape);
        static_cast<const btConcaveShape*>(shape.m_Shape)->processAllTriangles(&overlap, ToWorld(bounds.minimum), ToWorld(bounds.maximum));
        return overlap.m_Found;
    }
    // Every other pair by the distance of the two convex shapes.
    btConvexShape* own = nullptr;
    switch (type)
    {
        case PxGeometryType::eSPHERE:
        case PxGeometryType::eBOX:
        case PxGeometryType::eCAPSULE:
        case PxGeometryType::eCONVEXMESH: own = static_cast<btConvexShape*>(shape.m_Shape); break;
        default: return false;
    }
    btBoxShape box(ToWorld(query.box().halfExtents));
    box.setMargin(0.0f);
    btSphereShape sphere(query.getType() == PxGeometryType::eSPHERE ? query.sphere().radius : 1.0f);
    const btConvexShape* other = query.getType() == PxGeometryType::eBOX ? static_cast<btConvexShape*>(&box) : &sphere;
    // The distance of the shapes' cores: spheres and capsules are rounded by their margin.
    btGjkEpaSolver2::sResults results;
    if (!btGjkEpaSolver2::Distance(own, frame, other, queryFrame, btVector3(1, 0, 0), results))
        return true;
    return results.distance <= own->getMargin() + other->getMargin();
}

// Broad-phase candidates of an overlap, tested shape by shape.
class OverlapQuery final : public btBroadphaseAabbCallback
{
public:
    OverlapQuery(const PxGeometryHolder& query, const btTransform& frame, HitGatherer<PxOverlapHit>& gatherer)
        : m_Query(query), m_Frame(frame), m_Gatherer(gatherer)
    {
    }

    bool process(const btBroadphaseProxy* proxy) override
    {
        if (m_Stopped)
            return false;
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const ActorCore& core = *static_cast<const ActorCore*>(object->getUserPointer());
        for (PxU32 i = 0; i < core.m_Shapes.Size() && !m_Stopped; ++i)
        {
            const ShapeImpl& shape = *core.m_Shapes[i];
            const PxQueryHitType::Enum type = m_Gatherer.PreFilter(core, shape);
            if (type == PxQueryHitType::eNONE || !OverlapShape(shape, ShapeWorldTransform(core, i), m_Query, m_Frame))
                continue;
            PxOverlapHit hit;
            hit.actor = &core.m_Owner;
            hit.shape = const_cast<ShapeImpl*>(&shape);
            // An overlap has no nearest hit: the first block ends it.
            if (!m_Gatherer.Add(hit, type) || m_Gatherer.HasBlock())
                m_Stopped = true;
        }
        return !m_Stopped;
    }

private:
    const PxGeometryHolder& m_Query;
    btTransform m_Frame;
    HitGatherer<PxOverlapHit>& m_Gatherer;
    bool m_Stopped = false;
};
}

void SceneImpl::RefreshQueryBounds() const
{
    // The world is not touched while a step works on it.
    if (m_StepPending)
    {
        std::unique_lock<std::mutex> lock(const_cast<std::mutex&>(m_StepMutex));
        const_cast<std::condition_variable&>(m_StepFinished).wait(lock, [this] { return m_StepDone; });
    }
    for (ActorCore* core : m_DirtyBounds)
        m_World->updateSingleAabb(core->m_Body);
    ClearDirtyBounds();
    if (!m_QueryBoundsStale)
        return;
    m_QueryBoundsStale = false;
    for (ActorCore* core : m_Actors)
        if (core->m_Dynamic && core->m_Body->isActive())
            m_World->updateSingleAabb(core->m_Body);
}

bool SceneImpl::raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall, PxU32 hitFlags,
                        const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    const btVector3 direction = ToWorld(unitDir);
    if (!IsFinite(origin) || !IsFinite(unitDir) || std::fabs(direction.length2() - 1.0f) > 1e-3f || !(distance >= 0.0f))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxScene::raycast: the direction must be a unit vector and the distance non-negative.");
        hitCall.hasBlock = false;
        hitCall.nbTouches = 0;
        return false;
    }
    RefreshQueryBounds();
    HitGatherer<PxRaycastHit> gatherer(hitCall, filterData, filterCall);
    const btVector3 from = ToWorld(origin);
    if (m_Actors.Size() != 0)
    {
        const btScalar length = ClipToWorld(*m_Broadphase, from, distance);
        RayQuery query(from, direction, length, hitFlags, gatherer);
        m_Broadphase->rayTest(from, from + direction * length, query);
    }
    return gatherer.Finish();
}

bool SceneImpl::overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                        const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    const PxGeometryType type = geometry.getType();
    bool valid = IsValidPose(pose);
    if (type == PxGeometryType::eSPHERE)
        valid = valid && static_cast<const PxSphereGeometry&>(geometry).isValid();
    else if (type == PxGeometryType::eBOX)
        valid = valid && static_cast<const PxBoxGeometry&>(geometry).isValid() &&
                IsFinite(static_cast<const PxBoxGeometry&>(geometry).halfExtents);
    else
        valid = false;
    if (!valid)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxScene::overlap: only a valid sphere or box at a valid pose can be tested.");
        hitCall.hasBlock = false;
        hitCall.nbTouches = 0;
        return false;
    }
    RefreshQueryBounds();
    HitGatherer<PxOverlapHit> gatherer(hitCall, filterData, filterCall);
    const PxGeometryHolder query(geometry);
    const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(geometry, pose, 1.0f);
    OverlapQuery callback(query, ToWorld(pose), gatherer);
    m_Broadphase->aabbTest(ToWorld(bounds.minimum), ToWorld(bounds.maximum), callback);
    return gatherer.Finish();
}
}
}
