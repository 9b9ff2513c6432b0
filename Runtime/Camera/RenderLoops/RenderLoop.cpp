/*
 * Draws one camera's cull results in a fixed order through a context that must have been created
 * beforehand. RunRenderLoop copies the culling values and camera state into that context, has the
 * opaque and transparent lists built from it and hands the same context to the passes that draw
 * them. The loop's slot owns one counted reference, and creation and release keep the slot and the
 * context's ownerSlot in step. A deferred path returns its depth textures and the objects left for
 * forward drawing, which later steps use. Wireframe, fog, the cubemap keyword and the stereo eye
 * mask are put back by scope guards.
 */
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/CameraStackRenderingState.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoopContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderingPath.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"

namespace
{
constexpr int kDepthNormalsBuiltinShader = 4;
constexpr int kQuadTopology = 2;
constexpr uint32_t kForwardAfterDeferredRenderFlags = 128;

// Puts a saved value back when the step it guards leaves, also by an exception.
template<class Restore>
struct RestoreOnExit
{
    Restore restore;
    ~RestoreOnExit() { restore(); }
};
// The result must be kept in a named local: a discarded temporary would run the restore at once.
// Returning a prvalue builds the guard directly in that local, so the restore runs once, at the
// end of the caller's scope.
template<class Restore>
RestoreOnExit<Restore> MakeRestoreOnExit(Restore restore)
{
    return RestoreOnExit<Restore>{restore};
}

// The depth surface of what the camera draws into: its current target texture's, else its
// explicit depth buffer, else the back buffer's.
RenderSurfaceBase* CameraTargetDepthSurface(const Camera& camera)
{
    if (const RenderTexture* current = camera.GetCurrentTargetTexture())
        return current->GetDepthSurface();
    if (RenderSurfaceBase* depth = camera.GetTargetDepthBuffer())
        return depth;
    return GetGfxDevice().GetBackBufferDepthSurface();
}

// Pairs the texture's colour surface with the depth surface the camera itself draws into, not with
// a depth surface of the texture, so a pass drawn here works against the camera's existing depth.
void SetColorWithCameraDepth(RenderTexture& texture, const Camera& camera)
{
    RenderSurfaceBase* color = texture.GetColorSurface();
    RenderTexture::SetActiveMRT(1, &color, CameraTargetDepthSurface(camera), &texture, 0, -1, 0, 0);
}
}

CameraRenderLoop::~CameraRenderLoop()
{
    // A pass may still hold a reference when the loop dies. The release clears the context's
    // ownerSlot, which would otherwise point into the destroyed loop.
    ReleaseRenderLoopContext(*this);
}

RenderLoopContext* CreateRenderLoopContext(Camera& camera, SharedRendererScene* scene, RenderLoopContext*& slot)
{
    if (slot != nullptr)
    {
        // The slot and the back pointer are cleared before the release, because other holders can
        // keep the previous context alive after it and it must no longer refer to a slot that is
        // about to hold its successor.
        RenderLoopContext* previous = slot;
        slot = nullptr;
        previous->ownerSlot = nullptr;
        previous->Release();
    }
    RenderLoopContext* context = ZELKO_NEW_ALIGNED(RenderLoopContext, kMemTempJobAlloc, 16)(kMemTempJobAlloc);
    context->camera = &camera;
    context->scene = scene;
    if (scene != nullptr)
    {
        // Matched by the release in the context's destructor. The two queue pointers below point
        // into the scene, so they are valid only as long as this reference is held. Without a
        // scene they stay null and the list build adds nothing.
        scene->AddRef();
        context->nodes = &scene->renderNodes;
        context->eventNodes = &scene->extraRenderNodes;
    }
    const CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraStack();
    context->stackTargetKind = stack != nullptr ? stack->GetTargetMode() : 0;
    context->ownerSlot = &slot;
    slot = context;
    return context;
}

void ReleaseRenderLoopContext(CameraRenderLoop& loop)
{
    RenderLoopContext* context = loop.context;
    if (context == nullptr)
        return;
    // The slot is emptied before the reference is dropped, so the loop never points at a context
    // that the release may have destroyed. A second call finds the slot empty and returns.
    loop.context = nullptr;
    context->ownerSlot = nullptr;
    context->Release();
    // The camera's grab textures were for its own passes: the pool hands them out again.
    GrabPass::ReleaseFrameTextures();
}

void RunRenderLoop(CameraRenderLoop& loop, int renderingPath, CullResults& results, ShadowMapCache* shadowMapCache, bool callerFlag)
{
    RenderLoopContext* const context = loop.context;
    if (context == nullptr)
        return;
    Camera& camera = loop.camera;
    // Typed copies of what the passes read of culling; a render without shadow culling values
    // keeps the defaults.
    context->shadowCullData = results.shadowCullData != nullptr ? *results.shadowCullData : ShadowCullData();
    context->cullingParameters = results.sceneCullParameters;
    context->shadowMapCache = shadowMapCache;

    GfxDevice& device = GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    // The old state is captured by value before any pass runs; the guard is declared this early so
    // that it covers all the steps below.
    auto restoreWireframe = MakeRestoreOnExit([&device, wireframe] { device.SetWireframe(wireframe); });

    // Must come before the list build, which reads the view matrix, camera position and sort mode
    // set here.
    context->SetupCameraData(callerFlag, results.replacementShader != nullptr);
    // The build only appends, so both lists are emptied first; otherwise a second run on the same
    // context would draw the earlier objects again.
    context->opaque.resize_uninitialized(0);
    context->transparent.resize_uninitialized(0);
    BuildRenderLoopObjectLists(*context, results);

    // Both stay null on the forward path, which makes the in-loop depth step at the end return at
    // once. A deferred path receives them by reference, and they are used again after the
    // transparent objects.
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
    bool depthTextureIsStandalone = false;
    if (renderingPath == kRenderingPathDeferredShading || renderingPath == kRenderingPathDeferredLighting)
    {
        // Receives the objects that the deferred path leaves to forward drawing. They are drawn
        // before this branch ends, and the list dies with it.
        RenderLoopObjectList handBack(renderingPath == kRenderingPathDeferredShading ? kMemTempJobAlloc : kMemTempAlloc);
        if (renderingPath == kRenderingPathDeferredShading)
            RenderDeferredShading(*context, context->opaque, handBack, results, depthTexture, depthNormalsTexture, depthTextureIsStandalone);
        else
            RenderLegacyDeferredLighting(*context, context->opaque, handBack, results, depthTexture, depthNormalsTexture, depthTextureIsStandalone);
        RenderForwardObjectsAfterDeferred(renderingPath, *context, results, depthTextureIsStandalone, depthTexture, depthNormalsTexture, handBack);
    }
    else
        RenderForwardShaderLoop(*context, context->opaque, results, kForwardLoopOpaque | kForwardLoopClearCameraTarget, 0);

    ShaderContext& shaderContext = GetGlobalShaderContext();
    // Skybox, motion vectors and halos come after the opaque objects and before the opaque image
    // filters, so the filters run on a target that already has them, while transparent objects are
    // drawn over the filtered result.
    camera.RenderSkybox(shaderContext);
    RenderMotionVectors(*context);
    RenderHalosInLoop(results, camera);

    RenderBufferManager& pool = GetRenderBufferManager();
    // 0 without stereo, 2 for single-pass stereo, 1 for any other stereo. The mode applies to the
    // textures the opaque filters take from the pool and goes back to 0 after them.
    pool.SetCameraViewportMode(!camera.GetStereoEnabled() ? 0 : (camera.GetSinglePassStereo() != 0 ? 2 : 1));
    RenderImageFilters(loop, true);
    pool.SetCameraViewportMode(0);

    // The camera decides whether transparent objects are drawn with the jittered projection. The
    // load at the end of the function brings the jittered one back in either case, so the choice
    // does not reach later drawing.
    LoadCameraMatricesToDevice(camera, camera.GetUseJitteredProjectionForTransparent());
    RenderForwardShaderLoop(*context, context->transparent, results, 0, 0);
    RenderDepthTexturesInLoop(*context, depthTexture, depthNormalsTexture, context->transparent, depthTextureIsStandalone, false, false,
                              shaderContext);
    LoadCameraMatricesToDevice(camera, true);
}

void RenderForwardObjectsAfterDeferred(int renderingPath, RenderLoopContext& context, CullResults& results, bool depthTextureIsStandalone,
                                       RenderTexture* depthTexture, RenderTexture* depthNormalsTexture, const RenderLoopObjectList& objects)
{
    if (objects.empty())
        return;
    // Deferred shading already fogged what it drew; the forward objects drawn over it go without.
    RenderSettings* settings = renderingPath == kRenderingPathDeferredShading ? GetRenderSettings() : nullptr;
    // With the legacy path settings is null, so fog is neither switched off here nor touched by
    // the guard. The old value is read before the switch, and the guard puts it back after both
    // draws below.
    const bool fog = settings != nullptr && settings->GetUseFog();
    if (settings != nullptr)
        settings->SetUseFog(false);
    auto restoreFog = MakeRestoreOnExit([settings, fog] {
        if (settings != nullptr)
            settings->SetUseFog(fog);
    });
    RenderForwardShaderLoop(context, objects, results, kForwardLoopOpaque | kForwardLoopNoDynamicBatching, kForwardAfterDeferredRenderFlags);
    // Depth is skipped here, so these objects are added only to the depth-normals texture, and
    // only when the camera asks for one.
    RenderDepthTexturesInLoop(context, depthTexture, depthNormalsTexture, objects, depthTextureIsStandalone, true, true, GetGlobalShaderContext());
}

void RenderDepthTexturesInLoop(RenderLoopContext& context, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                               const RenderLoopObjectList& objects, bool depthTextureIsStandalone, bool skipDepth, bool afterDeferred,
                               ShaderContext& passContext)
{
    // A null depthTexture ends the whole step, the depth-normals part included.
    if (depthTexture == nullptr || objects.empty() || context.camera == nullptr)
        return;
    Camera& camera = *context.camera;
    const uint32_t setupFlags = afterDeferred ? 4 : 36;
    // Bit 0 of the mode asks for depth and bit 1 for depth with normals: mode 3 runs both parts,
    // mode 2 only the second. This part also needs native depth texture support.
    if (!skipDepth && GraphicsCaps::Instance().hasNativeDepthTexture && (camera.GetDepthTextureMode() & 1u) != 0)
    {
        // A standalone depth texture is bound as a target of its own; otherwise its colour surface
        // is drawn with the camera's depth.
        if (depthTextureIsStandalone)
            RenderTexture::SetActive(depthTexture);
        else
            SetColorWithCameraDepth(*depthTexture, camera);
        RenderDepthPassInLoop(objects, context.scene, context.emptyReplacementShader, context.emptyReplacementTag, false, passContext);
        // The pass above ran on another target, so the camera's setup is applied again before
        // anything else draws.
        camera.SetupRender(passContext, camera.GetRenderMatrices(), setupFlags);
    }
    if (depthNormalsTexture == nullptr || (camera.GetDepthTextureMode() & 2u) == 0)
        return;
    Shader* shader = GetBuiltinSlotShader(kDepthNormalsBuiltinShader);
    // Leaves before the target is changed, so there is no camera setup to repeat.
    if (shader == nullptr)
        return;
    SetColorWithCameraDepth(*depthNormalsTexture, camera);
    RenderReplacementPassInLoop(objects, context.scene, shader, GetShaderTagID("RenderType").id, passContext);
    camera.SetupRender(passContext, camera.GetRenderMatrices(), setupFlags);
}

void RenderImageFilters(CameraRenderLoop& loop, bool opaqueStage)
{
    Camera& camera = loop.camera;
    ShaderContext& context = GetGlobalShaderContext();
    const bool stereoCubemap = context.m_Keywords.IsEnabled(kShaderKeywordStereoCubemapRenderOn);
    context.m_Keywords.Disable(kShaderKeywordStereoCubemapRenderOn);
    // Declared before both events and the filters, so the keyword stays off through all of them
    // and returns to its earlier state, on or off, when the function leaves.
    auto restoreKeyword = MakeRestoreOnExit([&context, stereoCubemap] {
        if (stereoCubemap)
            context.m_Keywords.Enable(kShaderKeywordStereoCubemapRenderOn);
        else
            context.m_Keywords.Disable(kShaderKeywordStereoCubemapRenderOn);
    });
    {
        // The inner scope destroys this queue before the filters run; the event after them gets a
        // fresh one.
        RenderNodeQueue queue(kMemTempJobAlloc);
        camera.RunEvent(opaqueStage ? Camera::kCameraEventBeforeOpaqueImageFilters : Camera::kCameraEventBeforeImageFilters, context, &queue);
    }
    // The filters' result has to become the current target before SetupRender and the second
    // event, which work on it. Later steps also take their depth surface from it through
    // CameraTargetDepthSurface.
    camera.SetCurrentTargetTexture(camera.RunImageFilters(opaqueStage));
    camera.SetupRender(context, camera.GetRenderMatrices(), Camera::kRenderFlagSetViewport);
    RenderNodeQueue queue(kMemTempJobAlloc);
    camera.RunEvent(opaqueStage ? Camera::kCameraEventAfterOpaqueImageFilters : Camera::kCameraEventAfterImageFilters, context, &queue);
}

void LoadCameraMatricesToDevice(Camera& camera, bool jittered)
{
    GfxDevice& device = GetGfxDevice();
    if (camera.GetSinglePassStereo() != 0)
    {
        for (int eye = 0; eye < 2; ++eye)
        {
            // Index 0 takes the projection and index 1 the view. Both eyes are loaded, and the
            // early return leaves the mono matrices alone.
            device.SetStereoMatrix(eye, 0, jittered ? camera.GetStereoProjectionMatrix(eye) : camera.GetStereoNonJitteredProjectionMatrix(eye));
            device.SetStereoMatrix(eye, 1, camera.GetStereoViewMatrix(eye));
        }
        return;
    }
    device.SetProjectionMatrix(jittered ? camera.GetProjectionMatrix() : camera.GetNonJitteredProjectionMatrix());
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
}

void RenderHalosInLoop(CullResults& results, Camera& camera)
{
    HaloManager* halos = GetHaloManagerPtr();
    if (halos == nullptr || !halos->HasHalos(&results))
        return;
    ShaderContext& context = GetGlobalShaderContext();
    if (camera.GetSinglePassStereo() == 0)
    {
        halos->RenderHalos(&results, context, camera.GetWorldToCameraMatrix());
        return;
    }
    GfxDevice& device = GetGfxDevice();
    const int eyeMask = device.GetStereoEyeMask();
    auto restoreMask = MakeRestoreOnExit([&device, eyeMask] { device.SetStereoEyeMask(eyeMask); });
    for (int eye = 0; eye < 2; ++eye)
    {
        // One bit for each eye: mask 1 for eye 0, mask 2 for eye 1. Each pass then uses that eye's
        // own view matrix, and the guard brings the earlier mask back.
        device.SetStereoEyeMask(1 << eye);
        halos->RenderHalos(&results, context, camera.GetStereoViewMatrix(eye));
    }
}

void DrawFullScreenQuadAtNearPlane(const Camera& camera, const Rectf& rect, float depth, uint32_t channels)
{
    GfxDevice& device = GetGfxDevice();
    const float farDistance = camera.GetProjectionFar();
    const Matrix4x4f worldToCamera = camera.GetWorldToCameraMatrix();
    // The corners run around the rect, as the quad topology needs: a rect of 0, 0, 1, 1 gives
    // (0,0), (1,0), (1,1), (0,1).
    const float corners[4][2] = {{rect.x, rect.y}, {rect.x + rect.width, rect.y}, {rect.x + rect.width, rect.y + rect.height}, {rect.x, rect.y + rect.height}};
    device.SetWorldMatrix(Matrix4x4f::identity);
    device.ImmediateBegin(kQuadTopology, channels);
    for (int i = 0; i < 4; ++i)
    {
        // The corner is taken to the world at the far distance and back into view space. View
        // space looks down negative z, so the sign is flipped: with a far distance of 1000, z
        // arrives as -1000 and is passed on as 1000.
        Vector3f ray = worldToCamera.MultiplyPoint3(camera.ViewportToWorld(Vector3f(corners[i][0], corners[i][1], farDistance)));
        ray.z = -ray.z;
        device.ImmediateTexCoord(0, corners[i][0], corners[i][1], 0.0f);
        device.ImmediateTexCoord(1, ray.x, ray.y, ray.z);
        // The orthographic load looks down -z: the plane at the distance lies at z = -depth.
        device.ImmediateVertex(corners[i][0], corners[i][1], -depth);
    }
    device.ImmediateEnd();
}
