#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

// Where and in which direction particles are born; enabled by default. Its shape settings come with
// the shape code. Reset restores the defaults; main thread writes, jobs read.
class ShapeModule : public ParticleSystemModule
{
public:
    explicit ShapeModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "ShapeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }
};
