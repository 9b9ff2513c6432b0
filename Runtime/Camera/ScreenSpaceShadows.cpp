/*
 * Collects a directional light's shadow map into a screen-sized mask and chooses the keywords and
 * the pass for it. RenderScreenSpaceShadows is the main path: it gets the collector material, sets
 * the keywords for reading the raw shadow map, draws one full-screen quad between the light's
 * before and after commands, then switches the same keyword set over to sampling the mask. Between
 * calls only the collector's instance ID is remembered, and graphics clean-up resets it.
 */
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Shaders/Tessik/SubShader.h"

namespace
{
// Light events around the screen-space mask.
constexpr int kLightEventBeforeScreenspaceMask = 2;
constexpr int kLightEventAfterScreenspaceMask = 3;
constexpr int kQuadTopology = 2;
// The built-in shader type number of the screen-space shadow collector.
constexpr int kScreenSpaceShadowsBuiltinShader = 3;
constexpr uint32_t kFullFragmentProgramsBit = 1u << 7;

// By instance ID: the material may be destroyed behind the cache's back (a scene unload).
int32_t s_CollectorID = 0;

void CleanupCollector(void*)
{
    // The material itself is not destroyed here; with ID 0 the next request starts without an
    // earlier collector.
    s_CollectorID = 0;
}
InitCleanupRegistry::Node s_CollectorNode;
RegisterInitCleanup s_CollectorRegistration(s_CollectorNode, nullptr, &CleanupCollector, 0);

void RunLightCommands(const CommandBufferEventArray* commands, int lightEvent)
{
    if (commands != nullptr)
        commands->ExecuteCommandBuffers(lightEvent, 0xFFFFFFFFu, GetGlobalShaderContext());
}

void ReleaseShadowMap(RenderTexture* shadowMap)
{
    if (shadowMap != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(shadowMap);
}
}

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
    // A quality value of 1 still gives shadows, but hard ones: ScreenSpaceShadowsPossible accepts
    // it and this test doesn't.
    return hasShadows && hasSoftShadows && !GraphicsCaps::Instance().disableScreenSpaceShadows && qualityShadows > 1 && qualityShadowDistance > 0.0f;
}

void SetShadowKeywords(ShaderKeywordSet& keywords, int32_t lightType, int32_t shadowType, int32_t shadowProjection, bool screenSpace, bool softEnabled)
{
    // Writes both states, since the set may still hold what an earlier light left in it. A
    // collected directional light ends with screen on and cube and depth off; a point light (type
    // 2) that isn't collected gets cube alone of the three.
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
    // Relies on the shadow keywords having consecutive indices from depth to single cascade; one
    // numbered outside that range would stay on.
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
    // Hard shadows with a usual projection search for nothing, so they arrive with -1 and take
    // pass 0, as does a search that found no tag.
    return pass >= 0 ? pass : 0;
}

bool ScreenSpaceShadowsNeedInverseProjection(const Camera& camera)
{
    if (camera.IsProjectionMatrixImplicit())
        return false;
    const Matrix4x4f projection = camera.GetProjectionMatrix();
    // An explicit perspective matrix with the last row 0, 0, -1, 0 gives true, an orthographic one
    // ending in 0, 0, 0, 1 false. The comparison is exact, so even a tiny deviation counts as not
    // affine.
    return projection.Get(3, 0) != 0.0f || projection.Get(3, 1) != 0.0f || projection.Get(3, 2) != 0.0f || projection.Get(3, 3) != 1.0f;
}

Material* GetScreenSpaceShadowCollector()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& slot = settings->GetBuiltinShaderSettings(kScreenSpaceShadowsBuiltinShader);
    if (slot.m_Mode == 0)
        return nullptr;
    Shader* shader = dynamic_pptr_cast<Shader>(Object::IDToPointer(slot.m_Shader.GetInstanceID()));
    if (shader == nullptr)
        return nullptr;
    // The stored ID is resolved on each call, so a collector destroyed since the last one comes
    // back as null instead of a dangling pointer. The material that results is remembered by ID
    // again below.
    Material* collector = dynamic_pptr_cast<Material>(Object::IDToPointer(s_CollectorID));
    GetBuiltinShaderMaterial(shader, collector, 1);
    s_CollectorID = collector != nullptr ? collector->GetInstanceID() : 0;
    return collector;
}

RenderTexture* RenderScreenSpaceShadows(Camera& camera, const CommandBufferEventArray* lightCommands, RenderTexture* shadowMap,
                                        int32_t shadowType, int32_t shadowProjection, ShaderContext& passContext,
                                        uint32_t renderTextureFlags)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const int32_t slotMode = settings != nullptr ? settings->GetBuiltinShaderSettings(kScreenSpaceShadowsBuiltinShader).m_Mode : 0;
    Material* collector = GetScreenSpaceShadowCollector();
    if (!ScreenSpaceShadowCollectorAvailable(slotMode, collector))
    {
        // The shadow map is this function's to release from the start, so an early return gives it
        // back too.
        ReleaseShadowMap(shadowMap);
        return nullptr;
    }

    ShaderKeywordSet& keywords = passContext.m_Keywords;
    for (int keyword = kShaderKeywordShadowsDepth; keyword <= kShaderKeywordShadowsSplitSpheres; ++keyword)
        keywords.Disable(keyword);
    // The collector reads the shadow map itself, so it runs with the depth keyword; the screen
    // keyword is for the lit passes and comes on only after the quad is drawn.
    keywords.Enable(kShaderKeywordShadowsDepth);
    if (shadowType != 0 && shadowProjection == 1)
        keywords.Enable(kShaderKeywordShadowsSplitSpheres);

    RenderTexture* result = GetRenderBufferManager().GetTempBuffer(-1, -1, 0, kRTFormatARGB32, 1, renderTextureFlags, 1, 0);
    if (result == nullptr)
    {
        ReleaseShadowMap(shadowMap);
        return nullptr;
    }
    result->SetName("Screenspace ShadowMap");
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(result);
    device.Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 1.0f, 0.0f), 1.0f, 0);

    SavedDeviceMatrices saved;
    saved.Save(device);
    LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
    collector->SetTexture(FastPropertyName(FastPropertyName::Make("_ShadowMapTexture")), shadowMap);

    RunLightCommands(lightCommands, kLightEventBeforeScreenspaceMask);

    const BuildSettings* build = FindBuildSettings();
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int32_t qualityShadows = quality != nullptr ? quality->GetCurrent().shadows : 0;
    const float qualityDistance = quality != nullptr ? quality->GetCurrentShadowDistance() : 0.0f;
    // Light, build, quality level and shader caps must all agree on soft filtering. If one says
    // no, or the build or quality settings are absent, the choice falls to the hard passes.
    const bool soft = shadowType == 2 && build != nullptr &&
                      SoftShadowsEnabled(build->hasShadows, build->hasSoftShadows, qualityShadows, qualityDistance) &&
                      (GraphicsCaps::Instance().shaderCapsFlags & kFullFragmentProgramsBit) != 0;
    Shader* shader = collector->GetShader();
    const Tessik::SubShader* subShader = shader != nullptr && shader->GetRuntimeShader() != nullptr
                                             ? shader->GetRuntimeShader()->GetActiveSubShader()
                                             : nullptr;
    const int pass = subShader != nullptr ? ChooseScreenSpaceShadowPass(*subShader, soft, ScreenSpaceShadowsNeedInverseProjection(camera)) : 0;
    // Set after the keywords and the shadow map texture, so that the pass is bound with both in
    // place. On a negative result the quad is skipped below.
    const int channels = collector->SetPassWithShader(pass, passContext, shader != nullptr ? shader->GetActiveSubShaderIndex() : 0);

    // The far plane's corners in the camera's view space, looking along +z: each pixel's ray
    // scaled by its linear depth lands on the surface the camera depth texture holds.
    const float farDistance = camera.GetProjectionFar();
    const Matrix4x4f worldToCamera = camera.GetWorldToCameraMatrix();
    const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    Vector3f rays[4];
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f world = camera.ViewportToWorld(Vector3f(corners[i][0], corners[i][1], farDistance));
        Vector3f view = worldToCamera.MultiplyPoint3(world);
        // View space looks along -z, so a far corner at z = -1000 becomes 1000, and a pixel of
        // linear depth 0.25 on that ray lands at z = 250.
        view.z = -view.z;
        rays[i] = view;
    }
    Matrix4x4f ortho;
    // Maps 0 to 1 onto the whole target, so the viewport corners serve as quad positions too. This
    // comes after the light's commands, so matrices they changed don't move the quad.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    if (channels >= 0)
    {
        device.ImmediateBegin(kQuadTopology, uint32_t(channels));
        // Corner i and ray i belong together: the rays are interpolated across the quad, so
        // another pairing would rebuild wrong positions.
        for (int i = 0; i < 4; ++i)
        {
            device.ImmediateTexCoord(0, corners[i][0], corners[i][1], 0.0f);
            device.ImmediateTexCoord(1, rays[i].x, rays[i].y, rays[i].z);
            device.ImmediateVertex(corners[i][0], corners[i][1], 0.1f);
        }
        device.ImmediateEnd();
    }
    saved.Restore();
    // Released only now, since the quad samples it: once back in the pool, the texture can be
    // handed out again.
    ReleaseShadowMap(shadowMap);

    // Light type 1 stands for the directional light being collected: screen goes on, and the depth
    // keyword set for the collector goes off. Split spheres stays on if it was enabled above.
    SetShadowKeywords(keywords, 1, shadowType, shadowProjection, true, shadowType == 2);
    RunLightCommands(lightCommands, kLightEventAfterScreenspaceMask);
    return result;
}
