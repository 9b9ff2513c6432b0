#pragma once
#include <vector>
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"

// An animation interface that records every binding registered with it and counts the bone
// mappings and fences asked of it, as a module without skeletons: every mapping fails and it
// makes no evaluators. Installed as the engine's animation interface while it lives (the previous
// one comes back after); main thread.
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

    bool BindSkinnedMeshBones(Object&, const uint32_t*, int32_t count, int16_t*) override
    {
        mappedHashes += count;
        return false;
    }
    void RegisterAnimationBinding(const RTTI& type, int32_t kind, IAnimationBinding* binding) override
    {
        registrations.push_back(Registration{&type, kind, binding});
    }
    JobFence& GetAnimatorJobFence(Object&) override
    {
        ++fenceRequests;
        return fence;
    }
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
    // The hashes the skeleton was asked to map, and the fence requests: no skeleton answers.
    int mappedHashes = 0;
    int fenceRequests = 0;
    JobFence fence;

private:
    IAnimation* m_Previous;
};
