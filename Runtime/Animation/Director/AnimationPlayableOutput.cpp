/*
 * Connects a graph's output to the Animator it drives and keeps that Animator's list of outputs in
 * step. Changes of source, port or target are bracketed: UnregisterFromTarget judges the old
 * state, the member changes, RegisterWithTarget judges the new one. The base class holds the
 * source and port, this class the target.
 */
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include <cstring>
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/CRC32.h"

AnimationPlayableOutput::AnimationPlayableOutput(uint32_t nameHash, PlayableGraph* graph)
    : PlayableOutput(nameHash, graph)
{
}

AnimationPlayableOutput* AnimationPlayableOutput::Create(PlayableGraph* graph, const char* name)
{
    // Only the hash of the name goes to the output; name must not be null, as strlen reads it.
    AnimationPlayableOutput* output = ZELKO_NEW(AnimationPlayableOutput, kMemDirector)(ComputeCRC32(name, strlen(name)), graph);
    graph->AddOutput(output);
    return output;
}

ScriptingClassPtr AnimationPlayableOutput::GetScriptClass() const
{
    return GetAnimationScriptingClasses().animationPlayableOutput;
}

void AnimationPlayableOutput::GetEvaluationCallbacks(dynamic_array<PlayableOutputCallbackEntry>& entries) const
{
    // An output without a target gets the ordinary animation phases; in physics mode the two
    // stages fall before and after the physics step.
    const bool animatePhysics = m_TargetAnimator != nullptr && m_TargetAnimator->GetUpdateMode() == Animator::kUpdateAnimatePhysics;
    entries.push_back(PlayableOutputCallbackEntry{&Animator::PrepareStage, animatePhysics ? kDirectorFixedUpdate : kDirectorAnimationBegin});
    entries.push_back(PlayableOutputCallbackEntry{&Animator::ProcessStage, animatePhysics ? kDirectorFixedUpdatePostPhysics : kDirectorAnimationEnd});
}

bool AnimationPlayableOutput::SetSourcePlayable(Playable* playable)
{
    UnregisterFromTarget();
    const bool accepted = PlayableOutput::SetSourcePlayable(playable);
    // Runs after a refusal too, so the output is listed again with whatever source it then has.
    RegisterWithTarget();
    return accepted;
}

void AnimationPlayableOutput::OnTargetDestroy(void* object)
{
    if (object == nullptr || object != m_TargetAnimator)
        return;
    // Unlisting needs the target pointer, so the pointer is cleared afterwards.
    UnregisterFromTarget();
    m_TargetAnimator = nullptr;
}

void AnimationPlayableOutput::SetSourceOutputPort(int port)
{
    UnregisterFromTarget();
    PlayableOutput::SetSourceOutputPort(port);
    RegisterWithTarget();
}

void AnimationPlayableOutput::OnSourceChanged()
{
    if (m_TargetAnimator == nullptr)
        return;
    m_TargetAnimator->RebindOutput(GetSourcePlayable(), GetSourceOutputPort());
}

void AnimationPlayableOutput::Destroy()
{
    UnregisterFromTarget();
    PlayableOutput::Destroy();
}

void AnimationPlayableOutput::SetTarget(Animator* target)
{
    // The old Animator has to be left before its pointer is overwritten; a null target then leaves
    // the output unlisted.
    UnregisterFromTarget();
    m_TargetAnimator = target;
    RegisterWithTarget();
}

void AnimationPlayableOutput::UnregisterFromTarget()
{
    // A source marked for destruction still counts: the output was listed with it.
    if (m_TargetAnimator != nullptr && ResolveSource() != nullptr)
        m_TargetAnimator->RemoveOutput(this);
}

void AnimationPlayableOutput::RegisterWithTarget()
{
    // With a target but no source nothing is listed yet; a later SetSourcePlayable comes back here
    // and does it.
    if (m_TargetAnimator != nullptr && GetSourcePlayable() != nullptr)
        m_TargetAnimator->AddOutput(this);
}
