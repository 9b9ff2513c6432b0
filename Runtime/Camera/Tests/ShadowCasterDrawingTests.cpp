// The draw order of shadow casters: each field in its bits, and the sort bringing batchable draws
// together with two-sided casters after one-sided ones.
#include "Runtime/Camera/ShadowCasterDrawing.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/BatchItem.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxBoundPass.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

namespace
{
TEST(ShadowCasterKey, EachFieldLandsInItsBits)
{
    ShadowCasterKeyInput base;
    base.depth = 0.5f;
    base.subMeshIndex = 3;
    base.meshHandle = 0x12345;
    base.transformType = 4;
    base.materialKey = 0xFFABCDEFu;
    base.castShadows = 2;
    const uint64_t key = CalculateShadowCasterSortKey(base);
    EXPECT_EQ(key & 0xFFFFu, uint64_t(int32_t(0.5f * 16383.0f)));
    EXPECT_EQ((key >> 16) & 0xFFu, 3u);
    EXPECT_EQ((key >> 24) & 0x7FFFu, 0x2345u) << "the low 15 bits of the mesh handle";
    EXPECT_EQ((key >> 39) & 1u, 1u);
    EXPECT_EQ((key >> 40) & 0x3FFFFFu, 0x2BCDEFu) << "the low 22 bits of the material key";
    EXPECT_EQ((key >> 62) & 1u, 0u);
    EXPECT_EQ(key >> 63, 1u);

    struct Case
    {
        const char* what;
        float depth;
        uint16_t first, count;
        uint64_t low;
        uint64_t subMesh;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"nearest", 0.0f, 0, 0, 0, 3},
        {"beyond the far plane", 7.0f, 0, 0, 16383, 3},
        {"behind the camera", -2.0f, 0, 0, 0, 3},
        {"NaN", nan, 0, 0, 0, 3},
        {"statically batched: its first sub-mesh, no sub-mesh bits", 0.5f, 0xBEEF, 4, 0xBEEF, 0},
    };
    for (const Case& c : cases)
    {
        ShadowCasterKeyInput input = base;
        input.depth = c.depth;
        input.staticBatchFirstSubMesh = c.first;
        input.staticBatchSubMeshCount = c.count;
        const uint64_t k = CalculateShadowCasterSortKey(input);
        EXPECT_EQ(k & 0xFFFFu, c.low) << c.what;
        EXPECT_EQ((k >> 16) & 0xFFu, c.subMesh) << c.what;
    }
    ShadowCasterKeyInput oneSided = base;
    oneSided.castShadows = 1;
    oneSided.transformType = 1;
    EXPECT_EQ(CalculateShadowCasterSortKey(oneSided) >> 39, 0x2BCDEFu << 1) << "no winding flip, not two-sided";
}

TEST(ShadowCasterKey, TheSortPutsBatchableDrawsTogetherAndTwoSidedOnesLast)
{
    // Material 1 one-sided at three depths, material 2 one-sided, material 1 two-sided.
    struct Caster
    {
        uint32_t material;
        float depth;
        uint32_t castShadows;
    };
    const Caster casters[] = {{1, 0.9f, 1}, {1, 0.1f, 2}, {2, 0.5f, 1}, {1, 0.2f, 1}, {1, 0.6f, 1}};
    std::vector<ShadowCasterSortEntry> entries;
    for (int32_t i = 0; i < 5; ++i)
    {
        ShadowCasterKeyInput input;
        input.materialKey = casters[i].material;
        input.depth = casters[i].depth;
        input.castShadows = casters[i].castShadows;
        input.meshHandle = 9;
        entries.push_back(ShadowCasterSortEntry{CalculateShadowCasterSortKey(input), i, 0});
    }
    SortShadowCasterEntries(entries.data(), int32_t(entries.size()));
    std::vector<int32_t> order;
    for (const ShadowCasterSortEntry& e : entries)
        order.push_back(e.casterIndex);
    EXPECT_EQ(order, std::vector<int32_t>({3, 4, 0, 2, 1}));
    // The three one-sided draws of material 1 share their batch bits; the next two each break.
    EXPECT_EQ(entries[0].key & kShadowCasterBatchKeyMask, entries[2].key & kShadowCasterBatchKeyMask);
    EXPECT_NE(entries[2].key & kShadowCasterBatchKeyMask, entries[3].key & kShadowCasterBatchKeyMask);
    EXPECT_NE(entries[3].key & kShadowCasterBatchKeyMask, entries[4].key & kShadowCasterBatchKeyMask);
}

// ---- Drawing one split ----

namespace drawing
{
// The recording device counting the pass binds the batch renderer makes.
class CasterRecordingDevice : public RecordingGfxDevice
{
public:
    void BindPassForDraw(const GfxBoundPass& pass) override
    {
        RecordingGfxDevice::BindPassForDraw(pass);
        ++binds;
    }
    int binds = 0;
};

// One draw as the node's callback saw it: the node, the binds made before it, the bias's normal
// term and the forced cull mode.
struct CasterDraw
{
    int node;
    int binds;
    float normalBias;
    int cullMode;
};
CasterRecordingDevice* s_Device = nullptr;
std::vector<CasterDraw>* s_Draws = nullptr;
int s_BiasIndex = -1;

void LogCaster(const RenderNode*, int nodeIndex, uint32_t, int)
{
    s_Draws->push_back(CasterDraw{nodeIndex, s_Device->binds, s_Device->GetBuiltinParamValues().vectors[s_BiasIndex].z,
                                  s_Device->GetForceCullMode()});
}
void LogCasterBatch(RenderNodeQueue& queue, const BatchDescription& batch, uint32_t)
{
    for (uint32_t i = 0; i < batch.count; ++i)
        LogCaster(queue.GetNodes(), int(batch.items[i].nodeIndex), 0, 0);
}

class ShadowCasterDrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Device = &m_Device;
        s_Draws = &m_Draws;
        ASSERT_TRUE(FindBuiltinVector("zelko_LightShadowBias", s_BiasIndex));
        m_Device.SetCreatesRecordedPrograms(true);
        m_Device.GetBuiltinParamValues().vectors[s_BiasIndex] = Vector4f(0.5f, 1.0f, 0.25f, 0.0f);
        m_Shader = CreateObject<Shader>();
        m_Shader->SetName("Test/Caster drawing");
        SerializedShader& form = *m_Shader->GetParsedForm();
        FillShaderFormWithPasses(form, "Test/Caster drawing", 1, {});
        ReadPositionsAndNormals(form.m_SubShaders[0].m_Passes[0]);
        form.m_SubShaders[0].m_Passes[0].m_State.m_Tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID("SHADOWCASTER");
        BuildRuntimeModel(*m_Shader);
        m_Material = ZELKO_NEW(SharedMaterialData, kMemShader)(kMemShader);
        m_Material->shader = m_Shader;
        m_Material->shadowCasterHash = 0x1234;
    }
    void TearDown() override
    {
        m_Queue.Clear(false);
        m_Material->Release();
        DeleteObject(m_Shader);
        s_Device = nullptr;
        s_Draws = nullptr;
    }

    // A caster of one part at depth z (0..1 under the identity culling matrix) with the cast mode
    // and renderer type, shadowing the cascades of the mask.
    void AddCaster(float z, uint32_t castShadows = 1, uint32_t rendererType = 0, uint32_t cascadeMask = 1)
    {
        RenderNode node;
        node.worldMatrix.SetIdentity();
        node.worldAABB = AABB(Vector3f(0.0f, 0.0f, z), Vector3f(0.1f, 0.1f, 0.1f));
        node.singleDrawCallback = reinterpret_cast<void*>(&LogCaster);
        node.batchDrawCallback = reinterpret_cast<void*>(&LogCasterBatch);
        node.typeFlags[0] = 1;
        node.meshHandle = 7;
        node.rendererFlags = rendererType | (castShadows << 6);
        m_Queue.AppendNode(node);
        ShadowCasterData caster;
        caster.nodeIndex = m_Queue.GetSize() - 1;
        caster.cascadeMask = cascadeMask;
        caster.partsStart = m_Parts.size();
        caster.partsEnd = m_Parts.size() + 1;
        m_Casters.push_back(caster);
        m_Parts.push_back(ShadowCasterPart{0, 0, m_Shader, m_Material});
    }
    // The nodes drawn, in order.
    std::vector<int> Run(int split, const uint8_t* masks = nullptr)
    {
        m_Draws.clear();
        RenderShadowCastersJob(split, m_Cull, m_Context, m_Casters.data(), int32_t(m_Casters.size()), m_Parts.data(), m_Queue, true, masks);
        std::vector<int> nodes;
        for (const CasterDraw& draw : m_Draws)
            nodes.push_back(draw.node);
        return nodes;
    }

    GraphicsCapsScope m_Caps;
    CasterRecordingDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    RenderNodeQueue m_Queue;
    ShaderContext m_Context;
    ShadowCullData m_Cull;
    Shader* m_Shader = nullptr;
    SharedMaterialData* m_Material = nullptr;
    std::vector<ShadowCasterData> m_Casters;
    std::vector<ShadowCasterPart> m_Parts;
    std::vector<CasterDraw> m_Draws;
};

// Key order near to far with two-sided casters last; equal keys share one bind and batch, a
// renderer of types 5-8 binds again with the bias's normal term zero, and a two-sided caster binds
// again with culling off; afterwards the depth bias and the cull mode are back.
TEST_F(ShadowCasterDrawingTest, CastersDrawInKeyOrderSharingBindsUntilBiasOrWindingChange)
{
    AddCaster(0.6f);
    AddCaster(0.2f, 2);
    AddCaster(0.4f);
    AddCaster(0.8f, 1, 6);
    AddCaster(0.9f);
    EXPECT_EQ(Run(0), (std::vector<int>{2, 0, 3, 4, 1}));
    ASSERT_EQ(m_Draws.size(), 5u);
    EXPECT_EQ(m_Draws[0].binds, m_Draws[1].binds) << "one key, one bind";
    EXPECT_LT(m_Draws[1].binds, m_Draws[2].binds) << "the bias choice binds again";
    EXPECT_LT(m_Draws[2].binds, m_Draws[3].binds) << "and back";
    EXPECT_LT(m_Draws[3].binds, m_Draws[4].binds) << "two-sided";
    const float normalBias[] = {0.25f, 0.25f, 0.0f, 0.25f, 0.25f};
    const int cullMode[] = {-1, -1, -1, -1, 0};
    for (size_t i = 0; i < m_Draws.size(); ++i)
    {
        EXPECT_EQ(m_Draws[i].normalBias, normalBias[i]) << i;
        EXPECT_EQ(m_Draws[i].cullMode, cullMode[i]) << i;
    }
    EXPECT_EQ(m_Device.GetForceCullMode(), -1);
    float bias = 1.0f, slope = 1.0f;
    m_Device.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 0.0f);
    EXPECT_EQ(slope, 0.0f);
}

// Only casters whose mask holds the split's bit draw (the given masks over the cascade masks), each
// counted in the frame's shadow-caster statistic; a split with none changes no device state and no
// keyword.
TEST_F(ShadowCasterDrawingTest, ASplitDrawsTheCastersOfItsMaskAndAnEmptySplitTouchesNothing)
{
    AddCaster(0.2f, 1, 0, 1);
    AddCaster(0.4f, 1, 0, 2);
    AddCaster(0.6f, 1, 0, 3);
    m_Device.ResetFrameStats();
    EXPECT_EQ(Run(0), (std::vector<int>{0, 2}));
    EXPECT_EQ(Run(1), (std::vector<int>{1, 2}));
    const uint8_t faceMasks[] = {0, 1, 0};
    EXPECT_EQ(Run(0, faceMasks), (std::vector<int>{1}));
    EXPECT_EQ(m_Device.GetFrameStats().shadowCasters, 5);

    const ShaderKeywordSet keywords = m_Context.m_Keywords;
    m_Device.ClearRecords();
    EXPECT_EQ(Run(2), std::vector<int>{});
    EXPECT_TRUE(m_Device.GetCalls().empty());
    EXPECT_TRUE(m_Context.m_Keywords == keywords);
}
}
}
