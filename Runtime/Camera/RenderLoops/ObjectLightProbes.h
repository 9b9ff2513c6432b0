#pragma once
// Light-probe lighting of one object: where its probe anchor sits in the light probes'
// tetrahedralization (a cell and four weights, or a single probe), the second-order harmonics and
// shadowmask occlusion sampled there from a render loop's AmbientAndLightmapState, and the cached
// push of an object's seven harmonics vectors to a drawing pass. The sampling functions are pure
// reads of plain data (any thread); an ObjectLightProbeSetter belongs to one drawing job.
#include <cstdint>
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class DynamicPropertySheet;
class ShaderKeywordSet;
class ShaderPropertySheet;
struct AmbientAndLightmapState;
struct BuiltinShaderParamValues;
struct RenderNode;

// An object's place among the probes: inside = 1 when index is a cell of the tetrahedralization
// and the weights blend its probes (three for an outer cell, four otherwise); inside = 0 when
// index is a single probe, or -1 for none.
struct LightProbeSample
{
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t index = -1;
    uint8_t inside = 0;
};

// Probe modes of an object (what the light data decides for it).
enum ObjectProbeMode : int32_t
{
    kProbeModeLightmapped = 0,
    kProbeModeAmbient = 1,
    kProbeModeProbes2 = 2,
    kProbeModeLightmappedRealtimeProbes = 3,
    kProbeModeProbes = 4,
    kProbeModeCustom = 5
};

// The node's probe mode: 5 when its renderer supplies its own coefficients (light-probe usage 4);
// a lightmapped node 0, or 3 when realtime GI is on and it uses probes the state holds; an
// unlightmapped node that uses probes the state holds 4; any other 1, lit by the ambient probe
// alone (so every object while no scene holds light probes).
int32_t GetObjectProbeMode(const AmbientAndLightmapState& state, const RenderNode& node, bool realtimeGI);

// The sample a render node carries (its cell, weights and flag).
LightProbeSample GetRenderNodeLightProbeSample(const RenderNode& node);

// Walks the tetrahedralization from the hint cell to the cell around the anchor (an outer cell
// outside the hull): inside with the cell where the walk stands and its weights when the state has
// probes and tetrahedra and the walk gives a result; otherwise no sample (inside 0, index -1).
LightProbeSample LocateLightProbeSample(const AmbientAndLightmapState& state, const Vector3f& anchor, int32_t hintCell);

// The object's 27 coefficients for the probe mode: baked coefficients in modes 2 and 4, realtime
// coefficients times the realtime weight added in modes 3 and 4, blended over the sample's probes;
// zero for no sample.
void GetObjectLightProbeCoefficients(const AmbientAndLightmapState& state, const LightProbeSample& sample, int32_t probeMode,
                                     SphericalHarmonicsL2& out);

// The object's occlusion per shadowmask channel: 1 where no probe of the sample gives one.
Vector4f GetObjectProbeOcclusion(const AmbientAndLightmapState& state, const LightProbeSample& sample);

// One light's occlusion at the object (the light's probe-occlusion index; -1 gives 1).
float GetLightProbeOcclusion(const AmbientAndLightmapState& state, const LightProbeSample& sample, int32_t probeOcclusionLightIndex);

// The probes blended at one object for its probe mode: the harmonics of
// GetObjectLightProbeCoefficients and, for each probe-occlusion light index the sample's probes
// name, that light's occlusion as GetLightProbeOcclusion gives it (at most 4 probes of 4 entries
// each, so 16 lights). Plain data, filled by BlendLightProbes.
struct BlendedLightProbes
{
    static constexpr int kMaxOcclusionLights = 16;

    SphericalHarmonicsL2 sh;
    int32_t occlusionLightIndices[kMaxOcclusionLights] = {};
    float occlusions[kMaxOcclusionLights] = {};
    int32_t occlusionLightCount = 0;

    // The occlusion of the light with that probe-occlusion index: 1 for one no probe names.
    float GetLightOcclusion(int32_t probeOcclusionLightIndex) const;
};

// Blends the sample's probes for the probe mode into out (zero harmonics and no occlusion entry
// for no sample).
void BlendLightProbes(const AmbientAndLightmapState& state, const LightProbeSample& sample, int32_t probeMode, BlendedLightProbes& out);

// Where a drawing pass takes an object's probe values: per-instance built-ins when the batch's
// instancing layout carries the coefficients, else the batch's property sheet after the pending
// batch was flushed (flushBatch, may be null); the probe keyword goes into keywords.
struct ObjectLightProbeTarget
{
    BuiltinShaderParamValues* builtins = nullptr;
    DynamicPropertySheet* batchProperties = nullptr;
    ShaderKeywordSet* keywords = nullptr;
    bool perInstanceCoefficients = false;
    void (*flushBatch)(void* userData) = nullptr;
    void* flushUserData = nullptr;
};

// Pushes one object's seven harmonics vectors ("zelko_SHAr" .. "zelko_SHC") for its probe mode,
// remembering the last value pushed so that an object lit like the previous one pushes nothing
// (and flushes nothing). One per drawing job; not shared.
class ObjectLightProbeSetter
{
public:
    // The node's vectors: the default set with the probe keyword on when a proxy volume lights it;
    // modes 2-4 its probe coefficients; mode 5 the custom sheet's vectors; mode 1 the ambient
    // vectors; mode 0 the default set with the probe keyword off. True when values were pushed.
    bool SetObjectCoefficients(const AmbientAndLightmapState& state, const RenderNode& node, int32_t probeMode,
                               bool proxyVolumeLights, const ShaderPropertySheet* customProperties, ObjectLightProbeTarget& target);
    // Forgets the last value (a new pass, a new batch sheet).
    void Reset() { m_HasPrevious = false; }

private:
    static constexpr int kKeyWords = 14;
    uint32_t m_Previous[kKeyWords] = {};
    bool m_HasPrevious = false;
};

// "zelko_ProbesOcclusion" of an object in the G-buffer: (1, 1, 1, 1) unless the shadowmask mode is 1,
// the object is not lightmapped and its probe mode is 2 or more; mode 5 takes the custom sheet's
// value when it has one; else the object's probe occlusion.
Vector4f GetGBufferProbeOcclusion(const AmbientAndLightmapState& state, const RenderNode& node, int32_t probeMode,
                                  int32_t shadowmaskMode, const ShaderPropertySheet* customProperties);
