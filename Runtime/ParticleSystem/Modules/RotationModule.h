#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

// The rotation speed of particles over their lifetime. Its curves come with the rotation code.
// Reset restores the defaults; main thread writes, jobs read.
class RotationModule : public ParticleSystemModule
{
public:
    explicit RotationModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "RotationModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }
};
