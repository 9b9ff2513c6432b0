#pragma once
// One frame's evaluation of a dependency level of constraints: a flat record per constraint (built
// on the main thread from its component), the sources of all records side by side, and the job
// that turns each record into the local position, rotation and scale of its constrained node from
// the world poses of its sources in the transform storage. Jobs write only their own records'
// output slots and read storage nobody writes while they run.
#include <cstdint>
#include "Runtime/JobSystem/JobRanges.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformHierarchy.h"

// The record kinds; the aim kind also serves the look-at constraint.
enum ConstraintKind : int32_t
{
    kConstraintPosition = 1,
    kConstraintRotation = 2,
    kConstraintScale = 3,
    kConstraintParent = 4,
    kConstraintAim = 6
};

// What the job wrote of a record's node.
enum ConstraintWrittenFlags : int32_t
{
    kConstraintWrotePosition = 1,
    kConstraintWroteRotation = 2,
    kConstraintWroteScale = 4
};

// How the aim kind finds its world up.
enum ConstraintWorldUpType : int32_t
{
    kWorldUpScene = 0,
    kWorldUpObject = 1,
    kWorldUpObjectRotation = 2,
    kWorldUpVector = 3,
    kWorldUpNone = 4
};

// Three floats in a 16-byte slot.
struct alignas(16) ConstraintVector
{
    Vector3f v;
    float unused = 0;
    ConstraintVector() : v(Vector3f::zero) {}
    ConstraintVector(const Vector3f& value) : v(value) {}
};

struct alignas(16) ConstraintJobRecord
{
    int32_t kind = kConstraintPosition;
    ConstraintVector translationAtRest;
    // Euler degrees.
    ConstraintVector rotationAtRest;
    ConstraintVector scaleAtRest{Vector3f::one};
    ConstraintVector translationOffset;
    ConstraintVector rotationOffset;
    ConstraintVector scaleOffset{Vector3f::one};
    float weight = 1;
    // Bits 0-2 the x, y and z axes driven.
    int32_t translationAxes = 0;
    int32_t rotationAxes = 0;
    int32_t scaleAxes = 0;
    ConstraintVector aimVector;
    ConstraintVector upVector;
    ConstraintVector worldUpVector;
    // A null hierarchy for none.
    TransformAccess worldUpObject{nullptr, 0};
    int32_t worldUpType = kWorldUpScene;
    // The record's sources in the level's source arrays.
    uint32_t firstSource = 0;
    uint32_t sourceCount = 0;
    TransformAccess constrained{nullptr, 0};
};

// A local pose the job writes (position, rotation, scale).
struct alignas(16) ConstraintPose
{
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity();
    Vector3f scale = Vector3f::one;
};

// One level's work: the records, their sources (transform, weight and, for the parent kind, the
// per-source offsets in Euler degrees for rotations), and the outputs, one per record.
struct ConstraintJobContext
{
    static constexpr int kMaxRanges = 16;
    JobRange ranges[kMaxRanges];
    int rangeCount = 0;
    const ConstraintJobRecord* records = nullptr;
    const TransformAccess* sources = nullptr;
    const float* sourceWeights = nullptr;
    const ConstraintVector* sourceTranslationOffsets = nullptr;
    const ConstraintVector* sourceRotationOffsets = nullptr;
    ConstraintPose* localOutput = nullptr;
    ConstraintPose* worldOutput = nullptr;
    int32_t* written = nullptr;
};

// Evaluates record index of the context into its output slots.
void EvaluateConstraintRecord(const ConstraintJobContext& context, uint32_t index);
// The job-for-each entry: evaluates range `range` of the context.
void ConstraintEvaluationJob(void* context, unsigned range);

// Euler degrees (rotation order z, x, y applied as the scripting order) to a unit quaternion, and back.
Quaternionf ConstraintEulerToQuaternion(const Vector3f& degrees);
Vector3f ConstraintQuaternionToEuler(const Quaternionf& q);
// The shortest rotation from a to b.
Quaternionf ConstraintShortestRotation(const Vector3f& a, const Vector3f& b);
