#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

// Turbulence on position, rotation and size. Its settings come with the noise code. Reset restores
// the defaults; main thread writes, jobs read.
class NoiseModule : public ParticleSystemModule
{
public:
    explicit NoiseModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "NoiseModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }
};
