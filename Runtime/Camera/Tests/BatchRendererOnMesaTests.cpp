// The batch renderer drawing mesh nodes on the OpenGL ES device on Mesa through the data's lit
// shader program, lit by a directional light the test sets, into a cleared 256 x 256 target: two
// balls of one material and a box of another, and small meshes of one material that become one
// dynamic batch. Each frame is compared with its reference; a box face turned to the camera is
// also checked against the lighting the test computes itself.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/PerDrawStateCaches.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/MesaTestMeshes.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/BuiltinValueSheet.h"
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
// The view: an orthographic camera at z = 10 looking down -z over [-4, 4] in x and y.
constexpr float kHalfView = 4.0f;
const ColorRGBAf kBackground(0.05f, 0.05f, 0.1f, 1.0f);
const ColorRGBAf kAmbient(0.2f, 0.2f, 0.25f, 1.0f);
const ColorRGBAf kLightColor(0.9f, 0.85f, 0.7f, 1.0f);
const ColorRGBAf kBallColor(0.9f, 0.3f, 0.2f, 1.0f);
const ColorRGBAf kBoxColor(0.3f, 0.6f, 0.9f, 1.0f);
// Second light and material colours of the rebind frames.
const ColorRGBAf kGreen(0.2f, 0.9f, 0.3f, 1.0f);
const ColorRGBAf kYellow(0.9f, 0.8f, 0.1f, 1.0f);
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
// The device on Mesa with the data's lit program bound into Standard's pass (its base-pass
// variant, opaque with depth test and write), a white albedo texture, materials of Standard
// made on demand, and the camera and the sun as the frames below see them: an orthographic view
// down -z over [-4, 4], light from the upper right front, the ambient as the constant harmonics.
// Skips when the machine's Mesa has no OpenGL ES device.
class BatchRendererOnMesa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Shader::CleanupBuiltinShaders();
        m_Error = CreateShaderWithPasses("Hidden/Test Batch Mesa Error", 1);
        Shader::SetErrorShader(m_Error);
        m_Standard = CreateShaderWithProperties("Standard", 1, {"_MainTex"}, {"_Glossiness"}, {"_Color"});
        Material::CleanupClass();
        m_Mesa = std::make_unique<MesaDevice>(kZelkoApiOpenGLES3, kSide);
        if (m_Mesa->device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << m_Mesa->log.Text();
        Device().SetBackBufferActive();

        Tessik::Pass& pass = Pass();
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

        m_White = CreateObject<Texture2D>();
        ASSERT_TRUE(m_White->ValidateAndAllocate(2, 2, kTexFormatRGBA32, 0, 1, -1));
        const ColorRGBA32 whitePixels[4] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                            ColorRGBA32(255, 255, 255, 255)};
        m_White->SetPixels32(0, whitePixels, 4);
        m_White->Apply();

        GfxDeviceGLES& device = Device();
        Matrix4x4f view, projection;
        view.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
        projection.SetOrtho(-kHalfView, kHalfView, -kHalfView, kHalfView, 0.1f, 100.0f);
        // The view-projection product is made when the view is set: the projection goes first.
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
        SetBuiltinVector(builtins, "_WorldSpaceLightPos0", Vector4f(kToLight.x, kToLight.y, kToLight.z, 0.0f));
        SetBuiltinVector(builtins, "_LightColor0", Vector4f(kLightColor.r, kLightColor.g, kLightColor.b, 1.0f));
        // The ambient as the base pass reads it: the constant term of its harmonics, nothing else.
        SetBuiltinVector(builtins, "zelko_SHAr", Vector4f(0.0f, 0.0f, 0.0f, kAmbient.r));
        SetBuiltinVector(builtins, "zelko_SHAg", Vector4f(0.0f, 0.0f, 0.0f, kAmbient.g));
        SetBuiltinVector(builtins, "zelko_SHAb", Vector4f(0.0f, 0.0f, 0.0f, kAmbient.b));
        for (const char* name : {"zelko_SHBr", "zelko_SHBg", "zelko_SHBb", "zelko_SHC"})
            SetBuiltinVector(builtins, name, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        SetBuiltinVector(builtins, "_WorldSpaceCameraPos", Vector4f(0.0f, 0.0f, 10.0f, 1.0f));
    }
    void TearDown() override
    {
        m_Queue.Clear(false);
        for (std::unique_ptr<MeshRenderingData>& record : m_Data)
            record->Release();
        for (SharedMaterialData* data : m_SharedData)
            data->Release();
        for (Object* object : m_Objects)
            DeleteObject(object);
        if (m_White != nullptr)
            DeleteObject(m_White);
        Material::CleanupClass();
        Material::InitializeClass();
        Shader::ProcessQueuedShaders();
        DeleteObject(m_Standard);
        Shader::CleanupBuiltinShaders();
        DeleteObject(m_Error);
        m_Mesa.reset();
    }

    GfxDeviceGLES& Device() { return **m_Mesa; }
    Tessik::Pass& Pass() { return *m_Standard->GetRuntimeShader()->GetActiveSubShader()->GetPass(0); }

    // Standard's shared data for a material of that colour on the white albedo, without gloss.
    SharedMaterialData& MakeMaterial(const ColorRGBAf& color)
    {
        Material* material = Material::CreateFromShader(m_Standard, 0);
        material->SetFloat(FastPropertyName(FastPropertyName::Make("_Glossiness")), 0.0f);
        material->SetTexture(FastPropertyName(FastPropertyName::Make("_MainTex")), m_White);
        material->SetColor(FastPropertyName(FastPropertyName::Make("_Color")), color);
        m_Objects.push_back(material);
        SharedMaterialData* data = material->RetainSharedData();
        EXPECT_NE(data, nullptr);
        m_SharedData.push_back(data);
        return *data;
    }
    // The mesh uploaded, with the rendering record its nodes draw from.
    MeshRenderingData* Upload(Mesh* mesh)
    {
        m_Objects.push_back(mesh);
        MeshBuffers uploaded;
        EXPECT_TRUE(mesh->GetMeshBuffers(uploaded, kMesaTestMeshChannels, nullptr, 0)) << "uploads the mesh";
        m_Data.push_back(std::make_unique<MeshRenderingData>());
        MeshRenderingData::Init(*m_Data.back(), *mesh, nullptr, mesh->GetInstanceID(), nullptr, nullptr);
        return m_Data.back().get();
    }
    // A node of the mesh at each step's place ("at"), in step order.
    template<class Step, size_t kCount>
    void AddNodesAt(const Mesh& mesh, MeshRenderingData* data, const Step (&steps)[kCount])
    {
        for (const Step& step : steps)
        {
            Matrix4x4f world;
            world.SetTranslate(step.at);
            AddNode(mesh, data, world);
        }
    }
    // A mesh renderer's node of the mesh under the world matrix; namedRecords: with the node's own
    // words naming the mesh records as a mesh renderer's fill writes them.
    void AddNode(const Mesh& mesh, MeshRenderingData* data, const Matrix4x4f& world, bool namedRecords = false)
    {
        RenderNode node;
        node.worldMatrix = world;
        node.rendererType = 1;
        node.typeFlags[0] = 3;
        node.customData = data;
        if (namedRecords)
            SetMeshRenderNodeData(node, data);
        node.meshIdentity = mesh.GetInstanceID();
        node.singleDrawCallback = reinterpret_cast<void*>(&DrawMeshRenderNode);
        node.batchDrawCallback = reinterpret_cast<void*>(&DrawMeshNodesBatched);
        m_Queue.AppendNode(node);
    }
    // The light colour the lit program reads, written into the device's built-ins and taken into
    // the values an apply hands over.
    void SetLightColor(BuiltinValueSheet& values, const ColorRGBAf& light)
    {
        BuiltinShaderParamValues& builtins = Device().GetBuiltinParamValues();
        SetBuiltinVector(builtins, "_LightColor0", Vector4f(light.r, light.g, light.b, 1.0f));
        values.Refresh(builtins);
    }
    // Begins the frame on the cleared target: the draw count so far.
    int BeginFrame()
    {
        GfxDeviceGLES& device = Device();
        device.BeginFrame();
        device.SetViewport(GfxDisplayRect{0, 0, kSide, kSide});
        device.Clear(kGfxClearColor | kGfxClearDepthStencil, kBackground, 1.0f, 0);
        return device.GetFrameStats().drawCalls;
    }
    // Reads the frame back and ends it.
    RGBAImage EndFrame()
    {
        std::vector<uint8_t> rows(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(Device().ReadbackImage(0, 0, kSide, kSide, rows.data()));
        Device().EndFrame();
        return RGBAImage::FromBottomUpRows(kSide, kSide, rows.data());
    }
    // The lit colour of a face turned to the camera: colour x (ambient + N.L x light colour).
    static void ExpectLitFace(const RGBAImage& frame, const ColorRGBAf& color, float x, float y, const ColorRGBAf& light = kLightColor,
                              const ColorRGBAf& ambient = kAmbient)
    {
        const float nDotL = std::max(kToLight.z, 0.0f);
        const float expected[3] = {color.r * (ambient.r + nDotL * light.r), color.g * (ambient.g + nDotL * light.g),
                                   color.b * (ambient.b + nDotL * light.b)};
        const int column = int((x + kHalfView) / (2.0f * kHalfView) * kSide);
        const int rowUp = int((y + kHalfView) / (2.0f * kHalfView) * kSide);
        const uint8_t* face = frame.At(column, kSide - 1 - rowUp);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(int(face[c]), int(ToByte(expected[c])), 2) << "channel " << c << " at " << column << ", " << rowUp;
    }
    static void ExpectBackground(const RGBAImage& frame, float x, float y)
    {
        const int column = int((x + kHalfView) / (2.0f * kHalfView) * kSide);
        const int rowUp = int((y + kHalfView) / (2.0f * kHalfView) * kSide);
        const uint8_t* pixel = frame.At(column, kSide - 1 - rowUp);
        EXPECT_EQ(int(pixel[0]), int(ToByte(kBackground.r))) << "at " << column << ", " << rowUp;
        EXPECT_EQ(int(pixel[2]), int(ToByte(kBackground.b))) << "at " << column << ", " << rowUp;
    }

    static inline const Vector3f kToLight = Normalize(Vector3f(0.4f, 0.5f, 0.75f));
    Shader* m_Error = nullptr;
    Shader* m_Standard = nullptr;
    std::unique_ptr<MesaDevice> m_Mesa;
    Texture2D* m_White = nullptr;
    std::vector<Object*> m_Objects;
    std::vector<SharedMaterialData*> m_SharedData;
    std::vector<std::unique_ptr<MeshRenderingData>> m_Data;
    RenderNodeQueue m_Queue;
};
}

TEST_F(BatchRendererOnMesa, TwoBallsAndABoxLitByTheSunMatchTheirReferenceAndTheComputedFace)
{
    SharedMaterialData& ballData = MakeMaterial(kBallColor);
    SharedMaterialData& boxData = MakeMaterial(kBoxColor);
    Mesh* ball = MakeBall();
    Mesh* box = MakeBox(kBoxHalf);
    MeshRenderingData* ballRecord = Upload(ball);
    MeshRenderingData* boxRecord = Upload(box);
    const Vector3f places[3] = {{-2.0f, 1.0f, 0.0f}, {0.0f, 2.0f, -1.0f}, kBoxCenter};
    for (int i = 0; i < 3; ++i)
    {
        Matrix4x4f world;
        world.SetTranslate(places[i]);
        AddNode(i < 2 ? *ball : *box, i < 2 ? ballRecord : boxRecord, world);
    }

    const int drawsBefore = BeginFrame();
    ShaderContext context;
    {
        BatchRenderer renderer(nullptr, m_Queue, true, false, false);
        ASSERT_GE(renderer.Bind(PassBind(context, ballData, Pass(), m_Standard, 0, 3)), 0);
        renderer.AddDraw(0, 0);
        renderer.AddDraw(1, 0);
        EXPECT_EQ(renderer.GetPendingDrawCount(), 2u) << "the balls wait as one batch";
        ASSERT_GE(renderer.Bind(PassBind(context, boxData, Pass(), m_Standard, 0, 3)), 0);
        EXPECT_EQ(renderer.GetPendingDrawCount(), 0u) << "the balls' batch is drawn before the box's pass";
        renderer.AddDraw(2, 0);
        renderer.Flush();
    }
    const int draws = Device().GetFrameStats().drawCalls - drawsBefore;
    const RGBAImage frame = EndFrame();
    EXPECT_EQ(draws, 2) << "the two balls in one dynamically batched draw, the box in one";
    EXPECT_TRUE(MatchesReference(frame, ReferencePath("BatchRendererBallsAndBox.png")));

    // The box face's centre, found from the view.
    ExpectLitFace(frame, kBoxColor, kBoxCenter.x, kBoxCenter.y);
    const uint8_t* corner = frame.At(1, 1);
    EXPECT_EQ(int(corner[0]), int(ToByte(kBackground.r)));
    EXPECT_EQ(int(corner[2]), int(ToByte(kBackground.b)));
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

// Mesh nodes of several small meshes of one material (boxes of two shapes and a ball, turned and
// scaled) go through the batch renderer to the mesh nodes' batched draw, which combines them into
// one dynamic batch: one draw in the frame. The turned box's front face is found from its own
// world matrix: its centre and a point near its corner lit as a face turned to the camera is, a
// point just past its edge (where an unturned box would still be) the background.
TEST_F(BatchRendererOnMesa, SmallMeshesOfOneMaterialDrawAsOneDynamicBatch)
{
    const ColorRGBAf color(0.85f, 0.55f, 0.25f, 1.0f);
    SharedMaterialData& material = MakeMaterial(color);
    Mesh* cube = MakeBox(0.5f);
    Mesh* slab = MakeBox(Vector3f(0.6f, 0.2f, 0.3f));
    Mesh* ball = MakeBall();
    MeshRenderingData* cubeRecord = Upload(cube);
    MeshRenderingData* slabRecord = Upload(slab);
    MeshRenderingData* ballRecord = Upload(ball);
    // The turned box: 1.5 wide (0.5 x a scale of 1.5 each way), turned 30 degrees about the
    // view axis.
    const Vector3f turnedAt(1.5f, 1.5f, 0.0f);
    const float turn = 30.0f * float(M_PI) / 180.0f;
    Matrix4x4f turned;
    turned.SetTRS(turnedAt, Quaternionf(0.0f, 0.0f, std::sin(turn * 0.5f), std::cos(turn * 0.5f)), Vector3f(1.5f, 1.5f, 1.5f));
    AddNode(*cube, cubeRecord, turned);
    struct Placed
    {
        Mesh* mesh;
        MeshRenderingData* record;
        Vector3f at;
        float scale;
    };
    const Placed others[] = {
        {cube, cubeRecord, {-2.5f, 2.5f, 0.0f}, 1.0f},  {slab, slabRecord, {-2.0f, -1.0f, 0.0f}, 1.0f}, {slab, slabRecord, {1.0f, -2.5f, -1.0f}, 2.0f},
        {ball, ballRecord, {-0.5f, 0.5f, 0.0f}, 1.5f}, {ball, ballRecord, {2.5f, -0.5f, 0.5f}, 1.0f},
    };
    for (const Placed& p : others)
    {
        Matrix4x4f world;
        world.SetTRS(p.at, Quaternionf::identity(), Vector3f(p.scale, p.scale, p.scale));
        AddNode(*p.mesh, p.record, world);
    }

    const int drawsBefore = BeginFrame();
    const int batchesBefore = Device().GetFrameStats().dynamicBatches;
    ShaderContext context;
    {
        BatchRenderer renderer(nullptr, m_Queue, true, false, false);
        ASSERT_GE(renderer.Bind(PassBind(context, material, Pass(), m_Standard, 0, 3)), 0);
        for (int32_t i = 0; i < m_Queue.GetSize(); ++i)
            renderer.AddDraw(uint32_t(i), 0);
        EXPECT_EQ(renderer.GetPendingDrawCount(), uint32_t(m_Queue.GetSize())) << "one batch waits";
        renderer.Flush();
    }
    const int draws = Device().GetFrameStats().drawCalls - drawsBefore;
    const int batches = Device().GetFrameStats().dynamicBatches - batchesBefore;
    const RGBAImage frame = EndFrame();
    EXPECT_EQ(draws, 1) << "every node in the one dynamically batched draw";
    EXPECT_EQ(batches, 1);
    EXPECT_TRUE(MatchesReference(frame, ReferencePath("BatchRendererDynamicBatchMeshes.png")));

    // Points of the turned box's front face (local z = 0.5) through its world matrix.
    auto onFace = [&](float u, float v) { return turned.MultiplyPoint3(Vector3f(u, v, 0.5f)); };
    const Vector3f centre = onFace(0.0f, 0.0f);
    ExpectLitFace(frame, color, centre.x, centre.y);
    const Vector3f nearCorner = onFace(0.4f, 0.4f);
    ExpectLitFace(frame, color, nearCorner.x, nearCorner.y);
    // Past the turned edge, inside where the box would reach unturned: its bounding square's corner.
    const Vector3f pastEdge = turnedAt + Vector3f(0.7f, 0.7f, 0.0f);
    ExpectBackground(frame, pastEdge.x, pastEdge.y);
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

// A pass bound again and again for single draws, as the additive lights bind theirs, keeps the
// bind before it while its material is unchanged and hands over only the values beside the
// material's: each box must still show the light colour (a built-in) and the material colour
// (changed in the same record's sheet, its layout kept) it was drawn under, whichever of them
// changed since the bind before.
TEST_F(BatchRendererOnMesa, EveryRebindOfOnePassDrawsUnderTheLightAndMaterialColoursOfItsDraw)
{
    SharedMaterialData& data = MakeMaterial(kBoxColor);
    Mesh* box = MakeBox(0.6f);
    MeshRenderingData* record = Upload(box);
    struct Step
    {
        Vector3f at;
        ColorRGBAf light;
        ColorRGBAf color;
    };
    const Step steps[] = {
        {{-3.0f, 2.5f, 0.0f}, kLightColor, kBoxColor},
        {{-1.0f, 2.5f, 0.0f}, kGreen, kBoxColor},   // the light's colour changes
        {{1.0f, 2.5f, 0.0f}, kGreen, kBoxColor},    // nothing changes
        {{3.0f, 2.5f, 0.0f}, kGreen, kYellow},       // the material's colour changes
        {{-3.0f, 0.0f, 0.0f}, kLightColor, kYellow},  // the light's back
        {{-1.0f, 0.0f, 0.0f}, kLightColor, kBoxColor},  // the material's back
        {{1.0f, 0.0f, 0.0f}, kGreen, kYellow},       // both change
    };
    AddNodesAt(*box, record, steps);

    BeginFrame();
    const FastPropertyName colorName(FastPropertyName::Make("_Color"));
    ShaderContext context;
    uint32_t kept = 0;
    {
        BatchRenderer renderer(nullptr, m_Queue, true, false, false);
        for (size_t i = 0; i < std::size(steps); ++i)
        {
            SetBuiltinVector(Device().GetBuiltinParamValues(), "_LightColor0", Vector4f(steps[i].light.r, steps[i].light.g, steps[i].light.b, 1.0f));
            const ColorRGBAf& color = steps[i].color;
            data.properties.SetVector(colorName, Vector4f(color.r, color.g, color.b, color.a), 0);
            EXPECT_GE(renderer.Bind(PassBind(context, data, Pass(), m_Standard, 0, 3).Drawing(uint32_t(i), 0)), 0) << "step " << i;
        }
        kept = renderer.GetReappliedBindCount();
    }
    const RGBAImage frame = EndFrame();
    // The binds after one of the same material values keep it: steps 1, 2 and 4.
    EXPECT_EQ(kept, 3u);
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        SCOPED_TRACE(testing::Message() << "step " << i);
        ExpectLitFace(frame, steps[i].color, steps[i].at.x, steps[i].at.y, steps[i].light);
    }
    ExpectBackground(frame, 0.0f, -3.0f);
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

// Binds that come back to one made a few binds before: a bind of the material bound last keeps
// it; coming back to a material whose programs another material's bind wrote since may not keep
// its old bind, or its box would show the other material's colour.
TEST_F(BatchRendererOnMesa, ABindComingBackKeepsItsProgramsOnlyWhileTheyHoldItsMaterial)
{
    SharedMaterialData& red = MakeMaterial(kBoxColor);
    SharedMaterialData& yellow = MakeMaterial(kYellow);
    Mesh* box = MakeBox(0.6f);
    MeshRenderingData* record = Upload(box);
    struct Step
    {
        Vector3f at;
        SharedMaterialData* material;
        bool keptExpected;
    };
    const Step steps[] = {
        {{-3.0f, 2.5f, 0.0f}, &red, false},
        {{-1.0f, 2.5f, 0.0f}, &red, true},
        {{1.0f, 2.5f, 0.0f}, &yellow, false},  // yellow into the same programs
        {{3.0f, 2.5f, 0.0f}, &red, false},     // red again: its programs hold yellow
        {{-3.0f, 0.0f, 0.0f}, &yellow, false},
        {{-1.0f, 0.0f, 0.0f}, &yellow, true},
    };
    AddNodesAt(*box, record, steps);

    BeginFrame();
    ShaderContext context;
    {
        BatchRenderer renderer(nullptr, m_Queue, true, false, false);
        for (size_t i = 0; i < std::size(steps); ++i)
        {
            SCOPED_TRACE(testing::Message() << "step " << i);
            const uint32_t keptBefore = renderer.GetReappliedBindCount();
            EXPECT_GE(renderer.Bind(PassBind(context, *steps[i].material, Pass(), m_Standard, 0, 3)), 0);
            EXPECT_EQ(renderer.GetReappliedBindCount() - keptBefore, steps[i].keptExpected ? 1u : 0u);
            renderer.AddDraw(uint32_t(i), 0);
        }
        renderer.Flush();
    }
    const RGBAImage frame = EndFrame();
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        SCOPED_TRACE(testing::Message() << "step " << i);
        ExpectLitFace(frame, steps[i].material == &red ? kBoxColor : kYellow, steps[i].at.x, steps[i].at.y);
    }
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

// Objects drawn one after another under the pass bound once, as a draw job draws a run of objects
// of one material and one light list, each with its own harmonics through the draw caches: each
// box must show the ambient of its own harmonics, also after a bind that keeps the one before it;
// two equal neighbours still go as one batch.
TEST_F(BatchRendererOnMesa, EachObjectOfOnePassDrawsUnderItsOwnHarmonics)
{
    SharedMaterialData& data = MakeMaterial(kBoxColor);
    Mesh* box = MakeBox(0.6f);
    MeshRenderingData* record = Upload(box);
    const ColorRGBAf dim(0.05f, 0.05f, 0.05f, 1.0f);
    const ColorRGBAf warm(0.5f, 0.3f, 0.1f, 1.0f);
    struct Step
    {
        Vector3f at;
        ColorRGBAf ambient;
        bool bindAgain;
    };
    const Step steps[] = {
        {{-3.0f, 2.5f, 0.0f}, kAmbient, false},
        {{-1.0f, 2.5f, 0.0f}, warm, false},
        {{1.0f, 2.5f, 0.0f}, warm, false},  // batched with the one before
        {{3.0f, 2.5f, 0.0f}, dim, false},
        {{-3.0f, 0.0f, 0.0f}, dim, true},  // a bind that keeps the one before
        {{-1.0f, 0.0f, 0.0f}, kAmbient, false},
    };
    AddNodesAt(*box, record, steps);

    const int drawsBefore = BeginFrame();
    ShaderContext context;
    uint32_t kept = 0;
    {
        BatchRenderer renderer(nullptr, m_Queue, true, false, false);
        SHCache sh;
        sh.Init(PerDrawStateTargetOf(renderer), &context.m_Keywords);
        ASSERT_GE(renderer.Bind(PassBind(context, data, Pass(), m_Standard, 0, 3)), 0);
        for (size_t i = 0; i < std::size(steps); ++i)
        {
            // The ambient as the constant term of the harmonics alone.
            const ColorRGBAf& ambient = steps[i].ambient;
            const Vector4f vectors[7] = {{0, 0, 0, ambient.r}, {0, 0, 0, ambient.g}, {0, 0, 0, ambient.b}, {}, {}, {}, {0, 0, 0, 1}};
            sh.Set(vectors, false);
            if (steps[i].bindAgain)
            {
                ASSERT_GE(renderer.Bind(PassBind(context, data, Pass(), m_Standard, 0, 3)), 0);
            }
            renderer.AddDraw(uint32_t(i), 0);
        }
        renderer.Flush();
        kept = renderer.GetReappliedBindCount();
    }
    const int draws = Device().GetFrameStats().drawCalls - drawsBefore;
    const RGBAImage frame = EndFrame();
    EXPECT_EQ(kept, 1u);
    EXPECT_EQ(draws, 5) << "one draw a box, the two warm ones together";
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        SCOPED_TRACE(testing::Message() << "step " << i);
        ExpectLitFace(frame, kBoxColor, steps[i].at.x, steps[i].at.y, kLightColor, steps[i].ambient);
    }
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

// Draws of one pass whose light changes between them only through the values handed with each
// apply, as the additive lights and the base passes of a draw job: an apply whose bind would keep
// the one before it leaves the bind out and takes the values, so each box shows its own light; a
// change of the material or of the keyword state's sheet still binds. Three forms: the single
// draw, the single draw tried the short way first (PassBind::kDrawAloneOrAgain, short only where the
// single draw before left its bind out and nothing was written since), and the apply followed by a
// draw added to the batch. The sheets are written again with the values they hold (rewrite) or
// left alone; an apply asked for again with neither sheet written leaves the bind out without
// comparing them, and a write after it still binds.
TEST_F(BatchRendererOnMesa, AppliesOfOnePassTakeTheirLightValuesInPlaceOfABind)
{
    SharedMaterialData& data = MakeMaterial(kBoxColor);
    Mesh* box = MakeBox(0.6f);
    MeshRenderingData* record = Upload(box);
    struct Step
    {
        Vector3f at;
        ColorRGBAf light;
        ColorRGBAf color;
        float global;
        bool rewrite;
    };
    const Step steps[] = {
        {{-3.0f, 2.5f, 0.0f}, kLightColor, kBoxColor, 0.0f, true},  // the first bind
        {{-1.0f, 2.5f, 0.0f}, kGreen, kBoxColor, 0.0f, true},        // the light's colour: no bind
        {{1.0f, 2.5f, 0.0f}, kGreen, kBoxColor, 0.0f, false},        // nothing, sheets untouched: no bind
        {{3.0f, 2.5f, 0.0f}, kGreen, kYellow, 0.0f, false},           // the material's colour: a bind
        {{-3.0f, 0.0f, 0.0f}, kLightColor, kYellow, 0.0f, false},    // the light's back: no bind
        {{-1.0f, 0.0f, 0.0f}, kLightColor, kYellow, 1.0f, false},    // the keyword state's sheet: a bind that keeps
        {{1.0f, 0.0f, 0.0f}, kGreen, kYellow, 1.0f, false},           // the light's colour: no bind
        {{3.0f, 0.0f, 0.0f}, kLightColor, kYellow, 1.0f, true},      // both written as they were: no bind
    };
    AddNodesAt(*box, record, steps);

    const FastPropertyName colorName(FastPropertyName::Make("_Color"));
    const FastPropertyName globalName(FastPropertyName::Make("_BatchTestGlobal"));
    enum Form
    {
        kSingleDraws,
        kShortWayFirst,
        kAppliesAndAddedDraws
    };
    for (const Form form : {kSingleDraws, kShortWayFirst, kAppliesAndAddedDraws})
    {
        SCOPED_TRACE(form == kSingleDraws ? "single draws" : form == kShortWayFirst ? "the short way first" : "applies and added draws");
        BeginFrame();
        ShaderContext context;
        context.m_Properties.SetVector(globalName, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0);
        BuiltinValueSheet values(kMemTempAlloc);
        AddVertexLightValues(values);
        uint32_t kept = 0, held = 0;
        std::string shortSteps;
        {
            BatchRenderer renderer(nullptr, m_Queue, true, false, false);
            for (size_t i = 0; i < std::size(steps); ++i)
            {
                SetLightColor(values, steps[i].light);
                const ColorRGBAf& color = steps[i].color;
                if (steps[i].rewrite || i == 0 || !(color == steps[i - 1].color))
                    data.properties.SetVector(colorName, Vector4f(color.r, color.g, color.b, color.a), 0);
                if (steps[i].rewrite || i == 0 || steps[i].global != steps[i - 1].global)
                    context.m_Properties.SetVector(globalName, Vector4f(steps[i].global, 0.0f, 0.0f, 0.0f), 0);
                // A node that may instance its single draw never takes the short way.
                if (form == kShortWayFirst)
                {
                    const PassBind instancing = PassBind(context, data, Pass(), m_Standard, 0, 3 | BatchRenderer::kNodeAllowsSingleDrawInstancing)
                                                    .Drawing(uint32_t(i), 0, PassBind::kDrawAloneOrAgain)
                                                    .WithValues(values);
                    EXPECT_FALSE(renderer.CanDrawAgain(instancing)) << "step " << i;
                }
                if (form == kShortWayFirst)
                {
                    const uint32_t drawnAgain = renderer.GetDrawnAgainCount();
                    EXPECT_GE(renderer.Bind(PassBind(context, data, Pass(), m_Standard, 0, 3).Drawing(uint32_t(i), 0, PassBind::kDrawAloneOrAgain).WithValues(values)), 0)
                        << "step " << i;
                    if (renderer.GetDrawnAgainCount() != drawnAgain)
                        shortSteps += " " + std::to_string(i);
                }
                else if (form != kAppliesAndAddedDraws)
                {
                    EXPECT_GE(renderer.Bind(PassBind(context, data, Pass(), m_Standard, 0, 3).Drawing(uint32_t(i), 0).WithValues(values)), 0)
                        << "step " << i;
                }
                else
                {
                    EXPECT_GE(renderer.Bind(PassBind(context, data, Pass(), m_Standard, 0, 3).WithValues(values)), 0) << "step " << i;
                    renderer.AddDraw(uint32_t(i), 0);
                }
            }
            renderer.Flush();
            kept = renderer.GetReappliedBindCount();
            held = renderer.GetHeldBindCount();
        }
        const RGBAImage frame = EndFrame();
        EXPECT_EQ(held, 5u) << "steps 1, 2, 4, 6 and 7";
        EXPECT_EQ(kept, 1u) << "step 5";
        EXPECT_EQ(shortSteps, form == kShortWayFirst ? " 2" : "") << "the one left out again after a draw left out, with no write between";
        for (size_t i = 0; i < std::size(steps); ++i)
        {
            SCOPED_TRACE(testing::Message() << "step " << i);
            ExpectLitFace(frame, steps[i].color, steps[i].at.x, steps[i].at.y, steps[i].light);
        }
        ExpectBackground(frame, 0.0f, -3.0f);
    }
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

// The lights of one object drawn one after the other the short way (PassBind::kDrawAloneOrAgain), then
// another object's (a larger box), then the first's again: each draw reaches the frame with its
// own node's mesh, place and light, so every box shows the light drawn on it last at its size.
TEST_F(BatchRendererOnMesa, TheLightsOfOneBoxDrawnTheShortWayEachReachTheFrameAtTheirBox)
{
    SharedMaterialData& data = MakeMaterial(kBoxColor);
    Mesh* small = MakeBox(0.4f);
    Mesh* large = MakeBox(1.0f);
    const Vector3f places[] = {{-1.5f, 0.0f, 0.0f}, {1.5f, 0.0f, 0.0f}};
    Matrix4x4f world;
    world.SetTranslate(places[0]);
    AddNode(*small, Upload(small), world);
    world.SetTranslate(places[1]);
    AddNode(*large, Upload(large), world);
    struct Step
    {
        uint32_t node;
        ColorRGBAf light;
        bool shortWay;
    };
    const Step steps[] = {
        {0, kLightColor, false}, // the first bind
        {0, kGreen, false},      // the bind left out
        {0, kYellow, true},      // the same box the short way
        {0, kGreen, true},       // and again
        {1, kYellow, true},      // the other box
        {1, kLightColor, true},  // and again
        {0, kYellow, true},      // the first box after the other
    };
    const int drawsBefore = BeginFrame();
    ShaderContext context;
    BuiltinValueSheet values(kMemTempAlloc);
    AddVertexLightValues(values);
    std::string shortSteps;
    {
        BatchRenderer renderer(nullptr, m_Queue, true, false, false);
        for (size_t i = 0; i < std::size(steps); ++i)
        {
            SetLightColor(values, steps[i].light);
            const uint32_t drawnAgain = renderer.GetDrawnAgainCount();
            const PassBind::Form form = steps[i].shortWay ? PassBind::kDrawAloneOrAgain : PassBind::kDrawAlone;
            EXPECT_GE(renderer.Bind(PassBind(context, data, Pass(), m_Standard, 0, 3).Drawing(steps[i].node, 0, form).WithValues(values)), 0)
                << "step " << i;
            if (renderer.GetDrawnAgainCount() != drawnAgain)
                shortSteps += " " + std::to_string(i);
        }
        renderer.Flush();
    }
    const int draws = Device().GetFrameStats().drawCalls - drawsBefore;
    const RGBAImage frame = EndFrame();
    EXPECT_EQ(shortSteps, " 2 3 4 5 6");
    EXPECT_EQ(draws, int(std::size(steps)));
    ExpectLitFace(frame, kBoxColor, places[0].x, places[0].y, kYellow);
    ExpectLitFace(frame, kBoxColor, places[1].x, places[1].y, kLightColor);
    ExpectLitFace(frame, kBoxColor, places[1].x + 0.7f, places[1].y + 0.7f, kLightColor);
    ExpectBackground(frame, places[0].x + 0.7f, places[0].y + 0.7f);
    ExpectBackground(frame, 0.0f, 3.0f);
    EXPECT_EQ(m_Mesa->log.Text(), "");
}

// Single draws of nodes of two meshes in turn, boxes of one mesh drawing from one record, through
// the three single-draw forms (a draw added alone and flushed, the apply that draws, the short way)
// and across a bind of another material: each box reaches the frame with its own mesh, so a small
// box's corner stays background and a large one's is lit, in the colour of the material drawn last.
TEST_F(BatchRendererOnMesa, SingleDrawsOfBoxesOfTwoMeshesEachDrawTheirOwnMesh)
{
    SharedMaterialData& blue = MakeMaterial(kBoxColor);
    SharedMaterialData& yellow = MakeMaterial(kYellow);
    Mesh* small = MakeBox(0.4f);
    Mesh* large = MakeBox(1.0f);
    MeshRenderingData* smallRecord = Upload(small);
    MeshRenderingData* largeRecord = Upload(large);
    struct Place
    {
        Vector3f at;
        bool large;
    };
    const Place places[] = {{{-2.0f, 1.5f, 0.0f}, false}, {{2.0f, 1.5f, 0.0f}, true}, {{-2.0f, -1.5f, 0.0f}, false}, {{2.0f, -1.5f, 0.0f}, true}};
    for (const Place& place : places)
    {
        Matrix4x4f world;
        world.SetTranslate(place.at);
        AddNode(place.large ? *large : *small, place.large ? largeRecord : smallRecord, world, true);
    }
    enum Form
    {
        kAddedAlone,
        kApplyAndDraw,
        kShortWay
    };
    struct Step
    {
        uint32_t node;
        Form form;
        bool yellow;
    };
    const Step steps[] = {
        {0, kAddedAlone, false}, {2, kAddedAlone, false}, {1, kAddedAlone, false},  {3, kApplyAndDraw, false}, {1, kShortWay, false},
        {2, kShortWay, false},   {0, kApplyAndDraw, true}, {3, kAddedAlone, true},  {2, kApplyAndDraw, false},
    };
    const int drawsBefore = BeginFrame();
    ShaderContext context;
    BuiltinValueSheet values(kMemTempAlloc);
    AddVertexLightValues(values);
    SetLightColor(values, kLightColor);
    ColorRGBAf last[std::size(places)] = {};
    {
        BatchRenderer renderer(nullptr, m_Queue, false, false, false);
        for (size_t i = 0; i < std::size(steps); ++i)
        {
            const Step& step = steps[i];
            SharedMaterialData& data = step.yellow ? yellow : blue;
            last[step.node] = step.yellow ? kYellow : kBoxColor;
            if (step.form == kShortWay)
            {
                const uint32_t drawnAgain = renderer.GetDrawnAgainCount();
                EXPECT_GE(renderer.Bind(PassBind(context, data, Pass(), m_Standard, 0, 3).Drawing(step.node, 0, PassBind::kDrawAloneOrAgain).WithValues(values)), 0)
                    << "step " << i;
                EXPECT_EQ(renderer.GetDrawnAgainCount(), drawnAgain + 1) << "step " << i << " is drawn the short way";
                continue;
            }
            if (step.form == kAddedAlone)
            {
                EXPECT_GE(renderer.Bind(PassBind(context, data, Pass(), m_Standard, 0, 3).WithValues(values)), 0) << "step " << i;
                renderer.AddDraw(step.node, 0);
                renderer.Flush();
            }
            else
            {
                EXPECT_GE(renderer.Bind(PassBind(context, data, Pass(), m_Standard, 0, 3).Drawing(step.node, 0).WithValues(values)), 0)
                    << "step " << i;
            }
        }
        renderer.Flush();
    }
    const int draws = Device().GetFrameStats().drawCalls - drawsBefore;
    const RGBAImage frame = EndFrame();
    EXPECT_EQ(draws, int(std::size(steps)));
    for (size_t p = 0; p < std::size(places); ++p)
    {
        SCOPED_TRACE(testing::Message() << "box " << p);
        const Vector3f& at = places[p].at;
        ExpectLitFace(frame, last[p], at.x, at.y);
        if (places[p].large)
            ExpectLitFace(frame, last[p], at.x + 0.7f, at.y + 0.7f);
        else
            ExpectBackground(frame, at.x + 0.7f, at.y + 0.7f);
    }
    EXPECT_EQ(m_Mesa->log.Text(), "");
}
