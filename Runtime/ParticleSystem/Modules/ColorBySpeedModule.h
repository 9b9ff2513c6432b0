#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemGradients.h"

// The colour of particles by their speed over a speed range, a gradient by default. Reset restores
// the defaults; main thread writes, jobs read.
class ColorBySpeedModule : public ParticleSystemModule
{
public:
    MinMaxGradient gradient;
    // The speeds that map to the gradient's 0 and 1.
    float range[2];

    explicit ColorBySpeedModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(gradient, "gradient");
        TransferSpeedRange(transfer, range);
    }
};
