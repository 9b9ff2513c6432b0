#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

// Size by speed: the start size times a factor read from one curve per axis at the particle's
// speed mapped from range (lower, upper speed; neither below 0) onto 0..1. Reset restores the
// defaults; main thread writes, jobs read.
class SizeBySpeedModule : public ParticleSystemModule
{
public:
    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    float range[2];
    bool separateAxes;

    explicit SizeBySpeedModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }
};
