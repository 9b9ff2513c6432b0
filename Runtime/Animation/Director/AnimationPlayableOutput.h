#pragma once
// The output through which a playable graph animates an Animator, its target. It is listed in its
// target's outputs exactly while it has a target and a source playable not marked for destruction:
// every change of target, source or source port unlists it first and lists it again afterwards.
// It hands the director the Animator's two stage callbacks in the phases of the target's update
// mode. The target is not owned; the Animator tells its outputs when it goes. Main thread.
#include <cstdint>
#include "Runtime/Director/Core/PlayableOutput.h"

class Animator;

class AnimationPlayableOutput : public PlayableOutput
{
public:
    // The name of the output every Animator makes in its own graph.
    static constexpr const char* kAnimatorOutputName = "AnimatorOuput";

    AnimationPlayableOutput(uint32_t nameHash, PlayableGraph* graph);
    // A new output of the graph, named by the CRC-32 of name.
    static AnimationPlayableOutput* Create(PlayableGraph* graph, const char* name);

    ScriptingClassPtr GetScriptClass() const;
    bool IsScriptClass(ScriptingClassPtr klass) const { return klass == GetScriptClass(); }
    int GetOutputKind(const Playable*) const override { return 0; }
    void GetEvaluationCallbacks(dynamic_array<PlayableOutputCallbackEntry>& entries) const override;
    bool SetSourcePlayable(Playable* playable) override;
    void OnTargetDestroy(void* object) override;
    void SetSourceOutputPort(int port) override;
    void OnSourceChanged() override;
    void Destroy() override;

    void SetTarget(Animator* target);
    Animator* GetTarget() const { return m_TargetAnimator; }

private:
    void UnregisterFromTarget();
    void RegisterWithTarget();

    Animator* m_TargetAnimator = nullptr;
};
