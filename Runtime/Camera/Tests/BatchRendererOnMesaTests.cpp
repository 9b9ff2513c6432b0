// The batch renderer drawing mesh nodes on the OpenGL ES device on Mesa through the data's lit
// shader program: two balls of one material and a box of another, lit by a directional light the
// test sets, into a cleared 256 x 256 target. The frame is compared with its reference; the box
// face turned to the camera is also checked against the lighting the test computes itself.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

namespace
{
constexpr int kSide = 256;
constexpr uint32_t kChannels = kMeshChannelPosition | kMeshChannelNormal | kMeshChannelTexCoord0;
// The view: an orthographic camera at z = 10 looking down -z over [-4, 4] in x and y.
constexpr float kHalfView = 4.0f;
const ColorRGBAf kBackground(0.05f, 0.05f, 0.1f, 1.0f);
const ColorRGBAf kAmbient(0.2f, 0.2f, 0.25f, 1.0f);
const ColorRGBAf kLightColor(0.9f, 0.85f, 0.7f, 1.0f);
const ColorRGBAf kBallColor(0.9f, 0.3f, 0.2f, 1.0f);
const ColorRGBAf kBoxColor(0.3f, 0.6f, 0.9f, 1.0f);
// The box's place and half size: its +z face looks at the camera.
const Vector3f kBoxCenter(2.0f, -1.5f, 0.0f);
constexpr float kBoxHalf = 0.75f;

std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string ReferencePath(const char* name)
{
    std::string path = ZELKO_CAMERA_REFERENCES_FOLDER;
    path += '/';
    path += name;
    return path;
}

struct Vertex
{
    Vector3f position;
    Vector3f normal;
    Vector2f uv;
};

Mesh* MakeMesh(const char* name, const std::vector<Vertex>& vertices, const std::vector<uint16_t>& triangles)
{
    Mesh* mesh = Mesh::CreateFromScript(nullptr);
    mesh->SetName(name);
    mesh->ResizeVertices(uint32_t(vertices.size()), kChannels);
    StrideIterator<Vector3f> position = mesh->GetChannelBegin<Vector3f>(kShaderChannelVertex, kVertexFormatFloat, 3);
    StrideIterator<Vector3f> normal = mesh->GetChannelBegin<Vector3f>(kShaderChannelNormal, kVertexFormatFloat, 3);
    StrideIterator<Vector2f> uv = mesh->GetChannelBegin<Vector2f>(kShaderChannelTexCoord0, kVertexFormatFloat, 2);
    for (size_t v = 0; v < vertices.size(); ++v)
    {
        position[v] = vertices[v].position;
        normal[v] = vertices[v].normal;
        uv[v] = vertices[v].uv;
    }
    mesh->SetChannelsDirty(kChannels, false);
    mesh->SetSubMeshCount(1, false);
    EXPECT_TRUE(mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles, kMeshIndicesSource16Bit, 0));
    mesh->RecalculateBounds();
    return mesh;
}

// A sphere of radius 0.5 in 12 rings of 16 segments (221 vertices: small enough to batch).
Mesh* MakeBall()
{
    constexpr int kRings = 12, kSegments = 16;
    std::vector<Vertex> vertices;
    for (int r = 0; r <= kRings; ++r)
        for (int s = 0; s <= kSegments; ++s)
        {
            const float theta = float(M_PI) * float(r) / kRings;
            const float phi = 2.0f * float(M_PI) * float(s) / kSegments;
            const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            vertices.push_back({n * 0.5f, n, Vector2f(float(s) / kSegments, float(r) / kRings)});
        }
    std::vector<uint16_t> triangles;
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s)
        {
            const uint16_t a = uint16_t(r * (kSegments + 1) + s), b = uint16_t(a + kSegments + 1);
            triangles.insert(triangles.end(), {a, uint16_t(a + 1), b, uint16_t(a + 1), uint16_t(b + 1), b});
        }
    return MakeMesh("Ball", vertices, triangles);
}

// A cube of half size kBoxHalf, four vertices a face with the face's normal.
Mesh* MakeBox()
{
    std::vector<Vertex> vertices;
    std::vector<uint16_t> triangles;
    const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f})
        {
            const Vector3f n = axes[axis] * sign;
            const Vector3f u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            const uint16_t first = uint16_t(vertices.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners)
                vertices.push_back({(n + u * c[0] + v * c[1]) * kBoxHalf, n, Vector2f(c[0] * 0.5f + 0.5f, c[1] * 0.5f + 0.5f)});
            triangles.insert(triangles.end(), {first, uint16_t(first + 1), uint16_t(first + 2), first, uint16_t(first + 2), uint16_t(first + 3)});
        }
    return MakeMesh("Box", vertices, triangles);
}

void SetBuiltinVector(BuiltinShaderParamValues& builtins, const char* name, const Vector4f& value)
{
    int index = -1;
    ASSERT_TRUE(FindBuiltinVector(name, index)) << name;
    builtins.vectors[index] = value;
    builtins.dirty = 1;
}

uint8_t ToByte(float value)
{
    return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}
}

TEST(BatchRendererOnMesa, TwoBallsAndABoxLitByTheSunMatchTheirReferenceAndTheComputedFace)
{
    Shader::CleanupBuiltinShaders();
    Shader* error = CreateShaderWithPasses("Hidden/Test Batch Mesa Error", 1);
    Shader::SetErrorShader(error);
    Shader* standard = CreateShaderWithProperties("Standard", 1, {"_MainTex"}, {"_Glossiness"}, {"_Color"});
    Material::CleanupClass();
    std::unique_ptr<MesaDevice> mesa = std::make_unique<MesaDevice>(kZelkoApiOpenGLES3, kSide);
    if (mesa->device == nullptr)
    {
        DeleteObject(standard);
        Shader::CleanupBuiltinShaders();
        DeleteObject(error);
        Material::InitializeClass();
        GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << mesa->log.Text();
    }
    GfxDeviceGLES& device = **mesa;
    device.SetBackBufferActive();

    // The data's lit program, opaque with depth test and write.
    Tessik::Pass& pass = *standard->GetRuntimeShader()->GetActiveSubShader()->GetPass(0);
    SetMesaOpaqueState(pass.GetState());
    pass.GetState().GetValues().zTest = Tessik::ShaderFloatValue(4.0f);
    pass.GetState().GetValues().zWrite = Tessik::ShaderFloatValue(1.0f);
    // Appended in steps: GCC's bounds warning misreads the one-expression form.
    std::string programPath = ZELKO_ASSETS_FOLDER;
    programPath += "/Content/Shaders/Standard.glsl";
    std::string program = ReadText(programPath);
    ASSERT_FALSE(program.empty());
    // The base pass's variant: the one text holds the base, additive and vertex-lit passes.
    const size_t firstLine = program.find('\n');
    ASSERT_NE(firstLine, std::string::npos);
    program.insert(firstLine + 1, "#define FORWARD_BASE\n");
    SetMesaStagePrograms(pass, {{ShaderKeywordSet(), program}});

    Texture2D* white = CreateObject<Texture2D>();
    ASSERT_TRUE(white->ValidateAndAllocate(2, 2, kTexFormatRGBA32, 0, 1, -1));
    const ColorRGBA32 whitePixels[4] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                        ColorRGBA32(255, 255, 255, 255)};
    white->SetPixels32(0, whitePixels, 4);
    white->Apply();
    const FastPropertyName colorName = FastPropertyName(FastPropertyName::Make("_Color"));
    const FastPropertyName glossName = FastPropertyName(FastPropertyName::Make("_Glossiness"));
    const FastPropertyName mainTexName = FastPropertyName(FastPropertyName::Make("_MainTex"));
    Material* ballMaterial = Material::CreateFromShader(standard, 0);
    Material* boxMaterial = Material::CreateFromShader(standard, 0);
    for (Material* material : {ballMaterial, boxMaterial})
    {
        material->SetFloat(glossName, 0.0f);
        material->SetTexture(mainTexName, white);
    }
    ballMaterial->SetColor(colorName, kBallColor);
    boxMaterial->SetColor(colorName, kBoxColor);
    SharedMaterialData* ballData = ballMaterial->RetainSharedData();
    SharedMaterialData* boxData = boxMaterial->RetainSharedData();
    ASSERT_NE(ballData, nullptr);
    ASSERT_NE(boxData, nullptr);

    Mesh* ball = MakeBall();
    Mesh* box = MakeBox();
    std::vector<std::unique_ptr<MeshRenderingData>> data;
    for (Mesh* mesh : {ball, box})
    {
        MeshBuffers uploaded;
        ASSERT_TRUE(mesh->GetMeshBuffers(uploaded, kChannels, nullptr, 0)) << "uploads the mesh";
        data.push_back(std::make_unique<MeshRenderingData>());
        MeshRenderingData::Init(*data.back(), *mesh, nullptr, mesh->GetInstanceID(), nullptr, nullptr);
    }
    RenderNodeQueue queue;
    const Vector3f places[3] = {{-2.0f, 1.0f, 0.0f}, {0.0f, 2.0f, -1.0f}, kBoxCenter};
    for (int i = 0; i < 3; ++i)
    {
        RenderNode node;
        node.worldMatrix.SetTranslate(places[i]);
        node.rendererType = 1;
        node.typeFlags[0] = 3;
        node.customData = data[i < 2 ? 0 : 1].get();
        node.meshIdentity = (i < 2 ? ball : box)->GetInstanceID();
        node.singleDrawCallback = reinterpret_cast<void*>(&DrawMeshRenderNode);
        node.batchDrawCallback = reinterpret_cast<void*>(&DrawMeshNodesBatched);
        queue.AppendNode(node);
    }

    // The camera and the sun: light from the upper right front.
    Matrix4x4f view, projection;
    view.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
    projection.SetOrtho(-kHalfView, kHalfView, -kHalfView, kHalfView, 0.1f, 100.0f);
    // The view-projection product is made when the view is set: the projection goes first.
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    const Vector3f toLight = Normalize(Vector3f(0.4f, 0.5f, 0.75f));
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    SetBuiltinVector(builtins, "_WorldSpaceLightPos0", Vector4f(toLight.x, toLight.y, toLight.z, 0.0f));
    SetBuiltinVector(builtins, "_LightColor0", Vector4f(kLightColor.r, kLightColor.g, kLightColor.b, 1.0f));
    // The ambient as the base pass reads it: the constant term of its harmonics, nothing else.
    SetBuiltinVector(builtins, "zelko_SHAr", Vector4f(0.0f, 0.0f, 0.0f, kAmbient.r));
    SetBuiltinVector(builtins, "zelko_SHAg", Vector4f(0.0f, 0.0f, 0.0f, kAmbient.g));
    SetBuiltinVector(builtins, "zelko_SHAb", Vector4f(0.0f, 0.0f, 0.0f, kAmbient.b));
    for (const char* name : {"zelko_SHBr", "zelko_SHBg", "zelko_SHBb", "zelko_SHC"})
        SetBuiltinVector(builtins, name, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    SetBuiltinVector(builtins, "_WorldSpaceCameraPos", Vector4f(0.0f, 0.0f, 10.0f, 1.0f));

    device.BeginFrame();
    device.SetViewport(GfxDisplayRect{0, 0, kSide, kSide});
    device.Clear(kGfxClearColor | kGfxClearDepthStencil, kBackground, 1.0f, 0);
    const int drawsBefore = device.GetFrameStats().drawCalls;
    ShaderContext context;
    {
        BatchRenderer renderer(nullptr, queue, true, false, false);
        ASSERT_GE(renderer.ApplyPass(context, *ballData, pass, standard, 0, 3, false, false, nullptr, nullptr), 0);
        renderer.AddDraw(0, 0);
        renderer.AddDraw(1, 0);
        EXPECT_EQ(renderer.GetPendingDrawCount(), 2u) << "the balls wait as one batch";
        ASSERT_GE(renderer.ApplyPass(context, *boxData, pass, standard, 0, 3, false, false, nullptr, nullptr), 0);
        EXPECT_EQ(renderer.GetPendingDrawCount(), 0u) << "the balls' batch is drawn before the box's pass";
        renderer.AddDraw(2, 0);
        renderer.Flush();
    }
    const int draws = device.GetFrameStats().drawCalls - drawsBefore;
    std::vector<uint8_t> rows(size_t(kSide) * kSide * 4);
    ASSERT_TRUE(device.ReadbackImage(0, 0, kSide, kSide, rows.data()));
    device.EndFrame();
    EXPECT_EQ(draws, 2) << "the two balls in one dynamically batched draw, the box in one";

    const RGBAImage frame = RGBAImage::FromBottomUpRows(kSide, kSide, rows.data());
    EXPECT_TRUE(MatchesReference(frame, ReferencePath("BatchRendererBallsAndBox.png")));

    // The box face's centre, found from the view: colour x (ambient + N.L x light colour).
    const float nDotL = std::max(toLight.z, 0.0f);
    const float expected[3] = {kBoxColor.r * (kAmbient.r + nDotL * kLightColor.r), kBoxColor.g * (kAmbient.g + nDotL * kLightColor.g),
                               kBoxColor.b * (kAmbient.b + nDotL * kLightColor.b)};
    const int x = int((kBoxCenter.x + kHalfView) / (2.0f * kHalfView) * kSide);
    const int yUp = int((kBoxCenter.y + kHalfView) / (2.0f * kHalfView) * kSide);
    const uint8_t* face = frame.At(x, kSide - 1 - yUp);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(int(face[c]), int(ToByte(expected[c])), 2) << "channel " << c << " at " << x << ", " << yUp;
    const uint8_t* corner = frame.At(1, 1);
    EXPECT_EQ(int(corner[0]), int(ToByte(kBackground.r)));
    EXPECT_EQ(int(corner[2]), int(ToByte(kBackground.b)));
    EXPECT_EQ(mesa->log.Text(), "");

    queue.Clear(false);
    for (std::unique_ptr<MeshRenderingData>& record : data)
        record->Release();
    ballData->Release();
    boxData->Release();
    for (Object* object : std::initializer_list<Object*>{ballMaterial, boxMaterial, ball, box, white})
        DeleteObject(object);
    Material::CleanupClass();
    Material::InitializeClass();
    Shader::ProcessQueuedShaders();
    DeleteObject(standard);
    Shader::CleanupBuiltinShaders();
    DeleteObject(error);
    mesa.reset();
}
