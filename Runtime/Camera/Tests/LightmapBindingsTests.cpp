// The lightmap and light-mask keywords a node's lightmap indices and a light's baking give.
#include "Runtime/Camera/LightmapBindings.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// The keywords of the set among the lightmap ones, in this order.
std::string LightmapKeywords(const ShaderKeywordSet& keywords)
{
    // The result follows the order of the list below and not the order of enabling, so the
    // expected strings in the tables have to name the keywords in that order.
    std::string names;
    for (const char* name : {"LIGHTMAP_ON", "DIRLIGHTMAP_COMBINED", "DYNAMICLIGHTMAP_ON", "LIGHTMAP_SHADOW_MIXING", "SHADOWS_SHADOWMASK"})
        if (keywords.IsEnabled(GetShaderKeywordIndex(name)))
            names += names.empty() ? name : std::string(" ") + name;
    return names;
}
}

TEST(LightmapBindings, LightmapIndicesSetTheLightmapKeywords)
{
    // The low half of indices is the baked index and the high half the realtime one. 0xFFFF and
    // 0xFFFE both mean no lightmap, so 0xFFFEFFFE gives no keyword, while 0x0001FFFF has a
    // realtime index alone. The directional keyword needs some lightmap, the directional flag and
    // a mode other than 2, as the two rows with 0xFFFF0003 show.
    const struct
    {
        uint32_t indices;
        bool directional;
        int32_t mode;
        const char* keywords;
    } cases[] = {
        {0xFFFFFFFFu, true, 0, ""},
        {0xFFFEFFFEu, true, 0, ""},
        {0xFFFF0000u, false, 0, "LIGHTMAP_ON"},
        {0xFFFF0003u, true, 0, "LIGHTMAP_ON DIRLIGHTMAP_COMBINED"},
        {0xFFFF0003u, true, 2, "LIGHTMAP_ON"},
        {0x0001FFFFu, true, 0, "DIRLIGHTMAP_COMBINED DYNAMICLIGHTMAP_ON"},
        {0x00010002u, false, 0, "LIGHTMAP_ON DYNAMICLIGHTMAP_ON"},
    };
    for (const auto& c : cases)
    {
        LightmapBindingData data;
        data.directional = c.directional;
        data.lightmapsMode = c.mode;
        ShaderKeywordSet keywords;
        // Both keywords start enabled so that the rows without them prove they are switched off.
        // From an empty set, a binding that never disabled anything would pass those rows too.
        keywords.Enable(GetShaderKeywordIndex("DIRLIGHTMAP_COMBINED"));
        keywords.Enable(GetShaderKeywordIndex("LIGHTMAP_ON"));
        // Indices past the (empty) tables bind the empty entry: the keywords alone change.
        SetLightmapBindings(data, c.indices, keywords, false);
        EXPECT_EQ(LightmapKeywords(keywords), c.keywords) << std::hex << c.indices;
    }
}

TEST(LightmapBindings, ALightsBakingChoosesTheShadowMaskKeywords)
{
    // The shadowMixing switch matters for the mixed light in mode 2, where it adds
    // LIGHTMAP_SHADOW_MIXING to the mask keyword. Mixed mode 1 and a baked light get that keyword
    // with the switch off, and mode 0 gets nothing with it on. The area light gets it although
    // isBaked is false, so its type decides before the baking output.
    const struct
    {
        const char* what;
        int32_t type;
        bool isBaked;
        int32_t bakeType;
        int32_t mixedMode;
        bool shadowMixing;
        const char* keywords;
    } cases[] = {
        {"realtime", 2, false, 4, 2, true, ""},
        {"mixed shadow mask", 2, true, 1, 2, true, "LIGHTMAP_SHADOW_MIXING SHADOWS_SHADOWMASK"},
        {"mixed shadow mask without mixing", 2, true, 1, 2, false, "SHADOWS_SHADOWMASK"},
        {"mixed subtractive", 2, true, 1, 1, false, "LIGHTMAP_SHADOW_MIXING"},
        {"mixed indirect only", 2, true, 1, 0, true, ""},
        {"baked", 0, true, 2, 2, false, "LIGHTMAP_SHADOW_MIXING"},
        {"area", 3, false, 4, 2, false, "LIGHTMAP_SHADOW_MIXING"},
    };
    for (const auto& c : cases)
    {
        SharedLightValues light;
        light.m_Type = c.type;
        light.m_BakingOutput.isBaked = c.isBaked ? 1 : 0;
        light.m_BakingOutput.lightmapBakeMode.lightmapBakeType = c.bakeType;
        light.m_BakingOutput.lightmapBakeMode.mixedLightingMode = c.mixedMode;
        ShaderKeywordSet keywords;
        // Starts enabled, so that the rows without it show the call clearing a keyword left by an
        // earlier light.
        keywords.Enable(GetShaderKeywordIndex("SHADOWS_SHADOWMASK"));
        SetOcclusionMaskSelector(c.shadowMixing, light, keywords);
        EXPECT_EQ(LightmapKeywords(keywords), c.keywords) << c.what;

        // The texture step's keyword follows its own switch.
        ShaderKeywordSet texture;
        SetShadowMaskTexture(true, LightmapBindingData(), 0, texture, true);
        EXPECT_EQ(LightmapKeywords(texture), "SHADOWS_SHADOWMASK");
        // Uses the set the call above filled, so the keyword has to be removed and not merely left
        // out.
        SetShadowMaskTexture(false, LightmapBindingData(), 0, texture, true);
        EXPECT_EQ(LightmapKeywords(texture), "");
    }
}
