#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

// Two streams of per-particle custom data handed to shaders. Its streams come with the custom data
// code. Reset restores the defaults; main thread writes, jobs read.
class CustomDataModule : public ParticleSystemModule
{
public:
    explicit CustomDataModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "CustomDataModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }
};
