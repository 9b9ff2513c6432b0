#pragma once
// The render-loop entry points a camera render calls: the camera's loop object with its two
// "OnRenderImage" filter lists, the per-render context made from the frozen renderer scene, the
// loop run itself and the depth pass. The loops draw no node yet: running a loop clears the
// camera's target (the callback every loop starts with) and nothing else, and the depth pass
// draws nothing. Main thread.
#include <cstdint>
#include <vector>
#include "Runtime/Camera/Camera.h"

struct CullResults;
class SharedRendererScene;
class Shader;

// One per camera, for the camera's life: the filters of its scripts in run order, the opaque-only
// ones (order class 0) apart from the others.
struct CameraRenderLoop
{
    explicit CameraRenderLoop(Camera& owner) : camera(owner) {}
    Camera& camera;
    std::vector<Camera::ImageFilter> opaqueImageFilters;
    std::vector<Camera::ImageFilter> imageFilters;
};

// What one camera render hands its loops: the camera and the renderer scene the render froze,
// held until the context is released.
struct RenderLoopContext
{
    int32_t cameraInstanceID = 0;
    SharedRendererScene* scene = nullptr;
};

RenderLoopContext* CreateRenderLoopContext(Camera& camera, SharedRendererScene* scene);
// Null does nothing.
void ReleaseRenderLoopContext(RenderLoopContext* context);
// Runs the camera's loop for its rendering path over the culling result.
void RunRenderLoop(CameraRenderLoop& loop, int renderingPath, CullResults& results, const void* shadowData);
// Renders the visible objects' depth into the active target with an optional replacement shader.
void RenderDepthPass(Camera& camera, CullResults& results, Shader* replacementShader);
