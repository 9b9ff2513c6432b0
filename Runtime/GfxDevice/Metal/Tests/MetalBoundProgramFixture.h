/*
 * Gives derived tests a ready setup for recording a draw and looking at what the device recorded.
 * SetUp makes the programs, describes their parameters and fills the position buffer; a test then
 * calls Bind and DrawTriangle and reads the result through Pass. The buffer and the declaration
 * come from the device, while the programs and parameters belong to the fixture and reach the
 * device as plain pointers.
 */
#pragma once
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"

// A Metal device with reversed depth, a vertex and a fragment program of its own over one
// "VGlobals" buffer (object-to-world at 0, view-projection at 64, a colour at 128 that Bind's
// value stream sets), a declaration of one float3 position stream and a buffer of three
// positions. Bind sets the programs, DrawTriangle draws the positions; the draw-path and clear
// tests build on it.
class MetalBoundProgramFixture : public MetalDeviceFixture
{
protected:
    // Attribute 0 and buffer 0 in this signature have to agree with the vertex input and the
    // VGlobals buffer that SetUp describes by hand.
    static constexpr const char* kTestVertexSource = "struct main0_in\n{\n    float3 in_POSITION0 [[attribute(0)]];\n};\n"
                                                     "vertex main0_out main0(main0_in in [[stage_in]], constant VGlobals& _13 [[buffer(0)]])\n{\n}\n";
    static constexpr const char* kTestFragmentSource = "fragment main0_out main0(main0_in in [[stage_in]])\n{\n}\n";

    // Each word goes in as its four bytes in the machine's own order, without padding between
    // entries.
    static void AppendWords(std::vector<uint8_t>& stream, std::initializer_list<uint32_t> words)
    {
        for (uint32_t word : words)
        {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&word);
            stream.insert(stream.end(), bytes, bytes + 4);
        }
    }
    // The float's bit pattern is stored; the value is not converted to an integer.
    static void AppendFloats(std::vector<uint8_t>& stream, std::initializer_list<float> values)
    {
        for (float value : values)
        {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
            stream.insert(stream.end(), bytes, bytes + 4);
        }
    }

    void SetUp() override
    {
        MetalDeviceFixture::SetUp();
        // Set after the base SetUp, so nothing done there to the shared capabilities can override
        // these two.
        GraphicsCaps::Instance().usesReversedDepth = true;
        GraphicsCaps::Instance().clipDepthMinusOneToOne = false;
        vertex = std::make_unique<GpuProgramMetal>();
        fragment = std::make_unique<GpuProgramMetal>();
        ASSERT_TRUE(vertex->CreateFromSource(1, kTestVertexSource, strlen(kTestVertexSource), "main0"));
        ASSERT_TRUE(fragment->CreateFromSource(2, kTestFragmentSource, strlen(kTestFragmentSource), "main0"));
        vertex->m_VertexInputWord = 1;
        vertex->m_VertexInputs[0] = 0;
        // 144 bytes are two matrices of 64 and a colour of 16, at offsets 0, 64 and 128. The
        // returned index ties each parameter to this buffer.
        const int cb = vertexParams.AddConstantBuffer("VGlobals", 144, 0, 0);
        vertexParams.AddMatrixParam("zelko_ObjectToWorld", 0, 1, 0, 4, 4, cb, -1, nullptr);
        vertexParams.AddMatrixParam("zelko_MatrixVP", 64, 1, 0, 4, 4, cb, -1, nullptr);
        vertexParams.AddVectorParam("_Color", 128, 1, 0, 4, cb, -1, nullptr);
        VertexChannelsInfo channels;
        channels.channels[0] = ChannelInfo{0, 0, 0, 3};
        declaration = device->GetVertexDeclaration(channels);
        GfxBufferDesc desc;
        desc.size = 3 * 12;
        desc.target = 1;
        positions = device->CreateBuffer(desc);
        const float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        device->UpdateBuffer(positions, points, 0);
    }
    void TearDown() override
    {
        // The buffer goes first, while the device that made it still exists. The test for null
        // covers a base SetUp that ended without a device.
        if (device != nullptr)
            device->DeleteBuffer(positions);
        MetalDeviceFixture::TearDown();
    }
    void Bind(GpuProgramMetal* fragmentProgram = nullptr)
    {
        std::vector<uint8_t> stream;
        // Two words, four floats and a closing word make 28 bytes, the size handed over for the
        // vertex stage.
        AppendWords(stream, {0xFFFF, (1u << 16) | 1u});
        AppendFloats(stream, {0.25f, 0.5f, 0.75f, 1.0f});
        AppendWords(stream, {0xFFFF});
        GfxShaderSet set;
        set.programs[kShaderVertex] = vertex.get();
        set.params[kShaderVertex] = &vertexParams;
        set.streamSizes[kShaderVertex] = uint32_t(stream.size());
        set.programs[kShaderFragment] = fragmentProgram != nullptr ? fragmentProgram : fragment.get();
        set.params[kShaderFragment] = &fragmentParams;
        const uint8_t* streams[kShaderTypeCount] = {nullptr, stream.data()};
        device->SetShadersThreadable(set, streams);
    }
    // One triangle of the three positions.
    void DrawTriangle()
    {
        VertexStreamSource stream;
        stream.buffer = positions;
        stream.stride = 12;
        DrawBuffersRange range;
        range.topology = 0;
        range.vertexCount = 3;
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
    }
    // Needs a pass already recorded in the current command buffer, since back() on an empty list
    // is undefined.
    metalsw::MTLRenderPassRecord& Pass() { return *device->GetCommandBuffer()->renderPasses().back(); }

    std::unique_ptr<GpuProgramMetal> vertex, fragment;
    GpuProgramParameters vertexParams, fragmentParams;
    VertexDeclaration* declaration = nullptr;
    GfxBuffer* positions = nullptr;
};
