// The shader asset around its runtime model: its name, the load on a loading thread while the
// error model is lent out, the unsupported shader's console lines, the error model never freed
// through a borrower, the queues of failed shaders, and the queries before any error shader.
#include <algorithm>
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tests/ShaderModelFixture.h"

TEST_F(ShaderModelTest, TheNameComesFromTheFormUnlessItHasNone)
{
    SerializedShader unnamed = Form("", {SubShader({Pass("P")})});
    Shader* shader = CreateObject<Shader>();
    m_Objects.push_back(shader);
    shader->SetName("Given/Name");
    *shader->GetParsedForm() = unnamed;
    BuildRuntimeModel(*shader);
    EXPECT_STREQ(shader->GetName(), "Given/Name");
    Shader* named = Built(Form("Form/Name", {SubShader({Pass("P")})}));
    named->SetName("Ignored");
    EXPECT_STREQ(named->GetName(), "Ignored") << "set after the form is gone, the name is the object's";
    EXPECT_EQ(named->GetRuntimeShader()->GetName(), "Form/Name");
}

// Read on a loading thread the shader gives back the error model it was lent and makes its own
// on the main thread.
TEST_F(ShaderModelTest, AShaderLoadedOnALoadingThreadEndsWithItsOwnModel)
{
    Shader* shader = Read(Form("Test/Threaded", {SubShader({Pass("A"), Pass("B")})}));
    EXPECT_EQ(shader->GetRuntimeShader(), nullptr) << "the borrowed model was given back";
    EXPECT_TRUE(shader->NeedsParse());
    shader->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_NE(shader->GetRuntimeShader(), Shader::GetErrorRuntimeShader());
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_EQ(shader->GetActivePassCount(), 2);
    EXPECT_FALSE(shader->NeedsParse());
}

// Nothing to run: the two console lines, the second with the shader's name, and the error model;
// destroying the borrower leaves the error model whole.
TEST_F(ShaderModelTest, AnUnsupportedShaderPrintsItsLinesAndBorrowsTheErrorModel)
{
    LogCapture log;
    Shader* shader = Read(Form("Test/Unsupported", {SubShader({UsePass("Test/Nowhere/P")})}));
    shader->OnAfterLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].text, "ERROR: Shader Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)\n");
    EXPECT_EQ(log.Lines()[1].text, "WARNING: Shader Unsupported: 'Test/Unsupported' - Setting to default shader.\n");
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(shader->GetRuntimeShader(), Shader::GetErrorRuntimeShader());
    EXPECT_EQ(shader->GetActivePassCount(), 1);

    SerializedShader quiet = Form("Test/Quiet", {});
    quiet.m_DisableNoSubshadersMessage = true;
    log.Clear();
    Built(quiet);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "WARNING: Shader Unsupported: 'Test/Quiet' - Setting to default shader.\n");

    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), shader));
    DeleteObject(shader);
    EXPECT_EQ(m_Error->GetActivePassCount(), 1);
    EXPECT_EQ(m_Error->GetRuntimeShader(), Shader::GetErrorRuntimeShader());
}

// With both lists empty nothing changes, the materials neither; a replacement gives the shader
// the error model, and then the materials re-evaluate (one without a shader takes the error one).
TEST_F(ShaderModelTest, QueuedShadersAreReplacedAndMaterialsReEvaluated)
{
    Shader* shader = Built(Form("Test/Queued", {SubShader({Pass("P")})}));
    Material* material = Material::CreateFromShader(shader, 0);
    Material* bare = Material::CreateFromShader(nullptr, 0);
    m_Objects.push_back(material);
    m_Objects.push_back(bare);
    const int changes = material->GetChangeCount();
    Shader::ProcessQueuedShaders();
    EXPECT_EQ(material->GetChangeCount(), changes);
    EXPECT_EQ(bare->GetShader(), m_Error) << "a material without a shader draws with the error shader";

    shader->QueueForRecheck();
    Shader::ProcessQueuedShaders();
    EXPECT_TRUE(shader->IsSupported()) << "its subshader is still supported";
    EXPECT_GT(material->GetChangeCount(), changes);
    EXPECT_EQ(bare->GetShader(), m_Error);

    shader->QueueForReplacement();
    shader->QueueForReplacement();
    Shader::ProcessQueuedShaders();
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(shader->GetActivePassCount(), 1);
    EXPECT_EQ(material->GetShader(), shader) << "the material keeps its shader, which now draws the error model";
    int index = -1;
    EXPECT_EQ(shader->GetShadowCasterPass(0, index), nullptr);
    const int after = material->GetChangeCount();
    Shader::ProcessQueuedShaders();
    EXPECT_EQ(material->GetChangeCount(), after) << "the lists were emptied";
}

// Destroying a shader switches the materials using it to the error shader.
TEST_F(ShaderModelTest, DestroyingAShaderRepointsItsMaterials)
{
    Shader* shader = Built(Form("Test/Destroyed", {SubShader({Pass("P")})}));
    Material* material = Material::CreateFromShader(shader, 0);
    m_Objects.push_back(material);
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), shader));
    DeleteObject(shader);
    EXPECT_EQ(material->GetShader(), m_Error);
}

// The default sheet copies the declared defaults, textures included.
TEST_F(ShaderModelTest, TheDefaultSheetHoldsTheDeclaredProperties)
{
    Shader* shader = CreateShaderWithPasses("Test/Defaults", 1, {"_MainTex", "_Mask"});
    m_Objects.push_back(shader);
    ShaderPropertySheet* sheet = shader->MakeDefaultPropertySheet(kMemTempAlloc);
    EXPECT_NE(sheet->FindTextureBinding(FastPropertyName(FastPropertyName::Make("_Mask"))), nullptr);
    sheet->Release();
    ASSERT_EQ(shader->GetTextureProperties().size(), 2u);
}

// Before any error shader exists a shader without a model answers as one without subshaders.
TEST(ShaderWithoutModel, QueriesAnswerAsForNoSubShaders)
{
    Shader::CleanupBuiltinShaders();
    Shader* shader = CreateObject<Shader>();
    EXPECT_EQ(shader->GetRuntimeShader(), nullptr);
    EXPECT_EQ(shader->GetActivePassCount(), 0);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 0);
    int index = -1;
    EXPECT_EQ(shader->GetShadowCasterPass(0, index), nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(shader->FindSubShaderWithTag(GetShaderTagID("RenderType"), GetShaderTagID("Opaque")), -1);
    ShaderPropertySheet* sheet = shader->MakeDefaultPropertySheet(kMemTempAlloc);
    EXPECT_EQ(sheet->GetPropertyCount(), 0);
    sheet->Release();
    LogCapture log;
    shader->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(shader->GetRuntimeShader(), nullptr) << "no error model to borrow yet";
    EXPECT_EQ(shader->GetActivePassCount(), 0);
    DeleteObject(shader);
}
