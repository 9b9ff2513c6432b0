#pragma once
// The subshader a material draws with under a replacement shader, and the render queue a
// subshader sorts its objects by. Read-only queries over loaded shaders; main thread.
#include <cstdint>

class Shader;
class SharedMaterialData;

// The subshader's own queue; the shader's default queue when the subshader sets none or the index
// names no subshader (2000 for a shader without a runtime model).
int32_t GetSubShaderRenderQueue(const Shader& shader, int subShaderIndex);

// With a replacement shader: the index of its first subshader whose value of the replacement tag
// equals the material's value of that tag (the material's override of the tag, else its shader's
// active subshader's value), -1 when none has it. Without a replacement shader: the material
// shader's active subshader (-1 without a shader).
int FindReplacementSubShader(const Shader* materialShader, const Shader* replacementShader, int32_t replacementTag,
                             const SharedMaterialData& material);
