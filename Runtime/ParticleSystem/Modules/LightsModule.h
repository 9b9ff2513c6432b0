#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/Utilities/LinkedList.h"

class ParticleSystemModuleSet;
class ParticleSystemParticles;
class ParticleSystemSettings;
struct ActiveLight;
struct LightCullingJobData;
struct ParticleSystemState;

// One particle's light: a private copy of the template light's render data, placed at the
// particle and coloured, ranged and dimmed by it, linked into one of its module's two lists.
// Reference-counted like every light record: the module holds one, the light culling one more
// per visible light list that took it; the last release destroys it. Made and placed by the
// system's update job, read by the culling after the frame's particle jobs.
class ParticleLightNode : public SharedLightData, public ListElement
{
public:
    // A copy of the template with a light ID of its own.
    ParticleLightNode(MemLabelId label, const SharedLightData& templateLight);
    static ParticleLightNode* Create(const SharedLightData& templateLight);
};

// Lights that follow a share of the particles, with their ranges and intensities. Reset restores
// the defaults; main thread writes, jobs read. The run-time part (the selection generator and
// accumulator, the template's record, the active and free node lists) belongs to the system's
// update job while it runs and to the light culling afterwards; nodes are recycled through the
// free list, so a steady number of lit particles allocates nothing.
class LightsModule : public ParticleSystemModule
{
public:
    // Instance ID of the light to copy (0: none).
    int32_t light;
    float ratio;
    bool randomDistribution;
    bool color;
    bool range;
    bool intensity;
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    int32_t maxLights;
    Rand random;
    float ratioAccumulator;
    List activeNodes;
    List freeNodes;
    // The template light's record (a counted reference) and the light it came from.
    SharedLightData* templateData;
    int32_t templateLightID;

    explicit LightsModule(MemLabelId label);
    ~LightsModule();
    LightsModule(const LightsModule&) = delete;
    LightsModule& operator=(const LightsModule&) = delete;
    void Reset();
    // The template and every node released: the system is destroyed.
    void Cleanup();
    // random starts anew from the settings' seed and the accumulator from 0: on awake and at
    // each new cycle.
    void SeedRandom(const ParticleSystemSettings& settings);

    // Takes the light's record as this frame's template (none when light names no Light); a
    // template from another light than before releases every node first.
    void UpdateTemplate();
    // The has-light bits of the particles from first on, of which count are new: at random with
    // probability ratio, or every 1/ratio-th particle counted across emissions.
    void SelectLitParticles(ParticleSystemParticles& particles, size_t first, size_t count);
    // Places one node per lit particle (reclaimed nodes first): at the particle through the
    // simulation-to-world matrix, turned along its motion for spot templates, coloured, ranged
    // and dimmed by it as the switches and curves say. meshMode: the renderer draws meshes.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, const ParticleSystemModuleSet& modules,
        ParticleSystemParticles& particles, bool meshMode);
    // Active nodes only the module holds go to the free list.
    void ReclaimNodes();
    static void ReleaseNodes(List& list);
    // The culling hook for one system: its first maxLights active nodes of the template's type
    // (0 spot or 2 point), those with reach and intensity whose sphere the camera sees, appended
    // to records with a reference each; count grows by as many.
    void AddVisibleLights(const LightCullingJobData& culling, dynamic_array<ActiveLight>& records, int32_t type, int32_t& count);

    static const char* GetTypeString() { return "LightsModule"; }
    // Every field is kept in range right after it is visited, the write included.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(ratio, "ratio");
        ratio = !(ratio >= 0.0f) ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
        PPtr<Light> templateLight(light);
        transfer.Transfer(templateLight, "light");
        light = templateLight.GetInstanceID();
        transfer.Transfer(randomDistribution, "randomDistribution");
        transfer.Transfer(color, "color");
        transfer.Transfer(range, "range");
        transfer.Transfer(intensity, "intensity");
        transfer.Transfer(rangeCurve, "rangeCurve");
        rangeCurve.ClampScalarsNonNegative();
        transfer.Transfer(intensityCurve, "intensityCurve");
        intensityCurve.ClampScalarsNonNegative();
        transfer.Transfer(maxLights, "maxLights");
        maxLights = maxLights < 0 ? 0 : maxLights;
    }
};

// The light culling's extra-light hook of every particle system: each managed system whose lights
// module is enabled offers its nodes of the asked type (the arguments of LightCullingCallbacks).
void ParticleSystemLightsCullingCallback(const void* culling, const void* cullResults, void* records, int type, int* count);
// Adds the hook to the light culling unless it is there already (main thread).
void RegisterParticleLightsCulling();
void UnregisterParticleLightsCulling();
