#pragma once
// Turns a clip's editing curves into the runtime clip the animation runtime samples: each curve is
// classified as constant, densely sampled or streamed as cubic segments (a size decision), given
// its binding, and the three stores are packed into a Clip inside a new clip constant. The builder
// holds pointers to the caller's curves, which must outlive it; one builder per generation, on the
// thread that generates (temporaries from "TempAlloc", the result from the caller's allocator).
#include <cstdint>
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class RuntimeBaseAllocator;
struct PPtrCurve;
struct AnimationClipBindingConstant;
namespace Morvane::animation
{
struct ClipMuscleConstant;
}

// The store a curve goes to; unusable curves go nowhere.
enum MuscleClipCurveKind : int32_t
{
    kClipCurveUnusable = -1,
    kClipCurveStreamed = 0,
    kClipCurveDense = 1,
    kClipCurveConstant = 2,
    kClipCurveKindCount = 3
};

// The attributes of transform bindings.
enum TransformBindingAttribute : uint32_t
{
    kTransformBindingPosition = 1,
    kTransformBindingQuaternion = 2,
    kTransformBindingScale = 3,
    kTransformBindingEuler = 4
};

struct MuscleClipBuilder
{
    static constexpr int32_t kMuscleIndexCount = 200;
    enum BindingList
    {
        kPositionBindings,
        kQuaternionBindings,
        kEulerBindings,
        kScaleBindings,
        kFloatBindings,
        kPPtrBindings,
        kBindingListCount
    };

    struct Store
    {
        dynamic_array<const AnimationCurveVec3*> positionCurves{kMemDynamicArray};
        dynamic_array<const AnimationCurveVec3*> eulerCurves{kMemDynamicArray};
        dynamic_array<const AnimationCurveQuat*> quaternionCurves{kMemDynamicArray};
        dynamic_array<const AnimationCurveVec3*> scaleCurves{kMemDynamicArray};
        dynamic_array<const AnimationCurve*> floatCurves{kMemDynamicArray};
        dynamic_array<const PPtrCurve*> pptrCurves{kMemDynamicArray};
        uint64_t valueCount = 0;
        uint64_t keyCount = 0;
        // One binding per curve, by kind in output order (positions, quaternions, Eulers, scales,
        // floats, object references), each in the order its curves were added.
        dynamic_array<GenericBinding> bindings[kBindingListCount] = {dynamic_array<GenericBinding>(kMemDynamicArray), dynamic_array<GenericBinding>(kMemDynamicArray),
                                                                  dynamic_array<GenericBinding>(kMemDynamicArray), dynamic_array<GenericBinding>(kMemDynamicArray),
                                                                  dynamic_array<GenericBinding>(kMemDynamicArray), dynamic_array<GenericBinding>(kMemDynamicArray)};
    };

    MuscleClipBuilder();

    int32_t muscleIndexArray[kMuscleIndexCount];
    Store stores[kClipCurveKindCount];
    uint64_t totalBindingCount = 0;
    uint64_t totalValueCount = 0;
    bool hasEvents = false;
    float startTime;
    float stopTime;
    float sampleRate = 30.0f;
};

// The store of a curve at the sample rate; the tests read the rules through these.
MuscleClipCurveKind ClassifyFloatCurve(const AnimationCurve& curve, float sampleRate, bool highQuality);
MuscleClipCurveKind ClassifyVector3Curve(const AnimationCurveVec3& curve, float sampleRate, bool highQuality);
MuscleClipCurveKind ClassifyQuaternionCurve(const AnimationCurveQuat& curve, float sampleRate, bool highQuality);

void AddPositionCurve(const AnimationCurveVec3& curve, const core::string& path, MuscleClipBuilder& builder, bool highQuality);
void AddQuaternionCurve(const AnimationCurveQuat& curve, const core::string& path, MuscleClipBuilder& builder, bool highQuality);
void AddEulerCurve(const AnimationCurveVec3& curve, const core::string& path, MuscleClipBuilder& builder, bool highQuality);
void AddScaleCurve(const AnimationCurveVec3& curve, const core::string& path, MuscleClipBuilder& builder, bool highQuality);
// A float curve bound to Transform is refused with a warning.
void AddFloatCurve(const AnimationCurve& curve, const GenericBinding& binding, MuscleClipBuilder& builder, bool highQuality);
// Object-reference curves are always streamed; one without keys or on Transform is dropped.
void AddPPtrCurve(const PPtrCurve& curve, const GenericBinding& binding, MuscleClipBuilder& builder);

// Counts the stores' values and keys and fills the muscle index table; false when there is nothing
// to build (no value and no event).
bool PrepareMuscleClip(MuscleClipBuilder& builder);
// The constant of the prepared stores, its bindings and object references written into
// bindingOutput; null when its storage does not fit the runtime clip's 32-bit counts or the
// allocator cannot supply it (the caller gives the clip its empty constant then).
Morvane::animation::ClipMuscleConstant* BuildMuscleClip(MuscleClipBuilder& builder, AnimationClipBindingConstant& bindingOutput,
                                                        RuntimeBaseAllocator& allocator);

// The transform binding of a curve at path.
GenericBinding MakeTransformBinding(const core::string& path, uint32_t attribute);
