#pragma once
#include <cstdint>
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace Morvane::skeleton { struct Skeleton; }

// The animation module's side of the animation interface: bones found in an Animator's avatar
// skeleton, bindings handed to the generic binding cache, the Animator's job fence, and property
// evaluators made and freed. It keeps no state of its own; installed by the module's load with the
// skin-matrix routine and removed by its unload. Main thread.
class MorvaneAnimation : public IAnimation
{
public:
    bool BindSkinnedMeshBones(Object& animatorObject, const uint32_t* boneHashes, int32_t count, int16_t* outIndices) override;
    void RegisterAnimationBinding(const RTTI& type, int32_t index, IAnimationBinding* binding) override;
    JobFence& GetAnimatorJobFence(Object& animatorObject) override;
    IAnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const dynamic_array<FloatCurve>* curves, ScriptingObjectPtr target) override;
    void DestroyAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator*& evaluator) override;
};

// Installs the skin-matrix routine, then the interface; the destroy clears them in reverse.
void CreateMorvaneAnimationInterface();
void DestroyMorvaneAnimationInterface();

// The skeleton index of each bone hash (the first node of that ID), stopping at the first bone
// that is missing or whose node index does not fit the 16-bit entry (-1 there); true when every
// bone was found.
bool FindSkeletonBoneIndices(const Morvane::skeleton::Skeleton& skeleton, const uint32_t* boneHashes, int32_t count, int16_t* outIndices);
// The skin-matrix routine: the Animator's pose through WriteSkinMatrices, identity matrices (and
// an error) without one; frees what the record owns.
void ComputeSkinMatrices(SkinMatricesJobRecord* record);
// The record's matrices from a global pose of poseCount matrices and the root bone's rotation. A
// bone index outside the pose gives the identity; a root outside it leaves the bones unmoved.
void WriteSkinMatrices(const SkinMatricesJobRecord& record, const Matrix4x4f* pose, int32_t poseCount, const Quaternionf& rootRotation);
