#pragma once
// What a scene keeps of the contact pairs between steps and of this step's contacts: the state of
// each pair of shapes the narrow phase met (keyed by the shapes' serial numbers, older shape
// first), the points met this step, and the reports built from them. Written inside the step and
// by removals on the program's thread, delivered at the fetch.
#include "Platform/PhysicsKit/PhysicsKit.h"

class btPersistentManifold;

namespace physkit
{
namespace internal
{
class ShapeImpl;

// The state of one pair of shapes that the narrow phase met: the filter's answer for the shapes'
// filter versions, and whether the pair touched in the last step. Shape 0 is the older shape.
struct alignas(64) PairState
{
    ShapeImpl* shapes[2];
    PxU32 serials[2];
    PxU32 versions[2];
    PxPairFlags flags;
    PxU32 seenStep;
    PxU32 touchStep;
    // This step's points of the pair, chained through StepPoint::next, valid while pointStep is
    // the step's number.
    PxU32 pointStep;
    PxU32 firstPoint;
    PxU32 lastPoint;
    // Which shape is the trigger of a trigger pair, -1 for a contact pair.
    int8_t triggerSide;
    bool suppressed;
    bool touching;
    bool dead;
};
// A step reads or writes the pair of every touching body: one cache line of the table each.
static_assert(sizeof(PairState) == 64, "a pair fills one cache line");

// A contact point met this step; the impulse is read from the manifold after the solver ran.
struct StepPoint
{
    PxU32 pair;
    PxContactPairPoint point;
    btPersistentManifold* manifold;
    PxI32 index;
    PxU32 next;
};

struct ContactReport
{
    PxContactPairHeader header;
    PxContactPair pair;
    PxU32 firstPoint;
};
}
}
