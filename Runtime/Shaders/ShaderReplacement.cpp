/*
 * Reads the queue from the shader's runtime model, falling back to a fixed default when there is
 * none.
 */
#include "Runtime/Shaders/ShaderReplacement.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/IntShader.h"

int32_t GetSubShaderRenderQueue(const Shader& shader, int subShaderIndex)
{
    const Tessik::IntShader* runtime = shader.GetRuntimeShader();
    if (runtime == nullptr)
        return Tessik::IntShader::kDefaultRenderQueue;
    return runtime->GetRenderQueue(subShaderIndex);
}
