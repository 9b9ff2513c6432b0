#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"

bool IsScriptableRenderPipelineActive()
{
    return false;
}
