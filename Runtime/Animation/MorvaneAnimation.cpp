/*
 * Connects the animation module to the rest of the engine and computes the matrices that skin a
 * mesh from an Animator's pose. Loading publishes one interface object, a skinning routine and a
 * script class callback; unloading withdraws them. Through the interface a renderer first maps its
 * bone hashes to skeleton node indices. The skinning routine later takes a job record with bone
 * indices, fetches the pose from the Animator, writes one matrix per bone and, if the record says
 * so, frees it.
 */
#include "Runtime/Animation/MorvaneAnimation.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include <cstring>
#include "Runtime/Animation/AnimatedPropertyEvaluator.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Morvane/Skeleton.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// The one interface of the loaded module.
MorvaneAnimation* s_Interface = nullptr;

// Copies the 16 floats in the matrix's own storage order. The destination needs no particular
// alignment, since memcpy moves the bytes.
void StoreMatrix(float* out, const Matrix4x4f& matrix)
{
    memcpy(out, matrix.GetPtr(), sizeof(float) * 16);
}

// Works on a by-value copy, so the pose passed in stays untouched.
Matrix4x4f WithAffineRow(Matrix4x4f matrix)
{
    matrix.Get(3, 0) = 0.0f;
    matrix.Get(3, 1) = 0.0f;
    matrix.Get(3, 2) = 0.0f;
    matrix.Get(3, 3) = 1.0f;
    return matrix;
}
}

// Stops at the first hash without a usable node: that entry holds -1 and the ones after it are not
// written, so the indices are complete only when this returns true. A count of 0 succeeds.
bool FindSkeletonBoneIndices(const Morvane::skeleton::Skeleton& skeleton, const uint32_t* boneHashes, int32_t count, int16_t* outIndices)
{
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t node = Morvane::skeleton::SkeletonFindNode(skeleton, boneHashes[i]);
        // The entries are 16 bits wide: a node past them would wrap to another bone.
        if (node > INT16_MAX)
            node = -1;
        outIndices[i] = int16_t(node);
        if (node == -1)
            return false;
    }
    return true;
}

bool MorvaneAnimation::BindSkinnedMeshBones(Object& animatorObject, const uint32_t* boneHashes, int32_t count, int16_t* outIndices)
{
    // The renderers sit below the Animator's layer and hand it over as the object they found.
    Assert(animatorObject.Is<Animator>());
    Animator& animator = static_cast<Animator&>(animatorObject);
    if (animator.GetHasTransformHierarchy())
        return false;
    const Morvane::animation::AvatarConstant* avatar = animator.GetAvatarConstant();
    // These early exits log nothing; only a real mismatch of bones further down reports an error.
    // They also come before the count test, so a mesh without bones still fails when there is no
    // avatar skeleton.
    if (avatar == nullptr || avatar->m_AvatarSkeleton.IsNull())
        return false;
    if (count == 0)
        return true;
    if (FindSkeletonBoneIndices(*avatar->m_AvatarSkeleton, boneHashes, count, outIndices))
        return true;
    // The Animator's avatar constant comes from its avatar, whose code does not exist yet.
    ErrorStringObject("The input bones do not match the skeleton of the Avatar(NULL).\nPlease check if the Avatar is generated in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.",
                      animator.GetAvatar().GetInstanceID());
    return false;
}

void MorvaneAnimation::RegisterAnimationBinding(const RTTI& type, int32_t index, IAnimationBinding* binding)
{
    if (GenericBindingCache* cache = GetGenericBindingCache())
        cache->RegisterCustomBinding(type, index, binding);
}

JobFence& MorvaneAnimation::GetAnimatorJobFence(Object& animatorObject)
{
    Assert(animatorObject.Is<Animator>());
    return static_cast<Animator&>(animatorObject).GetJobFence();
}

IAnimatedPropertyEvaluator* MorvaneAnimation::CreateAnimatedPropertyEvaluator(const dynamic_array<FloatCurve>* curves, ScriptingObjectPtr target)
{
    if (curves == nullptr)
        return nullptr;
    return ZELKO_NEW(AnimatedPropertyEvaluator, kMemAnimation)(*curves, target);
}

// Takes the pointer by reference and leaves it null, so a repeated call does nothing.
void MorvaneAnimation::DestroyAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator*& evaluator)
{
    if (evaluator != nullptr)
        ZELKO_DELETE(evaluator, kMemAnimation);
    evaluator = nullptr;
}

void CreateMorvaneAnimationInterface()
{
    SetSkinMatricesRoutine(&ComputeSkinMatrices);
    // A second load keeps the interface it made.
    if (s_Interface == nullptr)
        s_Interface = ZELKO_NEW(MorvaneAnimation, kMemAnimation)();
    SetIAnimation(s_Interface);
    // The callback list outlives a single load, so the test keeps a second load from adding the
    // same callback twice.
    if (!GetScriptClassCallbacks().IsRegistered(&ClassifyAnimationScriptClass))
        GetScriptClassCallbacks().Register(&ClassifyAnimationScriptClass);
}

void DestroyMorvaneAnimationInterface()
{
    GetScriptClassCallbacks().Unregister(&ClassifyAnimationScriptClass);
    SetSkinMatricesRoutine(nullptr);
    // Withdraws the interface only if it is still the published one, and does so before the object
    // is deleted.
    if (GetIAnimation() == s_Interface)
        SetIAnimation(nullptr);
    if (s_Interface != nullptr)
        ZELKO_DELETE(s_Interface, kMemAnimation);
}

// Each result is root inverse x pose x bind pose. With an unrotated root at (0, 1, 0), a bone at
// (0, 3, 0) and an identity bind pose, the translation is (0, 2, 0). Raw matrices skip the root
// and bind pose factors.
void WriteSkinMatrices(const SkinMatricesJobRecord& record, const Matrix4x4f* pose, int32_t poseCount, const Quaternionf& rootRotation)
{
    // A misaligned output is only reported; the matrices are still written.
    if ((reinterpret_cast<uintptr_t>(record.output) & 15) != 0)
        ErrorString("Skin matrices must be 16-byte aligned");
    Matrix4x4f rootInverse;
    rootInverse.SetIdentity();
    // Only position and rotation are undone, so the root's scale stays in the result. A root index
    // outside the pose leaves the identity, and the matrices stay in the pose's space.
    if (!record.rawMatrices && record.rootBoneIndex >= 0 && record.rootBoneIndex < poseCount)
        rootInverse.SetTRInverse(pose[record.rootBoneIndex].GetPosition(), rootRotation);
    const Matrix4x4f* bindPoses = nullptr;
    int32_t bindPoseCount = 0;
    if (record.bindPoses != nullptr)
    {
        bindPoses = record.bindPoses->m_BindPose.data();
        bindPoseCount = int32_t(record.bindPoses->m_BindPose.size());
    }
    for (int32_t i = 0; i < record.boneCount; ++i)
    {
        const int32_t bone = record.boneIndices[i];
        Matrix4x4f matrix;
        matrix.SetIdentity();
        // An index at or past the end of the pose yields the identity.
        if (bone < poseCount)
        {
            // The bottom row is reset before the product, because its last element would scale the
            // root's translation.
            matrix = WithAffineRow(pose[bone]);
            if (!record.rawMatrices)
            {
                Matrix4x4f relative = rootInverse;
                relative *= matrix;
                // Bind poses go by the mesh's bone slot i, the pose by the node index found for
                // that slot.
                if (i < bindPoseCount)
                    relative *= bindPoses[i];
                matrix = WithAffineRow(relative);
            }
        }
        // Bone 2 starts at float 32.
        StoreMatrix(record.output + i * 16, matrix);
    }
}

void ComputeSkinMatrices(SkinMatricesJobRecord* record)
{
    Morvane::skeleton::SkeletonMatrixPose* temporary = nullptr;
    Quaternionf rootRotation = Quaternionf::identity();
    const Morvane::skeleton::SkeletonMatrixPose* pose =
        record->animator != nullptr ? record->animator->GetSkinningPose(temporary, record->rootBoneIndex, rootRotation, record->rendererTransform.hierarchy,
                                                                        record->rendererTransform.index)
                                    : nullptr;
    // The pose's matrices are stored as four columns, as Matrix4x4f keeps them.
    static_assert(sizeof(Morvane::skeleton::MatrixColumns) == sizeof(Matrix4x4f));
    if (pose != nullptr)
    {
        WriteSkinMatrices(*record, reinterpret_cast<const Matrix4x4f*>(pose->m_X.Get()), int32_t(pose->m_Count), rootRotation);
        // The pose may live in the temporary, so it is released only after the matrices are
        // written.
        record->animator->ReleaseSkinningPose(temporary);
    }
    else
    {
        ErrorString("no animated pose. thread failure.");
        Matrix4x4f identity;
        identity.SetIdentity();
        for (int32_t i = 0; i < record->boneCount; ++i)
            StoreMatrix(record->output + i * 16, identity);
    }
    // Must stay last: the record and its hold on the bind poses end here, on the failure path too.
    // Without the flag both remain the caller's.
    if (record->ownsRecord)
    {
        if (record->bindPoses != nullptr)
            record->bindPoses->Release();
        ZELKO_FREE(kMemTempJobAlloc, record);
    }
}
