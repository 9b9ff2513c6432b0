// Warming up a shader variant collection over the recording device: which passes draw the
// invisible triangle and how often, the frame and matrices around it, the instanced blocks, the
// null device, the graphics settings' preloaded list, and a collection the data builder made from
// sources this file writes.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/OpenedFilesScope.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Shaders/GpuPrograms/ShaderVariantCollection.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Program.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/Tests/ShaderModelFixture.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/Tests/BuiltFileObjects.h"
#include "Tools/DataBuilder/Tests/MountedDataFolder.h"

namespace
{
constexpr int kForwardBase = 4;
constexpr int kShadowCaster = 8;

class ShaderVariantCollectionTest : public ShaderModelTest
{
protected:
    ShaderVariantCollectionTest()
    {
        m_Device.SetCreatesRecordedPrograms(true);
        m_Device.SetRendererForTests(kGfxRendererOpenGLES3x);
    }
    void TearDown() override
    {
        Shader::ProcessQueuedShaders();
        for (Object* object : m_Collections)
            DeleteObject(object);
        ShaderModelTest::TearDown();
    }
    // Two subshaders with a forward-base pass each; the first also casts shadows.
    Shader* TwoSubShaderShader()
    {
        return Built(Form("Test/Warm", {SubShader({Pass("A", {{"LIGHTMODE", "FORWARDBASE"}}), Pass("S", {{"LIGHTMODE", "SHADOWCASTER"}})}),
                                       SubShader({Pass("B", {{"LIGHTMODE", "FORWARDBASE"}})})}));
    }
    ShaderVariantCollection* Collection(Shader* shader, std::initializer_list<std::pair<const char*, int>> variants)
    {
        ShaderVariantCollection* collection = CreateObject<ShaderVariantCollection>();
        m_Collections.push_back(collection);
        for (const auto& [keywords, passType] : variants)
            collection->AddVariant(PPtr<Shader>(shader->GetInstanceID()), keywords, passType);
        return collection;
    }
    int Draws() const { return int(m_Device.GetDynamicDraws().size()); }

    // The device fills the capabilities; the scope puts them back for the program's other tests.
    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    std::vector<Object*> m_Collections;
};
}

// Each listed variant draws once per normal pass of its pass type over all subshaders; pass
// types above the last drawn one, and types no pass has, draw nothing.
TEST_F(ShaderVariantCollectionTest, AVariantDrawsOncePerMatchingPassOfEverySubShader)
{
    Shader* shader = TwoSubShaderShader();
    ASSERT_EQ(shader->GetRuntimeShader()->GetSubShaders().size(), 2u);
    struct Row
    {
        int passType;
        int draws;
    };
    const Row rows[] = {{kForwardBase, 2}, {kShadowCaster, 1}, {0, 0}, {15, 0}, {16, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.passType);
        ShaderVariantCollection* collection = Collection(shader, {{"", row.passType}});
        const int before = Draws();
        collection->WarmUp();
        EXPECT_TRUE(collection->IsWarmedUp());
        ASSERT_EQ(Draws() - before, row.draws);
        for (int i = before; i < Draws(); ++i)
        {
            const RecordingGfxDevice::DynamicDraw& draw = m_Device.GetDynamicDraws()[size_t(i)];
            EXPECT_EQ(draw.vertexStride, 60u);
            EXPECT_EQ(draw.topology, 0);
            EXPECT_TRUE(draw.indices.empty());
            EXPECT_EQ(draw.vertices, std::vector<uint8_t>(180, 0)) << "three zero vertices";
        }
    }
}

// A second warm-up draws nothing; the first began and ended a frame of its own and left the
// device's matrices as they were, and one inside a frame leaves the frame open.
TEST_F(ShaderVariantCollectionTest, TheFirstWarmUpAloneDrawsInsideAFrameItOpensWhenNeeded)
{
    Shader* shader = TwoSubShaderShader();
    ShaderVariantCollection* collection = Collection(shader, {{"", kForwardBase}, {"FOG_LINEAR", kForwardBase}});
    Matrix4x4f projection;
    projection.SetOrtho(-3.0f, 5.0f, -2.0f, 7.0f, 0.5f, 40.0f);
    m_Device.SetProjectionMatrix(projection);
    ASSERT_FALSE(m_Device.IsInsideFrame());
    const int frames = m_Device.CountCalls("BeginFrame");
    collection->WarmUp();
    EXPECT_EQ(Draws(), 4);
    EXPECT_EQ(m_Device.CountCalls("BeginFrame"), frames + 1);
    EXPECT_FALSE(m_Device.IsInsideFrame());
    EXPECT_EQ(std::memcmp(m_Device.GetProjectionMatrix().GetPtr(), projection.GetPtr(), sizeof(float) * 16), 0);
    collection->WarmUp();
    EXPECT_EQ(Draws(), 4) << "warmed up once";

    ShaderVariantCollection* inside = Collection(shader, {{"", kShadowCaster}});
    m_Device.BeginFrame();
    inside->WarmUp();
    EXPECT_EQ(Draws(), 5);
    EXPECT_TRUE(m_Device.IsInsideFrame());
    m_Device.EndFrame();
}

// A variant with "INSTANCING_ON" on a pass with an instancing variant, where the device
// instances, draws once per block of 32 of the layout's instances with the count so far handed
// to the device, then hands 0; without the device's support it draws once.
TEST_F(ShaderVariantCollectionTest, AnInstancedVariantDrawsInBlocksOf32Instances)
{
    SetInstancingOptions(kInstancingAvailable);
    SerializedShader form = Form("Test/Instanced", {SubShader({Pass("I", {{"LIGHTMODE", "FORWARDBASE"}})})});
    form.m_SubShaders[0].m_Passes[0].m_HasInstancingVariant = true;
    Shader* shader = Built(form);
    Tessik::Pass& pass = *shader->GetRuntimeShader()->GetSubShaders()[0]->GetPass(0);
    ASSERT_TRUE(pass.HasInstancingVariant());
    GpuProgramParameters& vertex = pass.GetState().GetProgram(1)->GetSubProgram(0)->GetParameters();
    const int buffer = vertex.AddConstantBuffer("ZelkoInstancing_Props", 70 * 16, 0, 1);
    const int array = vertex.AddStruct(buffer, "PropsArray", 0, 16, 70);
    vertex.AddValueParam("_Tint", 0, 1, 0, 1, 4, buffer, array, 0, nullptr);

    for (bool instancing : {true, false})
    {
        SCOPED_TRACE(instancing);
        m_Caps.Caps().hasInstancing = instancing;
        m_Device.ClearCalls();
        const int before = Draws();
        Collection(shader, {{"INSTANCING_ON", kForwardBase}})->WarmUp();
        std::vector<std::string> sizes;
        for (const RecordingGfxDevice::Call& call : m_Device.FindCalls("SetInstancingConstantBuffers"))
            sizes.push_back(call.args);
        if (instancing)
        {
            EXPECT_EQ(Draws() - before, 3);
            EXPECT_EQ(sizes, (std::vector<std::string>{"0, 32", "0, 64", "0, 70", "0, 0"}));
        }
        else
        {
            EXPECT_EQ(Draws() - before, 1);
            EXPECT_TRUE(sizes.empty());
        }
    }
    SetInstancingOptions(0);
}

// On the null device no chunk is taken and nothing is drawn, yet the collection is warmed up.
TEST_F(ShaderVariantCollectionTest, TheNullDeviceDrawsNothingButMarksTheCollection)
{
    m_Device.SetRendererForTests(kGfxRendererNull);
    ShaderVariantCollection* collection = Collection(TwoSubShaderShader(), {{"", kForwardBase}});
    collection->WarmUp();
    EXPECT_TRUE(collection->IsWarmedUp());
    EXPECT_EQ(Draws(), 0);
    EXPECT_EQ(m_Device.CountCalls("DynamicVBO::AcquireChunk"), 0);
    EXPECT_GT(m_Device.CountCalls("SetShadersThreadable"), 0) << "the passes are still bound";
}

// The graphics settings warm up their preloaded collections in order, skipping references that
// resolve to nothing; the list survives a store and read.
TEST_F(ShaderVariantCollectionTest, TheGraphicsSettingsWarmUpTheirPreloadedCollections)
{
    Shader* shader = TwoSubShaderShader();
    ShaderVariantCollection* first = Collection(shader, {{"", kShadowCaster}});
    ShaderVariantCollection* second = Collection(shader, {{"", kForwardBase}, {"FOG_EXP2", kForwardBase}});
    GraphicsSettings* settings = CreateObject<GraphicsSettings>();
    m_Collections.push_back(settings);
    settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(first->GetInstanceID()));
    settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(0));
    settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(second->GetInstanceID()));
    settings->WarmupPreloadedShaders();
    EXPECT_TRUE(first->IsWarmedUp());
    EXPECT_TRUE(second->IsWarmedUp());
    ASSERT_EQ(Draws(), 5);
    settings->WarmupPreloadedShaders();
    EXPECT_EQ(Draws(), 5);
}

// The stored form keeps each shader's entry with its keyword names and pass types in order; the
// graphics settings store their preloaded list as references to collections.
TEST_F(ShaderVariantCollectionTest, TheStoredFormKeepsShadersVariantsAndOrder)
{
    Shader* warm = TwoSubShaderShader();
    Shader* other = Built(Form("Test/Other", {SubShader({Pass("O")})}));
    ShaderVariantCollection* source = Collection(other, {{"FOG_LINEAR INSTANCING_ON", kForwardBase}});
    source->AddVariant(PPtr<Shader>(warm->GetInstanceID()), "", kShadowCaster);
    source->AddVariant(PPtr<Shader>(other->GetInstanceID()), "", 15);
    StoredData stored = Store(*source);
    TypeTreeCursor root = stored.tree.Root();
    EXPECT_STREQ(root.FindChildByPath("m_Shaders.Array.data.shader").Type(), "PPtr<Shader>");
    EXPECT_STREQ(root.FindChildByPath("m_Shaders.Array.data.variants.Array.data.keywords").Type(), "string");
    EXPECT_STREQ(root.FindChildByPath("m_Shaders.Array.data.variants.Array.data.passType").Type(), "int");

    ShaderVariantCollection* copy = Collection(other, {});
    ReadTolerantly(*copy, stored);
    ASSERT_EQ(copy->GetShaders().size(), 2u);
    const ShaderVariantCollectionEntry& first = copy->GetShaders()[0];
    EXPECT_EQ(first.shader.GetInstanceID(), other->GetInstanceID());
    ASSERT_EQ(first.variants.size(), 2u);
    EXPECT_STREQ(first.variants[0].keywords.c_str(), "FOG_LINEAR INSTANCING_ON");
    EXPECT_EQ(first.variants[0].passType, kForwardBase);
    EXPECT_EQ(first.variants[1].passType, 15);
    ASSERT_EQ(copy->GetShaders()[1].variants.size(), 1u);
    EXPECT_EQ(copy->GetShaders()[1].shader.GetInstanceID(), warm->GetInstanceID());
    EXPECT_EQ(copy->GetShaders()[1].variants[0].passType, kShadowCaster);
    EXPECT_FALSE(copy->IsWarmedUp());

    GraphicsSettings* settings = CreateObject<GraphicsSettings>();
    m_Collections.push_back(settings);
    settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(source->GetInstanceID()));
    EXPECT_STREQ(Store(*settings).tree.Root().FindChildByPath("m_PreloadedShaders.Array.data").Type(), "PPtr<ShaderVariantCollection>");
}

namespace
{
// The test shader of the built data: two subshaders with a forward-base pass each, the first also
// casting shadows, all drawn with the game's see-through colour program.
const char kBuiltShader[] = R"({"name": "Test/Built Warm", "properties": [{"name": "_Color", "description": "Color", "kind": "colour",
  "default": [1, 1, 1, 1]}], "subShaders": [
  {"passes": [{"name": "A", "tags": {"LIGHTMODE": "FORWARDBASE"}, "program": "Warm.glsl"},
              {"name": "S", "tags": {"LIGHTMODE": "SHADOWCASTER"}, "program": "Warm.glsl"}]},
  {"passes": [{"name": "B", "tags": {"LIGHTMODE": "FORWARDBASE"}, "program": "Warm.glsl"}]}]})";

// Data built once for the suite: the test's graphics settings preload the collection, which
// names the shader by its source path with a forward-base and a shadow-caster variant.
class ShaderVariantCollectionBuiltTest : public ShaderVariantCollectionTest
{
protected:
    static void SetUpTestSuite()
    {
        s_Root = new TemporaryFolder("builtvariants");
        const std::filesystem::path content = std::filesystem::path(s_Root->Path()) / "Assets/Content";
        WriteText(content / "Scenes.list", "Scenes/Empty.scene\n");
        WriteText(content / "Scenes/Empty.scene", R"({"objects": []})");
        WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {},
            "GraphicsSettings": {"m_PreloadedShaders": ["Shaders/Warm.shadervariants"]}})");
        std::ifstream program(std::string(ZELKO_ASSETS_FOLDER) + "/Content/Shaders/UnlitTransparent.glsl");
        WriteText(content / "Shaders/Warm.glsl", std::string(std::istreambuf_iterator<char>(program), std::istreambuf_iterator<char>()));
        WriteText(content / "Shaders/Warm.shader", kBuiltShader);
        WriteText(content / "Shaders/Warm.shadervariants", R"({"m_Shaders": [{"shader": "Shaders/Warm.shader",
            "variants": [{"keywords": "", "passType": 4}, {"keywords": "", "passType": 8}]}]})");
        s_Data = s_Root->PathOf("Data");
        // The builder's progress lines go to the failure message, not to the test run's output.
        LogCapture log;
        ::testing::internal::CaptureStdout();
        s_Built = BuildDataFolder(core::string((s_Root->Path() + "/Assets").c_str()), core::string(s_Data.c_str()));
        const std::string progress = ::testing::internal::GetCapturedStdout();
        s_BuildLog = log.Text() + progress;
    }
    static void TearDownTestSuite()
    {
        delete s_Root;
        s_Root = nullptr;
    }
    void SetUp() override
    {
        ShaderVariantCollectionTest::SetUp();
        ASSERT_TRUE(s_Built) << s_BuildLog;
        // The data's OpenGL ES 3 programs (type 4) are the ones an OpenGL ES 3 device accepts.
        GraphicsCaps& caps = m_Caps.Caps();
        caps.glslProgramTypes[0] = 4;
        caps.glslProgramTypeCount = 1;
        m_Mounted = std::make_unique<MountedDataFolder>();
        ASSERT_TRUE(m_Mounted->Mount(s_Data));
        m_Opened = std::make_unique<OpenedFilesScope>();
    }
    void TearDown() override
    {
        m_Opened.reset();
        m_Mounted.reset();
        ShaderVariantCollectionTest::TearDown();
    }
    // The collection the managers' file holds beside them (null when there is not exactly one).
    ShaderVariantCollection* BuiltCollection()
    {
        ShaderVariantCollection* found = nullptr;
        int count = 0;
        for (const auto& [id, className] : BuiltFileObjects::ListObjects("globalgamemanagers.assets"))
            if (className == "ShaderVariantCollection" && ++count == 1)
                found = BuiltFileObjects::Load<ShaderVariantCollection>("globalgamemanagers.assets", id);
        return count == 1 ? found : nullptr;
    }

    static TemporaryFolder* s_Root;
    static std::string s_Data;
    static std::string s_BuildLog;
    static bool s_Built;
    std::unique_ptr<MountedDataFolder> m_Mounted;
    std::unique_ptr<OpenedFilesScope> m_Opened;
};
TemporaryFolder* ShaderVariantCollectionBuiltTest::s_Root = nullptr;
std::string ShaderVariantCollectionBuiltTest::s_Data;
std::string ShaderVariantCollectionBuiltTest::s_BuildLog;
bool ShaderVariantCollectionBuiltTest::s_Built = false;
}

// The built collection names the built shader with both variants in order; warmed up (through the
// graphics settings' list, as at start-up), the forward-base variant draws once per subshader and
// the shadow caster once, and a second warm-up draws nothing.
TEST_F(ShaderVariantCollectionBuiltTest, TheDataBuildersCollectionWarmsUpItsShadersVariants)
{
    ShaderVariantCollection* collection = BuiltCollection();
    ASSERT_NE(collection, nullptr);
    ASSERT_EQ(collection->GetShaders().size(), 1u);
    const ShaderVariantCollectionEntry& entry = collection->GetShaders()[0];
    const Shader* shader = dynamic_pptr_cast<Shader>(Object::IDToPointer(entry.shader.GetInstanceID()));
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(shader->GetName(), "Test/Built Warm");
    ASSERT_EQ(entry.variants.size(), 2u);
    EXPECT_EQ(entry.variants[0].passType, kForwardBase);
    EXPECT_EQ(entry.variants[1].passType, kShadowCaster);
    EXPECT_FALSE(collection->IsWarmedUp());

    GraphicsSettings* settings = CreateObject<GraphicsSettings>();
    m_Collections.push_back(settings);
    settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(collection->GetInstanceID()));
    settings->WarmupPreloadedShaders();
    EXPECT_TRUE(collection->IsWarmedUp());
    EXPECT_EQ(Draws(), 3);
    settings->WarmupPreloadedShaders();
    EXPECT_EQ(Draws(), 3);
}
