#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

// Size over the lifetime: the start size times a factor read from one curve per axis at the
// particle's normalised age (one curve for all axes unless separateAxes). Reset restores the
// defaults; main thread writes, jobs read.
class SizeModule : public ParticleSystemModule
{
public:
    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    bool separateAxes;

    explicit SizeModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "SizeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }
};
