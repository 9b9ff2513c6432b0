// Which passes a device keeps: pass types and flags from the tags, pruning of unsupported passes
// with their pass group, the subshader's derived mask and bytes, the blend-operation rules by
// capability, and the parts of model creation that decide what a pass is (deferred passes,
// lighting, the light-mode table, colour defaults).
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/ShaderState.h"
#include "Runtime/Shaders/Tests/ShaderModelFixture.h"

using Tessik::IntShader;
using Tessik::ShaderFloatValue;

namespace
{
class PassSupportTest : public ShaderModelTest
{
protected:
    PassSupportTest() { m_Device.SetCreatesRecordedPrograms(true); }
    void SetUp() override
    {
        ShaderModelTest::SetUp();
        m_Caps.Caps().npotRenderTextureSupport = 2;
    }
    static SerializedPass WithoutFragment(SerializedPass pass)
    {
        pass.m_ProgramMask &= ~(1u << kShaderStageFragment);
        pass.m_Programs[kShaderStageFragment].m_SubPrograms.clear();
        return pass;
    }
    static SerializedPass WithoutVertex(SerializedPass pass)
    {
        pass.m_ProgramMask &= ~(1u << kShaderStageVertex);
        pass.m_Programs[kShaderStageVertex].m_SubPrograms.clear();
        return pass;
    }
    static SerializedPass GrabPass(const char* name)
    {
        SerializedPass pass;
        pass.m_Type = kSerializedPassGrab;
        pass.m_Name = name;
        return pass;
    }
    const Tessik::SubShader& Only(Shader* shader)
    {
        EXPECT_EQ(shader->GetRuntimeShader()->GetSubShaders().size(), 1u);
        return *shader->GetRuntimeShader()->GetSubShaders()[0];
    }

    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
};
}

// Each of the fifteen light-mode names gives its index (any letter case), an unknown one 13,
// none 0; the flags come from the option tags' texts.
TEST_F(PassSupportTest, PassTypesAndFlagsComeFromTheTags)
{
    m_Caps.Caps().hasDeferredShading = true;
    const char* const names[] = {"Always", "Vertex", "VertexLM", "VertexLMRGBM", "ForwardBase", "ForwardAdd", "PrepassBase", "PrepassFinal",
                                 "ShadowCaster", "ShadowCollector", "Deferred", "Meta", "MotionVectors", "NeverExecuted", "SRPDefaultUnlit"};
    std::vector<SerializedPass> passes;
    for (const char* name : names)
        passes.push_back(Pass(name, {{"LightMode", name}}));
    passes.push_back(Pass("Unknown", {{"LightMode", "SomethingElse"}}));
    passes.push_back(Pass("Untagged", {{"RequireOptions", "a softVegetation b"}, {"PassFlags", "OnlyDirectional"}}));
    SerializedSubShader subShader;
    subShader.m_Passes = passes;
    SerializedShader form = Form("Test/PassTypes", {});
    form.m_SubShaders.push_back(subShader);
    const Tessik::SubShader& built = Only(Built(form));
    ASSERT_EQ(built.GetPassCount(), 17);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(built.GetPass(i)->GetState().GetPassType(), i) << names[i];
    EXPECT_EQ(built.GetPass(15)->GetState().GetPassType(), 13);
    EXPECT_EQ(built.GetPass(16)->GetState().GetPassType(), 0);
    EXPECT_EQ(built.GetPass(16)->GetFlags(), uint32_t(Tessik::Pass::kFlagSoftVegetation | Tessik::Pass::kFlagOnlyDirectional));
    EXPECT_EQ(built.GetPass(0)->GetFlags(), 0u);
    // Groups 0 to 5 are all present; the forward-add pass makes its byte.
    EXPECT_EQ(built.GetPassGroupMask(), 0x3Fu);
    EXPECT_TRUE(built.HasForwardAdd());
    EXPECT_EQ(built.GetPerLightGroups(), 1);
}

// The pruning rules, each case a subshader of its own (the last one a usable subshader, so the
// shader survives): what stays, and the console lines.
TEST_F(PassSupportTest, UnsupportedPassesGoWithTheirGroupOrTakeTheSubShader)
{
    m_Caps.Caps().hasBlendLogicOps = false;
    SerializedPass logicalBlend = Pass("Logical");
    logicalBlend.m_State.rtBlend[0].blendOp = SerializedShaderFloatValue(7.0f);
    SerializedPass neverExecuted = WithoutFragment(Pass("Never", {{"LightMode", "NeverExecuted"}}));
    struct Case
    {
        const char* what;
        SerializedSubShader subShader;
        int passesLeft;  // -1: the subshader is removed
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"forward base and add go together",
         SubShader({Pass("Base", {{"LightMode", "ForwardBase"}}), WithoutFragment(Pass("Add", {{"LightMode", "ForwardAdd"}}))}),
         -1,
         {"WARNING: Shader ", "Unsupported: 'Test/Prune' - Pass 'Add' has no fragment shader\n", "WARNING: Shader ",
          "Unsupported: 'Test/Prune' - All passes removed\n"}},
        {"the rest of the subshader stays", SubShader({WithoutFragment(Pass("Caster", {{"LightMode", "ShadowCaster"}})), Pass("Always")}),
         1, {"WARNING: Shader ", "Unsupported: 'Test/Prune' - Pass 'Caster' has no fragment shader\n"}},
        {"an untagged pass the blend refuses takes the subshader silently", SubShader({Pass("Fine"), logicalBlend}), -1, {}},
        {"a vertex-lit pass takes it too", SubShader({WithoutVertex(Pass("V", {{"LightMode", "Vertex"}})), Pass("Fine")}), -1,
         {"WARNING: Shader ", "Unsupported: 'Test/Prune' - Pass 'V' has no vertex shader\n"}},
        {"a never-executed pass needs no programs", SubShader({neverExecuted}), 1, {}},
        {"a lone grab pass is not enough", SubShader({GrabPass("Grab")}), -1,
         {"WARNING: Shader ", "Unsupported: 'Test/Prune' - All passes removed\n"}},
        {"a grab pass beside a normal one stays", SubShader({GrabPass("Grab"), Pass("Draw")}), 2, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SerializedShader form = Form("Test/Prune", {});
        form.m_SubShaders.push_back(c.subShader);
        form.m_SubShaders.push_back(SubShader({Pass("Keeper")}));
        LogCapture log;
        Shader* shader = Built(form);
        const IntShader& model = *shader->GetRuntimeShader();
        ASSERT_EQ(model.GetSubShaders().size(), c.passesLeft < 0 ? 1u : 2u);
        if (c.passesLeft >= 0)
        {
            EXPECT_EQ(model.GetSubShaders()[0]->GetPassCount(), c.passesLeft);
        }
        std::vector<std::string> lines;
        for (const LogCapture::Line& line : log.Lines())
            lines.push_back(line.text);
        EXPECT_EQ(lines, c.lines);
    }
}

// Only "ALWAYS" passes stand for the vertex-lit and forward groups (mask 5) without making the
// subshader a per-light one; a queue name with an offset, and one that names nothing.
TEST_F(PassSupportTest, TheAlwaysMaskAndTheSubShadersOwnQueue)
{
    const Tessik::SubShader& always =
        Only(Built(Form("Test/Always", {SubShader({Pass("A"), Pass("B")}, {{"Queue", "Transparent+1"}, {"ForceNoShadowCasting", "True"}})})));
    EXPECT_EQ(always.GetPassGroupMask(), 5u);
    EXPECT_EQ(always.GetPerLightGroups(), 0);
    EXPECT_EQ(always.GetRenderQueue(), 3001);
    EXPECT_FALSE(always.CastsShadows());
    EXPECT_EQ(always.GetShadowCasterPassIndex(), -1);

    LogCapture log;
    Shader* shader = Built(Form("Test/NoQueue", {SubShader({Pass("A")}, {{"Queue", "Somewhere"}})}));
    EXPECT_EQ(Only(shader).GetRenderQueue(), -1);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Shader Test/NoQueue uses undefined Queue: 'Somewhere'");
    EXPECT_EQ(log.Entries()[0].instanceID, shader->GetInstanceID());
}

// The blend operations a device must offer, from the key-0 record's descriptor.
TEST_F(PassSupportTest, BlendOperationsNeedTheirCapabilities)
{
    struct Case
    {
        const char* what;
        float colour, alpha;
        bool separate, minMax, logical, advanced, independent;
        bool supported;
    };
    const Case cases[] = {
        {"add", 0, 0, false, false, false, false, false, true},
        {"max without min/max", 4, 0, false, false, false, false, false, false},
        {"min alpha with min/max", 0, 3, false, true, false, false, false, true},
        {"logical without the flag", 5, 5, false, true, false, true, true, false},
        {"logical with it", 20, 0, false, false, true, false, false, true},
        {"advanced with equal alpha", 22, 22, false, false, false, true, false, true},
        {"advanced with another alpha", 22, 0, false, false, false, true, false, false},
        {"advanced without the flag", 30, 30, false, false, false, false, false, false},
        {"advanced alpha under another colour", 0, 25, false, true, true, true, true, false},
        {"separate blending without independent targets", 0, 0, true, true, true, true, false, false},
        {"separate blending with them", 0, 0, true, false, false, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Caps.Caps().hasBlendMinMax = c.minMax;
        m_Caps.Caps().hasBlendLogicOps = c.logical;
        m_Caps.Caps().hasBlendAdvanced = c.advanced;
        m_Caps.Caps().hasIndependentBlend = c.independent;
        Tessik::ShaderState state;
        state.GetValues().rtSeparateBlend = c.separate ? 1 : 0;
        state.GetValues().rtBlend[0].blendOp = ShaderFloatValue(c.colour);
        state.GetValues().rtBlend[0].blendOpAlpha = ShaderFloatValue(c.alpha);
        ASSERT_TRUE(state.AddStateObjects(0, nullptr, nullptr));
        EXPECT_EQ(state.IsBlendSupported(), c.supported);
    }
}

// Creation: a deferred pass without deferred shading is left out; "lighting" without a light
// mode makes a vertex-lit pass; the light-mode table keeps the first pass of each value; colour
// defaults take the gamma mark unless flagged linear only.
TEST_F(PassSupportTest, CreationDecidesWhatEachPassIs)
{
    m_Caps.Caps().hasDeferredShading = false;
    SerializedPass lit = Pass("Lit");
    lit.m_State.lighting = true;
    const Tessik::SubShader& built =
        Only(Built(Form("Test/Creation", {SubShader({Pass("G", {{"LightMode", "Deferred"}}), Pass("A1", {{"LightMode", "A"}}), Pass("None"),
                                                     Pass("A2", {{"LightMode", "A"}}), lit})})));
    ASSERT_EQ(built.GetPassCount(), 4);
    EXPECT_EQ(built.GetPass(0)->GetName(), "A1");
    EXPECT_EQ(built.FindPassWithLightMode(GetShaderTagID("A")), 0);
    EXPECT_EQ(built.FindPassWithLightMode(GetShaderTagID("SRPDefaultUnlit")), 1) << "an untagged pass answers the default value";
    EXPECT_EQ(built.GetPass(3)->GetState().GetPassType(), 1);
    EXPECT_EQ(built.FindPassWithLightMode(gShaderTagVertex), 3);

    SerializedShader colours = Form("Test/Colours", {SubShader({Pass("P")})});
    for (auto [name, flags] : {std::pair{"_Plain", 0}, {"_Linear", 0x10}, {"_Both", 0x30}})
    {
        SerializedProperty property;
        property.m_Name = name;
        property.m_Type = kSerializedPropertyColor;
        property.m_Flags = flags;
        colours.m_PropInfo.m_Props.push_back(property);
    }
    const ShaderPropertySheet& sheet = *Built(colours)->GetRuntimeShader()->GetDefaultProperties();
    for (auto [name, marked] : {std::pair{"_Plain", true}, {"_Linear", false}, {"_Both", true}})
        EXPECT_EQ(sheet.IsGammaMarked(sheet.FindVectorIndex(FastPropertyName(FastPropertyName::Make(name)))), marked) << name;
}

// A material's state key comes from the values of the properties the passes' states read: equal
// values, equal keys; a changed one, another key; none read, 0. Preparing a key gives every pass
// its record. The values hash tells passes and keyword sets apart.
TEST_F(PassSupportTest, StateKeysComeFromTheStatePropertiesValues)
{
    SerializedPass named = Pass("Named");
    named.m_State.zTest.name = FastPropertyName(FastPropertyName::Make("_ZTest"));
    named.m_State.rtBlend[0].srcBlend.name = FastPropertyName(FastPropertyName::Make("_SrcBlend"));
    Shader* shader = Built(Form("Test/Keyed", {SubShader({named, Pass("Plain")})}));
    IntShader& model = *shader->GetRuntimeShader();
    ASSERT_EQ(model.GetStatePropertyIds().size(), 2u);

    ShaderPropertySheet a(kMemShader), b(kMemShader), global(kMemShader);
    for (ShaderPropertySheet* sheet : {&a, &b})
    {
        sheet->SetFloat(FastPropertyName(FastPropertyName::Make("_ZTest")), 0, 4.0f);
        sheet->SetFloat(FastPropertyName(FastPropertyName::Make("_SrcBlend")), 0, 5.0f);
    }
    const uint32_t key = model.ComputeStateHash(&a, &global);
    EXPECT_NE(key, 0u);
    EXPECT_EQ(model.ComputeStateHash(&b, &global), key);
    b.SetFloat(FastPropertyName(FastPropertyName::Make("_SrcBlend")), 0, 1.0f);
    EXPECT_NE(model.ComputeStateHash(&b, &global), key);
    EXPECT_EQ(Built(Form("Test/Unkeyed", {SubShader({Pass("P")})}))->GetRuntimeShader()->ComputeStateHash(&a, &global), 0u);

    model.PrepareStateObjects(int32_t(key), &a, &global);
    const Tessik::SubShader& subShader = *model.GetSubShaders()[0];
    for (int p = 0; p < subShader.GetPassCount(); ++p)
    {
        const Tessik::DeviceStates* record = subShader.GetPass(p)->GetState().FindStateObjects(int32_t(key));
        ASSERT_NE(record, nullptr) << p;
        if (p == 0)
        {
            EXPECT_EQ(record->depth->sourceState.depthFunc, 4);
        }
    }

    ShaderKeywordSet keywords;
    Tessik::Pass& first = *subShader.GetPass(0);
    const uint32_t values = first.ComputeValuesHash(keywords, a);
    EXPECT_EQ(first.ComputeValuesHash(keywords, a), values);
    EXPECT_NE(subShader.GetPass(1)->ComputeValuesHash(keywords, a), values);
    keywords.Enable(3);
    EXPECT_NE(first.ComputeValuesHash(keywords, a), values);
}
