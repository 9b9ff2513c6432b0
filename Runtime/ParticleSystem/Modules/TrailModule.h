#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/ParticleSystem/ParticleSystemGradients.h"

class ParticleSystemParticles;
class ParticleSystemSettings;
struct ParticleSystemState;

// Trails behind particles (mode 0) or ribbons between them, with their widths, colours and
// lifetimes. needsReset and clock are run-time state: a load that changes the mode or the space
// of the points empties every trail at the next update, and every point carries the clock of the
// update that recorded it. Reset restores the defaults; main thread writes, jobs read (the
// system's update job also advances the clock and records points).
class TrailModule : public ParticleSystemModule
{
public:
    int32_t mode;
    float ratio;
    MinMaxCurve lifetime;
    float minVertexDistance;
    int32_t textureMode;
    int32_t ribbonCount;
    bool worldSpace;
    bool dieWithParticles;
    bool sizeAffectsWidth;
    bool sizeAffectsLifetime;
    bool inheritParticleColor;
    bool generateLightingData;
    bool splitSubEmitterRibbons;
    MinMaxGradient colorOverLifetime;
    MinMaxCurve widthOverTrail;
    MinMaxGradient colorOverTrail;
    bool needsReset;
    float clock;

    explicit TrailModule(MemLabelId label);
    void Reset();

    // How long particle i's trail points live, in seconds: the lifetime curve at its normalised
    // age (times its largest size with sizeAffectsLifetime, read from sizes: the current sizes
    // when the storage has them, else the start sizes) times its lifetime. inverseLifetime
    // receives the particle's inverse start lifetime.
    float GetPointLifetime(const ParticleSystemParticles& particles, size_t i, const dynamic_array<float, 16>* sizes, float& inverseLifetime) const;
    // One step of the per-particle trails for particles [first, count): the clock advances by dt,
    // expired points leave from the oldest end (the oldest stays while the one after it lives),
    // and the chosen living particles drop a point once farther than minVertexDistance from
    // their newest one (in world space with worldSpace).
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first, float dt);
    // Whether particle seed's trail is drawn at all: its random factor against ratio.
    bool HasTrail(uint32_t randomSeed) const;

    static const char* GetTypeString() { return "TrailModule"; }
    // Every field is kept in range right after it is visited, the write included; a tolerant read
    // keeps the present value of a field the data lacks.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        const int32_t oldMode = mode;
        const bool oldWorldSpace = worldSpace;
        transfer.Transfer(mode, "mode");
        mode = mode < 0 ? 0 : (mode > 1 ? 1 : mode);
        transfer.Transfer(ratio, "ratio");
        ratio = !(ratio >= 0.0f) ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
        transfer.Transfer(lifetime, "lifetime");
        lifetime.ClampScalarsToUnit();
        transfer.Transfer(minVertexDistance, "minVertexDistance");
        minVertexDistance = minVertexDistance > 0.0f ? minVertexDistance : 0.0f;
        transfer.Transfer(textureMode, "textureMode");
        textureMode = textureMode < 0 ? 0 : (textureMode > 3 ? 3 : textureMode);
        transfer.Transfer(ribbonCount, "ribbonCount");
        ribbonCount = ribbonCount > 0 ? ribbonCount : 1;
        transfer.Transfer(worldSpace, "worldSpace");
        transfer.Transfer(dieWithParticles, "dieWithParticles");
        transfer.Transfer(sizeAffectsWidth, "sizeAffectsWidth");
        transfer.Transfer(sizeAffectsLifetime, "sizeAffectsLifetime");
        transfer.Transfer(inheritParticleColor, "inheritParticleColor");
        transfer.Transfer(generateLightingData, "generateLightingData");
        transfer.Transfer(splitSubEmitterRibbons, "splitSubEmitterRibbons");
        transfer.Align();
        transfer.Transfer(colorOverLifetime, "colorOverLifetime");
        transfer.Transfer(widthOverTrail, "widthOverTrail");
        widthOverTrail.ClampScalarsNonNegative();
        transfer.Transfer(colorOverTrail, "colorOverTrail");
        if (mode != oldMode || worldSpace != oldWorldSpace)
            needsReset = true;
    }
};
