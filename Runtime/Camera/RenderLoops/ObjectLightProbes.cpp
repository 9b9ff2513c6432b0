/*
 * Works out the light-probe lighting and occlusion of a rendered object and puts the lighting
 * where its draw will read it. A mode is chosen from the node's settings, a sample names a probe
 * or a tetrahedron with weights, and the blending functions turn that sample into harmonics or
 * occlusion values. ObjectLightProbeSetter adds a memory of the last inputs, so consecutive
 * objects lit alike neither recompute the vectors nor break a batch. Apart from that memory the
 * functions keep no state and read everything from the ambient state and node they are given.
 */
#include "Runtime/Camera/RenderLoops/ObjectLightProbes.h"
#include "Runtime/Camera/AmbientAndLightmapState.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/DynamicPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SphericalHarmonicsConstants.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int kSHVectorCount = SphericalHarmonicsL2::kShaderConstantCount;
// The order must match the shader constants: vector i of a computed set is stored under entry i of
// this table.
constexpr int kSHBuiltinVectors[kSHVectorCount] = {kShaderVecSHAr, kShaderVecSHAg, kShaderVecSHAb, kShaderVecSHBr,
                                                   kShaderVecSHBg, kShaderVecSHBb, kShaderVecSHC};
constexpr int kProbesOcclusionBuiltin = 47;
// Indices up to and including 0xFFFD name a lightmap; 0xFFFE and 0xFFFF mean the object has none.
constexpr uint16_t kLastLightmapIndex = 0xFFFD;
// The light-probe usage of a renderer that supplies its own coefficients.
constexpr uint32_t kLightProbeUsageCustom = 4;

bool ProbeIndexValid(const AmbientAndLightmapState& state, int32_t probe)
{
    return probe >= 0 && probe < state.probeCount;
}

// The probes a sample blends with their weights; 0 probes for no sample or an index past the data.
int GetSampleProbes(const AmbientAndLightmapState& state, const LightProbeSample& sample, int32_t probes[4], float weights[4])
{
    if (sample.inside == 0)
    {
        // Outside a tetrahedron the index names a single probe, which takes the full weight. Its
        // upper bound is not tested here: the functions that read probe data check it.
        if (sample.index < 0)
            return 0;
        probes[0] = sample.index;
        weights[0] = 1.0f;
        return 1;
    }
    if (state.tetrahedra == nullptr || sample.index < 0 || sample.index >= state.tetrahedronCount)
        return 0;
    const Tetrahedron& cell = state.tetrahedra[sample.index];
    // A cell with a negative fourth index has three probes, and the fourth slot of both arrays
    // then stays unset, so callers must stop at the returned count.
    const int count = cell.indices[3] < 0 ? 3 : 4;
    for (int i = 0; i < count; ++i)
    {
        probes[i] = cell.indices[i];
        weights[i] = sample.weights[i];
    }
    return count;
}

// The mode selects the sources: Probes2 takes baked data, LightmappedRealtimeProbes takes realtime
// data and Probes adds both. Each source is checked against its own probe count. With a weight of
// 0.5 and a realtime weight of 0.4, the realtime part enters at 0.2.
void AddProbeCoefficients(const AmbientAndLightmapState& state, int32_t probe, int32_t probeMode, float weight, SphericalHarmonicsL2& out)
{
    if ((probeMode == kProbeModeProbes2 || probeMode == kProbeModeProbes) && state.bakedCoefficients != nullptr && ProbeIndexValid(state, probe))
        out.AddWeighted(state.bakedCoefficients[probe], weight);
    if ((probeMode == kProbeModeLightmappedRealtimeProbes || probeMode == kProbeModeProbes) && state.realtimeCoefficients != nullptr &&
        probe >= 0 && probe < state.realtimeProbeCount)
        out.AddWeighted(state.realtimeCoefficients[probe], weight * state.realtimeProbeWeight);
}

// The occlusion value of the light at one probe: 1 when the probe has no entry for it.
float ProbeLightOcclusion(const AmbientAndLightmapState& state, int32_t probe, int32_t probeOcclusionLightIndex)
{
    if (state.bakedLightOcclusion == nullptr || !ProbeIndexValid(state, probe))
        return 1.0f;
    const LightProbeOcclusion& record = state.bakedLightOcclusion[probe];
    // Entries are matched by light index, not by position, because a light may sit in a different
    // entry at each probe.
    for (int i = 0; i < 4; ++i)
        if (record.m_ProbeOcclusionLightIndex[i] == probeOcclusionLightIndex)
            return record.m_Occlusion[i];
    return 1.0f;
}

// Calls visit(weight, record) for each probe of the sample that has an occlusion record.
template<class Visit>
void ForEachSampleOcclusionRecord(const AmbientAndLightmapState& state, const LightProbeSample& sample, Visit visit)
{
    if (state.bakedLightOcclusion == nullptr)
        return;
    int32_t probes[4];
    float weights[4];
    const int count = GetSampleProbes(state, sample, probes, weights);
    // A probe index out of range is passed over, and the weights of the others are not scaled up
    // to make good for it.
    for (int i = 0; i < count; ++i)
        if (ProbeIndexValid(state, probes[i]))
            visit(weights[i], state.bakedLightOcclusion[probes[i]]);
}

// Copies the bits so that weights can be compared as key words. Values such as 0.0 and -0.0 differ
// here, which costs no more than a repeated update.
uint32_t FloatWord(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

void SetKeyword(ShaderKeywordSet* keywords, bool on)
{
    if (keywords == nullptr)
        return;
    if (on)
        keywords->Enable(kShaderKeywordLightProbeSH);
    else
        keywords->Disable(kShaderKeywordLightProbeSH);
}
}

int32_t GetObjectProbeMode(const AmbientAndLightmapState& state, const RenderNode& node, bool realtimeGI)
{
    const uint32_t usage = (node.rendererFlags >> BaseRenderer::kLightProbeUsageShift) & 7u;
    // Custom coefficients come before the lightmap test, so a lightmapped renderer with this usage
    // still gets the custom mode.
    if (usage == kLightProbeUsageCustom)
        return kProbeModeCustom;
    const bool probes = usage != 0 && (state.flags & AmbientAndLightmapState::kHasProbes) != 0;
    // With probes present and usage 1, a lightmap index of 3 gives LightmappedRealtimeProbes under
    // realtime GI and Lightmapped without it. An index of 0xFFFF gives Probes, or Ambient when the
    // scene has no probes.
    if (node.lightmapIndex <= kLastLightmapIndex)
        return realtimeGI && probes ? kProbeModeLightmappedRealtimeProbes : kProbeModeLightmapped;
    return probes ? kProbeModeProbes : kProbeModeAmbient;
}

LightProbeSample GetRenderNodeLightProbeSample(const RenderNode& node)
{
    LightProbeSample sample;
    for (int i = 0; i < 4; ++i)
        sample.weights[i] = node.lightProbeWeights[i];
    sample.index = node.lightProbeCell;
    sample.inside = node.lightProbeSampleValid;
    return sample;
}

LightProbeSample LocateLightProbeSample(const AmbientAndLightmapState& state, const Vector3f& anchor, int32_t hintCell)
{
    LightProbeSample result;
    if ((state.flags & AmbientAndLightmapState::kHasProbesAndTetrahedra) == 0)
        return result;
    // The hint is copied because the search replaces it with the cell it found. On failure the
    // default sample is returned and the local weights are dropped.
    int32_t cell = hintCell;
    float weights[4];
    if (!LightProbes::GetTetrahedronWeights(state.tetrahedra, state.tetrahedronCount, state.probePositions, state.probeCount, state.hullRays,
                                            state.hullRayCount, anchor, cell, weights))
        return result;
    result.index = cell;
    result.inside = 1;
    for (int i = 0; i < 4; ++i)
        result.weights[i] = weights[i];
    return result;
}

void GetObjectLightProbeCoefficients(const AmbientAndLightmapState& state, const LightProbeSample& sample, int32_t probeMode,
                                     SphericalHarmonicsL2& out)
{
    // Cleared first because the probes are added up; a sample without probes therefore gives all
    // zeros.
    out.Clear();
    int32_t probes[4];
    float weights[4];
    const int count = GetSampleProbes(state, sample, probes, weights);
    for (int i = 0; i < count; ++i)
        AddProbeCoefficients(state, probes[i], probeMode, weights[i], out);
}

// Blends by mask channel. Channels no record names stay at 1, the unoccluded value. With probe
// weights 0.25 and 0.75 and occlusions 0.4 and 0.8 on channel 2, that channel becomes 0.1 + 0.6 =
// 0.7.
Vector4f GetObjectProbeOcclusion(const AmbientAndLightmapState& state, const LightProbeSample& sample)
{
    Vector4f result(1.0f, 1.0f, 1.0f, 1.0f);
    bool received[4] = {false, false, false, false};
    ForEachSampleOcclusionRecord(state, sample, [&](float weight, const LightProbeOcclusion& record) {
        for (int entry = 0; entry < 4; ++entry)
        {
            const int channel = record.m_OcclusionMaskChannel[entry];
            if (channel < 0 || channel > 3)
                continue;
            // The first contribution replaces the default 1 with 0, otherwise the sum would start
            // one too high.
            if (!received[channel])
                result[channel] = 0.0f;
            received[channel] = true;
            result[channel] += weight * record.m_Occlusion[entry];
        }
    });
    return result;
}

float GetLightProbeOcclusion(const AmbientAndLightmapState& state, const LightProbeSample& sample, int32_t probeOcclusionLightIndex)
{
    // An index of -1 stands for no light. It has to leave early, since unused record entries also
    // hold -1 and would match.
    if (probeOcclusionLightIndex == -1)
        return 1.0f;
    int32_t probes[4];
    float weights[4];
    const int count = GetSampleProbes(state, sample, probes, weights);
    if (count == 0)
        return 1.0f;
    if (sample.inside == 0)
        return ProbeLightOcclusion(state, probes[0], probeOcclusionLightIndex);
    float sum = 0.0f;
    // A probe without an entry for the light counts as 1. With weights 0.25 and 0.75, where just
    // the second probe lists the light at 0.4, the result is 0.25 + 0.3 = 0.55.
    for (int i = 0; i < count; ++i)
        sum += weights[i] * ProbeLightOcclusion(state, probes[i], probeOcclusionLightIndex);
    return sum;
}

float BlendedLightProbes::GetLightOcclusion(int32_t probeOcclusionLightIndex) const
{
    for (int32_t i = 0; i < occlusionLightCount; ++i)
        if (occlusionLightIndices[i] == probeOcclusionLightIndex)
            return occlusions[i];
    // A light that none of the blended probes listed is treated as unoccluded, in line with the
    // per-probe lookup.
    return 1.0f;
}

void BlendLightProbes(const AmbientAndLightmapState& state, const LightProbeSample& sample, int32_t probeMode, BlendedLightProbes& out)
{
    GetObjectLightProbeCoefficients(state, sample, probeMode, out.sh);
    // Reset here so that the same output object can be filled again for another sample.
    out.occlusionLightCount = 0;
    // The probe's weight is ignored because this pass just collects distinct lights;
    // GetLightProbeOcclusion then blends each one over all probes of the sample.
    ForEachSampleOcclusionRecord(state, sample, [&](float, const LightProbeOcclusion& record) {
        for (int entry = 0; entry < 4; ++entry)
        {
            const int32_t light = record.m_ProbeOcclusionLightIndex[entry];
            if (light == -1)
                continue;
            bool known = false;
            for (int32_t k = 0; k < out.occlusionLightCount && !known; ++k)
                known = out.occlusionLightIndices[k] == light;
            // At most 16 distinct indices fit: 4 probes of 4 entries.
            if (!known && out.occlusionLightCount < BlendedLightProbes::kMaxOcclusionLights)
            {
                out.occlusionLightIndices[out.occlusionLightCount] = light;
                out.occlusions[out.occlusionLightCount] = GetLightProbeOcclusion(state, sample, light);
                ++out.occlusionLightCount;
            }
        }
    });
}

// Returns true when new vectors were written and false when the inputs equal those of the previous
// call. The state enters the comparison by address, so its contents must stay the same while one
// setter is in use. A proxy volume overrides both the probe and the custom source.
bool ObjectLightProbeSetter::SetObjectCoefficients(const AmbientAndLightmapState& state, const RenderNode& node, int32_t probeMode,
                                                   bool proxyVolumeLights, const ShaderPropertySheet* customProperties,
                                                   ObjectLightProbeTarget& target)
{
    // What decides the vectors, and nothing else: objects lit alike share a key.
    const bool probeLit = !proxyVolumeLights && (probeMode == kProbeModeProbes2 || probeMode == kProbeModeLightmappedRealtimeProbes ||
                                                 probeMode == kProbeModeProbes);
    const bool custom = !proxyVolumeLights && probeMode == kProbeModeCustom;
    // An object not lit by probes uses the default sample, so its own cell and weights cannot make
    // two equal keys differ.
    const LightProbeSample sample = probeLit ? GetRenderNodeLightProbeSample(node) : LightProbeSample();
    const uintptr_t sheetWord = custom ? reinterpret_cast<uintptr_t>(customProperties) : 0;
    const uintptr_t stateWord = reinterpret_cast<uintptr_t>(&state);
    // Pointers fill two words each. They are widened to 64 bits before the shift, because shifting
    // a 32-bit pointer value by 32 would be undefined.
    uint32_t key[kKeyWords] = {uint32_t(probeMode),
                               proxyVolumeLights ? 1u : 0u,
                               uint32_t(sample.index),
                               sample.inside,
                               FloatWord(sample.weights[0]),
                               FloatWord(sample.weights[1]),
                               FloatWord(sample.weights[2]),
                               FloatWord(sample.weights[3]),
                               uint32_t(sheetWord),
                               uint32_t(uint64_t(sheetWord) >> 32),
                               custom ? node.customPropertiesHash : 0u,
                               uint32_t(stateWord),
                               uint32_t(uint64_t(stateWord) >> 32),
                               target.perInstanceCoefficients ? 1u : 0u};
    // On a match nothing is flushed or written, which lets the object join the current batch.
    if (m_HasPrevious && std::memcmp(key, m_Previous, sizeof(key)) == 0)
        return false;
    std::memcpy(m_Previous, key, sizeof(key));
    m_HasPrevious = true;

    Vector4f vectors[kSHVectorCount];
    bool keywordOn = true;
    if (proxyVolumeLights)
        std::memcpy(vectors, DefaultLightProbeCoefficients(), sizeof(vectors));
    else if (probeLit)
    {
        SphericalHarmonicsL2 sh;
        GetObjectLightProbeCoefficients(state, sample, probeMode, sh);
        sh.GetShaderConstants(vectors);
    }
    else if (custom)
        GetSHConstantsFromPropertySheet(vectors, customProperties);
    else if (probeMode == kProbeModeAmbient)
        std::memcpy(vectors, state.ambientShaderConstants, sizeof(vectors));
    else
    {
        // The remaining case, such as a plain lightmapped object: the vectors still get defined
        // values, but the keyword is switched off.
        std::memcpy(vectors, DefaultLightProbeCoefficients(), sizeof(vectors));
        keywordOn = false;
    }

    // Per-instance vectors go into the built-ins without a flush, as each instance carries its
    // own. Shared vectors apply to the whole batch, so the draws already collected must go out
    // before they change.
    if (target.perInstanceCoefficients && target.builtins != nullptr)
    {
        for (int i = 0; i < kSHVectorCount; ++i)
            target.builtins->vectors[kSHBuiltinVectors[i]] = vectors[i];
        target.builtins->dirty = 1;
    }
    else
    {
        if (target.flushBatch != nullptr)
            target.flushBatch(target.flushUserData);
        if (target.batchProperties != nullptr)
            for (int i = 0; i < kSHVectorCount; ++i)
                target.batchProperties->SetVector(MakeBuiltinVectorName(kSHBuiltinVectors[i]), vectors[i], 0);
    }
    SetKeyword(target.keywords, keywordOn);
    return true;
}

Vector4f GetGBufferProbeOcclusion(const AmbientAndLightmapState& state, const RenderNode& node, int32_t probeMode,
                                  int32_t shadowmaskMode, const ShaderPropertySheet* customProperties)
{
    const Vector4f none(1.0f, 1.0f, 1.0f, 1.0f);
    // Occlusion is looked up for shadowmask mode 1 on objects without a lightmap. The last test
    // relies on the order of the mode constants, as it rules out every mode below Probes2.
    if (shadowmaskMode != 1 || node.lightmapIndex <= kLastLightmapIndex || probeMode < kProbeModeProbes2)
        return none;
    if (probeMode == kProbeModeCustom && customProperties != nullptr)
    {
        // A custom sheet may supply the occlusion itself. If it lacks the vector, the node's own
        // probe sample is used instead.
        const int index = customProperties->FindVectorIndex(MakeBuiltinVectorName(kProbesOcclusionBuiltin));
        if (index >= 0)
            return customProperties->GetVector(index);
    }
    return GetObjectProbeOcclusion(state, GetRenderNodeLightProbeSample(node));
}
