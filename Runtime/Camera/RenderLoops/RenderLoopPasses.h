#pragma once
// The passes the render-loop dispatcher calls, under their own names and signatures: the forward
// loop (ForwardShaderRenderLoop.cpp draws it), the deferred-shading and legacy deferred-lighting
// paths, the motion vectors and the in-loop depth and replacement passes (DepthReplacementPasses.cpp
// draws those; MotionVectorRenderLoop.cpp the motion vectors), deferred shading
// (DeferredRenderLoop.cpp) and the legacy deferred-lighting path (PrePassRenderLoop.cpp). Each tells the render-loop step observer what it was called with, as do the camera
// events, the skybox step and the halo draw, so that one process-wide observer (tests install it;
// null by default) sees the whole step order and the lists. Main thread.
#include <cstdint>
#include "Runtime/Camera/RenderLoops/RenderLoopObject.h"
#include "Runtime/Utilities/DynamicArray.h"

struct CullResults;
struct RenderLoopContext;
class RenderTexture;
class Shader;
class ShaderContext;
class SharedRendererScene;

typedef dynamic_array<RenderLoopObject> RenderLoopObjectList;

enum RenderLoopStepKind
{
    kRenderLoopStepForward,
    kRenderLoopStepDeferredShading,
    kRenderLoopStepLegacyDeferredLighting,
    kRenderLoopStepMotionVectors,
    kRenderLoopStepDepthPass,
    kRenderLoopStepReplacementPass,
    kRenderLoopStepCameraEvent,
    kRenderLoopStepSkybox,
    kRenderLoopStepHalos
};

// What one step was called with. value: the render flags of the forward loop, the event number
// of a camera event, the tag of a replacement pass; objects: the list a pass draws; handBack: the
// list a deferred path fills with the objects it leaves to the forward loop (an observer may fill
// it in the pass's place).
struct RenderLoopStep
{
    RenderLoopStepKind kind = kRenderLoopStepForward;
    int32_t value = 0;
    bool opaque = false;
    bool noDynamicBatching = false;
    bool clearTarget = false;
    const RenderLoopObjectList* objects = nullptr;
    RenderLoopObjectList* handBack = nullptr;
    const Shader* shader = nullptr;
};

typedef void (*RenderLoopStepObserver)(const RenderLoopStep& step, void* userData);
// Installs the observer (null removes it); returns nothing. What it throws leaves the step.
void SetRenderLoopStepObserver(RenderLoopStepObserver observer, void* userData);
void NotifyRenderLoopStep(const RenderLoopStep& step);
void NotifyRenderLoopStep(RenderLoopStepKind kind, int32_t value);
// A deferred path's step: its opaque list and the hand-back list it fills.
void NotifyRenderLoopStep(RenderLoopStepKind kind, const RenderLoopObjectList& opaque, RenderLoopObjectList& handBack);

// How the forward loop draws its list: the opaque queues (else the transparent ones), without
// dynamic batching, after clearing the camera's target.
enum ForwardLoopFlags : uint32_t
{
    kForwardLoopOpaque = 1u << 0,
    kForwardLoopNoDynamicBatching = 1u << 1,
    kForwardLoopClearCameraTarget = 1u << 2
};
// Draws one sorted list of a camera render; renderFlags are what the loop's step reports.
void RenderForwardShaderLoop(RenderLoopContext& context, const RenderLoopObjectList& objects, CullResults& results, uint32_t loopFlags,
                             uint32_t renderFlags);
// The deferred paths: draw the opaque list, append what they cannot draw to handBack and may give
// the depth and depth-normals textures they made.
void RenderDeferredShading(RenderLoopContext& context, const RenderLoopObjectList& opaque, RenderLoopObjectList& handBack,
                           CullResults& results, RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture,
                           bool& depthTextureIsStandalone);
void RenderLegacyDeferredLighting(RenderLoopContext& context, const RenderLoopObjectList& opaque, RenderLoopObjectList& handBack,
                                  CullResults& results, RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture,
                                  bool& depthTextureIsStandalone);
void RenderMotionVectors(RenderLoopContext& context);
void RenderDepthPassInLoop(const RenderLoopObjectList& objects, SharedRendererScene* scene, Shader* replacementShader,
                           int32_t replacementTag, bool noBatching, ShaderContext& context);
void RenderReplacementPassInLoop(const RenderLoopObjectList& objects, SharedRendererScene* scene, Shader* replacementShader,
                                 int32_t replacementTag, ShaderContext& context);
