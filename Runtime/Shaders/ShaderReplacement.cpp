#include "Runtime/Shaders/ShaderReplacement.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/IntShader.h"

int32_t GetSubShaderRenderQueue(const Shader& shader, int subShaderIndex)
{
    const Tessik::IntShader* runtime = shader.GetRuntimeShader();
    if (runtime == nullptr)
        return Tessik::IntShader::kDefaultRenderQueue;
    return runtime->GetRenderQueue(subShaderIndex);
}

int FindReplacementSubShader(const Shader* materialShader, const Shader* replacementShader, int32_t replacementTag,
                             const SharedMaterialData& material)
{
    if (replacementShader == nullptr)
        return materialShader != nullptr ? materialShader->GetActiveSubShaderIndex() : -1;
    const ShaderTagID tag(replacementTag);
    ShaderTagID value = material.FindTagOverride(tag);
    if (value.id == 0 && materialShader != nullptr && materialShader->GetRuntimeShader() != nullptr)
        value = materialShader->GetRuntimeShader()->GetTag(tag, true);
    return replacementShader->FindSubShaderWithTag(tag, value);
}
