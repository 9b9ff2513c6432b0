#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightShaderData.h"
#include "Runtime/Camera/RenderLoops/ObjectLightProbes.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Shaders/BuiltinValueSheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SphericalHarmonicsConstants.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace
{
constexpr int kInlineFilteredLights = 32;
constexpr float kImportanceGapWithoutFade = 1000.0f;

// Bit i set for each slot i that holds the value. Every slot is compared, without a branch: which
// slot holds a draw's light changes from draw to draw, so a search that stops at the match would
// mispredict its exit nearly every time.
template<typename T, size_t kSlots>
uint32_t SlotsHolding(const T (&slots)[kSlots], T value)
{
    static_assert(kSlots <= 32, "one bit a slot");
    uint32_t held = 0;
    // Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
#pragma GCC unroll 32
    for (size_t i = 0; i < kSlots; ++i)
        held |= uint32_t(slots[i] == value) << i;
    return held;
}

Vector4f ScaledColor(const ColorRGBAf& color, float scale)
{
    return Vector4f(color.r * scale, color.g * scale, color.b * scale, color.a * scale);
}

// The fade between the lights at b and b + 1 of the list, from their importances; false when the
// gap to b - 1 is too large to fade across.
inline bool ComputeBoundaryFade(const ForwardLightInput* list, int32_t b, float& fade)
{
    const float span = list[b - 1].importance - list[b + 1].importance;
    if (span >= kImportanceGapWithoutFade)
        return false;
    const float f = (list[b].importance - list[b + 1].importance) / (span + 0.001f);
    fade = std::min(std::max(f, 0.0f), 1.0f);
    return true;
}

float ClampOcclusion(float value, float bias)
{
    return std::min(std::max(value + bias, 0.0f), 1.0f);
}

// The occlusion of one light for the object (before the bias).
float ComputeLightOcclusion(const ActiveLight& light, int32_t probeMode, const ForwardLightSettings& settings, const Vector4f* rendererOcclusion,
                            const ForwardProbeLighting* probes)
{
    if (probeMode == ForwardLightSettings::kProbeModeFromRenderer)
    {
        // The channel comes from the scene file: anything but 0..3 reads as "no channel".
        const int32_t channel = light.bakingOutput[1];
        if (channel < 0 || channel > 3 || rendererOcclusion == nullptr)
            return 1.0f;
        return (*rendererOcclusion)[channel];
    }
    if (probeMode >= 2 && (settings.probeFlags & ForwardLightSettings::kProbeOcclusionAvailable) != 0 && probes != nullptr &&
        probes->blend != nullptr && light.bakingOutput[0] != -1)
        return probes->blend->GetLightOcclusion(light.bakingOutput[0]);
    return 1.0f;
}

bool FindRendererProbesOcclusion(const ShaderPropertySheet* sheet, Vector4f& out)
{
    if (sheet == nullptr)
        return false;
    const int index = sheet->FindVectorIndex(MakeBuiltinVectorName(kBuiltinVecProbesOcclusion));
    if (index < 0)
        return false;
    const float* value = sheet->GetValuePtr(index);
    out = Vector4f(value[0], value[1], value[2], value[3]);
    return true;
}

void SetBuiltinVector(BuiltinShaderParamValues& builtins, int index, const Vector4f& value)
{
    builtins.vectors[index] = value;
    builtins.dirty = 1;
}

// SetLightTexture past its first test, out of line.
// Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
[[gnu::noinline]] void SetLightTextureInSheet(LightPassState& state, ShaderPropertySheet& sheet, const TextureBindingInfo& binding)
{
    static const int32_t kLightTexture0 = FastPropertyName::Make("_LightTexture0");
    const FastPropertyName name(kLightTexture0);
    if (state.lightTextureOffset < 0 || sheet.GetLayoutStamp() != state.lightTextureLayout)
    {
        state.lightTextureOffset = sheet.FindTextureValueOffset(name);
        state.lightTextureLayout = sheet.GetLayoutStamp();
    }
    bool holds = false;
    if (state.lightTextureOffset >= 0)
    {
        const Tessik::TextureBinding& bound = sheet.GetTextureBindingAt(state.lightTextureOffset);
        holds = bound.textureID == binding.textureID && bound.dimension == binding.dimension && bound.extraValue == 0 && bound.multisampled == 0 &&
                (bound.requiredDimension == kTexBindAny || bound.requiredDimension == binding.dimension);
    }
    if (!holds)
        sheet.SetTextureWithID(name, binding.textureID, binding.dimension, 0);
    state.lightTextureStamp = sheet.GetValueStamp();
    state.lightTextureID = binding.textureID;
    state.lightTextureDimension = binding.dimension;
}

// "_LightTexture0" in the state's sheet. A light pass sets the same texture for light after light:
// found once a sheet layout, and a binding that holds that texture already is left as it is (the
// bind would write the same bytes; a binding whose required dimension differs is bound each time,
// for the error that goes with it).
inline void SetLightTexture(LightPassState& state, const TextureBindingInfo& binding)
{
    ShaderPropertySheet* sheet = state.properties;
    if (sheet == nullptr)
        return;
    // Most lights of a run take the texture the one before them left.
    if (state.lightTextureStamp != 0 && sheet->GetValueStamp() == state.lightTextureStamp && binding.textureID == state.lightTextureID &&
        binding.dimension == state.lightTextureDimension)
        return;
    SetLightTextureInSheet(state, *sheet, binding);
}
}

namespace
{
// Inlined into the packing, whose lights past the vertex slots go in at full weight: the call and
// the weight's multiply drop out of the per-light loop.
// Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
[[gnu::always_inline]] inline void AddWeightedLightToSH(const AABB& objectBounds, const SharedLightData& light, SphericalHarmonicsL2& sh,
                                                         float weight)
{
    const Vector3f lightPosition = light.localToWorld.GetPosition();
    Vector3f direction;
    ColorRGBAf color = light.finalColor;
    if (light.m_Type == 1)
    {
        direction = -light.localToWorld.GetAxisZ();
    }
    else
    {
        const Vector3f toLight = lightPosition - objectBounds.m_Center;
        const float squaredLength = SqrMagnitude(toLight);
        direction = squaredLength > 1e-30f ? toLight / std::sqrt(squaredLength) : Vector3f(0.0f, 0.0f, 0.0f);
        const float range = GetLightReachRange(light);
        const float squaredRange = range * range;
        const float squaredExtents = SqrMagnitude(objectBounds.m_Extent);
        const float attenuation = 1.0f / (25.0f * std::max(squaredLength, squaredExtents) / squaredRange + 1.0f);
        const float sizeFactor = squaredRange < squaredExtents ? squaredRange / squaredExtents : 1.0f;
        color = color * (attenuation * sizeFactor);
    }
    sh.AddDirectionalLight(direction, color * weight);
}
}

void AddLightToSH(const AABB& objectBounds, const SharedLightData& light, SphericalHarmonicsL2& sh, float weight)
{
    AddWeightedLightToSH(objectBounds, light, sh, weight);
}

namespace
{
// The object's SH while its lights are chosen: the ambient probe as given until a light or probe
// adds to it, copied only then.
struct ObjectSH
{
    const SphericalHarmonicsL2& ambient;
    bool isAmbient;
    SphericalHarmonicsL2 own;

    ObjectSH(const SphericalHarmonicsL2& ambientSH, bool startsAmbient) : ambient(ambientSH), isAmbient(startsAmbient)
    {
        if (!startsAmbient)
            own.Clear();
    }
    SphericalHarmonicsL2& Own()
    {
        if (isAmbient)
        {
            own = ambient;
            isAmbient = false;
        }
        return own;
    }
};

}

ForwardPackedLights PackForwardObjectLights(dynamic_array<uint8_t>& buffer, const ForwardLightInput* lightList, int32_t lightCount,
                               const ActiveLights& activeLights, const ForwardObjectData& object, const ShaderPropertySheet* rendererProperties,
                               bool listIsFiltered, const ForwardLightSettings& settings, float occlusionBias,
                               const ForwardProbeLighting* probes)
{
    const ActiveLight* const records = activeLights.lights.data();
    const uint32_t flags = settings.flags;
    const bool vertexLit = (flags & ForwardLightSettings::kVertexLitPass) != 0;
    const bool bakedLightmap = (flags & ForwardLightSettings::kUsesBakedLightmap) != 0;
    const int32_t probeMode = settings.GetProbeMode();

    // 1. Fading-only lights light no object of the forward path. The walk below passes over them
    // and counts positions in the list without them; only the fades read that list, so it is
    // made only when the walk met such a light.
    const bool dropFading = !vertexLit && !listIsFiltered;
    const ForwardLightInput* list = lightList;
    int32_t count = std::max(lightCount, 0);
    const int32_t givenCount = count;

    // 2.-7. Choose the lights into small local arrays, then write the block in one go.
    const ActiveLight* mainLight = nullptr;
    float lastPixelLightFade = 1.0f;
    float lastVertexLightFade = 1.0f;
    ObjectSH sh(settings.ambientSH, !(vertexLit || probeMode >= 2));

    // Every light of the list may be an (important) pixel light; past the inline room the pixel
    // lights and the filtered list take the heap. The lights that go into the SH fill the same
    // array from its end (a light is one or the other, so the two never meet).
    const ActiveLight* inlinePixel[kInlineFilteredLights + 1];
    ForwardLightInput inlineList[kInlineFilteredLights];
    dynamic_array<const ActiveLight*> heapPixel(kMemTempAlloc);
    dynamic_array<ForwardLightInput> heapList(kMemTempAlloc);
    const ActiveLight** pixel = inlinePixel;
    if (count + 1 > kInlineFilteredLights + 1)
    {
        heapPixel.resize_uninitialized(size_t(count) + 1);
        pixel = heapPixel.data();
    }
    // The vertex lights start one slot in: a pixel light that fades into the vertex lights takes
    // the slot before them (the last of four then drops out) without moving them.
    const ActiveLight* vertexSlots[ForwardLightsBlock::kMaxVertexLitLights + 1];
    const ActiveLight** vertex = vertexSlots + 1;
    int32_t pixelCount = 0;
    int32_t vertexCount = 0;

    if (vertexLit)
    {
        vertexCount = std::min(count, int32_t(ForwardLightsBlock::kMaxVertexLitLights));
        for (int32_t i = 0; i < vertexCount; ++i)
            vertex[i] = &records[list[i].lightIndex];
    }
    else
    {
        const ActiveLight* mainRecord = activeLights.GetMainLight();
        if (mainRecord != nullptr && (mainRecord->cullingMask & (1u << (object.layer & 31))) != 0 && !mainRecord->hasCookie)
            mainLight = mainRecord;

        int32_t boundary = -1;
        if ((flags & ForwardLightSettings::kNoAdditionalLights) == 0)
        {
            // Automatic (render mode 0) lights take pixel slots up to the limit, important ones
            // (mode 1) always, neither when the pass has no additive lights.
            const bool importantPixel = (flags & ForwardLightSettings::kNoPixelAdditionalLights) == 0;
            const int32_t autoPixelLimit = importantPixel ? settings.maxPixelLights : 0;
            // The lights passed over are counted, not the kept ones: a light's position in the
            // list without them is only needed at the pixel limit, and the count changes only on
            // the rare fading light, so the common path carries one counter less.
            int32_t dropped = 0;
            // The walk makes no call: the SH lights are added after it, in the walk's order, so
            // its running state stays in registers.
            const ActiveLight** const shEnd = pixel + givenCount;
            const ActiveLight** shLights = shEnd;
            for (int32_t entry = 0; entry < givenCount; ++entry)
            {
                const ActiveLight& light = records[lightList[entry].lightIndex];
                // Hint measured by bench/LightingBench.cpp (PerObjectLightLists).
                if (dropFading && light.fadingOnly) [[unlikely]]
                {
                    ++dropped;
                    continue;
                }
                if (mainLight == &light)
                    continue;
                const int32_t mode = light.renderMode;
                if (mainLight == nullptr && light.type == 1 && !light.hasCookie && mode != 2)
                {
                    mainLight = &light;
                    continue;
                }
                if (mode == 0 && pixelCount < autoPixelLimit)
                {
                    pixel[pixelCount++] = &light;
                    if (pixelCount == autoPixelLimit)
                        boundary = entry - dropped;
                    continue;
                }
                if (mode == 1 && importantPixel)
                {
                    pixel[pixelCount++] = &light;
                    continue;
                }
                if (bakedLightmap)
                    continue;
                if (light.type == 1 || vertexCount == ForwardLightsBlock::kMaxForwardVertexLights)
                    *--shLights = &light;
                else
                    vertex[vertexCount++] = &light;
            }
            for (const ActiveLight** at = shEnd; at != shLights;)
                AddWeightedLightToSH(*object.worldBounds, *(*--at)->lightData, sh.Own(), 1.0f);
            if (dropped > 0)
            {
                ForwardLightInput* filtered = inlineList;
                if (givenCount > kInlineFilteredLights)
                {
                    heapList.resize_uninitialized(size_t(givenCount));
                    filtered = heapList.data();
                }
                int32_t at = 0;
                for (int32_t entry = 0; entry < givenCount; ++entry)
                    if (!records[lightList[entry].lightIndex].fadingOnly)
                        filtered[at++] = lightList[entry];
                list = filtered;
                count = givenCount - dropped;
            }
        }

        bool pushedOut = false;
        if (boundary > 0 && boundary < count - 1)
        {
            float fade = 1.0f;
            if (ComputeBoundaryFade(list, boundary, fade))
            {
                lastPixelLightFade = fade;
                if (!bakedLightmap)
                {
                    const ActiveLight& light = records[list[boundary].lightIndex];
                    if (light.type == 1)
                        AddWeightedLightToSH(*object.worldBounds, *light.lightData, sh.Own(), 1.0f - fade);
                    else
                    {
                        pushedOut = vertexCount == ForwardLightsBlock::kMaxForwardVertexLights;
                        *--vertex = &light;
                        vertexCount = std::min(vertexCount + 1, int32_t(ForwardLightsBlock::kMaxForwardVertexLights));
                    }
                }
            }
        }

        const int32_t last = pixelCount + vertexCount - 1 - (pushedOut ? 1 : 0);
        if (vertexCount > 0 && last > 0 && last < count - 1)
        {
            float fade = 1.0f;
            if (ComputeBoundaryFade(list, last, fade))
                lastVertexLightFade = fade;
        }

        // 8. The light probes at the object replace the ambient term in modes 2-4.
        if (probeMode >= 2 && probeMode <= 4 && probes != nullptr && probes->blend != nullptr && probes->addProbeSH)
            sh.Own().Add(probes->blend->sh);
    }

    const int32_t total = pixelCount + vertexCount;
    const size_t offset = (buffer.size() + 7) & ~size_t(7);
    const size_t bytes = sizeof(ForwardLightsBlock) + size_t(total) * (sizeof(const ActiveLight*) + sizeof(float));
    buffer.resize_uninitialized(offset + bytes);
    uint8_t* const start = buffer.data() + offset;
    // Every field is written below, the SH constants by step 9 on each path: constructing the
    // block first would clear the 112 bytes of constants only to overwrite them.
    static_assert(std::is_aggregate_v<ForwardLightsBlock> && std::is_trivially_destructible_v<ForwardLightsBlock>);
    ForwardLightsBlock* const block = reinterpret_cast<ForwardLightsBlock*>(start);
    block->probeMode = probeMode;
    block->shFromAmbient = 0;
    block->mainLight = mainLight;
    block->pixelLightCount = pixelCount;
    block->vertexLightCount = vertexCount;
    block->lastPixelLightFade = lastPixelLightFade;
    block->lastVertexLightFade = lastVertexLightFade;
    const ActiveLight** lights = reinterpret_cast<const ActiveLight**>(start + sizeof(ForwardLightsBlock));
    float* occlusions = reinterpret_cast<float*>(lights + total);
    for (int32_t i = 0; i < pixelCount; ++i)
        lights[i] = pixel[i];
    for (int32_t i = 0; i < vertexCount; ++i)
        lights[pixelCount + i] = vertex[i];

    // 9. SH output.
    if (probeMode == ForwardLightSettings::kProbeModeFromRenderer)
        GetSHConstantsFromPropertySheet(block->shConstants, rendererProperties);
    else if (sh.isAmbient && settings.ambientSHConstants != nullptr)
    {
        memcpy(block->shConstants, settings.ambientSHConstants, sizeof(block->shConstants));
        block->shFromAmbient = 1;
    }
    else if (sh.isAmbient)
        settings.ambientSH.GetShaderConstants(block->shConstants);
    else
        sh.own.GetShaderConstants(block->shConstants);

    // 10. Occlusion: only the renderer's own values and the probes' differ from 1.
    const bool probeOcclusion = probeMode >= 2 && (settings.probeFlags & ForwardLightSettings::kProbeOcclusionAvailable) != 0 &&
                                probes != nullptr && probes->blend != nullptr;
    if (probeMode != ForwardLightSettings::kProbeModeFromRenderer && !probeOcclusion)
    {
        const float occlusion = ClampOcclusion(1.0f, occlusionBias);
        block->mainLightOcclusion = occlusion;
        for (int32_t i = 0; i < total; ++i)
            occlusions[i] = occlusion;
        return ForwardPackedLights{offset, pixelCount};
    }
    Vector4f rendererOcclusionValue;
    const Vector4f* rendererOcclusion = nullptr;
    if (probeMode == ForwardLightSettings::kProbeModeFromRenderer && FindRendererProbesOcclusion(rendererProperties, rendererOcclusionValue))
        rendererOcclusion = &rendererOcclusionValue;
    block->mainLightOcclusion = ClampOcclusion(
        mainLight != nullptr ? ComputeLightOcclusion(*mainLight, probeMode, settings, rendererOcclusion, probes) : 1.0f, occlusionBias);
    for (int32_t i = 0; i < total; ++i)
        occlusions[i] = ClampOcclusion(ComputeLightOcclusion(*lights[i], probeMode, settings, rendererOcclusion, probes), occlusionBias);
    return ForwardPackedLights{offset, pixelCount};
}

namespace
{
LightPassState::LightTexture LightTextureOf(const SharedLightData& light)
{
    if (LightHasCookie(light))
        return LightPassState::kLightTextureCookie;
    if (light.m_Type == 0)
        return LightPassState::kLightTextureDefaultSpot;
    if (light.m_Type == 2)
        return LightPassState::kLightTextureDefaultPoint;
    return LightPassState::kLightTextureNone;
}

inline void SetLightTextureOf(const SharedLightData& light, LightPassState::LightTexture texture, LightPassState& state,
                       const TextureBindingInfo* defaultSpotCookie, const TextureBindingInfo* defaultPointTexture)
{
    if (texture == LightPassState::kLightTextureCookie)
        SetLightTexture(state, light.cookieBinding);
    else if (texture == LightPassState::kLightTextureDefaultSpot && defaultSpotCookie != nullptr)
        SetLightTexture(state, *defaultSpotCookie);
    else if (texture == LightPassState::kLightTextureDefaultPoint && defaultPointTexture != nullptr)
        SetLightTexture(state, *defaultPointTexture);
}
}

void SetLightColorAndTexture(const SharedLightData& light, LightPassState& state, const TextureBindingInfo* defaultSpotCookie,
                             const TextureBindingInfo* defaultPointTexture, float fade)
{
    SetBuiltinVector(*state.builtins, kBuiltinVecMainLightColor0, ScaledColor(light.shaderData.color, fade));
    SetLightTextureOf(light, LightTextureOf(light), state, defaultSpotCookie, defaultPointTexture);
}

namespace
{
// RememberLight's miss, out of line: the hit, every draw of a light after its first, is a few
// instructions in its caller.
// Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
[[gnu::noinline]] int RememberNewLight(LightPassState& state, const SharedLightData& light)
{
    const int slot = state.nextMatrix;
    state.nextMatrix = (state.nextMatrix + 1) % LightPassState::kRememberedMatrices;
    state.matrixLights[slot] = &light;
    LightPassState::ReadyLight& ready = state.lights[slot];
    ready.hasMatrix = ComputeLightTextureMatrix(light, ready.matrix) ? 1 : 0;
    ready.keyword = int8_t(GetLightKeyword(light));
    ready.texture = LightTextureOf(light);
    const ColorRGBAf& color = light.shaderData.color;
    ready.color = Vector4f(color.r, color.g, color.b, color.a);
    if (light.m_Type == 1)
    {
        const Vector3f forward = light.localToWorld.GetAxisZ();
        ready.position = Vector4f(-forward.x, -forward.y, -forward.z, 0.0f);
    }
    else
    {
        const Vector3f position = light.localToWorld.GetPosition();
        ready.position = Vector4f(position.x, position.y, position.z, 1.0f);
    }
    ready.scissorLight = nullptr;
    return slot;
}
}

namespace
{
// RememberLight, in line in the set-up of every draw.
// Hint measured by bench/SceneFrameBench.cpp (ManyCubesCpu).
[[gnu::always_inline]] inline int FindOrRememberLight(LightPassState& state, const SharedLightData& light)
{
    // The slot the light had last, by its address: a light's address has a hint of its own unless
    // another light shares it (records lie a cache line apart at least).
    uint8_t& hint = state.slotHints[(reinterpret_cast<uintptr_t>(&light) >> 6) % LightPassState::kSlotHints];
    if (state.matrixLights[hint] == &light)
        return hint;
    const uint32_t held = SlotsHolding(state.matrixLights, &light);
    const int slot = held != 0 ? std::countr_zero(held) : RememberNewLight(state, light);
    hint = uint8_t(slot);
    return slot;
}
}

int LightPassState::RememberLight(const SharedLightData& light)
{
    return FindOrRememberLight(*this, light);
}

bool LightPassState::LightTextureMatrix(const SharedLightData& light, Matrix4x4f& out)
{
    const ReadyLight& ready = lights[RememberLight(light)];
    if (ready.hasMatrix != 0)
        out = ready.matrix;
    return ready.hasMatrix != 0;
}

void SetupPixelLightShaderParams(const SharedLightData& light, LightPassState& state, const TextureBindingInfo* defaultSpotCookie,
                                 const TextureBindingInfo* defaultPointTexture, float fade)
{
    BuiltinShaderParamValues& builtins = *state.builtins;
    const int slot = FindOrRememberLight(state, light);
    state.lastLight = slot;
    const LightPassState::ReadyLight& ready = state.lights[slot];
    if (ready.hasMatrix != 0)
        builtins.matrices[kBuiltinMatWorldToLight] = ready.matrix;
    builtins.vectors[kBuiltinVecWorldSpaceLightPos0] = ready.position;
    builtins.vectors[kBuiltinVecMainLightColor0] = ready.color * fade;
    builtins.dirty = 1;
    if (state.keywords != nullptr)
    {
        // SetLightKeywords with the light's bit worked out once.
        for (int bit = kLightKeywordSpot; bit <= kLightKeywordPointCookie; ++bit)
            state.keywords->Disable(bit);
        if (ready.keyword >= 0)
            state.keywords->Enable(ready.keyword);
    }
    SetLightTextureOf(light, ready.texture, state, defaultSpotCookie, defaultPointTexture);
}

void AddPixelLightValues(BuiltinValueSheet& sheet)
{
    sheet.AddVectors(kBuiltinVecWorldSpaceLightPos0, 1);
    sheet.AddVectors(kBuiltinVecMainLightColor0, 1);
    sheet.AddMatrix(kBuiltinMatWorldToLight);
}

void AddVertexLightValues(BuiltinValueSheet& sheet)
{
    // The colours as the one array the programs declare, all of its elements.
    sheet.AddVectors(kBuiltinVecLightColor0, kBuiltinVecLightPosition0 - kBuiltinVecLightColor0);
    for (int index : {kBuiltinVec4LightPosX0, kBuiltinVec4LightPosY0, kBuiltinVec4LightPosZ0, kBuiltinVec4LightAtten0})
        sheet.AddVectors(index, 1);
    AddPixelLightValues(sheet);
}

void SetupVertexLights(const ForwardLightsBlock& block, LightPassState& state, const TextureBindingInfo* defaultSpotCookie,
                       const TextureBindingInfo* defaultPointTexture)
{
    SetupBaseVertexLights(block, state);
    SetupBaseMainLight(block, state, defaultSpotCookie, defaultPointTexture);
}

void SetupBaseVertexLights(const ForwardLightsBlock& block, LightPassState& state)
{
    BuiltinShaderParamValues& builtins = *state.builtins;
    const int32_t n = std::min(block.vertexLightCount, int32_t(ForwardLightsBlock::kMaxForwardVertexLights));
    if (n > 0)
    {
        // Element by element into the values themselves: four lanes stored apart and read back as
        // one vector would wait for every store to land.
        Vector4f& x = builtins.vectors[kBuiltinVec4LightPosX0];
        Vector4f& y = builtins.vectors[kBuiltinVec4LightPosY0];
        Vector4f& z = builtins.vectors[kBuiltinVec4LightPosZ0];
        Vector4f& attenuation = builtins.vectors[kBuiltinVec4LightAtten0];
        const ActiveLight* const* lights = block.GetLights() + block.pixelLightCount;
        const float* occlusions = block.GetLightOcclusions() + block.pixelLightCount;
        for (int32_t i = 0; i < ForwardLightsBlock::kMaxForwardVertexLights; ++i)
        {
            if (i >= n)
            {
                x[i] = 0.0f;
                y[i] = 0.0f;
                z[i] = 0.0f;
                attenuation[i] = 1.0f;
                builtins.vectors[kBuiltinVecLightColor0 + i] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
                continue;
            }
            // The record's copies of the light's position and reach: one pointer less to follow
            // before the values, which wait only on the colour.
            const ActiveLight& active = *lights[i];
            x[i] = active.position.x;
            y[i] = active.position.y;
            z[i] = active.position.z;
            attenuation[i] = 25.0f / (active.range * active.range);
            float weight = 1.0f;
            if (i == 0 && block.lastPixelLightFade != 1.0f)
                weight = 1.0f - block.lastPixelLightFade;
            else if (i == n - 1)
                weight = block.lastVertexLightFade;
            builtins.vectors[kBuiltinVecLightColor0 + i] = ScaledColor(active.lightData->shaderData.color, weight * occlusions[i]);
        }
        builtins.dirty = 1;
        if (state.keywords != nullptr)
            state.keywords->Enable(kLightKeywordVertexLightOn);
    }
    else if (state.keywords != nullptr)
    {
        state.keywords->Disable(kLightKeywordVertexLightOn);
    }
}

void SetupBaseMainLight(const ForwardLightsBlock& block, LightPassState& state, const TextureBindingInfo* defaultSpotCookie,
                        const TextureBindingInfo* defaultPointTexture)
{
    BuiltinShaderParamValues& builtins = *state.builtins;
    if (block.mainLight != nullptr)
    {
        const SharedLightData& light = *block.mainLight->lightData;
        SetupPixelLightShaderParams(light, state, defaultSpotCookie, defaultPointTexture, block.mainLightOcclusion);
        // The main light is directional whatever its type says: its direction, never a position.
        const Vector3f forward = light.localToWorld.GetAxisZ();
        SetBuiltinVector(builtins, kBuiltinVecWorldSpaceLightPos0, Vector4f(-forward.x, -forward.y, -forward.z, 0.0f));
    }
    else
    {
        SetBuiltinVector(builtins, kBuiltinVecMainLightColor0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        SetBuiltinVector(builtins, kBuiltinVecWorldSpaceLightPos0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    }
}

void SetupVertexLitDeviceLights(const ForwardLightsBlock& block, BuiltinShaderParamValues& builtins, ShaderKeywordSet& keywords)
{
    VertexLightRecord records[ForwardLightsBlock::kMaxVertexLitLights];
    const int32_t count = std::min(block.vertexLightCount, int32_t(ForwardLightsBlock::kMaxVertexLitLights));
    const ActiveLight* const* lights = block.GetLights() + block.pixelLightCount;
    const float* occlusions = block.GetLightOcclusions() + block.pixelLightCount;
    for (int32_t i = 0; i < count; ++i)
    {
        const ActiveLight& active = *lights[i];
        const LightShaderData& data = active.lightData->shaderData;
        VertexLightRecord& record = records[i];
        record.position = data.position;
        record.spotDirection = data.direction;
        const float scale = active.fade * occlusions[i];
        record.color = Vector4f(data.color.r * scale, data.color.g * scale, data.color.b * scale, 1.0f);
        record.range = data.range;
        record.attenuation = data.attenuation;
        record.spotAngle = data.spotAngle;
        record.type = data.type;
    }
    SetupDeviceVertexLights(count, records, builtins, keywords);
}

void SetupDeviceVertexLights(int32_t count, const VertexLightRecord* lights, BuiltinShaderParamValues& builtins, ShaderKeywordSet& keywords)
{
    const Matrix4x4f& view = builtins.matrices[kBuiltinMatView];
    count = std::min(std::max(count, 0), int32_t(ForwardLightsBlock::kMaxVertexLitLights));
    bool anySpot = false;
    bool anyLocal = false;
    for (int32_t i = 0; i < count; ++i)
    {
        const VertexLightRecord& light = lights[i];
        builtins.vectors[kBuiltinVecLightColor0 + i] = light.color;
        const Vector3f p(light.position.x, light.position.y, light.position.z);
        if (light.type == 1)
        {
            const Vector3f d = view.MultiplyVector3(p);
            builtins.vectors[kBuiltinVecLightPosition0 + i] = Vector4f(-d.x, -d.y, -d.z, 0.0f);
        }
        else
        {
            const Vector3f v = view.MultiplyPoint3(p);
            builtins.vectors[kBuiltinVecLightPosition0 + i] = Vector4f(v.x, v.y, v.z, 1.0f);
            anyLocal = true;
        }
        if (light.spotAngle > 0.0f)
        {
            const Vector3f d = view.MultiplyVector3(Vector3f(light.spotDirection.x, light.spotDirection.y, light.spotDirection.z));
            builtins.vectors[kBuiltinVecSpotDirection0 + i] = Vector4f(-d.x, -d.y, -d.z, 0.0f);
            const float angle = light.spotAngle * kDeg2Rad;
            const float cosHalf = std::cos(angle * 0.5f);
            const float cosQuarter = std::cos(angle * 0.25f);
            const float spread = cosQuarter != cosHalf ? 1.0f / (cosQuarter - cosHalf) : 1.0f;
            builtins.vectors[kBuiltinVecLightAtten0 + i] = Vector4f(cosHalf, spread, light.attenuation, light.range * light.range);
            anySpot = true;
        }
        else
        {
            builtins.vectors[kBuiltinVecSpotDirection0 + i] = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
            builtins.vectors[kBuiltinVecLightAtten0 + i] = Vector4f(-1.0f, 1.0f, light.attenuation, light.range * light.range);
        }
    }
    for (int32_t i = count; i < ForwardLightsBlock::kMaxVertexLitLights; ++i)
    {
        builtins.vectors[kBuiltinVecLightColor0 + i] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        builtins.vectors[kBuiltinVecLightPosition0 + i] = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
    }
    builtins.vectors[kBuiltinVecVertexLightParams] = Vector4f(float(count), 0.0f, 1.0f, 0.0f);
    builtins.dirty = 1;
    for (int bit = kLightKeywordSpot; bit <= kLightKeywordPointCookie; ++bit)
        keywords.Disable(bit);
    if (anySpot)
        keywords.Enable(kLightKeywordSpot);
    else if (anyLocal)
        keywords.Enable(kLightKeywordPoint);
}

namespace
{
GfxDisplayRect LightRectInPixels(const Vector4f& rect, const Rectf& viewport)
{
    const Rectf pixels = RoundRectToPixels(Rectf(viewport.x + rect.x * viewport.width, viewport.y + rect.y * viewport.height,
                                                 rect.z * viewport.width, rect.w * viewport.height));
    return GfxDisplayRect{int(pixels.x), int(pixels.y), int(pixels.width), int(pixels.height)};
}

bool IsEmptyPixelRect(const GfxDisplayRect& rect)
{
    return rect.width < 1 || rect.height < 1;
}
}

GfxDisplayRect SetLightScissorRect(const Vector4f rects[2], bool currentEye, const Rectf& viewport, int width, GfxDevice& device)
{
    const int stereoMode = device.GetSinglePassStereoMode();
    if (stereoMode != 0)
    {
        GfxDisplayRect united{};
        bool any = false;
        for (int eye = 0; eye < 2; ++eye)
        {
            const GfxDisplayRect rect = LightRectInPixels(rects[eye], viewport);
            if (IsEmptyPixelRect(rect))
                continue;
            if (!any)
            {
                united = rect;
                any = true;
                continue;
            }
            const int right = std::max(united.x + united.width, rect.x + rect.width);
            const int top = std::max(united.y + united.height, rect.y + rect.height);
            united.x = std::min(united.x, rect.x);
            united.y = std::min(united.y, rect.y);
            united.width = right - united.x;
            united.height = top - united.y;
        }
        if (stereoMode == 1)
            united.x += std::max(width, 1) / 2;
        const GfxDisplayRect both[2] = {united, united};
        device.SetStereoScissorRects(both);
        return united;
    }
    const int eye = currentEye && device.GetSinglePassStereo().GetCurrentEye() == 1 ? 1 : 0;
    const GfxDisplayRect rect = LightRectInPixels(rects[eye], viewport);
    device.SetScissorRect(rect);
    return rect;
}

GfxDisplayRect SetLightScissorRect(const Vector4f rects[2], bool currentEye, const Rectf& viewport, int width, GfxDevice& device,
                                   LightPassState& state)
{
    if (device.GetSinglePassStereoMode() != 0)
        return SetLightScissorRect(rects, currentEye, viewport, width, device);
    const int eye = currentEye && device.GetSinglePassStereo().GetCurrentEye() == 1 ? 1 : 0;
    // The viewport's four floats as they lie, compared without a copy of them first.
    static_assert(sizeof(Rectf) == sizeof(state.scissorViewport) && offsetof(Rectf, height) == 3 * sizeof(float), "x, y, width, height");
    if (eye != state.scissorEye || memcmp(state.scissorViewport, &viewport, sizeof(state.scissorViewport)) != 0)
    {
        for (const Vector4f*& light : state.scissorLights)
            light = nullptr;
        ++state.scissorEpoch;
        state.scissorEye = eye;
        memcpy(state.scissorViewport, &viewport, sizeof(state.scissorViewport));
    }
    // Most often the rect of the light set up just before, found in its slot.
    LightPassState::ReadyLight& last = state.lights[state.lastLight];
    GfxDisplayRect rect;
    if (last.scissorLight == rects && last.scissorEpoch == state.scissorEpoch && rects != nullptr)
        rect = GfxDisplayRect{last.scissorRect[0], last.scissorRect[1], last.scissorRect[2], last.scissorRect[3]};
    else
    {
        if (const uint32_t held = rects != nullptr ? SlotsHolding(state.scissorLights, rects) : 0u)
        {
            const int* remembered = state.scissorRects[std::countr_zero(held)];
            rect = GfxDisplayRect{remembered[0], remembered[1], remembered[2], remembered[3]};
        }
        else
        {
            rect = LightRectInPixels(rects[eye], viewport);
            const int slot = state.nextScissor;
            state.nextScissor = (state.nextScissor + 1) % LightPassState::kRememberedScissors;
            state.scissorLights[slot] = rects;
            int* remembered = state.scissorRects[slot];
            remembered[0] = rect.x;
            remembered[1] = rect.y;
            remembered[2] = rect.width;
            remembered[3] = rect.height;
        }
        last.scissorLight = rects;
        last.scissorEpoch = state.scissorEpoch;
        last.scissorRect[0] = rect.x;
        last.scissorRect[1] = rect.y;
        last.scissorRect[2] = rect.width;
        last.scissorRect[3] = rect.height;
    }
    device.SetScissorRect(rect);
    return rect;
}

void EnableLightScissor(bool enable, const GfxDisplayRect& rect, GfxDevice& device)
{
    if (enable)
        device.SetScissorRect(rect);
    else
        device.DisableScissor();
}
