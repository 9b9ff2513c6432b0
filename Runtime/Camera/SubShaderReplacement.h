#pragma once
// The sub-shader a shader's objects draw with when a camera or a shadow map replaces shaders by a
// tag. A read-only query over loaded shaders: any thread once the shaders' models exist.
#include <cstdint>

class Shader;

// Without a replacement shader, the shader's active sub-shader; with one and a tag of 0 or less,
// sub-shader 0; otherwise the first sub-shader of the replacement shader whose value of the tag is
// the shader's own (its first sub-shader with the tag), -1 when the shader has no such value or
// the replacement shader no such sub-shader.
int FindSubShaderForReplacement(const Shader& shader, const Shader* replacementShader, int32_t replacementTag);
