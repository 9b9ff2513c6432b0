// A pass's render state: values evaluated into the device descriptors with the device's ranges,
// the stencil faces chosen by cull mode, records per material state key (at most 64), and the
// properties a state reads, over the recording device.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tessik/SerializedPass.h"
#include "Runtime/Shaders/Tessik/ShaderState.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"

using Tessik::ShaderFloatValue;
using Tessik::ShaderState;

namespace
{
const GfxBlendTargetState kDefaultTarget;
const GfxStencilState kDefaultStencil;

int32_t StateProperty(const char* name)
{
    return FastPropertyName::Make(name);
}

ShaderState::StencilOpValues Op(float comp, float pass, float fail, float zFail)
{
    ShaderState::StencilOpValues block;
    block.comp = ShaderFloatValue(comp);
    block.pass = ShaderFloatValue(pass);
    block.fail = ShaderFloatValue(fail);
    block.zFail = ShaderFloatValue(zFail);
    return block;
}

class PassRenderStateTest : public ::testing::Test
{
protected:
    float Evaluated(ShaderFloatValue ShaderState::BlendValues::*field, float value, uint8_t GfxBlendTargetState::*out)
    {
        ShaderState state;
        state.GetValues().rtBlend[0].*field = ShaderFloatValue::Property(StateProperty("_Value"));
        m_Material.SetFloat(FastPropertyName(StateProperty("_Value")), 0, value);
        GfxBlendState blend;
        state.EvaluateBlendState(&m_Material, nullptr, blend);
        return blend.targets[0].*out;
    }

    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    ShaderPropertySheet m_Material{kMemShader};
    ShaderPropertySheet m_Global{kMemShader};
};
}

// Before evaluation every descriptor holds the device's defaults, and a new state's values give
// back exactly those but for its zero constants (no depth write, test 0, no culling).
TEST_F(PassRenderStateTest, AFreshStateEvaluatesToTheDefaultDescriptorsBytes)
{
    ShaderState state;
    GfxBlendState blend;
    state.EvaluateBlendState(nullptr, nullptr, blend);
    for (int t = 1; t < GfxBlendState::kTargetCount; ++t)
        EXPECT_EQ(memcmp(&blend.targets[t], &kDefaultTarget, sizeof(GfxBlendTargetState)), 0);
    EXPECT_EQ(blend.targets[0].writeMask, 0) << "colMask 0 masks every channel";
    GfxRasterState raster;
    state.EvaluateRasterState(nullptr, nullptr, raster);
    EXPECT_EQ(raster.cullMode, 0);
    EXPECT_EQ(raster.depthClip, 1);
    GfxStencilState stencil;
    state.EvaluateStencilState(nullptr, nullptr, raster, stencil);
    EXPECT_EQ(memcmp(&stencil, &kDefaultStencil, sizeof(stencil)), 0) << "all three blocks default: stencil off";
    const uint8_t expected[12] = {0, 255, 255, 0, 8, 0, 0, 0, 8, 0, 0, 0};
    EXPECT_EQ(memcmp(&stencil, expected, sizeof(expected)), 0);
}

// Factors clamp to 0-10, operations to 0-35 and the mask to 0-15, after truncation toward zero.
TEST_F(PassRenderStateTest, PropertyValuesAreTruncatedAndClampedIntoTheDeviceRanges)
{
    typedef ShaderState::BlendValues B;
    struct Case
    {
        ShaderFloatValue B::*field;
        uint8_t GfxBlendTargetState::*out;
        float value;
        int expected;
    };
    const Case cases[] = {
        {&B::srcBlend, &GfxBlendTargetState::srcBlend, 12.7f, 10},     {&B::srcBlend, &GfxBlendTargetState::srcBlend, -3.0f, 0},
        {&B::destBlend, &GfxBlendTargetState::dstBlend, 5.9f, 5},      {&B::srcBlendAlpha, &GfxBlendTargetState::srcBlendAlpha, 1e20f, 10},
        {&B::blendOp, &GfxBlendTargetState::blendOp, 40.0f, 35},       {&B::blendOpAlpha, &GfxBlendTargetState::blendOpAlpha, -0.9f, 0},
        {&B::colMask, &GfxBlendTargetState::writeMask, 255.0f, 15},     {&B::colMask, &GfxBlendTargetState::writeMask, 7.5f, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(int(Evaluated(c.field, c.value, c.out)), c.expected);
    }

    ShaderState state;
    state.GetValues().zClip = ShaderFloatValue::Property(StateProperty("_Clip"));
    for (auto [value, clip] : {std::pair{0.0f, 0}, {0.9f, 0}, {2.5f, 1}})
    {
        m_Material.SetFloat(FastPropertyName(StateProperty("_Clip")), 0, value);
        GfxRasterState raster;
        state.EvaluateRasterState(&m_Material, nullptr, raster);
        EXPECT_EQ(raster.depthClip, clip) << value;
    }
    // The depth bias keeps its full range; the masks their low 8 bits.
    state.GetValues().offsetUnits = ShaderFloatValue(-70000.0f);
    state.GetValues().stencilReadMask = ShaderFloatValue(0x1F0);
    GfxRasterState raster;
    state.EvaluateRasterState(nullptr, nullptr, raster);
    EXPECT_EQ(raster.depthBias, -70000);
    GfxStencilState stencil;
    state.EvaluateStencilState(nullptr, nullptr, raster, stencil);
    EXPECT_EQ(stencil.readMask, 0xF0);
}

// Without separate blending only target 0 is evaluated; targets 1 to 7 keep the defaults. The
// material sheet is read before the global one, and a property in neither is 0.
TEST_F(PassRenderStateTest, OnlyTargetZeroBlendsWithoutSeparateBlendingAndSheetsAreSearchedInOrder)
{
    ShaderState state;
    ShaderState::Values& v = state.GetValues();
    for (ShaderState::BlendValues& target : v.rtBlend)
    {
        target.srcBlend = ShaderFloatValue(1.0f);
        target.destBlend = ShaderFloatValue::Property(StateProperty("_Dst"));
        target.colMask = ShaderFloatValue(15.0f);
    }
    v.alphaToMask = ShaderFloatValue::Property(StateProperty("_Nowhere"));
    m_Global.SetFloat(FastPropertyName(StateProperty("_Dst")), 0, 3.0f);
    m_Material.SetFloat(FastPropertyName(StateProperty("_Dst")), 0, 10.0f);
    GfxBlendState blend;
    state.EvaluateBlendState(&m_Material, &m_Global, blend);
    EXPECT_EQ(blend.targets[0].srcBlend, 1);
    EXPECT_EQ(blend.targets[0].dstBlend, 10);
    for (int t = 1; t < GfxBlendState::kTargetCount; ++t)
        EXPECT_EQ(memcmp(&blend.targets[t], &kDefaultTarget, sizeof(GfxBlendTargetState)), 0) << t;
    EXPECT_EQ(blend.alphaToMask, 0);
    EXPECT_EQ(blend.separateMRTBlend, 0);

    state.EvaluateBlendState(nullptr, &m_Global, blend);
    EXPECT_EQ(blend.targets[0].dstBlend, 3) << "the global sheet serves what the material lacks";
    v.rtSeparateBlend = 1;
    state.EvaluateBlendState(&m_Material, &m_Global, blend);
    EXPECT_EQ(blend.separateMRTBlend, 1);
    for (int t = 0; t < GfxBlendState::kTargetCount; ++t)
        EXPECT_EQ(blend.targets[t].dstBlend, 10) << t;
}

// The face blocks by cull mode: a non-default two-sided block serves the faces that are drawn,
// the other face its own block; a default block leaves its face at comparison 8.
TEST_F(PassRenderStateTest, StencilFacesAreChosenByTheCullMode)
{
    const ShaderState::StencilOpValues both = Op(3, 1, 2, 4), front = Op(5, 2, 0, 0), back = Op(6, 3, 0, 0), none = Op(8, 0, 0, 0);
    struct Case
    {
        const char* what;
        ShaderState::StencilOpValues op, front, back;
        float cull;
        GfxStencilFaceState expectedFront, expectedBack;
        int enabled;
    };
    const Case cases[] = {
        {"cull off: both faces take the two-sided block", both, front, back, 0, {3, 1, 2, 4}, {3, 1, 2, 4}, 1},
        {"front culled: back faces take it", both, front, back, 1, {5, 2, 0, 0}, {3, 1, 2, 4}, 1},
        {"back culled: front faces take it", both, front, back, 2, {3, 1, 2, 4}, {6, 3, 0, 0}, 1},
        {"back culled, default back block", both, front, none, 2, {3, 1, 2, 4}, {8, 0, 0, 0}, 1},
        {"default two-sided block: the face blocks", none, front, back, 0, {5, 2, 0, 0}, {6, 3, 0, 0}, 1},
        {"every block default", none, none, none, 2, {8, 0, 0, 0}, {8, 0, 0, 0}, 0},
        {"out of range clamps", Op(12, 9, -1, 7.9f), none, none, 0, {8, 7, 0, 7}, {8, 7, 0, 7}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShaderState state;
        state.GetValues().stencilOp = c.op;
        state.GetValues().stencilOpFront = c.front;
        state.GetValues().stencilOpBack = c.back;
        state.GetValues().culling = ShaderFloatValue(c.cull);
        GfxRasterState raster;
        state.EvaluateRasterState(nullptr, nullptr, raster);
        GfxStencilState stencil;
        state.EvaluateStencilState(nullptr, nullptr, raster, stencil);
        EXPECT_EQ(memcmp(&stencil.front, &c.expectedFront, 4), 0);
        EXPECT_EQ(memcmp(&stencil.back, &c.expectedBack, 4), 0);
        EXPECT_EQ(stencil.stencilEnable, c.enabled);
    }
    ShaderState::StencilOpValues named = none;
    named.comp = ShaderFloatValue::Property(StateProperty("_StencilComp"));
    EXPECT_FALSE(ShaderState::IsDefaultStencilOp(named)) << "a named value is never the default";
}

// A stored state becomes the values (comparison first), the unit offset of a shadow caster goes,
// a named stencil reference joins the used properties, and the key-0 record holds the
// descriptors of the source's values.
TEST_F(PassRenderStateTest, AStoredStateFillsTheValuesAndItsKeyZeroRecord)
{
    SerializedShaderState stored;
    stored.rtBlend[0].srcBlend = SerializedShaderFloatValue(5.0f);
    stored.rtBlend[0].destBlend = SerializedShaderFloatValue(10.0f);
    stored.zTest = SerializedShaderFloatValue(8.0f);
    stored.zWrite = SerializedShaderFloatValue(0.0f);
    stored.culling = SerializedShaderFloatValue(0.0f);
    stored.zClip = SerializedShaderFloatValue(1.0f);
    stored.offsetFactor = SerializedShaderFloatValue(1.0f);
    stored.offsetUnits = SerializedShaderFloatValue(1.0f);
    stored.stencilOp.comp = SerializedShaderFloatValue(3.0f);
    stored.stencilOp.pass = SerializedShaderFloatValue(2.0f);
    stored.stencilOpFront.comp = stored.stencilOpBack.comp = SerializedShaderFloatValue(8.0f);
    stored.stencilRef.name = FastPropertyName(StateProperty("_Ref"));
    stored.gpuProgramID = 7;

    for (const char* lightMode : {"ShadowCaster", "ForwardBase"})
    {
        SCOPED_TRACE(lightMode);
        SerializedShaderState copy = stored;
        copy.m_Tags.tags[gShaderTagLightMode] = GetShaderTagID(lightMode);
        ShaderState state;
        std::vector<int32_t> used;
        state.InitFromSerialized(copy, used);
        const bool caster = strcmp(lightMode, "ShadowCaster") == 0;
        EXPECT_EQ(state.GetValues().offsetUnits.val, caster ? 0.0f : 1.0f);
        EXPECT_EQ(state.GetValues().offsetFactor.val, caster ? 0.0f : 1.0f);
        EXPECT_EQ(state.GetValues().stencilOp.comp.val, 3.0f);
        EXPECT_EQ(state.GetValues().stencilOp.pass.val, 2.0f);
        EXPECT_EQ(state.GetGpuProgramID(), 7);
        EXPECT_EQ(used, std::vector<int32_t>{StateProperty("_Ref")});
        ASSERT_EQ(state.GetStateRecords().size(), 1u);
        const Tessik::DeviceStates& record = state.GetStateRecords()[0];
        EXPECT_EQ(record.stateKey, 0);
        EXPECT_EQ(record.blend->sourceState.targets[0].srcBlend, 5);
        EXPECT_EQ(record.blend->sourceState.targets[0].dstBlend, 10);
        EXPECT_EQ(record.depth->sourceState.depthFunc, 8);
        EXPECT_EQ(record.depth->sourceState.depthWrite, 0);
        EXPECT_EQ(record.raster->sourceState.depthBias, caster ? 0 : 1);
        EXPECT_EQ(record.stencil->sourceState.stencilEnable, 1);
    }
    // A named offset stays even on a shadow caster.
    SerializedShaderState named = stored;
    named.m_Tags.tags[gShaderTagLightMode] = gShaderTagShadowCaster;
    named.offsetUnits.name = FastPropertyName(StateProperty("_Units"));
    ShaderState state;
    std::vector<int32_t> used;
    state.InitFromSerialized(named, used);
    EXPECT_EQ(state.GetValues().offsetFactor.val, 1.0f);
    EXPECT_EQ(state.GetValues().offsetUnits.nameID, StateProperty("_Units"));
}

// One record per key, made once; a second add answers false. Past 64 records a key adds none and
// a bind builds its objects then (the bind tests show that).
TEST_F(PassRenderStateTest, RecordsAreMadeOncePerKeyAndCappedAt64)
{
    ShaderState state;
    state.GetValues().zTest = ShaderFloatValue::Property(StateProperty("_ZTest"));
    m_Material.SetFloat(FastPropertyName(StateProperty("_ZTest")), 0, 3.0f);
    EXPECT_TRUE(state.AddStateObjects(5, &m_Material, &m_Global));
    m_Material.SetFloat(FastPropertyName(StateProperty("_ZTest")), 0, 6.0f);
    EXPECT_FALSE(state.AddStateObjects(5, &m_Material, &m_Global));
    ASSERT_EQ(state.GetStateRecords().size(), 1u);
    EXPECT_EQ(state.FindStateObjects(5)->depth->sourceState.depthFunc, 3) << "the first values made the record";
    EXPECT_EQ(state.FindStateObjects(6), nullptr);

    for (int32_t key = 100; state.GetStateRecords().size() < ShaderState::kMaxStateRecords; ++key)
        ASSERT_TRUE(state.AddStateObjects(key, &m_Material, &m_Global));
    EXPECT_FALSE(state.AddStateObjects(1000, &m_Material, &m_Global));
    EXPECT_EQ(state.GetStateRecords().size(), ShaderState::kMaxStateRecords);
    // Equal descriptors are one device object: 64 records of two distinct depth values.
    EXPECT_EQ(m_Device.GetStateObjectCount(), 5u);
}

// The properties a state reads: each once, fixed values and built-in names left out; one the
// shader does not declare marks the state; the shader's list gains what it lacks, no repeats.
TEST_F(PassRenderStateTest, CollectedPropertiesAndTheUndeclaredMark)
{
    ShaderPropertySheet defaults(kMemShader);
    defaults.SetFloat(FastPropertyName(StateProperty("_SrcBlend")), 0, 1.0f);
    defaults.SetFloat(FastPropertyName(StateProperty("_ZWrite")), 0, 1.0f);
    ShaderState state;
    ShaderState::Values& v = state.GetValues();
    v.rtBlend[0].srcBlend = ShaderFloatValue::Property(StateProperty("_SrcBlend"));
    v.rtBlend[0].destBlend = ShaderFloatValue::Property(StateProperty("_SrcBlend"));
    v.rtBlend[3].srcBlend = ShaderFloatValue::Property(StateProperty("_OnlyWithSeparateBlending"));
    v.zWrite = ShaderFloatValue::Property(StateProperty("_ZWrite"));
    v.culling = ShaderFloatValue::Property(kBuiltinVectorNameTag | 2);
    v.stencilRef = ShaderFloatValue::Property(StateProperty("_NotVisited"));

    dynamic_array<int32_t> shaderList(kMemTempAlloc);
    shaderList.push_back(StateProperty("_ZWrite"));
    state.CollectStateProperties(defaults, shaderList);
    EXPECT_FALSE(state.ReadsUndeclaredProperties());
    ASSERT_EQ(state.GetStateProperties().size(), 2u);
    EXPECT_EQ(state.GetStateProperties()[0], StateProperty("_SrcBlend"));
    EXPECT_EQ(state.GetStateProperties()[1], StateProperty("_ZWrite"));
    ASSERT_EQ(shaderList.size(), 2u);
    EXPECT_EQ(shaderList[1], StateProperty("_SrcBlend"));

    // A global property the shader does not declare (with separate blending target 3 counts).
    v.rtSeparateBlend = 1;
    state.CollectStateProperties(defaults, shaderList);
    EXPECT_TRUE(state.ReadsUndeclaredProperties());
    EXPECT_EQ(state.GetStateProperties().size(), 3u);
    EXPECT_EQ(shaderList.size(), 3u);
}
