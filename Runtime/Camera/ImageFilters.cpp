#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/CameraStackRenderingState.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"

RenderTexture* ImageFilters::RenderOpaqueImageFilters(CameraRenderLoop& loop)
{
    return loop.camera.GetCurrentTargetTexture();
}

RenderTexture* ImageFilters::RenderImageFilters(CameraRenderLoop& loop)
{
    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraStack();
    if (stack != nullptr && stack->GetCurrentCamera() == &loop.camera && stack->IsLastCamera())
        return stack->GetFinalTargetTexture();
    return loop.camera.GetCurrentTargetTexture();
}
