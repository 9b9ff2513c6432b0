#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
// Called by name here, to give the scenes their textures.
#include <GLES3/gl32.h>
#include "Runtime/Camera/BatchItem.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/InstancedDraws.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/opengles/GLESConstantBufferList.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlslTestSupport.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/Graphics/Mesh/SubMesh.h"
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// Scenes drawn through the OpenGL ES device with GLSL programs into a square back buffer on Mesa
// (128 pixels, 256 for the batched draws), each compared with its reference and checked at pixels
// the test computes.
using namespace glsltest;

// Front faces wind clockwise on the device (its default raster state culls the others), so every
// mesh here is clockwise.
namespace
{
constexpr int kSide = 128;
// The batched scenes draw many small quads: a larger frame keeps each several pixels wide.
constexpr int kBatchSide = 256;
constexpr uint8_t kFormatFloat = 0;
constexpr uint8_t kFormatUNorm8 = 2;
const ColorRGBAf kClear(0.1f, 0.1f, 0.15f, 1.0f);

// A 2D texture of RGBA8 texels (rows bottom-up, as GL takes them) sampled nearest, known to the
// device under the id.
struct SceneTexture
{
    GfxDeviceGLES& device;
    TextureID id;

    SceneTexture(GfxDeviceGLES& d, TextureID textureID, int width, int height, const std::vector<uint8_t>& texels) : device(d), id(textureID)
    {
        TextureRecordGLES* record = GetOrCreateTextureRecordGLES(id);
        glGenTextures(1, &record->name);
        record->target = GL_TEXTURE_2D;
        record->width = uint32_t(width);
        record->height = uint32_t(height);
        glBindTexture(GL_TEXTURE_2D, record->name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        // What was bound by name, the device's shadow does not know.
        device.InvalidateState();
    }
    ~SceneTexture() { device.DeleteTexture(id); }
};

// The property stream of the constant-colour program: its block's colour and tint.
void StripColors(PropertyBuffer& properties, const ConstantBufferParam& block, const std::vector<float>& color, const std::vector<float>& tint)
{
    properties.End()
        .Values(IndexOf(block.members, "_StripColor"), 1, color)
        .Values(IndexOf(block.members, "_StripTint"), 1, tint)
        .End()
        .Textures({})
        .Finish();
}

// Begins a frame on the cleared back buffer; the draw count so far.
int BeginScene(GlslMesaDevice& device)
{
    device->BeginFrame();
    device->SetViewport(GfxDisplayRect{0, 0, device.size, device.size});
    device->Clear(kGfxClearColor | kGfxClearDepthStencil, kClear, 1.0f, 0);
    return device->GetFrameStats().drawCalls;
}

// The frame pixel (top row 0) that a clip-space point falls in, in a frame of the side.
int ColumnOf(double x, int side)
{
    return int((x + 1.0) * 0.5 * side);
}
int RowOf(double y, int side)
{
    return side - 1 - int((y + 1.0) * 0.5 * side);
}

// Ends the frame begun with drawsBefore draws: the frame, after checking its draw count and
// comparing it with its reference.
RGBAImage EndScene(GlslMesaDevice& device, int drawsBefore, int draws, const char* reference)
{
    device->EndFrame();
    EXPECT_EQ(device->GetFrameStats().drawCalls - drawsBefore, draws);
    RGBAImage frame = device.ReadScreen();
    EXPECT_TRUE(MatchesReference(frame, ReferencePath(reference)));
    return frame;
}
}

TEST(GlslScenesOnMesa, AStripColouredByAConstantBuffer)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    Program program(ShaderText("ConstantColorStrip.glsl"));
    ASSERT_TRUE(program->IsSupported()) << device.log.Text();
    const ConstantBufferParam& block = program.Parameters().GetConstantBuffers().at(0);

    // A zigzag strip of six vertices across the middle.
    const float positions[] = {-0.8f, -0.3f, -0.5f, 0.4f, -0.1f, -0.4f, 0.2f, 0.5f, 0.5f, -0.2f, 0.8f, 0.3f};
    GfxBuffer* vertices = MakeBuffer(*device, 1, positions, sizeof(positions), 8);
    VertexStreamSource stream{vertices, 8};
    VertexDeclaration* declaration = device->GetVertexDeclaration(Layout({{0, {0, 0, kFormatFloat, 2}}}));
    PropertyBuffer properties;
    StripColors(properties, block, {1.0f, 0.5f, 0.25f, 1.0f}, {0.8f, 1.0f, 0.8f, 1.0f});

    const int drawsBefore = BeginScene(device);
    Apply(*device, program, properties);
    DrawBuffersRange range;
    range.topology = 1;
    range.vertexCount = 6;
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
    const RGBAImage frame = EndScene(device, drawsBefore, 1, "GlslConstantColorStrip.png");
    const uint8_t expected[4] = {Byte(1.0f * 0.8f), Byte(0.5f), Byte(0.25f * 0.8f), 255};
    EXPECT_TRUE(PixelIs(frame, kSide / 2, kSide / 2, expected));
    device->DeleteBuffer(vertices);
}

TEST(GlslScenesOnMesa, AQuadSamplingTwoTextures)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    Program program(ShaderText("TwoTextures.glsl"));
    ASSERT_TRUE(program->IsSupported()) << device.log.Text();

    // An 8 x 8 checker of two colours, and a 2 x 2 mask whose right column shows itself.
    std::vector<uint8_t> checker(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool light = (x + y) % 2 == 0;
            const uint8_t texel[4] = {uint8_t(light ? 240 : 200), uint8_t(light ? 200 : 60), uint8_t(light ? 80 : 40), 255};
            memcpy(&checker[size_t(y * 8 + x) * 4], texel, 4);
        }
    const std::vector<uint8_t> mask = {255, 0, 0, 255, 20, 120, 220, 255, 255, 0, 0, 255, 30, 160, 90, 255};
    SceneTexture main(*device, 9001, 8, 8, checker);
    SceneTexture maskTexture(*device, 9002, 2, 2, mask);
    std::vector<TextureBinding> bindings;
    for (const TextureParam& t : program.Parameters().GetTextureParams())
        bindings.push_back(TextureBinding{t.index, -1, 0, t.nameID == FastPropertyName::Make("_MainTex") ? main.id : maskTexture.id});
    ASSERT_EQ(bindings.size(), 2u);

    // Position (2 floats) and texture coordinate (2 floats), one stream.
    const float quad[] = {-0.75f, -0.75f, 0, 0, 0.75f, -0.75f, 1, 0, -0.75f, 0.75f, 0, 1, 0.75f, 0.75f, 1, 1};
    const uint16_t indices[] = {0, 2, 1, 2, 3, 1};
    GfxBuffer* vertices = MakeBuffer(*device, 1, quad, sizeof(quad), 16);
    GfxBuffer* indexBuffer = MakeBuffer(*device, 2, indices, sizeof(indices), 2);
    VertexStreamSource stream{vertices, 16};
    VertexDeclaration* declaration = device->GetVertexDeclaration(Layout({{0, {0, 0, kFormatFloat, 2}}, {4, {0, 8, kFormatFloat, 2}}}));
    PropertyBuffer properties;
    properties.End().Textures(bindings).Finish();

    const int drawsBefore = BeginScene(device);
    Apply(*device, program, properties);
    DrawBuffersRange range;
    range.topology = 0;
    range.indexCount = 6;
    range.vertexCount = 4;
    device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, 1);
    const RGBAImage frame = EndScene(device, drawsBefore, 1, "GlslTwoTextures.png");
    // The pixel at the quad's centre (64, 64 from the top) lies at u = v = (64.5 - 16) / 96 in the
    // quad: mask texel (1, 1) (the right column: the mask itself), checker texel (4, 4).
    const double u = (64.5 - 16.0) / 96.0;
    const int maskTexel = int(u * 2), checkerTexel = int(u * 8);
    const uint8_t* expected = &mask[size_t(maskTexel * 2 + maskTexel) * 4];
    ASSERT_EQ(checkerTexel, 4);
    EXPECT_TRUE(PixelIs(frame, 64, kSide - 1 - 64, expected));
    // A texel of the left column shows the checker.
    const int x = 16 + 24, y = 16 + 24;  // u = v = 0.255: mask (0, 0), checker (2, 2)
    EXPECT_TRUE(PixelIs(frame, x, kSide - 1 - y, &checker[size_t(2 * 8 + 2) * 4]));
    device->DeleteBuffer(vertices);
    device->DeleteBuffer(indexBuffer);
}

TEST(GlslScenesOnMesa, AMeshPlacedByTheBuiltInMatrices)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    Program program(ShaderText("BuiltinMatrices.glsl"));
    ASSERT_TRUE(program->IsSupported()) << device.log.Text();
    const std::vector<ValueParam>& values = program.Parameters().GetValueParams();

    // A six-pointed star around the origin: a centre and twelve rim vertices of one colour
    // (position 3 floats, colour 4 bytes).
    struct Vertex
    {
        float x, y, z;
        uint8_t rgba[4];
    };
    std::vector<Vertex> mesh;
    const uint8_t starColor[4] = {200, 255, 160, 255};
    mesh.push_back({0, 0, 0, {starColor[0], starColor[1], starColor[2], starColor[3]}});
    for (int i = 0; i < 12; ++i)
    {
        const float angle = float(i) * 3.14159265f / 6.0f;
        const float radius = i % 2 == 0 ? 1.0f : 0.45f;
        mesh.push_back({radius * std::cos(angle), radius * std::sin(angle), 0, {starColor[0], starColor[1], starColor[2], starColor[3]}});
    }
    std::vector<uint16_t> indices;
    for (uint16_t i = 0; i < 12; ++i)
        indices.insert(indices.end(), {0, uint16_t(1 + (i + 1) % 12), uint16_t(1 + i)});
    GfxBuffer* vertices = MakeBuffer(*device, 1, mesh.data(), mesh.size() * sizeof(Vertex), sizeof(Vertex));
    GfxBuffer* indexBuffer = MakeBuffer(*device, 2, indices.data(), indices.size() * 2, 2);
    VertexStreamSource stream{vertices, sizeof(Vertex)};
    VertexDeclaration* declaration = device->GetVertexDeclaration(Layout({{0, {0, 0, kFormatFloat, 3}}, {3, {0, 12, kFormatUNorm8, 4}}}));

    // Turned by 15 degrees, halved and moved right and up; seen through an identity view and a
    // projection that squeezes x.
    Matrix4x4f world;
    world.SetIdentity();
    const float c = std::cos(0.2618f) * 0.5f, s = std::sin(0.2618f) * 0.5f;
    world.Get(0, 0) = c;
    world.Get(0, 1) = -s;
    world.Get(1, 0) = s;
    world.Get(1, 1) = c;
    world.Get(0, 3) = 0.3f;
    world.Get(1, 3) = 0.2f;
    Matrix4x4f view, projection;
    view.SetIdentity();
    projection.SetIdentity();
    projection.Get(0, 0) = 0.8f;
    // The view setter makes the view-projection from the projection set before it.
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
    const Matrix4x4f& viewProjection = device->GetBuiltinParamValues().matrices[kShaderMatViewProj];
    const std::vector<float> tint = {0.5f, 0.75f, 1.0f, 1.0f};
    PropertyBuffer properties;
    properties.Values(IndexOf(values, "_Tint"), 1, tint)
        .Values(IndexOf(values, "zelko_MatrixVP"), 1, std::vector<float>(viewProjection.GetPtr(), viewProjection.GetPtr() + 16))
        .End()
        .Textures({})
        .Finish();

    const int drawsBefore = BeginScene(device);
    Apply(*device, program, properties);
    DrawBuffersRange range;
    range.topology = 0;
    range.indexCount = uint32_t(indices.size());
    range.vertexCount = uint32_t(mesh.size());
    device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, 1);
    const RGBAImage frame = EndScene(device, drawsBefore, 1, "GlslBuiltinMatrices.png");
    // The star's centre lands at clip (0.8 x 0.3, 0.2): its colour times the tint there.
    const int cx = int((0.24 + 1.0) * 0.5 * kSide), cy = kSide - 1 - int((0.2 + 1.0) * 0.5 * kSide);
    const uint8_t center[4] = {Byte(200 / 255.0f * 0.5f), Byte(0.75f), Byte(160 / 255.0f), 255};
    EXPECT_TRUE(PixelIs(frame, cx, cy, center));
    // Where the untransformed star's left point would be, the clear colour.
    const uint8_t clear[4] = {Byte(kClear.r), Byte(kClear.g), Byte(kClear.b), 255};
    EXPECT_TRUE(PixelIs(frame, 2, kSide / 2, clear));
    device->DeleteBuffer(vertices);
    device->DeleteBuffer(indexBuffer);
}

TEST(GlslScenesOnMesa, InstancedQuadsDrawThroughAVariantOfTheirArraySize)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    Program program(ShaderText("Instanced.glsl"));
    ASSERT_TRUE(program->IsSupported()) << device.log.Text();
    const ConstantBufferParam& block = program.Parameters().GetConstantBuffers().at(0);
    EXPECT_EQ(block.kind, 1);

    // 64 instances on an 8 x 8 grid, each of its own colour: offset then colour, 32 bytes each.
    std::vector<float> instances(64 * 8);
    auto colorOf = [](int i) { return std::vector<float>{float(i % 8) / 7.0f, float(i / 8) / 7.0f, 1.0f - float(i % 5) / 4.0f, 1.0f}; };
    for (int i = 0; i < 64; ++i)
    {
        instances[size_t(i) * 8 + 0] = -0.875f + 0.25f * float(i % 8);
        instances[size_t(i) * 8 + 1] = -0.875f + 0.25f * float(i / 8);
        const std::vector<float> color = colorOf(i);
        std::copy(color.begin(), color.end(), instances.begin() + std::ptrdiff_t(i) * 8 + 4);
    }
    const float quad[] = {-0.1f, -0.1f, -0.1f, 0.1f, 0.1f, -0.1f, 0.1f, 0.1f};
    GfxBuffer* vertices = MakeBuffer(*device, 1, quad, sizeof(quad), 8);
    VertexStreamSource stream{vertices, 8};
    VertexDeclaration* declaration = device->GetVertexDeclaration(Layout({{0, {0, 0, kFormatFloat, 2}}}));
    PropertyBuffer properties;
    properties.End().End().Textures({}).Finish();

    const int drawsBefore = BeginScene(device);
    Apply(*device, program, properties);
    // The instancing block of the size the variant declares, bound where the program reads it.
    GLESConstantBufferList& buffers = device->GetStateRecord().constantBuffers;
    const uint32_t bytes = uint32_t(instances.size() * 4);
    device->UpdateConstantBuffer(block.nameID, instances.data(), int(bytes));
    buffers.ResetBindIndices();
    buffers.SetBindIndex(buffers.Find(GLESConstantBufferList::MakeKey(uint32_t(block.nameID), bytes)), block.bindIndex);
    device->SetInstancingArraySize(64);
    DrawBuffersRange range;
    range.topology = 1;
    range.vertexCount = 4;
    range.instanceCount = 64;
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
    ASSERT_EQ(program->GetVariantCount(), 2u);
    // A later request for 32 goes between 0 and 64; 64 is then reused.
    device->SetInstancingArraySize(32);
    range.instanceCount = 32;
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
    device->SetInstancingArraySize(64);
    range.instanceCount = 64;
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
    device->SetInstancingArraySize(0);
    const RGBAImage frame = EndScene(device, drawsBefore, 3, "GlslInstancedQuads.png");
    ASSERT_EQ(program->GetVariantCount(), 3u);
    EXPECT_EQ(program->GetVariant(1).arraySize, 32);
    EXPECT_EQ(program->GetVariant(2).arraySize, 64);
    // Instance 45 (column 5, row 5) at its centre.
    const int i = 45;
    const int x = int((instances[size_t(i) * 8] + 1.0f) * 0.5f * kSide), y = kSide - 1 - int((instances[size_t(i) * 8 + 1] + 1.0f) * 0.5f * kSide);
    const std::vector<float> color = colorOf(i);
    const uint8_t expected[4] = {Byte(color[0]), Byte(color[1]), Byte(color[2]), 255};
    EXPECT_TRUE(PixelIs(frame, x, y, expected));
    device->DeleteBuffer(vertices);
}

TEST(GlslScenesOnMesa, GUIQuadsWrittenThroughTheStreamingBuffer)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    Program program(ShaderText("GuiQuads.glsl"));
    ASSERT_TRUE(program->IsSupported()) << device.log.Text();
    // Position, colour and first texture coordinate: channels 0, 3 and 4.
    EXPECT_EQ(program->m_VertexInputWord, 0x19);
    const std::vector<ValueParam>& values = program.Parameters().GetValueParams();
    PropertyBuffer properties;
    properties.Values(IndexOf(values, "_Modulate"), 1, {1.0f, 0.9f, 0.8f, 1.0f}).End().Textures({}).Finish();

    VertexDeclaration* declaration = PositionColorUV0VertexFormat.GetVertexDeclaration(*device);

    const int drawsBefore = BeginScene(device);
    Apply(*device, program, properties);
    DrawGuiQuadChunks(device->GetDynamicVBO(), declaration);
    const RGBAImage frame = EndScene(device, drawsBefore, 2, "GlslGuiQuads.png");
    // The right half of the green quad: its colour times the modulation.
    const uint8_t green[4] = {Byte(60 / 255.0f), Byte(200 / 255.0f * 0.9f), Byte(90 / 255.0f * 0.8f), 255};
    EXPECT_TRUE(PixelIs(frame, int((0.7 + 1.0) * 0.5 * kSide), kSide - 1 - int((-0.5 + 1.0) * 0.5 * kSide), green));
}

TEST(GlslScenesOnMesa, AHundredQuadsDynamicallyBatchedIntoOneDraw)
{
    GlslMesaDevice device(kZelkoApiOpenGLES3, kBatchSide);
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    Program program(ShaderText("ConstantColorStrip.glsl"));
    ASSERT_TRUE(program->IsSupported()) << device.log.Text();
    const ConstantBufferParam& block = program.Parameters().GetConstantBuffers().at(0);
    PropertyBuffer properties;
    StripColors(properties, block, {0.3f, 0.8f, 0.5f, 1.0f}, {1.0f, 1.0f, 0.6f, 1.0f});

    // One unit quad (position and normal, clockwise), placed by each world matrix in a 10 x 10 grid
    // of cells 0.2 wide, a little off the cell's corner; the sizes differ from quad to quad (0.06 to
    // 0.12 wide, 0.08 to 0.12 high), so only each quad's own matrix puts its edges where they are.
    const float quad[4][6] = {{0, 0, 0, 0, 0, -1}, {0, 1, 0, 0, 0, -1}, {1, 1, 0, 0, 0, -1}, {1, 0, 0, 0, 0, -1}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    auto worldOf = [](int q) {
        Matrix4x4f m;
        m.SetIdentity();
        m[0] = 0.06f + 0.01f * float(q % 7);
        m[5] = 0.12f - 0.01f * float(q % 5);
        m[12] = -1.0f + 0.2f * float(q % 10) + 0.04f;
        m[13] = -1.0f + 0.2f * float(q / 10) + 0.04f;
        return m;
    };
    VertexDeclaration* declaration = device->GetVertexDeclaration(Layout({{0, {0, 0, kFormatFloat, 3}}, {1, {0, 12, kFormatFloat, 3}}}));

    const int drawsBefore = BeginScene(device);
    Apply(*device, program, properties);
    device->BeginDynamicBatch(3, 3, 24, declaration, 400, 600, kDynamicVBOTriangles);
    ASSERT_TRUE(device->IsDynamicBatchActive());
    for (int q = 0; q < 100; ++q)
        device->AddDynamicBatchGeometry(worldOf(q), reinterpret_cast<const uint8_t*>(quad), 0, 4, indices, 6, PackBatchSourceLayout(0, 0, 0, 24), 1,
                                        0xFFFFFFFFu);
    device->EndDynamicBatch(0);
    EXPECT_EQ(device->GetFrameStats().dynamicBatches, 1);
    EXPECT_EQ(device->GetFrameStats().dynamicBatchedDrawCalls, 100);
    const RGBAImage frame = EndScene(device, drawsBefore, 1, "GlslDynamicBatchQuads.png");
    // Quads of the first and last rows and columns and one inside, from their matrices: the centre
    // and a pixel just inside the right and top edges in the batch's colour, the pixels just past
    // those edges cleared (the next quad starts 0.08 further on or more).
    const uint8_t colour[4] = {Byte(0.3f), Byte(0.8f), Byte(0.5f * 0.6f), 255};
    const uint8_t clear[4] = {Byte(kClear.r), Byte(kClear.g), Byte(kClear.b), 255};
    constexpr double kPixel = 2.0 / kBatchSide;
    for (int q : {0, 9, 57, 90, 99})
    {
        SCOPED_TRACE(q);
        const Matrix4x4f world = worldOf(q);
        const double left = world[12], bottom = world[13], right = left + world[0], top = bottom + world[5];
        const double cx = 0.5 * (left + right), cy = 0.5 * (bottom + top);
        EXPECT_TRUE(PixelIs(frame, ColumnOf(cx, kBatchSide), RowOf(cy, kBatchSide), colour));
        EXPECT_TRUE(PixelIs(frame, ColumnOf(right - 1.5 * kPixel, kBatchSide), RowOf(cy, kBatchSide), colour));
        EXPECT_TRUE(PixelIs(frame, ColumnOf(right + 1.5 * kPixel, kBatchSide), RowOf(cy, kBatchSide), clear));
        EXPECT_TRUE(PixelIs(frame, ColumnOf(cx, kBatchSide), RowOf(top - 1.5 * kPixel, kBatchSide), colour));
        EXPECT_TRUE(PixelIs(frame, ColumnOf(cx, kBatchSide), RowOf(top + 1.5 * kPixel, kBatchSide), clear));
    }
}

TEST(GlslScenesOnMesa, TwentyQuadsOfAStaticRunDrawAsOneCall)
{
    GlslMesaDevice device(kZelkoApiOpenGLES3, kBatchSide);
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    Program program(ShaderText("ConstantColorStrip.glsl"));
    ASSERT_TRUE(program->IsSupported()) << device.log.Text();
    const ConstantBufferParam& block = program.Parameters().GetConstantBuffers().at(0);
    PropertyBuffer properties;
    StripColors(properties, block, {0.9f, 0.4f, 0.2f, 1.0f}, {1.0f, 0.8f, 1.0f, 1.0f});

    // A combined mesh of 20 quads on a 5 x 4 grid of cells 0.4 wide (clockwise, clip-space
    // positions), one submesh each, adjacent in the index buffer: their ranges merge into one.
    constexpr int kQuads = 20;
    auto cornerOf = [](int q) { return std::pair<float, float>{-1.0f + 0.4f * float(q % 5) + 0.05f, -1.0f + 0.5f * float(q / 5) + 0.05f}; };
    constexpr float kQuadSide = 0.3f;
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    std::vector<SubMesh> subMeshes(kQuads);
    for (int q = 0; q < kQuads; ++q)
    {
        const auto [x, y] = cornerOf(q);
        const float corners[4][2] = {{x, y}, {x, y + kQuadSide}, {x + kQuadSide, y + kQuadSide}, {x + kQuadSide, y}};
        for (const auto& corner : corners)
            vertices.insert(vertices.end(), {corner[0], corner[1], 0.0f});
        SubMesh& subMesh = subMeshes[size_t(q)];
        subMesh.firstByte = uint32_t(indices.size() * 2);
        subMesh.indexCount = 6;
        subMesh.firstVertex = uint32_t(q * 4);
        subMesh.vertexCount = 4;
        const uint16_t base = uint16_t(q * 4);
        indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)});
    }
    MeshBuffers buffers;
    buffers.indexBuffer = MakeBuffer(*device, 2, indices.data(), indices.size() * 2, 2);
    buffers.streams[0] = VertexStreamSource{MakeBuffer(*device, 1, vertices.data(), vertices.size() * 4, 12), 12};
    buffers.streamCount = 1;
    buffers.vertexDecl = device->GetVertexDeclaration(Layout({{0, {0, 0, kFormatFloat, 3}}}));
    std::vector<BatchItem> items(kQuads);
    for (int q = 0; q < kQuads; ++q)
        items[size_t(q)].subMeshIndex = uint32_t(q);
    Matrix4x4f identity;
    identity.SetIdentity();

    const int drawsBefore = BeginScene(device);
    Apply(*device, program, properties);
    DrawStaticBatchRun(*device, identity, subMeshes.data(), kQuads, buffers, items.data(), kQuads, 1);
    const RGBAImage frame = EndScene(device, drawsBefore, 1, "GlslStaticRunQuads.png");
    // The centre of quad 13 in the run's colour, the space beside it cleared.
    const auto [x, y] = cornerOf(13);
    const double cx = x + 0.5 * kQuadSide, cy = y + 0.5 * kQuadSide;
    const uint8_t expected[4] = {Byte(0.9f), Byte(0.4f * 0.8f), Byte(0.2f), 255};
    EXPECT_TRUE(PixelIs(frame, ColumnOf(cx, kBatchSide), RowOf(cy, kBatchSide), expected));
    const uint8_t clear[4] = {Byte(kClear.r), Byte(kClear.g), Byte(kClear.b), 255};
    EXPECT_TRUE(PixelIs(frame, ColumnOf(x - 0.025, kBatchSide), RowOf(cy, kBatchSide), clear));
    device->DeleteBuffer(buffers.indexBuffer);
    device->DeleteBuffer(buffers.streams[0].buffer);
}

namespace
{
// The buffers every instanced node below draws: one quad.
MeshBuffers s_InstancedQuad;
bool PrepareInstancedQuad(const RenderNode&, uint32_t, uint32_t, MeshBuffers& buffers, DrawBuffersRange& range)
{
    buffers = s_InstancedQuad;
    range = DrawBuffersRange();
    range.topology = 0;
    range.indexCount = 6;
    range.vertexCount = 4;
    return true;
}
}

TEST(GlslScenesOnMesa, ThreeHundredInstancedNodesDrawInThreeChunksWithTheirFilledBlocks)
{
    // Instancing on, with the fixed array size the program declares (not runtime-sized), before
    // the program's structs are read.
    struct InstancingOn
    {
        uint32_t saved = GetInstancingOptions();
        InstancingOn() { SetInstancingOptions(kInstancingAvailable); }
        ~InstancingOn() { SetInstancingOptions(saved); }
    } instancing;
    GlslMesaDevice device(kZelkoApiOpenGLES3, kBatchSide);
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    Program program(ShaderText("InstancedNodes.glsl"));
    ASSERT_TRUE(program->IsSupported()) << device.log.Text();
    const GpuProgramParameters* programs[6] = {&program.Parameters(), nullptr, nullptr, nullptr, nullptr, nullptr};
    InstancingProps layout;
    layout.InitFromPrograms(programs);
    ASSERT_EQ(layout.GetMaxInstances(), 128);
    PropertyBuffer properties;
    properties.End().End().Textures({}).Finish();

    // 300 nodes on a 20 x 15 grid, each a unit quad scaled into its cell by its world matrix, with
    // a colour of its own in its custom properties.
    constexpr int kNodes = 300;
    auto worldOf = [](int i) {
        Matrix4x4f m;
        m.SetIdentity();
        m[0] = 0.06f;
        m[5] = 0.08f;
        m[12] = -1.0f + 0.1f * float(i % 20) + 0.02f;
        m[13] = -1.0f + 0.4f / 3.0f * float(i / 20) + 0.02f;
        return m;
    };
    auto colorOf = [](int i) { return Vector4f(float(i % 20) / 19.0f, float(i / 20) / 14.0f, float(i % 7) / 6.0f, 1.0f); };
    const FastPropertyName colorName(FastPropertyName::Make("_Color"));
    std::vector<std::unique_ptr<ShaderPropertySheet>> sheets;
    std::vector<RenderNode> nodes(kNodes);
    const uint32_t blocks = GetInstanceItemBlockCount(layout);
    std::vector<Vector4f> items(size_t(kNodes) * blocks);
    for (int i = 0; i < kNodes; ++i)
    {
        sheets.push_back(std::make_unique<ShaderPropertySheet>(kMemTempAlloc));
        sheets.back()->SetVector(colorName, colorOf(i), 0);
        nodes[size_t(i)].worldMatrix = worldOf(i);
        nodes[size_t(i)].customProperties = sheets.back().get();
        nodes[size_t(i)].customPropertyCount = 1;
        BatchItem item;
        item.nodeIndex = uint32_t(i);
        memcpy(static_cast<void*>(&items[size_t(i) * blocks]), &item, sizeof(item));
    }
    const float quad[] = {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    s_InstancedQuad = MeshBuffers();
    s_InstancedQuad.indexBuffer = MakeBuffer(*device, 2, indices, sizeof(indices), 2);
    s_InstancedQuad.streams[0] = VertexStreamSource{MakeBuffer(*device, 1, quad, sizeof(quad), 12), 12};
    s_InstancedQuad.streamCount = 1;
    s_InstancedQuad.vertexDecl = device->GetVertexDeclaration(Layout({{0, {0, 0, kFormatFloat, 3}}}));
    InstancedNodeList list;
    list.nodes = nodes.data();
    list.instanceItems = items.data();
    list.itemBlockCount = uint32_t(items.size());

    const int drawsBefore = BeginScene(device);
    Apply(*device, program, properties);
    InstancedDrawNodes(layout, list, 1, &PrepareInstancedQuad);
    const RGBAImage frame = EndScene(device, drawsBefore, 3, "GlslInstancedNodes.png");
    // Instances of each chunk at their centres, computed from their matrices: the first, one in
    // the middle chunk and the last.
    for (int i : {0, 200, 299})
    {
        SCOPED_TRACE(i);
        const Matrix4x4f world = worldOf(i);
        const double cx = world[12] + 0.5 * world[0], cy = world[13] + 0.5 * world[5];
        const Vector4f color = colorOf(i);
        const uint8_t expected[4] = {Byte(color.x), Byte(color.y), Byte(color.z), 255};
        EXPECT_TRUE(PixelIs(frame, ColumnOf(cx, kBatchSide), RowOf(cy, kBatchSide), expected));
    }
    device->DeleteBuffer(s_InstancedQuad.indexBuffer);
    device->DeleteBuffer(s_InstancedQuad.streams[0].buffer);
    s_InstancedQuad = MeshBuffers();
}
