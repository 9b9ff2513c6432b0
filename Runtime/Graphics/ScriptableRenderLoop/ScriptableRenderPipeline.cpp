#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"
#include "Runtime/Camera/IntermediateRendererManager.h"

bool IsScriptableRenderPipelineActive()
{
    return false;
}

void ExecuteScriptableRenderPipeline(Camera* const*, int, void*, void*)
{
    IntermediateRendererManager::ClearAllIntermediateRenderers();
}
