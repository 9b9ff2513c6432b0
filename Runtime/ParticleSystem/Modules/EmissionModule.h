#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

// One burst: count particles at time seconds into the loop, cycleCount times (0: without end)
// every repeatInterval seconds.
struct ParticleSystemEmissionBurst
{
    float time;
    MinMaxCurve countCurve;
    int32_t cycleCount;
    float repeatInterval;

    explicit ParticleSystemEmissionBurst(MemLabelId label) : time(0.0f), countCurve(label), cycleCount(1), repeatInterval(0.01f) {}
};

// How many particles a system spawns: a rate over time, a rate over distance and up to eight
// bursts, of which the first m_BurstCount take part. Enabled by default. Reset restores the
// defaults; main thread writes, jobs read.
class EmissionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxBursts = 8;
    MinMaxCurve rateOverTime;
    MinMaxCurve rateOverDistance;
    int32_t m_BurstCount;
    ParticleSystemEmissionBurst m_Bursts[kMaxBursts];

    explicit EmissionModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "EmissionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }
};
