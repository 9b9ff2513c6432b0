// A camera's render: the pre- and post-render messages, the frozen renderer scene, the depth
// textures, the targets, viewport, matrices and per-camera constants, the loop run, the post
// layers and the GUI layer, and a script's render of one camera with the device state kept.
#include "Runtime/Camera/Camera.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/Camera/CameraStackRenderingState.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/DepthReplacementPasses.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Billboard/BillboardRenderer.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/TextFormatting.h"


namespace
{
// One hook for the whole process, null until SetRenderedHook stores one. FinishRender calls it
// near the end of a camera's render loop, so a hook set while a camera is inside its loop already
// sees that camera.
Camera::RenderedHook s_RenderedHook = nullptr;
}

namespace
{
// Both messages go out through SendToGameObject and are left out when the render carries
// kRenderFlagNoScriptMessages. The first is sent before the depth textures are drawn, the second
// right after the loop, while the loop's context still exists.
MessageDefinition kPreRenderMessage("OnPreRender", kMessageSendToScripts | kMessageDontSendToDisabled);
MessageDefinition kPostRenderMessage("OnPostRender", kMessageSendToScripts | kMessageDontSendToDisabled);

// A reciprocal that takes 0 as 1, so a camera with a zero clip distance keeps finite constants.
float SafeReciprocal(float value)
{
    // Only an exact zero is replaced; a tiny value still gives a huge reciprocal. With a near
    // plane of 0 and a far plane of 1000, SetupRender gets a far-to-near ratio of 1000 * 1 = 1000
    // instead of infinity.
    return value != 0.0f ? 1.0f / value : 1.0f;
}

// The builtin slots a camera's setup writes (-1 for a name the tables lack). The names sit at
// fixed indices, and the setup runs several times a camera render, twice after the last draw:
// the slots are found once instead of by twenty name searches each time.
struct CameraBuiltinSlots
{
    int worldSpaceCameraPos = -1;
    int projectionParams = -1;
    int screenParams = -1;
    int zBufferParams = -1;
    int orthoParams = -1;
    int clipPlanes[kPlaneFrustumNum] = {};
    int stereoEyeIndex = -1;
    int halfStereoSeparation = -1;
    int worldToCamera = -1;
    int cameraToWorld = -1;
    int cameraProjection = -1;
    int cameraInvProjection = -1;
};

const CameraBuiltinSlots& GetCameraBuiltinSlots()
{
    // A name the tables lack leaves its slot at -1.
    static const CameraBuiltinSlots s_Slots = [] {
        // Runs on the first call only, since a function's static is initialised once, and the
        // language makes concurrent first calls wait for it. The tables must therefore know the
        // names before the first camera setup.
        CameraBuiltinSlots slots;
        FindBuiltinVector("_WorldSpaceCameraPos", slots.worldSpaceCameraPos);
        FindBuiltinVector("_ProjectionParams", slots.projectionParams);
        FindBuiltinVector("_ScreenParams", slots.screenParams);
        FindBuiltinVector("_ZBufferParams", slots.zBufferParams);
        FindBuiltinVector("zelko_OrthoParams", slots.orthoParams);
        for (int i = 0; i < kPlaneFrustumNum; ++i)
        {
            // The member's empty initialiser fills this array with 0, which is a valid slot, so
            // the mark for a missing name has to be set here. Without it, a missing plane name
            // would make SetupRender overwrite vector slot 0.
            slots.clipPlanes[i] = -1;
            // The joined name is a temporary string that lives until the end of this statement, so
            // the pointer holds for the lookup but must not be kept beyond it.
            FindBuiltinVector(("zelko_CameraWorldClipPlanes" + std::to_string(i)).c_str(), slots.clipPlanes[i]);
        }
        FindBuiltinVector("zelko_StereoEyeIndex", slots.stereoEyeIndex);
        FindBuiltinVector("zelko_HalfStereoSeparation", slots.halfStereoSeparation);
        FindBuiltinMatrix("zelko_WorldToCamera", slots.worldToCamera);
        FindBuiltinMatrix("zelko_CameraToWorld", slots.cameraToWorld);
        FindBuiltinMatrix("zelko_CameraProjection", slots.cameraProjection);
        FindBuiltinMatrix("zelko_CameraInvProjection", slots.cameraInvProjection);
        return slots;
    }();
    return s_Slots;
}

void SetBuiltinVector(GfxDevice& device, int slot, const Vector4f& value)
{
    // Slot -1 marks a name that the tables lack, and indexing the vector array with it would write
    // before its start. The value goes straight into the device's parameter array, while matrices
    // go through a device call.
    if (slot >= 0)
        device.GetBuiltinParamValues().vectors[slot] = value;
}

void SetBuiltinMatrix(GfxDevice& device, int slot, const Matrix4x4f& value)
{
    if (slot >= 0)
        device.SetBuiltinMatrixParam(slot, value);
}

bool IsKeywordEnabled(const ShaderContext& context, const char* name)
{
    // A keyword that the registry does not know has a negative index and counts as off, so callers
    // need no check of their own.
    const int index = GetShaderKeywordIndex(name);
    return index >= 0 && context.m_Keywords.IsEnabled(index);
}

void SetKeyword(ShaderContext& context, const char* name, bool enabled)
{
    // An unknown keyword is ignored without a message. The change lasts in the context until
    // another call undoes it, which is why callers that need a keyword for one pass switch it back
    // themselves.
    const int index = GetShaderKeywordIndex(name);
    if (index < 0)
        return;
    if (enabled)
        context.m_Keywords.Enable(index);
    else
        context.m_Keywords.Disable(index);
}

// Where the camera draws on its current target: the whole of a stack's intermediate texture
// (which holds only the camera's rect), else the camera's pixel rect.
Rectf CurrentTargetViewportRect(const Camera& camera)
{
    // A camera with the pixel rect (960, 0, 960, 1080) that draws into a 960x1080 intermediate
    // texture gets (0, 0, 960, 1080); using its own rect there would put the image outside the
    // texture. The camera's own target texture does not count as intermediate, even inside a
    // stack, because it holds the full target area.
    RenderTexture* current = camera.GetCurrentTargetTexture();
    const CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraStack();
    const bool intermediate = current != nullptr && current != camera.GetTargetTexture() && stack != nullptr &&
                              stack->GetTargetMode() == CameraStackRenderingState::kTargetIntermediate;
    return intermediate ? Rectf(0.0f, 0.0f, float(current->GetWidth()), float(current->GetHeight())) : camera.GetScreenViewportRect();
}

// Invokes one of the managed camera delegates once the script manager has built the core class
// cache; the render never builds the cache itself.
void InvokeManagedCameraDelegate(ScriptingMethodPtr CoreScriptingClasses::*member, Camera& camera)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfBuilt();
    if (core == nullptr || core->*member == nullptr)
        return;
    ScriptingInvocation invocation(core->*member);
    invocation.AddObject(GetOrCreateScriptingWrapper(&camera));
    // Nothing here reads this slot after the call, so the render goes on to its next step whatever
    // the handler did.
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void SendToGameObject(Camera& camera, const MessageDefinition& message)
{
    if (camera.GetGameObjectPtr() == nullptr)
        return;
    MessageData data;
    camera.GetGameObject().SendMessage(message, data);
}

const char* CameraName(const Camera& camera)
{
    // The result feeds the %s of the error formats, so a camera without a game object must give an
    // empty string and not null.
    return camera.GetGameObjectPtr() != nullptr ? camera.GetGameObject().GetName() : "";
}

bool IsAffine(const Matrix4x4f& m)
{
    // Reads the bottom row, as Get takes the row first. A projection with the row (0, 0, 0, 1)
    // keeps w at 1 and so has no perspective divide, as in an orthographic one. The comparison is
    // exact: a custom matrix that is off by a rounding error counts as perspective.
    return m.Get(3, 0) == 0.0f && m.Get(3, 1) == 0.0f && m.Get(3, 2) == 0.0f && m.Get(3, 3) == 1.0f;
}

bool IsHDRRenderTextureFormat(int format)
{
    return format == 2 || format == 9 || format == 11 || format == 12 || format == 14 || format == 15 || format == 22;
}

// A temporary texture of the camera's pixel size under a name, or null when the pool gives none.
RenderTexture* TakeCameraTexture(const Camera& camera, int depthFormat, int colorFormat, const char* name)
{
    // A camera whose rect has shrunk to nothing still asks for a 1x1 texture. The caller owns the
    // result and must hand it back to the pool; for the textures kept in the camera's members
    // ReleaseTemporaryTextures does this.
    const int width = std::max(camera.GetPixelWidth(), 1), height = std::max(camera.GetPixelHeight(), 1);
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(width, height, depthFormat, colorFormat, 0, 0, 1, 0);
    if (texture != nullptr)
        texture->SetName(name);
    return texture;
}

void BindGlobalTexture(const char* name, const char* lastName, RenderTexture* texture)
{
    // Writes to the global context's sheet, so the binding outlives the pass and is seen by later
    // draws. The second name is optional and receives the same texture.
    ShaderPropertySheet& sheet = GetGlobalShaderContext().m_Properties;
    sheet.SetTexture(TexturePropertyName(FastPropertyName(FastPropertyName::Make(name))), texture);
    if (lastName != nullptr)
        sheet.SetTexture(TexturePropertyName(FastPropertyName(FastPropertyName::Make(lastName))), texture);
}

// Each renderer type with visible renderers and a will-render callback hears of them once.
void RunWillRenderCallbacks(Camera& camera, CullResults& results)
{
    // One view, built from the camera's current matrix, serves all renderer types. The callbacks
    // receive the cull result's own array and not a copy of it.
    CameraViewData view;
    CameraViewData::FromCamera(view, camera, camera.GetWorldToCameraMatrix());
    for (int type = 0; type < int(kRendererTypeCount); ++type)
    {
        dynamic_array<BaseRenderer*>& renderers = results.willRenderRenderersPerType[type];
        if (!renderers.empty())
            GetGlobalCallbacks().rendererTypeCallbacks[type].Invoke(renderers.data(), int(renderers.size()), &view);
    }
}

// The keyword of a stereo render flag, or null for none.
const char* StereoKeyword(uint32_t renderFlags)
{
    if ((renderFlags & Camera::kRenderFlagStereoSinglePass) != 0)
        return "ZELKO_SINGLE_PASS_STEREO";
    if ((renderFlags & Camera::kRenderFlagStereoInstancing) != 0)
        return "STEREO_INSTANCING_ON";
    if ((renderFlags & Camera::kRenderFlagStereoMultiview) != 0)
        return "STEREO_MULTIVIEW_ON";
    return nullptr;
}

int StereoMode(uint32_t renderFlags)
{
    // The flags are tested in the same order as in StereoKeyword, so the device mode and the
    // shader keyword agree even when several flags are set: single pass wins over instancing, and
    // instancing over multiview. A new mode has to be added to both functions at the same place.
    if ((renderFlags & Camera::kRenderFlagStereoSinglePass) != 0)
        return kSinglePassStereoSideBySide;
    if ((renderFlags & Camera::kRenderFlagStereoInstancing) != 0)
        return kSinglePassStereoInstancing;
    if ((renderFlags & Camera::kRenderFlagStereoMultiview) != 0)
        return kSinglePassStereoMultiview;
    return kSinglePassStereoNone;
}

constexpr const char* kCubemapStereoKeyword = "STEREO_CUBEMAP_RENDER_ON";

// A visible directional light casts shadows (directional lights are the first range).
bool HasShadowedDirectionalLight(const CullResults& results)
{
    const ActiveLights& lights = results.visibleLights;
    // The count is capped by the length of the list, so a count of 2 with one light in the list
    // looks at one light and does not read past the end.
    const int32_t directional = int32_t(std::min<uint64_t>(lights.numDirLights, lights.lights.size()));
    for (int32_t i = 0; i < directional; ++i)
        if (const SharedLightData* light = lights.lights[i].lightData; light != nullptr && light->m_Shadows.m_Type != 0)
            return true;
    return false;
}

constexpr int kScreenSpaceShadowsBuiltinShader = 3;
constexpr int kDepthNormalsBuiltinShader = 4;

// The collector of screen-space shadows can run for the current tier: cascaded shadow maps on
// for the tier and the collector's slot enabled, with shadows built, possible on the device and on
// in the quality level.
bool ScreenSpaceShadowsOnForTier()
{
    // The settings objects are tested for null before use, and a missing one means no.
    // RenderDepthTextures uses the answer to decide whether a forward camera needs a depth texture
    // that nobody asked for.
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr || !settings->GetTierSettings(GraphicsCaps::Instance().graphicsTier).useCascadedShadowMaps ||
        settings->GetBuiltinShaderSettings(kScreenSpaceShadowsBuiltinShader).m_Mode == 0)
        return false;
    const BuildSettings* build = FindBuildSettings();
    const QualitySettings* quality = GetQualitySettingsPtr();
    return build != nullptr && quality != nullptr &&
           ScreenSpaceShadowsPossible(build->hasShadows, quality->GetCurrent().shadows, quality->GetCurrentShadowDistance());
}

// What a script render puts back: the viewport and scissor, the active texture, sRGB write, the
// render manager's camera and stack, the device's three matrices and the two depth globals.
struct CameraRenderStateSnapshot
{
    GfxDisplayRect viewport;
    GfxDisplayRect scissor;
    bool scissorEnabled = false;
    int32_t activeTexture = 0;
    bool sRGBWrite = false;
    Camera* currentCamera = nullptr;
    CameraStackRenderingState* currentStack = nullptr;
    SavedDeviceMatrices matrices;
    Tessik::TextureBinding depthTexture{};
    Tessik::TextureBinding depthNormalsTexture{};
    bool hasDepthTexture = false;
    bool hasDepthNormalsTexture = false;

    void Save(GfxDevice& device)
    {
        viewport = device.GetViewport();
        scissor = device.GetScissorRect();
        scissorEnabled = device.IsScissorEnabled();
        RenderTexture* active = RenderTexture::GetActive();
        // The texture is remembered by instance ID and not by pointer, because scripts run during
        // the render and may destroy it. Restore then looks the ID up again instead of using a
        // dangling pointer; 0 stands for no active texture.
        activeTexture = active != nullptr ? active->GetInstanceID() : 0;
        sRGBWrite = device.GetSRGBWrite();
        RenderManager& manager = GetRenderManager();
        currentCamera = manager.GetCurrentCamera();
        currentStack = manager.GetCurrentCameraStack();
        matrices.Save(device);
        const ShaderPropertySheet& sheet = GetGlobalShaderContext().m_Properties;
        if (const Tessik::TextureBinding* binding = sheet.FindTextureBinding(FastPropertyName(FastPropertyName::Make("_CameraDepthTexture"))))
        {
            depthTexture = *binding;
            // The flag tells a saved record from an empty one, so Restore writes a binding back
            // only if there was one when the state was saved.
            hasDepthTexture = true;
        }
        if (const Tessik::TextureBinding* binding =
                sheet.FindTextureBinding(FastPropertyName(FastPropertyName::Make("_CameraDepthNormalsTexture"))))
        {
            depthNormalsTexture = *binding;
            hasDepthNormalsTexture = true;
        }
    }

    void Restore(GfxDevice& device, ShaderContext& context)
    {
        // The order matters. The camera and its stack come first, because SetupRender reads the
        // current stack and writes the view, the projection and the per-camera constants of the
        // outer camera. The active texture, sRGB write, viewport and scissor follow, and the three
        // saved matrices come last so that they replace what SetupRender has just set.
        RenderManager& manager = GetRenderManager();
        manager.SetCurrentCamera(currentCamera);
        manager.SetCurrentCameraStack(currentStack);
        // An outer camera gets its constants rebuilt, not copied back, since the snapshot does not
        // hold them. Flags of 0 keep SetupRender from binding targets or setting the viewport,
        // which the lines below restore themselves.
        if (Camera* camera = manager.GetCurrentCamera())
            camera->SetupRender(context, camera->GetRenderMatrices(), 0);
        RenderTexture::SetActive(dynamic_pptr_cast<RenderTexture>(Object::IDToPointer(activeTexture)));
        device.SetSRGBWrite(sRGBWrite);
        device.SetViewport(viewport);
        if (scissorEnabled)
            device.SetScissorRect(scissor);
        else
            device.DisableScissor();
        matrices.Restore();
        ShaderPropertySheet& sheet = context.m_Properties;
        if (hasDepthTexture)
            sheet.SetTextureRecord(FastPropertyName(FastPropertyName::Make("_CameraDepthTexture")), depthTexture);
        if (hasDepthNormalsTexture)
            sheet.SetTextureRecord(FastPropertyName(FastPropertyName::Make("_CameraDepthNormalsTexture")), depthNormalsTexture);
    }
};
}

// ---- perform functions -------------------------------------------------------------------------

void Camera::DefaultPerformRenderFunction::Perform(Camera& camera, int renderingPath, CullResults& results)
{
    // Needs the loop context that SetupRenderLoopContext creates, so it has to be reached through
    // RenderWithPerformFunction, which also releases that context afterwards.
    RunRenderLoop(camera.GetRenderLoop(), renderingPath, results, camera.GetShadowMapCache(), false);
}

Camera::PerformRenderFunction& Camera::GetDefaultPerformRenderFunction()
{
    // Stateless, so one instance serves every render for the process's life.
    static DefaultPerformRenderFunction s_Default;
    return s_Default;
}

// ---- the render --------------------------------------------------------------------------------

void Camera::Render(CullResults& results, ShaderContext& context, uint32_t renderFlags, PerCameraCallback callback)
{
    // Null matrices make RenderInternal take the camera's own view and projection, read only after
    // the pre-render scripts have run, so a script's change to them still counts.
    RenderInternal(results, context, nullptr, renderFlags, GetDefaultPerformRenderFunction(), callback);
}

// The current target changes as the render proceeds: the camera's own target while the depth
// textures are made, then the stack's current target for the loop, then whatever texture the image
// effects return, and at last the camera's own target again for the GUI layer. Steps that draw or
// answer GetBuiltinRenderTexture read this member, so moving a step across one of these
// assignments changes where it draws.
void Camera::RenderInternal(CullResults& results, ShaderContext& context, const RenderMatrices* matrices, uint32_t renderFlags,
                            PerformRenderFunction& perform, PerCameraCallback callback)
{
    // Without a finished cull there is nothing valid to draw, so the call returns before any
    // message is sent or any state is changed.
    if (!IsValidToRender() || !results.cullingDone)
        return;
    if (!EnterRender("Attempting to render from camera '%s' that is currently being used to render. Create a copy of the camera "
                     "(Camera.CopyFrom) if you wish to do this."))
        return;

    if ((renderFlags & kRenderFlagNoScriptMessages) == 0)
    {
        RendererScene& scene = GetRendererScene();
        // The cull results hold plain pointers to renderers, so the scene must not add or remove
        // any while scripts run between the cull and the draw. The lock is lifted as soon as the
        // pre-render callbacks are done.
        scene.SetPreventAddRemove(true);
        const uint32_t hideFlags = GetHideFlags();
        SetHideFlags(hideFlags | kHideFlagRendering);
        RenderTexture* const target = m_CurrentTargetTexture;
        SendToGameObject(*this, kPreRenderMessage);
        // A script may give the camera another target in its pre-render message. The viewport was
        // meant for the old target, so it is set again from the camera's rect before the delegate
        // runs.
        if (m_CurrentTargetTexture != target)
            SetViewportFromRect(GetScreenViewportRect());
        InvokeManagedCameraDelegate(&CoreScriptingClasses::camera_FireOnPreRender, *this);
        // The rendering bit is taken away only if it was clear before this render. The flags are
        // read afresh instead of restored from the saved value, so other bits that a script
        // changed in its callback survive.
        if ((hideFlags & kHideFlagRendering) == 0)
            SetHideFlags(GetHideFlags() & ~kHideFlagRendering);
        scene.SetPreventAddRemove(false);
    }
    // The callbacks above may have left the camera unfit to render, so the earlier check no longer
    // holds.
    if (!IsValidToRender())
    {
        ErrorStringObject(Format("After executing OnPreRender callback, Camera '%s' is no longer valid to use for rendering.", CameraName(*this)).c_str(),
                          GetInstanceID());
        // EnterRender has set this flag, so an early exit has to clear it; otherwise each later
        // render of the camera would be refused as already running.
        m_IsRendering = false;
        return;
    }

    RunWillRenderCallbacks(*this, results);
    PrepareSceneForRendering();

    m_CurrentTargetTexture = GetTargetTexture();
    results.GetSharedRendererScene();
    RenderDepthTextures(results, renderFlags);
    if (IsKeywordEnabled(context, kCubemapStereoKeyword))
        RenderODSWorldTexture(context, results);

    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraStack();
    // The depth passes have bound textures of their own, so the loop's target is chosen only now.
    // SetupRender then writes the constants again for it, and binds it only when the flags include
    // kRenderFlagSetViewport.
    m_CurrentTargetTexture = stack != nullptr ? stack->GetCurrentTarget() : GetTargetTexture();
    SetupRender(context, matrices != nullptr ? *matrices : GetRenderMatrices(), renderFlags);
    RenderWithPerformFunction(results, renderFlags, perform);

    // A disabled camera that is rendered without the explicit flag gets the loop alone: no flares,
    // image effects, GUI layer or final command buffers. The state is read once here, so both
    // blocks below make the same choice even if a callback toggles the camera in between.
    const bool explicitOrEnabled = (renderFlags & kRenderFlagExplicitRender) != 0 || GetEnabled();
    if (explicitOrEnabled)
    {
        BeginStereoRendering(context, renderFlags);
        // Flares, the caller's callback and the render-object calls are left out when the cull
        // used a replacement shader; the image effects below still run.
        if (results.replacementShader == nullptr)
            RenderPostLayers(context, renderFlags, callback);
        RenderImageEffects(context, false);
        EndStereoRendering(context, renderFlags);
    }
    m_CurrentTargetTexture = GetTargetTexture();
    // Cleared before the GUI layer and the last command buffers, so from here on the camera no
    // longer counts as busy and EnterRender would accept it again.
    m_IsRendering = false;
    if (explicitOrEnabled)
    {
        if ((renderFlags & kRenderFlagNoScriptMessages) == 0)
        {
            BeginStereoRendering(context, renderFlags);
            RenderGUILayer(context, renderFlags);
            EndStereoRendering(context, renderFlags);
        }
        InvokeCommandBuffers(kCameraEventAfterEverything);
    }
    results.SyncFences();
    // Has to stay last: the command buffers after everything can still ask GetBuiltinRenderTexture
    // for the depth textures, and those would be null once released. A disabled camera passes here
    // too.
    ReleaseTemporaryTextures();
}

bool Camera::EnterRender(const char* busyMessageFormat)
{
    // On a camera that is already rendering, the check reports the caller's message with the
    // camera's name and gives back false. This stops a script from rendering a camera from inside
    // that camera's own callbacks.
    ZELKO_FAIL_IF_OBJECT(m_IsRendering, false, GetInstanceID(), busyMessageFormat, CameraName(*this));
    GfxDevice& device = GetGfxDevice();
    // A frame opened here is not closed by this function. RenderFromScript and RenderToCubemap
    // open theirs before they get here, so they know whether they have to end it.
    if (!device.IsInsideFrame())
        device.BeginFrame();
    // Set before the callback below, so that a listener which tries to render the same camera is
    // refused instead of recursing. Each path that leaves the render must clear it.
    m_IsRendering = true;
    GetGlobalCallbacks().beforeCameraRender.Invoke(*this);
    return true;
}

void Camera::RenderWithPerformFunction(CullResults& results, uint32_t renderFlags, PerformRenderFunction& perform)
{
    if (!IsValidToRender())
        return;
    // The setup creates the loop context and FinishRender releases it, so the two must stay paired
    // around the perform call. The validity check stands before both, so that a camera that fails
    // it leaves no context behind.
    SetupRenderLoopContext(results, renderFlags);
    perform.Perform(*this, GetRenderingPath(), results);
    FinishRender(renderFlags);
}

void Camera::SetupRenderLoopContext(CullResults& results, uint32_t)
{
    CreateRenderLoopContext(*this, results.GetSharedRendererScene(), m_RenderLoop->context);
    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraStack();
    // Only the first camera of a stack has to bring in the old picture, and only if it does not
    // clear colour itself: a sky or solid-colour camera covers the copy anyway. Later cameras find
    // the earlier ones' result in the shared target.
    if (stack == nullptr || stack->GetFirstCamera() != this || (m_ClearFlags != kClearDepth && m_ClearFlags != kClearNothing))
        return;
    const int mode = stack->GetTargetMode();
    // In these two modes the function leaves before any copy, as there is no intermediate texture
    // to fill.
    if (mode == CameraStackRenderingState::kTargetStackTexture || mode == CameraStackRenderingState::kTargetBackBuffer)
        return;
    RenderTexture* intermediate = stack->GetCurrentTarget();
    if (intermediate == nullptr)
        return;
    CopyTargetIntoIntermediate(*intermediate, stack->GetFinalTargetTexture());
}

void Camera::CopyTargetIntoIntermediate(RenderTexture& intermediate, RenderTexture* finalTarget)
{
    // The first camera keeps what the final target holds under its rect: copy it into the
    // intermediate texture the stack draws into.
    const Rectf rect = RoundRectToPixels(GetScreenViewportRect());
    GfxDevice& device = GetGfxDevice();
    // A grab reads from the active target, so the final target must be active before either copy
    // below; null selects the back buffer.
    RenderTexture::SetActive(finalTarget);
    const int targetHeight = finalTarget != nullptr ? finalTarget->GetHeight() : int(GetRenderTargetSize().y);
    int y = int(rect.y);
    // Where texture rows start at the top, a rect measured from the bottom is turned over. With a
    // target height of 1080 and a rect at y 100 with height 300, the grab starts at 1080 - 100 -
    // 300 = 680. The back buffer keeps the unflipped value.
    if (finalTarget != nullptr && !GraphicsCaps::Instance().usesBottomLeftTextureOrigin)
        y = targetHeight - y - int(rect.height);
    // A grab copies between surfaces of one sample count only: the back buffer and a texture of
    // another count go through a single-sampled copy of the rect and a blit.
    if (finalTarget != nullptr && finalTarget->GetAntiAliasing() == intermediate.GetAntiAliasing())
    {
        if (intermediate.GetColorSurface() != nullptr)
            device.GrabIntoRenderTexture(intermediate.GetColorSurface(), int(rect.x), y, int(rect.width), int(rect.height));
    }
    else if (RenderTexture* copy = GetRenderBufferManager().GetTempBuffer(std::max(int(rect.width), 1), std::max(int(rect.height), 1), 0,
                                                                           intermediate.GetColorFormat(), 0, 0, 1, 0))
    {
        // The grab takes only the camera's rect, and the temporary has exactly that size, at least
        // 1x1, so the blit below can fill the whole intermediate texture with scale 1 and offset
        // 0. If the pool gives no texture, this branch is skipped and nothing is copied.
        if (copy->GetColorSurface() != nullptr)
            device.GrabIntoRenderTexture(copy->GetColorSurface(), int(rect.x), y, int(rect.width), int(rect.height));
        ImageFilters::Blit(GetGlobalShaderContext(), copy, &intermediate, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), 0);
        GetRenderBufferManager().ReleaseTempBuffer(copy);
    }
    // The grab needed the final target to be active, so the intermediate must be bound again
    // before the clear below and the loop's draws.
    RenderTexture::SetActive(&intermediate);
    // The copy brings over colour only, so a camera that clears nothing would test against
    // whatever depth the pooled texture held. A camera that clears depth does this in its own
    // ClearTarget.
    if (m_ClearFlags == kClearNothing)
        device.Clear(kGfxClearDepthStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
}

void Camera::FinishRender(uint32_t renderFlags)
{
    if ((renderFlags & kRenderFlagNoScriptMessages) == 0)
    {
        // Sent before the loop context is released, so the scripts run while that context still
        // exists.
        SendToGameObject(*this, kPostRenderMessage);
        InvokeManagedCameraDelegate(&CoreScriptingClasses::camera_FireOnPostRender, *this);
    }
    ReleaseRenderLoopContext(*m_RenderLoop);
    // Front-face winding is device state that would carry over to the next camera, so it goes back
    // to normal here.
    if (IsGfxDevice())
        GetGfxDevice().SetInvertFrontFace(false);
    // Runs for an enabled camera, or for a disabled one when the lowest flag bit is set.
    if (s_RenderedHook != nullptr && ((renderFlags & 1u) != 0 || GetEnabled()))
        s_RenderedHook(*this);
    Shader::ProcessQueuedShaders();
}

void Camera::SetRenderedHook(RenderedHook hook)
{
    // There is one slot: a new hook replaces the old one, and null turns the call off.
    s_RenderedHook = hook;
}

// ---- targets, matrices and constants ------------------------------------------------------------

Camera::RenderMatrices Camera::GetRenderMatrices() const
{
    RenderMatrices matrices;
    matrices.worldToCamera = GetWorldToCameraMatrix();
    matrices.projection = GetProjectionMatrix();
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    // The position is the translation column of the camera-to-world matrix and is not read from
    // the Transform, so a camera whose view matrix was set by hand, as for a cube face, reports a
    // position that belongs to its matrices.
    matrices.position = Vector3f(cameraToWorld.Get(0, 3), cameraToWorld.Get(1, 3), cameraToWorld.Get(2, 3));
    matrices.stereoSeparation = m_StereoSeparation;
    return matrices;
}

void Camera::SetActiveTargets()
{
    // The first match wins: the current target texture, then buffers set one by one, then the back
    // buffer. A texture therefore hides any separately set buffers.
    if (m_CurrentTargetTexture != nullptr)
    {
        RenderTexture::SetActive(m_CurrentTargetTexture);
        return;
    }
    if (m_TargetColorBufferCount > 0 || m_TargetDepthBuffer != nullptr)
    {
        GfxDevice& device = GetGfxDevice();
        RenderSurfaceBase* colors[kMaxTargetBuffers];
        // At least one colour slot is bound. A camera with only a depth buffer set has a count of
        // 0, so the loop runs once and puts the back buffer's colour surface in slot 0; a null
        // entry among the set buffers falls back in the same way.
        const int count = std::max(m_TargetColorBufferCount, 1);
        for (int i = 0; i < count; ++i)
            colors[i] = i < m_TargetColorBufferCount && m_TargetColorBuffers[i] != nullptr ? m_TargetColorBuffers[i] : device.GetBackBufferColorSurface();
        RenderSurfaceBase* depth = m_TargetDepthBuffer != nullptr ? m_TargetDepthBuffer : device.GetBackBufferDepthSurface();
        RenderTexture::SetActiveMRT(count, colors, depth, m_TargetOriginatingTextures[0], 0, -1, 0, 0);
        return;
    }
    RenderTexture::SetBackBufferActive();
}

// Safe to repeat: each call rewrites the matrices and constants from its arguments and the
// camera's members, so callers run it after every change of target. It reads the current target
// for the HDR keyword, so that member must be set first.
void Camera::SetupRender(ShaderContext& context, const RenderMatrices& matrices, uint32_t renderFlags)
{
    GfxDevice& device = GetGfxDevice();
    SetKeyword(context, "ZELKO_HDR_ON", m_CurrentTargetTexture != nullptr && IsHDRRenderTextureFormat(m_CurrentTargetTexture->GetColorFormat()));

    // The depth and replacement passes pass 0 here, because they have already bound a texture of
    // their own and this block would swap it for the camera's target.
    if ((renderFlags & kRenderFlagSetViewport) != 0)
    {
        SetActiveTargets();
        SetViewportFromRect(CurrentTargetViewportRect(*this));
    }

    device.SetProjectionMatrix(matrices.projection);
    device.SetViewMatrix(matrices.worldToCamera);

    const CameraBuiltinSlots& slots = GetCameraBuiltinSlots();
    const float nearPlane = GetProjectionNear(), farPlane = GetProjectionFar();
    const Rectf pixels = GetScreenViewportRect();
    SetBuiltinVector(device, slots.worldSpaceCameraPos, Vector4f(matrices.position.x, matrices.position.y, matrices.position.z, 0.0f));
    // Multiplying by this on the left negates the view's z, so a point at z -5 in the device's
    // view space has z 5 in the matrices given to shaders. The device itself keeps the unflipped
    // view set above.
    Matrix4x4f flipZ;
    flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f worldToCamera;
    MultiplyMatrices4x4(flipZ, matrices.worldToCamera, worldToCamera);
    Matrix4x4f cameraToWorld, inverseProjection;
    // A view or projection that cannot be inverted, such as a custom matrix with a zero scale,
    // falls back to identity, so shaders do not receive undefined values.
    if (!Matrix4x4f::Invert(worldToCamera, cameraToWorld))
        cameraToWorld = Matrix4x4f::identity;
    if (!Matrix4x4f::Invert(matrices.projection, inverseProjection))
        inverseProjection = Matrix4x4f::identity;
    SetBuiltinMatrix(device, slots.worldToCamera, worldToCamera);
    SetBuiltinMatrix(device, slots.cameraToWorld, cameraToWorld);
    SetBuiltinMatrix(device, slots.cameraProjection, matrices.projection);
    SetBuiltinMatrix(device, slots.cameraInvProjection, inverseProjection);
    // The sign in x tells shaders whether the device flips the projection, so the projection must
    // be set on the device before this line. Near 0.3 and far 1000 without a flip give (1, 0.3,
    // 1000, 0.001).
    SetBuiltinVector(device, slots.projectionParams,
                     Vector4f(device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, nearPlane, farPlane, SafeReciprocal(farPlane)));
    // For 1920x1080 pixels this gives about (1920, 1080, 1.00052, 1.00093), so a shader gets the
    // size of a pixel by subtracting 1. A zero width makes z equal to 2 instead of infinite.
    SetBuiltinVector(device, slots.screenParams,
                     Vector4f(pixels.width, pixels.height, 1.0f + SafeReciprocal(pixels.width), 1.0f + SafeReciprocal(pixels.height)));
    const float farOverNear = farPlane * SafeReciprocal(nearPlane);
    // The constants turn a depth d into 1/(x*d+y), the distance as a part of far, and 1/(z*d+w),
    // the distance itself. Near 0.5 and far 1000 give (-1999, 2000, -1.999, 2): d = 0 yields 0.5
    // and d = 1 yields 1000. With reversed depth they are (1999, 1, 1.999, 0.001), where d = 1
    // yields 0.5 and d = 0 yields 1000.
    if (GraphicsCaps::Instance().usesReversedDepth)
        SetBuiltinVector(device, slots.zBufferParams,
                         Vector4f(-1.0f + farOverNear, 1.0f, (-1.0f + farOverNear) * SafeReciprocal(farPlane), SafeReciprocal(farPlane)));
    else
        SetBuiltinVector(device, slots.zBufferParams,
                         Vector4f(1.0f - farOverNear, farOverNear, (1.0f - farOverNear) * SafeReciprocal(farPlane), SafeReciprocal(nearPlane)));
    // Holds the half width and half height of the orthographic view: size 5 at an aspect of 2
    // gives (10, 5, 0, w). The w comes from the matrix in use and not from the camera's
    // orthographic setting, so a projection passed in by a caller is judged as it is.
    SetBuiltinVector(device, slots.orthoParams,
                     Vector4f(m_OrthographicSize * GetAspect(), m_OrthographicSize, 0.0f, IsAffine(matrices.projection) ? 1.0f : 0.0f));

    Matrix4x4f viewProjection;
    // Both matrices are read back from the device, so the planes fit what the device was given.
    // This must follow the two set calls above.
    MultiplyMatrices4x4(device.GetProjectionMatrix(), device.GetViewMatrix(), viewProjection);
    // A planar reflection renders through a mirrored view: its clip planes are those of the view
    // taken after the "_Reflection" matrix.
    const ShaderPropertySheet& global = GetGlobalShaderContext().m_Properties;
    const int reflection = global.FindPropertyInRange(FastPropertyName(FastPropertyName::Make("_Reflection")), kShaderPropMatrix);
    if (reflection >= 0)
    {
        const Matrix4x4f reflectionMatrix(global.GetValuePtr(reflection));
        // The product is written into viewProjection, so the old value is copied first to keep an
        // input from being overwritten during the multiplication. The reflection stands on the
        // right and thus applies to world positions before the view.
        const Matrix4x4f unreflected = viewProjection;
        MultiplyMatrices4x4(unreflected, reflectionMatrix, viewProjection);
    }
    Plane planes[kPlaneFrustumNum];
    ExtractFrustumPlanes(viewProjection, planes);
    for (int i = 0; i < kPlaneFrustumNum; ++i)
        SetBuiltinVector(device, slots.clipPlanes[i], Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance));

    if (IsKeywordEnabled(context, kCubemapStereoKeyword))
    {
        // An eye index of 0 means the left eye, and so does a missing slot. A separation of 0.064
        // gives -0.032 for the left eye and 0.032 for the right. RenderToCubemap writes the index
        // before it renders a face.
        const bool leftEye = slots.stereoEyeIndex < 0 || device.GetBuiltinParamValues().vectors[slots.stereoEyeIndex].x == 0.0f;
        const float half = matrices.stereoSeparation * 0.5f;
        SetBuiltinVector(device, slots.halfStereoSeparation, Vector4f(leftEye ? -half : half, 0.0f, 0.0f, 0.0f));
    }

    const QualitySettings* quality = GetQualitySettingsPtr();
    SetBillboardParams(context.m_Keywords, device.GetBuiltinParamValues(), quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition,
                       matrices.worldToCamera, matrices.position);
}

void Camera::ClearTarget(bool colorOnly)
{
    GfxDevice& device = GetGfxDevice();
    uint32_t clearBits = 0;
    ColorRGBAf color = m_BackGroundColor;
    switch (m_ClearFlags)
    {
        // The sky covers the colour later in the loop, so only depth and stencil are cleared (to
        // a black colour where the device must clear its colour anyway); without a sky the camera
        // clears like a solid-colour one.
        case kClearSkybox:
            if (GetSkyboxMaterial() != nullptr)
            {
                color = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
                clearBits = GraphicsCaps::Instance().forceColorClearWithSkybox ? kGfxClearColor | kGfxClearDepthStencil : kGfxClearDepthStencil;
                break;
            }
            [[fallthrough]];
        case kClearSolidColor: clearBits = kGfxClearColor | kGfxClearDepthStencil; break;
        case kClearDepth: clearBits = kGfxClearDepthStencil; break;
        default: clearBits = 0; break;
    }
    // Drops depth and stencil from whatever the flags chose. A depth-clearing camera then clears
    // nothing, and a sky camera clears colour only on devices that force it.
    if (colorOnly)
        clearBits &= kGfxClearColor;
    // With sRGB write on, the device encodes what is written, so the background colour is first
    // made linear to come out as it was picked. Alpha is not encoded and stays as it is.
    if (device.GetSRGBWrite())
        color = ColorRGBAf(ShaderPropertySheet::GammaToLinear(color.r), ShaderPropertySheet::GammaToLinear(color.g),
                           ShaderPropertySheet::GammaToLinear(color.b), color.a);
    // The scissor confines the clear to the camera's own area, so a split-screen camera leaves its
    // neighbours' pixels alone. It is switched off again below even when nothing was cleared, so
    // the following draws are not clipped by it.
    const Rectf rect = RoundRectToPixels(CurrentTargetViewportRect(*this));
    device.SetScissorRect(GfxDisplayRect{int(rect.x), int(rect.y), int(rect.width), int(rect.height)});
    if (clearBits != 0)
        GraphicsHelper::ClearTarget(clearBits, color, 1.0f, 0, GetGlobalShaderContext());
    device.DisableScissor();
}

// ---- depth textures -----------------------------------------------------------------------------

void Camera::RenderDepthTextures(CullResults& results, uint32_t)
{
    ShaderContext& context = GetGlobalShaderContext();
    // The keyword lives in the global context and may still be on from the camera before, so it
    // starts off here and is turned on again only if this camera qualifies.
    SetKeyword(context, "SOFTPARTICLES_ON", false);
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool softParticles = !m_Orthographic && quality != nullptr && quality->GetCurrent().softParticles;
    const int path = GetRenderingPath();
    const bool deferred = IsDeferredRenderingPath(path);
    // A deferred camera gets the keyword without asking for a depth texture here. A forward camera
    // has to wait until it is known below that depth will be drawn.
    if (deferred && softParticles)
        SetKeyword(context, "SOFTPARTICLES_ON", true);

    bool depth = (m_DepthTextureMode & 1u) != 0;
    bool depthNormals = (m_DepthTextureMode & 2u) != 0;
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    if (deferred)
    {
        // A deferred path draws a separate depth texture only where its own depth buffer cannot be
        // sampled, and it overrides what the camera's depth mode asked for.
        depth = !caps.hasSampleableDepthBuffer;
        depthNormals = false;
    }
    else if (GetReplacementShader() == nullptr && ScreenSpaceShadowsOnForTier() && HasShadowedDirectionalLight(results) &&
             AreShadowsRenderedWithDistance())
    {
        // Collecting screen-space shadows reads scene depth, so a forward camera with a visible
        // shadow-casting directional light draws the texture even if its mode does not ask for it.
        // A camera with a replacement shader does not take this path.
        depth = true;
    }
    if ((!depth && !depthNormals) || !caps.hasDepthTextures || !IsValidToRender())
        return;
    if (softParticles && depth)
        SetKeyword(context, "SOFTPARTICLES_ON", true);
    if (depth)
    {
        // An earlier texture goes back to the pool before a new one is taken, since overwriting
        // the pointer would leave nobody to release it.
        if (m_DepthTexture != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(m_DepthTexture);
        m_DepthTexture = TakeCameraTexture(*this, 2, kRTFormatDepth, "Camera DepthTexture");
        if (m_DepthTexture != nullptr)
        {
            RenderTexture::SetActive(m_DepthTexture);
            GetGfxDevice().Clear(kGfxClearColor | kGfxClearDepthStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
            // Flags of 0 keep the depth texture bound. The call is needed even though the matrices
            // may be unchanged, because the command buffers and the pass below rely on this
            // camera's constants.
            SetupRender(context, GetRenderMatrices(), 0);
            InvokeCommandBuffers(kCameraEventBeforeDepthTexture);
            ReplacementShaderRecord replacement;
            replacement.shader = results.replacementShader;
            replacement.tag = results.replacementTag;
            RenderDepthPassForScene(results.GetSharedRendererScene(), replacement, false, context);
            // Bound after the pass, when its content is complete, and before the event below, so
            // that command buffers attached there can already sample it.
            BindGlobalTexture("_CameraDepthTexture", "_LastCameraDepthTexture", m_DepthTexture);
            InvokeCommandBuffers(kCameraEventAfterDepthTexture);
        }
    }
    if (depthNormals)
    {
        if (m_DepthNormalsTexture != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(m_DepthNormalsTexture);
        m_DepthNormalsTexture = TakeCameraTexture(*this, 0, 2, "Camera DepthNormalsTexture");
        if (m_DepthNormalsTexture != nullptr)
            RenderWithReplacement(context, results, *m_DepthNormalsTexture, GetBuiltinSlotShader(kDepthNormalsBuiltinShader),
                                  ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), kCameraEventBeforeDepthNormalsTexture, kCameraEventAfterDepthNormalsTexture,
                                  "_CameraDepthNormalsTexture", "_LastCameraDepthNormalsTexture");
    }
}

void Camera::RenderWithReplacement(ShaderContext& context, CullResults& results, RenderTexture& texture, Shader* shader, const ColorRGBAf& clearColor,
                                   int beforeEvent, int afterEvent, const char* name, const char* lastName)
{
    // The texture has to be active before the clear, and SetupRender gets 0 so that it stays
    // active. The caller keeps ownership of the texture, which must live on after this call
    // because the global binding refers to it.
    RenderTexture::SetActive(&texture);
    GetGfxDevice().Clear(kGfxClearColor | kGfxClearDepthStencil, clearColor, 1.0f, 0);
    SetupRender(context, GetRenderMatrices(), 0);
    InvokeCommandBuffers(beforeEvent);
    RenderReplacementPassForScene(results.GetSharedRendererScene(), shader, "RenderType", context);
    BindGlobalTexture(name, lastName, &texture);
    InvokeCommandBuffers(afterEvent);
}

void Camera::ReleaseTemporaryTextures()
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    // The pointers are cleared even when the pool no longer exists, so no later call can reach a
    // texture through them. With a pool, each texture is returned once, and the second call in a
    // row finds nulls and does nothing.
    for (RenderTexture** texture : {&m_DepthTexture, &m_DepthNormalsTexture, &m_ODSWorldTexture})
    {
        if (*texture != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(*texture);
        *texture = nullptr;
    }
    if (pool != nullptr)
        m_ShadowMapCache->Clear(*pool);
}

void Camera::RenderODSWorldTexture(ShaderContext& context, CullResults& results)
{
    // Looked up once per camera render; without it the stock diffuse shader stands in.
    Shader* shader = ScriptMapper::LookupShader("Hidden/Internal-ODSWorldTexture");
    if (shader == nullptr)
    {
        ErrorStringObject("Unable to find ODSWorldTexture shader", GetInstanceID());
        shader = ScriptMapper::LookupShader("Diffuse");
    }
    if (m_ODSWorldTexture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(m_ODSWorldTexture);
    m_ODSWorldTexture = TakeCameraTexture(*this, 2, 11, "Camera ODSWorldTexture");
    if (m_ODSWorldTexture == nullptr)
        return;
    // This pass raises the same two events as the depth-normals pass, so command buffers attached
    // to them run here too, and a camera that draws both textures runs them twice. No second
    // global name is bound.
    RenderWithReplacement(context, results, *m_ODSWorldTexture, shader, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), kCameraEventBeforeDepthNormalsTexture,
                          kCameraEventAfterDepthNormalsTexture, "_CameraODSWorldTexture", nullptr);
}

// ---- layers and events ---------------------------------------------------------------------------

void Camera::RenderImageEffects(ShaderContext& context, bool opaqueOnly)
{
    // An omni-directional stereo capture's eye offset stays out of the effects' passes.
    const bool cubemapStereo = IsKeywordEnabled(context, kCubemapStereoKeyword);
    if (cubemapStereo)
        SetKeyword(context, kCubemapStereoKeyword, false);
    InvokeCommandBuffers(opaqueOnly ? kCameraEventBeforeOpaqueImageFilters : kCameraEventBeforeImageFilters);
    // The filters give back the texture that now holds the picture, and this becomes the current
    // target. SetupRender must follow with the viewport flag, so that the command buffers below
    // and the draws after them land in that texture with the right viewport.
    m_CurrentTargetTexture = RunImageFilters(opaqueOnly);
    SetupRender(context, GetRenderMatrices(), kRenderFlagSetViewport);
    InvokeCommandBuffers(opaqueOnly ? kCameraEventAfterOpaqueImageFilters : kCameraEventAfterImageFilters);
    if (cubemapStereo)
        SetKeyword(context, kCubemapStereoKeyword, true);
}

void Camera::BeginStereoRendering(ShaderContext& context, uint32_t renderFlags)
{
    // Without a stereo flag both this and EndStereoRendering do nothing. The pair must get the
    // same flags: other flags at the end would leave the device mode or the keyword of the first
    // call switched on.
    const char* keyword = StereoKeyword(renderFlags);
    if (keyword == nullptr)
        return;
    GetGfxDevice().SetSinglePassStereoMode(StereoMode(renderFlags));
    SetKeyword(context, keyword, true);
}

void Camera::EndStereoRendering(ShaderContext& context, uint32_t renderFlags)
{
    const char* keyword = StereoKeyword(renderFlags);
    if (keyword == nullptr)
        return;
    GetGfxDevice().SetSinglePassStereoMode(kSinglePassStereoNone);
    SetKeyword(context, keyword, false);
}

void Camera::AddRenderCallback(RenderCallback callback, void* userData, int32_t kind)
{
    // A null callback is dropped, so the invoking loop can call entries without a check. The same
    // pair added twice is stored twice and runs twice.
    if (callback != nullptr)
        m_RenderCallbacks.push_back(RenderCallbackEntry{callback, userData, kind});
}

void Camera::RemoveRenderCallback(RenderCallback callback, void* userData)
{
    // Takes out every entry with this pair, whatever its kind, so one call undoes repeated adds.
    std::erase_if(m_RenderCallbacks, [&](const RenderCallbackEntry& entry) { return entry.callback == callback && entry.userData == userData; });
}

void Camera::RenderPostLayers(ShaderContext&, uint32_t, PerCameraCallback callback)
{
    InvokeCommandBuffers(kCameraEventBeforeHalosAndFlares);
    // The caller's callback draws between the first halo event and the flares, so its output lies
    // under the flares. The render-object calls come after the closing event.
    if (callback != nullptr)
        callback(*this);
    RenderFlaresOfLayer();
    InvokeCommandBuffers(kCameraEventAfterHalosAndFlares);
    GetRenderManager().InvokeOnRenderObject();
}

void Camera::RenderFlaresOfLayer()
{
    FlareLayer* layer = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<FlareLayer>() : nullptr;
    FlareManager* flares = GetFlareManagerPtr();
    if (layer == nullptr || !layer->GetEnabled() || flares == nullptr)
        return;
    // Without single-pass stereo one draw with the camera's own view is enough.
    if (GetSinglePassStereo() == 0 || !IsGfxDevice())
    {
        flares->RenderFlares(GetWorldToCameraMatrix());
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // The flares are drawn once per eye with that eye's view, masks 1 and 2, so each draw reaches
    // one eye only. The old mask is saved first and put back after the loop, as the next draws may
    // be meant for both eyes.
    const int eyeMask = device.GetStereoEyeMask();
    for (int eye = 0; eye < 2; ++eye)
    {
        device.SetStereoEyeMask(1 << eye);
        flares->RenderFlares(GetStereoViewMatrix(eye));
    }
    device.SetStereoEyeMask(eyeMask);
}

void Camera::RenderGUILayer(ShaderContext&, uint32_t)
{
    GUILayer* layer = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<GUILayer>() : nullptr;
    // A layer that is not registered with its manager is skipped.
    if (layer == nullptr || !layer->IsAddedToManager())
        return;
    Rectf rect = GetScreenViewportRect();
    // With this flag set on the camera, the GUI is laid out in the viewport the device has now and
    // not in the camera's rect, so an earlier step's viewport decides the result.
    if ((m_RenderFlags & kRenderFlagsUseDeviceViewport) != 0 && IsGfxDevice())
    {
        const GfxDisplayRect viewport = GetGfxDevice().GetViewport();
        rect = Rectf(float(viewport.x), float(viewport.y), float(viewport.width), float(viewport.height));
    }
    RenderGUIElementsForCamera(*layer, m_CullingMask.m_Bits, rect);
}

RenderTexture* Camera::GetBuiltinRenderTexture(int type) const
{
    // Types 1 to 4 are answered here, the last two being null when this render has not drawn that
    // texture. Other types inside the stack's range go to the current stack; a type out of range,
    // or no stack, gives null.
    switch (type)
    {
    case 1: return RenderTexture::GetActive(0);
    case 2: return m_CurrentTargetTexture;
    case 3: return m_DepthTexture;
    case 4: return m_DepthNormalsTexture;
    default: break;
    }
    if (type < 0 || type >= CameraStackRenderingState::kBuiltinTextureCount)
        return nullptr;
    RenderManager* manager = GetRenderManagerPtr();
    CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentCameraStack() : nullptr;
    return stack != nullptr ? stack->GetBuiltinTexture(type) : nullptr;
}

void Camera::InvokeCommandBuffers(int cameraEvent)
{
    if (cameraEvent < 0 || cameraEvent >= kCameraEventCount)
        return;
    // Three events also run the registered callbacks: event 16 those of kind 0, event 10 those of
    // kind 1 and event 17 those of kind 2. They run before the event's command buffers.
    const int kind = cameraEvent == 16 ? 0 : cameraEvent == 10 ? 1 : cameraEvent == 17 ? 2 : -1;
    if (kind >= 0 && !m_RenderCallbacks.empty())
    {
        // A copy: a callback may add or remove callbacks.
        const std::vector<RenderCallbackEntry> callbacks = m_RenderCallbacks;
        for (const RenderCallbackEntry& entry : callbacks)
            if (entry.kind == kind)
                entry.callback(*this, entry.userData);
    }
    m_RenderEvents.ExecuteCommandBuffers(cameraEvent, 0xFFFFFFFFu, GetGlobalShaderContext());
}

// ---- script rendering ----------------------------------------------------------------------------

void Camera::RenderFromScript(uint32_t renderFlags, Shader* replacementShader, const char* replacementTag, PerformRenderFunction& perform)
{
    // A nested call for the same camera returns without a message. This guard covers the whole
    // function, including the cull and the callbacks, and is wider than the flag that EnterRender
    // tests.
    if (m_IsRenderingFromScript || !IsGfxDevice())
        return;
    m_IsRenderingFromScript = true;
    PrepareSceneForRendering();
    if (m_CameraType != 4)
    {
        InvokeCanvasHooks();
        GetGlobalCallbacks().beforeScriptCameraRender.Invoke(*this);
    }

    GfxDevice& device = GetGfxDevice();
    ShaderContext& context = GetGlobalShaderContext();
    const bool keepState = (renderFlags & kRenderFlagDontRestoreState) == 0;
    // Taken before the scope below changes the render manager's camera and before anything is
    // drawn; a later save would record this render's own state.
    CameraRenderStateSnapshot snapshot;
    if (keepState)
        snapshot.Save(device);
    {
        SingleCameraRenderScope scope(*this);
        if (m_ImplicitAspect)
            ResetAspect();
        // Remembers whether the frame was opened here, since a script may call this in the middle
        // of a frame that belongs to someone else, and ending that one would break the outer
        // render.
        const bool openedFrame = !device.IsInsideFrame();
        if (openedFrame)
            device.BeginFrame();
        if (!device.IsValidState())
        {
            // This exit must clear the guard by hand, or the camera could not be rendered from
            // script again, and it must close a frame that was opened above.
            m_IsRenderingFromScript = false;
            if (openedFrame)
                device.EndFrame();
            return;
        }
        UpdateVelocity();
        if (IsScriptableRenderPipelineActive())
            StandaloneRender(context, renderFlags | kRenderFlagExplicitRender, nullptr, nullptr);
        else
        {
            CullResults results;
            // A null or empty tag becomes the ID 0, so both mean no tag.
            CullWithReplacement(replacementShader, replacementTag != nullptr && replacementTag[0] != 0 ? GetShaderTagID(replacementTag).id : 0,
                                results);
            // With a replacement shader the render also sends no script messages, and because
            // RenderInternal tests the same flag for it, it draws no GUI layer either. In both
            // cases the explicit flag makes a disabled camera render in full.
            const uint32_t flags =
                renderFlags | (replacementShader != nullptr ? kRenderFlagExplicitRender | kRenderFlagNoScriptMessages : kRenderFlagExplicitRender);
            RenderInternal(results, context, nullptr, flags, perform, nullptr);
            // Removes this camera's intermediate renderers after they were drawn, so they do not
            // show up again in its next render.
            IntermediateRendererManager::ClearIntermediateRenderers(GetInstanceID(), 0);
        }
        // Done while the frame is still open, because the restore sends device calls.
        if (keepState)
            snapshot.Restore(device, context);
        if (openedFrame)
            device.EndFrame();
    }
    m_IsRenderingFromScript = false;
}

bool Camera::RenderToCubemap(Texture* target, int faceMask, void* pipelineCallback, void* pipelineCallbackData, int supersampling, int eyeMode,
                             CubemapFaceCullCallback faceCallback, void* faceCallbackData)
{
    Object* object = target;
    Cubemap* cubemap = dynamic_pptr_cast<Cubemap>(object);
    // After the checks below exactly one of the two pointers is set, and the rest of the function
    // uses that to tell the kinds of target apart.
    RenderTexture* cubeTexture = cubemap == nullptr ? dynamic_pptr_cast<RenderTexture>(object) : nullptr;
    const char* name = CameraName(*this);
    if (cubemap == nullptr && cubeTexture == nullptr)
    {
        ErrorStringObject(Format("A valid cubemap texture or render texture must be provided for camera with name '%s'.", name).c_str(), GetInstanceID());
        return false;
    }
    if (cubeTexture != nullptr && cubeTexture->GetDimension() != kTexDimCUBE)
    {
        ErrorStringObject(Format("Render texture must be a cubemap for camera with name '%s'", name).c_str(), GetInstanceID());
        return false;
    }
    // The faces are written with ReadPixels, which needs the texture's data on the CPU side, so
    // the texture has to be readable and in a format the read-back supports. A render texture is
    // filled by a blit and needs neither.
    if (cubemap != nullptr && !cubemap->IsReadable())
    {
        ErrorStringObject(Format("Unable to render to cubemap for camera with name '%s'. Make sure it's marked as 'Readable'.", name).c_str(),
                          GetInstanceID());
        return false;
    }
    if (cubemap != nullptr && !IsReadPixelsFormatSupported(cubemap->GetTextureFormat(), GetGfxDeviceRenderer()))
    {
        ErrorStringObject(Format("Unsupported texture format while rendering to cubemap for camera with name '%s'. Needs to be RGBA32, ARGB32, "
                                 "RGB24, RGBAFloat or RGBAHalf.",
                                 name)
                              .c_str(),
                          GetInstanceID());
        return false;
    }
    if (!GraphicsCaps::Instance().hasRenderToCubemap || !IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    const bool openedFrame = !device.IsInsideFrame();
    if (openedFrame)
        device.BeginFrame();
    if (!device.IsValidState())
    {
        if (openedFrame)
            device.EndFrame();
        return false;
    }
    PrepareSceneForRendering();

    // Zero or a negative value means no supersampling. A factor of 2 on a 256-pixel face renders
    // at 512x512, and CopyIntoCubeFace brings it down again.
    const int factor = std::max(supersampling, 1);
    const int faceSize = cubemap != nullptr ? cubemap->GetDataWidth() : cubeTexture->GetWidth();
    const int renderFormat = cubemap != nullptr ? kRTFormatDefault : cubeTexture->GetColorFormat();
    RenderBufferManager& pool = GetRenderBufferManager();
    // One square texture serves all six faces in turn. For a render texture target it takes over
    // that target's format and sample count.
    RenderTexture* temporary =
        pool.GetTempBuffer(factor * faceSize, factor * faceSize, 2, renderFormat, 0, 0, cubemap != nullptr ? 1 : cubeTexture->GetAntiAliasing(), 0);
    if (temporary == nullptr)
    {
        ErrorStringObject(Format("Error while rendering to cubemap for camera with name '%s'. Failed to get temporary render texture.", name).c_str(),
                          GetInstanceID());
        if (openedFrame)
            device.EndFrame();
        return false;
    }

    ShaderContext& context = GetGlobalShaderContext();
    CameraRenderStateSnapshot snapshot;
    snapshot.Save(device);
    // SetTargetTexture below replaces the texture, the separate buffers and their count, so each
    // of these members is kept and later written back directly.
    const PPtr<RenderTexture> savedTargetReference = m_TargetTexture;
    RenderTexture* const savedTarget = m_CurrentTargetTexture;
    RenderSurfaceBase* savedColorBuffers[kMaxTargetBuffers];
    std::copy(std::begin(m_TargetColorBuffers), std::end(m_TargetColorBuffers), savedColorBuffers);
    RenderTexture* savedOriginating[kMaxTargetBuffers];
    std::copy(std::begin(m_TargetOriginatingTextures), std::end(m_TargetOriginatingTextures), savedOriginating);
    const int32_t savedColorBufferCount = m_TargetColorBufferCount;
    RenderSurfaceBase* const savedDepthBuffer = m_TargetDepthBuffer;
    SetTargetTexture(temporary);
    {
        SingleCameraRenderScope scope(*this);
        const int32_t savedPath = m_RenderingPath;
        const float savedFieldOfView = m_FieldOfView;
        const float savedAspect = m_Aspect;
        const bool savedImplicitAspect = m_ImplicitAspect;
        const int32_t savedType = m_CameraType;
        // A view of 90 degrees with an aspect of 1 covers exactly one cube face, so six of them
        // join without gaps. The members are written directly, so the projection has to be marked
        // dirty, both here and after they are put back.
        m_FieldOfView = 90.0f;
        m_Aspect = 1.0f;
        m_ImplicitAspect = false;
        MarkProjectionDirty();
        // Only paths 1 and 3 are kept as they are; any other setting is rendered with path 1 and
        // restored at the end.
        if (m_RenderingPath != 1 && m_RenderingPath != 3)
            m_RenderingPath = 1;
        const bool savedBackface = device.GetUserBackfaceFlip();
        device.SetUserBackfaceMode(true);
        if (cubeTexture != nullptr)
            RenderTexture::CreateIfNeeded(cubeTexture);
        if (m_StereoEnabled)
            m_CameraType = 1;

        const CameraBuiltinSlots& slots = GetCameraBuiltinSlots();
        Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
        // A camera without a transform renders from the origin without rotation.
        const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
        const Quaternionf rotation = transform != nullptr ? transform->GetRotation() : Quaternionf(0, 0, 0, 1);
        for (int face = 0; face < 6; ++face)
        {
            // Bit n selects face n, so a mask of 5 renders faces 0 and 2, and the others keep
            // their content.
            if ((faceMask & (1 << face)) == 0)
                continue;
            RenderTexture::SetActive(temporary);
            bool fullTransform = false;
            if (eyeMode == 0 || eyeMode == 1)
            {
                SetKeyword(context, kCubemapStereoKeyword, true);
                SetBuiltinVector(device, slots.stereoEyeIndex, Vector4f(float(eyeMode), 0.0f, 0.0f, 0.0f));
                fullTransform = true;
            }
            else
                fullTransform = IsKeywordEnabled(context, kCubemapStereoKeyword);
            Matrix4x4f view;
            // A plain cubemap is aligned to the world axes, so only the position counts and the
            // camera's rotation is ignored. A stereo capture needs the rotation as well, because
            // the eye offset depends on which way the camera faces.
            if (fullTransform)
                view.SetTRInverse(position, rotation);
            else
                view.SetTranslate(-position);
            Matrix4x4f faceView = CubeFaceRotation(face);
            // The face rotation stands on the left, so world positions are first moved into the
            // camera's frame and then turned towards the face.
            faceView *= view;
            SetWorldToCameraMatrix(faceView);

            CullResults results;
            results.pipelineCallback = pipelineCallback;
            results.pipelineCallbackData = pipelineCallbackData;
            const bool scriptable = IsScriptableRenderPipelineActive();
            if (!scriptable)
            {
                // Each face looks another way and needs a cull of its own, after the face's view
                // matrix has been set. The caller's callback sees the results before they are
                // drawn.
                CullWithReplacement(nullptr, 0, results);
                if (faceCallback != nullptr)
                    faceCallback(face, results, faceCallbackData);
            }
            UpdateVelocity();
            if (scriptable)
                StandaloneRender(context, kRenderFlagExplicitRender | kRenderFlagSetViewport, pipelineCallback, pipelineCallbackData);
            else
            {
                RenderInternal(results, context, nullptr, kRenderFlagExplicitRender | kRenderFlagSetViewport, GetDefaultPerformRenderFunction(), nullptr);
                IntermediateRendererManager::ClearIntermediateRenderers(GetInstanceID(), 0);
            }
            if (eyeMode != 2)
                SetKeyword(context, kCubemapStereoKeyword, false);
            // Must come before the next face, which draws into the same temporary texture.
            CopyIntoCubeFace(temporary, cubemap, cubeTexture, face, factor, faceSize, renderFormat, name);
        }

        m_CameraType = savedType;
        // Drops the last face's view, so the camera follows its transform again.
        ResetWorldToCameraMatrix();
        m_RenderingPath = savedPath;
        m_FieldOfView = savedFieldOfView;
        m_Aspect = savedAspect;
        m_ImplicitAspect = savedImplicitAspect;
        MarkProjectionDirty();
        m_TargetTexture = savedTargetReference;
        m_CurrentTargetTexture = savedTarget;
        std::copy(std::begin(savedColorBuffers), std::end(savedColorBuffers), m_TargetColorBuffers);
        std::copy(std::begin(savedOriginating), std::end(savedOriginating), m_TargetOriginatingTextures);
        m_TargetColorBufferCount = savedColorBufferCount;
        m_TargetDepthBuffer = savedDepthBuffer;
        // The camera's own members are back before this call because it may run SetupRender on
        // this very camera, which reads its projection and its target.
        snapshot.Restore(device, context);
        device.SetUserBackfaceMode(savedBackface);
        // Released after the restore, which takes the texture off the active target. Until then
        // the pool could hand out a texture that is still bound.
        pool.ReleaseTempBuffer(temporary);
        // ReadPixels has changed only the cubemap's CPU data, so one upload after the last face
        // makes all of them visible to the GPU.
        if (cubemap != nullptr)
            cubemap->Apply(false, false);
    }
    if (openedFrame)
        device.EndFrame();
    return true;
}

void Camera::CopyIntoCubeFace(RenderTexture* rendered, Cubemap* cubemap, RenderTexture* cubeTexture, int face, int factor, int faceSize,
                              int renderFormat, const char* cameraName)
{
    ShaderContext& context = GetGlobalShaderContext();
    if (cubeTexture != nullptr)
    {
        // Binds the one face as the target, and the blit scales the rendered picture to it, so
        // supersampling needs no extra step here. If the bind fails, the face is left as it was.
        if (RenderTexture::SetActive(cubeTexture, 0, face, 0, 0))
            ImageFilters::Blit(context, rendered, cubeTexture, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), 0);
        return;
    }
    // The read-back rows follow the device's projection flip.
    const uint32_t flip = GetGfxDevice().GetInvertProjectionMatrix() ? 1u : 0u;
    // At factor 1 the rendered texture already has the size of the face and is read directly.
    if (factor < 2)
    {
        RenderTexture::SetActive(rendered);
        cubemap->ReadPixels(face, 0, 0, faceSize, faceSize, 0, 0, flip);
        return;
    }
    RenderTexture* small = GetRenderBufferManager().GetTempBuffer(faceSize, faceSize, 0, renderFormat, 0, 0, 1, 0);
    if (small == nullptr)
    {
        ErrorStringObject(
            Format("Error while rendering to cubemap for camera with name '%s'. Failed to get temporary render texture.", cameraName).c_str(),
            GetInstanceID());
        return;
    }
    // The read-back copies pixel for pixel, so a larger picture is first drawn into a texture of
    // the face's size, for example 512 down to 256. Reading the large one directly would give only
    // a corner of it.
    ImageFilters::Blit(context, rendered, small, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), ImageFilters::kBlitSetTarget);
    RenderTexture::SetActive(small);
    cubemap->ReadPixels(face, 0, 0, faceSize, faceSize, 0, 0, flip);
    GetRenderBufferManager().ReleaseTempBuffer(small);
}

void Camera::StandaloneRender(ShaderContext& context, uint32_t renderFlags, void* pipelineCallback, void* pipelineCallbackData)
{
    if (!IsValidToRender())
        return;
    if (!EnterRender("Attempting to render from camera '%s' that is current being used for rendering. Create a copy of the camera "
                     "(Camera.CopyFrom) if you wish to do this."))
        return;
    // EnterRender has run the callback before a camera render, and a listener may have made the
    // camera unusable. The busy flag must be cleared on this exit too.
    if (!IsValidToRender())
    {
        ErrorStringObject(Format("After executing OnPreRender callback, camera '%s' is no longer valid to use for rendering.", CameraName(*this)).c_str(),
                          GetInstanceID());
        m_IsRendering = false;
        return;
    }
    PrepareSceneForRendering();
    // The pipeline takes a list of cameras; here it holds this one alone and lives only for the
    // call.
    Camera* cameras[] = {this};
    ExecuteScriptableRenderPipeline(cameras, 1, pipelineCallback, pipelineCallbackData);
    // The GUI layer belongs on the camera's own target, and the busy flag is dropped before it, in
    // the same order as in RenderInternal.
    m_CurrentTargetTexture = GetTargetTexture();
    m_IsRendering = false;
    BeginStereoRendering(context, renderFlags);
    RenderGUILayer(context, renderFlags);
    EndStereoRendering(context, renderFlags);
    InvokeCommandBuffers(kCameraEventAfterEverything);
}

void Camera::RenderFromManagedCall()
{
    // The empty tag becomes tag ID 0, and because kRenderFlagDontRestoreState is not passed, the
    // device state is saved and put back around the render.
    RenderFromScript(kRenderFlagSetViewport, nullptr, "", GetDefaultPerformRenderFunction());
}
