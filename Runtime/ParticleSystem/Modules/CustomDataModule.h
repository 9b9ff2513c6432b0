#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/ParticleSystem/ParticleSystemGradients.h"

// Two streams of per-particle data for the shaders: each off (0), four curves as a vector (1,
// vectorComponentCount of them written) or a colour (2). Reset restores the defaults; main thread
// writes, jobs read.
class CustomDataModule : public ParticleSystemModule
{
public:
    static constexpr int kStreamCount = 2;
    static constexpr int kVectorComponents = 4;
    int32_t mode[kStreamCount];
    int32_t vectorComponentCount[kStreamCount];
    MinMaxCurve vector[kStreamCount][kVectorComponents];
    MinMaxGradient color[kStreamCount];

    explicit CustomDataModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "CustomDataModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }
};
