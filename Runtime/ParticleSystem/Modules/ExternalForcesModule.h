#pragma once
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
struct ParticleSystemState;
struct ParticleSystemUpdateContext;

// One wind source as the frame sees it: world position, the z axis of its transform (unnormalised),
// mode (0 directional, 1 spherical, others nothing), radius and the strength with its pulse.
struct ExternalForceSource
{
    Vector3f position;
    Vector3f direction;
    int32_t mode;
    float radius;
    float strength;
};

// One wind source as the module that owns them reports it: the source's transform position and z
// axis, mode, radius, main strength and the pulse's magnitude and frequency.
struct ExternalForceSourceInput
{
    Vector3f position;
    Vector3f direction;
    int32_t mode;
    float radius;
    float main;
    float pulseMagnitude;
    float pulseFrequency;
};

// The wind sources live in a module above the particles: it fills this table at start-up. count
// gives the number of sources, read fills up to capacity of them in list order and returns how
// many it wrote. Without a filler there are no sources. Main thread.
struct ExternalForceSourceHooks
{
    size_t (*count)() = nullptr;
    size_t (*read)(ExternalForceSourceInput* out, size_t capacity) = nullptr;
};
ExternalForceSourceHooks& GetExternalForceSourceHooks();

// How strongly wind zones and force fields act on the particles. Reset restores the defaults; main
// thread writes, jobs read.
class ExternalForcesModule : public ParticleSystemModule
{
public:
    float multiplier;

    explicit ExternalForcesModule(MemLabelId label);
    void Reset();

    // Main thread, before the update: room for every source and the pulse's time, then the sources.
    static void AllocateSources(ParticleSystemUpdateContext& context);
    static void FillSources(ParticleSystemUpdateContext& context);
    // The strength of a source of main strength at time: the pulse of three cosines.
    static float PulsedStrength(float main, float pulseMagnitude, float pulseFrequency, float time);
    // Adds every gathered source's push to the velocities of particles [first, end); step per lane.
    // A spherical source acts only when it reaches the bounds and its radius is above 0.
    void Update(const ParticleSystemUpdateContext& context, const ParticleSystemState& state, bool worldSpace, ParticleSystemParticles& particles,
        size_t first, size_t end, const float step[4]) const;

    static const char* GetTypeString() { return "ExternalForcesModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }
};
