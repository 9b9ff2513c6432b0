#pragma once
// The lightmap and light-mask bindings of the forward and deferred loops: lightmap keywords and
// the built-in lightmap textures of a node's lightmap indices, the decode vectors on a property
// sheet, the occlusion-mask selector and the shadow-mask texture of a light. Each marks the
// device's built-in constants dirty before it writes them. Main thread (the current device).
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector4.h"

class ShaderKeywordSet;
class ShaderPropertySheet;
struct SharedLightValues;

// One lightmap's textures (0: none).
struct LightmapTextures
{
    TextureID color;
    TextureID direction;
    TextureID shadowMask;
};

// The lightmaps a scene draws with: the baked entries, the realtime ones, whether the baked ones
// are directional and their mode, and whether the realtime ones have directionality.
struct LightmapBindingData
{
    const LightmapTextures* lightmaps = nullptr;
    int lightmapCount = 0;
    const LightmapTextures* dynamicLightmaps = nullptr;
    int dynamicLightmapCount = 0;
    bool directional = false;
    int32_t lightmapsMode = 0;
    bool dynamicDirectionality = false;
};

// A node's lightmap indices: static in the low 16 bits, dynamic in the high; 0xFFFE and 0xFFFF
// are none.
void SetLightmapBindings(const LightmapBindingData& data, uint32_t lightmapIndices, ShaderKeywordSet& keywords, bool keywordsOnly);
void SetLightmapDecodeValues(const Vector4f& lightmapDecode, const Vector4f& dynamicLightmapDecode, ShaderPropertySheet& sheet);
void SetOcclusionMaskSelector(bool shadowMixing, const SharedLightValues& light, ShaderKeywordSet& keywords);
void SetShadowMaskTexture(bool useShadowMask, const LightmapBindingData& data, uint32_t lightmapIndex, ShaderKeywordSet& keywords, bool setKeyword);
void SetLightShadowMaskBindings(bool shadowMixing, const SharedLightValues& light, const LightmapBindingData& data, uint32_t lightmapIndices,
                                ShaderKeywordSet& keywords);
// The current quality level's "softVegetation".
bool IsSoftVegetationEnabled();
