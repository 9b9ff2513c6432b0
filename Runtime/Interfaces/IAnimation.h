#pragma once
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/DynamicArray.h"

struct RTTI;
struct BoundCurve;
struct FloatCurve;
struct JobFence;
class Animator;
class IAnimationBinding;
class Object;
class SharedMeshData;

// Plays float curves on the fields of one managed object (a playable's script data): made and
// freed through the animation interface, evaluated on the main thread.
class IAnimatedPropertyEvaluator
{
public:
    virtual ~IAnimatedPropertyEvaluator() {}
    // data is the start of the managed object the evaluator was made for.
    virtual void Evaluate(void* data, float time) = 0;
};

// The animation module's interface as the core and the renderers reach it through GetIAnimation.
// Installed by the module when it loads and null while no animation module is loaded; every caller
// tests it for null first. Main thread only, but for the job fence its skinning jobs read.
class IAnimation
{
public:
    IAnimation() = default;
    IAnimation(const IAnimation&) = delete;
    IAnimation& operator=(const IAnimation&) = delete;

    // The skeleton index of each bone hash in the Animator's avatar skeleton; false when the
    // Animator keeps transforms (the renderer then uses its bone transforms), has no skeleton, or
    // a bone is missing (the entries before it keep their indices).
    virtual bool BindSkinnedMeshBones(Object& animator, const uint32_t* boneHashes, int32_t count, int16_t* outIndices) = 0;
    // Keeps the binding at the custom binding index for the class (and the classes derived from
    // it); the binding stays owned by the caller.
    virtual void RegisterAnimationBinding(const RTTI& type, int32_t index, IAnimationBinding* binding) = 0;
    // The fence skinning jobs wait for; the renderer stores its own job's fence back into it.
    virtual JobFence& GetAnimatorJobFence(Object& animator) = 0;
    // Null for a null curve list.
    virtual IAnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const dynamic_array<FloatCurve>* curves, ScriptingObjectPtr target) = 0;
    // Frees the evaluator when set and clears the pointer.
    virtual void DestroyAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator*& evaluator) = 0;
    virtual ~IAnimation() {}
};

// What the skin-matrix routine computes for one skinned mesh driven by an Animator without
// transforms: one column-major 4x4 matrix per bone into output (16-byte aligned), relative to the
// root bone, times the bind pose when bindPoses is set, or the bones' global matrices unchanged
// with rawMatrices. The renderer allocates it (TempJobAlloc); with ownsRecord the routine releases
// the mesh data reference and frees the record when it is done. Plain data handed to a job.
struct SkinMatricesJobRecord
{
    Animator* animator;
    const uint16_t* boneIndices;
    int32_t rootBoneIndex;
    int32_t boneCount;
    SharedMeshData* bindPoses;
    bool rawMatrices;
    TransformAccess rendererTransform;
    bool ownsRecord;
    float* output;
};
typedef void (*SkinMatricesRoutine)(SkinMatricesJobRecord* record);
// The routine the animation module installs when it loads; null while it is not loaded.
SkinMatricesRoutine GetSkinMatricesRoutine();
void SetSkinMatricesRoutine(SkinMatricesRoutine routine);

// A named float property of an engine class, read and written on a target through its functions.
struct AnimatedFloatProperty
{
    const char* name;
    float (*get)(Object& target, const BoundCurve& bound);
    void (*set)(Object& target, const BoundCurve& bound, float value);
};

// Makes the animation binding of a class's named float properties, in their order (at most 16: the
// binding refuses those past it), and frees it. Classes below the animation module reach its
// binding through these, which the module installs before main when it is linked (null until
// then). Main thread only.
struct AnimatedPropertyBindingFactory
{
    IAnimationBinding* (*make)(const AnimatedFloatProperty* properties, int count) = nullptr;
    void (*free)(IAnimationBinding* binding) = nullptr;
};
AnimatedPropertyBindingFactory& GetAnimatedPropertyBindingFactory();
