#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

// Which particles are inside, outside, entering or leaving up to six colliders, and what happens to
// them. Reset restores the defaults; main thread writes, jobs read.
class TriggerModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxColliders = 6;
    // Instance IDs of the colliders (0: none).
    int32_t collisionShapes[kMaxColliders];
    int32_t inside;
    int32_t outside;
    int32_t enter;
    int32_t exit;
    float radiusScale;

    explicit TriggerModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "TriggerModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }
};
