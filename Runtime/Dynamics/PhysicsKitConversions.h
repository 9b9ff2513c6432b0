#pragma once
// Conversions between the engine's math values and the physics kit's. Include only in sources.
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

inline physkit::PxVec3 ToKit(const Vector3f& v)
{
    return physkit::PxVec3(v.x, v.y, v.z);
}

inline physkit::PxQuat ToKit(const Quaternionf& q)
{
    return physkit::PxQuat(q.x, q.y, q.z, q.w);
}

inline physkit::PxTransform ToKit(const Vector3f& position, const Quaternionf& rotation)
{
    return physkit::PxTransform(ToKit(position), ToKit(rotation));
}

inline Vector3f FromKit(const physkit::PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

inline Quaternionf FromKit(const physkit::PxQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// The vector turned by a unit quaternion.
inline Vector3f RotateVector(const Quaternionf& q, const Vector3f& v)
{
    const Quaternionf turned = q * Quaternionf(v.x, v.y, v.z, 0.0f) * Conjugate(q);
    return Vector3f(turned.x, turned.y, turned.z);
}
