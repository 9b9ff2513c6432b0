// The deferred shading loop's split and stencil rules, over render nodes and shaders made here: the
// layer-to-stencil table (the first four layers of a mask get bits 3, 2, 1 and 0), the stencil bits
// a light's culling mask leaves out, the G-buffer stencil reference of an object, and the split
// that hands objects without a deferred subshader (and lightmapped ones when the shadowmask needs a
// fifth target the device lacks, or under a mixed main light of mode 1) to the forward list,
// growing the shadow receiver bounds.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/DeferredLightPass.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Camera/Tests/LightTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"

namespace deferred_render_loop_tests
{
constexpr int kDeferredPassType = 10;
constexpr uint16_t kNoLightmap = 0xFFFF;

// Layers 0, 3, 8 and 9 take bits 3, 2, 1 and 0; layer 31, the fifth, none.
TEST(DeferredLayerStencil, TheFirstFourLayersOfTheMaskTakeBitsThreeToZeroAndTheRestNone)
{
    LayerStencilTable table;
    table.Build((1u << 0) | (1u << 3) | (1u << 8) | (1u << 9) | (1u << 31));
    EXPECT_EQ(table.count, 5);
    const struct
    {
        int layer;
        uint32_t mask;
    } cases[] = {{0, 8u}, {3, 4u}, {8, 2u}, {9, 1u}, {31, 0u}, {1, 0u}, {-1, 0u}, {32, 0u}};
    for (const auto& c : cases)
        EXPECT_EQ(table.MaskOf(c.layer), c.mask) << "layer " << c.layer;

    table.Build(0);
    EXPECT_EQ(table.count, 0);
    EXPECT_EQ(table.MaskOf(0), 0u);
}

// A light lights every layer it does not leave out; the bits of the layers it leaves out become
// its stencil test, a fifth layer among them none.
TEST(DeferredLayerStencil, ALightsExcludedLayersGiveTheirStencilBitsAndAFifthLayerNone)
{
    LayerStencilTable table;
    table.Build((1u << 0) | (1u << 3) | (1u << 8) | (1u << 9) | (1u << 12));
    const struct
    {
        uint32_t cullingMask;
        uint32_t bits;
    } cases[] = {{0xFFFFFFFFu, 0u}, {~(1u << 3), 4u}, {~((1u << 0) | (1u << 9)), 9u}, {~(1u << 12), 0u}, {~(1u << 20), 0u}, {0u, 15u}};
    for (const auto& c : cases)
        EXPECT_EQ(StencilBitsForExcludedLayers(c.cullingMask, table), c.bits) << std::hex << c.cullingMask;
}

// 128 for every G-buffer object, 64 more for an unlightmapped one lit by the ambient alone (probe
// mode below 2), plus its layer's bit.
TEST(DeferredLayerStencil, TheGBufferReferenceMarksObjectsLayersAndUnlightmappedAmbientOnes)
{
    LayerStencilTable table;
    table.Build((1u << 2) | (1u << 5));
    RenderNode node;
    const struct
    {
        uint16_t lightmapIndex;
        int32_t probeMode;
        int32_t layer;
        int32_t reference;
    } cases[] = {{kNoLightmap, 1, 2, 128 + 64 + 8}, {kNoLightmap, 4, 5, 128 + 4}, {0, 0, 5, 128 + 4}, {kNoLightmap, 1, 7, 128 + 64}};
    for (const auto& c : cases)
    {
        node.lightmapIndex = c.lightmapIndex;
        node.layer = c.layer;
        EXPECT_EQ(DeferredStencilReference(node, c.probeMode, table), c.reference) << c.lightmapIndex << " " << c.layer;
    }
}

// Shaders with and without a deferred pass, and nodes of several layers.
class DeferredSplitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Caps.Caps().hasDeferredShading = true;
        m_Deferred = MakeShader("Split/Deferred", true);
        m_Forward = MakeShader("Split/Forward", false);
    }
    void TearDown() override
    {
        for (Shader* shader : {m_Deferred, m_Forward})
            DestroyObjectImmediately(shader);
    }
    Shader* MakeShader(const char* name, bool deferredPass)
    {
        Shader* shader = CreateObject<Shader>();
        shader->SetName(name);
        SerializedShader& form = *shader->GetParsedForm();
        FillShaderFormWithPasses(form, name, 1, {});
        if (deferredPass)
            form.m_SubShaders[0].m_Passes[0].m_State.m_Tags.tags[gShaderTagLightMode] = PassLightModeTagIDs[kDeferredPassType];
        BuildRuntimeModel(*shader);
        return shader;
    }
    // An object of the shader on a node of the layer, receiving shadows or not, lightmapped or not.
    void Add(Shader* shader, int32_t layer, bool receives, uint16_t lightmapIndex, const Vector3f& center)
    {
        RenderNode node;
        node.layer = layer;
        node.lightmapIndex = lightmapIndex;
        node.rendererFlags = receives ? 1u << BaseRenderer::kReceiveShadowsShift : 0u;
        node.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
        m_Nodes.push_back(node);
        RenderLoopObject object{};
        object.shader = shader;
        object.nodeIndex = uint32_t(m_Nodes.size() - 1);
        object.subShader = -1;
        object.viewDepth = 5.0f;
        m_Loop.objects.push_back(object);
    }
    void Split(uint8_t shadowmaskMode, uint8_t mainLightMixedMode1, uint32_t excludedLayers)
    {
        m_Loop.forwardList = &m_Forward_;
        m_Scratch.shadowmaskMode = shadowmaskMode;
        m_Scratch.mainLightMixedMode1 = mainLightMixedMode1;
        m_Scratch.excludedLayers = excludedLayers;
        m_Scratch.shadowDistance = 40.0f;
        SplitDeferredObjects(m_Loop, m_Scratch, m_Nodes.data());
    }
    std::vector<uint32_t> ForwardNodes() const
    {
        std::vector<uint32_t> nodes;
        for (const RenderLoopObject& object : m_Forward_)
            nodes.push_back(object.nodeIndex);
        return nodes;
    }

    GraphicsCapsScope m_Caps;
    Shader* m_Deferred = nullptr;
    Shader* m_Forward = nullptr;
    std::vector<RenderNode> m_Nodes;
    DeferredRenderLoop m_Loop{kMemTempAlloc};
    DeferredRenderLoopScratch m_Scratch{kMemTempAlloc};
    dynamic_array<RenderLoopObject> m_Forward_{kMemTempAlloc};
};

// Objects without a deferred subshader go forward as they came (no subshader chosen), the
// receiver among them grows the bounds and marks the list; the deferred objects get their
// subshader and build the layer table from their layers the lights exclude.
TEST_F(DeferredSplitTest, ObjectsWithoutADeferredSubShaderGoForwardAndTheDeferredOnesBuildTheLayerTable)
{
    ASSERT_GE(m_Deferred->GetRuntimeShader()->GetDeferredSubShaderIndex(), 0);
    ASSERT_LT(m_Forward->GetRuntimeShader()->GetDeferredSubShaderIndex(), 0);
    Add(m_Deferred, 4, false, kNoLightmap, Vector3f(0, 0, 0));
    Add(m_Forward, 3, true, kNoLightmap, Vector3f(10, 0, 0));
    Add(m_Deferred, 6, false, kNoLightmap, Vector3f(0, 0, 0));
    Add(m_Forward, 1, false, kNoLightmap, Vector3f(0, 0, 0));
    Split(DeferredRenderLoopScratch::kShadowmaskNone, 0, (1u << 6) | (1u << 3));

    EXPECT_EQ(ForwardNodes(), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(m_Forward_[0].subShader, -1) << "the forward loop chooses its own";
    const std::vector<uint8_t> marks(m_Loop.forwardMarks.begin(), m_Loop.forwardMarks.end());
    EXPECT_EQ(marks, (std::vector<uint8_t>{0, 1, 0, 1}));
    EXPECT_EQ(m_Loop.objects[0].subShader, m_Deferred->GetRuntimeShader()->GetDeferredSubShaderIndex());
    EXPECT_TRUE(m_Loop.forwardListHasReceivers);
    ASSERT_TRUE(m_Loop.receiverBoundsGrown);
    EXPECT_EQ(m_Loop.receiverBounds.min, Vector3f(9.5f, -0.5f, -0.5f));
    EXPECT_EQ(m_Loop.receiverBounds.max, Vector3f(10.5f, 0.5f, 0.5f));
    // Used layers 4 and 6, of which the lights exclude 6.
    EXPECT_EQ(m_Loop.layerStencil.layerMask, 1u << 6);
    EXPECT_EQ(m_Loop.layerStencil.MaskOf(6), 8u);
    EXPECT_EQ(m_Loop.layerStencil.MaskOf(4), 0u);
}

// With shadowmask lights a device of four targets cannot write, lightmapped objects go forward;
// with a fifth target they stay. A mixed main light of mode 1 sends lightmapped objects forward.
TEST_F(DeferredSplitTest, LightmappedObjectsGoForwardUnderTheShadowmaskAndMixedLightRules)
{
    const struct
    {
        uint8_t shadowmaskMode;
        uint8_t mixedMode1;
        std::vector<uint32_t> forward;
    } cases[] = {{DeferredRenderLoopScratch::kShadowmaskUnsupported, 0, {1}},
                 {DeferredRenderLoopScratch::kShadowmaskTarget, 0, {}},
                 {DeferredRenderLoopScratch::kShadowmaskNone, 1, {1}},
                 {DeferredRenderLoopScratch::kShadowmaskNone, 0, {}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.shadowmaskMode) * 10 + c.mixedMode1);
        m_Nodes.clear();
        m_Loop.objects.clear();
        m_Forward_.clear();
        m_Loop.forwardListHasReceivers = false;
        Add(m_Deferred, 0, false, kNoLightmap, Vector3f(0, 0, 0));
        Add(m_Deferred, 0, true, 0, Vector3f(0, 0, 0));
        Split(c.shadowmaskMode, c.mixedMode1, 0);
        EXPECT_EQ(ForwardNodes(), c.forward);
        EXPECT_EQ(m_Loop.forwardListHasReceivers, !c.forward.empty());
    }
}
}

// A probe's box is drawn as a screen quad when it spans the near and far distances, as a cube
// marked in the stencil first when it lies between them, else as the cube alone.
TEST(DeferredReflectionProbes, ABoxSpanningBothPlanesIsAQuadOneBetweenThemIsMarked)
{
    const struct
    {
        float centreDepth;
        float halfDiagonal;
        DeferredProbeVolume volume;
    } cases[] = {{50.0f, 60.0f, kDeferredProbeAsQuad},   {20.0f, 5.0f, kDeferredProbeMarkedCube}, {0.0f, 5.0f, kDeferredProbeCube},
                 {98.0f, 5.0f, kDeferredProbeCube},      {0.2f, 0.05f, kDeferredProbeCube},       {200.0f, 5.0f, kDeferredProbeCube}};
    for (const auto& c : cases)
        EXPECT_EQ(ChooseDeferredProbeVolume(0.3f, 99.9f, c.centreDepth, c.halfDiagonal), c.volume) << c.centreDepth << " +- " << c.halfDiagonal;
}

// Directional lights and volumes crossing both clip planes are quads; a spot is its pyramid
// scaled by (range / c, range / c, range); a point light the icosphere when its screen rectangle
// is taller than a quarter of the viewport, else the icosahedron, at its position scaled by its
// range.
// The camera's visible probes in the reflections' order: lower importance first, then the larger
// box; probes the culling did not find visible stay out.
TEST(DeferredReflectionProbes, TheVisibleProbesGoByImportanceThenLargerBoxesFirst)
{
    CullResults results;
    const struct
    {
        int32_t importance;
        float halfSize;
        uint8_t visible;
    } probes[] = {{2, 5.0f, 1}, {1, 1.0f, 1}, {1, 3.0f, 1}, {0, 9.0f, 0}, {1, 2.0f, 1}};
    for (const auto& p : probes)
    {
        VisibleReflectionProbe& visible = results.visibleReflectionProbes.emplace_back();
        visible.data.importance = p.importance;
        visible.data.textureID = 7;
        visible.data.blendDistance = 0.5f;
        visible.bounds = AABB(Vector3f(0, 0, 0), Vector3f(p.halfSize, p.halfSize, p.halfSize));
        visible.visible = p.visible;
    }
    dynamic_array<DeferredReflectionProbe> out(kMemTempAlloc);
    CollectDeferredReflectionProbes(results, out);
    std::vector<std::pair<int32_t, float>> order;
    for (const DeferredReflectionProbe& probe : out)
    {
        order.emplace_back(probe.importance, probe.bounds.m_Extent.x);
        EXPECT_EQ(probe.texture, 7u);
        EXPECT_FLOAT_EQ(probe.blendDistance, 0.5f);
    }
    EXPECT_EQ(order, (std::vector<std::pair<int32_t, float>>{{1, 3.0f}, {1, 2.0f}, {1, 1.0f}, {2, 5.0f}}));
}

TEST(DeferredLightGeometry, QuadsPyramidsAndTheTwoSpheresByTheScreenRectangle)
{
    const Vector3f at(1.0f, 2.0f, 3.0f);
    TestLightRecord point(2, at, Vector3f(0.0f, 0.0f, 1.0f), 4.0f), spot(0, at, Vector3f(0.0f, 0.0f, 1.0f), 6.0f),
        sun(1, at, Vector3f(0.0f, 0.0f, 1.0f), 4.0f);
    const struct
    {
        const TestLightRecord* light;
        bool nearPlane, farPlane;
        float rectHeight;
        DeferredLightGeometry geometry;
    } cases[] = {{&sun, false, false, 0.1f, kLightGeometryQuad},        {&point, true, true, 0.1f, kLightGeometryQuad},
                 {&point, false, false, 0.5f, kLightGeometryIcosphere}, {&point, true, false, 0.1f, kLightGeometryIcosahedron},
                 {&point, false, false, 0.25f, kLightGeometryIcosahedron}, {&spot, false, true, 0.9f, kLightGeometryPyramid}};
    for (const auto& c : cases)
    {
        ActiveLight active;
        active.crossesNearPlane = c.nearPlane;
        active.crossesFarPlane = c.farPlane;
        active.screenRects[0] = Vector4f(0.0f, 0.0f, 0.5f, c.rectHeight);
        Matrix4x4f matrix;
        EXPECT_EQ(ChooseDeferredLightGeometry(active, *c.light->Get(), matrix), c.geometry) << c.rectHeight;
        if (c.geometry == kLightGeometryIcosphere || c.geometry == kLightGeometryIcosahedron)
        {
            EXPECT_EQ(matrix.MultiplyPoint3(Vector3f(1.0f, 0.0f, 0.0f)), at + Vector3f(4.0f, 0.0f, 0.0f));
            EXPECT_EQ(matrix.GetPosition(), at);
        }
        if (c.geometry == kLightGeometryPyramid)
        {
            const SharedLightData& data = *spot.Get();
            const float side = 6.0f / data.spotCotangent;
            const Vector3f corner = matrix.MultiplyPoint3(Vector3f(1.0f, 1.0f, 1.0f));
            const Vector3f expected = data.localToWorld.MultiplyPoint3(Vector3f(side, side, 6.0f));
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(corner[axis], expected[axis], 1e-4f) << axis;
        }
    }
}

// A light draws over G-buffer pixels (bit 7) away from the layers it leaves out; a mixed light of
// mode 1 over unlightmapped ambient-lit objects alone (bit 6); after marking its volume it also
// needs bit 4 and zeroes it.
TEST(DeferredLightGeometry, TheLightsStencilTestByItsMixingExcludedLayersAndMark)
{
    const struct
    {
        uint32_t excluded;
        bool mixedMode1, marked;
        uint32_t reference, readMask, writeMask;
        uint8_t op;
    } cases[] = {{0u, false, false, 0x80u, 0x80u, 0xFFu, 0},     {0x5u, false, false, 0x80u, 0x85u, 0xFFu, 0},
                 {0u, true, false, 0xC0u, 0xC0u, 0xFFu, 0},      {0x8u, false, true, 0x90u, 0x98u, 0x10u, 1},
                 {0x1u, true, true, 0xD0u, 0xD1u, 0x10u, 1}};
    for (const auto& c : cases)
    {
        GfxStencilState stencil;
        EXPECT_EQ(DeferredLightStencil(c.excluded, c.mixedMode1, c.marked, stencil), c.reference);
        EXPECT_EQ(stencil.readMask, c.readMask);
        EXPECT_EQ(stencil.writeMask, c.writeMask);
        EXPECT_EQ(stencil.front.stencilFunc, 3);
        EXPECT_EQ(stencil.back.stencilFunc, 3);
        EXPECT_EQ(stencil.front.stencilPass, c.op);
        EXPECT_EQ(stencil.back.stencilZFail, c.op);
    }
}

// Five lights each leaving out one layer: the first four layers get channels 3 to 0 and a light's
// mask is its left-out layer's bit; the fifth layer gets none, so its light tests no channel and
// lights that layer's objects too.
TEST(LightPrePassStencil, AFifthExcludedLayerGetsNoChannelAndIsLitByEveryLight)
{
    ActiveLights lights;
    for (int layer : {2, 4, 6, 8, 10})
        lights.lights.emplace_back().cullingMask = ~(1u << layer);
    lights.lights.emplace_back().cullingMask = 0u;
    LayerStencilTable channels;
    LightStencilChannels(lights, channels);
    EXPECT_EQ(channels.count, 5);
    const uint32_t expected[] = {8u, 4u, 2u, 1u, 0u};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(StencilBitsForExcludedLayers(lights.lights[i].cullingMask, channels), expected[i]) << i;
    EXPECT_EQ(channels.MaskOf(0), 0u) << "a layer no light leaves out";
}

// A pre-pass object marks bit 7, bit 6 when it has no baked light, and its layer's channel.
TEST(LightPrePassStencil, ObjectsMarkBitSevenTheirBakedLightAndTheirLayersChannel)
{
    LayerStencilTable channels;
    channels.Build((1u << 3) | (1u << 9));
    const struct
    {
        uint16_t lightmapIndex;
        int32_t probeMode;
        int32_t layer;
        uint32_t reference;
    } cases[] = {{0xFFFFu, 1, 3, 0xC8u}, {0xFFFEu, 0, 9, 0xC4u}, {0u, 0, 9, 0x84u}, {0xFFFFu, 4, 3, 0x88u}, {0xFFFFu, 1, 0, 0xC0u}};
    for (const auto& c : cases)
    {
        RenderNode node;
        node.lightmapIndex = c.lightmapIndex;
        node.layer = c.layer;
        EXPECT_EQ(PrePassStencilReference(node, c.probeMode, channels), c.reference) << c.lightmapIndex << " " << c.layer;
    }
}

// The snapshot's baked and realtime lightmaps become the bindings' two tables, in order, with its
// mode; no snapshot binds none.
TEST(DeferredLightmaps, TheSnapshotsTablesBecomeTheBindingsBakedThenRealtime)
{
    LightmapTextureIDs baked[2] = {{11, 12, 13}, {21, 22, 23}};
    LightmapTextureIDs realtime[1] = {{31, 32, 33}};
    SharedLightmapSettingsData settings(kMemTempAlloc);
    settings.m_LightmapsMode = 1;
    settings.m_BakedLightmaps = baked;
    settings.m_BakedLightmapCount = 2;
    settings.m_RealtimeLightmaps = realtime;
    settings.m_RealtimeLightmapCount = 1;
    dynamic_array<LightmapTextures> tables(kMemTempAlloc);
    const LightmapBindingData data = DeferredLightmapBindings(&settings, tables);
    settings.m_BakedLightmaps = settings.m_RealtimeLightmaps = nullptr;
    ASSERT_EQ(data.lightmapCount, 2);
    ASSERT_EQ(data.dynamicLightmapCount, 1);
    EXPECT_EQ(data.lightmaps[1].color, TextureID(21));
    EXPECT_EQ(data.lightmaps[1].direction, TextureID(22));
    EXPECT_EQ(data.lightmaps[0].shadowMask, TextureID(13));
    EXPECT_EQ(data.dynamicLightmaps[0].color, TextureID(31));
    EXPECT_EQ(data.lightmapsMode, 1);
    EXPECT_TRUE(data.directional);
    const LightmapBindingData none = DeferredLightmapBindings(nullptr, tables);
    EXPECT_EQ(none.lightmapCount, 0);
    EXPECT_EQ(none.lightmaps, nullptr);
}
