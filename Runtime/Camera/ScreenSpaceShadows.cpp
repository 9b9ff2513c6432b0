#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Shaders/Tessik/SubShader.h"

bool DeviceSupportsScreenSpaceShadows()
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    return caps.hasScreenSpaceShadowDepthTexture && caps.hasScreenSpaceShadowCompare && caps.hasScreenSpaceShadowTarget;
}

bool ScreenSpaceShadowsPossible(bool hasShadows, int32_t qualityShadows, float qualityShadowDistance)
{
    return hasShadows && DeviceSupportsScreenSpaceShadows() && qualityShadows != 0 && qualityShadowDistance > 0.0f;
}

bool ScreenSpaceShadowCollectorAvailable(int32_t slotMode, const Material* collector)
{
    if (slotMode != 0 && collector != nullptr)
        return true;
    LogMessageOnce("Screenspace cascaded shadow map support is disabled in graphics settings", kLog);
    return false;
}

bool SoftShadowsEnabled(bool hasShadows, bool hasSoftShadows, int32_t qualityShadows, float qualityShadowDistance)
{
    return hasShadows && hasSoftShadows && !GraphicsCaps::Instance().disableScreenSpaceShadows && qualityShadows > 1 && qualityShadowDistance > 0.0f;
}

void SetShadowKeywords(ShaderKeywordSet& keywords, int32_t lightType, int32_t shadowType, int32_t shadowProjection, bool screenSpace, bool softEnabled)
{
    auto set = [&keywords](int keyword, bool on) {
        if (on)
            keywords.Enable(keyword);
        else
            keywords.Disable(keyword);
    };
    set(kShaderKeywordShadowsSoft, shadowType == 2 && softEnabled);
    set(kShaderKeywordShadowsSplitSpheres, shadowProjection == 1 && shadowType != 0 && lightType == 1);
    set(kShaderKeywordShadowsScreen, screenSpace);
    set(kShaderKeywordShadowsCube, !screenSpace && lightType == 2);
    set(kShaderKeywordShadowsDepth, !screenSpace && lightType != 2);
}

void ClearShadowKeywords(ShaderKeywordSet& keywords)
{
    for (int keyword = kShaderKeywordShadowsDepth; keyword <= kShaderKeywordShadowsSingleCascade; ++keyword)
        keywords.Disable(keyword);
}

int ChooseScreenSpaceShadowPass(const Tessik::SubShader& subShader, bool soft, bool inverseProjection)
{
    const ShaderTagID filter = GetShaderTagID("ShadowmapFilter");
    auto find = [&](const char* value) { return subShader.FindPassWithTagValue(filter, GetShaderTagID(value)); };
    int pass = -1;
    if (soft && inverseProjection)
    {
        pass = find("PCF_SOFT_FORCE_INV_PROJECTION_IN_PS");
        if (pass < 0)
            pass = find("PCF_SOFT");
    }
    else if (soft)
        pass = find("PCF_SOFT");
    else if (inverseProjection)
        pass = find("HardShadow_FORCE_INV_PROJECTION_IN_PS");
    return pass >= 0 ? pass : 0;
}
