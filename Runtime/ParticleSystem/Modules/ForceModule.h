#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class ParticleSystemSettings;

// A force over the lifetime along x, y and z (all read in x's state), in world or local space.
// random (not stored) draws the random factors anew each update when randomizePerFrame is set.
// Reset restores the defaults and leaves random alone; main thread writes, jobs read.
class ForceModule : public ParticleSystemModule
{
public:
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
    bool randomizePerFrame;
    Random4 random;

    explicit ForceModule(MemLabelId label);
    void Reset();
    // random starts anew from the settings' seed: on awake and at each new cycle.
    void SeedRandom(const ParticleSystemSettings& settings);

    static const char* GetTypeString() { return "ForceModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }
};
