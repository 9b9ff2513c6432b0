// The render loops' batch renderer over the recording device: which draws collect into one batch
// and which are drawn alone (a pass that is not bound, "DisableBatching", draw-function changes),
// the break test for an unchanged pass, the batch properties it pushes before a draw, and mesh
// nodes of one material drawn as one batch or one by one.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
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
#include "Runtime/Shaders/GrabPass.h"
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

struct BatchNodeSpec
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
    Shader* MakeShader(const char* name, const char* disableBatching = nullptr, const std::function<void(SerializedShader&)>& edit = nullptr)
    {
        Shader* shader = CreateObject<Shader>();
        shader->SetName(name);
        SerializedShader& form = *shader->GetParsedForm();
        FillShaderFormWithPasses(form, name, 1, {});
        ReadPositionsAndNormals(form.m_SubShaders[0].m_Passes[0]);
        if (disableBatching != nullptr)
            form.m_SubShaders[0].m_Tags.tags[GetShaderTagID("DisableBatching")] = GetShaderTagID(disableBatching);
        if (edit)
            edit(form);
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

    void SetNodes(const std::vector<BatchNodeSpec>& specs)
    {
        m_Queue.Clear(true);
        for (const BatchNodeSpec& spec : specs)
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
        EXPECT_GE(renderer.Bind(PassBind(m_Context, MakeMaterial(shader), PassOf(shader), shader, 0, 0)), 0);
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
        std::vector<BatchNodeSpec> nodes;
        bool batchingDisabled;
        const char* drawn;
    };
    BatchNodeSpec fading;
    fading.lodFade = 0.5f;
    BatchNodeSpec unbatchable;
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
    BatchNodeSpec other;
    other.draw = &DrawB;
    SetNodes({{}, {}, other, {}, {}});
    m_Log.clear();
    BatchRenderer renderer(nullptr, m_Queue, true, false, false);
    ASSERT_GE(renderer.Bind(PassBind(m_Context, MakeMaterial(shader), PassOf(shader), shader, 0, 0)), 0);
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
    BatchNodeSpec withRed, withRedAgain, withBlue;
    withRed.custom = red;
    withRedAgain.custom = redAgain;
    withBlue.custom = blue;
    SetNodes({withRed, withRedAgain, withBlue, {}});
    BatchRenderer renderer(nullptr, m_Queue, true, false, false);
    ASSERT_GE(renderer.Bind(PassBind(m_Context, MakeMaterial(shader), PassOf(shader), shader, 0, 0)), 0);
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
    BatchNodeSpec instancable, single;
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
        renderer.Bind(PassBind(m_Context, material, PassOf(shader), shader, 0, c.nodeFlags));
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
        ASSERT_GE(renderer.Bind(PassBind(m_Context, MakeMaterial(shader), PassOf(shader), shader, 0, 0)), 0);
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

// Before a draw under the bound pass the device is handed the batch sheet only when the sheet
// holds values: a changed built-in reaches it through the sheet (the world-transform sign, a
// batch value), while built-ins changed in the block alone, which the next bind reads, send no
// empty sheet; the sheet sent holds exactly the values set since the bind.
TEST_F(BatchRendererTest, ADrawHandsTheDeviceTheBatchSheetOnlyWithValuesInIt)
{
    int signIndex = -1;
    int otherIndex = -1;
    ASSERT_TRUE(FindBuiltinVector("zelko_WorldTransformParams", signIndex));
    ASSERT_TRUE(FindBuiltinVector("zelko_LODFade", otherIndex));
    const FastPropertyName batchValue = FastPropertyName(FastPropertyName::Make("_BatchValue"));
    const FastPropertyName signName = FastPropertyName(FastPropertyName::Make("zelko_WorldTransformParams"));
    struct Case
    {
        const char* name;
        std::function<void(BatchRenderer&, BuiltinShaderParamValues&)> change;
        // The one name the sheet sent carries (-1: no sheet is sent).
        int sentName;
    };
    const Case cases[] = {
        {"nothing changed", [](BatchRenderer&, BuiltinShaderParamValues&) {}, -1},
        {"a built-in changed in the block alone",
         [&](BatchRenderer&, BuiltinShaderParamValues& builtins) {
             builtins.vectors[otherIndex] = Vector4f(0.25f, 0.25f, 0.25f, 0.25f);
             builtins.dirty = 1;
         },
         -1},
        {"the world-transform sign", [](BatchRenderer& renderer, BuiltinShaderParamValues&) { renderer.SetWorldTransformParamsSign(-1.0f); },
         signName.index},
        {"a batch value", [&](BatchRenderer& renderer, BuiltinShaderParamValues&) { renderer.SetBatchProperty(batchValue, Vector4f(1, 2, 3, 4), 0); },
         batchValue.index},
    };
    Shader* shader = MakeShader("Test/Sheet");
    SetNodes({{}});
    BuiltinShaderParamValues& builtins = m_Device.GetBuiltinParamValues();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        builtins.vectors[signIndex].w = 1.0f;
        BatchRenderer renderer(nullptr, m_Queue, true, false, false);
        ASSERT_GE(renderer.Bind(PassBind(m_Context, MakeMaterial(shader), PassOf(shader), shader, 0, 0)), 0);
        m_Log.clear();
        c.change(renderer, builtins);
        const size_t callsBefore = m_Device.GetShaderPropertyCalls().size();
        renderer.AddDraw(0, 0);
        renderer.Flush();
        EXPECT_EQ(m_Log, " A0");
        const std::vector<RecordingGfxDevice::PropertyValues>& calls = m_Device.GetShaderPropertyCalls();
        if (c.sentName < 0)
        {
            EXPECT_EQ(calls.size(), callsBefore) << "no sheet without values";
            continue;
        }
        ASSERT_EQ(calls.size(), callsBefore + 1);
        const RecordingGfxDevice::PropertyValues& sent = calls.back();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent.begin()->first, c.sentName);
    }
}

// The single draw of an additive light: what the pass before left pending is drawn first, then
// the one node through its own draw function at once, with the batch values sent before it; with
// no pass bound (a grab pass binds none), or a node outside the queue, nothing is drawn, and
// without a pass the values are dropped.
TEST_F(BatchRendererTest, ApplyPassAndDrawFlushesWhatWaitsAndDrawsTheOneNodeAtOnce)
{
    Shader* shader = MakeShader("Test/Single");
    // A grab pass (first, before a pass that draws) binds no programs: with a grab set that holds
    // nothing to grab, it only answers -1.
    Shader* unbound = MakeShader("Test/Single grab", nullptr, [](SerializedShader& form) {
        auto& passes = form.m_SubShaders[0].m_Passes;
        SerializedPass grab = passes[0];
        grab.m_Type = kSerializedPassGrab;
        passes.insert(passes.begin(), grab);
    });
    GrabSet nothingToGrab(kMemTempAlloc);
    BatchNodeSpec other;
    other.draw = &DrawB;
    SetNodes({{}, {}, other});
    const FastPropertyName value = FastPropertyName(FastPropertyName::Make("_AddValue"));
    struct Case
    {
        const char* name;
        Shader* shader;
        uint32_t node;
        bool bound;
        const char* drawn;
    };
    const Case cases[] = {
        {"another draw function", shader, 2, true, " [0 1] B2"},
        {"the batch's own function", shader, 0, true, " [0 1] A0"},
        {"no pass bound", unbound, 2, false, " [0 1]"},
        {"a node outside the queue", shader, 7, true, " [0 1]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Log.clear();
        BatchRenderer renderer(nullptr, m_Queue, true, false, false);
        ASSERT_GE(renderer.Bind(PassBind(m_Context, MakeMaterial(shader), PassOf(shader), shader, 0, 0)), 0);
        renderer.AddDraw(0, 0);
        renderer.AddDraw(1, 0);
        EXPECT_EQ(m_Log, "");
        renderer.SetBatchProperty(value, Vector4f(1, 2, 3, 4), 0);
        const size_t callsBefore = m_Device.GetShaderPropertyCalls().size();
        PassBind bind(m_Context, MakeMaterial(c.shader), PassOf(c.shader), c.shader, 0, 0);
        bind.grabSet = c.bound ? nullptr : &nothingToGrab;
        const int result = renderer.Bind(bind.Drawing(c.node, 0));
        EXPECT_EQ(result >= 0, c.bound);
        EXPECT_EQ(renderer.GetPassResult(), result);
        EXPECT_EQ(m_Log, c.drawn) << "drawn at once, nothing left waiting";
        EXPECT_EQ(renderer.GetPendingDrawCount(), 0u);
        EXPECT_EQ(renderer.GetBatchSheet().GetPropertyCount(), 0) << "sent or dropped, never kept for a later draw";
        bool sent = false;
        for (size_t i = callsBefore; i < m_Device.GetShaderPropertyCalls().size(); ++i)
            sent = sent || m_Device.GetShaderPropertyCalls()[i].count(value.index) != 0;
        EXPECT_EQ(sent, c.bound) << "the batch value reaches the device only with a bound pass";
        renderer.Flush();
        EXPECT_EQ(m_Log, c.drawn) << "nothing drawn twice";
    }
}

// The single draw takes the instancing variant only when its node flags allow instancing at all
// (bit 3); a bind for the batch needs only bit 1.
TEST_F(BatchRendererTest, ApplyPassAndDrawInstancesOnlyWithTheSingleDrawFlag)
{
    const bool hadInstancing = m_Caps.Caps().hasInstancing;
    m_Caps.Caps().hasInstancing = true;
    UpdateInstancingOptions();
    Shader* shader =
        MakeShader("Test/Single instanced", nullptr, [](SerializedShader& form) { form.m_SubShaders[0].m_Passes[0].m_HasInstancingVariant = true; });
    SharedMaterialData& material = MakeMaterial(shader);
    material.flags = SharedMaterialData::kFlagInstancing;
    SetNodes({{}});
    struct Case
    {
        uint32_t nodeFlags;
        int variant;
    };
    const Case cases[] = {
        {BatchRenderer::kNodeAllowsInstancing, 0},
        {BatchRenderer::kNodeAllowsInstancing | BatchRenderer::kNodeAllowsSingleDrawInstancing, 1},
        {BatchRenderer::kNodeAllowsSingleDrawInstancing, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nodeFlags);
        BatchRenderer renderer(nullptr, m_Queue, true, true, false);
        renderer.Bind(PassBind(m_Context, material, PassOf(shader), shader, 0, c.nodeFlags).Drawing(0, 0));
        EXPECT_EQ(renderer.GetInstancingVariant(), c.variant);
        EXPECT_EQ(m_Context.m_Keywords.IsEnabled(25), c.variant == 1) << "the instancing keyword";
        BatchRenderer batched(nullptr, m_Queue, true, true, false);
        batched.Bind(PassBind(m_Context, material, PassOf(shader), shader, 0, c.nodeFlags));
        EXPECT_EQ(batched.GetInstancingVariant(), (c.nodeFlags & BatchRenderer::kNodeAllowsInstancing) != 0 ? 1 : 0);
    }
    m_Caps.Caps().hasInstancing = hadInstancing;
    UpdateInstancingOptions();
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
        ASSERT_GE(renderer.Bind(PassBind(m_Context, material, PassOf(shader), shader, 0, 3)), 0);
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
// The instancing variant over a real layout: the pass's vertex program has a second variant,
// keyword "INSTANCING_ON", declaring the per-instance block as compiled programs do (one array
// of structs in a buffer named with the instancing prefix): world matrix, its inverse, a colour
// and the seven harmonics vectors. Balls of one material added one by one go out as instanced
// chunks of the array's size; each instance's slot holds its own world matrix and inverse, the
// colour of its own property block, and the harmonics the device held when it was added.
TEST_F(BatchRendererMeshTest, InstancedChunksFillThePerInstanceBlockOfTheVariantsLayout)
{
    const bool hadInstancing = m_Caps.Caps().hasInstancing;
    m_Caps.Caps().hasInstancing = true;
    UpdateInstancingOptions();
    constexpr int kArraySize = 8;
    constexpr int kStructSize = 256;
    constexpr int kColorOffset = 128;
    constexpr int kSHOffset = 144;
    const char* const shNames[7] = {"zelko_SHAr", "zelko_SHAg", "zelko_SHAb", "zelko_SHBr", "zelko_SHBg", "zelko_SHBb", "zelko_SHC"};
    Shader* shader = MakeShader("Test/Instanced balls", nullptr, [&](SerializedShader& form) {
        SerializedPass& pass = form.m_SubShaders[0].m_Passes[0];
        pass.m_HasInstancingVariant = true;
        std::vector<SerializedSubProgram>& variants = pass.m_Programs[kShaderStageVertex].m_SubPrograms;
        SerializedSubProgram instanced = variants[0];
        instanced.m_KeywordSet.Enable(25);
        StructParameter array;
        array.m_Name = "PropsArray";
        array.m_ArraySize = kArraySize;
        array.m_StructSize = kStructSize;
        auto matrix = [](const char* name, int offset) {
            MatrixParameter p;
            p.m_Name = name;
            p.m_Index = offset;
            p.m_RowCount = 4;
            return p;
        };
        auto vector = [](const char* name, int offset) {
            VectorParameter p;
            p.m_Name = name;
            p.m_Index = offset;
            p.m_Dim = 4;
            return p;
        };
        array.m_MatrixMembers = {matrix("zelko_ObjectToWorldArray", 0), matrix("zelko_WorldToObjectArray", 64)};
        array.m_VectorMembers = {vector("_Color", kColorOffset)};
        for (int i = 0; i < 7; ++i)
            array.m_VectorMembers.push_back(vector((std::string(shNames[i]) + "Array").c_str(), kSHOffset + 16 * i));
        ConstantBuffer block;
        block.m_Name = "ZelkoInstancing_Props";
        block.m_Size = kStructSize * kArraySize;
        block.m_StructParams = {array};
        instanced.m_ConstantBuffers = {block};
        BufferBinding binding;
        binding.m_Name = block.m_Name;
        instanced.m_ConstantBufferBindings = {binding};
        variants.push_back(instanced);
    });
    SharedMaterialData& material = MakeMaterial(shader);
    material.flags = SharedMaterialData::kFlagInstancing;
    MeshRenderingData* ball = AddBall();
    constexpr int kBalls = 11;
    const FastPropertyName colorName = FastPropertyName(FastPropertyName::Make("_Color"));
    auto colorOf = [](int i) { return Vector4f(float(i) / 10.0f, 0.5f, 1.0f - float(i) / 10.0f, 1.0f); };
    auto placeOf = [](int i) { return Vector3f(float(i) * 1.5f, float(i % 3), -float(i)); };
    m_Queue.Clear(true);
    for (int i = 0; i < kBalls; ++i)
    {
        ShaderPropertySheet* sheet = ZELKO_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        sheet->SetVector(colorName, colorOf(i), 0);
        m_Sheets.push_back(sheet);
        sheet->AddRef();
        RenderNode node;
        node.worldMatrix.SetTRS(placeOf(i), Quaternionf::identity(), Vector3f(1.0f + 0.25f * float(i), 1.0f, 1.0f));
        node.rendererType = 1;
        node.typeFlags[0] = 3;
        node.customData = ball;
        node.meshIdentity = m_Meshes[0]->GetInstanceID();
        node.customPropertyCount = 1;
        node.customProperties = sheet;
        node.customPropertiesHash = sheet->ComputeHash() << 1;
        node.customPropertiesLayoutHash = sheet->GetLayoutHash();
        node.singleDrawCallback = reinterpret_cast<void*>(&DrawMeshRenderNode);
        node.batchDrawCallback = reinterpret_cast<void*>(&DrawMeshNodesBatched);
        m_Queue.AppendNode(node);
    }
    int shIndex[7];
    for (int k = 0; k < 7; ++k)
        ASSERT_TRUE(FindBuiltinVector(shNames[k], shIndex[k])) << shNames[k];
    auto shOf = [](int i, int k) { return Vector4f(float(i), float(k), 0.25f * float(i + k), -1.0f); };

    BatchRenderer renderer(nullptr, m_Queue, true, true, false);
    PassBind wantingProbes(m_Context, material, PassOf(shader), shader, 0, BatchRenderer::kNodeAllowsInstancing);
    wantingProbes.wantsProbeData = true;
    ASSERT_GE(renderer.Bind(wantingProbes), 0);
    ASSERT_EQ(renderer.GetInstancingVariant(), 1);
    const InstancingProps* layout = renderer.GetInstancingLayout();
    ASSERT_NE(layout, nullptr) << "the instancing variant's block gives the pass a layout";
    EXPECT_EQ(layout->GetMaxInstances(), kArraySize);
    EXPECT_EQ(renderer.GetBatchFlags() & BatchRenderer::kBatchProbeOcclusionMissing, BatchRenderer::kBatchProbeOcclusionMissing)
        << "per-instance harmonics without per-instance occlusion, with probe data wanted";
    // The draws below want no probe data: the harmonics go into the block as they were added.
    ASSERT_GE(renderer.Bind(PassBind(m_Context, material, PassOf(shader), shader, 0, BatchRenderer::kNodeAllowsInstancing)), 0);
    EXPECT_EQ(renderer.GetBatchFlags() & BatchRenderer::kBatchProbeOcclusionMissing, 0);
    ASSERT_EQ(renderer.GetInstancingLayout(), layout) << "the same programs keep the layout";
    m_Device.BeginFrame();
    m_Device.ClearRecords();
    BuiltinShaderParamValues& builtins = m_Device.GetBuiltinParamValues();
    for (int i = 0; i < kBalls; ++i)
    {
        for (int k = 0; k < 7; ++k)
            builtins.vectors[shIndex[k]] = shOf(i, k);
        EXPECT_FALSE(i != 0 && renderer.BreaksBatch(uint32_t(i), 0)) << "a colour carried per instance keeps the batch";
        renderer.AddDraw(uint32_t(i), 0);
    }
    EXPECT_EQ(renderer.GetPendingDrawCount(), uint32_t(kBalls));
    EXPECT_EQ(m_Device.GetBufferDraws().size(), 0u) << "nothing drawn before the flush";
    renderer.Flush();
    m_Queue.SyncJobFences();
    m_Device.EndFrame();

    const std::vector<RecordingGfxDevice::BufferDraw>& draws = m_Device.GetBufferDraws();
    ASSERT_EQ(draws.size(), 2u) << "two chunks: a full one and the rest";
    EXPECT_EQ(draws[0].ranges.at(0).instanceCount, uint32_t(kArraySize));
    EXPECT_EQ(draws[1].ranges.at(0).instanceCount, uint32_t(kBalls - kArraySize));
    EXPECT_EQ(draws[0].ranges.at(0).indexCount, 24u) << "each instance draws the ball's own triangles";
    std::vector<const RecordingGfxDevice::ConstantBufferUpload*> blocks;
    for (const RecordingGfxDevice::ConstantBufferUpload& upload : m_Device.GetConstantBufferUploads())
        if (upload.id == FastPropertyName::Make("ZelkoInstancing_Props") && !upload.bytes.empty())
            blocks.push_back(&upload);
    ASSERT_EQ(blocks.size(), 2u) << "one filled block a chunk";
    for (int i = 0; i < kBalls; ++i)
    {
        SCOPED_TRACE(i);
        const std::vector<uint8_t>& bytes = blocks[size_t(i / kArraySize)]->bytes;
        const size_t slot = size_t(i % kArraySize) * kStructSize;
        ASSERT_GE(bytes.size(), slot + kStructSize);
        float stored[64];
        memcpy(stored, bytes.data() + slot, sizeof(stored));
        const Matrix4x4f& world = m_Queue.GetNode(i).worldMatrix;
        Matrix4x4f inverse;
        ASSERT_TRUE(Matrix4x4f::InvertAffine(world, inverse));
        for (int e = 0; e < 16; ++e)
        {
            EXPECT_EQ(stored[e], world[e]) << "world element " << e;
            EXPECT_NEAR(stored[16 + e], inverse[e], 1e-5f) << "inverse element " << e;
        }
        const Vector4f color = colorOf(i);
        EXPECT_EQ(Vector4f(stored[32], stored[33], stored[34], stored[35]), color) << "its own block's colour";
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(Vector4f(stored[36 + 4 * k], stored[37 + 4 * k], stored[38 + 4 * k], stored[39 + 4 * k]), shOf(i, k)) << shNames[k];
    }
    m_Caps.Caps().hasInstancing = hadInstancing;
    UpdateInstancingOptions();
}
}
