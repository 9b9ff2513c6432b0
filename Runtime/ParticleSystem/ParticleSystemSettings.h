#pragma once
// A particle system's main settings (stored with the system) and its run-time state (never
// stored), with the enumerations both use.
#include <cstdint>
#include <type_traits>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Transform/Transform.h"

// What happens to a system's GameObject once the system has stopped and its last particle died.
enum ParticleSystemStopAction : int32_t
{
    kStopActionNone = 0,
    kStopActionDisable = 1,
    kStopActionDestroy = 2,
    kStopActionCallback = 3
};

// The frame particles are simulated in; stored under the name "moveWithTransform".
enum ParticleSystemSimulationSpace : int32_t
{
    kSimulationSpaceLocal = 0,
    kSimulationSpaceWorld = 1,
    kSimulationSpaceCustom = 2
};

// Which scale of the hierarchy a system's matrices take.
enum ParticleSystemScalingMode : int32_t
{
    kScalingModeHierarchy = 0,
    kScalingModeLocal = 1,
    kScalingModeShape = 2
};

// A script's Stop: clear at once, or let the live particles finish.
enum ParticleSystemStopBehavior : int32_t
{
    kStopBehaviorStopAndClear = 0,
    kStopBehaviorStopEmitting = 1
};

enum ParticleSystemPlayState : int32_t
{
    kPlayStateStopped = 0,
    kPlayStatePlaying = 1,
    kPlayStatePaused = 2
};

// The settings of one system as stored: cycle length, speed, seed, looping and start-up switches,
// stop action, simulation space and scaling. Every transfer kind keeps each field in its range
// after reading it and before writing it, so the simulation never checks them. With an automatic
// seed the stored seed is 0 and reading leaves the seed in memory as it is. Main thread writes,
// update jobs read.
class ParticleSystemSettings
{
public:
    // The version of the node the settings are stored in (the system's own).
    static constexpr int kStoredVersion = 5;

    MinMaxCurve startDelay;
    float lengthInSec;
    float simulationSpeed;
    uint32_t randomSeed;
    bool autoRandomSeed;
    bool looping;
    bool prewarm;
    bool playOnAwake;
    bool useUnscaledTime;
    bool useRigidbodyForVelocity;
    int32_t stopAction;
    int32_t moveWithTransform;
    int32_t scalingMode;
    PPtr<Transform> moveWithCustomTransform;

    explicit ParticleSystemSettings(MemLabelId label);
    void Reset();
    // A one-shot system never prewarms; a prewarmed loop starts without delay.
    void CheckConsistency();

    // The fields as direct fields of the node being transferred (the caller sets its version).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    template<class TransferFunction>
    static void TransferClamped(TransferFunction& transfer, float& value, const char* name, float low, float high);
    template<class TransferFunction>
    static void TransferClamped(TransferFunction& transfer, int32_t& value, const char* name, int32_t low, int32_t high);
};

// Emission's bookkeeping across steps: the share of a particle carried to the next step, the
// spacing of the last step's particles, and the generator of burst counts and rates.
struct ParticleSystemEmissionState
{
    float emitSpacing = 0.0f;
    float emitRemainder = 0.0f;
    Rand random;

    void Reset(uint32_t seed)
    {
        emitSpacing = 0.0f;
        emitRemainder = 0.0f;
        random.SetSeed(seed);
    }
};

// One step's emission as the closed-form path remembers it instead of spawning: the cycle time at
// the end of that step, the seconds since, the emission remainder and the seconds between two
// rate particles then, how many particles, and how many of them came from the rate (spread by
// the spacing; the others are a burst at the step's end).
struct ParticleSystemEmitReplay
{
    float time;
    float age;
    float offset;
    float spacing;
    int32_t count;
    uint64_t countOverTime;
};

// What a system knows while it runs and never stores: its play state and cycle, time owed to the
// simulation, its matrices and emitter motion, bounds and emission bookkeeping. Main thread, or
// the system's update job while one runs.
struct ParticleSystemState
{
    float accumulatedDt = 0.0f;
    float startDelayRemaining = 0.0f;
    int32_t playState = kPlayStateStopped;
    bool needRestart = true;
    bool stopEmitting = false;
    int64_t rayBudget = 0;
    int64_t rayStart = 0;
    bool isSubEmitter = false;
    bool supportsProcedural = true;
    bool invalidateProcedural = false;
    bool rendererNoticePending = false;
    bool emittedWith3DRotation = false;
    bool emittedWith3DSize = false;
    bool culled = false;
    bool firstUpdate = true;
    double cullTime = 0.0;
    double stopTime = 0.0;
    int32_t numLoops = 0;
    Matrix4x4f localToWorld;
    Quaternionf emitterRotation;
    Matrix4x4f emitterMatrix;
    Matrix4x4f worldToLocal;
    Matrix3x3f emitterRotationMatrix;
    Vector3f oldPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f matrixScale = Vector3f(1.0f, 1.0f, 1.0f);
    bool rigidbodyValid = false;
    Vector3f rigidbodyOldPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f rigidbodyPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f rigidbodyVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f minAABB = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f maxAABB = Vector3f(0.0f, 0.0f, 0.0f);
    float maxEmittedSize = 0.0f;
    float cycleTime = 0.0f;
    ParticleSystemEmissionState emissionState;

    // The matrices start as the identity.
    ParticleSystemState();
};

template<class TransferFunction>
void ParticleSystemSettings::TransferClamped(TransferFunction& transfer, float& value, const char* name, float low, float high)
{
    if constexpr (!TransferFunction::kIsReading)
        value = !(value >= low) ? low : (value > high ? high : value);
    transfer.Transfer(value, name);
    // NaN takes the lower bound.
    value = !(value >= low) ? low : (value > high ? high : value);
}

template<class TransferFunction>
void ParticleSystemSettings::TransferClamped(TransferFunction& transfer, int32_t& value, const char* name, int32_t low, int32_t high)
{
    if constexpr (!TransferFunction::kIsReading)
        value = value < low ? low : (value > high ? high : value);
    transfer.Transfer(value, name);
    value = value < low ? low : (value > high ? high : value);
}

template<class TransferFunction>
void ParticleSystemSettings::Transfer(TransferFunction& transfer)
{
    constexpr bool kTolerant = TransferFunction::kTransferKind == kTransferKindSafeRead;
    TransferClamped(transfer, lengthInSec, "lengthInSec", 0.05f, 100000.0f);
    TransferClamped(transfer, simulationSpeed, "simulationSpeed", 0.0f, 100.0f);
    TransferClamped(transfer, stopAction, "stopAction", 0, 3);
    transfer.Transfer(looping, "looping");
    transfer.Transfer(prewarm, "prewarm");
    transfer.Transfer(playOnAwake, "playOnAwake");
    transfer.Transfer(useUnscaledTime, "useUnscaledTime");
    transfer.Transfer(autoRandomSeed, "autoRandomSeed");
    transfer.Transfer(useRigidbodyForVelocity, "useRigidbodyForVelocity");
    transfer.Align();
    bool oldForm = false;
    if constexpr (kTolerant)
    {
        // Before version 2 the delay was one float and the scaling was the shape's alone.
        if (transfer.IsStoredVersionAtMost(1))
        {
            oldForm = true;
            float delay = startDelay.scalar;
            transfer.Transfer(delay, "startDelay");
            startDelay.Reset(kMinMaxCurveConstant, delay);
        }
    }
    if (!oldForm)
        transfer.Transfer(startDelay, "startDelay");
    startDelay.ClampScalarsNonNegative();
    transfer.Align();
    bool boolSpace = false;
    if constexpr (kTolerant)
    {
        if (transfer.IsStoredVersionAtMost(4))
        {
            boolSpace = true;
            bool moves = moveWithTransform == kSimulationSpaceLocal;
            transfer.Transfer(moves, "moveWithTransform");
            moveWithTransform = moves ? kSimulationSpaceLocal : kSimulationSpaceWorld;
        }
    }
    if (!boolSpace)
        TransferClamped(transfer, moveWithTransform, "moveWithTransform", 0, 2);
    transfer.Align();
    transfer.Transfer(moveWithCustomTransform, "moveWithCustomTransform");
    if (oldForm)
        scalingMode = kScalingModeShape;
    else
        TransferClamped(transfer, scalingMode, "scalingMode", 0, 2);
    if constexpr (kTolerant)
    {
        // Before version 4 a stored seed of 0 meant an automatic one.
        if (transfer.IsStoredVersionAtMost(3))
        {
            int32_t stored = int32_t(randomSeed);
            transfer.Transfer(stored, "randomSeed");
            autoRandomSeed = stored == 0;
            randomSeed = uint32_t(stored);
            return;
        }
    }
    int32_t seed = autoRandomSeed ? 0 : int32_t(randomSeed);
    transfer.Transfer(seed, "randomSeed");
    if constexpr (TransferFunction::kIsReading)
    {
        // An automatic seed keeps the one in memory; the stored word is scratch.
        if (!autoRandomSeed)
            randomSeed = uint32_t(seed);
    }
}
