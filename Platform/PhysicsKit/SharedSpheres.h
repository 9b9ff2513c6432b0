#pragma once
// The world's sphere shapes, one per radius, shared by every kit shape of that radius: a sphere
// is its radius alone, and the narrow phase and the bounds updates then read one shape object
// for all of them instead of one per body. Counted by their users; a sphere goes with its last
// user. The kit shape of a contact is found through its actor, never through the world's shape.
// One owner (the physics object), the program's thread between steps.
#include "Platform/PhysicsKit/KitArray.h"

class btCollisionShape;
class btSphereShape;

namespace physkit
{
namespace internal
{
class SharedSpheres
{
public:
    SharedSpheres() = default;
    SharedSpheres(const SharedSpheres&) = delete;
    SharedSpheres& operator=(const SharedSpheres&) = delete;
    ~SharedSpheres();

    // The sphere of the radius with one more user; null when no memory is left.
    btCollisionShape* Acquire(PxReal radius);
    // One user less when the shape is one of these spheres (true), else false and nothing done.
    bool Release(btCollisionShape* shape);
    PxU32 GetSphereCount() const { return m_Spheres.Size(); }

private:
    struct Entry
    {
        PxReal radius;
        PxU32 users;
        btSphereShape* shape;
    };
    KitArray<Entry> m_Spheres;
};
}
}
