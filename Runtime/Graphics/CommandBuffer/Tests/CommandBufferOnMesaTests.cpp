// A stream replayed on the OpenGL ES device on Mesa: it gets a temporary render texture by name,
// makes it the target, clears it, sets a global colour, draws a quad mesh over the middle half
// with a material whose program reads that global, and blits the result into a second render
// texture with the data's copy program. Both targets match their references; besides, the
// corners hold the clear colour, the quad's centre the global colour exactly, and the blit's
// target equals the first target pixel for pixel.
#include <gtest/gtest.h>
// First: it declares the GL functions the test calls by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <string>
#include <vector>
#include "Runtime/GfxDevice/Tests/AssetText.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/Tests/RenderCommandTestWriter.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

// Named: the test programs compile their sources together.
namespace command_buffer_on_mesa
{
constexpr int kSide = kMesaScreen;

// The mesh placed by the built-in matrices, in the global colour the stream sets.
const char* const kGlobalColourProgram = "#version 300 es\n"
                                         "#ifdef VERTEX\n"
                                         "uniform highp mat4 zelko_ObjectToWorld;\n"
                                         "uniform highp mat4 zelko_MatrixVP;\n"
                                         "in highp vec4 in_POSITION0;\n"
                                         "void main() { gl_Position = zelko_MatrixVP * (zelko_ObjectToWorld * in_POSITION0); }\n"
                                         "#endif\n"
                                         "#ifdef FRAGMENT\n"
                                         "precision highp float;\n"
                                         "uniform highp vec4 _CommandColour;\n"
                                         "layout(location = 0) out highp vec4 SV_Target0;\n"
                                         "void main() { SV_Target0 = _CommandColour; }\n"
                                         "#endif\n";

// Two triangles over the middle half of the target, seen through identity matrices.
Mesh* MakeMiddleQuad()
{
    Mesh* mesh = Mesh::CreateFromScript(nullptr);
    mesh->SetName("Middle");
    mesh->ResizeVertices(4, kMeshChannelPosition);
    const Vector3f corners[4] = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
    StrideIterator<Vector3f> position = mesh->GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3);
    for (size_t v = 0; v < 4; ++v)
        position[v] = corners[v];
    mesh->SetChannelsDirty(kMeshChannelPosition, false);
    mesh->SetSubMeshCount(1, false);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, kMeshIndicesSource16Bit, 0));
    mesh->RecalculateBounds();
    return mesh;
}

RenderTextureDescriptor ColourTarget()
{
    RenderTextureDescriptor desc;
    desc.width = desc.height = kSide;
    desc.colorFormat = kRTFormatARGB32;
    desc.depthFormat = 0;
    desc.flags = 0;
    return desc;
}

std::vector<uint8_t> ReadTarget(GfxDeviceGLES& device, RenderTexture* texture)
{
    std::vector<uint8_t> rows(size_t(kSide) * kSide * 4);
    EXPECT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_TRUE(device.ReadbackImage(0, 0, kSide, kSide, rows.data()));
    RenderTexture::SetBackBufferActive();
    return rows;
}

TEST(CommandBufferOnMesa, AStreamDrawsIntoATemporaryTargetAndBlitsItIntoASecond)
{
    // The models are made before the device, so their codeless programs stay untouched; the
    // passes get their programs once the device exists.
    Shader* copy = CreateShaderWithPasses("Test/CommandBufferCopy", 1, {"_MainTex"});
    Shader* colour = CreateShaderWithPasses("Test/CommandBufferGlobalColour", 1);
    Material::CleanupClass();
    {
        MesaDevice mesa;
        if (mesa.device == nullptr)
        {
            Material::InitializeClass();
            DestroyObjectImmediately(colour);
            DestroyObjectImmediately(copy);
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << mesa.log.Text();
        }
        const std::string copyProgram = ReadAssetText("Content/Shaders/BlitCopy.glsl");
        ASSERT_FALSE(copyProgram.empty());
        SetMesaFirstPassProgram(*copy, copyProgram);
        SetMesaFirstPassProgram(*colour, kGlobalColourProgram);
        mesa.device->SetBackBufferActive();
        const bool hadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();

        Mesh* mesh = MakeMiddleQuad();
        Material* colourMaterial = Material::CreateFromShader(colour, 0);
        Material* copyMaterial = Material::CreateFromShader(copy, 0);
        RenderTexture* second = CreateObject<RenderTexture>();
        second->SetRenderTextureDesc(ColourTarget());
        ASSERT_TRUE(second->Create());

        const int32_t targetName = FastPropertyName::Make("_CommandTarget");
        const int32_t colourName = FastPropertyName::Make("_CommandColour");
        const ColorRGBAf clear(1.0f, 0.2f, 0.0f, 1.0f);
        RenderingCommandBuffer buffer(kMemDefault, "mesa");
        RenderCommandTestWriter writer(buffer);
        const int colourIndex = writer.AddMaterial(colourMaterial->GetInstanceID());
        const int copyIndex = writer.AddMaterial(copyMaterial->GetInstanceID());
        const int record = writer.AddDrawRecord(0, mesh->GetInstanceID(), colourIndex);
        const int secondIndex = writer.AddRenderTexture(second->GetInstanceID());
        writer.AppendGetTemporaryRT(targetName, ColourTarget());
        writer.Append(kRenderCommandSetRenderTarget, {-1, 0, targetName, 0, 0, 0});
        writer.Append(kRenderCommandSetViewProjectionMatrices, {nullptr, nullptr, 1, 1});
        writer.Append(kRenderCommandClearRenderTarget, {clear.r, clear.g, clear.b, clear.a, int(kGfxClearColor), 1.0f, 0});
        writer.Append(kRenderCommandSetGlobalVector, {colourName, 0.2f, 0.4f, 0.6f, 1.0f});
        writer.Append(kRenderCommandDrawMesh, {nullptr, colourIndex, 0, 0, -1, record});
        // From the temporary texture by name into the second texture by reference.
        writer.Append(kRenderCommandBlit, {-1, 0, targetName, secondIndex, 0, -1, copyIndex, 0, 1.0f, 1.0f, 0.0f, 0.0f});

        GfxDeviceGLES& device = *mesa;
        device.BeginFrame();
        ShaderContext context;
        dynamic_array<TempRenderTexturePair> temporaries;
        ExecuteCommandBuffer(buffer, context, 0, RenderingCommandBuffer::kGraphicsQueue, nullptr, &temporaries);
        ASSERT_EQ(temporaries.size(), 1u) << mesa.log.Text();
        EXPECT_EQ(RenderTexture::GetActive(0), nullptr) << "the stream's targets were restored";
        const std::vector<uint8_t> first = ReadTarget(device, temporaries[0].texture);
        const std::vector<uint8_t> copied = ReadTarget(device, second);
        device.EndFrame();

        const std::vector<int> clearBytes = {255, 51, 0, 255};
        for (const auto& [x, y] : {std::pair<int, int>{0, 0}, {kSide - 1, 0}, {0, kSide - 1}, {kSide - 1, kSide - 1}})
            EXPECT_EQ(PixelAt(first, kSide, x, y), clearBytes) << "the clear colour at " << x << ", " << y;
        EXPECT_EQ(PixelAt(first, kSide, kSide / 2, kSide / 2), (std::vector<int>{51, 102, 153, 255})) << "the global colour";
        EXPECT_TRUE(first == copied) << "the blit copies every pixel";
        EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, first.data()),
                                     ZELKO_COMMAND_BUFFER_REFERENCES_FOLDER "/CommandBufferTemporaryTarget.png"));
        EXPECT_TRUE(MatchesReference(RGBAImage::FromBottomUpRows(kSide, kSide, copied.data()),
                                     ZELKO_COMMAND_BUFFER_REFERENCES_FOLDER "/CommandBufferBlitTarget.png"));
        EXPECT_EQ(mesa.log.Text(), "");

        ReleaseTempRTList(temporaries);
        GetRenderBufferManager().Cleanup();
        DestroyObjectImmediately(second);
        DestroyObjectImmediately(copyMaterial);
        DestroyObjectImmediately(colourMaterial);
        DestroyObjectImmediately(mesh);
        if (!hadRegistry)
            DestroyRenderTextureRegistry();
        Material::CleanupClass();
        Material::InitializeClass();
        // The shaders' render states are the device's: they go first.
        DestroyObjectImmediately(colour);
        DestroyObjectImmediately(copy);
    }
}
} // namespace command_buffer_on_mesa
