// Binding a pass for a draw over the recording device: the calls it makes and their order, the
// parameter bytes per slot, the record a state key selects, overrides, refused variants retried
// and removed across stages, the error shader's pass as the last resort, the main-thread branch,
// the streams a device that records values is handed, and failed keys merged from two threads.
// Over the null device: the stages a bound pass leaves active, which immediate mode asks for.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Program.h"
#include "Runtime/Shaders/Tessik/SerializedSubProgram.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"
#include "Runtime/Shaders/Tests/ShaderModelFixture.h"

typedef Tessik::Pass RuntimePass;
using Tessik::Program;
using Tessik::ShaderFloatValue;
using Tessik::SubProgram;
using Tessik::SubProgramSet;

namespace
{
constexpr int kBindingKeyword = 60;

int32_t BindingProperty(const char* name)
{
    return FastPropertyName::Make(name);
}

ShaderKeywordSet BindingKeywords(std::initializer_list<int> keywords)
{
    ShaderKeywordSet set;
    for (int k : keywords)
        set.Enable(k);
    return set;
}

struct VariantSpec
{
    ShaderKeywordSet keywords;
    std::string code;
};

// A stage program of variants whose code names them, so the device can refuse one by its code.
Program* MakeProgram(int stage, std::initializer_list<VariantSpec> variants)
{
    Program* program = ZELKO_NEW(Program, kMemShader)(kMemShader, int(variants.size()), stage);
    program->SetGpuProgramID(0);
    for (const VariantSpec& v : variants)
        program->AddSubProgram(ZELKO_NEW(SubProgram, kMemShader)(v.keywords, 0, reinterpret_cast<const uint8_t*>(v.code.data()), v.code.size(),
                                                                 "Test/Bind", nullptr, 0));
    return program;
}

// A variant made from a stored subprogram: vertex inputs and one float4 value.
SubProgram* StoredVariant(int32_t sourceMap, const char* valueName)
{
    SerializedSubProgram stored;
    stored.m_Channels.m_SourceMap = sourceMap;
    VectorParameter value;
    value.m_Name = valueName;
    value.m_Dim = 4;
    stored.m_VectorParams.push_back(value);
    return SubProgram::CreateFromSerialized(stored, nullptr, nullptr);
}

void Attach(RuntimePass& pass, int stage, Program* program)
{
    pass.GetState().SetProgram(stage, program);
    program->Release();
}

std::vector<std::string> CallNames(const RecordingGfxDevice& device)
{
    std::vector<std::string> names;
    for (const RecordingGfxDevice::Call& call : device.GetCalls())
        names.push_back(call.name);
    return names;
}

// Binds with setShadersMainThread recorded instead of refused: a device that is not threadable.
class MainThreadDevice : public RecordingGfxDevice
{
public:
    MainThreadDevice() { m_IsThreadable = false; }
    void SetShadersMainThread(const GfxShaderSet& shaders, const ShaderPropertySheet* material, const ShaderPropertySheet* global) override
    {
        lastSet = shaders;
        lastMaterial = material;
        lastGlobal = global;
        Record("SetShadersMainThread");
    }
    GfxShaderSet lastSet;
    const ShaderPropertySheet* lastMaterial = nullptr;
    const ShaderPropertySheet* lastGlobal = nullptr;
};

class PassBindingTest : public ShaderModelTest
{
protected:
    // A renderer that asks its programs whether they run (the null one takes every program).
    PassBindingTest()
    {
        m_Device.SetCreatesRecordedPrograms(true);
        m_Device.SetRendererForTests(kGfxRendererOpenGLES3x);
    }
    void TearDown() override
    {
        // Binds that fell back queued their shaders: no later test meets the entries.
        Shader::ProcessQueuedShaders();
        for (RuntimePass* pass : m_Passes)
            pass->Release();
        ShaderModelTest::TearDown();
    }
    RuntimePass& NewPass(RuntimePass::Kind kind = RuntimePass::kKindNormal)
    {
        m_Passes.push_back(ZELKO_NEW(RuntimePass, kMemShader)(kind, 0));
        return *m_Passes.back();
    }
    // A pass of the shader's own model whose programs the test replaces.
    RuntimePass& PassOf(Shader* shader) { return *shader->GetRuntimeShader()->GetSubShaders()[0]->GetPass(0); }
    const SubProgram* ErrorSubProgram(int stage)
    {
        return Shader::GetErrorRuntimeShader()->GetSubShaders()[0]->GetPass(0)->GetState().GetProgram(stage)->GetSubProgram(0);
    }
    int Bind(RuntimePass& pass, int32_t key, SubProgramSet* out, Shader* shader = nullptr, const RenderStateOverride* stateOverride = nullptr)
    {
        return pass.BindForDraw(key, &m_Material, m_Context, shader, nullptr, out, stateOverride);
    }
    int CountCreatedCode(char first)
    {
        int count = 0;
        for (const RecordingGfxDevice::Call& call : m_Device.FindCalls("CreateGpuProgram"))
            count += call.args.size() > 3 && call.args[3] == first ? 1 : 0;
        return count;
    }

    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    ShaderContext m_Context;
    ShaderPropertySheet m_Material{kMemShader};
    std::vector<RuntimePass*> m_Passes;
};
}

// A vertex and fragment pass: one batch, one program call with both stages' bytes written from
// the material then the global sheet into one buffer, the four state calls in order, the input
// mask as the answer; with the context's flag byte 0 only the reference reaches the device.
TEST_F(PassBindingTest, AVertexAndFragmentPassBindsCallByCall)
{
    RuntimePass& pass = NewPass();
    SubProgram* vertex = StoredVariant(0x13, "_Color");
    SubProgram* fragment = StoredVariant(0, "_Tint");
    Program* vp = ZELKO_NEW(Program, kMemShader)(kMemShader, 1, 1);
    vp->AddSubProgram(vertex);
    Program* fp = ZELKO_NEW(Program, kMemShader)(kMemShader, 1, 2);
    fp->AddSubProgram(fragment);
    Attach(pass, 1, vp);
    Attach(pass, 2, fp);
    pass.GetState().GetValues().stencilRef = ShaderFloatValue::Property(BindingProperty("_Ref"));
    m_Material.SetVector(FastPropertyName(BindingProperty("_Color")), Vector4f(0.2f, 0.4f, 0.6f, 1.0f), 0);
    m_Material.SetFloat(FastPropertyName(BindingProperty("_Ref")), 0, 3.7f);
    m_Context.m_Properties.SetVector(FastPropertyName(BindingProperty("_Tint")), Vector4f(1, 0.5f, 0.25f, 1), 0);
    m_Context.m_Properties.SetVector(FastPropertyName(BindingProperty("_Color")), Vector4f(9, 9, 9, 9), 0);
    ASSERT_TRUE(pass.GetState().AddStateObjects(0, &m_Context.m_Properties, &m_Context.m_Properties));

    SubProgramSet out;
    Bind(pass, 0, &out);
    m_Device.ClearCalls();
    m_Device.SetBuiltinTransformResendMask(7);
    const int batches = m_Device.GetFrameStats().batches;
    EXPECT_EQ(Bind(pass, 0, &out), 0x13);
    EXPECT_EQ(m_Device.GetFrameStats().batches, batches + 1);
    EXPECT_EQ(m_Device.GetBuiltinTransformResendMask(), 0u);
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(out.subPrograms[s], s == 1 ? vertex : (s == 2 ? fragment : nullptr)) << s;
    EXPECT_EQ(CallNames(m_Device),
              (std::vector<std::string>{"SetShadersThreadable", "SetBlendState", "SetDepthState", "SetRasterState", "SetStencilState"}));
    EXPECT_EQ(m_Device.FindCalls("SetStencilState").at(0).args, "1, 3");

    for (int s : {1, 2})
    {
        SCOPED_TRACE(s);
        dynamic_array<uint8_t> expected(kMemTempAlloc);
        out.subPrograms[s]->GetParameters().WriteShaderState(&m_Material, &m_Context.m_Properties, expected, 0, nullptr, nullptr);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(m_Device.GetLastShaderStream(s), std::vector<uint8_t>(expected.begin(), expected.end()));
        EXPECT_EQ(m_Device.GetLastShaderSet().programs[s], out.subPrograms[s]->GetGpuProgram());
        EXPECT_EQ(m_Device.GetLastShaderSet().params[s], &out.subPrograms[s]->GetParameters());
    }
    EXPECT_EQ(m_Device.FindCalls("SetShadersThreadable").at(0).args,
              "1:" + std::to_string(m_Device.GetLastShaderStream(1).size()) + ", 2:" + std::to_string(m_Device.GetLastShaderStream(2).size()));

    m_Context.m_ApplyStencilState = 0;
    m_Device.ClearCalls();
    Bind(pass, 0, nullptr);
    EXPECT_EQ(m_Device.CountCalls("SetStencilState"), 0);
    EXPECT_EQ(m_Device.FindCalls("SetStencilRef").at(0).args, "3");
}

namespace
{
// A recording device that says it records the values of the stages in its mask.
class ValueRecordingDevice : public RecordingGfxDevice
{
public:
    uint32_t GetRecordedValueStages() const override { return recordedStages; }
    uint32_t recordedStages = 0;
};
}

// A device that records values reads only its recorded stages' streams: a full bind writes those
// (the same bytes as a plain write) and hands the other stages' programs with no bytes, and the
// applied record names those stages; a device that records nothing gets every stage's stream.
TEST_F(PassBindingTest, AFullBindWritesTheStreamsOfTheStagesADeviceKeeps)
{
    RuntimePass& pass = NewPass();
    Program* vp = ZELKO_NEW(Program, kMemShader)(kMemShader, 1, 1);
    vp->AddSubProgram(StoredVariant(0x13, "_Color"));
    Program* fp = ZELKO_NEW(Program, kMemShader)(kMemShader, 1, 2);
    fp->AddSubProgram(StoredVariant(0, "_Tint"));
    Attach(pass, 1, vp);
    Attach(pass, 2, fp);
    m_Material.SetVector(FastPropertyName(BindingProperty("_Color")), Vector4f(0.2f, 0.4f, 0.6f, 1.0f), 0);
    m_Context.m_Properties.SetVector(FastPropertyName(BindingProperty("_Tint")), Vector4f(1, 0.5f, 0.25f, 1), 0);
    ASSERT_TRUE(pass.GetState().AddStateObjects(0, &m_Context.m_Properties, &m_Context.m_Properties));
    // The programs are made on the fixture's device, which also destroys them.
    SubProgramSet chosen;
    Bind(pass, 0, &chosen);

    const uint32_t kVertex = 1u << 1, kFragment = 1u << 2;
    for (uint32_t recorded : {0u, kVertex, kFragment, kVertex | kFragment})
    {
        SCOPED_TRACE(recorded);
        ValueRecordingDevice device;
        device.SetRendererForTests(kGfxRendererOpenGLES3x);
        device.recordedStages = recorded;
        SetGfxDevice(&device);
        Tessik::AppliedPass applied;
        SubProgramSet out;
        const int answer = pass.BindForDraw(0, &m_Material, m_Context, nullptr, nullptr, &out, nullptr, &applied);
        SetGfxDevice(&m_Device);

        EXPECT_EQ(answer, 0x13);
        EXPECT_EQ(applied.streamStages, recorded);
        EXPECT_EQ(applied.valid, recorded != 0);
        std::string sizes;
        for (int s : {1, 2})
        {
            SCOPED_TRACE(s);
            EXPECT_EQ(out.subPrograms[s], chosen.subPrograms[s]);
            EXPECT_EQ(device.GetLastShaderSet().programs[s], chosen.subPrograms[s]->GetGpuProgram());
            EXPECT_EQ(device.GetLastShaderSet().params[s], &chosen.subPrograms[s]->GetParameters());
            dynamic_array<uint8_t> expected(kMemTempAlloc);
            const bool streamed = recorded == 0 || ((recorded >> s) & 1u) != 0;
            if (streamed)
                chosen.subPrograms[s]->GetParameters().WriteShaderState(&m_Material, &m_Context.m_Properties, expected, 0, nullptr, nullptr);
            ASSERT_EQ(streamed, !expected.empty());
            EXPECT_EQ(device.GetLastShaderStream(s), std::vector<uint8_t>(expected.begin(), expected.end()));
            sizes += (sizes.empty() ? "" : ", ") + std::to_string(s) + ":" + std::to_string(expected.size());
        }
        EXPECT_EQ(device.FindCalls("SetShadersThreadable").at(0).args, sizes);
    }
}

// The material's key selects its record; a key without one the key-0 record; a state reading an
// undeclared property, or a key past the 64 records, builds objects from the sheets of the bind.
// An override replaces the objects of its mask's bits only.
TEST_F(PassBindingTest, StateKeysSelectRecordsAndOverridesReplaceByMask)
{
    RuntimePass& pass = NewPass();
    Attach(pass, 1, MakeProgram(1, {{BindingKeywords({}), "v"}}));
    Attach(pass, 2, MakeProgram(2, {{BindingKeywords({}), "f"}}));
    Tessik::ShaderState& state = pass.GetState();
    state.GetValues().zTest = ShaderFloatValue::Property(BindingProperty("_ZTest"));
    m_Context.m_Properties.SetFloat(FastPropertyName(BindingProperty("_ZTest")), 0, 6.0f);
    ASSERT_TRUE(state.AddStateObjects(0, &m_Context.m_Properties, &m_Context.m_Properties));
    m_Material.SetFloat(FastPropertyName(BindingProperty("_ZTest")), 0, 3.0f);
    ASSERT_TRUE(state.AddStateObjects(9, &m_Material, &m_Context.m_Properties));
    m_Material.SetFloat(FastPropertyName(BindingProperty("_ZTest")), 0, 5.0f);

    auto boundDepthFunc = [&](int32_t key) {
        Bind(pass, key, nullptr);
        return int(m_Device.GetLastDepthState()->sourceState.depthFunc);
    };
    EXPECT_EQ(boundDepthFunc(9), 3) << "the record made for the key";
    EXPECT_EQ(boundDepthFunc(4), 6) << "no record: the one made at load";
    for (int32_t key = 100; state.GetStateRecords().size() < Tessik::ShaderState::kMaxStateRecords; ++key)
        state.AddStateObjects(key, &m_Material, &m_Context.m_Properties);
    EXPECT_EQ(boundDepthFunc(999), 5) << "past the cap: built now";
    EXPECT_EQ(boundDepthFunc(9), 3);

    ShaderPropertySheet defaults(kMemShader);
    dynamic_array<int32_t> shaderList(kMemTempAlloc);
    state.CollectStateProperties(defaults, shaderList);
    ASSERT_TRUE(state.ReadsUndeclaredProperties());
    EXPECT_EQ(boundDepthFunc(9), 5) << "an undeclared property: the key is ignored";

    GfxBlendState additive;
    additive.targets[0].dstBlend = 1;
    GfxRasterState noCull;
    noCull.cullMode = 0;
    GfxDepthState never;
    never.depthFunc = 1;
    RenderStateOverride stateOverride;
    stateOverride.blendState = m_Device.CreateBlendState(additive);
    stateOverride.rasterState = m_Device.CreateRasterState(noCull);
    stateOverride.depthState = m_Device.CreateDepthState(never);
    stateOverride.stencilRef = 77;
    stateOverride.mask = RenderStateOverride::kBlend | RenderStateOverride::kRaster;
    m_Device.ClearCalls();
    Bind(pass, 9, nullptr, nullptr, &stateOverride);
    EXPECT_EQ(m_Device.GetLastBlendState(), stateOverride.blendState);
    EXPECT_EQ(m_Device.GetLastRasterState(), stateOverride.rasterState);
    EXPECT_EQ(m_Device.GetLastDepthState()->sourceState.depthFunc, 5);
    EXPECT_EQ(m_Device.FindCalls("SetStencilState").at(0).args, "1, 0");
    stateOverride.mask = RenderStateOverride::kStencil;
    m_Device.ClearCalls();
    Bind(pass, 9, nullptr, nullptr, &stateOverride);
    EXPECT_EQ(m_Device.FindCalls("SetStencilState").at(0).args, "0, 77") << "the override's null stencil object and its reference";
}

// A refused fragment variant: both stages record the request and the variant's set, the variants
// of that set go from both, and the next best pair is bound without queueing the shader. When
// every fragment variant is refused the state is invalid, the error shader's pass is bound, and
// the recheck replaces the shader by the error model.
TEST_F(PassBindingTest, RefusedVariantsAreRemovedAcrossStagesUntilTheErrorShaderTakesOver)
{
    m_Device.MarkProgramCodeUnsupported("fA");
    Shader* shader = Built(Form("Test/Bound", {SubShader({Pass("P")})}));
    RuntimePass& pass = PassOf(shader);
    Attach(pass, 1, MakeProgram(1, {{BindingKeywords({}), "v0"}, {BindingKeywords({kBindingKeyword}), "vA"}}));
    Attach(pass, 2, MakeProgram(2, {{BindingKeywords({}), "f0"}, {BindingKeywords({kBindingKeyword}), "fA"}}));
    m_Context.m_Keywords = BindingKeywords({kBindingKeyword});

    SubProgramSet out;
    Bind(pass, 0, &out, shader);
    Program* vertex = pass.GetState().GetProgram(1);
    Program* fragment = pass.GetState().GetProgram(2);
    ASSERT_EQ(vertex->GetSubProgramCount(), 1u);
    ASSERT_EQ(fragment->GetSubProgramCount(), 1u);
    EXPECT_EQ(out.subPrograms[1], vertex->GetSubProgram(0));
    EXPECT_EQ(out.subPrograms[2], fragment->GetSubProgram(0));
    EXPECT_TRUE(out.subPrograms[1]->GetKeywords() == BindingKeywords({}));
    EXPECT_FALSE(pass.GetState().IsInvalid());
    Shader::ProcessQueuedShaders();
    EXPECT_NE(shader->GetRuntimeShader(), Shader::GetErrorRuntimeShader());

    m_Device.MarkProgramCodeUnsupported("g0");
    m_Device.MarkProgramCodeUnsupported("gA");
    Attach(pass, 2, MakeProgram(2, {{BindingKeywords({}), "g0"}, {BindingKeywords({kBindingKeyword}), "gA"}}));
    Bind(pass, 0, &out, shader);
    EXPECT_EQ(pass.GetState().GetProgram(2)->GetSubProgramCount(), 0u);
    EXPECT_TRUE(pass.GetState().IsInvalid());
    EXPECT_EQ(out.subPrograms[1], ErrorSubProgram(1));
    EXPECT_EQ(out.subPrograms[2], ErrorSubProgram(2));
    Shader::ProcessQueuedShaders();
    EXPECT_EQ(shader->GetRuntimeShader(), Shader::GetErrorRuntimeShader());
}

// A pass bound again for the same keywords takes what its programs answer now: a request of
// other keywords, a removed variant and a replaced program each change the fragment variant.
TEST_F(PassBindingTest, ARepeatedSelectionFollowsItsPrograms)
{
    struct Case
    {
        const char* name;
        std::function<void(RuntimePass&)> change;
        ShaderKeywordSet request;
        ShaderKeywordSet chosen;
    };
    const Case cases[] = {
        {"unchanged", [](RuntimePass&) {}, BindingKeywords({kBindingKeyword}), BindingKeywords({kBindingKeyword})},
        {"other keywords", [](RuntimePass&) {}, BindingKeywords({}), BindingKeywords({})},
        {"variant removed",
         [](RuntimePass& pass) {
             dynamic_array<ShaderKeywordSet> removed(kMemTempAlloc);
             removed.push_back(BindingKeywords({kBindingKeyword}));
             pass.GetState().GetProgram(2)->RemoveVariants(removed);
         },
         BindingKeywords({kBindingKeyword}), BindingKeywords({})},
        {"program replaced", [](RuntimePass& pass) { Attach(pass, 2, MakeProgram(2, {{BindingKeywords({}), "g0"}, {BindingKeywords({kBindingKeyword}), "gA"}})); }, BindingKeywords({kBindingKeyword}),
         BindingKeywords({kBindingKeyword})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RuntimePass& pass = NewPass();
        Attach(pass, 1, MakeProgram(1, {{BindingKeywords({}), "v0"}}));
        Attach(pass, 2, MakeProgram(2, {{BindingKeywords({}), "f0"}, {BindingKeywords({kBindingKeyword}), "fA"}}));
        m_Context.m_Keywords = BindingKeywords({kBindingKeyword});
        SubProgramSet out;
        // The first bind makes the GPU programs; the later ones find everything made.
        for (int i = 0; i < 3; ++i)
            Bind(pass, 0, &out);
        c.change(pass);
        m_Context.m_Keywords = c.request;
        const int answer = Bind(pass, 0, &out);
        const Program* fragment = pass.GetState().GetProgram(2);
        const SubProgram* expected = nullptr;
        for (size_t i = 0; i < fragment->GetSubProgramCount(); ++i)
            if (fragment->GetSubProgram(i)->GetKeywords() == c.chosen)
                expected = fragment->GetSubProgram(i);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(out.subPrograms[2], expected);
        EXPECT_EQ(out.subPrograms[1], pass.GetState().GetProgram(1)->GetSubProgram(0));
        EXPECT_EQ(answer, out.subPrograms[1]->GetVertexInputMask());
        EXPECT_EQ(m_Device.GetLastShaderSet().programs[2], expected->GetGpuProgram());
        EXPECT_EQ(m_Device.GetLastShaderSet().params[2], &expected->GetParameters());
    }
}

// One selection gives up after ten refusals: the error pass is bound though variants remain.
TEST_F(PassBindingTest, ASelectionRetriesAtMostTenTimes)
{
    std::vector<VariantSpec> variants;
    ShaderKeywordSet keywords;
    variants.push_back({keywords, "f"});
    for (int k = 0; k < 11; ++k)
    {
        keywords.Enable(kBindingKeyword + k);
        variants.push_back({keywords, "f" + std::to_string(k)});
        m_Device.MarkProgramCodeUnsupported(variants.back().code);
    }
    RuntimePass& pass = NewPass();
    Attach(pass, 1, MakeProgram(1, {{BindingKeywords({}), "v"}}));
    Program* fragment = ZELKO_NEW(Program, kMemShader)(kMemShader, int(variants.size()), 2);
    fragment->SetGpuProgramID(0);
    for (const VariantSpec& v : variants)
        fragment->AddSubProgram(ZELKO_NEW(SubProgram, kMemShader)(v.keywords, 0, reinterpret_cast<const uint8_t*>(v.code.data()), v.code.size(),
                                                                  "Test/Bind", nullptr, 0));
    Attach(pass, 2, fragment);
    m_Context.m_Keywords = keywords;

    SubProgramSet out;
    Bind(pass, 0, &out);
    EXPECT_EQ(CountCreatedCode('f'), 10);
    EXPECT_EQ(fragment->GetSubProgramCount(), 2u) << "the ten refused variants went";
    EXPECT_EQ(out.subPrograms[2], ErrorSubProgram(2));
}

// Grab passes (until materials grab) and unknown kinds bind nothing: the set is cleared, the
// answer -1, and the batch still counts. A missing error shader binds six nulls and the shader
// is still queued.
TEST_F(PassBindingTest, OtherKindsAndAMissingErrorShaderBindNothing)
{
    SubProgramSet out;
    out.subPrograms[3] = reinterpret_cast<SubProgram*>(&out);
    const int batches = m_Device.GetFrameStats().batches;
    EXPECT_EQ(Bind(NewPass(RuntimePass::kKindGrab), 0, &out), -1);
    EXPECT_EQ(out.subPrograms[3], nullptr);
    EXPECT_EQ(Bind(NewPass(RuntimePass::kKindUse), 0, nullptr), -1);
    EXPECT_EQ(m_Device.GetFrameStats().batches, batches + 2);
    EXPECT_EQ(m_Device.CountCalls("SetShadersThreadable"), 0);

    m_Device.MarkProgramCodeUnsupported("bad");
    Shader* shader = Built(Form("Test/Orphan", {SubShader({Pass("P")})}));
    RuntimePass& pass = PassOf(shader);
    Attach(pass, 2, MakeProgram(2, {{BindingKeywords({}), "bad"}}));
    Shader::CleanupBuiltinShaders();
    ASSERT_EQ(Shader::GetErrorShader(), nullptr);
    EXPECT_EQ(Bind(pass, 0, &out, shader), -1);
    for (SubProgram* subProgram : out.subPrograms)
        EXPECT_EQ(subProgram, nullptr);
    Shader::ProcessQueuedShaders();
    EXPECT_EQ(shader->GetRuntimeShader(), nullptr) << "queued and replaced by the (missing) error model";
}

// A device that binds on the main thread gets the set and both sheets, and no bytes.
TEST_F(PassBindingTest, TheMainThreadBranchHandsOverTheSheets)
{
    RuntimePass& pass = NewPass();
    Attach(pass, 1, MakeProgram(1, {{BindingKeywords({}), "v"}}));
    Attach(pass, 2, MakeProgram(2, {{BindingKeywords({}), "f"}}));
    SubProgramSet out;
    {
        MainThreadDevice device;
        device.SetCreatesRecordedPrograms(true);
        device.SetRendererForTests(kGfxRendererOpenGLES3x);
        SetGfxDevice(&device);
        Bind(pass, 0, &out);
        EXPECT_EQ(device.CountCalls("SetShadersMainThread"), 1);
        EXPECT_EQ(device.CountCalls("SetShadersThreadable"), 0);
        EXPECT_EQ(device.lastMaterial, &m_Material);
        EXPECT_EQ(device.lastGlobal, &m_Context.m_Properties);
        EXPECT_EQ(device.lastSet.programs[2], out.subPrograms[2]->GetGpuProgram());
        // The variants' programs were made by this device: they go before it does.
        dynamic_array<ShaderKeywordSet> all(kMemTempAlloc);
        all.push_back(BindingKeywords({}));
        pass.GetState().GetProgram(1)->RemoveVariants(all);
        pass.GetState().GetProgram(2)->RemoveVariants(all);
    }
    SetGfxDevice(&m_Device);
}

// Two threads merge two programs' failed keys into one state (state lock first, then the
// program's) while the programs gain keys: every merged entry arrives.
TEST_F(PassBindingTest, FailedKeysMergeFromTwoThreads)
{
    RuntimePass& pass = NewPass();
    Program* first = MakeProgram(1, {{BindingKeywords({}), "v"}});
    Program* second = MakeProgram(2, {{BindingKeywords({}), "f"}});
    Attach(pass, 1, first);
    Attach(pass, 2, second);
    constexpr int kRounds = 200;
    auto merge = [&](Program* program, int base) {
        for (int i = 0; i < kRounds; ++i)
        {
            program->AddFailedKeywords(BindingKeywords({base + (i % 4)}));
            pass.GetState().MergeFailedKeywords(*program);
        }
    };
    std::thread a(merge, first, 0);
    std::thread b(merge, second, 10);
    a.join();
    b.join();
    // Each program holds at most its four sets; each merge appended what its program had then.
    EXPECT_GE(pass.GetState().GetFailedKeywordCount(), size_t(2 * kRounds));
    EXPECT_LE(pass.GetState().GetFailedKeywordCount(), size_t(2 * kRounds * 4));
    EXPECT_FALSE(pass.GetState().HasFailedVariants());
}

namespace
{
// A pass of one stored OpenGL ES variant per stage, which the null device makes no program for.
RuntimePass* NullDevicePass(std::initializer_list<int> stages)
{
    RuntimePass* pass = ZELKO_NEW(RuntimePass, kMemShader)(RuntimePass::kKindNormal, 0);
    for (int stage : stages)
    {
        SerializedSubProgram stored;
        stored.m_GpuProgramType = stage == kShaderFragment ? 5 : 4;
        Program* program = ZELKO_NEW(Program, kMemShader)(kMemShader, 1, stage);
        program->AddSubProgram(SubProgram::CreateFromSerialized(stored, nullptr, nullptr));
        Attach(*pass, stage, program);
    }
    return pass;
}

class NullDevicePassTest : public ::testing::Test
{
protected:
    // A quad in immediate mode, as the clear by drawing and the blits emit it.
    std::string DrawImmediateQuad()
    {
        LogCapture log;
        m_Device.ImmediateBegin(kDynamicVBOQuads, 0);
        for (int i = 0; i < 4; ++i)
            m_Device.ImmediateVertex(float(i & 1), float(i >> 1), 0.0f);
        m_Device.ImmediateEnd();
        return log.Text();
    }

    GraphicsCapsScope m_Caps;
    NullGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    ShaderContext m_Context;
};
}

// The null device keeps no program objects, yet a pass applied on it is bound: immediate mode
// draws after it without a word, and says so when no pass with a vertex stage came first.
TEST_F(NullDevicePassTest, ABoundPassLeavesItsStagesActiveForImmediateMode)
{
    const std::string kNoPass = "GL.End requires material.SetPass before!\n";
    EXPECT_FALSE(m_Device.IsShaderActive(kShaderVertex));
    EXPECT_EQ(DrawImmediateQuad(), kNoPass);

    RuntimePass* drawn = NullDevicePass({kShaderVertex, kShaderFragment});
    drawn->BindForDraw(0, nullptr, m_Context, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(m_Device.IsShaderActive(kShaderVertex));
    EXPECT_TRUE(m_Device.IsShaderActive(kShaderFragment));
    EXPECT_FALSE(m_Device.IsShaderActive(kShaderHull));
    EXPECT_EQ(DrawImmediateQuad(), "");
    EXPECT_EQ(DrawImmediateQuad(), "");

    // A later pass without a vertex stage replaces the bound stages.
    RuntimePass* fragmentOnly = NullDevicePass({kShaderFragment});
    fragmentOnly->BindForDraw(0, nullptr, m_Context, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(m_Device.IsShaderActive(kShaderVertex));
    EXPECT_EQ(DrawImmediateQuad(), kNoPass);
    EXPECT_FALSE(m_Device.IsShaderActive(ShaderType(-1)));
    EXPECT_FALSE(m_Device.IsShaderActive(ShaderType(kShaderTypeCount)));
    drawn->Release();
    fragmentOnly->Release();
}
