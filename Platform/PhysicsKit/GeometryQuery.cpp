// The kit's geometry queries without a scene: the world box of a posed geometry, and the sweep of
// a convex geometry against another (by conservative advancement over their distance) or against
// the triangles of a mesh (the deepest start, else the nearest hit). Pure functions, any thread.
#include "Platform/PhysicsKit/HeightFieldImpl.h"
#include "Platform/PhysicsKit/HullShape.h"
#include "Platform/PhysicsKit/KitInternal.h"
#include "Platform/PhysicsKit/KitWorldTypes.h"
#include "Platform/PhysicsKit/MeshBase.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <cmath>
#include <optional>

namespace physkit
{
namespace internal
{
namespace
{
// A convex geometry as a shape of the world, built in place.
class ConvexOfGeometry
{
public:
    // Leaves m_Shape null for a geometry that is not valid or not one of these four types, and the
    // sweep refuses on null. Otherwise m_Shape points at a member of this same object, so a copy
    // would point into its source.
    explicit ConvexOfGeometry(const PxGeometry& geometry)
    {
        switch (geometry.getType())
        {
            case PxGeometryType::eSPHERE:
            {
                const PxSphereGeometry& sphere = static_cast<const PxSphereGeometry&>(geometry);
                if (!sphere.isValid())
                    break;
                // A Bullet sphere's margin is its whole radius, so the distance solver sees a
                // point and ConvexSweep adds the radius back.
                m_Sphere.setUnscaledRadius(sphere.radius);
                m_Shape = &m_Sphere;
                break;
            }
            case PxGeometryType::eBOX:
            {
                const PxBoxGeometry& box = static_cast<const PxBoxGeometry&>(geometry);
                if (!box.isValid() || !IsFinite(box.halfExtents))
                    break;
                m_Box.emplace(ToWorld(box.halfExtents));
                // Without a margin the core is the full box, so its corners stay sharp in the
                // distance query.
                m_Box->setMargin(0.0f);
                m_Shape = &*m_Box;
                break;
            }
            case PxGeometryType::eCAPSULE:
            {
                const PxCapsuleGeometry& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
                if (!capsule.isValid())
                    break;
                // Bullet takes the distance between the two cap centres, so a half height of 1
                // becomes 2. The radius is the margin and the core is a segment along x.
                m_Capsule.emplace(capsule.radius, 2.0f * capsule.halfHeight);
                m_Shape = &*m_Capsule;
                break;
            }
            case PxGeometryType::eCONVEXMESH:
            {
                const PxConvexMeshGeometry& convex = static_cast<const PxConvexMeshGeometry&>(geometry);
                if (!convex.isValid())
                    break;
                m_Hull.emplace(*static_cast<const ConvexMeshImpl*>(convex.convexMesh), convex.scale);
                m_Shape = &*m_Hull;
                break;
            }
            default: break;
        }
    }
    const btConvexShape* Get() const { return m_Shape; }

private:
    btSphereShape m_Sphere{1.0f};
    std::optional<btBoxShape> m_Box;
    std::optional<btCapsuleShapeX> m_Capsule;
    std::optional<HullShape> m_Hull;
    const btConvexShape* m_Shape = nullptr;
};

// The first contact of a convex shape moving along a unit direction (or standing, for a zero one)
// against a convex shape at rest, by conservative advancement over the distance of the two.
struct ConvexSweepResult
{
    btScalar distance = 0;
    // From the resting shape towards the moving one; the point lies on the resting shape.
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
    // Set for a start in contact or overlap; depth is then the overlap's depth (0 for a touch).
    bool initial = false;
    btScalar depth = 0;
};

// Advancing closes in on the contact without having to reach it exactly, so a gap this small
// counts as touching.
constexpr btScalar kSweepTolerance = 1e-4f;

// Each step measures the distance between the shapes' cores, takes off the margins and moves on by
// the gap over the closing speed. As both shapes are convex, such a step cannot pass the first
// contact. Two unit spheres with centres 10 apart, head on, have a gap of 10 - 2 = 8; t becomes 8,
// the next gap is 0 and the hit is at 8.
bool ConvexSweep(const btConvexShape& moving, const btTransform& start, const btVector3& direction, btScalar maxDistance,
                 const btConvexShape& resting, const btTransform& frame, btScalar inflation, ConvexSweepResult& result)
{
    // Inflation acts as one more margin, a distance added around the shapes.
    const btScalar margins = moving.getMargin() + resting.getMargin() + inflation;
    btScalar t = 0;
    btVector3 guess = frame.getOrigin() - start.getOrigin();
    // The solver needs a direction to start from, and coinciding origins give none.
    if (guess.fuzzyZero())
        guess = btVector3(1, 0, 0);
    for (int iteration = 0; iteration < 64; ++iteration)
    {
        btTransform at = start;
        at.setOrigin(start.getOrigin() + direction * t);
        btGjkEpaSolver2::sResults distance;
        if (!btGjkEpaSolver2::Distance(&moving, at, &resting, frame, guess, distance))
        {
            // The cores overlap: only a start can be that deep.
            btGjkEpaSolver2::sResults penetration;
            // An overlap found after some advance is a plain hit at t, not a start in contact.
            result.initial = t == 0;
            result.distance = t;
            if (btGjkEpaSolver2::Penetration(&moving, at, &resting, frame, guess, penetration, true))
            {
                // In an overlap the moving shape's witness lies inside the resting shape, so the
                // way out runs from witness 0 to witness 1, the reverse of the separated case
                // below. Witnesses that all but coincide give no direction, and the solver's
                // normal is used.
                const btVector3 apart = penetration.witnesses[1] - penetration.witnesses[0];
                result.normal = apart.length2() > btScalar(1e-12) ? apart.normalized() : penetration.normal;
                // The solver gives an overlap as a negative distance that already includes the
                // margins: -0.3 with an inflation of 0.1 makes a depth of 0.4.
                result.depth = -penetration.distance + inflation;
                result.point = penetration.witnesses[1];
            }
            else
            {
                // With no answer from the solver, the push back along the motion and the sum of
                // the margins stand in for normal and depth.
                result.normal = -direction;
                result.depth = margins;
                result.point = at.getOrigin();
            }
            return true;
        }
        const btVector3 between = distance.witnesses[0] - distance.witnesses[1];
        const btScalar length = between.length();
        // Dividing by a length near zero would give a meaningless direction.
        const btVector3 normal = length > btScalar(1e-9) ? between / length : distance.normal;
        const btScalar gap = distance.distance - margins;
        if (gap <= kSweepTolerance)
        {
            result.initial = t == 0;
            result.distance = t;
            result.normal = normal;
            // A start within the tolerance but not overlapping has a small positive gap, which
            // becomes 0; a gap of -0.2 becomes a depth of 0.2.
            result.depth = result.initial ? btMax(btScalar(0), -gap) : btScalar(0);
            // The witness lies on the core, so the resting shape's margin brings it out to the
            // surface. Inflation is left out, which keeps the point on the shape itself.
            result.point = distance.witnesses[1] + normal * resting.getMargin();
            return true;
        }
        // The share of the motion that closes the gap. At zero or below, the shapes slide past or
        // part and, being convex, will not meet. A standing shape has a zero direction and ends
        // here too, unless it already touched, which also keeps the division below from a zero.
        const btScalar approach = -direction.dot(normal);
        if (approach <= btScalar(1e-7))
            return false;
        // A gap of 2 closed at a slant with an approach of 0.5 allows a step of 4 along the
        // direction.
        t += gap / approach;
        // As t never passes the contact, a t past the limit means the contact is past it too.
        if (t > maxDistance)
            return false;
        // The last separation is a good starting direction for the next query, since the shapes
        // have moved only a little relative to it.
        guess = distance.witnesses[1] - distance.witnesses[0];
    }
    // Out of steps while still closing in, as a grazing motion can be. It counts as a hit at the
    // distance reached, with the moving shape's origin there as the point.
    result.distance = t;
    result.normal = -direction;
    result.point = start.getOrigin() + direction * t;
    return true;
}

// Keeps the best contact over the triangles of a mesh: the deepest start, else the nearest hit.
class TriangleSweep final : public btTriangleCallback
{
public:
    // Takes the start and direction in the mesh's frame, and keeps a reference to the moving
    // shape, which must outlive the callback.
    TriangleSweep(const btConvexShape& moving, const btTransform& start, const btVector3& direction, btScalar maxDistance, btScalar inflation)
        : m_Moving(moving), m_Start(start), m_Direction(direction), m_MaxDistance(maxDistance), m_Inflation(inflation)
    {
    }
    void processTriangle(btVector3* triangle, int, int triangleIndex) override
    {
        // The corners arrive scaled and in the mesh's frame, which is why the sweep below gives
        // the triangle an identity pose.
        btTriangleShape shape(triangle[0], triangle[1], triangle[2]);
        shape.setMargin(0.0f);
        ConvexSweepResult result;
        if (!ConvexSweep(m_Moving, m_Start, m_Direction, m_MaxDistance, shape, btTransform::getIdentity(), m_Inflation, result))
            return;
        // A start in contact beats a hit further on, a deeper start beats a shallower one, and
        // otherwise the nearer hit wins. Hits at 3 and 2 followed by a start of depth 0.1 leave
        // the start as best. Equals keep the earlier triangle.
        const bool better = !m_Found || (result.initial && (!m_Best.initial || result.depth > m_Best.depth)) ||
                            (!result.initial && !m_Best.initial && result.distance < m_Best.distance);
        if (!better)
            return;
        m_Best = result;
        m_Triangle = PxU32(triangleIndex);
        m_Found = true;
    }
    const btConvexShape& m_Moving;
    btTransform m_Start;
    btVector3 m_Direction;
    btScalar m_MaxDistance, m_Inflation;
    ConvexSweepResult m_Best;
    PxU32 m_Triangle = 0xFFFFFFFF;
    bool m_Found = false;
};
}

}

using namespace internal;

// Inflation is a factor on the half sizes here, not an added distance as in the sweep. A geometry
// of a type not handled below gets a box of no size at the pose's position.
PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, PxReal inflation)
{
    PxTriangleMeshGeometry surface;
    // A height field is answered by one more call with the triangle mesh geometry of its surface.
    if (HeightFieldAsTriangles(geometry, surface))
        return getWorldBounds(surface, pose, inflation);
    const btMatrix3x3 basis(btQuaternion(pose.q.x, pose.q.y, pose.q.z, pose.q.w));
    btVector3 extents(0, 0, 0);
    switch (geometry.getType())
    {
        case PxGeometryType::eSPHERE:
        {
            const PxReal r = static_cast<const PxSphereGeometry&>(geometry).radius;
            extents = btVector3(r, r, r);
            break;
        }
        case PxGeometryType::eBOX:
        {
            const btVector3 h = ToWorld(static_cast<const PxBoxGeometry&>(geometry).halfExtents);
            // Each world axis collects the half extents weighted by the absolute rotation terms.
            // Half extents (2, 1, 1) turned 45 degrees about z reach 0.707 * 2 + 0.707 * 1 = 2.12
            // along x.
            const btMatrix3x3 absolute = basis.absolute();
            extents = btVector3(absolute[0].dot(h), absolute[1].dot(h), absolute[2].dot(h));
            break;
        }
        case PxGeometryType::eCAPSULE:
        {
            const PxCapsuleGeometry& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
            // The capsule lies along its local x axis, the rotation's first column. Unturned, a
            // half height of 2 and a radius of 0.5 give (2.5, 0.5, 0.5).
            const btVector3 axis = basis.getColumn(0) * capsule.halfHeight;
            extents = btVector3(std::fabs(axis.x()), std::fabs(axis.y()), std::fabs(axis.z())) +
                      btVector3(capsule.radius, capsule.radius, capsule.radius);
            break;
        }
        case PxGeometryType::eCONVEXMESH:
        case PxGeometryType::eTRIANGLEMESH:
        {
            // The box of the scaled vertices about the pose, turned.
            const bool convex = geometry.getType() == PxGeometryType::eCONVEXMESH;
            const PxConvexMeshGeometry* hull = convex ? &static_cast<const PxConvexMeshGeometry&>(geometry) : nullptr;
            const PxTriangleMeshGeometry* triangles = convex ? nullptr : &static_cast<const PxTriangleMeshGeometry&>(geometry);
            const PxVec3* vertices = convex ? hull->convexMesh->getVertices() : triangles->triangleMesh->getVertices();
            const PxU32 count = convex ? hull->convexMesh->getNbVertices() : triangles->triangleMesh->getNbVertices();
            // The scale applies first, in the mesh's own axes, and the rotation after it; the
            // position is added at the end.
            const btMatrix3x3 toWorld = basis * ScaleMatrix(convex ? hull->scale : triangles->scale);
            // Starts inside out, so the first vertex sets both corners.
            btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), high = -low;
            for (PxU32 i = 0; i < count; ++i)
            {
                const btVector3 v = toWorld * ToWorld(vertices[i]);
                low.setMin(v);
                high.setMax(v);
            }
            // The vertices need not lie evenly about the pose, so the box grows about its own
            // centre: 2 to 4 with a factor of 1.1 becomes 1.9 to 4.1.
            const btVector3 centre = (low + high) * 0.5f, half = (high - low) * 0.5f * inflation;
            PxBounds3 bounds;
            bounds.minimum = PxVec3(pose.p.x + centre.x() - half.x(), pose.p.y + centre.y() - half.y(), pose.p.z + centre.z() - half.z());
            bounds.maximum = PxVec3(pose.p.x + centre.x() + half.x(), pose.p.y + centre.y() + half.y(), pose.p.z + centre.z() + half.z());
            return bounds;
        }
        default: break;
    }
    extents *= inflation;
    PxBounds3 bounds;
    bounds.minimum = PxVec3(pose.p.x - extents.x(), pose.p.y - extents.y(), pose.p.z - extents.z());
    bounds.maximum = PxVec3(pose.p.x + extents.x(), pose.p.y + extents.y(), pose.p.z + extents.z());
    return bounds;
}

// The moving geometry must be convex. A mesh or height field target is swept triangle by triangle
// in the mesh's frame, any other as one convex shape in the world. False stands for a miss as well
// as for refused input.
bool PxGeometryQuery::sweep(const PxVec3& unitDir, PxReal maxDist, const PxGeometry& geom0, const PxTransform& pose0, const PxGeometry& target,
                            const PxTransform& pose1, PxSweepHit& sweepHit, PxU32 hitFlags, PxReal inflation)
{
    // Cleared first, so that a miss or a refusal leaves no earlier hit behind.
    sweepHit = PxSweepHit();
    // A height field is swept against as its surface's triangles.
    PxTriangleMeshGeometry surface;
    const bool field = target.getType() == PxGeometryType::eHEIGHTFIELD;
    if (field && !HeightFieldAsTriangles(target, surface))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxGeometryQuery::sweep: the geometry swept against is not valid.");
        return false;
    }
    // This may refer to the local surface, which therefore has to live until the sweep is done.
    const PxGeometry& geom1 = field ? static_cast<const PxGeometry&>(surface) : target;
    const btVector3 direction = ToWorld(unitDir);
    const btScalar length2 = direction.length2();
    const bool standing = length2 == 0;
    const ConvexOfGeometry moving(geom0);
    // A zero direction is allowed and asks for a test in place; any other must have a squared
    // length within 0.001 of 1. The comparisons are written as !(x >= 0) so that NaN, which fails
    // every comparison, is refused too.
    if (!IsFinite(unitDir) || (!standing && std::fabs(length2 - 1.0f) > 1e-3f) || !(maxDist >= 0.0f) || !std::isfinite(maxDist) ||
        !IsValidPose(pose0) || !IsValidPose(pose1) || !(inflation >= 0.0f) || moving.Get() == nullptr)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxGeometryQuery::sweep: a unit direction, a finite distance, valid poses and a valid sphere, capsule, "
                                       "box or convex mesh to sweep are needed.");
        return false;
    }
    const btTransform start = ToWorld(pose0);
    const btTransform frame = ToWorld(pose1);
    const btScalar reach = standing ? btScalar(0) : btScalar(maxDist);
    ConvexSweepResult result;
    // Stays at this value for a convex target, which has no triangle to name.
    PxU32 triangle = 0xFFFFFFFF;
    if (geom1.getType() == PxGeometryType::eTRIANGLEMESH)
    {
        const PxTriangleMeshGeometry& mesh = static_cast<const PxTriangleMeshGeometry&>(geom1);
        if (!mesh.isValid())
            return false;
        // Wraps the mesh's existing tree and applies the scale on the fly, so no tree is built for
        // the query.
        btScaledBvhTriangleMeshShape shape(static_cast<const TriangleMeshImpl*>(mesh.triangleMesh)->m_Shape, ToWorld(mesh.scale.scale));
        // In the mesh's frame: the box the moving shape sweeps through.
        const btTransform local = frame.inverseTimes(start);
        // The transpose of a rotation is its inverse. The direction keeps its length, so a
        // distance found in the mesh's frame holds in the world unchanged.
        const btVector3 localDirection = frame.getBasis().transpose() * direction;
        btVector3 low, high, endLow, endHigh;
        moving.Get()->getAabb(local, low, high);
        btTransform end = local;
        end.setOrigin(local.getOrigin() + localDirection * reach);
        moving.Get()->getAabb(end, endLow, endHigh);
        // The motion is straight and without turning, so the boxes at start and end together cover
        // the path: x from -1 to 1 with a reach of 5 along x gives -1 to 6.
        low.setMin(endLow);
        high.setMax(endHigh);
        // Without this, triangles that only the inflated shape reaches would never be visited.
        const btVector3 grow(inflation + kSweepTolerance, inflation + kSweepTolerance, inflation + kSweepTolerance);
        TriangleSweep sweep(*moving.Get(), local, localDirection, reach, inflation);
        shape.processAllTriangles(&sweep, low - grow, high + grow);
        if (!sweep.m_Found)
            return false;
        result = sweep.m_Best;
        // The normal is just turned, while the point is also moved by the frame's position.
        result.normal = frame.getBasis() * result.normal;
        result.point = frame * result.point;
        triangle = sweep.m_Triangle;
    }
    else
    {
        const ConvexOfGeometry resting(geom1);
        if (resting.Get() == nullptr)
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxGeometryQuery::sweep: the geometry swept against is not valid.");
            return false;
        }
        if (!ConvexSweep(*moving.Get(), start, direction, reach, *resting.Get(), frame, inflation, result))
            return false;
    }
    sweepHit.faceIndex = triangle;
    sweepHit.flags = hitFlags & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE);
    if (result.initial)
    {
        // A start in contact: with the separating direction on request, else against the sweep.
        const bool separate = (hitFlags & PxHitFlag::eMTD) != 0;
        // The depth becomes a negative distance: an overlap of 0.3 gives -0.3, with the normal
        // pointing the way the moving shape has to go to come free.
        sweepHit.distance = separate ? -result.depth : 0.0f;
        // A standing shape has no sweep to oppose, so it gets the contact's normal in both cases.
        sweepHit.normal = separate ? FromWorld(result.normal) : FromWorld(standing ? result.normal : -direction);
        sweepHit.position = FromWorld(separate ? result.point : start.getOrigin());
        // Set only here, so the flag tells a caller that distance and normal describe a separation
        // and not a hit along the sweep.
        if (separate)
            sweepHit.flags |= PxHitFlag::eMTD;
        return true;
    }
    sweepHit.distance = result.distance;
    sweepHit.normal = FromWorld(result.normal);
    sweepHit.position = FromWorld(result.point);
    return true;
}
}
