#pragma once
// The render queue a subshader sorts its objects by. A read-only query over loaded shaders; main
// thread.
#include <cstdint>

class Shader;

// The subshader's own queue; the shader's default queue when the subshader sets none or the index
// names no subshader (2000 for a shader without a runtime model).
int32_t GetSubShaderRenderQueue(const Shader& shader, int subShaderIndex);
