/*
 * Rewires the three inputs of a state machine's mixer, so that the same blend trees trade places
 * instead of being created anew. The value of m_MixerState tells which of two layouts holds: 2 for
 * current, next, pose and 0 for pose, next, former current. FreezeAsPose leads from the first to
 * the second and EndTransition back again, while UpdateInterruption picks the one that is due.
 */
#include "Runtime/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationPosePlayable.h"

namespace
{
AnimationPosePlayable* AsPose(Playable* playable)
{
    return dynamic_cast<AnimationPosePlayable*>(playable);
}

void ClearConnectionsChanged(Playable* playable)
{
    if (AnimationPlayable* animation = dynamic_cast<AnimationPlayable*>(playable))
        animation->SetConnectionsChangedFlag(false);
}
} // namespace

void AnimationStateMachineMixerPlayable::SetMixerState(int value)
{
    // A signed remainder would leave -1 or -2, and the pose input would be read at a negative index.
    const int remainder = value % kInputCount;
    m_MixerState = remainder < 0 ? remainder + kInputCount : remainder;
}

void AnimationStateMachineMixerPlayable::Reconnect(Playable* source, int input, int sourcePort)
{
    if (source != nullptr)
        AnimationPlayable::ConnectQuiet(source, this, sourcePort, input);
    ClearConnectionsChanged(source);
}

void AnimationStateMachineMixerPlayable::EndTransition()
{
    if (m_MixerState == 0)
    {
        // From {pose P, A, B} this makes {A, B, P}. All three are read first, because a
        // disconnected input no longer yields its playable.
        Playable* pose = GetInput(0);
        Playable* first = GetInput(1);
        Playable* second = GetInput(2);
        for (int i = 0; i < kInputCount; ++i)
            Playable::DisconnectInput(this, i);
        Reconnect(first, 0, 0);
        Reconnect(second, 1, 0);
        Reconnect(pose, 2, 0);
        m_MixerState = 2;
        if (AnimationPosePlayable* posePlayable = AsPose(pose))
            posePlayable->SetReportedFlag(false);
    }
    else
    {
        Playable* current = GetInput(0);
        Playable* next = GetInput(1);
        Playable::DisconnectInput(this, 0);
        Playable::DisconnectInput(this, 1);
        Reconnect(next, 0, 0);
        Reconnect(current, 1, 0);
        if (current != nullptr)
        {
            // The state left behind plays nothing until it is given a state again.
            const int last = current->GetInputCount() - 1;
            // The last input is left out: it is the tree's pose playable, not a clip.
            for (int i = 0; i < last; ++i)
            {
                current->SetInputWeight(i, 0.0f);
                if (AnimationClipPlayable* clip = dynamic_cast<AnimationClipPlayable*>(current->GetInput(i)))
                    clip->SetClip(nullptr);
            }
            ClearConnectionsChanged(current);
        }
    }
    SetInputWeight(1, 0.0f);
    SetInputWeight(2, 0.0f);
    SetConnectionsChangedFlag(false);
}

void AnimationStateMachineMixerPlayable::FreezeAsPose(bool reportedFlag, bool frozen)
{
    // With state 2, {A, B, P} becomes {P, B, A}, and B stays connected at input 1. The state must
    // not be 0 on entry, or pose and current would be the same playable.
    Playable* pose = GetInput(m_MixerState);
    Playable* current = GetInput(0);
    m_Frozen = frozen ? 1 : 0;
    if (AnimationPosePlayable* posePlayable = AsPose(pose))
        posePlayable->SetReportedFlag(reportedFlag);
    Playable::DisconnectInput(this, 0);
    Playable::DisconnectInput(this, m_MixerState);
    Reconnect(pose, 0, -1);
    Reconnect(current, 2, -1);
    SetInputWeight(2, 0.0f);
    m_MixerState = 0;
    SetConnectionsChangedFlag(false);
}

void AnimationStateMachineMixerPlayable::UpdateInterruption(bool interrupt, bool reportedFlag)
{
    // Acts only when flag and layout disagree, so a repeated call with the same flag does not
    // rewire again.
    if (!interrupt && m_MixerState == 0)
        EndTransition();
    else if (interrupt && m_MixerState != 0)
        FreezeAsPose(reportedFlag, false);
}
