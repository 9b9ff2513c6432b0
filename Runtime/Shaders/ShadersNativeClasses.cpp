#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GpuPrograms/ShaderVariantCollection.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// The native classes of this folder, which the scripting bridge registers at engine start.
const NativeClassEntry kShadersClasses[] = {
    ZELKO_NATIVE_CLASS(21, Material),
    ZELKO_NATIVE_CLASS(48, Shader),
    ZELKO_NATIVE_CLASS(72, ComputeShader),
    ZELKO_NATIVE_CLASS(94, ScriptMapper),
    ZELKO_NATIVE_CLASS(200, ShaderVariantCollection),
};
const NativeClassTable s_ShadersClassTable(kShadersClasses);
}
