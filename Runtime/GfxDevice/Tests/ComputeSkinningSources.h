#pragma once
// The engine's twelve skinning kernels as an OpenGL ES 3.1 compute shader's sources, for tests that
// run the compute skinning on Mesa in a program that loads no built-in resources.
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"
#include "Runtime/Shaders/ComputeShader.h"

// Kernel k skins 1, 2 or 4 bones (k / 4), with normals when bit 0 of k is set and tangents when
// bit 1 is, as the device numbers them: each the program in the assets folder with the kernel's
// defines after its first line.
inline std::vector<ComputeShaderVariantSource> ComputeSkinningSources(const std::string& assetsFolder)
{
    const std::string program = ReadText(assetsFolder + "/BuiltinShaders/internalskinning.glsl");
    const size_t firstLine = program.find('\n') + 1;
    ComputeShaderVariantSource variant;
    variant.m_Api = kGfxRendererOpenGLES3x;
    variant.m_Level = 3;
    const char* const bones[] = {"1", "2", "4"};
    for (int k = 0; k < 12; ++k)
    {
        std::string text = program.substr(0, firstLine);
        text += "#define SKIN_BONES ";
        text += bones[k / 4];
        text += (k & 1) != 0 ? "\n#define SKIN_NORMALS 1\n" : "\n#define SKIN_NORMALS 0\n";
        text += (k & 2) != 0 ? "#define SKIN_TANGENTS 1\n" : "#define SKIN_TANGENTS 0\n";
        text += program.substr(firstLine);
        variant.m_Kernels.push_back(ComputeShaderKernelSource{core::string(("K" + std::to_string(k)).c_str()), core::string(text.c_str())});
    }
    return {variant};
}
