/*
 * Picks a sub-shader index by matching one tag's value between the drawn shader and its
 * replacement.
 */
#include "Runtime/Camera/SubShaderReplacement.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"

int FindSubShaderForReplacement(const Shader* shader, const Shader* replacementShader, int32_t replacementTag, const SharedMaterialData* material)
{
    if (replacementShader == nullptr)
        return shader != nullptr ? shader->GetActiveSubShaderIndex() : -1;
    if (replacementTag <= 0)
        return 0;
    const ShaderTagID tag(replacementTag);
    // An id of 0 counts as no value, so the shader's own tag is read only when the material gives
    // none.
    ShaderTagID value = material != nullptr ? material->FindTagOverride(tag) : ShaderTagID();
    if (value.id == 0 && shader != nullptr && shader->GetRuntimeShader() != nullptr)
        value = shader->GetRuntimeShader()->GetTag(tag, false);
    // Stops here so that an empty value is never searched for.
    if (value.id == 0)
        return -1;
    return replacementShader->FindSubShaderWithTag(tag, value);
}
