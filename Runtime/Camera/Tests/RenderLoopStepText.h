#pragma once
// The names the render-loop tests give the dispatcher's steps when they write the step order out.
#include <string>
#include "Runtime/Camera/RenderLoops/RenderLoopPasses.h"

inline const char* RenderLoopStepName(RenderLoopStepKind kind)
{
    switch (kind)
    {
        case kRenderLoopStepForward: return "Forward";
        case kRenderLoopStepDeferredShading: return "DeferredShading";
        case kRenderLoopStepLegacyDeferredLighting: return "LegacyDeferred";
        case kRenderLoopStepMotionVectors: return "MotionVectors";
        case kRenderLoopStepDepthPass: return "DepthPass";
        case kRenderLoopStepReplacementPass: return "ReplacementPass";
        case kRenderLoopStepCameraEvent: return "Event";
        case kRenderLoopStepSkybox: return "Skybox";
        case kRenderLoopStepHalos: return "Halos";
    }
    return "?";
}

// A step as the tests write it: its name, a camera event's number, and for the forward loop
// which list it draws with its render flags and what else it is asked ("clear", "nobatch").
inline std::string RenderLoopStepText(const RenderLoopStep& step)
{
    std::string text = RenderLoopStepName(step.kind);
    if (step.kind == kRenderLoopStepCameraEvent)
        text += std::to_string(step.value);
    if (step.kind == kRenderLoopStepForward)
        text += std::string(step.opaque ? " opaque" : " transparent") + " flags " + std::to_string(step.value) + (step.clearTarget ? " clear" : "") +
                (step.noDynamicBatching ? " nobatch" : "");
    return text;
}
