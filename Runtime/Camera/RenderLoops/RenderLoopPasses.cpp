#include "Runtime/Camera/RenderLoops/RenderLoopPasses.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/DepthReplacementPasses.h"
#include "Runtime/Camera/RenderLoops/RenderLoopContext.h"

namespace
{
RenderLoopStepObserver s_Observer = nullptr;
void* s_ObserverData = nullptr;

void RenderDeferredPathStandIn(RenderLoopStepKind kind, RenderLoopContext& context, const RenderLoopObjectList& opaque,
                               RenderLoopObjectList& handBack)
{
    // A deferred path starts with the camera's clear as the forward one does.
    if (context.camera != nullptr)
        context.camera->ClearTarget(false);
    RenderLoopStep step;
    step.kind = kind;
    step.opaque = true;
    step.objects = &opaque;
    step.handBack = &handBack;
    NotifyRenderLoopStep(step);
}
}

void SetRenderLoopStepObserver(RenderLoopStepObserver observer, void* userData)
{
    s_Observer = observer;
    s_ObserverData = userData;
}

void NotifyRenderLoopStep(const RenderLoopStep& step)
{
    if (s_Observer != nullptr)
        s_Observer(step, s_ObserverData);
}

void NotifyRenderLoopStep(RenderLoopStepKind kind, int32_t value)
{
    RenderLoopStep step;
    step.kind = kind;
    step.value = value;
    NotifyRenderLoopStep(step);
}

void RenderLegacyDeferredLighting(RenderLoopContext& context, const RenderLoopObjectList& opaque, RenderLoopObjectList& handBack,
                                  CullResults&, RenderTexture*&, RenderTexture*&, bool&)
{
    RenderDeferredPathStandIn(kRenderLoopStepLegacyDeferredLighting, context, opaque, handBack);
}

void RenderDepthPassInLoop(const RenderLoopObjectList& objects, SharedRendererScene* scene, Shader* replacementShader, int32_t replacementTag,
                           bool noBatching, ShaderContext& context)
{
    if (objects.empty())
        return;
    RenderLoopStep step;
    step.kind = kRenderLoopStepDepthPass;
    step.value = replacementTag;
    step.noDynamicBatching = noBatching;
    step.objects = &objects;
    step.shader = replacementShader;
    NotifyRenderLoopStep(step);
    RenderDepthPassForList(objects, scene, ReplacementShaderRecord{replacementShader, replacementTag}, noBatching, context);
}

void RenderReplacementPassInLoop(const RenderLoopObjectList& objects, SharedRendererScene* scene, Shader* replacementShader, int32_t replacementTag,
                                 ShaderContext& context)
{
    RenderLoopStep step;
    step.kind = kRenderLoopStepReplacementPass;
    step.value = replacementTag;
    step.objects = &objects;
    step.shader = replacementShader;
    NotifyRenderLoopStep(step);
    RenderReplacementPassForList(objects, scene, ReplacementShaderRecord{replacementShader, replacementTag}, context);
}
