#pragma once
// The render-loop dispatcher a camera render calls after culling: the camera's loop record with
// the context of the render in progress and its two "OnRenderImage" filter lists, the context's
// creation and release, and RunRenderLoop, which fills the context, builds the opaque and
// transparent object lists from the frozen scene's nodes, draws the opaque objects by the
// rendering path (3 deferred shading, 2 legacy deferred lighting, else forward) and then runs the
// fixed steps: skybox, motion vectors, halos, opaque image filters, transparent objects, in-loop
// depth textures. The device's wireframe state, the stereo-cubemap keyword, the render settings'
// fog and the render-texture pool's stereo mode are put back also when a pass throws. Main thread.
#include <cstdint>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPasses.h"

struct CullResults;
struct RenderLoopContext;
class SharedRendererScene;
class Shader;
class ShadowMapCache;

// One per camera, for the camera's life: the context of the render in progress (null outside a
// render) and the filters of its scripts in run order, the opaque-stage ones (order class 0)
// apart from the others.
struct CameraRenderLoop
{
    explicit CameraRenderLoop(Camera& owner) : camera(owner) {}
    CameraRenderLoop(const CameraRenderLoop&) = delete;
    CameraRenderLoop& operator=(const CameraRenderLoop&) = delete;
    ~CameraRenderLoop();

    Camera& camera;
    RenderLoopContext* context = nullptr;
    std::vector<Camera::ImageFilter> opaqueImageFilters;
    std::vector<Camera::ImageFilter> imageFilters;
};

// A context with one reference (the slot's), holding one on scene, written into slot; a context
// the slot still held is released first.
RenderLoopContext* CreateRenderLoopContext(Camera& camera, SharedRendererScene* scene, RenderLoopContext*& slot);
// Drops the loop's reference (the last one destroys the context) and empties the slot; nothing
// for an empty slot.
void ReleaseRenderLoopContext(CameraRenderLoop& loop);
// Runs the loop's context (nothing without one) for the rendering path over the cull results.
void RunRenderLoop(CameraRenderLoop& loop, int renderingPath, CullResults& results, ShadowMapCache* shadowMapCache, bool callerFlag);
// Camera events 12/13 (opaque stage) or 18/19 around the stage's filters; the filters' texture
// becomes the camera's current target. Keyword "STEREO_CUBEMAP_RENDER_ON" is off meanwhile.
void RenderImageFilters(CameraRenderLoop& loop, bool opaqueStage);
void RenderDepthTexturesInLoop(RenderLoopContext& context, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                               const RenderLoopObjectList& objects, bool depthTextureIsStandalone, bool skipDepth, bool afterDeferred,
                               ShaderContext& passContext);
void RenderForwardObjectsAfterDeferred(int renderingPath, RenderLoopContext& context, CullResults& results, bool depthTextureIsStandalone,
                                       RenderTexture* depthTexture, RenderTexture* depthNormalsTexture, const RenderLoopObjectList& objects);
// The camera's projection (jittered or not) and view into the device; per eye in single-pass stereo.
void LoadCameraMatricesToDevice(Camera& camera, bool jittered);
// A quad over the rect (viewport coordinates 0-1) at the distance from the camera, under the
// full-screen orthographic load: texture coordinate 0 the corner, 1 the corner's view ray to the
// far plane (view space, z looking forward), drawn with the vertex channels the bound pass asked for.
void DrawFullScreenQuadAtNearPlane(const Camera& camera, const Rectf& rect, float depth, uint32_t channels);
// The halos once with the camera's view, or per eye with the eye mask in single-pass stereo;
// nothing without halos or with a replacement shader.
void RenderHalosInLoop(CullResults& results, Camera& camera);
