#include "Runtime/Graphics/RenderPipelineDefaults.h"

Material* GetRenderPipelineDefaultMaterial()
{
    return nullptr;
}
