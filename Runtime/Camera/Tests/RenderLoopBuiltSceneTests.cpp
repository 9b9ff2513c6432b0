// The render-loop dispatcher over a scene the data builder makes from sources this test writes
// (a camera, opaque cubes at several depths, two overlapping transparent quads and two
// transparent renderers in one sorting group), loaded as the player loads a level and rendered
// by its camera over the recording device: the dispatcher's step order, the lists the forward
// loop receives against lists the test computes from the scene's own objects, and the order the
// objects are drawn in.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPasses.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Camera/Tests/BuiltLevel.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/Tests/RenderLoopStepText.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/Tests/BuiltFileObjects.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"

namespace fs = std::filesystem;

namespace
{
std::string ShaderSource(const char* name, const char* queue, const char* renderType, bool blended)
{
    return std::string(R"({"name": ")") + name + R"(", "properties": [{"name": "_Color", "description": "Color", "kind": "colour", "default": [1, 1, 1, 1]}],
  "subShaders": [{"tags": {"Queue": ")" + queue + R"(", "RenderType": ")" + renderType + R"("}, "passes": [{"name": "PLAIN",
    "tags": {"LIGHTMODE": "ALWAYS"}, )" + (blended ? R"("blend": {"src": 5, "dst": 10}, "zWrite": 0, "cull": 0, )" : "") +
           R"("program": "SceneColor.glsl"}]}]})";
}

// What the scene holds, by object name: where it is, whether it is see-through, and for the
// sorting group's members their order inside the group.
struct SceneObject
{
    const char* name;
    Vector3f position;
    bool transparent;
    int groupOrder; // -1: in no group
};
// The camera stands at the origin looking along +z. The opaque cubes' squared distances fall
// into the rough buckets (ranges of a factor of four: [8, 32), [32, 128) two of them, [128, 512)
// and [512, 2048)); the quads and the group's members are see-through, the group's centre
// between the two quads.
const SceneObject kObjects[] = {
    {"CubeNear", {0.0f, -1.0f, 3.0f}, false, -1},   {"CubeMidA", {-1.5f, 0.0f, 6.0f}, false, -1},
    {"CubeMidB", {1.5f, 0.0f, 7.0f}, false, -1},     {"CubeFar", {0.0f, 1.0f, 12.0f}, false, -1},
    {"CubeFarthest", {2.0f, 0.0f, 25.0f}, false, -1}, {"QuadBack", {0.5f, 0.0f, 9.0f}, true, -1},
    {"QuadFront", {-0.5f, 0.0f, 5.0f}, true, -1},    {"GroupNear", {0.0f, 2.0f, 4.0f}, true, 0},
    {"GroupFar", {0.0f, 2.0f, 14.0f}, true, 1},
};
const Vector3f kGroupCenter(0.0f, 2.0f, 8.0f);

std::string SceneSource()
{
    std::string objects = R"({"name": "Eye", "components": [{"class": "Camera", "fields": {"m_RenderingPath": 1}}]})";
    for (const SceneObject& o : kObjects)
    {
        const std::string mesh = o.transparent ? "Meshes/Quad.mesh" : "Meshes/Cube.mesh";
        char place[160];
        snprintf(place, sizeof(place), R"("position": [%g, %g, %g], "rotation": [%s])", o.position.x, o.position.y, o.position.z,
                 o.transparent ? "-90, 0, 0" : "0, 0, 0");
        objects += std::string(R"(, {"name": ")") + o.name + R"(", )" + place + R"(, "components": [{"class": "MeshFilter", "fields": {"m_Mesh": ")" +
                   mesh + R"("}}, {"class": "MeshRenderer", "fields": {"m_Materials": ["Materials/)" + o.name + R"(.material"]}}]})";
    }
    return R"({"objects": [)" + objects + "]}";
}

// The dispatcher's steps as the observer hears them, and the lists the forward loop receives.
struct StepRecord
{
    std::vector<std::string> steps;
    std::vector<std::vector<RenderLoopObject>> forwardLists;

    static void Observe(const RenderLoopStep& step, void* user)
    {
        StepRecord& record = *static_cast<StepRecord*>(user);
        if (step.kind == kRenderLoopStepForward)
            record.forwardLists.emplace_back(step.objects->begin(), step.objects->end());
        record.steps.push_back(RenderLoopStepText(step));
    }
};

class RenderLoopBuiltSceneTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Root = new TemporaryFolder("builtscene");
        const fs::path content = fs::path(s_Root->Path()) / "Assets/Content";
        WriteText(content / "Scenes.list", "Scenes/Sorting.scene\n");
        WriteText(content / "Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
        WriteText(content / "Meshes/Cube.mesh", R"({"kind": "box", "size": [1, 1, 1]})");
        WriteText(content / "Meshes/Quad.mesh", R"({"kind": "plane", "size": [2, 2], "cells": 1})");
        // The program of the game's see-through colour: one colour a material, no lighting.
        std::ifstream program(std::string(ZELKO_ASSETS_FOLDER) + "/Content/Shaders/UnlitTransparent.glsl");
        WriteText(content / "Shaders/SceneColor.glsl", std::string(std::istreambuf_iterator<char>(program), std::istreambuf_iterator<char>()));
        WriteText(content / "Shaders/SceneOpaque.shader", ShaderSource("Test/Scene Opaque", "Geometry", "Opaque", false));
        WriteText(content / "Shaders/SceneTransparent.shader", ShaderSource("Test/Scene Transparent", "Transparent", "Transparent", true));
        for (const SceneObject& o : kObjects)
            WriteText(content / (std::string("Materials/") + o.name + ".material"),
                      std::string(R"({"shader": ")") + (o.transparent ? "Test/Scene Transparent" : "Test/Scene Opaque") +
                          R"(", "colors": {"_Color": [0.5, 0.5, 0.5, )" + (o.transparent ? "0.5" : "1") + "]}}");
        WriteText(content / "Scenes/Sorting.scene", SceneSource());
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
        ASSERT_TRUE(s_Built) << s_BuildLog;
        GraphicsCaps& caps = m_Caps.Caps();
        for (uint32_t& usage : caps.formatUsage)
            usage = 0xFFFFFFFFu;
        caps.hasDepthTextures = true;
        caps.hasNativeDepthTexture = true;
        caps.hasScissoredClear = true;
        // The data's programs are kept without code, as the device keeps them quiet.
        m_Device.SetCreatesRecordedPrograms(true);
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        GetRenderManager().SetCurrentCamera(nullptr);
        GetRenderManager().SetCurrentCameraStack(nullptr);

        ASSERT_TRUE(m_Level.Load(s_Data));
        ASSERT_NE(m_Level.Find("Eye"), nullptr);
        m_Camera = m_Level.Find("Eye")->QueryComponent<Camera>();
        ASSERT_NE(m_Camera, nullptr);
        SetRenderLoopStepObserver(&StepRecord::Observe, &m_Steps);
    }
    void TearDown() override
    {
        SetRenderLoopStepObserver(nullptr, nullptr);
        if (m_Scene != nullptr)
            m_Scene->Release();
        m_Scene = nullptr;
        RenderManager& manager = GetRenderManager();
        manager.SetCurrentCamera(nullptr);
        manager.SetCurrentCameraStack(nullptr);
        // The scene's objects are the world's: destroyed here, the game objects with their
        // components; the files' assets go with the opened files.
        m_Level.Unload();
        manager.ApplyPendingCameraChanges();
        RenderTexture::SetBackBufferActive();
        GetRenderBufferManager().Cleanup();
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
    }

    Vector3f PositionOf(const char* name) { return m_Level.Find(name)->GetTransformPtr()->GetPosition(); }
    MeshRenderer* RendererOf(const char* name)
    {
        GameObject* object = m_Level.Find(name);
        return object != nullptr ? object->QueryComponent<MeshRenderer>() : nullptr;
    }

    // Puts the group's members into group 0 with their orders, as a sorting-group module does.
    void JoinGroup()
    {
        for (const SceneObject& o : kObjects)
            if (o.groupOrder >= 0)
            {
                MeshRenderer* renderer = RendererOf(o.name);
                ASSERT_NE(renderer, nullptr) << o.name;
                renderer->SetSortingGroupIndex(0, 0);
                renderer->SetSortingGroupOrder(0, uint32_t(o.groupOrder));
            }
    }

    // Culls and renders the camera as the frame loop does; the group's record goes into the
    // shared scene first, as the group's module would keep it: its centre and its sort key.
    void CullAndRender()
    {
        CullResults results;
        // The first script lookup after a build lists what the managed side lacks, as the
        // engine's start does (the test environment's start is quiet about it too); anything
        // else logged is a fault of the render.
        LogCapture log;
        m_Camera->Cull(results);
        SharedRendererScene* scene = results.GetSharedRendererScene();
        ASSERT_NE(scene, nullptr);
        scene->sortingGroups.push_back(SortingGroupRecord{AABB(kGroupCenter, Vector3f(0.5f, 0.5f, 5.0f)), kGroupSortKey});
        m_Scene = scene;
        m_Scene->AddRef();
        m_Camera->Render(results, GetGlobalShaderContext(), Camera::kRenderFlagSetViewport, nullptr);
        for (const LogCapture::Entry& entry : log.Entries())
            EXPECT_EQ(entry.message.rfind("Unable to find ", 0), 0u) << entry.message;
    }

    static constexpr uint32_t kGroupSortKey = 0x80008000u;

    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_DeviceScope{m_Device};
    RecordingScreenScope m_Screen{m_Device, 640, 480};
    ManagerScope<GraphicsSettings> m_Graphics{kGraphicsSettingsSlot};
    ManagerScope<QualitySettings> m_Quality{kQualitySettingsSlot};
    ManagerScope<RenderSettings> m_RenderSettings{kRenderSettingsSlot};
    BuiltLevel m_Level;
    Camera* m_Camera = nullptr;
    SharedRendererScene* m_Scene = nullptr;
    StepRecord m_Steps;
    bool m_HadRegistry = false;

    static TemporaryFolder* s_Root;
    static std::string s_Data;
    static bool s_Built;
    static std::string s_BuildLog;
};
TemporaryFolder* RenderLoopBuiltSceneTest::s_Root = nullptr;
std::string RenderLoopBuiltSceneTest::s_Data;
bool RenderLoopBuiltSceneTest::s_Built = false;
std::string RenderLoopBuiltSceneTest::s_BuildLog;

const SceneObject* FindObject(const std::string& name)
{
    for (const SceneObject& o : kObjects)
        if (name == o.name)
            return &o;
    return nullptr;
}
}

// The camera's render runs the dispatcher's fixed steps in order, and the two lists the forward
// loop receives hold, entry by entry, what the test works out from the scene's objects: each
// renderer's place (the group's centre and key for the group's members), its material and
// shader, the queue its shader gives, and its distance as the perspective camera measures it.
TEST_F(RenderLoopBuiltSceneTest, TheForwardLoopReceivesTheListsTheScenesObjectsGive)
{
    JoinGroup();
    CullAndRender();
    ASSERT_NE(m_Scene, nullptr);

    const std::vector<std::string> expectedSteps = {"Forward opaque flags 0 clear", "Event10", "Event11", "Event14", "Skybox", "Event15",
                                                    "MotionVectors", "Event12", "Event13", "Forward transparent flags 0", "Event16", "Event17"};
    const auto first = std::find(m_Steps.steps.begin(), m_Steps.steps.end(), expectedSteps[0]);
    ASSERT_NE(first, m_Steps.steps.end()) << ::testing::PrintToString(m_Steps.steps);
    ASSERT_GE(size_t(m_Steps.steps.end() - first), expectedSteps.size()) << ::testing::PrintToString(m_Steps.steps);
    EXPECT_EQ(std::vector<std::string>(first, first + std::ptrdiff_t(expectedSteps.size())), expectedSteps);
    ASSERT_EQ(m_Steps.forwardLists.size(), 2u);

    // Every renderer of the scene is in view: one node each, each named once.
    const RenderNodeQueue& nodes = m_Scene->renderNodes;
    ASSERT_EQ(nodes.GetSize(), int32_t(std::size(kObjects)));
    std::vector<RenderLoopObject> opaque, transparent;
    std::map<std::string, int> seen;
    for (int32_t i = 0; i < nodes.GetSize(); ++i)
    {
        const RenderNode& node = nodes.GetNode(i);
        ASSERT_NE(node.renderer, nullptr);
        const MeshRenderer* renderer = dynamic_cast<const MeshRenderer*>(node.renderer);
        ASSERT_NE(renderer, nullptr);
        const std::string name = renderer->GetGameObject().GetName();
        const SceneObject* object = FindObject(name);
        ASSERT_NE(object, nullptr) << name;
        ++seen[name];
        Material* material = renderer->GetMaterial(0);
        ASSERT_NE(material, nullptr) << name;
        const bool grouped = object->groupOrder >= 0;
        const Vector3f p = grouped ? kGroupCenter : PositionOf(object->name);
        RenderLoopObject e{};
        e.shader = material->GetShader();
        e.batchingKey = uint32_t(material->GetInstanceID() & 0xFFF) << 20;
        e.nodeIndex = uint32_t(i);
        e.renderQueue = object->transparent ? 3000 : 2000;
        e.subShader = -1;
        e.sortDistance = -(p.x * p.x + p.y * p.y + p.z * p.z);
        e.viewDepth = p.z;
        e.sortingValue = int32_t(grouped ? kGroupSortKey : renderer->GetSortKey());
        e.sortingGroup = grouped ? uint32_t(object->groupOrder) : 0xFFFFFu << 12;
        (object->transparent ? transparent : opaque).push_back(e);
    }
    EXPECT_EQ(seen.size(), std::size(kObjects));
    struct List
    {
        const char* name;
        const std::vector<RenderLoopObject>& expected;
        const std::vector<RenderLoopObject>& actual;
    };
    for (const List& list : {List{"opaque", opaque, m_Steps.forwardLists[0]}, List{"transparent", transparent, m_Steps.forwardLists[1]}})
    {
        SCOPED_TRACE(list.name);
        ASSERT_EQ(list.actual.size(), list.expected.size());
        for (size_t k = 0; k < list.expected.size(); ++k)
        {
            SCOPED_TRACE("entry " + std::to_string(k));
            const RenderLoopObject& e = list.expected[k];
            const RenderLoopObject& a = list.actual[k];
            EXPECT_EQ(a.shader, e.shader);
            EXPECT_EQ(a.batchingKey, e.batchingKey);
            EXPECT_EQ(a.nodeIndex, e.nodeIndex);
            EXPECT_EQ(a.renderQueue, e.renderQueue);
            EXPECT_EQ(a.subMesh, 0);
            EXPECT_EQ(a.subShader, e.subShader);
            EXPECT_EQ(a.GetMaterialIndex(), 0);
            EXPECT_NEAR(a.sortDistance, e.sortDistance, 1e-4f * std::fabs(e.sortDistance));
            EXPECT_NEAR(a.viewDepth, e.viewDepth, 1e-4f * std::fabs(e.viewDepth));
            EXPECT_EQ(a.instancingKey, 0u);
            EXPECT_EQ(a.sortingValue, e.sortingValue);
            EXPECT_EQ(a.sortingGroup, e.sortingGroup);
        }
    }
}

// The order the device is asked to draw the objects in: opaque front to back by the rough
// bucket (the top byte of the negated squared distance's bits), the two cubes of one bucket by
// their material key rather than by distance; then the see-through ones back to front, the
// group's members at the group's distance and, tied there, by their order in the group (the
// nearer member first), the group between the two quads.
TEST_F(RenderLoopBuiltSceneTest, ObjectsAreDrawnInTheOrderOfTheSortRules)
{
    JoinGroup();
    // The two cubes of one bucket trade places when need be, so that the nearer one has the
    // greater material key: drawn second, it shows that the bucket's draws go by state.
    auto keyOf = [&](const char* name) { return uint32_t(RendererOf(name)->GetMaterial(0)->GetInstanceID() & 0xFFF); };
    ASSERT_NE(keyOf("CubeMidA"), keyOf("CubeMidB"));
    if (keyOf("CubeMidA") < keyOf("CubeMidB"))
    {
        Transform* a = m_Level.Find("CubeMidA")->GetTransformPtr();
        Transform* b = m_Level.Find("CubeMidB")->GetTransformPtr();
        const Vector3f atA = a->GetPosition();
        a->SetPosition(b->GetPosition());
        b->SetPosition(atA);
    }
    CullAndRender();
    ASSERT_NE(m_Scene, nullptr);

    struct Draw
    {
        std::string name;
        uint32_t bucket;
        uint32_t materialKey;
        float distance;
        uint32_t groupWord;
    };
    std::vector<Draw> opaque, transparent;
    for (const SceneObject& o : kObjects)
    {
        MeshRenderer* renderer = RendererOf(o.name);
        ASSERT_NE(renderer, nullptr) << o.name;
        const bool grouped = o.groupOrder >= 0;
        const Vector3f p = grouped ? kGroupCenter : PositionOf(o.name);
        const float distance = -(p.x * p.x + p.y * p.y + p.z * p.z);
        uint32_t bits = 0;
        memcpy(&bits, &distance, sizeof(bits));
        const uint32_t groupWord = grouped ? uint32_t(o.groupOrder) : 0xFFFFFu << 12;
        const Draw draw{o.name, bits >> 24, uint32_t(renderer->GetMaterial(0)->GetInstanceID() & 0xFFF) << 20, distance, groupWord};
        (o.transparent ? transparent : opaque).push_back(draw);
    }
    std::sort(opaque.begin(), opaque.end(), [](const Draw& a, const Draw& b) {
        return a.bucket != b.bucket ? a.bucket < b.bucket : a.materialKey < b.materialKey;
    });
    std::sort(transparent.begin(), transparent.end(), [](const Draw& a, const Draw& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.groupWord < b.groupWord;
    });
    std::vector<std::string> expected;
    for (const std::vector<Draw>* list : {&opaque, &transparent})
        for (const Draw& draw : *list)
            expected.push_back(draw.name);
    ASSERT_EQ(opaque[1].bucket, opaque[2].bucket);
    ASSERT_LT(opaque[1].distance, opaque[2].distance) << "the farther of the two is drawn first";

    // Each object is drawn once, placed by its own world matrix.
    std::vector<std::string> drawn;
    for (const RecordingGfxDevice::BufferDraw& draw : m_Device.GetBufferDraws())
    {
        const Vector3f at(draw.world[12], draw.world[13], draw.world[14]);
        for (const SceneObject& o : kObjects)
        {
            const Vector3f p = PositionOf(o.name);
            if (std::fabs(at.x - p.x) < 1e-4f && std::fabs(at.y - p.y) < 1e-4f && std::fabs(at.z - p.z) < 1e-4f)
                drawn.push_back(o.name);
        }
    }
    EXPECT_EQ(drawn, expected);
}
