// The runtime model made from parsed forms: the queue names, the subshader chosen by LOD and per
// pass group, fallbacks and dependencies found by name (missing, unsupported, naming each other),
// use passes, tags and the shadow-caster pass.
#include <climits>
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tests/ShaderModelFixture.h"

using Tessik::IntShader;

TEST(RenderQueueNames, NamesOffsetsAndTheirLimits)
{
    struct Case
    {
        const char* text;
        bool parsed;
        int32_t value;
    };
    const Case cases[] = {
        {"Geometry", true, 2000},          {"geometry+1", true, 2001},        {"Transparent-100", true, 2900},
        {"transparent-10", true, 2990},    {"Overlay 5", true, 4005},         {"BACKGROUND", true, 1000},
        {"AlphaTest", true, 2450},         {"GeometryX", false, 0},           {"Geom", false, 0},
        {"", false, 0},                    {"Geometry+99999999999", true, INT_MAX}, {"Background-99999999999", true, INT_MIN},
        {"Overlay+2147479647", true, INT_MAX}, {"Overlay+2147479648", true, INT_MAX},
    };
    for (const Case& c : cases)
    {
        int32_t value = 0;
        EXPECT_EQ(Tessik::ParseRenderQueue(c.text, value), c.parsed) << c.text;
        if (c.parsed)
        {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST_F(ShaderModelTest, TheActiveSubShadersQueueTagSetsTheQueueAndAnUndefinedOneIsLogged)
{
    Shader* overlay = Built(Form("Test/Overlay", {SubShader({Pass("P")}, {{"Queue", "Overlay 5"}})}));
    EXPECT_EQ(overlay->GetRuntimeShader()->GetRenderQueue(), 4005);
    EXPECT_EQ(overlay->GetRuntimeShader()->GetRenderQueue(0), 4005);

    LogCapture log;
    Shader* undefined = Built(Form("Test/BadQueue", {SubShader({Pass("P")}, {{"Queue", "GeometryX"}})}));
    EXPECT_EQ(undefined->GetRuntimeShader()->GetRenderQueue(), 2000);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Shader Test/BadQueue uses undefined Queue: 'GeometryX'");
    EXPECT_EQ(log.Entries()[0].instanceID, undefined->GetInstanceID());
}

// A subshader over the maximum LOD is skipped; when every one is, the active index is 0 and no
// pass group has a subshader.
TEST_F(ShaderModelTest, SubShadersOverTheMaximumLODAreSkipped)
{
    Shader* shader = Built(Form("Test/LOD", {SubShader({Pass("High", {{"LightMode", "ForwardBase"}})}, {}, 300),
                                             SubShader({Pass("Low", {{"LightMode", "ForwardBase"}})}, {}, 100)}));
    IntShader& model = *shader->GetRuntimeShader();
    model.SetMaximumLOD(200);
    model.PostLoad(shader);
    EXPECT_EQ(model.GetActiveSubShaderIndex(), 1);
    EXPECT_EQ(model.GetSubShaderIndexForPassGroup(2), 1);
    model.SetMaximumLOD(50);
    model.PostLoad(shader);
    EXPECT_EQ(model.GetActiveSubShaderIndex(), 0);
    for (int g = 0; g < IntShader::kPassGroupCount; ++g)
        EXPECT_EQ(model.GetSubShaderIndexForPassGroup(g), -1) << "group " << g;
}

// A later group whose subshader comes after an earlier group's is cleared (the vertex-lit group 1
// keeps its entry); in the other order both keep theirs.
TEST_F(ShaderModelTest, PassGroupEntriesBothWays)
{
    Shader* vertexFirst = Built(Form("Test/VertexFirst", {SubShader({Pass("V", {{"LightMode", "Vertex"}})}),
                                                          SubShader({Pass("F", {{"LightMode", "ForwardBase"}})})}));
    EXPECT_EQ(vertexFirst->GetRuntimeShader()->GetSubShaderIndexForPassGroup(0), 0);
    EXPECT_EQ(vertexFirst->GetRuntimeShader()->GetSubShaderIndexForPassGroup(2), -1);
    Shader* forwardFirst = Built(Form("Test/ForwardFirst", {SubShader({Pass("F", {{"LightMode", "ForwardBase"}})}),
                                                            SubShader({Pass("V", {{"LightMode", "Vertex"}})})}));
    EXPECT_EQ(forwardFirst->GetRuntimeShader()->GetSubShaderIndexForPassGroup(2), 0);
    EXPECT_EQ(forwardFirst->GetRuntimeShader()->GetSubShaderIndexForPassGroup(0), 1);
    Shader* lightmapped = Built(Form("Test/Lightmapped", {SubShader({Pass("V", {{"LightMode", "Vertex"}})}),
                                                          SubShader({Pass("L", {{"LightMode", "VertexLM"}})})}));
    EXPECT_EQ(lightmapped->GetRuntimeShader()->GetSubShaderIndexForPassGroup(1), 1);
}

// The fallback's active subshaders are appended as copies sharing its passes; a fallback naming
// the shader itself is none; an unsupported fallback gives the error shader's subshaders.
TEST_F(ShaderModelTest, FallbacksAppendTheirSubShadersAndNamingItselfIsNone)
{
    Shader* base = Built(Form("Test/Base", {SubShader({Pass("BasePass")})}));
    Shader* user = Built(Form("Test/User", {SubShader({Pass("Own")})}, "Test/Base"));
    const IntShader& model = *user->GetRuntimeShader();
    ASSERT_EQ(model.GetSubShaders().size(), 2u);
    EXPECT_FALSE(model.GetSubShaders()[0]->IsFromFallback());
    EXPECT_TRUE(model.GetSubShaders()[1]->IsFromFallback());
    EXPECT_EQ(model.GetSubShaders()[1]->GetPass(0), base->GetRuntimeShader()->GetSubShaders()[0]->GetPass(0));
    EXPECT_EQ(model.GetSubShaders()[1]->GetPass(0)->GetRefCount(), 2);
    ASSERT_EQ(user->GetDependencies().size(), 1u) << "the found fallback is recorded";
    EXPECT_EQ(user->GetDependencies()[0].GetInstanceID(), base->GetInstanceID());

    Shader* self = Built(Form("Test/Self", {SubShader({Pass("P")})}, "Test/Self"));
    EXPECT_TRUE(self->GetRuntimeShader()->GetFallbackName().empty());
    EXPECT_EQ(self->GetRuntimeShader()->GetSubShaders().size(), 1u);

    LogCapture log;
    Built(Form("Test/Broken", {SubShader({UsePass("Test/Nowhere/P")})}));
    Shader* onBroken = Built(Form("Test/OnBroken", {}, "Test/Broken"));
    EXPECT_TRUE(onBroken->IsSupported());
    ASSERT_EQ(onBroken->GetRuntimeShader()->GetSubShaders().size(), 1u);
    EXPECT_EQ(onBroken->GetRuntimeShader()->GetSubShaders()[0]->GetPass(0), m_Error->GetRuntimeShader()->GetSubShaders()[0]->GetPass(0));
}

TEST_F(ShaderModelTest, MissingFallbacksAndDependenciesPrintTheirLinesAndFoundOnesAreRecorded)
{
    Shader* helper = Built(Form("Test/Helper", {SubShader({Pass("P")})}));
    SerializedShader form = Form("Test/Needs", {SubShader({Pass("P")})}, "Test/NoSuchFallback");
    form.m_Dependencies.push_back(SerializedShaderDependency{"BaseMapShader", "Test/Helper"});
    form.m_Dependencies.push_back(SerializedShaderDependency{"AddPassShader", "Test/NoSuchShader"});
    LogCapture log;
    Shader* needs = Built(form);
    EXPECT_EQ(log.CountLines("Shader 'Test/Needs': fallback shader 'Test/NoSuchFallback' not found\n"), 1);
    EXPECT_EQ(log.CountLines("Shader 'Test/Needs': dependency 'AddPassShader' shader 'Test/NoSuchShader' not found\n"), 1);
    EXPECT_EQ(log.CountLines("dependency 'BaseMapShader'"), 0);
    ASSERT_EQ(needs->GetDependencies().size(), 1u);
    EXPECT_EQ(needs->GetDependencies()[0].GetInstanceID(), helper->GetInstanceID());
    EXPECT_TRUE(needs->IsSupported());
}

// Shaders that fall back to each other, or use each other's passes, end: the one met again while
// it is still being built counts as not found.
TEST_F(ShaderModelTest, ShadersNamingEachOtherDoNotRecurse)
{
    Shader* a = Read(Form("Test/CycleA", {SubShader({Pass("PA")})}, "Test/CycleB"));
    Shader* b = Read(Form("Test/CycleB", {SubShader({Pass("PB")})}, "Test/CycleA"));
    LogCapture log;
    a->OnAfterLoad(kDefaultAwakeFromLoad);
    b->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(log.CountLines("Shader 'Test/CycleB': fallback shader 'Test/CycleA' not found\n"), 1);
    EXPECT_EQ(a->GetRuntimeShader()->GetSubShaders().size(), 2u) << "A has B's own subshader";
    EXPECT_EQ(b->GetRuntimeShader()->GetSubShaders().size(), 1u);

    // Baked: the names are found through the dependency lists, with the same end.
    Shader* c = Read(Form("Test/CycleC", {SubShader({UsePass("Test/CycleD/PD")})}), false);
    Shader* d = Read(Form("Test/CycleD", {SubShader({Pass("PD")}), SubShader({UsePass("Test/CycleC/PC")})}), false);
    for (Shader* shader : {c, d})
        shader->SetBaked(true);
    c->GetDependencies().push_back(PPtr<Shader>(d->GetInstanceID()));
    d->GetDependencies().push_back(PPtr<Shader>(c->GetInstanceID()));
    c->OnAfterLoad(kDefaultAwakeFromLoad);
    ASSERT_TRUE(c->IsSupported());
    ASSERT_EQ(c->GetActivePassCount(), 1);
    EXPECT_EQ(c->GetRuntimeShader()->GetSubShaders()[0]->GetPass(0)->GetName(), "PD");
    EXPECT_EQ(d->GetRuntimeShader()->GetSubShaders().size(), 1u) << "D's use of C, still being built, is dropped";
}

// A use pass shares the named pass (any letter case) of the first subshader of the named shader;
// without a "/" or without such a pass its subshader is dropped.
TEST_F(ShaderModelTest, UsePassesShareTheNamedPass)
{
    Shader* source = Built(Form("Test/Source/Deep", {SubShader({Pass("First"), Pass("SHADOWS")})}));
    Shader* user = Built(Form("Test/UsesPass", {SubShader({Pass("Own"), UsePass("Test/Source/Deep/shadows")}),
                                                SubShader({UsePass("NoSlash")}), SubShader({UsePass("Test/Source/Deep/Missing")})}));
    const IntShader& model = *user->GetRuntimeShader();
    ASSERT_EQ(model.GetSubShaders().size(), 1u);
    ASSERT_EQ(model.GetSubShaders()[0]->GetPassCount(), 2);
    EXPECT_EQ(model.GetSubShaders()[0]->GetPass(1), source->GetRuntimeShader()->GetSubShaders()[0]->GetPass(1));
    EXPECT_EQ(model.GetSubShaders()[0]->GetPass(1)->GetRefCount(), 2);
}

// Tags come from the active subshader or the first that has them; a subshader without its own
// shadow caster answers the shader-wide one with that pass's own index, unless it casts none.
TEST_F(ShaderModelTest, TagsAndTheShadowCasterPass)
{
    Shader* shader = Built(Form("Test/Tags", {SubShader({Pass("Base"), Pass("Caster", {{"LightMode", "ShadowCaster"}})},
                                                        {{"RenderType", "Opaque"}}),
                                              SubShader({Pass("Plain")}, {{"RenderType", "Cutout"}, {"IgnoreProjector", "True"}}),
                                              SubShader({Pass("None")}, {{"ForceNoShadowCasting", "True"}})}));
    const IntShader& model = *shader->GetRuntimeShader();
    EXPECT_EQ(model.GetTag(GetShaderTagID("RenderType"), true), GetShaderTagID("Opaque"));
    EXPECT_EQ(model.GetTag(GetShaderTagID("IgnoreProjector"), false), GetShaderTagID("True"));
    EXPECT_EQ(model.GetTag(GetShaderTagID("IgnoreProjector"), true).id, 0);
    EXPECT_EQ(shader->FindSubShaderWithTag(GetShaderTagID("RenderType"), GetShaderTagID("Cutout")), 1);
    EXPECT_EQ(shader->FindSubShaderWithTag(GetShaderTagID("RenderType"), GetShaderTagID("Transparent")), -1);

    int index = -1;
    Tessik::Pass* own = shader->GetShadowCasterPass(0, index);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetName(), "Caster");
    EXPECT_EQ(index, 1);
    index = -1;
    EXPECT_EQ(shader->GetShadowCasterPass(1, index), own) << "the shader-wide pass";
    EXPECT_EQ(index, 1);
    EXPECT_EQ(shader->GetShadowCasterPass(2, index), nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(model.GetSubShaders()[0]->FindPassWithLightMode(GetShaderTagID("ShadowCaster")), 1);
}

// The pass type a "LightMode" value gives (an unknown value never executes, no tag is "ALWAYS"),
// the forward and vertex-lit subshaders the paths read through the shader, and the
// "DisableBatching" value of the active subshader.
TEST_F(ShaderModelTest, PassTypesPathSubShadersAndBatchingValue)
{
    struct PassCase
    {
        const char* lightMode;
        int passType;
    };
    const PassCase passCases[] = {
        {"", kShaderPassAlways},           {"Always", kShaderPassAlways},
        {"Vertex", kShaderPassVertex},     {"VertexLM", kShaderPassVertexLM},
        {"ForwardBase", kShaderPassForwardBase}, {"FORWARDADD", kShaderPassForwardAdd},
        {"ShadowCaster", kShaderPassShadowCaster}, {"MotionVectors", kShaderPassMotionVectors},
        {"NoSuchMode", kShaderPassNeverExecuted},
    };
    for (const PassCase& c : passCases)
    {
        const std::string name = std::string("Test/Type") + c.lightMode;
        Shader* shader = Built(Form(name.c_str(), {SubShader({*c.lightMode != 0 ? Pass("P", {{"LightMode", c.lightMode}}) : Pass("P")})}));
        const Tessik::SubShader* active = shader->GetRuntimeShader()->GetActiveSubShader();
        ASSERT_NE(active, nullptr) << c.lightMode;
        EXPECT_EQ(active->GetPass(0)->GetPassType(), c.passType) << c.lightMode;
    }

    Shader* paths = Built(Form("Test/Paths", {SubShader({Pass("F", {{"LightMode", "ForwardBase"}}), Pass("A", {{"LightMode", "ForwardAdd"}})}),
                                              SubShader({Pass("V", {{"LightMode", "Vertex"}})}),
                                              SubShader({Pass("L", {{"LightMode", "VertexLM"}})})}));
    EXPECT_EQ(paths->GetForwardSubShaderIndex(), 0);
    EXPECT_EQ(paths->GetVertexLitSubShaderIndex(false), 1);
    EXPECT_EQ(paths->GetVertexLitSubShaderIndex(true), 2);
    EXPECT_TRUE(paths->GetRuntimeShader()->GetSubShader(0)->HasForwardAdd());
    EXPECT_EQ(paths->GetRuntimeShader()->GetSubShader(3), nullptr);
    // A subshader whose passes belong to no path serves every path.
    Shader* unlit = Built(Form("Test/UnlitPaths", {SubShader({Pass("U")})}));
    EXPECT_EQ(unlit->GetForwardSubShaderIndex(), 0);
    EXPECT_EQ(unlit->GetVertexLitSubShaderIndex(false), 0);
    Shader* vertexOnly = Built(Form("Test/VertexOnlyPaths", {SubShader({Pass("V", {{"LightMode", "Vertex"}})})}));
    EXPECT_EQ(vertexOnly->GetForwardSubShaderIndex(), -1) << "a vertex-lit subshader does not draw the forward path";
    EXPECT_EQ(vertexOnly->GetVertexLitSubShaderIndex(false), 0);

    struct BatchingCase
    {
        const char* value;
        int expected;
    };
    const BatchingCase batchingCases[] = {{"", 0}, {"False", 0}, {"True", 1}, {"LodFading", 2}};
    for (const BatchingCase& c : batchingCases)
    {
        const std::string name = std::string("Test/Batching") + c.value;
        Shader* shader = Built(Form(name.c_str(), {*c.value != 0 ? SubShader({Pass("P")}, {{"DisableBatching", c.value}}) : SubShader({Pass("P")})}));
        EXPECT_EQ(shader->GetDisableBatching(), c.expected) << c.value;
    }
}
