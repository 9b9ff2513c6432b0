#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

// The size of particles over their lifetime. Its curves come with the size code. Reset restores the
// defaults; main thread writes, jobs read.
class SizeModule : public ParticleSystemModule
{
public:
    explicit SizeModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "SizeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }
};
