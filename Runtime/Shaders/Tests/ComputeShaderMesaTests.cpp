// A compute shader on the OpenGL ES device on Mesa: a kernel writes twice each element's index
// into a buffer of 1,000 elements through a constant buffer and a storage buffer bound by the
// shader, and every element reads back exactly.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"

// Named: the unity build puts this file beside others with helpers of the same names.
namespace computeshadermesatest
{
const char kTwiceIndex[] =
    "#version 310 es\n"
    "layout(local_size_x = 64) in;\n"
    "layout(std140, binding = 1) uniform Settings { uint _Count; };\n"
    "layout(std430, binding = 0) buffer Result { uint values[]; };\n"
    "void main() {\n"
    "  uint i = gl_GlobalInvocationID.x;\n"
    "  if (i < _Count) values[i] = 2u * i;\n"
    "}\n";

TEST(ComputeShaderOnMesa, AKernelWritingTwiceTheIndexReadsBackExactly)
{
    MesaDevice mesa(int(kZelkoApiOpenGLES3) + 1);
    if (mesa.device == nullptr || (GraphicsCaps::Instance().shaderCapsFlags & 0x4000u) == 0)
        GTEST_SKIP() << "no OpenGL ES 3.1 context with compute on this machine";
    ComputeShader* shader = CreateObject<ComputeShader>();
    ComputeShaderVariantSource variant;
    variant.m_Api = kGfxRendererOpenGLES3x;
    // The lowest compute level: a device of a higher OpenGL ES level falls back to it.
    variant.m_Level = 3;
    variant.m_Kernels.push_back(ComputeShaderKernelSource{"TwiceIndex", kTwiceIndex});
    shader->SetVariantSources({variant});
    const int kernel = shader->FindKernel("TwiceIndex");
    ASSERT_EQ(kernel, 0);
    {
        constexpr uint32_t kCount = 1000;
        ComputeBuffer buffer(kCount, 4, 0);
        ASSERT_NE(buffer.GetGPUBuffer(), nullptr);
        std::vector<uint32_t> filler(kCount, 0xDEADBEEFu);
        buffer.SetData(*mesa.device, filler.data(), kCount * 4, 0);
        const uint32_t count = kCount;
        shader->SetValueParam(FastPropertyName::Make("_Count"), 4, &count, false);
        ASSERT_TRUE(shader->SetBufferParam(kernel, FastPropertyName::Make("Result"), buffer.GetBufferID(), false));
        ASSERT_TRUE(shader->Dispatch(kernel, (kCount + 63) / 64, 1, 1)) << mesa.log.Text();
        std::vector<uint32_t> values(kCount, 0);
        mesa->GetComputeBufferData(buffer.GetGPUBuffer(), values.data(), kCount * 4, 0);
        for (uint32_t i = 0; i < kCount; ++i)
            ASSERT_EQ(values[i], 2 * i) << i;
    }
    DeleteObject(shader);
    EXPECT_EQ(mesa.log.Text(), "");
}
}
