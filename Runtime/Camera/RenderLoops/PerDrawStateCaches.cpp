/*
 * Turns a changed per-object value into writes to the built-in block and the per-draw sheet. The
 * compares of most caches sit inline in the header, so these bodies run mainly when something
 * differs: they flush first, then store the new value as the next compare key, then write it
 * through the shared PerDrawStateTarget. Slots come from PerDrawBuiltinIndices, where -1 marks a
 * name that was not found and makes a write do nothing. Init has to come before the first Set,
 * since it supplies the target and, in all but the main-light cache, start values that match the
 * remembered ones.
 */
#include "Runtime/Camera/RenderLoops/PerDrawStateCaches.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"

namespace
{
// Sizes the harmonics arrays and the name table in PerDrawBuiltinIndices::Get, which lists seven
// names.
constexpr int kSHCount = SphericalHarmonicsL2::kShaderConstantCount;

int BuiltinVectorIndex(const char* name)
{
    // The lookup's bool decides the result, so an unknown name gives -1 whatever the lookup left
    // in index.
    int index = -1;
    return FindBuiltinVector(name, index) ? index : -1;
}

// Whether every vector of a equals b's, compared as floats (minus zero equal to zero, a NaN
// equal to nothing) four lanes at a time: a base draw compares all seven harmonics vectors.
bool SameVectors(const Vector4f* a, const Vector4f* b, int count)
{
    typedef float Lanes __attribute__((vector_size(16)));
    typedef int32_t Mask __attribute__((vector_size(16)));
    // A lane compare gives -1 (all bits set) for equal and 0 for different, so one unequal lane
    // clears its mask for good. If only the y of the third vector differs, lane 1 ends as 0 and
    // the result is false. A count of 0 gives true.
    Mask all = {-1, -1, -1, -1};
    for (int i = 0; i < count; ++i)
    {
        Lanes x, y;
        // The copy asks no 16-byte alignment of the caller's arrays, but it relies on Vector4f
        // being four packed floats.
        std::memcpy(&x, &a[i], sizeof(x));
        std::memcpy(&y, &b[i], sizeof(y));
        all &= (x == y);
    }
    return (all[0] & all[1] & all[2] & all[3]) != 0;
}

void DefaultSH(Vector4f* vectors, float mainLightFade)
{
    for (int i = 0; i < kSHCount; ++i)
        vectors[i] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    // The last vector is "zelko_SHC"; its w carries the main-light fade, so a fade of 0.5 gives
    // (0, 0, 0, 0.5) there.
    vectors[kSHCount - 1].w = mainLightFade;
}
}

void PerDrawStateTarget::SetVector(int index, const Vector4f& value) const
{
    if (builtins == nullptr || index < 0)
        return;
    builtins->vectors[index] = value;
    builtins->dirty = 1;
}

void PerDrawStateTarget::WriteVector(int index, const Vector4f& value) const
{
    // SetVector repeats this test for the block only; the sheet hook below gets the index directly
    // and must not see -1.
    if (index < 0)
        return;
    SetVector(index, value);
    if (addToSheet != nullptr)
        addToSheet(flushData, index, value);
}

void PerDrawStateTarget::SetMatrix(int index, const Matrix4x4f& value) const
{
    if (builtins == nullptr || index < 0)
        return;
    builtins->matrices[index] = value;
    builtins->dirty = 1;
}

void PerDrawStateTarget::SetTexture(int index, uint32_t textureID, int32_t dimension) const
{
    if (builtins == nullptr || index < 0)
        return;
    builtins->textures[index].textureID = textureID;
    builtins->textures[index].dimension = dimension;
    builtins->dirty = 1;
}

PerDrawStateTarget PerDrawStateTargetOf(BatchRenderer& batch)
{
    PerDrawStateTarget target;
    target.builtins = &batch.GetBuiltins();
    // The lambdas capture nothing, so they convert to plain function pointers, and the batch comes
    // back through flushData. The target holds bare pointers into the batch and must not outlive
    // it.
    target.flush = [](void* data) { static_cast<BatchRenderer*>(data)->Flush(); };
    target.addToSheet = [](void* data, int builtinIndex, const Vector4f& value) {
        static_cast<BatchRenderer*>(data)->SetBatchBuiltinVector(builtinIndex, value);
    };
    target.flushData = &batch;
    return target;
}

void SetDeviceLODFade(BuiltinShaderParamValues& builtins, ShaderKeywordSet& keywords, float fade)
{
    const int crossFade = GetShaderKeywordIndex("LOD_FADE_CROSSFADE");
    const int slot = PerDrawBuiltinIndices::Get().lodFade;
    if (slot >= 0)
    {
        const float a = std::fabs(fade);
        // Steps of 1/16, capped at 15/16: a fade of 0.3 gives floor(4.8) = 4, so 0.25, while 1.0
        // gives 16, capped to 15, so 0.9375. A fade of -0.3 writes the same vector as 0.3 and
        // differs only in the keyword below.
        const float q = std::min(std::floor(16.0f * a), 15.0f) / 16.0f;
        builtins.vectors[slot] = Vector4f(a, q, 0.0f, 0.0f);
        builtins.dirty = 1;
    }
    if (fade > 0.0f)
        keywords.Enable(crossFade);
    else
        keywords.Disable(crossFade);
}

void SetOddNegativeScaleSign(BatchRenderer& batch, bool oddNegativeScale) { batch.SetWorldTransformParamsSign(oddNegativeScale ? -1.0f : 1.0f); }

const PerDrawBuiltinIndices& PerDrawBuiltinIndices::Get()
{
    // The lookup runs once, in the first call, and concurrent first callers wait for it. A name
    // not found at that moment keeps -1 for the rest of the run.
    static const PerDrawBuiltinIndices indices = [] {
        PerDrawBuiltinIndices result;
        result.lightmapST = BuiltinVectorIndex("zelko_LightmapST");
        result.dynamicLightmapST = BuiltinVectorIndex("zelko_DynamicLightmapST");
        result.lodFade = BuiltinVectorIndex("zelko_LODFade");
        result.lightColor0 = BuiltinVectorIndex("_LightColor0");
        result.probesOcclusion = BuiltinVectorIndex("zelko_ProbesOcclusion");
        // This order fixes which element of every seven-vector array passed to SHCache belongs to
        // which name.
        static const char* const kSHNames[kSHCount] = {"zelko_SHAr", "zelko_SHAg", "zelko_SHAb", "zelko_SHBr",
                                                       "zelko_SHBg", "zelko_SHBb", "zelko_SHC"};
        for (int i = 0; i < kSHCount; ++i)
            result.sh[i] = BuiltinVectorIndex(kSHNames[i]);
        // The same name as specCubeHDR[0] below, so both fields hold one index; likewise
        // specCube1HDR and specCubeHDR[1].
        result.specCube0HDR = BuiltinVectorIndex("zelko_SpecCube0_HDR");
        result.specCube1HDR = BuiltinVectorIndex("zelko_SpecCube1_HDR");
        static const char* const kCubeNames[2] = {"zelko_SpecCube0", "zelko_SpecCube1"};
        for (int i = 0; i < 2; ++i)
        {
            const std::string cube = kCubeNames[i];
            result.specCubeHDR[i] = BuiltinVectorIndex((cube + "_HDR").c_str());
            result.specCubeBoxMin[i] = BuiltinVectorIndex((cube + "_BoxMin").c_str());
            result.specCubeBoxMax[i] = BuiltinVectorIndex((cube + "_BoxMax").c_str());
            result.specCubeProbePosition[i] = BuiltinVectorIndex((cube + "_ProbePosition").c_str());
            result.specCube[i] = -1;
            // Storing -1 again on failure keeps the result independent of what a failed lookup
            // writes to its output. The matrix and volume texture below follow the same pattern.
            if (!FindBuiltinTexture(kCubeNames[i], result.specCube[i]))
                result.specCube[i] = -1;
        }
        result.probeVolumeParams = BuiltinVectorIndex("zelko_ProbeVolumeParams");
        result.probeVolumeMin = BuiltinVectorIndex("zelko_ProbeVolumeMin");
        result.probeVolumeSizeInv = BuiltinVectorIndex("zelko_ProbeVolumeSizeInv");
        result.probeVolumeWorldToObject = -1;
        if (!FindBuiltinMatrix("zelko_ProbeVolumeWorldToObject", result.probeVolumeWorldToObject))
            result.probeVolumeWorldToObject = -1;
        result.probeVolumeSH = -1;
        if (!FindBuiltinTexture("zelko_ProbeVolumeSH", result.probeVolumeSH))
            result.probeVolumeSH = -1;
        result.worldTransformParams = BuiltinVectorIndex("zelko_WorldTransformParams");
        return result;
    }();
    return indices;
}

namespace
{
// Unit scale and zero offset, which leaves lightmap coordinates unchanged.
const Vector4f kNoLightmapST(1.0f, 1.0f, 0.0f, 0.0f);

bool IsNoLightmapST(const Vector4f& value)
{
    return value.x == kNoLightmapST.x && value.y == kNoLightmapST.y && value.z == kNoLightmapST.z && value.w == kNoLightmapST.w;
}
}

void LightmapSTCache::Init(const PerDrawStateTarget& target)
{
    m_Target = target;
    m_Baked = m_Realtime = kNoLightmapST;
    // Has to agree with the two values above, because SetNone trusts this flag and does not look
    // at them.
    m_HoldsNone = true;
    const PerDrawBuiltinIndices& names = PerDrawBuiltinIndices::Get();
    m_Target.SetVector(names.lightmapST, m_Baked);
    m_Target.SetVector(names.dynamicLightmapST, m_Realtime);
}

void LightmapSTCache::Write(const Vector4f& baked, const Vector4f& realtime)
{
    m_Target.Flush();
    m_Baked = baked;
    m_Realtime = realtime;
    // Worked out from the values, since Set may also be handed (1, 1, 0, 0) twice; a SetNone after
    // that then costs no flush.
    m_HoldsNone = IsNoLightmapST(baked) && IsNoLightmapST(realtime);
    const PerDrawBuiltinIndices& names = PerDrawBuiltinIndices::Get();
    m_Target.WriteVector(names.lightmapST, m_Baked);
    m_Target.WriteVector(names.dynamicLightmapST, m_Realtime);
}

void LightmapSTCache::WriteNone()
{
    Write(kNoLightmapST, kNoLightmapST);
}

void LODFadeCache::Init(const PerDrawStateTarget& target)
{
    m_Target = target;
    m_Fade = 0.0f;
    m_Target.SetVector(PerDrawBuiltinIndices::Get().lodFade, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
}

void LODFadeCache::Write(float fade)
{
    m_Target.Flush();
    m_Fade = fade;
    // All four components carry the signed fade, unlike the vector of SetDeviceLODFade, and no
    // keyword is touched here.
    m_Target.WriteVector(PerDrawBuiltinIndices::Get().lodFade, Vector4f(fade, fade, fade, fade));
}

void SHCache::Init(const PerDrawStateTarget& target, ShaderKeywordSet* keywords)
{
    m_Target = target;
    m_Keywords = keywords;
    Vector4f vectors[kSHCount];
    DefaultSH(vectors, 1.0f);
    // Calls Write and not Set, because m_Vectors holds nothing comparable yet and no draw needs
    // flushing.
    Write(vectors, false, false);
    // Set after Write, which clears m_HoldsDefault.
    m_HoldsDefaultWith = 1.0f;
    m_HoldsDefault = true;
}

void SHCache::Set(const Vector4f* vectors, bool keywordOn)
{
    // A change of the keyword alone also counts as a change. On a match m_Shared and
    // m_HoldsDefault stay as they are, which is right because the held contents have not changed.
    if (keywordOn == m_KeywordOn && SameVectors(vectors, m_Vectors, kSHCount))
        return;
    m_Target.Flush();
    Write(vectors, keywordOn, true);
}

void SHCache::WriteShared(const Vector4f* vectors, bool keywordOn)
{
    Set(vectors, keywordOn);
    // Recorded after Set, since a write inside it clears m_Shared. It is also right when Set wrote
    // nothing: the held vectors then already equal these.
    m_Shared = vectors;
}

void SHCache::SetDefault(float mainLightFade)
{
    // Runs of draws without harmonics of their own (every additive light) ask for the set they
    // already hold.
    if (m_HoldsDefault && m_HoldsDefaultWith == mainLightFade)
        return;
    Vector4f vectors[kSHCount];
    DefaultSH(vectors, mainLightFade);
    Set(vectors, false);
    // Both fields are set even when Set found equal vectors and wrote nothing. While
    // m_HoldsDefault is true the keyword is off, because each Write clears the flag; that is why
    // the early return above needs no keyword test.
    m_HoldsDefaultWith = mainLightFade;
    m_HoldsDefault = true;
}

void SHCache::Write(const Vector4f* vectors, bool keywordOn, bool toSheet)
{
    // New contents make both shortcuts stale. A caller that knows what it wrote sets its own one
    // again afterwards.
    m_HoldsDefault = false;
    m_Shared = nullptr;
    const PerDrawBuiltinIndices& names = PerDrawBuiltinIndices::Get();
    for (int i = 0; i < kSHCount; ++i)
    {
        m_Vectors[i] = vectors[i];
        if (toSheet)
            m_Target.WriteVector(names.sh[i], vectors[i]);
        else
            m_Target.SetVector(names.sh[i], vectors[i]);
    }
    // Remembered even without a keyword set, so that Set and SetShared still compare correctly.
    m_KeywordOn = keywordOn;
    if (m_Keywords == nullptr)
        return;
    if (keywordOn)
        m_Keywords->Enable(kShaderKeywordLightProbeSH);
    else
        m_Keywords->Disable(kShaderKeywordLightProbeSH);
}

namespace
{
constexpr int32_t kProbeCubeDimension = 4;

void WriteProbeSlots(const PerDrawStateTarget& target, const ReflectionProbeSlots& record)
{
    const PerDrawBuiltinIndices& names = PerDrawBuiltinIndices::Get();
    for (int i = 0; i < 2; ++i)
    {
        const ProbeSlot& slot = record.slots[i];
        const Vector3f low = slot.center - slot.extents;
        const Vector3f high = slot.center + slot.extents;
        target.WriteVector(names.specCubeHDR[i], slot.decode);
        // The w of slot 0 carries the blend factor between the two probes, and slot 1 has a fixed
        // 1. A centre of (0, 1, 0) with extents (5, 3, 5) gives the corners (-5, -2, -5) and (5,
        // 4, 5).
        target.WriteVector(names.specCubeBoxMin[i], Vector4f(low.x, low.y, low.z, i == 0 ? record.blendFactor : 1.0f));
        target.WriteVector(names.specCubeBoxMax[i], Vector4f(high.x, high.y, high.z, 1.0f));
        target.WriteVector(names.specCubeProbePosition[i], Vector4f(slot.position.x, slot.position.y, slot.position.z, slot.boxProjection));
    }
    for (int i = 0; i < 2; ++i)
        if (names.specCube[i] >= 0)
            target.SetTexture(names.specCube[i], uint32_t(record.slots[i].textureID), kProbeCubeDimension);
}
}

// Compares nothing, and a ReflectionProbeCache on the same target does not learn of a direct call,
// so its remembered record would no longer match the block.
void SetReflectionProbes(const PerDrawStateTarget& target, const ReflectionProbeSlots& record)
{
    target.Flush();
    WriteProbeSlots(target, record);
}

void ReflectionProbeCache::Init(const PerDrawStateTarget& target)
{
    m_Target = target;
    m_Shared = nullptr;
    // Clears padding too, because Set compares whole records with memcmp.
    std::memset(static_cast<void*>(&m_Record), 0, sizeof(m_Record));
    // The start values go to the built-in block alone: no draw is pending yet.
    WriteProbeSlots(PerDrawStateTarget{target.builtins, nullptr, nullptr, nullptr}, m_Record);
}

void ReflectionProbeCache::Write(const ReflectionProbeSlots& record)
{
    // The bytes are about to be replaced, so the old address no longer vouches for them; SetShared
    // stores its own address once Set has returned.
    m_Shared = nullptr;
    m_Record = record;
    SetReflectionProbes(m_Target, m_Record);
}

void ProxyVolumeCache::Init(const PerDrawStateTarget& target, const LightProbeProxyVolumeParams* params, int32_t paramCount,
                            const LightProbeProxyVolumeParams* defaultParams)
{
    m_Target = target;
    m_Params = params;
    // A null array counts as empty, so the range test in Write is enough to keep it from being
    // read. The array is kept by pointer and must outlive the cache, whereas the default record is
    // copied.
    m_ParamCount = params != nullptr ? paramCount : 0;
    // The default record's texture is resolved by whoever made it (on the main thread); without
    // one the volume textures stay unbound.
    m_Default = defaultParams != nullptr ? *defaultParams : LightProbeProxyVolumeParams();
    if (defaultParams == nullptr)
    {
        // Without a default record the box is unbounded and the matrix is identity. Apply never
        // divides by these extents, as the default record is passed with found false.
        m_Default.boxExtents = Vector3f::infinityVec;
        m_Default.worldToVolume.SetIdentity();
    }
    m_VolumeIndex = -1;
    m_ProbeMode = 4;
    const PerDrawBuiltinIndices& names = PerDrawBuiltinIndices::Get();
    // The start values go to the built-in block alone: no draw is pending yet.
    const PerDrawStateTarget start{target.builtins, nullptr, nullptr, nullptr};
    const PerDrawStateTarget saved = m_Target;
    // Apply writes through m_Target, so a target without hooks stands in for this one call; the
    // real one must be back before the first Write, or changed values would miss the flush and the
    // sheet.
    m_Target = start;
    Apply(m_Default, m_ProbeMode, false);
    m_Target = saved;
    (void)names;
}

void ProxyVolumeCache::Write(int32_t volumeIndex, int32_t probeMode)
{
    m_Target.Flush();
    m_VolumeIndex = int16_t(volumeIndex);
    m_ProbeMode = probeMode;
    // An index of -1 or one past the records selects the default record, and the false flag
    // reaches the shader values as a 0 in the x of "zelko_ProbeVolumeParams".
    const bool found = volumeIndex >= 0 && volumeIndex < m_ParamCount;
    Apply(found ? m_Params[volumeIndex] : m_Default, probeMode, found);
}

void ProxyVolumeCache::Apply(const LightProbeProxyVolumeParams& params, int32_t probeMode, bool found)
{
    const PerDrawBuiltinIndices& names = PerDrawBuiltinIndices::Get();
    const Vector3f minimum = params.boxCentre - params.boxExtents;
    m_Target.WriteVector(names.probeVolumeMin, Vector4f(minimum.x, minimum.y, minimum.z, 0.0f));
    Vector4f sizeInv(1.0f, 1.0f, 1.0f, 0.0f);
    const Vector3f& e = params.boxExtents;
    // 0.5 / extent is one over the full box size: extents (2, 1, 4) mean a size of (4, 2, 8) and
    // give (0.25, 0.5, 0.125). A box shrunk to a point keeps the ones and so avoids a division by
    // zero.
    if (found && SqrMagnitude(e) > 1e-10f)
        sizeInv = Vector4f(0.5f / e.x, 0.5f / e.y, 0.5f / e.z, 0.0f);
    m_Target.WriteVector(names.probeVolumeSizeInv, sizeInv);
    m_Target.SetMatrix(names.probeVolumeWorldToObject, params.worldToVolume);
    m_Target.WriteVector(names.probeVolumeParams, Vector4f(found ? 1.0f : 0.0f, params.localSpace ? 1.0f : 0.0f, params.texelSizeX, 0.0f));
    // Over a baked lightmap the volume adds its realtime harmonics only.
    const int32_t texture = probeMode == 3 ? params.realtimeTextureID : params.combinedTextureID;
    m_Target.SetTexture(names.probeVolumeSH, uint32_t(texture), 3);
}

void MainLightColorCache::Init(const PerDrawStateTarget& target)
{
    m_Target = target;
    m_Fade = 0.0f;
    // No start value is written here; the null light makes the first Set that has a main light
    // write its colour.
    m_Light = nullptr;
}

void MainLightColorCache::Set(const ForwardLightsBlock& block)
{
    // Without a main light or its data the last colour written stays in place.
    if (block.mainLight == nullptr || block.mainLight->lightData == nullptr)
        return;
    // The light is compared by address, so its colour must stay unchanged while the cache is in
    // use.
    if (block.mainLight == m_Light && block.mainLightOcclusion == m_Fade)
        return;
    m_Target.Flush();
    m_Light = block.mainLight;
    m_Fade = block.mainLightOcclusion;
    const ColorRGBAf& color = block.mainLight->lightData->shaderData.color;
    // The fade scales alpha as well: (1, 0.8, 0.6, 1) at a fade of 0.5 becomes (0.5, 0.4, 0.3,
    // 0.5).
    m_Target.WriteVector(PerDrawBuiltinIndices::Get().lightColor0, Vector4f(color.r * m_Fade, color.g * m_Fade, color.b * m_Fade, color.a * m_Fade));
}
