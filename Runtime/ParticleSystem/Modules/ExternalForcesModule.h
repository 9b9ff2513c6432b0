#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

// How strongly wind zones and force fields act on the particles. Reset restores the defaults; main
// thread writes, jobs read.
class ExternalForcesModule : public ParticleSystemModule
{
public:
    float multiplier;

    explicit ExternalForcesModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "ExternalForcesModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }
};
