#pragma once
#include <cstdint>
#include <utility>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class NoiseModule;
class ParticleSystemParticles;
class ParticleSystemSettings;

// What one noise job is handed: the module (read only), the particles of [start, end), the
// system's three field offsets in [0, 1] and the step time of each particle of a block of four.
// Filled by NoiseModule::Update, which outlives every job it starts.
struct alignas(16) NoiseJobData
{
    const NoiseModule* module;
    ParticleSystemParticles* particles;
    uint64_t start;
    uint64_t end;
    float p, q, r;
    float stepTimes[4];
};

// Turbulence from a scrolling noise field: strength, frequency, layers and the remap curves that
// shape it, and how much of it moves, turns and scales the particles. scrollOffset is run-time
// state, never stored. Reset restores the defaults; main thread writes, jobs read.
class NoiseModule : public ParticleSystemModule
{
public:
    MinMaxCurve strength;
    MinMaxCurve strengthY;
    MinMaxCurve strengthZ;
    bool separateAxes;
    float frequency;
    bool damping;
    int32_t octaves;
    float octaveMultiplier;
    float octaveScale;
    int32_t quality;
    MinMaxCurve scrollSpeed;
    MinMaxCurve remap;
    MinMaxCurve remapY;
    MinMaxCurve remapZ;
    bool remapEnabled;
    MinMaxCurve positionAmount;
    MinMaxCurve rotationAmount;
    MinMaxCurve sizeAmount;
    float scrollOffset;

    explicit NoiseModule(MemLabelId label);
    void Reset();
    // The field scrolls from its start again: on awake and at each new cycle.
    void ResetScrollOffset() { scrollOffset = 0.0f; }

    // Jobs of at most this many particles share a call's range.
    static constexpr size_t kParticlesPerJob = 500;
    // How many jobs a range of count particles (above 0) takes, and the length of each but the
    // last: the even share rounded up to whole blocks of four.
    static size_t SplitIntoJobs(size_t count, size_t& chunk);

    // One step of the field over particles [start, end) (start < end): with advanceTime (a full
    // step, not the partial first step of new particles) the field first scrolls by the first
    // step time times the scroll speed at systemTime over the settings' length. Then the field
    // moves, turns and records the particles, each with its own of the four stepTimes by its
    // place in its block of four; in jobs of at most 500 particles run on the job workers and
    // waited for here, or on this thread for one job.
    void Update(const ParticleSystemSettings& settings, ParticleSystemParticles& particles, size_t start, size_t end, const float stepTimes[4],
        bool advanceTime, float systemTime);
    // size = source × max(0, 0.5 × sizeAmount × currentNoise + 1) on each size axis, the source
    // being the size when a size module ran in this pass, else the start size. Nothing without a
    // sizeAmount scalar or without the current-noise record.
    void UpdateSize(ParticleSystemParticles& particles, bool sizeModuleRan, size_t start, size_t end) const;

    static const char* GetTypeString() { return "NoiseModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        // Each value is kept in range right after it is visited, the write included.
        const auto clamp = [](auto value, auto low, auto high) { return !(value >= low) ? low : (value > high ? high : value); };
        for (auto [curve, name] : {std::pair<MinMaxCurve*, const char*>{&strength, "strength"}, {&strengthY, "strengthY"}, {&strengthZ, "strengthZ"}})
        {
            transfer.Transfer(*curve, name);
            curve->ClampScalarsSigned();
        }
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(frequency, "frequency");
        frequency = clamp(frequency, 0.0001f, 100000.0f);
        transfer.Transfer(damping, "damping");
        transfer.Align();
        transfer.Transfer(octaves, "octaves");
        octaves = clamp(octaves, int32_t(1), int32_t(4));
        transfer.Transfer(octaveMultiplier, "octaveMultiplier");
        octaveMultiplier = clamp(octaveMultiplier, 0.0f, 1.0f);
        transfer.Transfer(octaveScale, "octaveScale");
        octaveScale = clamp(octaveScale, 1.0f, 4.0f);
        transfer.Transfer(quality, "quality");
        quality = clamp(quality, int32_t(0), int32_t(2));
        for (auto [curve, name] : {std::pair<MinMaxCurve*, const char*>{&scrollSpeed, "scrollSpeed"}, {&remap, "remap"}, {&remapY, "remapY"},
                 {&remapZ, "remapZ"}})
        {
            transfer.Transfer(*curve, name);
            curve->ClampScalarsSigned();
        }
        transfer.Transfer(remapEnabled, "remapEnabled");
        transfer.Align();
        transfer.Transfer(positionAmount, "positionAmount");
        transfer.Transfer(rotationAmount, "rotationAmount");
        transfer.Transfer(sizeAmount, "sizeAmount");
    }
};
