#pragma once
#include <cstdint>
#include "Runtime/Math/Rand.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

// A force over the lifetime, with its four-lane generator. Its curves come with the force code.
// Reset restores the defaults; main thread writes, jobs read.
class ForceModule : public ParticleSystemModule
{
public:
    Random4 random;

    explicit ForceModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "ForceModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }
};
