#pragma once
#include <vector>
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"

// An animation interface that records every binding registered with it; it binds no bones and
// makes no evaluators. Installed as the engine's
// animation interface while it lives (the previous one comes back after); main thread.
class RecordingAnimation : public IAnimation
{
public:
    struct Registration
    {
        const RTTI* type;
        int32_t kind;
        IAnimationBinding* binding;
    };
    RecordingAnimation() : m_Previous(GetIAnimation()) { SetIAnimation(this); }
    ~RecordingAnimation() override { SetIAnimation(m_Previous); }
    RecordingAnimation(const RecordingAnimation&) = delete;
    RecordingAnimation& operator=(const RecordingAnimation&) = delete;

    bool BindSkinnedMeshBones(Animator&, const uint32_t*, int32_t, int16_t*) override { return false; }
    void RegisterAnimationBinding(const RTTI& type, int32_t kind, IAnimationBinding* binding) override
    {
        registrations.push_back(Registration{&type, kind, binding});
    }
    JobFence& GetAnimatorJobFence(Animator&) override { return fence; }
    IAnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const dynamic_array<FloatCurve>*, ScriptingObjectPtr) override
    {
        return nullptr;
    }
    void DestroyAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator*& evaluator) override { evaluator = nullptr; }
    // The binding registered last under the kind, null when none was.
    IAnimationBinding* Find(int32_t kind, const RTTI** type = nullptr) const
    {
        for (size_t i = registrations.size(); i-- > 0;)
            if (registrations[i].kind == kind)
            {
                if (type != nullptr)
                    *type = registrations[i].type;
                return registrations[i].binding;
            }
        return nullptr;
    }

    std::vector<Registration> registrations;
    JobFence fence;

private:
    IAnimation* m_Previous;
};
