// Materials over the recording device: the ways a material is made, the setters and getters with
// their saved entries and missing-property messages, the shared render data copied on write with
// its two hashes, and pass set-up through the material.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderState.h"
#include "Runtime/Shaders/Tessik/SubProgram.h"
#include "Runtime/Shaders/Tests/ShaderModelFixture.h"
#include "Runtime/Shaders/Tests/Support/ColorSpaceScope.h"
#include "Runtime/Shaders/ZelkoPropertySheet.h"
#include "Runtime/Shaders/Tests/Support/PropertyNames.h"

namespace
{
class MaterialTest : public ShaderModelTest
{
protected:
    void SetUp() override
    {
        ShaderModelTest::SetUp();
        // The engine materials are cached per test: each test's shaders are its own.
        Material::CleanupClass();
    }
    void TearDown() override
    {
        Material::CleanupClass();
        Material::InitializeClass();
        Shader::ProcessQueuedShaders();
        ShaderModelTest::TearDown();
    }

    Material* Keep(Material* material)
    {
        m_Objects.push_back(material);
        return material;
    }
    // A shader declaring "_MainTex", the float "_Gloss" and the colour "_Color" (white).
    Shader* DeclaringShader(const char* name = "Test/Declaring", bool gammaColors = false)
    {
        Shader* shader = CreateShaderWithProperties(name, 1, {"_MainTex"}, {"_Gloss"}, {"_Color"}, gammaColors);
        m_Objects.push_back(shader);
        return shader;
    }
    // One pass whose depth writes follow "_Ref" (a render-state value) and a shadow caster whose
    // stencil reference reads "_CasterRef" (a value of that pass alone): both feed the hashes.
    Shader* HashedShader()
    {
        SerializedPass main = Pass("Main");
        main.m_State.zWrite.name = PropertyNamed("_Ref");
        SerializedPass caster = Pass("Caster", {{"LIGHTMODE", "SHADOWCASTER"}});
        caster.m_State.stencilRef.name = PropertyNamed("_CasterRef");
        return Built(Form("Test/Hashed", {SubShader({main, caster})}));
    }
    Texture2D* MakeTexture()
    {
        Texture2D* texture = CreateObject<Texture2D>();
        m_Objects.push_back(texture);
        return texture;
    }

    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
};

// ---- Creation ----

// From a shader: named after it, its defaults in the live sheet with the saved values over them,
// and the shader's properties added to the saved form. From a material: the source's name,
// values and settings in render data of its own.
TEST_F(MaterialTest, MaterialsMadeFromAShaderOrAMaterialCarryTheirValues)
{
    Shader* shader = DeclaringShader();
    Material* material = Keep(Material::CreateFromShader(shader, 4));
    EXPECT_STREQ(material->GetName(), "Test/Declaring");
    EXPECT_EQ(material->GetHideFlags(), 4u);
    EXPECT_EQ(material->GetShader(), shader);
    EXPECT_EQ(material->GetColor(PropertyNamed("_Color")), ColorRGBAf(1, 1, 1, 1)) << "the shader's default";
    EXPECT_EQ(material->GetSavedProperties().m_Floats.count(PropertyNamed("_Gloss")), 1u);
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.count(PropertyNamed("_MainTex")), 1u);
    EXPECT_EQ(material->GetSharedData()->owningMaterial, material->GetInstanceID());

    material->SetFloat(PropertyNamed("_Gloss"), 0.25f);
    material->SetShaderKeywords("KEY_A");
    material->SetCustomRenderQueue(2500);
    material->SetOverrideTag(GetShaderTagID("RenderType"), GetShaderTagID("Opaque"));
    Material* copy = Keep(Material::CreateFromMaterial(*material, 0));
    EXPECT_STREQ(copy->GetName(), "Test/Declaring");
    EXPECT_EQ(copy->GetFloat(PropertyNamed("_Gloss")), 0.25f);
    EXPECT_EQ(copy->GetShaderKeywords(), "KEY_A");
    EXPECT_EQ(copy->GetSharedData()->keywords, material->GetSharedData()->keywords);
    EXPECT_EQ(copy->GetCustomRenderQueue(), 2500);
    EXPECT_EQ(copy->GetOverrideTag(GetShaderTagID("RenderType")), GetShaderTagID("Opaque"));
    EXPECT_NE(copy->GetSharedData(), material->GetSharedData());
}

// One instance per owner: the same owner gets the same material back, another owner of the
// instance a further copy; an instance shares the source's data until one of them is written.
TEST_F(MaterialTest, InstantiatedMaterialsAreOnePerOwnerAndShareUntilWritten)
{
    Material* source = Keep(Material::CreateFromShader(DeclaringShader(), 0));
    source->SetName("Ball");
    source->SetFloat(PropertyNamed("_Gloss"), 0.5f);
    Texture2D* firstOwner = MakeTexture();
    Texture2D* secondOwner = MakeTexture();

    Material* instance = Keep(Material::GetRendererInstance(source, *firstOwner));
    EXPECT_STREQ(instance->GetName(), "Ball (Instance)");
    EXPECT_EQ(instance->GetOwnerInstanceID(), firstOwner->GetInstanceID());
    EXPECT_EQ(Material::GetRendererInstance(instance, *firstOwner), instance);
    EXPECT_EQ(instance->GetSharedData()->owningMaterial, instance->GetInstanceID());
    EXPECT_EQ(instance->GetFloat(PropertyNamed("_Gloss")), 0.5f);

    Material* further = Keep(Material::GetRendererInstance(instance, *secondOwner));
    EXPECT_STREQ(further->GetName(), "Ball (Instance) (Instance)");

    instance->SetFloat(PropertyNamed("_Gloss"), 0.75f);
    EXPECT_EQ(source->GetFloat(PropertyNamed("_Gloss")), 0.5f);
    EXPECT_EQ(further->GetFloat(PropertyNamed("_Gloss")), 0.5f);
}

// The engine's own materials: the blank one made when graphics start (no shader, the error
// shader's defaults), Standard and stencil write from the data's shaders when present, else the
// error shader, and the default material is Standard (no render pipeline).
TEST_F(MaterialTest, EngineMaterialsComeFromTheDataOrTheErrorShader)
{
    Material::CreateBlankMaterial();
    Material* blank = Keep(Material::GetBlankMaterial());
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->GetHideFlags(), 61u);
    EXPECT_EQ(blank->GetShader(), m_Error);
    EXPECT_TRUE(blank->IsShaderMissingOrUnsupported());

    Material* standardWithout = Keep(Material::GetStandardMaterial());
    EXPECT_EQ(standardWithout->GetShader(), m_Error) << "no \"Standard\" in the data";
    EXPECT_EQ(Material::GetDefaultMaterial(), standardWithout);
    Material::CleanupClass();

    Shader* standard = Built(Form("Standard", {SubShader({Pass("Forward")})}));
    Shader* stencil = Built(Form("Hidden/Internal-StencilWrite", {SubShader({Pass("Stencil")})}));
    Material* standardWith = Keep(Material::GetStandardMaterial());
    EXPECT_EQ(standardWith->GetShader(), standard);
    EXPECT_EQ(standardWith->GetHideFlags(), 61u);
    EXPECT_EQ(Material::GetStandardMaterial(), standardWith) << "cached";
    Material* stencilWrite = Keep(Material::GetStencilWriteMaterial());
    EXPECT_EQ(stencilWrite->GetShader(), stencil);
    EXPECT_STREQ(stencilWrite->GetName(), "Hidden/Internal-StencilWrite");

    // A null material stands for the default one.
    Texture2D* owner = MakeTexture();
    Material* instance = Keep(Material::GetRendererInstance(nullptr, *owner));
    EXPECT_STREQ(instance->GetName(), "Standard (Instance)");
}

// ---- Properties ----

// The saved entry changes with the live value only where it exists; a name the shader does not
// declare lives in the sheet until the next build, after which the getter logs its absence.
TEST_F(MaterialTest, SettersWriteTheSavedEntryOnlyWhereItExists)
{
    Shader* shader = DeclaringShader();
    Material* material = Keep(Material::CreateFromShader(shader, 0));
    material->SetFloat(PropertyNamed("_Gloss"), 0.5f);
    material->SetFloat(PropertyNamed("_Undeclared"), 2.0f);
    EXPECT_EQ(material->GetSavedProperties().m_Floats.at(PropertyNamed("_Gloss")), 0.5f);
    EXPECT_EQ(material->GetSavedProperties().m_Floats.count(PropertyNamed("_Undeclared")), 0u);
    EXPECT_EQ(material->GetFloat(PropertyNamed("_Undeclared")), 2.0f);

    material->SetShader(shader);
    LogCapture log;
    EXPECT_EQ(material->GetFloat(PropertyNamed("_Gloss")), 0.5f) << "saved values survive a rebuild";
    EXPECT_EQ(material->GetFloat(PropertyNamed("_Undeclared")), 0.0f);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Material doesn't have a float or range property '_Undeclared'"}));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].instanceID, material->GetInstanceID());
}

// Each getter's text for a missing name on a supported shader, every call again; none when the
// shader is missing or unsupported; and the answers for missing names.
TEST_F(MaterialTest, MissingPropertiesAreReportedOnlyForSupportedShaders)
{
    Material* supported = Keep(Material::CreateFromShader(DeclaringShader(), 0));
    Shader* unsupported = DeclaringShader("Test/Unsupported");
    unsupported->QueueForReplacement();
    Shader::ProcessQueuedShaders();
    ASSERT_FALSE(unsupported->IsSupported());
    Material* withUnsupported = Keep(Material::CreateFromShader(unsupported, 0));
    Material* without = Keep(Material::CreateFromShader(nullptr, 0));

    const FastPropertyName missing = PropertyNamed("_Missing");
    for (Material* material : {supported, withUnsupported, without})
    {
        LogCapture log;
        EXPECT_EQ(material->GetColor(missing), ColorRGBAf(0, 0, 0, 0));
        EXPECT_EQ(material->GetFloat(missing), 0.0f);
        EXPECT_EQ(material->GetTexture(missing), nullptr);
        EXPECT_EQ(material->GetTextureScaleAndOffset(missing), Vector4f(1, 1, 0, 0));
        EXPECT_EQ(material->GetColor(missing), ColorRGBAf(0, 0, 0, 0));
        EXPECT_FALSE(material->HasProperty(missing));
        if (material == supported)
            EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Material doesn't have a color property '_Missing'",
                                                                "Material doesn't have a float or range property '_Missing'",
                                                                "Material doesn't have a texture property '_Missing'",
                                                                "Material doesn't have a texture property '_Missing'",
                                                                "Material doesn't have a color property '_Missing'"}));
        else
            EXPECT_EQ(log.Messages(), std::vector<std::string>()) << material->GetName();
    }
}

// A gamma-marked colour reads back as it was set in linear space, while the sheet holds the
// linear value the programs receive.
TEST_F(MaterialTest, GammaMarkedColoursReadBackAsSetInLinearSpace)
{
    ColorSpaceScope linear(kLinearColorSpace);
    Material* material = Keep(Material::CreateFromShader(DeclaringShader("Test/Gamma", true), 0));
    const ColorRGBAf colour(0.5f, 0.25f, 1.0f, 0.5f);
    material->SetColor(PropertyNamed("_Color"), colour);
    const ColorRGBAf back = material->GetColor(PropertyNamed("_Color"));
    EXPECT_NEAR(back.r, colour.r, 1e-5f);
    EXPECT_NEAR(back.g, colour.g, 1e-5f);
    EXPECT_EQ(back.a, colour.a);
    const Vector4f stored = *material->GetPropertySheet()->FindVector(PropertyNamed("_Color"));
    EXPECT_LT(stored.x, 0.25f) << "0.5 in gamma space is about 0.21 in linear space";
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(PropertyNamed("_Color")), colour);
}

// Textures: the saved reference always follows the setter; the sheet only while the shader
// resolves. Scale and offset reach both forms, and an unknown name falls back to (1, 1, 0, 0).
TEST_F(MaterialTest, TextureSettersFollowTheSavedEntryAndTheShader)
{
    Shader* shader = DeclaringShader();
    Material* material = Keep(Material::CreateFromShader(shader, 0));
    Texture2D* texture = MakeTexture();
    material->SetTexture(PropertyNamed("_MainTex"), texture);
    EXPECT_EQ(material->GetTexture(PropertyNamed("_MainTex")), texture);
    EXPECT_EQ(material->GetPropertySheet()->FindTextureBinding(PropertyNamed("_MainTex"))->textureID, uint32_t(texture->GetTextureID()));

    material->SetTextureScaleAndOffset(PropertyNamed("_MainTex"), Vector2f(2, 3), Vector2f(0.5f, 0.25f));
    EXPECT_EQ(material->GetTextureScaleAndOffset(PropertyNamed("_MainTex")), Vector4f(2, 3, 0.5f, 0.25f));
    material->SetTextureOffset(PropertyNamed("_MainTex"), Vector2f(-1, 1));
    EXPECT_EQ(material->GetTextureScaleAndOffset(PropertyNamed("_MainTex")), Vector4f(2, 3, -1, 1));
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.at(PropertyNamed("_MainTex")).m_Scale, Vector2f(2, 3));
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.at(PropertyNamed("_MainTex")).m_Offset, Vector2f(-1, 1));

    // The shader gone: the saved entry still takes the texture, the sheet does not.
    Texture2D* second = MakeTexture();
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), shader));
    DeleteObject(shader);
    material->SetTexture(PropertyNamed("_MainTex"), second);
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.at(PropertyNamed("_MainTex")).m_Texture.GetInstanceID(), second->GetInstanceID());
    EXPECT_EQ(material->GetPropertySheet()->FindTextureBinding(PropertyNamed("_MainTex"))->textureID, uint32_t(texture->GetTextureID()));
}

// The indexed setters write one component; an index outside 0-3 changes nothing and says so.
TEST_F(MaterialTest, IndexedSettersRefuseComponentsOutsideTheVector)
{
    Material* material = Keep(Material::CreateFromShader(DeclaringShader(), 0));
    material->SetColor(PropertyNamed("_Color"), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    material->SetTextureScaleAndOffset(PropertyNamed("_MainTex"), Vector2f(1, 2), Vector2f(3, 4));
    material->SetColorIndexed(PropertyNamed("_Color"), 2, 0.9f);
    material->SetTextureScaleAndOffsetIndexed(PropertyNamed("_MainTex"), 3, 8.0f);
    EXPECT_EQ(material->GetColor(PropertyNamed("_Color")), ColorRGBAf(0.1f, 0.2f, 0.9f, 0.4f));
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(PropertyNamed("_Color")), ColorRGBAf(0.1f, 0.2f, 0.9f, 0.4f));
    EXPECT_EQ(material->GetTextureScaleAndOffset(PropertyNamed("_MainTex")), Vector4f(1, 2, 3, 8));
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.at(PropertyNamed("_MainTex")).m_Offset, Vector2f(3, 8));

    for (int component : {-1, 4, 1000})
    {
        LogCapture log;
        material->SetColorIndexed(PropertyNamed("_Color"), component, 5.0f);
        material->SetTextureScaleAndOffsetIndexed(PropertyNamed("_MainTex"), component, 5.0f);
        EXPECT_EQ(log.Entries().size(), 2u) << component;
        EXPECT_EQ(material->GetColor(PropertyNamed("_Color")), ColorRGBAf(0.1f, 0.2f, 0.9f, 0.4f));
        EXPECT_EQ(material->GetSavedProperties().m_Colors.at(PropertyNamed("_Color")), ColorRGBAf(0.1f, 0.2f, 0.9f, 0.4f));
        EXPECT_EQ(material->GetTextureScaleAndOffset(PropertyNamed("_MainTex")), Vector4f(1, 2, 3, 8));
        EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.at(PropertyNamed("_MainTex")).m_Scale, Vector2f(1, 2));
    }
}

// The CRC covers the shader, keywords and saved values, not the name.
TEST_F(MaterialTest, TheChecksumFollowsTheValuesNotTheName)
{
    Shader* shader = DeclaringShader();
    Material* a = Keep(Material::CreateFromShader(shader, 0));
    Material* b = Keep(Material::CreateFromShader(shader, 0));
    b->SetName("Other");
    EXPECT_EQ(a->ComputeCRC(), b->ComputeCRC());
    const uint32_t base = a->ComputeCRC();
    b->SetFloat(PropertyNamed("_Gloss"), 0.5f);
    EXPECT_NE(b->ComputeCRC(), base);
    b->SetFloat(PropertyNamed("_Gloss"), 0.0f);
    EXPECT_EQ(b->ComputeCRC(), base);
    b->SetShaderKeywords("KEY_A");
    EXPECT_NE(b->ComputeCRC(), base);
    b->SetShaderKeywords("");
    b->SetShader(DeclaringShader("Test/Other"));
    EXPECT_NE(b->ComputeCRC(), base);
}

// Reset forgets the saved values but keeps the keyword string.
TEST_F(MaterialTest, ResetEmptiesTheSavedValuesAndKeepsTheKeywords)
{
    Material* material = Keep(Material::CreateFromShader(DeclaringShader(), 0));
    material->SetFloat(PropertyNamed("_Gloss"), 0.5f);
    material->SetShaderKeywords("KEY_A");
    material->GetSavedProperties().m_Floats[PropertyNamed("_Extra")] = 1.0f;
    material->Reset();
    EXPECT_EQ(material->GetSavedProperties().m_Floats.count(PropertyNamed("_Extra")), 0u);
    EXPECT_EQ(material->GetFloat(PropertyNamed("_Gloss")), 0.0f);
    EXPECT_EQ(material->GetShaderKeywords(), "KEY_A");
    EXPECT_TRUE(material->GetSharedData()->keywords.IsEnabled(GetShaderKeywordIndex("KEY_A")));
}

// ---- Shared data ----

// A retained record never changes: the edit goes to a copy that the next retain hands out.
TEST_F(MaterialTest, RetainedDataKeepsTheValuesItWasRetainedWith)
{
    Material* material = Keep(Material::CreateFromShader(DeclaringShader(), 0));
    material->SetFloat(PropertyNamed("_Gloss"), 0.25f);
    SharedMaterialData* before = material->RetainSharedData();
    material->SetFloat(PropertyNamed("_Gloss"), 0.75f);
    SharedMaterialData* after = material->RetainSharedData();
    ASSERT_NE(before, after);
    float value = 0;
    EXPECT_TRUE(before->properties.GetFloat(PropertyNamed("_Gloss"), value));
    EXPECT_EQ(value, 0.25f);
    EXPECT_TRUE(after->properties.GetFloat(PropertyNamed("_Gloss"), value));
    EXPECT_EQ(value, 0.75f);
    EXPECT_EQ(before->GetRefCount(), 1) << "the material let go of the old record";
    before->Release();
    after->Release();
    EXPECT_EQ(material->GetSharedData()->GetRefCount(), 1);

    // Unedited, retaining hands out the material's own record.
    SharedMaterialData* same = material->RetainSharedData();
    EXPECT_EQ(same, material->GetSharedData());
    same->Release();
}

// Only names the state or the shadow caster reads mark the hashes stale; a stale material cannot
// be retained without work, a retain updates them, and the state hash follows the value.
TEST_F(MaterialTest, HashesGoStaleOnlyForTheNamesTheyRead)
{
    Material* material = Keep(Material::CreateFromShader(HashedShader(), 0));
    const SharedMaterialData& data = *material->GetSharedData();
    EXPECT_FALSE(data.HashesNeedUpdate());
    EXPECT_NE(data.shadowCasterHash, 0u);
    const uint32_t stateHash = data.stateHash;
    EXPECT_NE(stateHash, 0u);

    struct Case
    {
        const char* name;
        bool stale;
    };
    for (const Case& c : {Case{"_Unread", false}, Case{"_Ref", true}, Case{"_CasterRef", true}})
    {
        SCOPED_TRACE(c.name);
        material->SetFloat(PropertyNamed(c.name), 3.0f);
        EXPECT_EQ(material->GetSharedData()->HashesNeedUpdate(), c.stale);
        SharedMaterialData* tried = material->TryRetainSharedData();
        EXPECT_EQ(tried == nullptr, c.stale);
        if (tried != nullptr)
            tried->Release();
        SharedMaterialData* retained = material->RetainSharedData();
        EXPECT_FALSE(retained->HashesNeedUpdate());
        retained->Release();
    }
    EXPECT_NE(material->GetSharedData()->stateHash, stateHash) << "_Ref changed";

    // Without a state property or a shadow caster both hashes are 0.
    Material* plain = Keep(Material::CreateFromShader(DeclaringShader(), 0));
    EXPECT_EQ(plain->GetSharedData()->stateHash, 0u);
    EXPECT_EQ(plain->GetSharedData()->shadowCasterHash, 0u);
    Material* bare = CreateObject<Material>();
    m_Objects.push_back(bare);
    EXPECT_EQ(bare->TryRetainSharedData(), nullptr) << "never built";
}

// The names that mark the hashes stale follow the shader's model: once the shader falls back to
// the error model, which reads neither name, setting them leaves the hashes as they are.
TEST_F(MaterialTest, TheNamesThatMarkTheHashesFollowTheShadersModel)
{
    Shader* shader = HashedShader();
    Material* material = Keep(Material::CreateFromShader(shader, 0));
    EXPECT_TRUE(shader->FeedsMaterialHashes(PropertyNamed("_Ref").index));
    EXPECT_TRUE(shader->FeedsMaterialHashes(PropertyNamed("_CasterRef").index));
    EXPECT_FALSE(shader->FeedsMaterialHashes(PropertyNamed("_Unread").index));

    shader->QueueForReplacement();
    Shader::ProcessQueuedShaders();
    ASSERT_EQ(shader->GetRuntimeShader(), Shader::GetErrorRuntimeShader());
    for (const char* name : {"_Ref", "_CasterRef"})
    {
        SCOPED_TRACE(name);
        SharedMaterialData* retained = material->RetainSharedData();
        retained->Release();
        material->SetFloat(PropertyNamed(name), 7.0f);
        EXPECT_FALSE(material->GetSharedData()->HashesNeedUpdate());
    }
}

// Binding through the material: the caller's keywords are back as they were, the device learns
// the material, and the pass's render state for the material's state hash exists.
TEST_F(MaterialTest, SetPassRestoresTheCallersKeywordsAndNamesTheMaterial)
{
    Shader* shader = HashedShader();
    Material* material = Keep(Material::CreateFromShader(shader, 0));
    material->SetName("Bound");
    material->SetShaderKeywords("KEY_A KEY_B");
    material->SetFloat(PropertyNamed("_Ref"), 5.0f);
    ShaderContext context;
    context.m_Keywords.Enable(3);
    const ShaderKeywordSet callers = context.m_Keywords;

    EXPECT_GE(material->SetPassWithShader(0, context, 0), -1);
    EXPECT_EQ(context.m_Keywords, callers);
    EXPECT_FALSE(material->GetSharedData()->HashesNeedUpdate());
    Tessik::Pass& pass = *shader->GetRuntimeShader()->GetSubShaders()[0]->GetPass(0);
    EXPECT_NE(pass.GetState().FindStateObjects(int32_t(material->GetSharedData()->stateHash)), nullptr);
    ASSERT_FALSE(m_Device.GetFrameStats().batches == 0);
    m_Device.AddDynamicDraw(RecordingGfxDevice::DynamicDraw());
    ASSERT_FALSE(m_Device.GetDraws().empty());
    EXPECT_EQ(m_Device.GetDraws().back().materialName, "Bound");
    EXPECT_EQ(m_Device.GetDraws().back().shaderName, "Test/Hashed");
}

// Indices outside the model bind nothing, log the material's name and answer -1.
TEST_F(MaterialTest, SetPassWithShaderRefusesIndicesOutsideTheModel)
{
    Material* material = Keep(Material::CreateFromShader(HashedShader(), 0));
    material->SetName("Checked");
    ShaderContext context;
    struct Case
    {
        int pass;
        int subShader;
    };
    for (const Case& c : {Case{2, 0}, Case{-1, 0}, Case{0, 1}, Case{0, -1}})
    {
        LogCapture log;
        const int batches = m_Device.GetFrameStats().batches;
        EXPECT_EQ(material->SetPassWithShader(c.pass, context, c.subShader), -1);
        EXPECT_EQ(m_Device.GetFrameStats().batches, batches) << "nothing bound";
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("Checked"), std::string::npos) << log.Entries()[0].message;
    }
}

// The record's own binding: its keywords pick the variant (given out in the output set) while
// the context keeps its own.
TEST_F(MaterialTest, SharedDataBindsWithItsKeywordsAndGivesTheChosenPrograms)
{
    SerializedPass pass = Pass("Keyed");
    const int keyword = GetShaderKeywordIndex("KEY_VARIANT");
    for (int stage : {kShaderStageVertex, kShaderStageFragment})
    {
        SerializedSubProgram keyed;
        keyed.m_KeywordIndices.push_back(uint16_t(keyword));
        keyed.m_KeywordSet.Enable(keyword);
        pass.m_Programs[stage].m_SubPrograms.push_back(keyed);
    }
    Shader* shader = Built(Form("Test/Keyed", {SubShader({pass})}));
    Material* material = Keep(Material::CreateFromShader(shader, 0));
    material->SetShaderKeywords("KEY_VARIANT");
    SharedMaterialData* data = material->RetainSharedData();
    ShaderContext context;
    Tessik::SubProgramSet chosen;
    Tessik::Pass& runtimePass = *shader->GetRuntimeShader()->GetSubShaders()[0]->GetPass(0);
    SharedMaterialData::SetPass(*data, context, shader, runtimePass, nullptr, &chosen, nullptr);
    EXPECT_TRUE(context.m_Keywords.IsEmpty());
    ASSERT_NE(chosen.subPrograms[kShaderStageVertex], nullptr);
    EXPECT_TRUE(chosen.subPrograms[kShaderStageVertex]->GetKeywords().IsEnabled(keyword));
    data->Release();
}
}
