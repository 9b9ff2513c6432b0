#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/SharedRendererScene.h"

RenderLoopContext* CreateRenderLoopContext(Camera& camera, SharedRendererScene* scene)
{
    RenderLoopContext* context = new RenderLoopContext();
    context->cameraInstanceID = camera.GetInstanceID();
    context->scene = scene;
    if (scene != nullptr)
        scene->AddRef();
    return context;
}

void ReleaseRenderLoopContext(RenderLoopContext* context)
{
    if (context == nullptr)
        return;
    if (context->scene != nullptr)
        context->scene->Release();
    delete context;
}

void RunRenderLoop(CameraRenderLoop& loop, int, CullResults&, const void*)
{
    // Every path starts with the camera's clear; the nodes are not drawn yet.
    loop.camera.ClearTarget(false);
}

void RenderDepthPass(Camera&, CullResults&, Shader*)
{
}
