#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemGradients.h"

// The colour of particles over their lifetime, a gradient by default. Reset restores the defaults;
// main thread writes, jobs read.
class ColorModule : public ParticleSystemModule
{
public:
    MinMaxGradient gradient;

    explicit ColorModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "ColorModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(gradient, "gradient");
    }
};
