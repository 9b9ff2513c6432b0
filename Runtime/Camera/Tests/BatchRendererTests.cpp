// The render loops' batch renderer over the recording device: which draws collect into one batch
// and which are drawn alone (a pass that is not bound, "DisableBatching", draw-function changes),
// the break test for an unchanged pass, the batch properties it pushes before a draw, and mesh
// nodes of one material drawn as one batch or one by one.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/BatchItem.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tests/Support/ColorSpaceScope.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

namespace
{
// What the node functions were asked to draw, in order: " A<node>" and " B<node>" single draws
// through the two draw functions, " [<node> <node> ...]" a batch through the batched function.
std::string* s_DrawLog = nullptr;

void DrawA(const RenderNode*, int nodeIndex, uint32_t, int)
{
    *s_DrawLog += " A" + std::to_string(nodeIndex);
}
void DrawB(const RenderNode*, int nodeIndex, uint32_t, int)
{
    *s_DrawLog += " B" + std::to_string(nodeIndex);
}
void DrawBatch(RenderNodeQueue&, const BatchDescription& batch, uint32_t)
{
    *s_DrawLog += " [";
    for (uint32_t i = 0; i < batch.count; ++i)
        *s_DrawLog += (i != 0 ? " " : "") + std::to_string(batch.items[i].nodeIndex);
    *s_DrawLog += "]";
}

struct NodeSpec
{
    RenderNodeDrawCallback draw = &DrawA;
    float lodFade = 0.0f;
    // The node's single custom property block (null: none).
    ShaderPropertySheet* custom = nullptr;
    // bit 0: the renderer lets the node batch.
    uint32_t typeFlags = 1;
};

class BatchRendererTest : public ::testing::Test
{
protected:
    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    RenderNodeQueue m_Queue;
    ShaderContext m_Context;
    std::string m_Log;
    std::vector<Shader*> m_Shaders;
    std::vector<SharedMaterialData*> m_Materials;
    std::vector<ShaderPropertySheet*> m_Sheets;

    void SetUp() override
    {
        s_DrawLog = &m_Log;
        // Programs without code count as supported, as the device keeps them quiet.
        m_Device.SetCreatesRecordedPrograms(true);
    }
    void TearDown() override
    {
        m_Queue.Clear(false);
        for (ShaderPropertySheet* sheet : m_Sheets)
            sheet->Release();
        for (SharedMaterialData* material : m_Materials)
            material->Release();
        for (Shader* shader : m_Shaders)
            DeleteObject(shader);
        s_DrawLog = nullptr;
    }

    // A one-pass shader whose vertex program reads positions and normals (so the pass lets the
    // renderers combine draws), with the subshader's "DisableBatching" tag when given.
    Shader* MakeShader(const char* name, const char* disableBatching = nullptr)
    {
        Shader* shader = CreateObject<Shader>();
        shader->SetName(name);
        SerializedShader& form = *shader->GetParsedForm();
        FillShaderFormWithPasses(form, name, 1, {});
        ReadPositionsAndNormals(form.m_SubShaders[0].m_Passes[0]);
        if (disableBatching != nullptr)
            form.m_SubShaders[0].m_Tags.tags[GetShaderTagID("DisableBatching")] = GetShaderTagID(disableBatching);
        BuildRuntimeModel(*shader);
        m_Shaders.push_back(shader);
        return shader;
    }
    SharedMaterialData& MakeMaterial(Shader* shader)
    {
        SharedMaterialData* material = ZELKO_NEW(SharedMaterialData, kMemShader)(kMemShader);
        material->shader = shader;
        m_Materials.push_back(material);
        return *material;
    }
    ShaderPropertySheet* MakeSheet(float value)
    {
        ShaderPropertySheet* sheet = ZELKO_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        sheet->SetFloat(FastPropertyName(FastPropertyName::Make("_Custom")), 0, value);
        m_Sheets.push_back(sheet);
        return sheet;
    }
    static Tessik::Pass& PassOf(Shader* shader) { return *shader->GetRuntimeShader()->GetActiveSubShader()->GetPass(0); }

    void SetNodes(const std::vector<NodeSpec>& specs)
    {
        m_Queue.Clear(true);
        for (const NodeSpec& spec : specs)
        {
            RenderNode node;
            node.worldMatrix.SetIdentity();
            node.singleDrawCallback = reinterpret_cast<void*>(spec.draw);
            node.batchDrawCallback = reinterpret_cast<void*>(&DrawBatch);
            node.lodFade = spec.lodFade;
            node.typeFlags[0] = spec.typeFlags;
            if (spec.custom != nullptr)
            {
                // The queue's release drops one reference: the node holds its own.
                spec.custom->AddRef();
                node.customPropertyCount = 1;
                node.customProperties = spec.custom;
                node.customPropertiesHash = spec.custom->ComputeHash() << 1;
                node.customPropertiesLayoutHash = spec.custom->GetLayoutHash();
            }
            m_Queue.AppendNode(node);
        }
    }

    // Applies the shader's pass and adds every node in order, then flushes: the draw log.
    std::string DrawAll(Shader* shader, bool batchingDisabled = false)
    {
        m_Log.clear();
        BatchRenderer renderer(nullptr, m_Queue, true, false, batchingDisabled);
        EXPECT_GE(renderer.ApplyPass(m_Context, MakeMaterial(shader), PassOf(shader), shader, 0, 0, false, false, nullptr, nullptr), 0);
        for (int32_t i = 0; i < m_Queue.GetSize(); ++i)
            renderer.AddDraw(uint32_t(i), 0);
        renderer.Flush();
        return m_Log;
    }
};

// With no pass bound, a draw is skipped and the batch values set for it are dropped, so they
// never reach the device.
TEST_F(BatchRendererTest, ADrawWithoutABoundPassIsSkippedAndEmptiesTheBatchSheet)
{
    SetNodes({{}, {}});
    BatchRenderer renderer(nullptr, m_Queue, true, false, false);
    ASSERT_EQ(renderer.GetPassResult(), -1);
    renderer.SetBatchProperty(FastPropertyName(FastPropertyName::Make("_BatchValue")), Vector4f(1, 2, 3, 4), 0);
    m_Device.ClearRecords();
    renderer.AddDraw(0, 0);
    renderer.AddDraw(1, 0);
    renderer.Flush();
    EXPECT_EQ(m_Log, "");
    EXPECT_EQ(renderer.GetPendingDrawCount(), 0u);
    EXPECT_EQ(renderer.GetBatchSheet().GetPropertyCount(), 0);
    EXPECT_FALSE(renderer.GetBatchSheet().HasDynamicEntries());
    EXPECT_EQ(m_Device.CountCalls("SetShaderProperties"), 0);
}

// Which nodes collect into one batch under each "DisableBatching" value and node state: value 2
// batches nodes that do not fade and draws fading ones alone (flushing what was pending first);
// value 1, a node its renderer keeps from batching and batching turned off draw every node alone.
TEST_F(BatchRendererTest, DisableBatchingValuesAndNodeStatesDecideWhatDrawsAlone)
{
    struct Case
    {
        const char* name;
        const char* disableBatching;
        std::vector<NodeSpec> nodes;
        bool batchingDisabled;
        const char* drawn;
    };
    NodeSpec fading;
    fading.lodFade = 0.5f;
    NodeSpec unbatchable;
    unbatchable.typeFlags = 0;
    const Case cases[] = {
        {"no tag, one fading", nullptr, {{}, fading, {}}, false, " [0 1 2]"},
        {"off", "False", {{}, {}, {}}, false, " [0 1 2]"},
        {"while fading, none fades", "LodFading", {{}, {}, {}}, false, " [0 1 2]"},
        {"while fading, one fades", "LodFading", {{}, {}, fading, {}, {}}, false, " [0 1] A2 [3 4]"},
        {"while fading, one node pending when a fading one comes", "LodFading", {{}, fading, {}}, false, " A0 A1 A2"},
        {"on", "True", {{}, {}, {}}, false, " A0 A1 A2"},
        {"renderer keeps one node apart", nullptr, {{}, {}, unbatchable, {}}, false, " [0 1] A2 A3"},
        {"batching disabled", nullptr, {{}, {}, {}}, true, " A0 A1 A2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Shader* shader = MakeShader((std::string("Test/Batching ") + c.name).c_str(), c.disableBatching);
        SetNodes(c.nodes);
        EXPECT_EQ(DrawAll(shader, c.batchingDisabled), c.drawn);
    }
}

// A node with another draw function ends the batch before it: the first nodes are drawn before
// the new node is even added, and the batch after it starts anew.
TEST_F(BatchRendererTest, AChangedDrawFunctionFlushesTheBatchBeforeTheNextDraw)
{
    Shader* shader = MakeShader("Test/Functions");
    NodeSpec other;
    other.draw = &DrawB;
    SetNodes({{}, {}, other, {}, {}});
    m_Log.clear();
    BatchRenderer renderer(nullptr, m_Queue, true, false, false);
    ASSERT_GE(renderer.ApplyPass(m_Context, MakeMaterial(shader), PassOf(shader), shader, 0, 0, false, false, nullptr, nullptr), 0);
    renderer.AddDraw(0, 0);
    renderer.AddDraw(1, 0);
    EXPECT_EQ(m_Log, "") << "compatible draws wait";
    renderer.AddDraw(2, 0);
    EXPECT_EQ(m_Log, " [0 1]") << "drawn before the other function's node joins";
    renderer.AddDraw(3, 0);
    EXPECT_EQ(m_Log, " [0 1] B2") << "the other function's batch ends when the first function comes back";
    renderer.AddDraw(4, 0);
    renderer.Flush();
    EXPECT_EQ(m_Log, " [0 1] B2 [3 4]");
    renderer.Flush();
    EXPECT_EQ(m_Log, " [0 1] B2 [3 4]") << "nothing left to draw twice";
}

// The break test for an unchanged pass: the pending batch's custom block keeps it, any other
// block breaks it without an instancing layout, and so does a node outside the queue.
TEST_F(BatchRendererTest, TheBreakTestKeepsTheBatchOnlyForThePendingCustomBlock)
{
    Shader* shader = MakeShader("Test/Break");
    ShaderPropertySheet* red = MakeSheet(1.0f);
    ShaderPropertySheet* redAgain = MakeSheet(1.0f);
    ShaderPropertySheet* blue = MakeSheet(2.0f);
    NodeSpec withRed, withRedAgain, withBlue;
    withRed.custom = red;
    withRedAgain.custom = redAgain;
    withBlue.custom = blue;
    SetNodes({withRed, withRedAgain, withBlue, {}});
    BatchRenderer renderer(nullptr, m_Queue, true, false, false);
    ASSERT_GE(renderer.ApplyPass(m_Context, MakeMaterial(shader), PassOf(shader), shader, 0, 0, false, false, nullptr, nullptr), 0);
    renderer.AddDraw(0, 0);
    struct Case
    {
        uint32_t node;
        bool breaks;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {4, true}};
    for (const Case& c : cases)
        EXPECT_EQ(renderer.BreaksBatch(c.node, 0), c.breaks) << "node " << c.node;
    renderer.Flush();
    renderer.AddDraw(3, 0);
    EXPECT_FALSE(renderer.BreaksBatch(3, 0)) << "a node without a block after one without";
    EXPECT_TRUE(renderer.BreaksBatch(2, 0));
    renderer.Flush();
}

// The instancing variant: chosen when instancing is on, the material and the pass have it and the
// node flags allow it, marked in the keyword state; while it is in use a node whose instancing
// flags differ from those the pass was applied with breaks the batch, and otherwise they do not
// count.
TEST_F(BatchRendererTest, TheInstancingVariantBreaksBatchesOfNodesWithOtherInstancingFlags)
{
    const bool hadInstancing = m_Caps.Caps().hasInstancing;
    m_Caps.Caps().hasInstancing = true;
    UpdateInstancingOptions();
    Shader* shader = CreateObject<Shader>();
    shader->SetName("Test/Instanced");
    FillShaderFormWithPasses(*shader->GetParsedForm(), "Test/Instanced", 1, {});
    shader->GetParsedForm()->m_SubShaders[0].m_Passes[0].m_HasInstancingVariant = true;
    BuildRuntimeModel(*shader);
    m_Shaders.push_back(shader);
    NodeSpec instancable, single;
    instancable.typeFlags = 3;
    single.typeFlags = 1;
    SetNodes({instancable, instancable, single});
    struct Case
    {
        const char* name;
        bool materialInstanced;
        bool instancingAllowed;
        uint32_t nodeFlags;
        int variant;
        bool otherFlagsBreak;
    };
    const Case cases[] = {
        {"instanced", true, true, 3, 1, true},
        {"the material without instancing", false, true, 3, 0, false},
        {"the caller without instancing", true, false, 3, 0, false},
        {"the node flags without instancing", true, true, 1, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SharedMaterialData& material = MakeMaterial(shader);
        material.flags = c.materialInstanced ? SharedMaterialData::kFlagInstancing : 0;
        BatchRenderer renderer(nullptr, m_Queue, true, c.instancingAllowed, false);
        renderer.ApplyPass(m_Context, material, PassOf(shader), shader, 0, c.nodeFlags, false, false, nullptr, nullptr);
        EXPECT_EQ(renderer.GetInstancingVariant(), c.variant);
        EXPECT_EQ(m_Context.m_Keywords.IsEnabled(25), c.variant == 1) << "the instancing keyword";
        renderer.AddDraw(0, 0);
        EXPECT_FALSE(renderer.BreaksBatch(1, 0)) << "same flags, same block";
        EXPECT_EQ(renderer.BreaksBatch(2, 0), c.otherFlagsBreak);
        renderer.Flush();
    }
    m_Caps.Caps().hasInstancing = hadInstancing;
    UpdateInstancingOptions();
}

// Batch values reach the device with the next draw; a colour is converted from gamma to linear
// in linear colour space (and only a colour), kept as it is in gamma space.
TEST_F(BatchRendererTest, ColourBatchPropertiesAreLinearInLinearColourSpace)
{
    Shader* shader = MakeShader("Test/Colours");
    SetNodes({{}});
    const FastPropertyName colourName = FastPropertyName(FastPropertyName::Make("_BatchTint"));
    const FastPropertyName plainName = FastPropertyName(FastPropertyName::Make("_BatchScale"));
    struct Case
    {
        int colorSpace;
        float colourStored;
    };
    // 0.5 in gamma space is ((0.5 + 0.055) / 1.055) ^ 2.4 in linear space.
    const float linearHalf = std::pow((0.5f + 0.055f) / 1.055f, 2.4f);
    const Case cases[] = {{kGammaColorSpace, 0.5f}, {kLinearColorSpace, linearHalf}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.colorSpace);
        ColorSpaceScope space(c.colorSpace);
        BatchRenderer renderer(nullptr, m_Queue, true, false, false);
        ASSERT_GE(renderer.ApplyPass(m_Context, MakeMaterial(shader), PassOf(shader), shader, 0, 0, false, false, nullptr, nullptr), 0);
        renderer.SetBatchProperty(colourName, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), BatchRenderer::kBatchPropertyColor);
        renderer.SetBatchProperty(plainName, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), 0);
        m_Device.ClearRecords();
        renderer.AddDraw(0, 0);
        renderer.Flush();
        ASSERT_FALSE(m_Device.GetShaderPropertyCalls().empty());
        const RecordingGfxDevice::PropertyValues& values = m_Device.GetShaderPropertyCalls().back();
        ASSERT_EQ(values.count(colourName.index), 1u);
        ASSERT_EQ(values.count(plainName.index), 1u);
        const std::vector<float>& colour = values.at(colourName.index);
        ASSERT_EQ(colour.size(), 4u);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(colour[size_t(i)], c.colourStored, 1e-5f) << "component " << i;
        EXPECT_FLOAT_EQ(colour[3], 0.5f) << "alpha is no colour channel";
        EXPECT_FLOAT_EQ(values.at(plainName.index)[0], 0.5f);
        EXPECT_EQ(renderer.GetBatchSheet().GetPropertyCount(), 0) << "the sheet is emptied once sent";
    }
}

// The world-transform sign goes into the device's built-in vector and marks the built-ins for
// upload only when it changes.
TEST_F(BatchRendererTest, TheWorldTransformSignFollowsTheWinding)
{
    int index = -1;
    ASSERT_TRUE(FindBuiltinVector("zelko_WorldTransformParams", index));
    BuiltinShaderParamValues& builtins = m_Device.GetBuiltinParamValues();
    BatchRenderer renderer(nullptr, m_Queue, true, false, false);
    for (float sign : {-1.0f, 1.0f, -1.0f})
    {
        builtins.dirty = 0;
        renderer.SetWorldTransformParamsSign(sign);
        EXPECT_EQ(builtins.vectors[index].w, sign);
        EXPECT_EQ(builtins.dirty, 1);
        builtins.dirty = 0;
        renderer.SetWorldTransformParamsSign(sign);
        EXPECT_EQ(builtins.dirty, 0) << "unchanged";
    }
}

// Mesh nodes through the mesh renderers' functions: two balls of one material become one batch
// (one dynamically batched draw) while batching is allowed, and two draws of their own when the
// shader draws fading objects alone and both fade.
class BatchRendererMeshTest : public BatchRendererTest
{
protected:
    std::vector<Mesh*> m_Meshes;
    std::vector<std::unique_ptr<MeshRenderingData>> m_Data;

    void TearDown() override
    {
        m_Queue.Clear(false);
        for (std::unique_ptr<MeshRenderingData>& data : m_Data)
            data->Release();
        for (Mesh* mesh : m_Meshes)
            DeleteObject(mesh);
        BatchRendererTest::TearDown();
    }

    // An octahedron of radius 0.5 with normals: a small ball.
    MeshRenderingData* AddBall()
    {
        Mesh* mesh = MakeOctahedronMesh(0.5f);
        MeshBuffers uploaded;
        EXPECT_TRUE(mesh->GetMeshBuffers(uploaded, kMeshChannelPosition | kMeshChannelNormal, nullptr, 0));
        m_Meshes.push_back(mesh);
        m_Data.push_back(std::make_unique<MeshRenderingData>());
        MeshRenderingData::Init(*m_Data.back(), *mesh, nullptr, mesh->GetInstanceID(), nullptr, nullptr);
        return m_Data.back().get();
    }
};

TEST_F(BatchRendererMeshTest, TwoBallsOfOneMaterialAreOneBatchUnlessFadingBallsDrawAlone)
{
    MeshRenderingData* ball = AddBall();
    struct Case
    {
        const char* name;
        const char* disableBatching;
        float lodFade;
        int bufferDraws;
        size_t dynamicDraws;
    };
    const Case cases[] = {
        {"batching on", nullptr, 0.0f, 0, 1},
        {"while fading, not fading", "LodFading", 0.0f, 0, 1},
        {"while fading, both fading", "LodFading", 0.25f, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Shader* shader = MakeShader((std::string("Test/Balls ") + c.name).c_str(), c.disableBatching);
        SharedMaterialData& material = MakeMaterial(shader);
        m_Queue.Clear(true);
        for (int i = 0; i < 2; ++i)
        {
            RenderNode node;
            node.worldMatrix.SetIdentity();
            node.worldMatrix[12] = float(i) * 2.0f;
            node.rendererType = 1;
            node.lodFade = c.lodFade;
            node.typeFlags[0] = 3;
            node.customData = ball;
            node.meshIdentity = m_Meshes[0]->GetInstanceID();
            node.singleDrawCallback = reinterpret_cast<void*>(&DrawMeshRenderNode);
            node.batchDrawCallback = reinterpret_cast<void*>(&DrawMeshNodesBatched);
            m_Queue.AppendNode(node);
        }
        m_Device.BeginFrame();
        m_Device.ClearRecords();
        BatchRenderer renderer(nullptr, m_Queue, true, false, false);
        ASSERT_GE(renderer.ApplyPass(m_Context, material, PassOf(shader), shader, 0, 3, false, false, nullptr, nullptr), 0);
        renderer.AddDraw(0, 0);
        renderer.AddDraw(1, 0);
        renderer.Flush();
        m_Device.EndFrame();
        EXPECT_EQ(m_Device.CountBufferDraws(m_Device.GetFrameIndex()), c.bufferDraws);
        EXPECT_EQ(m_Device.GetDynamicDraws().size(), c.dynamicDraws);
        if (c.dynamicDraws == 1)
        {
            EXPECT_EQ(m_Device.GetDynamicDraws()[0].indices.size(), 48u) << "both balls' triangles in the one draw";
        }
        for (const RecordingGfxDevice::BufferDraw& draw : m_Device.GetBufferDraws())
            EXPECT_EQ(draw.shaderName, shader->GetName()) << "drawn with the pass bound";
        if (c.bufferDraws == 2)
        {
            EXPECT_EQ(m_Device.GetBufferDraws()[1].world[12], 2.0f) << "each ball under its own world matrix";
        }
    }
}
}
