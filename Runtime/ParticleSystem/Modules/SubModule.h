#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Utilities/DynamicArray.h"

// One sub-emitter: the child system's instance ID, the event that spawns it and which values its
// particles inherit.
struct SubEmitterData
{
    int32_t emitterInstanceID;
    int32_t type;
    int32_t properties;
};

// The child systems that particle events (birth, collision, death and the others) spawn. Reset
// restores the defaults; main thread writes, jobs read.
class SubModule : public ParticleSystemModule
{
public:
    dynamic_array<SubEmitterData> subEmitters;

    explicit SubModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "SubModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }
};
