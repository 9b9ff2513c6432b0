/*
 * Supplies default settings, drops start-up options that contradict each other, and starts the
 * run-time matrices as the identity.
 */
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

ParticleSystemSettings::ParticleSystemSettings(MemLabelId label) : startDelay(label)
{
    // The plain fields have no initializers of their own, so a field that Reset leaves out would
    // stay indeterminate after construction.
    Reset();
}

void ParticleSystemSettings::Reset()
{
    startDelay.Reset(kMinMaxCurveConstant, 0.0f);
    lengthInSec = 5.0f;
    simulationSpeed = 1.0f;
    randomSeed = 0;
    autoRandomSeed = true;
    looping = true;
    prewarm = false;
    playOnAwake = true;
    useUnscaledTime = false;
    useRigidbodyForVelocity = true;
    stopAction = kStopActionNone;
    moveWithTransform = kSimulationSpaceLocal;
    scalingMode = kScalingModeLocal;
    moveWithCustomTransform = PPtr<Transform>();
}

void ParticleSystemSettings::CheckConsistency()
{
    if (!looping)
        prewarm = false;
    if (looping && prewarm)
        startDelay.Reset(kMinMaxCurveConstant, 0.0f);
}

ParticleSystemState::ParticleSystemState()
{
    localToWorld.SetIdentity();
    emitterMatrix.SetIdentity();
    worldToLocal.SetIdentity();
    emitterRotationMatrix.SetIdentity();
}
