#pragma once
#include <cstdint>
#include "Runtime/Math/Rand.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/ParticleSystem/ParticleSystemGradients.h"

// The main module: the start values every new particle gets (lifetime, speed, colour, size,
// rotation), the gravity multiplier, the cap on live particles and the four-lane generator spawning
// draws from. Always enabled. Reset restores the defaults; main thread writes, jobs read.
class InitialModule : public ParticleSystemModule
{
public:
    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    MinMaxCurve gravityModifier;
    float randomizeRotationDirection;
    int32_t maxNumParticles;
    bool size3D;
    bool rotation3D;
    Random4 random;
    // Read only from old data.
    float inheritVelocity;

    explicit InitialModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "InitialModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The main module is always on, whatever was stored.
        enabled = true;
        ParticleSystemModule::Transfer(transfer);
    }
};
