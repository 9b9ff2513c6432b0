/*
 * Describes each call as a RenderLoopStep for the one installed observer, then forwards the depth
 * and replacement passes to the functions that draw them. The observer and its data are file-level
 * state with no locking, and every notify overload ends in the one that takes a finished step. The
 * passes notify before they draw, so an observer that throws keeps the pass from being drawn.
 */
#include "Runtime/Camera/RenderLoops/RenderLoopPasses.h"
#include "Runtime/Camera/RenderLoops/DepthReplacementPasses.h"
#include "Runtime/Camera/RenderLoops/RenderLoopContext.h"

namespace
{
RenderLoopStepObserver s_Observer = nullptr;
void* s_ObserverData = nullptr;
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

void NotifyRenderLoopStep(RenderLoopStepKind kind, const RenderLoopObjectList& opaque, RenderLoopObjectList& handBack)
{
    // The step is a local that only points at the caller's lists, so an observer that wants to
    // keep their contents must copy them.
    RenderLoopStep step;
    step.kind = kind;
    step.opaque = true;
    step.objects = &opaque;
    step.handBack = &handBack;
    NotifyRenderLoopStep(step);
}

void RenderDepthPassInLoop(const RenderLoopObjectList& objects, SharedRendererScene* scene, Shader* replacementShader, int32_t replacementTag,
                           bool noBatching, ShaderContext& context)
{
    // An empty list ends here with no step reported, whereas RenderReplacementPassInLoop reports
    // and forwards its list even when empty.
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
