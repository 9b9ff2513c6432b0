#include "Runtime/Camera/SubShaderReplacement.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"

int FindSubShaderForReplacement(const Shader& shader, const Shader* replacementShader, int32_t replacementTag)
{
    if (replacementShader == nullptr)
        return shader.GetActiveSubShaderIndex();
    if (replacementTag <= 0)
        return 0;
    const Tessik::IntShader* model = shader.GetRuntimeShader();
    const ShaderTagID tag(replacementTag);
    const ShaderTagID value = model != nullptr ? model->GetTag(tag, false) : ShaderTagID();
    if (value.id == 0)
        return -1;
    return replacementShader->FindSubShaderWithTag(tag, value);
}
