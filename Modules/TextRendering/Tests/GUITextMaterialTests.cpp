// The material scripts get for a legacy GUI text whose font gives none: the built-in "Font.mat",
// made the text's own instance, or null with the resource's message when the built-in resources
// lack it.
#include "Modules/TextRendering/Public/GUIText.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/Material.h"

#include <gtest/gtest.h>

namespace
{
using TextRenderingPrivate::GUIText;

// A text with neither a font nor a default font to fall back to, so that its lookup gives no
// material.
class GUITextFallbackMaterial : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedDefaultFont = TextRenderingPrivate::GetGUITextDefaultFontInstanceID();
        TextRenderingPrivate::SetGUITextDefaultFontInstanceID(0);
        m_Text = CreateObject<GUIText>();
        m_Text->SetText("7");
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
        DeleteObject(m_Text);
        TextRenderingPrivate::SetGUITextDefaultFontInstanceID(m_SavedDefaultFont);
    }

    int32_t m_SavedDefaultFont = 0;
    GUIText* m_Text = nullptr;
    std::vector<Object*> m_Objects;
};

TEST_F(GUITextFallbackMaterial, IsTheBuiltinFontMaterialMadeTheTextsOwn)
{
    const int32_t fontMatID = GetBuiltinResourceManager().GetResourceInstanceID(Material::GetTypeStatic(), "Font.mat");
    ASSERT_NE(fontMatID, 0) << "the built-in table lists the GUI text material";
    auto* builtin = static_cast<Material*>(
        CreateObjectOfType(Material::GetTypeStatic(), Material::GetTypeStatic(), fontMatID, kMemMaterial, kCreateObjectDefault));
    ASSERT_NE(builtin, nullptr);
    m_Objects.push_back(builtin);
    builtin->SetName("Font Material");

    LogCapture log;
    Material* instance = TextRenderingPrivate::GetGUITextMaterialWithFallback(*m_Text);
    ASSERT_NE(instance, nullptr);
    m_Objects.push_back(instance);
    EXPECT_NE(instance, builtin) << "the built-in material itself stays unchanged";
    EXPECT_STREQ(instance->GetName(), "Font Material (Instance)");
    EXPECT_EQ(m_Text->m_Material.GetInstanceID(), instance->GetInstanceID());
    EXPECT_EQ(TextRenderingPrivate::GetGUITextMaterialWithFallback(*m_Text), instance) << "read again: the same, no new copy";
    EXPECT_EQ(log.Text().find("Font.mat could not be loaded"), std::string::npos) << log.Text();
}

TEST_F(GUITextFallbackMaterial, IsNullWithTheResourcesMessageWhenTheBuiltinsLackIt)
{
    ASSERT_EQ(Object::IDToPointer(GetBuiltinResourceManager().GetResourceInstanceID(Material::GetTypeStatic(), "Font.mat")), nullptr)
        << "these tests run without the built-in resource file";
    LogCapture log;
    EXPECT_EQ(TextRenderingPrivate::GetGUITextMaterialWithFallback(*m_Text), nullptr);
    EXPECT_EQ(CountOccurrences(log.Text(), "The resource Font.mat could not be loaded from the resource file!"), 1);
    EXPECT_EQ(m_Text->m_Material.GetInstanceID(), 0);
}
}
