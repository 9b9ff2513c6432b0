#pragma once
// The per-object built-in values a draw job hands the device between draws, one small cache per
// kind: the lightmap scale and offset, the level-of-detail fade, the seven spherical-harmonics
// vectors, the reflection probes, the light-probe proxy volume and the main light's per-object
// shadow fade. A cache remembers what it wrote last and writes again only when the value differs,
// so that runs of objects with equal values keep one batch; before it writes a changed value it
// flushes the draws the job has pending, so those are drawn with the old one. A changed value goes
// into the device's built-in block and into the batch renderer's per-draw sheet: the device reads
// the block only when a pass is bound, so a draw under the pass already bound gets its values
// through the sheet. The start values go into the block alone (the next bind reads them). One set
// per draw job, on the job's stack; nothing is shared.
#include <cstdint>
#include <cstring>
#include "Runtime/Camera/ReflectionProbesData.h"
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector4.h"

class BatchRenderer;
struct BuiltinShaderParamValues;
class ShaderKeywordSet;
struct ForwardLightsBlock;

// What a cache writes into: the device's built-in values, the hook that draws what is pending and
// the hook that adds a built-in vector to the per-draw sheet (both called with flushData).
struct PerDrawStateTarget
{
    BuiltinShaderParamValues* builtins = nullptr;
    void (*flush)(void* data) = nullptr;
    void (*addToSheet)(void* data, int builtinIndex, const Vector4f& value) = nullptr;
    void* flushData = nullptr;

    void Flush() const
    {
        if (flush != nullptr)
            flush(flushData);
    }
    // Into the built-in block only: the start values.
    void SetVector(int index, const Vector4f& value) const;
    // Into the built-in block and the per-draw sheet: a changed value.
    void WriteVector(int index, const Vector4f& value) const;
    // Into the built-in block only (no per-draw sheet holds matrices or textures).
    void SetMatrix(int index, const Matrix4x4f& value) const;
    void SetTexture(int index, uint32_t textureID, int32_t dimension) const;
};

// The target of a draw job's caches: the device's built-in block, the batch renderer's flush and
// its per-draw sheet.
PerDrawStateTarget PerDrawStateTargetOf(BatchRenderer& batch);

// Built-in vector indices of the cached values and of the batch renderer's, looked up by name once.
struct PerDrawBuiltinIndices
{
    int lightmapST, dynamicLightmapST, lodFade, lightColor0, probesOcclusion;
    int sh[SphericalHarmonicsL2::kShaderConstantCount];
    int specCube0HDR, specCube1HDR;
    // Per probe slot: "_HDR", "_BoxMin", "_BoxMax", "_ProbePosition" and the cube texture.
    int specCubeHDR[2], specCubeBoxMin[2], specCubeBoxMax[2], specCubeProbePosition[2], specCube[2];
    int probeVolumeParams, probeVolumeMin, probeVolumeSizeInv;
    // A matrix and a texture index.
    int probeVolumeWorldToObject, probeVolumeSH;
    int worldTransformParams;
    static const PerDrawBuiltinIndices& Get();
};

// "zelko_LightmapST" and "zelko_DynamicLightmapST"; (1, 1, 0, 0) after Init.
class LightmapSTCache
{
public:
    void Init(const PerDrawStateTarget& target);
    // Every draw asks; the compare stays inline, a change is written out of line.
    void Set(const Vector4f& baked, const Vector4f& realtime)
    {
        if (baked.x == m_Baked.x && baked.y == m_Baked.y && baked.z == m_Baked.z && baked.w == m_Baked.w && realtime.x == m_Realtime.x &&
            realtime.y == m_Realtime.y && realtime.z == m_Realtime.z && realtime.w == m_Realtime.w)
            return;
        Write(baked, realtime);
    }
    // Set with (1, 1, 0, 0) twice: what every object without a lightmap asks for.
    void SetNone()
    {
        if (!m_HoldsNone)
            WriteNone();
    }
    const Vector4f& GetBaked() const { return m_Baked; }

private:
    void Write(const Vector4f& baked, const Vector4f& realtime);
    void WriteNone();

    PerDrawStateTarget m_Target;
    Vector4f m_Baked;
    Vector4f m_Realtime;
    // Both values are (1, 1, 0, 0).
    bool m_HoldsNone = true;
};

// "zelko_LODFade" = (fade, fade, fade, fade); 0 after Init.
class LODFadeCache
{
public:
    void Init(const PerDrawStateTarget& target);
    void Set(float fade)
    {
        if (fade != m_Fade)
            Write(fade);
    }

private:
    void Write(float fade);

    PerDrawStateTarget m_Target;
    float m_Fade = 0.0f;
};

// The level-of-detail fade written without a cache, for jobs that bind before every draw:
// "zelko_LODFade" = (|fade|, the 16-step quantised |fade|, 0, 0) into the built-in block, and
// "LOD_FADE_CROSSFADE" on exactly when the fade is above 0.
void SetDeviceLODFade(BuiltinShaderParamValues& builtins, ShaderKeywordSet& keywords, float fade);
// The w of "zelko_WorldTransformParams" for the next draws: -1 for an object whose transform has
// an odd negative scale, else 1.
void SetOddNegativeScaleSign(BatchRenderer& batch, bool oddNegativeScale);

// The seven vectors "zelko_SHAr" to "zelko_SHC" with "LIGHTPROBE_SH"; after Init the default set
// (all zero but the w of "zelko_SHC", 1) with the keyword cleared.
class SHCache
{
public:
    void Init(const PerDrawStateTarget& target, ShaderKeywordSet* keywords);
    void Set(const Vector4f* vectors, bool keywordOn);
    // Set from vectors that stay as they are while the cache lives (the list's ambient set, which
    // many objects share): asked again for the same ones, it compares nothing.
    void SetShared(const Vector4f* vectors, bool keywordOn)
    {
        if (vectors != m_Shared || keywordOn != m_KeywordOn)
            WriteShared(vectors, keywordOn);
    }
    void SetDefault(float mainLightFade);

private:
    void WriteShared(const Vector4f* vectors, bool keywordOn);
    // toSheet: a changed set, which the per-draw sheet carries too.
    void Write(const Vector4f* vectors, bool keywordOn, bool toSheet);

    PerDrawStateTarget m_Target;
    ShaderKeywordSet* m_Keywords = nullptr;
    Vector4f m_Vectors[SphericalHarmonicsL2::kShaderConstantCount];
    bool m_KeywordOn = false;
    // The vectors are the default set for the main-light fade m_HoldsDefaultWith.
    bool m_HoldsDefault = false;
    float m_HoldsDefaultWith = 1.0f;
    // The vectors are those SetShared was given last (null: not known to be).
    const Vector4f* m_Shared = nullptr;
};

// The two reflection probes of an object with their blend factor (the 124-byte record of the
// probe selection): written (SetReflectionProbes) only when the record's bytes change. Starts from
// the all-zero record.
class ReflectionProbeCache
{
public:
    void Init(const PerDrawStateTarget& target);
    void Set(const ReflectionProbeSlots& record)
    {
        if (std::memcmp(&record, &m_Record, sizeof(ReflectionProbeSlots)) != 0)
            Write(record);
    }
    // A record that stays as it is while the cache lives (a snapshot's defaults): set again from
    // the same record, the cache holds its bytes still and compares nothing.
    void SetShared(const ReflectionProbeSlots& record)
    {
        if (&record == m_Shared)
            return;
        Set(record);
        m_Shared = &record;
    }
    const ReflectionProbeSlots& GetRecord() const { return m_Record; }

private:
    void Write(const ReflectionProbeSlots& record);

    PerDrawStateTarget m_Target;
    ReflectionProbeSlots m_Record;
    // The record SetShared was given last, whose bytes m_Record holds (null: none known to).
    const ReflectionProbeSlots* m_Shared = nullptr;
};

// Flushes the pending draws and writes both probes' eight vectors (each into the built-in block
// and the per-draw sheet) and their two cube textures.
void SetReflectionProbes(const PerDrawStateTarget& target, const ReflectionProbeSlots& record);

// The light-probe proxy volume of an object (-1 none) and its probe mode, written from the frame's
// parameter records (the default record for -1 or an index past them).
class ProxyVolumeCache
{
public:
    void Init(const PerDrawStateTarget& target, const LightProbeProxyVolumeParams* params = nullptr, int32_t paramCount = 0,
              const LightProbeProxyVolumeParams* defaultParams = nullptr);
    void Set(int32_t volumeIndex, int32_t probeMode)
    {
        if (int16_t(volumeIndex) != m_VolumeIndex || probeMode != m_ProbeMode)
            Write(volumeIndex, probeMode);
    }

private:
    void Write(int32_t volumeIndex, int32_t probeMode);

    void Apply(const LightProbeProxyVolumeParams& params, int32_t probeMode, bool found);

    PerDrawStateTarget m_Target;
    const LightProbeProxyVolumeParams* m_Params = nullptr;
    int32_t m_ParamCount = 0;
    LightProbeProxyVolumeParams m_Default;
    int16_t m_VolumeIndex = -1;
    int32_t m_ProbeMode = 4;
};

// The main light's colour times the object's main-light shadow fade, "_LightColor0" of the base
// pass; written when the fade of the block differs from the last one.
class MainLightColorCache
{
public:
    void Init(const PerDrawStateTarget& target);
    void Set(const ForwardLightsBlock& block);

private:
    PerDrawStateTarget m_Target;
    float m_Fade = 0.0f;
    const void* m_Light = nullptr;
};
