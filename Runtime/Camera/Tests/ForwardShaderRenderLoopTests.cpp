// The forward loop over the recording device: which subshader and passes each object draws on the
// forward and the vertex-lit path, additive passes only for objects with additive lights and each
// drawn alone, the split of the sorted draws into device jobs (the device's job-count answer below
// 1 taken as 1, a grab pass forcing one job), projector nodes drawn also for an empty list, and
// the per-draw caches writing only changed values.
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/AmbientAndLightmapState.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraStackRenderingState.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/DepthReplacementPasses.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/PerDrawStateCaches.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopContext.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPasses.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/Tests/LightTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxBoundPass.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
TEST(ForwardJobSlices, SlicesCoverTheDrawsByTheDeviceAnswers)
{
    struct Case
    {
        uint32_t draws;
        int jobs;
        int minimum;
        bool grab;
        std::vector<std::pair<uint32_t, uint32_t>> slices;
    };
    const Case cases[] = {
        {0, 1, 128, false, {{0, 0}}},
        {1, 1, 128, false, {{0, 1}}},
        {127, 1, 128, false, {{0, 127}}},
        {128, 1, 128, false, {{0, 128}}},
        {10000, 1, 128, false, {{0, 10000}}},
        // More jobs: draws / jobs + 1 a slice, never fewer than the minimum.
        {10000, 4, 128, false, {{0, 2501}, {2501, 5002}, {5002, 7503}, {7503, 10000}}},
        {300, 8, 128, false, {{0, 128}, {128, 256}, {256, 300}}},
        {0, 4, 128, false, {{0, 0}}},
        // A grab pass keeps the list in one job.
        {10000, 4, 128, true, {{0, 10000}}},
        // A device answering no job, or a negative count, still draws everything in one.
        {300, 0, 128, false, {{0, 300}}},
        {300, -3, 1, false, {{0, 300}}},
        {5, 2, 0, false, {{0, 3}, {3, 5}}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<ForwardJobSlice> slices(kMemTempAlloc);
        ComputeForwardJobSlices(c.draws, c.jobs, c.minimum, c.grab, slices);
        const std::string at = std::to_string(c.draws) + " draws, " + std::to_string(c.jobs) + " jobs, minimum " + std::to_string(c.minimum);
        ASSERT_EQ(slices.size(), c.slices.size()) << at;
        for (size_t i = 0; i < slices.size(); ++i)
        {
            EXPECT_EQ(slices[i].first, c.slices[i].first) << at << " slice " << i;
            EXPECT_EQ(slices[i].end, c.slices[i].second) << at << " slice " << i;
        }
    }
}

// The recording device answering a settable job count, remembering the pass bound last.
class ForwardRecordingDevice : public RecordingGfxDevice
{
public:
    int GetParallelRenderJobCount(int) const override { return jobAnswer; }
    int GetMinRenderNodesPerJob(int) const override { return minimumPerJob; }
    // Each motion-vector scratch's run of entries, then the jobs as the device runs them.
    void ExecuteAsyncJobs(int count, GfxAsyncJobFunc job, GfxDeviceAsyncCommand::ArgScratch* const* scratches,
                          const GfxDeviceAsyncCommand::Arg* arg, const JobFence& dependsOn) override
    {
        for (int i = 0; i < count; ++i)
            if (const auto* motion = dynamic_cast<const MotionVectorRenderLoopScratch*>(scratches[i]))
                motionRuns.push_back(motion->endEntry - motion->firstEntry);
        RecordingGfxDevice::ExecuteAsyncJobs(count, job, scratches, arg, dependsOn);
    }
    void BindPassForDraw(const GfxBoundPass& pass) override
    {
        RecordingGfxDevice::BindPassForDraw(pass);
        boundShader = pass.shader;
        boundPass = pass.passIndex;
        passBinds.emplace_back(pass.shader, pass.passIndex);
        ++binds;
    }

    int jobAnswer = 1;
    int minimumPerJob = 128;
    const Shader* boundShader = nullptr;
    int boundPass = -1;
    int binds = 0;
    std::vector<int32_t> motionRuns;
    // Every pass bound, with its shader, in order.
    std::vector<std::pair<const Shader*, int>> passBinds;
};

// One draw as a node's callback saw it.
struct LoggedDraw
{
    int node;
    int subMesh;
    const Shader* shader;
    int pass;
    // The device's pass binds up to this draw.
    int binds;
    // The scissor the draw ran under.
    bool scissored;
    GfxDisplayRect scissor;
    // The pixel light's direction or position and colour in the device's built-ins.
    Vector4f lightPosition;
    Vector4f lightColor;
    // The light shadow values in the built-ins.
    Matrix4x4f worldToShadow;
    Vector4f lightPositionRange;
    // The level-of-detail fade and the winding sign in the built-ins.
    Vector4f lodFade;
    float windingSign;
};
ForwardRecordingDevice* s_Device = nullptr;
std::vector<LoggedDraw>* s_Draws = nullptr;

void LogDraw(const RenderNode*, int nodeIndex, uint32_t, int subMeshIndex)
{
    static const int kWorldToShadow = [] {
        int slot = -1;
        FindBuiltinMatrix("zelko_WorldToShadow0", slot);
        return slot;
    }();
    static const int kPositionRange = [] {
        int slot = -1;
        FindBuiltinVector("_LightPositionRange", slot);
        return slot;
    }();
    const BuiltinShaderParamValues& builtins = s_Device->GetBuiltinParamValues();
    s_Draws->push_back(LoggedDraw{nodeIndex, subMeshIndex, s_Device->boundShader, s_Device->boundPass, s_Device->binds,
                                  s_Device->IsScissorEnabled(), s_Device->GetScissorRect(), builtins.vectors[kBuiltinVecWorldSpaceLightPos0],
                                  builtins.vectors[kBuiltinVecMainLightColor0], builtins.matrices[kWorldToShadow],
                                  builtins.vectors[kPositionRange], builtins.vectors[PerDrawBuiltinIndices::Get().lodFade],
                                  builtins.vectors[PerDrawBuiltinIndices::Get().worldTransformParams].w});
}

// A projector node's draw that leaves other light values and another viewport on the device.
void DrawOverLightValuesAndViewport(const RenderNode*, int, uint32_t, int)
{
    BuiltinShaderParamValues& builtins = s_Device->GetBuiltinParamValues();
    builtins.vectors[kBuiltinVecWorldSpaceLightPos0] = Vector4f(7.0f, 7.0f, 7.0f, 1.0f);
    builtins.vectors[kBuiltinVecMainLightColor0] = Vector4f(9.0f, 9.0f, 9.0f, 9.0f);
    builtins.dirty = 1;
    s_Device->SetViewport(GfxDisplayRect{40, 20, 100, 40});
}

// A pass of a test shader: its light mode ("" none) and whether it grabs.
struct PassSpec
{
    const char* lightMode;
    bool grab = false;
};

class ForwardLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GraphicsCaps& caps = m_Caps.Caps();
        for (uint32_t& usage : caps.formatUsage)
            usage = 0xFFFFFFFFu;
        caps.hasScissoredClear = true;
        RenderSurfaceBase color = {};
        color.isColor = 1;
        color.samples = 1;
        color.width = 320;
        color.height = 240;
        RenderSurfaceBase depth = color;
        depth.isColor = 0;
        m_Device.SetBackBufferSurfaces(&color, &depth);
        m_ScreenWidth = GetScreenManagerPtr()->GetWidth();
        m_ScreenHeight = GetScreenManagerPtr()->GetHeight();
        GetScreenManagerPtr()->SetRenderingSize(320, 240);
        GetRenderManager().SetCurrentCameraStack(nullptr);
        GetQualitySettingsPtr()->GetLevels().resize_initialized(1);
        GetQualitySettingsPtr()->SetCurrentIndex(0);
        GetQualitySettingsPtr()->GetLevels()[0].pixelLightCount = 2;
        s_Device = &m_Device;
        s_Draws = &m_Draws;

        GameObject* object = CreateGameObject("Forward camera", false, "Transform", "Camera", nullptr);
        m_Objects.push_back(object);
        m_Camera = object->QueryComponent<Camera>();
        m_Camera->SetRenderingPath(1);
        object->Activate();
        m_Scene = ZELKO_NEW(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
        // The test's render settings' ambient, as a camera render copies it into its scene.
        CopyAmbientAndLightmapState(GetRenderSettings(), m_Scene->ambientAndLightmapState);
    }
    void TearDown() override
    {
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
        m_Scene->Release();
        for (SharedMaterialData* material : m_Materials)
            material->Release();
        for (GameObject* object : m_Objects)
            DestroyObjectImmediately(object);
        for (Shader* shader : m_Shaders)
            DestroyObjectImmediately(shader);
        GetRenderManager().ApplyPendingCameraChanges();
        // What the frame's end does with the grab passes' textures, before the pool goes.
        GrabPass::ReleaseFrameTextures();
        GetRenderBufferManager().Cleanup();
        GetScreenManagerPtr()->SetRenderingSize(m_ScreenWidth, m_ScreenHeight);
        s_Device = nullptr;
        s_Draws = nullptr;
    }

    // One subshader per entry, each with its passes and its "RenderType" value ("" or none: no tag).
    Shader* MakeShader(const char* name, const std::vector<std::vector<PassSpec>>& subShaders, const std::vector<const char*>& renderTypes = {})
    {
        Shader* shader = CreateObject<Shader>();
        shader->SetName(name);
        SerializedShader& form = *shader->GetParsedForm();
        FillShaderFormWithPasses(form, name, 1, {});
        SerializedPass plain = form.m_SubShaders[0].m_Passes[0];
        // GLSL programs, which a device other than OpenGL ES leaves without a GPU program quietly.
        for (SerializedProgram& program : plain.m_Programs)
            for (SerializedSubProgram& sub : program.m_SubPrograms)
                sub.m_GpuProgramType = 4;
        form.m_SubShaders.clear();
        for (const std::vector<PassSpec>& passes : subShaders)
        {
            SerializedSubShader sub;
            const size_t index = form.m_SubShaders.size();
            if (index < renderTypes.size() && renderTypes[index][0] != 0)
                sub.m_Tags.tags[GetShaderTagID("RenderType")] = GetShaderTagID(renderTypes[index]);
            for (const PassSpec& spec : passes)
            {
                SerializedPass pass = plain;
                if (spec.grab)
                {
                    pass = SerializedPass();
                    pass.m_Type = kSerializedPassGrab;
                }
                if (spec.lightMode[0] != 0)
                    pass.m_State.m_Tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID(spec.lightMode);
                sub.m_Passes.push_back(pass);
            }
            form.m_SubShaders.push_back(sub);
        }
        BuildRuntimeModel(*shader);
        m_Shaders.push_back(shader);
        return shader;
    }
    SharedMaterialData* MakeMaterial(Shader* shader)
    {
        SharedMaterialData* material = ZELKO_NEW(SharedMaterialData, kMemShader)(kMemShader);
        material->shader = shader;
        material->owningMaterial = 100 + int32_t(m_Materials.size());
        m_Materials.push_back(material);
        return material;
    }
    // A node drawing the material at the queue, at z in front of the camera.
    void AddNode(SharedMaterialData* material, int32_t queue, float z, uint16_t lightmapIndex = 0xFFFF)
    {
        RenderNode node;
        node.worldAABB = AABB(Vector3f(0.0f, 0.0f, z), Vector3f(0.5f, 0.5f, 0.5f));
        node.lightmapIndex = lightmapIndex;
        node.singleDrawCallback = reinterpret_cast<void*>(&LogDraw);
        material->AddRef();
        m_NodeMaterials.push_back(std::make_unique<RenderNodeMaterial>(RenderNodeMaterial{material, queue}));
        node.materialCount = 1;
        node.materials = m_NodeMaterials.back().get();
        m_Scene->renderNodes.AppendNode(node);
        m_Scene->renderNodes.SetPreparedNodeCount(m_Scene->renderNodes.GetSize());
    }
    // Point lights of render mode 1 (always per pixel) that every node lists.
    void AddImportantPointLights(int count) { AddImportantLights(std::vector<int32_t>(size_t(count), 2)); }
    // Lights of the types (1 directional, 2 point) and render mode 1 that every node lists, in
    // that order, each lighting the screen rectangle of the same index (the whole view without).
    void AddImportantLights(const std::vector<int32_t>& types, const std::vector<Vector4f>& screenRects = {})
    {
        const int count = int(types.size());
        m_Scene->visibleLights.numDirLights = m_Scene->visibleLights.numPointLights = 0;
        for (int i = 0; i < count; ++i)
        {
            m_Lights.push_back(std::make_unique<TestLightRecord>(types[size_t(i)], Vector3f(float(i), 1.0f, 2.0f)));
            SharedLightData* data = m_Lights.back()->Get();
            data->m_RenderMode = 1;
            data->AddRef();
            ActiveLight& record = m_Scene->visibleLights.lights.emplace_back();
            record.lightData = data;
            record.type = types[size_t(i)];
            record.renderMode = 1;
            record.range = 10.0f;
            record.screenRects[0] = record.screenRects[1] = size_t(i) < screenRects.size() ? screenRects[size_t(i)] : Vector4f(0, 0, 1, 1);
            (record.type == 1 ? m_Scene->visibleLights.numDirLights : m_Scene->visibleLights.numPointLights) += 1;
        }
        m_Scene->perObjectLightOffsets.resize_uninitialized(0);
        m_Scene->perObjectLights.resize_uninitialized(0);
        for (int32_t n = 0; n < m_Scene->renderNodes.GetSize(); ++n)
        {
            m_Scene->perObjectLightOffsets.push_back(int32_t(m_Scene->perObjectLights.size()));
            for (int i = 0; i < count; ++i)
                m_Scene->perObjectLights.push_back(PerObjectLightEntry{i, float(count - i)});
        }
        m_Scene->perObjectLightOffsets.push_back(int32_t(m_Scene->perObjectLights.size()));
    }
    void Run(int path)
    {
        CullResults results;
        results.sceneCullParameters.renderingPath = path;
        CreateRenderLoopContext(*m_Camera, m_Scene, m_Camera->GetRenderLoop().context);
        RunRenderLoop(m_Camera->GetRenderLoop(), path, results, nullptr, false);
    }
    // "node:pass" of every draw of the shader, in draw order.
    std::vector<std::string> DrawsOf(const Shader* shader) const
    {
        std::vector<std::string> out;
        for (const LoggedDraw& draw : m_Draws)
            if (draw.shader == shader)
                out.push_back(std::to_string(draw.node) + ":" + std::to_string(draw.pass));
        return out;
    }

    GraphicsCapsScope m_Caps;
    ForwardRecordingDevice m_Device;
    GfxDeviceScope m_DeviceScope{m_Device};
    ManagerScope<GraphicsSettings> m_Graphics{kGraphicsSettingsSlot};
    ManagerScope<QualitySettings> m_Quality{kQualitySettingsSlot};
    ManagerScope<RenderSettings> m_RenderSettings{kRenderSettingsSlot};
    Camera* m_Camera = nullptr;
    SharedRendererScene* m_Scene = nullptr;
    std::vector<LoggedDraw> m_Draws;
    std::vector<GameObject*> m_Objects;
    std::vector<Shader*> m_Shaders;
    std::vector<SharedMaterialData*> m_Materials;
    std::vector<std::unique_ptr<RenderNodeMaterial>> m_NodeMaterials;
    std::vector<std::unique_ptr<TestLightRecord>> m_Lights;
    int m_ScreenWidth = 0;
    int m_ScreenHeight = 0;
};

// The camera's depth pass draws only the shadow-caster passes of opaque objects that are drawn
// (queue 2500 and below, not shadows-only), nearest bucket first, in one batch until the state
// word changes (an odd negative scale binds the pass again); the built-in shadow bias is zero and
// the pass's view is the current camera's.
TEST_F(ForwardLoopTest, TheDepthPassDrawsTheCasterPassesOfDrawnOpaqueObjectsInKeyOrder)
{
    Shader* caster = MakeShader("Test/Caster", {{{"FORWARDBASE"}, {"SHADOWCASTER"}}});
    Shader* plain = MakeShader("Test/No caster", {{{"FORWARDBASE"}}});
    SharedMaterialData* casting = MakeMaterial(caster);
    SharedMaterialData* notCasting = MakeMaterial(plain);
    AddNode(casting, -1, 5.0f);
    AddNode(notCasting, -1, 1.0f);
    AddNode(casting, 2501, 1.0f);
    AddNode(casting, -1, 1.0f);
    m_Scene->renderNodes.GetNode(3).rendererFlags = 3u << 6;
    AddNode(casting, -1, 2.0f);
    AddNode(casting, 2500, 8.0f);
    AddNode(casting, -1, 3.0f);
    m_Scene->renderNodes.GetNode(6).transformType = 4;

    GetRenderManager().SetCurrentCamera(m_Camera);
    int bias = -1;
    ASSERT_TRUE(FindBuiltinVector("zelko_LightShadowBias", bias));
    m_Device.GetBuiltinParamValues().vectors[bias] = Vector4f(1.0f, 2.0f, 3.0f, 4.0f);
    m_Device.SetViewMatrix(Matrix4x4f::identity);
    RenderDepthPassForScene(m_Scene, ReplacementShaderRecord(), false, GetGlobalShaderContext());
    GetRenderManager().SetCurrentCamera(nullptr);

    EXPECT_EQ(DrawsOf(plain), std::vector<std::string>{});
    EXPECT_EQ(DrawsOf(caster), (std::vector<std::string>{"4:1", "6:1", "0:1", "5:1"}));
    ASSERT_EQ(m_Draws.size(), 4u);
    EXPECT_LT(m_Draws[0].binds, m_Draws[1].binds) << "the odd negative scale binds again";
    EXPECT_LT(m_Draws[1].binds, m_Draws[2].binds);
    EXPECT_EQ(m_Draws[2].binds, m_Draws[3].binds) << "one state, one bind";
    const Vector4f zero = m_Device.GetBuiltinParamValues().vectors[bias];
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.w, 0.0f);
    const Matrix4x4f expected = m_Camera->GetWorldToCameraMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_Device.GetViewMatrix().GetPtr()[i], expected.GetPtr()[i]) << i;

    // A scene without nodes makes no pass.
    SharedRendererScene* empty = ZELKO_NEW(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
    const size_t passes = m_Device.GetAsyncPasses().size();
    RenderDepthPassForScene(empty, ReplacementShaderRecord(), false, GetGlobalShaderContext());
    EXPECT_EQ(m_Device.GetAsyncPasses().size(), passes);
    empty->Release();
}

// The replacement pass draws every material whose "RenderType" value (the material's override
// first) names a subshader of the replacement shader, shadows-only nodes too and without a queue
// test, once per pass of that subshader in pass order, each draw with its node's fade and winding.
TEST_F(ForwardLoopTest, TheReplacementPassDrawsEveryPassOfTheSubShaderOfTheTagValue)
{
    Shader* opaque = MakeShader("Test/Opaque", {{{"FORWARDBASE"}}}, {"Opaque"});
    Shader* transparent = MakeShader("Test/Transparent", {{{"FORWARDBASE"}}}, {"Transparent"});
    Shader* untagged = MakeShader("Test/Untagged", {{{"FORWARDBASE"}}});
    Shader* replacement = MakeShader("Test/Normals", {{{""}}, {{""}, {""}}}, {"Transparent", "Opaque"});
    SharedMaterialData* overridden = MakeMaterial(opaque);
    overridden->SetTagOverride(GetShaderTagID("RenderType"), GetShaderTagID("Transparent"));
    AddNode(MakeMaterial(opaque), 3000, 5.0f);
    AddNode(MakeMaterial(transparent), -1, 1.0f);
    AddNode(MakeMaterial(untagged), -1, 1.5f);
    AddNode(MakeMaterial(opaque), -1, 2.0f);
    m_Scene->renderNodes.GetNode(3).rendererFlags = 3u << 6;
    m_Scene->renderNodes.GetNode(3).lodFade = 0.5f;
    m_Scene->renderNodes.GetNode(3).transformType = 4;
    AddNode(overridden, -1, 4.0f);

    GetRenderManager().SetCurrentCamera(m_Camera);
    RenderReplacementPassForScene(m_Scene, replacement, "RenderType", GetGlobalShaderContext());
    GetRenderManager().SetCurrentCamera(nullptr);

    // Subshader 0 entries first (the key's top bits), nearer first within one.
    EXPECT_EQ(DrawsOf(replacement), (std::vector<std::string>{"1:0", "4:0", "3:0", "3:1", "0:0", "0:1"}));
    ASSERT_EQ(m_Draws.size(), 6u);
    EXPECT_EQ(m_Draws[2].lodFade.x, 0.5f);
    EXPECT_EQ(m_Draws[2].lodFade.y, 0.5f);
    EXPECT_EQ(m_Draws[2].windingSign, -1.0f);
    EXPECT_EQ(m_Draws[4].lodFade.x, 0.0f);
    EXPECT_EQ(m_Draws[4].windingSign, 1.0f);
    EXPECT_LT(m_Draws[2].binds, m_Draws[3].binds) << "each pass bound for its draw";

    // Without a replacement shader, and for a scene without nodes, no pass is made.
    const size_t passes = m_Device.GetAsyncPasses().size();
    RenderReplacementPassForScene(m_Scene, nullptr, "RenderType", GetGlobalShaderContext());
    SharedRendererScene* empty = ZELKO_NEW(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
    RenderReplacementPassForScene(empty, replacement, "RenderType", GetGlobalShaderContext());
    empty->Release();
    EXPECT_EQ(m_Device.GetAsyncPasses().size(), passes);
}

// The passes' entries are split over min(device limit, entries / 256 + 1) jobs, never fewer than
// one, the last job taking the rest.
TEST(DepthOrReplacementPassSplit, TheEntriesAreDividedOverAtLeastOneJob)
{
    struct Case
    {
        int32_t entries;
        int32_t limit;
        std::vector<std::pair<int32_t, int32_t>> ranges;
    };
    const Case cases[] = {
        {300, 2, {{0, 150}, {150, 150}}},
        {301, 2, {{0, 150}, {150, 151}}},
        {300, 1, {{0, 300}}},
        {300, 0, {{0, 300}}},
        {300, -2, {{0, 300}}},
        {255, 4, {{0, 255}}},
        {1000, 8, {{0, 250}, {250, 250}, {500, 250}, {750, 250}}},
        {0, 2, {{0, 0}}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<int32_t> firsts(kMemTempAlloc), counts(kMemTempAlloc);
        const int32_t jobs = SplitPassEntries(c.entries, c.limit, firsts, counts);
        const std::string at = std::to_string(c.entries) + " entries, limit " + std::to_string(c.limit);
        ASSERT_EQ(size_t(jobs), c.ranges.size()) << at;
        for (size_t i = 0; i < c.ranges.size(); ++i)
        {
            EXPECT_EQ(firsts[i], c.ranges[i].first) << at << " job " << i;
            EXPECT_EQ(counts[i], c.ranges[i].second) << at << " job " << i;
        }
    }
}

// 300 entries on a device allowing two jobs draw in two jobs, on one answering none in one; every
// entry is drawn either way.
TEST_F(ForwardLoopTest, ThreeHundredEntriesDrawInTheJobsTheDeviceAllows)
{
    Shader* caster = MakeShader("Test/Caster", {{{"FORWARDBASE"}, {"SHADOWCASTER"}}}, {"Opaque"});
    Shader* replacement = MakeShader("Test/Normals", {{{""}}}, {"Opaque"});
    SharedMaterialData* material = MakeMaterial(caster);
    for (int i = 0; i < 300; ++i)
        AddNode(material, -1, 1.0f + float(i));
    for (int answer : {2, 0})
    {
        SCOPED_TRACE(answer);
        m_Device.jobAnswer = answer;
        for (bool depth : {true, false})
        {
            m_Draws.clear();
            const size_t before = m_Device.GetAsyncPasses().size();
            if (depth)
                RenderDepthPassForScene(m_Scene, ReplacementShaderRecord(), false, GetGlobalShaderContext());
            else
                RenderReplacementPassForScene(m_Scene, replacement, "RenderType", GetGlobalShaderContext());
            ASSERT_EQ(m_Device.GetAsyncPasses().size(), before + 1);
            EXPECT_EQ(m_Device.GetAsyncPasses().back().jobCount, answer == 2 ? 2 : 1) << (depth ? "depth" : "replacement");
            EXPECT_EQ(m_Draws.size(), 300u) << (depth ? "depth" : "replacement");
        }
    }
}

// Inside the loop the passes take a list's objects at their sort distances: the depth pass still
// leaves out queues above 2500 (also under a replacement subshader) and the replacement pass
// draws the shadows-only node the list holds.
TEST_F(ForwardLoopTest, TheInLoopPassesDrawTheListAtItsSortDistances)
{
    Shader* caster = MakeShader("Test/Caster", {{{"FORWARDBASE"}, {"SHADOWCASTER"}}}, {"Opaque"});
    Shader* replacement = MakeShader("Test/Replacement", {{{"SHADOWCASTER"}}}, {"Opaque"});
    AddNode(MakeMaterial(caster), -1, 1.0f);
    AddNode(MakeMaterial(caster), 2501, 1.0f);
    AddNode(MakeMaterial(caster), -1, 1.0f);
    m_Scene->renderNodes.GetNode(2).rendererFlags = 3u << 6;
    dynamic_array<RenderLoopObject> objects(kMemTempAlloc);
    for (uint32_t node : {0u, 1u, 2u})
    {
        RenderLoopObject object = {};
        object.nodeIndex = node;
        object.SetMaterialIndex(0);
        // Farther in the list's order for the lower nodes: node 2 draws first.
        object.sortDistance = -10.0f + float(node) * 4.0f;
        objects.push_back(object);
    }
    const int32_t renderType = GetShaderTagID("RenderType").id;
    RenderDepthPassInLoop(objects, m_Scene, nullptr, 0, false, GetGlobalShaderContext());
    EXPECT_EQ(DrawsOf(caster), (std::vector<std::string>{"2:1", "0:1"}));
    m_Draws.clear();
    RenderDepthPassInLoop(objects, m_Scene, replacement, renderType, false, GetGlobalShaderContext());
    EXPECT_EQ(DrawsOf(replacement), (std::vector<std::string>{"2:0", "0:0"})) << "queue 2501 stays out under a replacement";
    m_Draws.clear();
    RenderReplacementPassInLoop(objects, m_Scene, replacement, renderType, GetGlobalShaderContext());
    EXPECT_EQ(DrawsOf(replacement), (std::vector<std::string>{"2:0", "1:0", "0:0"}));
}

// The motion-vector entries are cut into runs of max(128, entries / workers + 1).
TEST(MotionVectorSplit, EntriesRunOverTheWorkersInRunsOfAtLeast128)
{
    struct Case
    {
        int32_t entries;
        int32_t workers;
        std::vector<int32_t> firsts;
    };
    const Case cases[] = {
        {300, 2, {0, 151}},
        {300, 1, {0}},
        {100, 4, {0}},
        {0, 4, {0}},
        {1000, 4, {0, 251, 502, 753}},
        {300, 0, {0}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<int32_t> firsts(kMemTempAlloc);
        const int32_t jobs = SplitMotionVectorEntries(c.entries, c.workers, firsts);
        EXPECT_EQ(std::vector<int32_t>(firsts.begin(), firsts.end()), c.firsts) << c.entries << " entries, " << c.workers << " workers";
        EXPECT_EQ(size_t(jobs), c.firsts.size());
    }
}

// A camera asking for depth and motion vectors: the camera's motion quad with pass 2 (the texture
// has its own depth: the camera draws to the back buffer), then the objects that moved by more
// than 0.00001 in an element, force motion (mode 2) or have last-position data, the object whose
// shader has its own motion-vector pass with that pass; mode 0 never. The texture is published and
// the camera keeps its non-jittered view-projection. Without the slot's shader, or with one of
// two passes, nothing is drawn and the matrices stay.
class MotionVectorLoopTest : public ForwardLoopTest
{
protected:
    void SetUp() override
    {
        ForwardLoopTest::SetUp();
        m_Hidden = MakeShader("Test/Motion", {{{"ALWAYS"}, {"ALWAYS"}, {"ALWAYS"}, {"MOTIONVECTORS"}}});
        SetSlot(m_Hidden);
        m_Camera->SetDepthTextureMode(5);
        GetRenderManager().SetCurrentCameraStack(&m_Stack);
        // The stack's textures of size -1 take the current camera's.
        GetRenderManager().SetCurrentCamera(m_Camera);
    }
    void TearDown() override
    {
        GetRenderManager().SetCurrentCamera(nullptr);
        GetRenderManager().SetCurrentCameraStack(nullptr);
        m_Stack.ReleaseTextures();
        SetSlot(nullptr);
        ForwardLoopTest::TearDown();
    }
    void SetSlot(Shader* shader)
    {
        BuiltinShaderSettings slot;
        slot.m_Mode = 1;
        slot.m_Shader = PPtr<Shader>(shader != nullptr ? shader->GetInstanceID() : 0);
        GetGraphicsSettingsPtr()->SetBuiltinShaderSettings(5, slot);
    }
    // A node in the motion mode whose world matrix moved by change in its translation's x.
    void AddMovingNode(SharedMaterialData* material, uint32_t mode, float change, bool lastPosition = false)
    {
        AddNode(material, -1, 1.0f);
        RenderNode& node = m_Scene->renderNodes.GetNode(m_Scene->renderNodes.GetSize() - 1);
        node.worldMatrix = Matrix4x4f::identity;
        node.previousWorldMatrix = Matrix4x4f::identity;
        node.worldMatrix.Get(0, 3) = change;
        node.rendererFlags = (mode << BaseRenderer::kMotionVectorsShift) | (lastPosition ? 1u << 9 : 0u);
    }
    void Render()
    {
        CreateRenderLoopContext(*m_Camera, m_Scene, m_Camera->GetRenderLoop().context);
        RenderLoopContext& context = *m_Camera->GetRenderLoop().context;
        context.opaque.resize_uninitialized(0);
        for (int32_t i = 0; i < m_Scene->renderNodes.GetSize(); ++i)
        {
            RenderLoopObject object = {};
            object.shader = m_Scene->renderNodes.GetNode(i).materials[0].sharedData->shader;
            object.nodeIndex = uint32_t(i);
            object.SetMaterialIndex(0);
            object.renderQueue = 2000;
            context.opaque.push_back(object);
        }
        RenderMotionVectors(context);
    }

    CameraStackRenderingState m_Stack;
    Shader* m_Hidden = nullptr;
};

TEST_F(MotionVectorLoopTest, TheCameraAndTheMovingObjectsDrawIntoThePublishedTexture)
{
    Shader* plain = MakeShader("Test/Plain", {{{"FORWARDBASE"}}});
    Shader* own = MakeShader("Test/Own motion", {{{"FORWARDBASE"}, {"MOTIONVECTORS"}}});
    SharedMaterialData* material = MakeMaterial(plain);
    AddMovingNode(material, 0, 1.0f);
    AddMovingNode(material, 1, 0.00002f);
    AddMovingNode(material, 1, 0.00001f);
    AddMovingNode(material, 2, 0.0f);
    AddMovingNode(material, 1, 0.0f, true);
    AddMovingNode(MakeMaterial(own), 1, 0.0f);
    const Matrix4x4f marker = Matrix4x4f::identity;
    m_Camera->SetViewProjection(marker);
    GetGlobalShaderContext().m_Properties.SetTexture(TexturePropertyName(FastPropertyName(FastPropertyName::Make("_CameraMotionVectorsTexture"))),
                                                     nullptr);
    m_Device.ClearRecords();
    Render();

    EXPECT_EQ(m_Device.CountCalls("ImmediateEnd"), 1) << "the camera's motion quad";
    EXPECT_EQ(DrawsOf(m_Hidden), (std::vector<std::string>{"1:3", "3:3", "4:3"}));
    EXPECT_EQ(DrawsOf(own), (std::vector<std::string>{"5:1"}));
    const Matrix4x4f expected = GetNonJitteredViewProjection(*m_Camera, 2);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_Camera->GetCurrentViewProjection().GetPtr()[i], expected.GetPtr()[i]) << i;
    RenderTexture* texture = m_Stack.GetBuiltinTexture(15);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetColorFormat(), 13);
    EXPECT_NE(texture->GetDepthSurface(), nullptr) << "a back-buffer camera gives the texture a depth of its own";
    const Tessik::TextureBinding* bound = GetGlobalShaderContext().m_Properties.FindTextureBinding(
        FastPropertyName(FastPropertyName::Make("_CameraMotionVectorsTexture")));
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->textureID, uint32_t(texture->GetTextureID()));
}

// A camera rendering into a texture: one sample shares the target's depth and draws the camera's
// motion with pass 1; two samples give the motion texture a depth of its own and use pass 2.
TEST_F(MotionVectorLoopTest, AMultisampledTargetGivesTheTextureItsOwnDepthAndPass2)
{
    AddMovingNode(MakeMaterial(MakeShader("Test/Plain", {{{"FORWARDBASE"}}})), 1, 1.0f);
    for (int samples : {1, 2})
    {
        SCOPED_TRACE(::testing::Message() << samples << " samples");
        RenderTexture* target = CreateObject<RenderTexture>();
        target->SetWidth(64);
        target->SetHeight(32);
        target->SetDepthFormat(2);
        target->SetAntiAliasing(samples);
        ASSERT_TRUE(target->Create());
        m_Camera->SetCurrentTargetTexture(target);
        m_Device.passBinds.clear();
        m_Draws.clear();
        Render();
        m_Camera->SetCurrentTargetTexture(nullptr);
        const auto quad = std::find_if(m_Device.passBinds.begin(), m_Device.passBinds.end(), [&](const auto& bind) { return bind.first == m_Hidden; });
        ASSERT_NE(quad, m_Device.passBinds.end());
        EXPECT_EQ(quad->second, samples == 2 ? 2 : 1);
        RenderTexture* texture = m_Stack.GetBuiltinTexture(15);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDepthFormat(), samples == 2 ? 2 : 0);
        EXPECT_EQ(DrawsOf(m_Hidden), std::vector<std::string>{"0:3"}) << "the moving object with the motion pass";
        RenderTexture::SetActive(nullptr);
        m_Stack.ReleaseTextures();
        DestroyObjectImmediately(target);
    }
}

// Two job workers: 300 moving objects go to the device in two scratch objects of 151 and 149
// entries, and every one of them is drawn once with the hidden material's motion pass.
TEST_F(MotionVectorLoopTest, ThreeHundredEntriesRunOverTwoWorkers)
{
    JobWorkersScope workers(2);
    ASSERT_EQ(GetJobQueueThreadCount(), 2);
    SharedMaterialData* material = MakeMaterial(MakeShader("Test/Plain", {{{"FORWARDBASE"}}}));
    for (int i = 0; i < 300; ++i)
        AddMovingNode(material, 1, 1.0f);
    m_Device.motionRuns.clear();
    Render();
    EXPECT_EQ(m_Device.motionRuns, (std::vector<int32_t>{151, 149}));
    std::vector<std::string> drawn = DrawsOf(m_Hidden);
    EXPECT_EQ(drawn.size(), 300u);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(std::unique(drawn.begin(), drawn.end()), drawn.end()) << "each object once";
}

TEST_F(MotionVectorLoopTest, WithoutAUsableShaderNothingIsDrawnAndTheMatricesStay)
{
    AddMovingNode(MakeMaterial(MakeShader("Test/Plain", {{{"FORWARDBASE"}}})), 1, 1.0f);
    Shader* twoPasses = MakeShader("Test/Two passes", {{{"ALWAYS"}, {"MOTIONVECTORS"}}});
    Matrix4x4f marker;
    marker.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    for (Shader* shader : {static_cast<Shader*>(nullptr), twoPasses})
    {
        SCOPED_TRACE(shader != nullptr ? "two passes" : "no shader");
        SetSlot(shader);
        m_Camera->SetViewProjection(marker);
        m_Device.ClearRecords();
        m_Draws.clear();
        Render();
        EXPECT_TRUE(m_Draws.empty());
        EXPECT_EQ(m_Device.CountCalls("ImmediateEnd"), 0);
        EXPECT_EQ(m_Camera->GetCurrentViewProjection().Get(0, 3), 1.0f);
        EXPECT_EQ(m_Stack.GetBuiltinTexture(15), nullptr);
    }
    // Depth without motion vectors asks for nothing either.
    SetSlot(m_Hidden);
    m_Camera->SetDepthTextureMode(1);
    Render();
    EXPECT_TRUE(m_Draws.empty());
    EXPECT_EQ(m_Camera->GetCurrentViewProjection().Get(0, 3), 1.0f);
}

// Subshader 0 lit forward, subshader 1 vertex lit; each with a pass that always draws.
std::vector<std::vector<PassSpec>> LitShaderPasses()
{
    return {{{"FORWARDBASE"}, {"FORWARDADD"}, {"ALWAYS"}}, {{"VERTEX"}, {"VERTEXLM"}, {"ALWAYS"}}};
}

// Shadows drawn for an opaque list: quality shadows on with a distance, a device that samples
// depth maps, local lights allowed to cast shadows, and a directional and a point light that cast
// them (both listed for every node).
class ForwardLoopShadowTest : public ForwardLoopTest
{
protected:
    void SetUp() override
    {
        ForwardLoopTest::SetUp();
        m_Caps.Caps().hasNativeShadowMaps = true;
        QualitySetting& level = GetQualitySettingsPtr()->GetLevels()[0];
        level.shadows = 1;
        level.shadowDistance = 40.0f;
        GetBuildSettings().hasShadows = true;
        GetBuildSettings().hasLocalLightShadows = true;
        m_Shadow.position = Vector3f(0.0f, 0.0f, 0.0f);
        m_Shadow.viewDirection = Vector3f(0.0f, 0.0f, 1.0f);
        m_Shadow.shadowDistance = 40.0f;
        m_Shadow.shadowCullPlanes[kPlaneFrustumFar] = Plane(Vector3f(0.0f, 0.0f, -1.0f), 40.0f);
    }
    void TearDown() override
    {
        m_Camera->GetShadowMapCache()->Clear(GetRenderBufferManager());
        ForwardLoopTest::TearDown();
    }
    // The two shadow-casting lights, listed for every node added before.
    void AddShadowedLights()
    {
        AddImportantLights({1, 2});
        for (size_t i = 0; i < m_Lights.size(); ++i)
        {
            SharedLightData& data = *m_Lights[i]->Get();
            data.m_Shadows.m_Type = 1;
            data.m_Shadows.m_Strength = 0.75f;
            data.lightInstanceID = 500 + int32_t(i);
            m_Scene->visibleLights.lights[i].castsShadows = true;
            m_Scene->visibleLights.lights[i].position = Vector3f(float(i), 1.0f, 2.0f);
        }
    }
    // A pooled map stored for the light as this camera render's map, its matrices marked.
    void CacheMap(size_t light, float mark)
    {
        CachedShadowMap record;
        record.shadowMap = GetRenderBufferManager().GetTempBuffer(256, 128, 1, kRTFormatShadowMap, 1, 0, 1, 0);
        EXPECT_NE(record.shadowMap, nullptr);
        record.worldToShadow[0].SetTranslate(Vector3f(mark, 0.0f, 0.0f));
        EXPECT_TRUE(m_Camera->GetShadowMapCache()->Store(record, m_Lights[light]->Get()->lightInstanceID));
    }
    void RunWithShadows()
    {
        CullResults results;
        results.sceneCullParameters.renderingPath = 1;
        results.shadowCullData = &m_Shadow;
        CreateRenderLoopContext(*m_Camera, m_Scene, m_Camera->GetRenderLoop().context);
        RunRenderLoop(m_Camera->GetRenderLoop(), 1, results, nullptr, false);
        // The results own the record they are given: this one is the test's.
        results.shadowCullData = nullptr;
    }
    void SetReceives(int node, bool receives)
    {
        uint32_t& flags = m_Scene->renderNodes.GetNode(node).rendererFlags;
        flags = receives ? flags | (1u << BaseRenderer::kReceiveShadowsShift) : flags & ~(1u << BaseRenderer::kReceiveShadowsShift);
    }

    ShadowCullData m_Shadow;
    ManagerScope<BuildSettings> m_Build{kBuildSettingsSlot};
};

// Node 1 receives shadows, node 0 does not. With both lights' maps in the camera render's cache,
// the receiver's base pass draws under the directional map's matrix and its additive pass under
// the point light's, with that light's position and range; the other node's base pass is a bind
// of its own though material and lights are the same. Without cached maps no draw finds a map's
// matrix, and a light whose casters were never culled gets no map of its own either.
TEST_F(ForwardLoopShadowTest, ReceiversDrawUnderTheirLightsCachedMapsAndNothingBindsWithoutOne)
{
    Shader* shader = MakeShader("Receiving", {{{"FORWARDBASE"}, {"FORWARDADD"}}});
    SharedMaterialData* material = MakeMaterial(shader);
    AddNode(material, 2000, 3.0f);
    AddNode(material, 2000, 6.0f);
    SetReceives(0, false);
    SetReceives(1, true);
    AddShadowedLights();

    RunWithShadows();
    ASSERT_FALSE(m_Draws.empty());
    for (const LoggedDraw& draw : m_Draws)
        EXPECT_EQ(draw.worldToShadow.Get(0, 3), 0.0f) << "node " << draw.node << " pass " << draw.pass << ": no light has a map";
    // The maps asked for find no culled casters: nothing is drawn, and the cache keeps no record.
    EXPECT_EQ(m_Camera->GetShadowMapCache()->GetCount(), 0u);

    CacheMap(0, 7.0f);
    CacheMap(1, 9.0f);
    m_Draws.clear();
    RunWithShadows();
    int receiverBase = -1, otherBase = -1;
    bool sawReceiverAdd = false;
    for (const LoggedDraw& draw : m_Draws)
    {
        SCOPED_TRACE("node " + std::to_string(draw.node) + " pass " + std::to_string(draw.pass));
        if (draw.node == 0)
        {
            if (draw.pass == 0)
                otherBase = draw.binds;
            continue;
        }
        if (draw.pass == 0)
        {
            receiverBase = draw.binds;
            EXPECT_FLOAT_EQ(draw.worldToShadow.Get(0, 3), 7.0f);
        }
        else
        {
            sawReceiverAdd = true;
            EXPECT_FLOAT_EQ(draw.worldToShadow.Get(0, 3), 9.0f);
            EXPECT_EQ(draw.lightPositionRange, Vector4f(1.0f, 1.0f, 2.0f, 0.1f));
        }
    }
    EXPECT_TRUE(sawReceiverAdd);
    ASSERT_GE(receiverBase, 0);
    ASSERT_GE(otherBase, 0);
    EXPECT_NE(receiverBase, otherBase) << "the receiving bit parts the two base passes";

    // A build without shadows draws none, though the maps are at hand: no draw finds a map's
    // matrix where the last run left none.
    GetBuildSettings().hasShadows = false;
    int worldToShadow = -1;
    ASSERT_TRUE(FindBuiltinMatrix("zelko_WorldToShadow0", worldToShadow));
    m_Device.GetBuiltinParamValues().matrices[worldToShadow] = Matrix4x4f::identity;
    m_Draws.clear();
    RunWithShadows();
    ASSERT_FALSE(m_Draws.empty());
    for (const LoggedDraw& draw : m_Draws)
        EXPECT_EQ(draw.worldToShadow.Get(0, 3), 0.0f) << "node " << draw.node << " pass " << draw.pass << ": shadows are not built";
}

TEST_F(ForwardLoopTest, EachPathChoosesItsSubshaderAndDrawsThePassesItsFilterKeeps)
{
    struct Case
    {
        int path;
        int lights;
        std::vector<std::string> unlit;       // node 0, no lightmap
        std::vector<std::string> lightmapped; // node 1, lightmap 0
        int16_t subShaderOfUnlit;
    };
    const Case cases[] = {
        // Forward: the base pass and the always pass; the additive one only with additive lights,
        // once per light, and lightmapped objects get theirs too (important lights stay per pixel).
        {1, 0, {"0:0", "0:2"}, {"1:0", "1:2"}, 0},
        {1, 2, {"0:0", "0:1", "0:1", "0:2"}, {"1:0", "1:1", "1:1", "1:2"}, 0},
        // Vertex lit: the vertex-lit subshader, "VERTEX" for the unlit and "VERTEXLM" for the
        // lightmapped object, never a forward pass even with lights.
        {0, 0, {"0:0", "0:2"}, {"1:1", "1:2"}, 1},
        {0, 2, {"0:0", "0:2"}, {"1:1", "1:2"}, 1},
    };
    Shader* shader = MakeShader("Forward/Lit", LitShaderPasses());
    SharedMaterialData* material = MakeMaterial(shader);
    AddNode(material, 2000, 5.0f);
    AddNode(material, 2000, 6.0f, 0);
    for (const Case& c : cases)
    {
        const std::string at = "path " + std::to_string(c.path) + " with " + std::to_string(c.lights) + " lights";
        m_Draws.clear();
        m_Scene->visibleLights.ReleaseLights();
        m_Scene->perObjectLightOffsets.resize_uninitialized(0);
        if (c.lights > 0)
            AddImportantPointLights(c.lights);
        Run(c.path);
        std::vector<std::string> unlit, lightmapped;
        for (const std::string& draw : DrawsOf(shader))
            (draw[0] == '0' ? unlit : lightmapped).push_back(draw);
        EXPECT_EQ(unlit, c.unlit) << at;
        EXPECT_EQ(lightmapped, c.lightmapped) << at;
        const RenderLoopContext& context = *m_Camera->GetRenderLoop().context;
        ASSERT_EQ(context.opaque.size(), 2u) << at;
        EXPECT_EQ(context.opaque[0].subShader, c.subShaderOfUnlit) << at << ": the choice is written back into the list";
    }
}

TEST_F(ForwardLoopTest, ObjectsWithoutAUsableSubshaderOrWithDisabledPassesDrawLess)
{
    // Only forward passes: nothing on the vertex-lit path. A material disabling "ALWAYS" keeps
    // the base pass alone.
    Shader* forwardOnly = MakeShader("Forward/Only", {{{"FORWARDBASE"}, {"ALWAYS"}}});
    SharedMaterialData* plain = MakeMaterial(forwardOnly);
    SharedMaterialData* noAlways = MakeMaterial(forwardOnly);
    noAlways->disabledPasses.push_back(GetShaderTagID("ALWAYS"));
    AddNode(plain, 2000, 5.0f);
    AddNode(noAlways, 2000, 7.0f);

    Run(1);
    std::vector<std::string> draws = DrawsOf(forwardOnly);
    std::sort(draws.begin(), draws.end());
    EXPECT_EQ(draws, (std::vector<std::string>{"0:0", "0:1", "1:0"}));

    m_Draws.clear();
    Run(0);
    EXPECT_TRUE(DrawsOf(forwardOnly).empty()) << "no vertex-lit subshader: the object is skipped";
}

TEST_F(ForwardLoopTest, EveryAdditiveDrawBindsItsPassAgainAndDrawsTheObjectAlone)
{
    Shader* shader = MakeShader("Forward/Additive", {{{"FORWARDBASE"}, {"FORWARDADD"}}});
    SharedMaterialData* material = MakeMaterial(shader);
    for (int i = 0; i < 4; ++i)
        AddNode(material, 2000, 5.0f + float(i));
    AddImportantPointLights(2);
    Run(1);
    ASSERT_FALSE(m_Draws.empty());
    int additive = 0;
    int previousBinds = 0;
    for (const LoggedDraw& draw : m_Draws)
    {
        if (draw.shader == shader && draw.pass == 1)
        {
            ++additive;
            EXPECT_EQ(draw.binds, previousBinds + 1) << "an additive draw of node " << draw.node << " has a bind of its own";
        }
        previousBinds = draw.binds;
    }
    EXPECT_EQ(additive, 8) << "two additive lights for each of four objects";

    // Without lights the same objects draw their base pass only, and equal base draws share
    // one bind.
    m_Draws.clear();
    m_Scene->visibleLights.ReleaseLights();
    m_Scene->perObjectLightOffsets.resize_uninitialized(0);
    const int bindsBefore = m_Device.binds;
    Run(1);
    EXPECT_EQ(DrawsOf(shader).size(), 4u);
    for (const LoggedDraw& draw : m_Draws)
        EXPECT_EQ(draw.pass, 0);
    EXPECT_EQ(m_Device.binds - bindsBefore, 1) << "consecutive draws of one material and pass are not bound again";
}

TEST_F(ForwardLoopTest, DeviceJobAnswersSplitTheDrawsAndEveryDrawRunsOnce)
{
    struct Case
    {
        int jobAnswer;
        int minimum;
        int expectedJobs;
    };
    // 300 draws: one job at the usual answers, four at four jobs with a minimum of 1, and one
    // for answers below 1.
    const Case cases[] = {{1, 128, 1}, {4, 1, 4}, {4, 128, 3}, {0, 128, 1}, {-2, 1, 1}};
    Shader* shader = MakeShader("Forward/Many", {{{"FORWARDBASE"}}});
    SharedMaterialData* material = MakeMaterial(shader);
    for (int i = 0; i < 300; ++i)
        AddNode(material, 2000, 2.0f + 0.01f * float(i));
    for (const Case& c : cases)
    {
        const std::string at = "answer " + std::to_string(c.jobAnswer) + ", minimum " + std::to_string(c.minimum);
        m_Draws.clear();
        m_Device.jobAnswer = c.jobAnswer;
        m_Device.minimumPerJob = c.minimum;
        const size_t passesBefore = m_Device.GetAsyncPasses().size();
        Run(1);
        ASSERT_EQ(m_Device.GetAsyncPasses().size(), passesBefore + 2) << at << ": one pass for each list";
        EXPECT_EQ(m_Device.GetAsyncPasses()[passesBefore].jobCount, c.expectedJobs) << at;
        EXPECT_EQ(m_Device.GetAsyncPasses()[passesBefore + 1].jobCount, 1) << at << ": the empty transparent list";
        std::vector<int> seen(300, 0);
        for (const LoggedDraw& draw : m_Draws)
            if (draw.shader == shader)
                ++seen[size_t(draw.node)];
        for (int i = 0; i < 300; ++i)
            EXPECT_EQ(seen[size_t(i)], 1) << at << ": node " << i;
        // Opaque draws go front to back.
        for (size_t k = 1; k < m_Draws.size(); ++k)
            EXPECT_LT(m_Draws[k - 1].node, m_Draws[k].node) << at << " at draw " << k;
    }
}

TEST_F(ForwardLoopTest, AGrabPassKeepsTheListInOneJob)
{
    Shader* plainShader = MakeShader("Forward/Plain", {{{"FORWARDBASE"}}});
    Shader* grabShader = MakeShader("Forward/Grab", {{{"ALWAYS", true}, {"FORWARDBASE"}}});
    SharedMaterialData* plain = MakeMaterial(plainShader);
    SharedMaterialData* grab = MakeMaterial(grabShader);
    for (int i = 0; i < 300; ++i)
        AddNode(plain, 2000, 2.0f + 0.01f * float(i));
    AddNode(grab, 2000, 9.0f);
    m_Device.jobAnswer = 4;
    m_Device.minimumPerJob = 1;
    const size_t passesBefore = m_Device.GetAsyncPasses().size();
    Run(1);
    ASSERT_GE(m_Device.GetAsyncPasses().size(), passesBefore + 1);
    EXPECT_EQ(m_Device.GetAsyncPasses()[passesBefore].jobCount, 1);
    // The grab pass copies the target and draws nothing itself: the grabbing object's one draw is
    // its base pass, after the grab.
    EXPECT_EQ(DrawsOf(grabShader), (std::vector<std::string>{"300:1"}));
}

TEST_F(ForwardLoopTest, ALongListDrawsAsOnePassOverItWouldWhateverSlicesPackIt)
{
    // Lists short enough to be packed in one go and long enough for several slices, with a grab
    // pass in a later slice or without one (whose slices' sorted keys are merged): every object's
    // base pass front to back, then its additive lights; the grab object's base pass after its
    // grab, which keeps the list in one job.
    struct Case
    {
        int nodes;
        int grabAt;
    };
    constexpr int kNoGrab = -1;
    const Case cases[] = {{300, 120}, {1300, 1000}, {2100, 1900}, {1300, kNoGrab}, {2100, kNoGrab}};
    auto LightsOf = [](int node) { return node % 3 == 0 ? 2 : 1; };
    Shader* shader = MakeShader("Forward/Lit", {{{"FORWARDBASE"}, {"FORWARDADD"}}});
    Shader* grabShader = MakeShader("Forward/Grab", {{{"ALWAYS", true}, {"FORWARDBASE"}}});
    SharedMaterialData* material = MakeMaterial(shader);
    SharedMaterialData* grab = MakeMaterial(grabShader);
    m_Device.jobAnswer = 4;
    m_Device.minimumPerJob = 1;
    for (const Case& c : cases)
    {
        const std::string at = std::to_string(c.nodes) + " nodes";
        m_Scene->renderNodes.Clear(true);
        m_Scene->visibleLights.ReleaseLights();
        for (int i = 0; i < c.nodes; ++i)
            AddNode(i == c.grabAt ? grab : material, 2000, 2.0f + 0.005f * float(i));
        AddImportantPointLights(2);
        // Every third object lists both lights, the others the first: blocks of two sizes.
        m_Scene->perObjectLightOffsets.resize_uninitialized(0);
        m_Scene->perObjectLights.resize_uninitialized(0);
        for (int i = 0; i < c.nodes; ++i)
        {
            m_Scene->perObjectLightOffsets.push_back(int32_t(m_Scene->perObjectLights.size()));
            for (int light = 0; light < LightsOf(i); ++light)
                m_Scene->perObjectLights.push_back(PerObjectLightEntry{light, float(2 - light)});
        }
        m_Scene->perObjectLightOffsets.push_back(int32_t(m_Scene->perObjectLights.size()));
        m_Draws.clear();
        const size_t passesBefore = m_Device.GetAsyncPasses().size();
        Run(1);
        ASSERT_GE(m_Device.GetAsyncPasses().size(), passesBefore + 1) << at;
        if (c.grabAt != kNoGrab)
        {
            EXPECT_EQ(m_Device.GetAsyncPasses()[passesBefore].jobCount, 1) << at;
        }
        std::vector<std::string> expected;
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < c.nodes; ++i)
                for (int light = 0; light < (pass == 0 ? 1 : LightsOf(i)); ++light)
                    if (i != c.grabAt)
                        expected.push_back(std::to_string(i) + ":" + std::to_string(pass));
        EXPECT_EQ(DrawsOf(shader), expected) << at;
        const std::vector<std::string> grabDraws = {std::to_string(c.grabAt) + ":1"};
        EXPECT_EQ(DrawsOf(grabShader), c.grabAt != kNoGrab ? grabDraws : std::vector<std::string>{}) << at;
    }
}

TEST_F(ForwardLoopTest, ProjectorNodesAreDrawnByTheListOfTheirQueueAlsoWhenItIsEmpty)
{
    // No visible object; two projector nodes, one in each list's queue range.
    for (int32_t queue : {2000, 3000})
    {
        RenderNode node;
        node.customDraw = 1;
        node.customRenderQueue = queue;
        node.singleDrawCallback = reinterpret_cast<void*>(&LogDraw);
        m_Scene->renderNodes.AppendNode(node);
    }
    m_Scene->renderNodes.SetPreparedNodeCount(0);
    m_Scene->renderNodes.SetProjectorNodeCount(2);
    const size_t passesBefore = m_Device.GetAsyncPasses().size();
    Run(1);
    ASSERT_EQ(m_Draws.size(), 2u);
    EXPECT_EQ(m_Draws[0].node, 0);
    EXPECT_EQ(m_Draws[1].node, 1);
    ASSERT_EQ(m_Device.GetAsyncPasses().size(), passesBefore + 2);
    EXPECT_EQ(m_Device.GetAsyncPasses()[passesBefore].jobCount, 1) << "an empty list still has its job";
}

TEST_F(ForwardLoopTest, AnAdditiveLightThatIsNotDirectionalDrawsInsideItsScreenRectangle)
{
    // The main light (directional), a second directional light and a point light, all additive
    // but the first; the point light covers a quarter band of the viewport.
    Shader* shader = MakeShader("Forward/Scissored", {{{"FORWARDBASE"}, {"FORWARDADD"}}});
    SharedMaterialData* material = MakeMaterial(shader);
    AddNode(material, 2000, 5.0f);
    AddNode(material, 2000, 6.0f);
    AddImportantLights({1, 1, 2}, {Vector4f(0, 0, 1, 1), Vector4f(0, 0, 1, 1), Vector4f(0.25f, 0.5f, 0.5f, 0.25f)});
    m_Device.SetViewport(GfxDisplayRect{20, 10, 200, 100});
    Run(1);
    // The base passes, then per object one additive draw for each of the two additive lights,
    // the point light's second (lights keep their list order).
    ASSERT_EQ(DrawsOf(shader), (std::vector<std::string>{"0:0", "1:0", "0:1", "0:1", "1:1", "1:1"}));
    for (size_t i = 0; i < m_Draws.size(); ++i)
    {
        const LoggedDraw& draw = m_Draws[i];
        const bool pointLight = i == 3 || i == 5;
        // The directional light's draw after the point light's finds the scissor off again.
        EXPECT_EQ(draw.scissored, pointLight) << "draw " << i;
        if (!pointLight)
            continue;
        // The rectangle in the viewport's pixels: (20 + 0.25 x 200, 10 + 0.5 x 100, 0.5 x 200, 0.25 x 100).
        EXPECT_EQ(draw.scissor.x, 70) << "draw " << i;
        EXPECT_EQ(draw.scissor.y, 60) << "draw " << i;
        EXPECT_EQ(draw.scissor.width, 100) << "draw " << i;
        EXPECT_EQ(draw.scissor.height, 25) << "draw " << i;
    }
    EXPECT_FALSE(m_Device.IsScissorEnabled()) << "the loop leaves the scissor as it found it";
}

// Two objects of one material in queues 2000 and 2100 under the lights, with a projector node of
// queue 2050 between them that leaves other light values and another viewport on the device.
class ForwardLoopProjectorBetweenTest : public ForwardLoopTest
{
protected:
    void Build(const std::vector<int32_t>& lights)
    {
        m_Shader = MakeShader("Forward/ProjectorBetween", {{{"FORWARDBASE"}, {"FORWARDADD"}}});
        SharedMaterialData* material = MakeMaterial(m_Shader);
        AddNode(material, 2000, 5.0f);
        AddNode(material, 2100, 6.0f);
        AddImportantLights(lights, std::vector<Vector4f>(lights.size(), Vector4f(0.25f, 0.5f, 0.5f, 0.25f)));
        RenderNode projector;
        projector.customDraw = 1;
        projector.customRenderQueue = 2050;
        projector.singleDrawCallback = reinterpret_cast<void*>(&DrawOverLightValuesAndViewport);
        m_Scene->renderNodes.AppendNode(projector);
        m_Scene->renderNodes.SetPreparedNodeCount(2);
        m_Scene->renderNodes.SetProjectorNodeCount(1);
        m_Device.SetViewport(GfxDisplayRect{20, 10, 200, 100});
        Run(1);
    }
    Shader* m_Shader = nullptr;
};

TEST_F(ForwardLoopProjectorBetweenTest, TheBasePassAfterItSetsTheMainLightsValuesAgain)
{
    // The main light alone: two base passes with the projector's draw between them.
    Build({1});
    ASSERT_EQ(DrawsOf(m_Shader), (std::vector<std::string>{"0:0", "1:0"}));
    const LoggedDraw& first = m_Draws[0];
    const LoggedDraw& second = m_Draws[1];
    EXPECT_NE(first.lightColor.x, 9.0f);
    EXPECT_EQ(first.lightColor, second.lightColor);
    EXPECT_EQ(first.lightPosition, second.lightPosition);
}

TEST_F(ForwardLoopProjectorBetweenTest, AnAdditiveLightAfterItIsScissoredOnTheViewportItLeft)
{
    // The main light and a point light, which both objects draw inside its rectangle.
    Build({1, 2});
    ASSERT_EQ(DrawsOf(m_Shader), (std::vector<std::string>{"0:0", "0:1", "1:0", "1:1"}));
    // (20 + 0.25 x 200, 10 + 0.5 x 100, 0.5 x 200, 0.25 x 100), then (40 + 0.25 x 100, 20 + 0.5 x 40, 0.5 x 100, 0.25 x 40).
    const GfxDisplayRect expected[2] = {{70, 60, 100, 25}, {65, 40, 50, 10}};
    for (int object = 0; object < 2; ++object)
    {
        const LoggedDraw& draw = m_Draws[size_t(object) * 2 + 1];
        ASSERT_TRUE(draw.scissored) << "object " << object;
        EXPECT_EQ(draw.scissor.x, expected[object].x) << "object " << object;
        EXPECT_EQ(draw.scissor.y, expected[object].y) << "object " << object;
        EXPECT_EQ(draw.scissor.width, expected[object].width) << "object " << object;
        EXPECT_EQ(draw.scissor.height, expected[object].height) << "object " << object;
    }
}

TEST_F(ForwardLoopTest, GrabTexturesGoBackToThePoolWhenTheCameraReleasesItsLoop)
{
    Shader* grabShader = MakeShader("Forward/Grabbing", {{{"ALWAYS", true}, {"FORWARDBASE"}}});
    AddNode(MakeMaterial(grabShader), 2000, 5.0f);
    RenderBufferManager& pool = GetRenderBufferManager();
    const size_t inUseBefore = pool.GetInUseTextureCount();
    Run(1);
    ASSERT_EQ(DrawsOf(grabShader), (std::vector<std::string>{"0:1"}));
    EXPECT_EQ(pool.GetInUseTextureCount(), inUseBefore + 1) << "the grab's texture, taken for the camera";
    ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
    EXPECT_EQ(pool.GetInUseTextureCount(), inUseBefore);
    // The next render takes it again from the pool instead of making another.
    const int created = pool.GetCreatedTextureCount();
    Run(1);
    EXPECT_EQ(pool.GetCreatedTextureCount(), created);
    ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
    EXPECT_EQ(pool.GetInUseTextureCount(), inUseBefore);
}
}

namespace
{
// Mesh nodes of the mesh renderers through the forward loop, whose draws collect in the batch
// renderer: objects of one material and pass whose meshes the batcher can combine become one
// device draw, unless batching is off or the shader draws such objects alone.
class ForwardLoopBatchingTest : public ForwardLoopTest
{
protected:
    void SetUp() override
    {
        ForwardLoopTest::SetUp();
        // Programs without code count as supported: the passes bind and report the channels
        // their vertex programs read.
        m_Device.SetCreatesRecordedPrograms(true);
        m_Ball = MakeOctahedronMesh(0.5f);
        MeshBuffers uploaded;
        EXPECT_TRUE(m_Ball->GetMeshBuffers(uploaded, kMeshChannelPosition | kMeshChannelNormal, nullptr, 0));
        MeshRenderingData::Init(m_BallData, *m_Ball, nullptr, m_Ball->GetInstanceID(), nullptr, nullptr);
    }
    void TearDown() override
    {
        ForwardLoopTest::TearDown();
        m_BallData.Release();
        DeleteObject(m_Ball);
    }
    // One forward base pass reading positions and normals, with the subshader's
    // "DisableBatching" tag when given.
    Shader* MakeBatchableShader(const std::string& name, const char* disableBatching)
    {
        Shader* shader = CreateObject<Shader>();
        shader->SetName(name.c_str());
        SerializedShader& form = *shader->GetParsedForm();
        FillShaderFormWithPasses(form, name.c_str(), 1, {});
        SerializedPass& pass = form.m_SubShaders[0].m_Passes[0];
        pass.m_State.m_Tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID("FORWARDBASE");
        ReadPositionsAndNormals(pass);
        if (disableBatching != nullptr)
            form.m_SubShaders[0].m_Tags.tags[GetShaderTagID("DisableBatching")] = GetShaderTagID(disableBatching);
        BuildRuntimeModel(*shader);
        m_Shaders.push_back(shader);
        return shader;
    }
    // A ball node as the mesh renderer makes it, at x along the camera's view at depth z.
    void AddBallNode(SharedMaterialData* material, float x, float z, float lodFade)
    {
        AddNode(material, 2000, z);
        RenderNode& node = m_Scene->renderNodes.GetNode(m_Scene->renderNodes.GetSize() - 1);
        node.worldMatrix.SetTranslate(Vector3f(x, 0.0f, z));
        node.rendererType = 1;
        node.lodFade = lodFade;
        node.typeFlags[0] = 3;
        node.customData = &m_BallData;
        node.meshIdentity = m_Ball->GetInstanceID();
        node.singleDrawCallback = reinterpret_cast<void*>(&DrawMeshRenderNode);
        node.batchDrawCallback = reinterpret_cast<void*>(&DrawMeshNodesBatched);
    }

    ManagerScope<BuildSettings> m_Build{kBuildSettingsSlot};
    Mesh* m_Ball = nullptr;
    MeshRenderingData m_BallData;
};

TEST_F(ForwardLoopBatchingTest, TwoObjectsOfOneMaterialWithSmallMeshesAreOneDraw)
{
    struct Case
    {
        const char* what;
        bool buildBatches;
        const char* disableBatching;
        float lodFade;
        int bufferDraws;
        size_t dynamicDraws;
    };
    const Case cases[] = {
        {"batching on", true, nullptr, 0.0f, 0, 1},
        {"batching off in the build", false, nullptr, 0.0f, 2, 0},
        {"\"DisableBatching\" on", true, "True", 0.0f, 2, 0},
        {"\"DisableBatching\" while fading, not fading", true, "LodFading", 0.0f, 0, 1},
        {"\"DisableBatching\" while fading, both fading", true, "LodFading", 0.5f, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Scene->renderNodes.Clear(true);
        m_Build->enableDynamicBatching = c.buildBatches;
        SharedMaterialData* material = MakeMaterial(MakeBatchableShader(std::string("Forward/Balls ") + c.what, c.disableBatching));
        AddBallNode(material, -1.0f, 5.0f, c.lodFade);
        AddBallNode(material, 1.0f, 6.0f, c.lodFade);
        m_Device.BeginFrame();
        m_Device.ClearRecords();
        Run(1);
        m_Device.EndFrame();
        EXPECT_EQ(m_Device.CountBufferDraws(m_Device.GetFrameIndex()), c.bufferDraws);
        ASSERT_EQ(m_Device.GetDynamicDraws().size(), c.dynamicDraws);
        if (c.dynamicDraws == 1)
        {
            const RecordingGfxDevice::DynamicDraw& batch = m_Device.GetDynamicDraws()[0];
            EXPECT_EQ(batch.indices.size(), 48u) << "both balls' triangles in the one draw";
            // Each ball's vertices in the world: the first vertex of each (0.5, 0, 0) about its
            // centre.
            ASSERT_EQ(batch.vertices.size(), 12 * batch.vertexStride);
            for (int ball = 0; ball < 2; ++ball)
            {
                float position[3];
                memcpy(position, batch.vertices.data() + size_t(ball) * 6 * batch.vertexStride, sizeof(position));
                EXPECT_FLOAT_EQ(position[0], (ball == 0 ? -1.0f : 1.0f) + 0.5f) << "ball " << ball;
                EXPECT_FLOAT_EQ(position[2], ball == 0 ? 5.0f : 6.0f) << "ball " << ball;
            }
        }
        else
        {
            const std::vector<RecordingGfxDevice::BufferDraw>& draws = m_Device.GetBufferDraws();
            ASSERT_EQ(draws.size(), 2u);
            EXPECT_EQ(draws[0].world[12], -1.0f) << "each ball under its own world matrix, nearest first";
            EXPECT_EQ(draws[1].world[12], 1.0f);
        }
    }
}
}

namespace
{
// The per-draw caches write a value only when it changes, and flush the pending draws first.
struct CacheTarget
{
    BuiltinShaderParamValues builtins;
    int flushes = 0;
    // The number of flushes seen when each vector was written last, by built-in index.
    std::vector<int> writtenAt = std::vector<int>(kBuiltinVectorCount, -1);

    // The vectors that went to the per-draw sheet, by built-in index, in order.
    std::vector<int> sheetWrites;

    static void Flush(void* data) { ++static_cast<CacheTarget*>(data)->flushes; }
    static void AddToSheet(void* data, int index, const Vector4f& value)
    {
        CacheTarget& target = *static_cast<CacheTarget*>(data);
        EXPECT_EQ(target.builtins.vectors[index], value) << "the sheet and the block carry one value";
        target.sheetWrites.push_back(index);
    }
    PerDrawStateTarget Target()
    {
        PerDrawStateTarget target;
        target.builtins = &builtins;
        target.flush = &Flush;
        target.addToSheet = &AddToSheet;
        target.flushData = this;
        return target;
    }
};

int VectorIndex(const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVector(name, index)) << name;
    return index;
}

TEST(PerDrawStateCaches, AChangedValueFlushesOnceAndIsWrittenAnEqualOneIsNot)
{
    CacheTarget target;
    const int lodFade = VectorIndex("zelko_LODFade");
    const int lightmapST = VectorIndex("zelko_LightmapST");
    const int shAr = VectorIndex("zelko_SHAr");
    const int shC = VectorIndex("zelko_SHC");
    ShaderKeywordSet keywords;
    LODFadeCache lod;
    LightmapSTCache lightmap;
    SHCache sh;
    lod.Init(target.Target());
    lightmap.Init(target.Target());
    sh.Init(target.Target(), &keywords);
    EXPECT_EQ(target.flushes, 0) << "the start values flush nothing";
    EXPECT_TRUE(target.sheetWrites.empty()) << "the start values go to the block alone: the next bind reads them";
    EXPECT_EQ(target.builtins.vectors[lightmapST], Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(target.builtins.vectors[shC], Vector4f(0.0f, 0.0f, 0.0f, 1.0f)) << "the default harmonics carry the main-light fade 1";

    struct Step
    {
        const char* what;
        std::function<void()> set;
        int flushes;
        // Vectors in the per-draw sheet so far: a draw under the pass already bound gets a
        // changed value only through it.
        size_t sheetWrites;
    };
    const Vector4f shVectors[7] = {{0.1f, 0.2f, 0.3f, 0.4f}, {0, 0, 0, 0.5f}, {0, 0, 0, 0.6f}, {}, {}, {}, {0.01f, 0.02f, 0.03f, 1.0f}};
    const Step steps[] = {
        {"same fade", [&] { lod.Set(0.0f); }, 0, 0},
        {"new fade", [&] { lod.Set(0.5f); }, 1, 1},
        {"same new fade", [&] { lod.Set(0.5f); }, 1, 1},
        {"same lightmap", [&] { lightmap.Set(Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0)); }, 1, 1},
        {"lightmap offset", [&] { lightmap.Set(Vector4f(0.5f, 0.5f, 0.25f, 0), Vector4f(1, 1, 0, 0)); }, 2, 3},
        {"default harmonics again", [&] { sh.SetDefault(1.0f); }, 2, 3},
        {"probe harmonics", [&] { sh.Set(shVectors, true); }, 3, 10},
        {"same probe harmonics", [&] { sh.Set(shVectors, true); }, 3, 10},
        {"same vectors, keyword off", [&] { sh.Set(shVectors, false); }, 4, 17},
        {"default with a faded main light", [&] { sh.SetDefault(0.25f); }, 5, 24},
        {"same faded default", [&] { sh.SetDefault(0.25f); }, 5, 24},
        {"probe harmonics again", [&] { sh.Set(shVectors, true); }, 6, 31},
        {"the faded default after them", [&] { sh.SetDefault(0.25f); }, 7, 38},
    };
    for (const Step& step : steps)
    {
        step.set();
        EXPECT_EQ(target.flushes, step.flushes) << step.what;
        EXPECT_EQ(target.sheetWrites.size(), step.sheetWrites) << step.what;
    }
    EXPECT_EQ(target.sheetWrites.back(), shC) << "the harmonics go to the sheet in their order, \"zelko_SHC\" last";
    EXPECT_EQ(target.builtins.vectors[lodFade], Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(target.builtins.vectors[lightmapST], Vector4f(0.5f, 0.5f, 0.25f, 0.0f));
    EXPECT_EQ(target.builtins.vectors[shAr], Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(target.builtins.vectors[shC], Vector4f(0.0f, 0.0f, 0.0f, 0.25f));
    EXPECT_FALSE(keywords.IsEnabled(16)) << "the default set clears \"LIGHTPROBE_SH\"";
    sh.Set(shVectors, true);
    EXPECT_TRUE(keywords.IsEnabled(16));
    EXPECT_EQ(target.builtins.vectors[shAr], shVectors[0]);
}

// The shortcuts for values many objects share (no lightmap, the list's ambient harmonics) must
// still write when what the cache holds came from another call since: a cache that trusted its
// shortcut alone would leave another object's value in place.
TEST(PerDrawStateCaches, SharedValuesAreWrittenAgainAfterAnyOtherValue)
{
    CacheTarget target;
    const int lightmapST = VectorIndex("zelko_LightmapST");
    const int shAr = VectorIndex("zelko_SHAr");
    ShaderKeywordSet keywords;
    LightmapSTCache lightmap;
    SHCache sh;
    lightmap.Init(target.Target());
    sh.Init(target.Target(), &keywords);
    const Vector4f ambient[7] = {{0.1f, 0.2f, 0.3f, 0.4f}, {0, 0, 0, 0.5f}, {0, 0, 0, 0.6f}, {}, {}, {}, {0.01f, 0.02f, 0.03f, 1.0f}};
    const Vector4f other[7] = {{0.7f, 0.2f, 0.3f, 0.4f}, {0, 0, 0, 0.5f}, {0, 0, 0, 0.6f}, {}, {}, {}, {0.01f, 0.02f, 0.03f, 1.0f}};
    Vector4f ambientCopy[7];
    std::copy(std::begin(ambient), std::end(ambient), ambientCopy);
    const Vector4f offset(0.5f, 0.5f, 0.25f, 0.0f);
    struct Step
    {
        const char* what;
        std::function<void()> set;
        int flushes;
        Vector4f lightmap;
        Vector4f shAr;
    };
    const Vector4f none(1, 1, 0, 0);
    const Step steps[] = {
        {"no lightmap from the start", [&] { lightmap.SetNone(); }, 0, none, Vector4f(0, 0, 0, 0)},
        {"a lightmap", [&] { lightmap.Set(offset, none); }, 1, offset, Vector4f(0, 0, 0, 0)},
        {"no lightmap after it", [&] { lightmap.SetNone(); }, 2, none, Vector4f(0, 0, 0, 0)},
        {"no lightmap again", [&] { lightmap.SetNone(); }, 2, none, Vector4f(0, 0, 0, 0)},
        {"no lightmap given as values", [&] { lightmap.Set(none, none); }, 2, none, Vector4f(0, 0, 0, 0)},
        {"the ambient set", [&] { sh.SetShared(ambient, true); }, 3, none, ambient[0]},
        {"the ambient set again", [&] { sh.SetShared(ambient, true); }, 3, none, ambient[0]},
        {"an equal copy of it", [&] { sh.Set(ambientCopy, true); }, 3, none, ambient[0]},
        {"another object's set", [&] { sh.Set(other, true); }, 4, none, other[0]},
        {"the ambient set after it", [&] { sh.SetShared(ambient, true); }, 5, none, ambient[0]},
        {"the default set", [&] { sh.SetDefault(1.0f); }, 6, none, Vector4f(0, 0, 0, 0)},
        {"the ambient set after the default", [&] { sh.SetShared(ambient, true); }, 7, none, ambient[0]},
        {"the ambient set, keyword off", [&] { sh.SetShared(ambient, false); }, 8, none, ambient[0]},
    };
    for (const Step& step : steps)
    {
        step.set();
        EXPECT_EQ(target.flushes, step.flushes) << step.what;
        EXPECT_EQ(target.builtins.vectors[lightmapST], step.lightmap) << step.what;
        EXPECT_EQ(target.builtins.vectors[shAr], step.shAr) << step.what;
    }
    EXPECT_FALSE(keywords.IsEnabled(16));
}
}
