// The data's "Standard" shader, built from the repository's sources as the player's data is built
// and loaded as the player loads it, drawing a test mesh on the Metal device: its Metal programs
// made from the built blobs, one pipeline for the draw's key, the mirrored depth compare of
// reversed depth, the cull and winding of the pass, the negated depth bias, the streams after the
// programs' own buffers. The constant bytes of the draw hold the world and view-projection
// matrices this test multiplies itself (reversed depth included) and the material's colour,
// which trusts no reference; the encoder's calls, one a line, match StandardMesh.txt
// (ZELKO_UPDATE_REFERENCES=1 rewrites it).
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Tools/DataBuilder/Tests/BuiltGUIShaders.h"

namespace
{
using namespace metalsw;

// Whether the 64 or 16 bytes stand at a 16-byte aligned place of the bound buffer's first size bytes.
bool HoldsAt16(const MTLBuffer* buffer, uint64_t offset, uint64_t size, const void* bytes, size_t length)
{
    if (buffer == nullptr)
        return false;
    const uint8_t* at = static_cast<const uint8_t*>(const_cast<MTLBuffer*>(buffer)->contents()) + offset;
    for (uint64_t o = 0; o + length <= size; o += 16)
        if (memcmp(at + o, bytes, length) == 0)
            return true;
    return false;
}

class MetalStandardMesh : public MetalDeviceFixture
{
protected:
    void SetUp() override
    {
        MetalDeviceFixture::SetUp();
        SetGfxDevice(device);
        m_Built = std::make_unique<BuiltGUIShaders>(std::initializer_list<const char*>{"Standard.shader"});
    }
    void TearDown() override
    {
        if (m_Built != nullptr)
            m_Built->Unload();
        m_Built.reset();
        SetGfxDevice(nullptr);
        MetalDeviceFixture::TearDown();
    }

    std::unique_ptr<BuiltGUIShaders> m_Built;
};
}

TEST_F(MetalStandardMesh, TheBuiltProgramsDrawAMeshWithTheStateAndConstantsTheTestComputes)
{
    ASSERT_TRUE(m_Built->Built());
    Material* material = m_Built->MaterialOf("Standard");
    ASSERT_NE(material, nullptr);
    const ColorRGBAf colour(0.25f, 0.5f, 0.75f, 1.0f);
    material->SetColor(FastPropertyName(FastPropertyName::Make("_Color")), colour);

    device->BeginFrame();
    Matrix4x4f world, view, projection;
    world.SetTRS(Vector3f(1.0f, -2.0f, 3.0f), Quaternionf::identity(), Vector3f(2.0f, 2.0f, 2.0f));
    view.SetTranslate(Vector3f(0.5f, 0.25f, -10.0f));
    projection.SetPerspective(60.0f, 2.0f, 0.5f, 100.0f);
    // A view resets the world matrix: the object's comes after, as renderers set it.
    device->SetViewMatrix(view);
    device->SetProjectionMatrix(projection);
    device->SetWorldMatrix(world);
    device->SetGlobalDepthBias(1.0f, 2.0f);

    LogCapture log;
    const Shader* shader = material->GetShader();
    ASSERT_NE(shader, nullptr);
    const int channels = material->SetPassWithShader(0, GetGlobalShaderContext(), shader->GetActiveSubShaderIndex());
    ASSERT_GT(channels, 0) << log.Text();
    ASSERT_NE(channels & 1, 0);

    // One interleaved stream of every channel the pass reads, three vertices of a triangle.
    VertexChannelsInfo layout;
    uint32_t stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channels & (1 << c)) == 0)
            continue;
        const int dimension = c == kShaderChannelVertex || c == kShaderChannelNormal ? 3 : c == kShaderChannelTangent || c == kShaderChannelColor ? 4 : 2;
        layout.channels[c] = ChannelInfo{0, uint8_t(stride), uint8_t(kVertexFormatFloat), uint8_t(dimension)};
        stride += 4 * uint32_t(dimension);
    }
    std::vector<float> vertices(3 * stride / 4, 0.5f);
    GfxBufferDesc desc;
    desc.size = uint32_t(vertices.size() * 4);
    desc.target = 1;
    GfxBuffer* buffer = device->CreateBuffer(desc);
    device->UpdateBuffer(buffer, vertices.data(), 0);
    VertexStreamSource stream;
    stream.buffer = buffer;
    stream.stride = stride;
    DrawBuffersRange range;
    range.topology = 0;
    range.vertexCount = 3;
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, device->GetVertexDeclaration(layout), uint32_t(channels));
    EXPECT_EQ(log.CountLines("Metal:"), 0) << log.Text();

    MTLRenderPassRecord& pass = *device->GetCommandBuffer()->renderPasses().back();
    ASSERT_EQ(pass.draws.size(), 1u) << log.Text();
    const MTLDrawRecord& draw = pass.draws.back();
    ASSERT_NE(draw.state.pipeline, nullptr);
    EXPECT_EQ(device->GetPipelineSetCount(), 1);
    // The pass tests less-or-equal; reversed depth mirrors it.
    ASSERT_NE(draw.state.depthStencil, nullptr);
    EXPECT_EQ(draw.state.depthStencil->depthCompareFunction, MTLCompareFunctionGreaterEqual);
    EXPECT_TRUE(draw.state.depthStencil->depthWriteEnabled);
    EXPECT_EQ(draw.state.cullMode, MTLCullModeBack);
    EXPECT_EQ(draw.state.winding, MTLWindingClockwise);
    EXPECT_EQ(draw.state.depthBias, -1.0f);
    EXPECT_EQ(draw.state.slopeScale, -2.0f);

    // The stream follows the vertex program's own buffers; those hold the matrices.
    int ownBuffers = 0;
    for (size_t e = 0; e < device->GetConstantBufferSet().GetEntryCount(); ++e)
        ownBuffers = std::max(ownBuffers, device->GetConstantBufferSet().GetEntry(e).bindings[1] + 1);
    ASSERT_GT(ownBuffers, 0);
    EXPECT_EQ(draw.state.buffers[0][ownBuffers], static_cast<BufferMetal*>(buffer)->GetNativeBuffer());
    for (int b = 0; b < ownBuffers; ++b)
        EXPECT_NE(draw.state.buffers[0][b], nullptr) << b;

    // The device's projection for depth 0 to 1, reversed: z' = -z/2 + w/2.
    Matrix4x4f deviceProjection = projection;
    for (int column = 0; column < 4; ++column)
        deviceProjection[column * 4 + 2] = -0.5f * projection[column * 4 + 2] + 0.5f * projection[column * 4 + 3];
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(deviceProjection, view, viewProjection);
    bool worldFound = false, viewProjectionFound = false, colourFound = false;
    const float colourValues[4] = {colour.r, colour.g, colour.b, colour.a};
    for (size_t e = 0; e < device->GetConstantBufferSet().GetEntryCount(); ++e)
    {
        const ConstantBufferSetMetal::Entry& entry = device->GetConstantBufferSet().GetEntry(e);
        for (int stage = 1; stage <= 2; ++stage)
        {
            if (entry.bindings[stage] < 0)
                continue;
            const MTLBuffer* bound = draw.state.buffers[stage - 1][entry.bindings[stage]];
            const uint64_t offset = draw.state.bufferOffsets[stage - 1][entry.bindings[stage]];
            worldFound = worldFound || (stage == 1 && HoldsAt16(bound, offset, entry.size, world.GetPtr(), 64));
            viewProjectionFound = viewProjectionFound || (stage == 1 && HoldsAt16(bound, offset, entry.size, viewProjection.GetPtr(), 64));
            colourFound = colourFound || (stage == 2 && HoldsAt16(bound, offset, entry.size, colourValues, 16));
        }
    }
    EXPECT_TRUE(worldFound);
    EXPECT_TRUE(viewProjectionFound);
    EXPECT_TRUE(colourFound);

    // The encoder's calls as text against the reference.
    std::string text;
    for (const std::string& call : pass.calls)
        text += call + "\n";
    const std::string reference = ZELKO_METAL_REFERENCES_FOLDER "/StandardMesh.txt";
    const char* update = getenv("ZELKO_UPDATE_REFERENCES");
    if (update != nullptr && strcmp(update, "1") == 0)
        std::ofstream(reference) << text;
    std::ifstream in(reference);
    std::stringstream stored;
    stored << in.rdbuf();
    EXPECT_EQ(text, stored.str()) << "the encoder's calls differ from " << reference << " (ZELKO_UPDATE_REFERENCES=1 writes it)";
    device->DeleteBuffer(buffer);
}
