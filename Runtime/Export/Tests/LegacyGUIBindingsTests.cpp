// The legacy GUI layer's internal calls reach the native elements: GUI texture properties, GUI
// text's text and material instance, the element and layer hit tests, and the null-self check.
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"

#include <gtest/gtest.h>

namespace
{
using ZelkoEngine::Color;
using ZelkoEngine::Rect;
using ZelkoEngine::Vector2;

// The first native argument is the managed object the method is called on. The name's argument
// list leaves it out, so two listed parameters become three native ones.
ManagedInternalCall<bool(ScriptingObjectPtr, const Vector2*, const Rect*)> s_ElementHitTest(
    "ZelkoEngine.GUIElement::HitTest_Injected(ZelkoEngine.Vector2&,ZelkoEngine.Rect&)");
// Answers with the managed wrapper of the element that was hit, or null when the point hits
// nothing.
ManagedInternalCall<ScriptingObjectPtr(ScriptingObjectPtr, const Vector2*)> s_LayerHitTest(
    "ZelkoEngine.GUILayer::HitTest_Injected(ZelkoEngine.Vector2&)");
// In these property pairs the getter takes a writable pointer to fill and the setter a const
// pointer to read.
ManagedInternalCall<void(ScriptingObjectPtr, Color*)> s_GetColor("ZelkoEngine.GUITexture::get_color_Injected(ZelkoEngine.Color&)");
ManagedInternalCall<void(ScriptingObjectPtr, const Color*)> s_SetColor("ZelkoEngine.GUITexture::set_color_Injected(ZelkoEngine.Color&)");
ManagedInternalCall<ScriptingObjectPtr(ScriptingObjectPtr)> s_GetTexture("ZelkoEngine.GUITexture::get_texture()");
ManagedInternalCall<void(ScriptingObjectPtr, ScriptingObjectPtr)> s_SetTexture("ZelkoEngine.GUITexture::set_texture(ZelkoEngine.Texture)");
ManagedInternalCall<void(ScriptingObjectPtr, Rect*)> s_GetInset("ZelkoEngine.GUITexture::get_pixelInset_Injected(ZelkoEngine.Rect&)");
ManagedInternalCall<void(ScriptingObjectPtr, const Rect*)> s_SetInset("ZelkoEngine.GUITexture::set_pixelInset_Injected(ZelkoEngine.Rect&)");
ManagedInternalCall<ScriptingStringPtr(ScriptingObjectPtr)> s_GetText("ZelkoEngine.GUIText::get_text()");
ManagedInternalCall<void(ScriptingObjectPtr, ScriptingStringPtr)> s_SetText("ZelkoEngine.GUIText::set_text(System.String)");
ManagedInternalCall<ScriptingObjectPtr(ScriptingObjectPtr)> s_GetMaterial("ZelkoEngine.GUIText::get_material()");

// Gives each test an active game object and a fixed 640 by 480 screen, so that pixel positions can
// be worked out by hand.
class LegacyGUIBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        // The screen manager is shared with other tests, so its size is saved before it is changed
        // and put back in TearDown.
        m_Width = GetScreenManagerPtr()->GetWidth();
        m_Height = GetScreenManagerPtr()->GetHeight();
        GetScreenManagerPtr()->SetRenderingSize(640, 480);
        m_Object = &CreateActiveGameObject("legacy GUI");
    }
    void TearDown() override
    {
        // The game object goes first, with its components, before the textures, fonts and
        // materials those components refer to.
        DestroyObjectImmediately(m_Object);
        for (Object* object : m_Objects)
            if (Object::FindObjectInMemory(object->GetInstanceID()) == object)
                DeleteObject(object);
        GetScreenManagerPtr()->SetRenderingSize(m_Width, m_Height);
    }
    // Adds a component by class name. The cast is unchecked, so T must be the class that the name
    // stands for.
    template<class T>
    T& Add(const char* name)
    {
        auto* component = static_cast<T*>(AddComponentByName(*m_Object, name, nullptr));
        EXPECT_NE(component, nullptr);
        return *component;
    }

    GameObject* m_Object = nullptr;
    // Objects a test creates apart from m_Object, such as textures and materials. They are added
    // here so that TearDown deletes them.
    std::vector<Object*> m_Objects;
    int m_Width = 0, m_Height = 0;
};

TEST_F(LegacyGUIBindingsTest, GUITexturePropertiesReadAndWriteTheComponent)
{
    GUITexture& native = Add<GUITexture>("GUITexture");
    // The bound calls take managed wrappers, so the native component is wrapped once and that
    // wrapper is passed as the object in every call below.
    ScriptingObjectPtr texture = GetOrCreateScriptingWrapper(&native);
    ASSERT_NE(texture, nullptr);

    const Color color{0.1f, 0.2f, 0.3f, 0.4f};
    s_SetColor(texture, &color);
    EXPECT_EQ(native.GetColor(), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    Color read{};
    s_GetColor(texture, &read);
    // An exact comparison is fine because the same float goes in and comes out with no arithmetic.
    EXPECT_EQ(read.b, 0.3f);

    // The offset is minus half the size, so this 64 by 32 rectangle is centred on its origin.
    const Rect inset{-32, -16, 64, 32};
    s_SetInset(texture, &inset);
    EXPECT_EQ(native.GetPixelInset(), Rectf(-32, -16, 64, 32));
    Rect readInset{};
    s_GetInset(texture, &readInset);
    // Height is the last of the four values, so reading back 32 shows that the whole rectangle was
    // filled in.
    EXPECT_EQ(readInset.m_Height, 32.0f);

    Texture2D* image = CreateObject<Texture2D>();
    m_Objects.push_back(image);
    ASSERT_TRUE(image->ValidateAndAllocate(8, 8, kTexFormatRGBA32, 0, 1, 1));
    s_SetTexture(texture, GetOrCreateScriptingWrapper(image));
    EXPECT_EQ(native.GetTexture(), image);
    // Assigning a texture must also leave the component with a property sheet, not just the stored
    // reference.
    EXPECT_TRUE(native.HasPropertySheet());
    // Asking again for the wrapper of the same native object gives the same pointer, so wrappers
    // can be compared directly.
    EXPECT_EQ(s_GetTexture(texture), GetOrCreateScriptingWrapper(image));
    // Null is a valid value here: it clears the texture, and the getter then answers null instead
    // of raising.
    s_SetTexture(texture, nullptr);
    EXPECT_EQ(native.GetTexture(), nullptr);
    EXPECT_EQ(s_GetTexture(texture), nullptr);

    // The two null cases differ: a null object raises NullReferenceException with an empty
    // message, a null argument raises ArgumentNullException with the parameter's name.
    EXPECT_EQ(RaisedBy([&] { s_SetInset(nullptr, &inset); }), "NullReferenceException: ");
    EXPECT_EQ(RaisedBy([&] { s_SetColor(texture, nullptr); }), "ArgumentNullException: Value cannot be null. (value)");
}

TEST_F(LegacyGUIBindingsTest, GUITextTextAndMaterialInstanceReachTheComponent)
{
    TextRenderingPrivate::GUIText& native = Add<TextRenderingPrivate::GUIText>("GUIText");
    ScriptingObjectPtr text = GetOrCreateScriptingWrapper(&native);
    ASSERT_NE(text, nullptr);
    s_SetText(text, CreateScriptingString("Score: 3"));
    EXPECT_EQ(native.GetText(), "Score: 3");
    EXPECT_EQ(ScriptingStringToUtf8(s_GetText(text)), "Score: 3");

    auto* font = CreateObject<TextRendering::Font>();
    font->Reset();
    // The material needs a shader to be made from, and a name so that the copy can be recognised
    // below.
    Shader* shader = CreateObject<Shader>();
    Material* material = Material::CreateFromShader(shader, 0);
    material->SetName("Counter");
    m_Objects.insert(m_Objects.end(), {font, shader, material});
    // The component refers to its font and material by instance ID, so both are set from the IDs
    // of live objects.
    native.m_Font = PPtr<TextRendering::Font>(font->GetInstanceID());
    native.m_Material = PPtr<Material>(material->GetInstanceID());
    // The first read does more than return a value: it makes a copy of the shared material and
    // stores the copy in the component.
    ScriptingObjectPtr instance = s_GetMaterial(text);
    auto* made = static_cast<Material*>(GetCachedPtrFromScriptingWrapper(instance));
    ASSERT_NE(made, nullptr);
    // The copy belongs to no one else in this test, so it joins the list for TearDown.
    m_Objects.push_back(made);
    EXPECT_STREQ(made->GetName(), "Counter (Instance)");
    // The component now points at the copy. That is why the second read below finds an instance
    // already in place and returns it without making another.
    EXPECT_EQ(native.m_Material.GetInstanceID(), made->GetInstanceID());
    EXPECT_EQ(s_GetMaterial(text), instance) << "the same instance again";
    EXPECT_EQ(RaisedBy([&] { s_GetText(nullptr); }), "NullReferenceException: ");
}

TEST_F(LegacyGUIBindingsTest, HitTestsAnswerWithTheNativeElements)
{
    Add<Camera>("Camera");
    GUILayer& layer = Add<GUILayer>("GUILayer");
    GameObject& elementObject = CreateActiveGameObject("element");
    // The position is a fraction of the screen: 0.5 of 640 by 480 puts the anchor at pixel (320,
    // 240).
    elementObject.QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.5f, 0.5f, 0));
    // With zero scale the element's size comes from the pixel inset alone.
    elementObject.QueryComponent<Transform>()->SetLocalScale(Vector3f(0, 0, 0));
    auto& element = *static_cast<GUITexture*>(AddComponentByName(elementObject, "GUITexture", nullptr));
    // Around the anchor at (320, 240) this covers x from 310 to 330 and y from 230 to 250.
    element.SetPixelInset(Rectf(-10, -10, 20, 20));
    // Runs one pass over the full screen with every layer bit set before the layer is asked for
    // hits. The layer's hit test takes just a point, while the element's is also given the camera
    // rectangle.
    RenderGUIElementsForCamera(layer, ~0u, Rectf(0, 0, 640, 480));

    // (325, 235) lies within the 20 pixel square and (100, 100) is well outside it.
    const Vector2 inside{325, 235}, outside{100, 100};
    const Rect camera{0, 0, 640, 480};
    EXPECT_TRUE(s_ElementHitTest(GetOrCreateScriptingWrapper(&element), &inside, &camera));
    EXPECT_FALSE(s_ElementHitTest(GetOrCreateScriptingWrapper(&element), &outside, &camera));
    // The layer must find the same element that was tested directly above, and a miss gives null.
    EXPECT_EQ(s_LayerHitTest(GetOrCreateScriptingWrapper(&layer), &inside), GetOrCreateScriptingWrapper(&element));
    EXPECT_EQ(s_LayerHitTest(GetOrCreateScriptingWrapper(&layer), &outside), nullptr);
    EXPECT_EQ(RaisedBy([&] { s_LayerHitTest(GetOrCreateScriptingWrapper(&layer), nullptr); }),
              "ArgumentNullException: Value cannot be null. (screenPosition)");

    // This object is neither m_Object nor in m_Objects, so the test destroys it itself.
    DestroyObjectImmediately(&elementObject);
    // A second pass, with no layer bits set, runs after the element is gone and while the layer
    // still exists.
    RenderGUIElementsForCamera(layer, 0, Rectf(0, 0, 640, 480));
}
}
