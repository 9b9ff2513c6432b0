#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI Animator::s_TypeRecord;

Animator::Animator(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

Animator::~Animator() = default;

void Animator::CleanupBeforeDestroy()
{
    m_StreamBindings.Reset();
    // On a copy: each output unlists itself as it drops its target.
    const dynamic_array<AnimatorOutputRecord> records(m_Outputs);
    for (const AnimatorOutputRecord& record : records)
    {
        if (PlayableOutput* output = record.output.Resolve())
            output->OnTargetDestroy(this);
    }
    m_Outputs.clear();
    Super::CleanupBeforeDestroy();
}

void Animator::AddOutput(AnimationPlayableOutput* output)
{
    const HPlayableOutput handle = output->GetHandle();
    for (const AnimatorOutputRecord& record : m_Outputs)
    {
        if (record.output == handle)
            return;
    }
    Playable* source = output->GetSourcePlayable();
    const int port = output->GetSourceOutputPort();
    m_Outputs.push_back(AnimatorOutputRecord{handle, source != nullptr ? source->GetHandle() : kNullPlayableHandle, port < 0 ? 0 : port});
}

void Animator::RemoveOutput(AnimationPlayableOutput* output)
{
    const HPlayableOutput handle = output->GetHandle();
    for (size_t i = 0; i < m_Outputs.size(); ++i)
    {
        if (m_Outputs[i].output == handle)
        {
            m_Outputs.erase(m_Outputs.begin() + i);
            return;
        }
    }
}

void Animator::RebindOutput(Playable*, int)
{
}

void Animator::PrepareStage(const dynamic_array<PlayableOutput*>&)
{
}

void Animator::ProcessStage(const dynamic_array<PlayableOutput*>&)
{
}

bool Animator::GetSkinningPose(const Matrix4x4f*& outPose, int32_t& outCount, Quaternionf& outRootRotation) const
{
    outPose = nullptr;
    outCount = 0;
    outRootRotation = Quaternionf::identity();
    return false;
}

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kMetaBit23);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kMetaBit23);
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kMetaBit23);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization", kMetaBit23);
    transfer.Transfer(m_KeepAnimatorControllerStateOnDisable, "m_KeepAnimatorControllerStateOnDisable", kMetaBit23);
    transfer.Align();
    if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
    {
        // Before version 3 the update mode was one flag: animate physics or not.
        if (transfer.IsStoredVersionAtMost(2))
        {
            bool animatePhysics = false;
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            m_UpdateMode = animatePhysics ? 1 : 0;
        }
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Animator)

void Animator::RegisterClass()
{
    RegisterObjectClassOf<Animator>("Animator", "", "Animation", 95, 0);
}
