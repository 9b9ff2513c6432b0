// The kit's body helpers over the public interface: mass, centre of mass and principal inertia
// from a body's shapes at a uniform density, and a force applied at a world point. The program's
// thread.
#include "Platform/PhysicsKit/KitInternal.h"
#include "Platform/PhysicsKit/KitWorldTypes.h"

#include <cmath>

namespace physkit
{
namespace internal
{
namespace
{
// Volume and the principal inertia per unit density about the geometry's own centre and axes.
bool UnitMassProperties(const PxGeometryHolder& geometry, float& volume, btVector3& inertia)
{
    const float pi = 3.14159265358979f;
    switch (geometry.getType())
    {
        case PxGeometryType::eSPHERE:
        {
            // A solid sphere has 0.4 * m * r * r about each axis, with the volume standing for the
            // mass at unit density.
            const float r = geometry.sphere().radius;
            volume = 4.0f / 3.0f * pi * r * r * r;
            inertia = btVector3(1, 1, 1) * (0.4f * volume * r * r);
            return true;
        }
        case PxGeometryType::eBOX:
        {
            // The usual m / 12 * (b * b + c * c) uses full edges; with half extents it becomes m /
            // 3. Half extents of 1, 1, 1 give a volume of 8 and 16 / 3 about each axis.
            const PxVec3 h = geometry.box().halfExtents;
            volume = 8.0f * h.x * h.y * h.z;
            inertia = btVector3(h.y * h.y + h.z * h.z, h.x * h.x + h.z * h.z, h.x * h.x + h.y * h.y) * (volume / 3.0f);
            return true;
        }
        case PxGeometryType::eCAPSULE:
        {
            const float r = geometry.capsule().radius;
            const float h = geometry.capsule().halfHeight;
            // The capsule lies along its local x axis, and halfHeight leaves out the caps. The two
            // caps together make one sphere; moving each out by h adds h * h + 0.75 * h * r, as a
            // half sphere's centroid lies 3/8 r from its flat face. With h at 0 the result is that
            // of the sphere.
            const float cylinder = pi * r * r * 2.0f * h;
            const float sphere = 4.0f / 3.0f * pi * r * r * r;
            volume = cylinder + sphere;
            const float along = cylinder * r * r * 0.5f + sphere * 0.4f * r * r;
            const float across = cylinder * (r * r * 0.25f + h * h / 3.0f) + sphere * (0.4f * r * r + h * h + 0.75f * h * r);
            inertia = btVector3(along, across, across);
            return true;
        }
        default: return false;
    }
}

// Shape i of the body with its unit mass properties, when it counts toward the mass: a simulation
// shape (any shape, when asked) of a kind that has a volume.
bool CountedShape(PxRigidBody& body, PxU32 i, bool includeNonSimShapes, PxShape*& shape, float& volume, btVector3& inertia)
{
    // The index must be below getNbShapes, since shape is used without a null check.
    body.getShapes(&shape, 1, i);
    if (!includeNonSimShapes && (shape->getFlags() & eSIMULATION_SHAPE) == 0)
        return false;
    return UnitMassProperties(shape->getGeometry(), volume, inertia);
}
}
}

using namespace internal;

bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidBody& body, PxReal mass, const PxVec3* massLocalPose, bool includeNonSimShapes)
{
    if (!(mass > 0.0f) || !std::isfinite(mass) || (massLocalPose != nullptr && !IsFinite(*massLocalPose)))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidBodyExt::setMassAndUpdateInertia: the mass must be positive and finite.");
        return false;
    }
    const PxU32 count = body.getNbShapes();
    float totalVolume = 0.0f;
    btVector3 centroid(0, 0, 0);
    // The first pass finds the centroid weighted by volume: volumes 1 and 3 at x = 0 and x = 4
    // give 12 / 4 = 3.
    for (PxU32 i = 0; i < count; ++i)
    {
        PxShape* shape = nullptr;
        float volume = 0.0f;
        btVector3 inertia;
        if (!CountedShape(body, i, includeNonSimShapes, shape, volume, inertia))
            continue;
        totalVolume += volume;
        centroid += ToWorld(shape->getLocalPose().p) * volume;
    }
    // The mass is set even when no shape counts. The call then returns false before dividing by
    // the volume, and centre and inertia keep their old values.
    body.setMass(mass);
    if (!(totalVolume > 0.0f))
        return false;
    const btVector3 center = massLocalPose != nullptr ? ToWorld(*massLocalPose) : centroid / totalVolume;
    const float density = mass / totalVolume;
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    // A second pass is needed because the inertia is taken about the centre, which is known only
    // now.
    for (PxU32 i = 0; i < count; ++i)
    {
        PxShape* shape = nullptr;
        float volume = 0.0f;
        btVector3 inertia;
        if (!CountedShape(body, i, includeNonSimShapes, shape, volume, inertia))
            continue;
        const PxTransform pose = shape->getLocalPose();
        const btMatrix3x3 rotation(btQuaternion(pose.q.x, pose.q.y, pose.q.z, pose.q.w));
        // scaled multiplies the columns, so this is R * diag(inertia) * R^T, the shape's inertia
        // turned into the actor's axes.
        const btMatrix3x3 local = rotation.scaled(inertia) * rotation.transpose();
        const btVector3 d = ToWorld(pose.p) - center;
        const float d2 = d.length2();
        // The parallel axis term per unit mass. An offset of (2, 0, 0) gives the diagonal 0, 4, 4:
        // nothing is added about the axis along the offset.
        const btMatrix3x3 shift(d2 - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(), d2 - d.y() * d.y(), -d.y() * d.z(),
                                -d.z() * d.x(), -d.z() * d.y(), d2 - d.z() * d.z());
        for (int row = 0; row < 3; ++row)
            tensor[row] += (local[row] + shift[row] * volume) * density;
    }
    btMatrix3x3 axes;
    axes.setIdentity();
    // Afterwards the diagonal of tensor holds the principal moments and axes the rotation to their
    // frame. That rotation goes into the centre of mass pose, so the three moments are read in the
    // right axes.
    tensor.diagonalize(axes, 1e-9f, 32);
    btQuaternion orientation;
    axes.getRotation(orientation);
    orientation.normalize();
    body.setCMassLocalPose(PxTransform(FromWorld(center), PxQuat(orientation.x(), orientation.y(), orientation.z(), orientation.w())));
    // Rounding can leave a tiny negative moment, which setMassSpaceInertiaTensor would refuse.
    body.setMassSpaceInertiaTensor(PxVec3(std::fabs(tensor[0][0]), std::fabs(tensor[1][1]), std::fabs(tensor[2][2])));
    return true;
}

void PxRigidBodyExt::addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos, PxForceMode mode, bool wakeup)
{
    if (!IsFinite(force) || !IsFinite(pos))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidBodyExt::addForceAtPos: the force or the position is not valid.");
        return;
    }
    const btTransform centre = ToWorld(body.getGlobalPose()) * ToWorld(body.getCMassLocalPose());
    // The arm runs from the centre of mass, not the actor's origin. An arm of (1, 0, 0) and a
    // force of (0, 10, 0) give a torque of (0, 0, 10); a force through the centre gives none, and
    // addTorque is skipped.
    const btVector3 torque = (ToWorld(pos) - centre.getOrigin()).cross(ToWorld(force));
    body.addForce(force, mode, wakeup);
    if (!torque.isZero())
        body.addTorque(FromWorld(torque), mode, wakeup);
}
}
