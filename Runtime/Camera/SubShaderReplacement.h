#pragma once
// The sub-shader a shader's objects draw with when a camera or a shadow map replaces shaders by a
// tag. A read-only query over loaded shaders and materials: any thread once the shaders' models
// exist.
#include <cstdint>

class Shader;
class SharedMaterialData;

// Without a replacement shader, the shader's active sub-shader (-1 without a shader); with one and
// a tag of 0 or less, sub-shader 0; otherwise the first sub-shader of the replacement shader whose
// value of the tag is the drawn one's: the material's override of the tag when a material is given
// and overrides it, else the shader's own (its first sub-shader with the tag). -1 when there is no
// such value or the replacement shader has no such sub-shader.
int FindSubShaderForReplacement(const Shader* shader, const Shader* replacementShader, int32_t replacementTag,
                                const SharedMaterialData* material = nullptr);
