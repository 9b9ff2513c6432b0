/*
 * Translates a node's packed lightmap indices and a light's baking output into shader keywords and
 * into the device's built-in textures and vectors. Keywords go into the caller's set, while
 * textures and the mask selector go to the current device and are skipped when there is none. The
 * per-light entry point sets the selector and the shadow-mask keywords first and then binds the
 * mask texture without touching the keywords again.
 */
#include "Runtime/Camera/LightmapBindings.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"

namespace
{
constexpr uint16_t kNoLightmapIndex = 0xFFFF;
constexpr uint16_t kNoLightmapIndexToo = 0xFFFE;
// Bake types and mixed-lighting modes of a light's baking output.
constexpr int32_t kBakeTypeMixed = 1;
constexpr int32_t kBakeTypeBaked = 2;
constexpr int32_t kMixedLightingSubtractive = 1;
constexpr int32_t kMixedLightingShadowmask = 2;
constexpr int32_t kLightTypeArea = 3;
// The lightmaps mode that keeps directional lightmaps apart.
constexpr int32_t kLightmapsModeSeparate = 2;

// Takes one 16-bit half, so the packed word has to be split before the test.
bool IsNone(uint16_t index)
{
    return index == kNoLightmapIndex || index == kNoLightmapIndexToo;
}

void SetKeyword(ShaderKeywordSet& keywords, const char* name, bool on)
{
    // The off case is written too, because the set may still carry the keyword from an earlier
    // draw.
    const int index = GetShaderKeywordIndex(name);
    if (on)
        keywords.Enable(index);
    else
        keywords.Disable(index);
}

// The device's built-in texture of that name, the built-in constants marked dirty first.
void BindBuiltinTexture(const char* name, TextureID texture)
{
    if (!IsGfxDevice())
        return;
    // A name the built-in table does not know is skipped without a message.
    int index = -1;
    if (!FindBuiltinTexture(name, index))
        return;
    GfxDevice& device = GetGfxDevice();
    device.GetBuiltinParamValues().dirty = 1;
    device.SetBuiltinTextureDefault(index, texture, 2);
}

const LightmapTextures& Entry(const LightmapTextures* entries, int count, uint16_t index)
{
    // Static, so the returned reference stays valid after the call. An index at or past count gets
    // this entry of zero textures instead of a read beyond the table.
    static const LightmapTextures kEmpty{0, 0, 0};
    return index < count ? entries[index] : kEmpty;
}

bool IsMixedWith(const SharedLightValues& light, int32_t mode)
{
    const LightmapBakeMode& bake = light.m_BakingOutput.lightmapBakeMode;
    return light.m_BakingOutput.isBaked != 0 && bake.lightmapBakeType == kBakeTypeMixed && bake.mixedLightingMode == mode;
}
}

void SetLightmapBindings(const LightmapBindingData& data, uint32_t lightmapIndices, ShaderKeywordSet& keywords, bool keywordsOnly)
{
    // The word 0xFFFF0003, for example, means static lightmap 3 and no dynamic one.
    const uint16_t staticIndex = uint16_t(lightmapIndices & 0xFFFFu);
    const uint16_t dynamicIndex = uint16_t(lightmapIndices >> 16);
    SetKeyword(keywords, "DIRLIGHTMAP_COMBINED",
               !(IsNone(staticIndex) && IsNone(dynamicIndex)) && data.directional && data.lightmapsMode != kLightmapsModeSeparate);
    SetKeyword(keywords, "LIGHTMAP_ON", !IsNone(staticIndex));
    // With keywordsOnly the keywords above still change, but the textures stay as they were bound.
    if (!IsNone(staticIndex) && !keywordsOnly)
    {
        const LightmapTextures& entry = Entry(data.lightmaps, data.lightmapCount, staticIndex);
        BindBuiltinTexture("zelko_Lightmap", entry.color);
        BindBuiltinTexture("zelko_LightmapInd", entry.direction);
    }
    SetKeyword(keywords, "DYNAMICLIGHTMAP_ON", !IsNone(dynamicIndex));
    if (!IsNone(dynamicIndex) && !keywordsOnly)
    {
        const LightmapTextures& entry = Entry(data.dynamicLightmaps, data.dynamicLightmapCount, dynamicIndex);
        BindBuiltinTexture("zelko_DynamicLightmap", entry.color);
        if (data.dynamicDirectionality)
            BindBuiltinTexture("zelko_DynamicDirectionality", entry.direction);
    }
}

void SetLightmapDecodeValues(const Vector4f& lightmapDecode, const Vector4f& dynamicLightmapDecode, ShaderPropertySheet& sheet)
{
    static FastPropertyName s_Lightmap, s_Dynamic;
    // One index stands for both names, so the two must be initialised together.
    if (s_Lightmap.index == -1)
    {
        FastPropertyName::InitByName(s_Lightmap, "zelko_Lightmap_HDR");
        FastPropertyName::InitByName(s_Dynamic, "zelko_DynamicLightmap_HDR");
    }
    if (IsGfxDevice())
        GetGfxDevice().GetBuiltinParamValues().dirty = 1;
    sheet.SetVector(s_Lightmap, lightmapDecode, 0);
    sheet.SetVector(s_Dynamic, dynamicLightmapDecode, 0);
}

void SetOcclusionMaskSelector(bool shadowMixing, const SharedLightValues& light, ShaderKeywordSet& keywords)
{
    const int32_t channel = light.m_BakingOutput.occlusionMaskChannel;
    Vector4f selector(1.0f, 0.0f, 0.0f, 0.0f);
    // Channel 2 gives (0, 0, 1, 0); a channel outside 0 to 3 keeps the first one selected. The
    // write by index relies on the vector's four floats lying next to each other.
    if (channel >= 0 && channel < 4)
    {
        selector = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        (&selector.x)[channel] = 1.0f;
    }
    int index = -1;
    if (IsGfxDevice() && FindBuiltinVector("zelko_OcclusionMaskSelector", index))
    {
        BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
        values.dirty = 1;
        values.vectors[index] = selector;
    }
    // For these lights the caller decides about shadow mixing; for the others below it follows
    // from the baking output.
    if (IsMixedWith(light, kMixedLightingShadowmask))
    {
        SetKeyword(keywords, "SHADOWS_SHADOWMASK", true);
        SetKeyword(keywords, "LIGHTMAP_SHADOW_MIXING", shadowMixing);
        return;
    }
    SetKeyword(keywords, "SHADOWS_SHADOWMASK", false);
    const LightmapBakeMode& bake = light.m_BakingOutput.lightmapBakeMode;
    const bool baked = light.m_BakingOutput.isBaked != 0 && bake.lightmapBakeType == kBakeTypeBaked;
    // On for exactly the lights for which GetLightmapState returns a non-zero value.
    SetKeyword(keywords, "LIGHTMAP_SHADOW_MIXING", baked || light.m_Type == kLightTypeArea || IsMixedWith(light, kMixedLightingSubtractive));
}

void SetShadowMaskTexture(bool useShadowMask, const LightmapBindingData& data, uint32_t lightmapIndex, ShaderKeywordSet& keywords, bool setKeyword)
{
    const uint16_t index = uint16_t(lightmapIndex & 0xFFFFu);
    TextureID texture = 0;
    if (useShadowMask && !IsNone(index))
        texture = Entry(data.lightmaps, data.lightmapCount, index).shadowMask;
    // Reached when no mask is wanted, the node has no static lightmap, or its entry holds no mask.
    // White then replaces whatever mask an earlier light bound; before the built-in textures
    // exist, 0 is bound.
    if (texture == 0 && BuiltinTextures::IsCreated())
        texture = TextureID(BuiltinTextures::White()->GetTextureID());
    BindBuiltinTexture("zelko_ShadowMask", texture);
    if (setKeyword)
        SetKeyword(keywords, "SHADOWS_SHADOWMASK", useShadowMask);
}

void SetLightShadowMaskBindings(bool shadowMixing, const SharedLightValues& light, const LightmapBindingData& data, uint32_t lightmapIndices,
                                ShaderKeywordSet& keywords)
{
    SetOcclusionMaskSelector(shadowMixing, light, keywords);
    // Only the static half of the word counts, since the mask belongs to a baked entry. The
    // keyword stays as the selector call set it, hence the false below.
    const bool useShadowMask = !IsNone(uint16_t(lightmapIndices & 0xFFFFu)) && IsMixedWith(light, kMixedLightingShadowmask);
    SetShadowMaskTexture(useShadowMask, data, lightmapIndices, keywords, false);
}

bool IsSoftVegetationEnabled()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Counts as off while no quality settings exist.
    return quality != nullptr && quality->GetCurrent().softVegetation;
}
