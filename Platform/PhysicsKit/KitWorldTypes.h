#pragma once
// The kit's values in the world underneath's types and back, the validity checks of poses and
// vectors, and objects of the world placed in kit memory. Inline: the step and the queries call
// them for every body and point. Pure functions, any thread.
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <LinearMath/btAlignedAllocator.h>
#include <LinearMath/btTransform.h>

#include <cmath>
#include <new>

namespace physkit
{
namespace internal
{
// Objects of the world underneath, placed in kit memory as well.
template<class T, class... Args>
T* WorldNew(Args&&... args)
{
    void* memory = btAlignedAlloc(sizeof(T), 16);
    return new (memory) T(static_cast<Args&&>(args)...);
}

template<class T>
void WorldDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    btAlignedFree(object);
}

inline bool IsFinite(const PxVec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline bool SamePose(const PxTransform& a, const PxTransform& b)
{
    return a.p.x == b.p.x && a.p.y == b.p.y && a.p.z == b.p.z && a.q.x == b.q.x && a.q.y == b.q.y && a.q.z == b.q.z &&
           a.q.w == b.q.w;
}

inline bool IsValidPose(const PxTransform& t)
{
    if (!IsFinite(t.p) || !std::isfinite(t.q.x) || !std::isfinite(t.q.y) || !std::isfinite(t.q.z) || !std::isfinite(t.q.w))
        return false;
    const float length = std::sqrt(t.q.x * t.q.x + t.q.y * t.q.y + t.q.z * t.q.z + t.q.w * t.q.w);
    return std::fabs(length - 1.0f) < 1e-3f;
}

inline btVector3 ToWorld(const PxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

inline PxVec3 FromWorld(const btVector3& v)
{
    return PxVec3(v.x(), v.y(), v.z());
}

inline btTransform ToWorld(const PxTransform& t)
{
    return btTransform(btQuaternion(t.q.x, t.q.y, t.q.z, t.q.w), ToWorld(t.p));
}

inline PxTransform FromWorld(const btTransform& t)
{
    const btQuaternion q = t.getRotation();
    return PxTransform(FromWorld(t.getOrigin()), PxQuat(q.x(), q.y(), q.z(), q.w()));
}
}
}
