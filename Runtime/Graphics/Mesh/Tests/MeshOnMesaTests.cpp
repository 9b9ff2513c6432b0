#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/GfxDevice/opengles/Tests/GlslTestSupport.h"
#include "Runtime/Math/Matrix4x4.h"

// A mesh made as a script makes one, uploaded by the mesh itself and drawn sub-mesh by sub-mesh
// through PrepareMeshDrawBuffers and DrawBuffers with a GLSL program into a 128 x 128 back buffer
// on Mesa: a triangle list and a quad, each face of its own vertex colour.
using namespace glsltest;

namespace
{
constexpr int kSide = 128;
const ColorRGBAf kClear(0.1f, 0.1f, 0.15f, 1.0f);
}

TEST(MeshOnMesa, AScriptMadeMeshOfATriangleListAndAQuadDrawsItsFacesInTheirVertexColours)
{
    GlslMesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    Program program(ShaderText("BuiltinMatrices.glsl"));
    ASSERT_TRUE(program->IsSupported()) << device.log.Text();
    const std::vector<ValueParam>& values = program.Parameters().GetValueParams();

    // Front faces wind clockwise on the device. Left: a triangle in orange; right: a square in
    // teal, given as one quad.
    const Vector3f positions[] = {{-0.9f, -0.6f, 0}, {-0.5f, 0.6f, 0}, {-0.1f, -0.6f, 0},
                                  {0.1f, -0.5f, 0},  {0.1f, 0.5f, 0},  {0.9f, 0.5f, 0},   {0.9f, -0.5f, 0}};
    const ColorRGBA32 orange(250, 140, 20, 255), teal(20, 180, 170, 255);
    const ColorRGBA32 colors[] = {orange, orange, orange, teal, teal, teal, teal};
    Mesh* mesh = Mesh::CreateFromScript(nullptr);
    ASSERT_NE(mesh, nullptr);
    mesh->SetName("Faces");
    mesh->ResizeVertices(7, kMeshChannelPosition | kMeshChannelColor);
    StrideIterator<Vector3f> position = mesh->GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3);
    StrideIterator<ColorRGBA32> color = mesh->GetChannelBegin<ColorRGBA32>(kShaderChannelColor, kVertexFormatColor, 4);
    for (int v = 0; v < 7; ++v)
    {
        position[size_t(v)] = positions[v];
        color[size_t(v)] = colors[v];
    }
    mesh->SetChannelsDirty(kMeshChannelPosition | kMeshChannelColor, false);
    mesh->SetSubMeshCount(2, false);
    const uint16_t triangle[] = {0, 1, 2};
    const uint16_t quad[] = {3, 4, 5, 6};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, kMeshIndicesSource16Bit, 0));
    ASSERT_TRUE(mesh->SetIndices(quad, 4, 1, kPrimitiveQuads, kMeshIndicesSource16Bit, 0));
    mesh->RecalculateBounds();
    MeshBuffers ignored;
    ASSERT_TRUE(mesh->GetMeshBuffers(ignored, kMeshChannelPosition | kMeshChannelColor, nullptr, 0)) << "uploads the mesh";
    MeshRenderingData node;
    MeshRenderingData::Init(node, *mesh, nullptr, mesh->GetInstanceID(), nullptr, nullptr);

    // Halved and moved up; seen through identity view and projection.
    Matrix4x4f world, view, projection;
    world.SetIdentity();
    world.Get(0, 0) = 0.5f;
    world.Get(1, 1) = 0.5f;
    world.Get(1, 3) = 0.25f;
    view.SetIdentity();
    projection.SetIdentity();
    PropertyBuffer properties;
    SetBuiltinMatricesValues(*device, values, view, projection, world, properties);

    device->BeginFrame();
    device->SetViewport(GfxDisplayRect{0, 0, kSide, kSide});
    device->Clear(kGfxClearColor | kGfxClearDepthStencil, kClear, 1.0f, 0);
    const int drawsBefore = device->GetFrameStats().drawCalls;
    Apply(*device, program, properties);
    for (int32_t subMesh = 0; subMesh < 2; ++subMesh)
    {
        MeshBuffers buffers;
        DrawBuffersRange range;
        ASSERT_TRUE(PrepareMeshDrawBuffers(buffers, range, *device, node, kMeshChannelPosition | kMeshChannelColor, subMesh, 0));
        EXPECT_EQ(range.topology, kPrimitiveTriangles) << "the quad draws as its triangle list";
        device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDecl,
                            kMeshChannelPosition | kMeshChannelColor);
    }
    device->EndFrame();
    EXPECT_EQ(device->GetFrameStats().drawCalls - drawsBefore, 2);
    const RGBAImage frame = device.ReadScreen();
    EXPECT_TRUE(MatchesReference(frame, ReferencePath("MeshTriangleAndQuad.png")));

    // The centre of each face, projected here from the mesh's own numbers: its vertex colour.
    auto pixelOf = [&](const Vector3f& p, int& x, int& y) {
        const Vector3f clip = world.MultiplyPoint3(p);
        x = int((clip.x + 1.0f) * 0.5f * kSide);
        y = kSide - 1 - int((clip.y + 1.0f) * 0.5f * kSide);
    };
    int x = 0, y = 0;
    pixelOf((positions[0] + positions[1] + positions[2]) / 3.0f, x, y);
    const uint8_t orangeBytes[4] = {orange.r, orange.g, orange.b, 255};
    EXPECT_TRUE(PixelIs(frame, x, y, orangeBytes));
    pixelOf((positions[3] + positions[5]) * 0.5f, x, y);
    const uint8_t tealBytes[4] = {teal.r, teal.g, teal.b, 255};
    EXPECT_TRUE(PixelIs(frame, x, y, tealBytes));
    const uint8_t clear[4] = {Byte(kClear.r), Byte(kClear.g), Byte(kClear.b), 255};
    EXPECT_TRUE(PixelIs(frame, 2, 2, clear));

    node.Release();
    DeleteObject(mesh);
}
