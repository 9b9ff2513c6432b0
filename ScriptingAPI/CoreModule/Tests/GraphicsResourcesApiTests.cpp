// The managed graphics resources and legacy GUI elements over test doubles registered under the
// internal calls' names (their engine classes come later): what each member hands the engine,
// what it makes of the answer, and the checks it makes itself before calling.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/LegacyGUIApi.h"
#include "Runtime/Misc/Tests/Support/DeathTestChild.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace Z = ZelkoEngine;
// The form in which the doubles receive managed objects; they use it as an identity to record and
// compare.
typedef ManagedObject* Ptr;

ManagedString* Text(const char* text) { return static_cast<ManagedString*>(CreateScriptingString(text)); }

// Allocates without running a constructor. Tests then call Ctor themselves or leave the object
// unbound, which is how a destroyed camera is imitated further down.
template<class T> T* New() { return static_cast<T*>(AllocateManagedObject(&T::s_ManagedClass)); }

// Stands for a live engine object: the doubles never read through it.
template<class T> T* NewBound()
{
    T* object = New<T>();
    // Any pointer other than null makes the object count as alive, and its own address serves.
    // Such an object may only be used with calls that have a double, since a real engine call
    // would read the pointer as an engine object.
    object->m_CachedPtr = object;
    return object;
}

// Exact comparison, with no tolerance: a colour handed through the wrapper must come back
// unchanged.
bool SameColor(Z::Color a, Z::Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
bool SameRect(Z::Rect a, Z::Rect b) { return Z::Rect::op_Equality(a, b); }

// What the doubles were asked, reset by each test.
struct EngineRecord
{
    // Names in the order of the calls, so one comparison checks which calls were made, how often
    // and in what order.
    std::vector<std::string> calls;
    // Keyed by object and property id together, so materials do not share values and neither do
    // properties of one material.
    std::map<std::pair<Ptr, int32_t>, Z::Color> colors;
    std::map<std::pair<Ptr, int32_t>, Z::Vector2> offsets;
    Ptr lastShader = nullptr;
    Ptr lastSource = nullptr;
    // One request for a cubemap, with the arguments as the engine would have received them.
    struct Creation
    {
        Ptr self;
        int32_t size, format, flags;
        void* native;
    };
    std::vector<Creation> cubemaps;
    // The answer CreateCubemap gives; a test sets it to false to reach the failure path of the
    // constructor.
    bool createSucceeds = true;
    Z::Vector2 hitPoint{};
    Z::Rect hitRect{};
    // What LayerHitTest returns, set by the test beforehand.
    Ptr hitAnswer = nullptr;
    Z::Rect cameraRect{};
};
// Global because the doubles are plain functions with no object to hang state on. SetUp replaces
// it as a whole, so nothing recorded by an earlier test remains.
EngineRecord s_Engine;

// Raises before anything is recorded, so a refused creation leaves neither an entry in the calls
// nor a bound object.
void CreateWithShader(Ptr self, Ptr shader)
{
    if (shader == nullptr)
        RaiseArgumentNullException("shader");
    s_Engine.calls.push_back("CreateWithShader");
    s_Engine.lastShader = shader;
    // Binding the object is part of the create call's work: after this HasNativeObject answers
    // true for it.
    static_cast<Z::Object*>(self)->m_CachedPtr = self;
}
void CreateWithMaterial(Ptr self, Ptr source)
{
    if (source == nullptr)
        RaiseArgumentNullException("source");
    s_Engine.calls.push_back("CreateWithMaterial");
    s_Engine.lastSource = source;
    static_cast<Z::Object*>(self)->m_CachedPtr = self;
}
// Receives the object alone. The signature itself shows that the shader text given to the
// constructor does not travel to the engine.
void CreateWithString(Ptr self)
{
    s_Engine.calls.push_back("CreateWithString");
    static_cast<Z::Object*>(self)->m_CachedPtr = self;
}
// Writes only the properties the material has, so a missing one keeps the caller's value.
void GetColorImpl(Ptr self, int32_t id, Z::Color* out)
{
    auto found = s_Engine.colors.find({self, id});
    if (found != s_Engine.colors.end())
        *out = found->second;
}
void SetColorImpl(Ptr self, int32_t id, const Z::Color* value) { s_Engine.colors[{self, id}] = *value; }
void SetTextureOffsetImpl(Ptr self, int32_t id, const Z::Vector2* value) { s_Engine.offsets[{self, id}] = *value; }
void CreateMesh(Ptr self)
{
    s_Engine.calls.push_back("Mesh");
    static_cast<Z::Object*>(self)->m_CachedPtr = self;
}
bool CreateCubemap(Ptr self, int32_t size, int32_t format, int32_t flags, void* native)
{
    // The request is recorded even when the answer is false, so a failed creation can still be
    // inspected.
    s_Engine.cubemaps.push_back({self, size, format, flags, native});
    return s_Engine.createSucceeds;
}
// The point and the rectangle arrive by address and are copied, since they may be gone once the
// call returns.
bool ElementHitTest(Ptr, const Z::Vector2* point, const Z::Rect* rect)
{
    s_Engine.hitPoint = *point;
    s_Engine.hitRect = *rect;
    return true;
}
Ptr LayerHitTest(Ptr, const Z::Vector2* point)
{
    s_Engine.hitPoint = *point;
    return s_Engine.hitAnswer;
}
void CameraPixelRect(Ptr, Z::Rect* out) { *out = s_Engine.cameraRect; }

// Registers a function under the name of an internal call. The cast drops its type, so the
// compiler can't check it: each double must have exactly the parameters and result with which the
// managed side calls that name.
template<class F> void Double(const char* name, F function)
{
    AddManagedInternalCall(name, reinterpret_cast<const void*>(function), 0);
}

// Installs the doubles for each test. Calls without one, such as those of lights and renderers, go
// to the real engine.
class GraphicsResourcesApi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The real calls are registered first and the doubles after them; the other way round, a
        // real call of the same name would be added after its double.
        RegisterAllInternalCalls();
        s_Engine = EngineRecord();
        Double("ZelkoEngine.Material::CreateWithShader", &CreateWithShader);
        Double("ZelkoEngine.Material::CreateWithMaterial", &CreateWithMaterial);
        Double("ZelkoEngine.Material::CreateWithString", &CreateWithString);
        Double("ZelkoEngine.Material::GetColorImpl_Injected", &GetColorImpl);
        Double("ZelkoEngine.Material::SetColorImpl_Injected", &SetColorImpl);
        Double("ZelkoEngine.Material::SetTextureOffsetImpl_Injected", &SetTextureOffsetImpl);
        Double("ZelkoEngine.Mesh::Internal_Create", &CreateMesh);
        Double("ZelkoEngine.Cubemap::Internal_CreateImpl", &CreateCubemap);
        Double("ZelkoEngine.GUIElement::HitTest_Injected", &ElementHitTest);
        Double("ZelkoEngine.GUILayer::HitTest_Injected", &LayerHitTest);
        Double("ZelkoEngine.Camera::get_pixelRect_Injected", &CameraPixelRect);
    }
};

TEST_F(GraphicsResourcesApi, MaterialConstructorsBindThroughTheirCreateCallsAndTheTextIsNotPassed)
{
    auto* shader = New<Z::Shader>();
    auto* fromShader = New<Z::Material>();
    // The constructor leads to the CreateWithShader double, which sets m_CachedPtr; the check
    // below sees the binding through that.
    fromShader->Ctor(shader);
    EXPECT_EQ(s_Engine.lastShader, shader);
    EXPECT_TRUE(Z::Object::HasNativeObject(fromShader));

    auto* copy = New<Z::Material>();
    copy->Ctor(fromShader);
    EXPECT_EQ(s_Engine.lastSource, fromShader);

    auto* fromText = New<Z::Material>();
    fromText->Ctor(Text("Shader \"ignored\" {}"));
    // Three constructors and three entries: each made one create call. The null cases come later
    // so that they can't affect this list.
    EXPECT_EQ(s_Engine.calls, (std::vector<std::string>{"CreateWithShader", "CreateWithMaterial", "CreateWithString"}));

    // The cast chooses among the constructors taking a shader, a material or a text, which a bare
    // nullptr could not do.
    EXPECT_EQ(RaisedBy([&] { New<Z::Material>()->Ctor(static_cast<Z::Shader*>(nullptr)); }),
              "ArgumentNullException: Value cannot be null. (shader)");
    EXPECT_EQ(RaisedBy([&] { New<Z::Material>()->Ctor(static_cast<Z::Material*>(nullptr)); }),
              "ArgumentNullException: Value cannot be null. (source)");

    auto* mesh = New<Z::Mesh>();
    mesh->Ctor();
    EXPECT_TRUE(Z::Object::HasNativeObject(mesh));
}

TEST_F(GraphicsResourcesApi, MaterialColoursAndOffsetsGoByTheIdOfTheirName)
{
    auto* material = NewBound<Z::Material>();
    // All four parts are exact binary fractions and differ from each other, so a swapped channel
    // fails the exact comparison.
    const Z::Color tint{0.25f, 0.5f, 0.75f, 0.125f};
    material->SetColor(Text("_TintColor"), tint);
    EXPECT_TRUE(SameColor(material->GetColor(Text("_TintColor")), tint));
    // Reading by number finds what was stored by name, so the name must have been turned into an
    // id by the same PropertyToID.
    EXPECT_TRUE(SameColor(material->GetColorImpl(Z::Shader::PropertyToID(Text("_TintColor"))), tint)) << "the name's id";
    // The double writes nothing for a property it doesn't know, so the zeros are the value the
    // wrapper started with.
    EXPECT_TRUE(SameColor(material->GetColor(Text("_Missing")), Z::Color{0, 0, 0, 0})) << "an unknown property reads zero";

    // The main colour is one named property.
    const Z::Color red{1, 0, 0, 1};
    material->set_color(red);
    EXPECT_TRUE(SameColor(material->get_color(), red));
    // Ties the colour property to "_Color": the value set through set_color is read back under
    // that name.
    EXPECT_TRUE(SameColor(material->GetColor(Text("_Color")), red));
    EXPECT_TRUE(SameColor(material->GetColor(Text("_TintColor")), tint)) << "other properties keep their values";

    material->SetTextureOffset(Text("_MainTex"), Z::Vector2{0.5f, -2.0f});
    // Indexing the map adds a zero offset if the key is missing, so an offset stored under a wrong
    // id shows up as 0 in the checks below.
    const Z::Vector2 offset = s_Engine.offsets[{material, Z::Shader::PropertyToID(Text("_MainTex"))}];
    EXPECT_EQ(offset.x, 0.5f);
    EXPECT_EQ(offset.y, -2.0f);
}

TEST_F(GraphicsResourcesApi, LightAndGUITexturePropertiesReachTheEngine)
{
    // The light's calls reach a light component of the engine, which clamps.
    GameObject& lamp = CreateActiveGameObject("lamp");
    ::Light* nativeLight = static_cast<::Light*>(AddComponentByName(lamp, "Light", nullptr));
    ASSERT_NE(nativeLight, nullptr);
    // A wrapper of a real component, not one from NewBound, because the light's calls have no
    // double and read the engine object.
    auto* light = static_cast<Z::Light*>(GetOrCreateScriptingWrapper(nativeLight));
    const Z::Color warm{1.0f, 0.8f, 0.6f, 1.0f};
    light->set_color(warm);
    EXPECT_TRUE(SameColor(light->get_color(), warm));
    // The negative value must pass through the wrapper as it is; the engine then stores 0.
    light->set_intensity(-1.0f);
    light->set_range(2.5f);
    EXPECT_EQ(nativeLight->GetIntensity(), 0.0f) << "the engine clamps, not the wrapper";
    EXPECT_EQ(nativeLight->GetRange(), 2.5f);

    // The GUI texture's calls reach a GUI texture component of the engine.
    GameObject& holder = CreateActiveGameObject("stick");
    auto* stick = static_cast<Z::GUITexture*>(GetOrCreateScriptingWrapper(AddComponentByName(holder, "GUITexture", nullptr)));
    ASSERT_NE(stick, nullptr);
    const Z::Color faded{0.5f, 0.5f, 0.5f, 0.25f};
    stick->set_color(faded);
    EXPECT_TRUE(SameColor(stick->get_color(), faded));
    EXPECT_TRUE(SameColor(light->get_color(), warm)) << "each object has its own colour";
    const Z::Rect inset{-64.0f, -32.0f, 128.0f, 64.0f};
    stick->set_pixelInset(inset);
    EXPECT_TRUE(SameRect(stick->get_pixelInset(), inset));
    Texture2D* image = CreateObject<Texture2D>();
    ASSERT_TRUE(image->ValidateAndAllocate(4, 4, kTexFormatRGBA32, 0, 1, 1));
    auto* texture = static_cast<Z::Texture*>(GetOrCreateScriptingWrapper(image));
    stick->set_texture(texture);
    // The engine keeps its own texture object, and reading it back must lead to the same managed
    // wrapper.
    EXPECT_EQ(stick->get_texture(), texture);
    // The component that refers to the image goes first, so it does not outlive its texture.
    DestroyObjectImmediately(&holder);
    DeleteObject(image);

    // The renderer's material calls reach a mesh renderer, which refuses a null array.
    ::Renderer* nativeRenderer = static_cast<::Renderer*>(AddComponentByName(lamp, "MeshRenderer", nullptr));
    ASSERT_NE(nativeRenderer, nullptr);
    auto* renderer = static_cast<Z::Renderer*>(GetOrCreateScriptingWrapper(nativeRenderer));
    EXPECT_EQ(renderer->get_material(), nullptr) << "no slot, no material";
    ::Material* first = CreateObject<::Material>();
    // Two slots of which only the first is filled. The renderer must still count 2, so an empty
    // slot is kept as a slot.
    auto* materials = static_cast<ManagedArrayOf<Z::Material*>*>(NewManagedArray(&Z::Material::s_ManagedClass, 2));
    materials->At<Z::Material*>(0) = static_cast<Z::Material*>(GetOrCreateScriptingWrapper(first));
    renderer->set_materials(materials);
    EXPECT_EQ(nativeRenderer->GetMaterialCount(), 2);
    EXPECT_EQ(nativeRenderer->GetMaterial(0), first);
    EXPECT_EQ(RaisedBy([&] { renderer->set_materials(nullptr); }), "ArgumentNullException: Value cannot be null. (m)");
    // The refused null array leaves the two slots of the earlier call in place.
    EXPECT_EQ(nativeRenderer->GetMaterialCount(), 2);
    DestroyObjectImmediately(&lamp);
    DeleteObject(first);
}

// Runs in the child process of the death test below. A failed expectation here does not reach the
// parent by itself; it is passed on through the exit code.
void HitTestsAgainstDoubles()
{
    auto* element = NewBound<Z::GUIElement>();
    const Z::Rect screen{0.0f, 0.0f, float(Z::Screen::get_width()), float(Z::Screen::get_height())};
    s_Engine.cameraRect = Z::Rect{10.0f, 20.0f, 300.0f, 200.0f};

    auto* camera = NewBound<Z::Camera>();
    // Not null as a pointer, but without an engine object behind it. It must be treated like a
    // null camera and give the screen rectangle.
    auto* destroyed = New<Z::Camera>();
    const struct
    {
        Z::Camera* camera;
        Z::Rect expected;
    } cameras[] = {{camera, s_Engine.cameraRect}, {nullptr, screen}, {destroyed, screen}};
    for (const auto& c : cameras)
    {
        EXPECT_TRUE(SameRect(Z::GUIElement::GetCameraOrWindowRect(c.camera), c.expected));
        // The third component is dropped: (7, 9, 123) must arrive as (7, 9), whichever camera is
        // given.
        EXPECT_TRUE(element->HitTest(Z::Vector3{7.0f, 9.0f, 123.0f}, c.camera));
        EXPECT_EQ(s_Engine.hitPoint.x, 7.0f);
        EXPECT_EQ(s_Engine.hitPoint.y, 9.0f);
        EXPECT_TRUE(SameRect(s_Engine.hitRect, c.expected));
    }

    element->HitTest(Z::Vector2{3.0f, 4.0f});
    EXPECT_EQ(s_Engine.hitPoint.x, 3.0f);
    EXPECT_EQ(s_Engine.hitPoint.y, 4.0f);
    EXPECT_TRUE(SameRect(s_Engine.hitRect, screen)) << "the 2-component form tests against the screen";

    auto* layer = NewBound<Z::GUILayer>();
    s_Engine.hitAnswer = element;
    // A depth of -40 makes no difference either, and the element named by the double comes back as
    // the same object.
    EXPECT_EQ(layer->HitTest(Z::Vector3{5.0f, 6.0f, -40.0f}), element);
    EXPECT_EQ(s_Engine.hitPoint.x, 5.0f);
    EXPECT_EQ(s_Engine.hitPoint.y, 6.0f);
    s_Engine.hitAnswer = nullptr;
    // A miss is a null answer, passed on as null without raising.
    EXPECT_EQ(layer->HitTest(Z::Vector2{5.0f, 6.0f}), nullptr);
}

// The element and layer hit tests are doubles here, while the game's scripts in this program bind
// the same calls to the engine; a bound call stays bound, so the doubles run in a fresh process.
TEST_F(GraphicsResourcesApi, HitTestsUseTheCameraRectOrTheWholeScreenAndIgnoreDepth)
{
    // In this style the child starts the test program anew and runs this test from the beginning,
    // SetUp included, so the doubles are registered before any of these calls is bound.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HitTestsAgainstDoubles();
            EndDeathTestChild(::testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(GraphicsResourcesApi, CubemapsCheckTheGraphicsFormatButNotTheTextureFormat)
{
    namespace R = Z::Experimental::Rendering;
    constexpr int32_t kRGBA32 = 4;
    const int32_t srgb = R::GraphicsFormatUtility::GetGraphicsFormat(kRGBA32, true);
    const int32_t linear = R::GraphicsFormatUtility::GetGraphicsFormat(kRGBA32, false);
    // If both formats were the same number, the later check that the linear one is used would
    // prove nothing.
    ASSERT_NE(srgb, linear);
    EXPECT_TRUE(R::GraphicsFormatUtility::IsSRGBFormat(srgb));
    EXPECT_FALSE(R::GraphicsFormatUtility::IsSRGBFormat(linear));
    EXPECT_FALSE(R::GraphicsFormatUtility::IsCrunchFormat(srgb));

    {
        LogCapture log;
        auto* refused = New<Z::Cubemap>();
        // Format 0 is refused without an exception: the constructor returns, one message is logged
        // and the engine is not called.
        EXPECT_EQ(RaisedBy([&] { refused->Ctor(64, 0, 1); }), "returned");
        EXPECT_TRUE(s_Engine.cubemaps.empty()) << "no engine texture for a format the device refuses";
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("graphics format 0"), std::string::npos) << log.Entries()[0].message;
    }

    // A format the device samples passes the check and reaches the engine with the caller's flags.
    uint32_t& usage = GraphicsCaps::Instance().formatUsage[srgb];
    // The capabilities belong to the whole program, so the original value is kept for putting
    // back.
    const uint32_t savedUsage = usage;
    usage |= 1u;
    auto* checked = New<Z::Cubemap>();
    checked->Ctor(8, srgb, 1);
    // Restored right after the constructor and before the ASSERT, which would leave the function
    // early if it failed.
    usage = savedUsage;
    ASSERT_EQ(s_Engine.cubemaps.size(), 1u);
    EXPECT_EQ(s_Engine.cubemaps[0].format, srgb);
    EXPECT_EQ(s_Engine.cubemaps[0].flags, 1);
    // Emptied so that the requests of the next part start at index 0.
    s_Engine.cubemaps.clear();

    // Only its address matters: the test checks that the handle reaches the engine unchanged.
    int dummyHandle = 0;
    auto* fromTextureFormat = New<Z::Cubemap>();
    // The mipmap argument becomes the flags, 1 for true here and 0 for false below. No usage bit
    // is set for the linear format, unlike in the checked case above.
    fromTextureFormat->Ctor(32, kRGBA32, true, &dummyHandle);
    auto* noMips = New<Z::Cubemap>();
    noMips->Ctor(16, kRGBA32, false);
    ASSERT_EQ(s_Engine.cubemaps.size(), 2u);
    EXPECT_EQ(s_Engine.cubemaps[0].self, fromTextureFormat);
    EXPECT_EQ(s_Engine.cubemaps[0].size, 32);
    EXPECT_EQ(s_Engine.cubemaps[0].format, linear) << "the texture-format forms map without sRGB";
    EXPECT_EQ(s_Engine.cubemaps[0].flags, 1);
    EXPECT_EQ(s_Engine.cubemaps[0].native, &dummyHandle);
    EXPECT_EQ(s_Engine.cubemaps[1].flags, 0);
    // The form without a handle passes null to the engine.
    EXPECT_EQ(s_Engine.cubemaps[1].native, nullptr);

    s_Engine.createSucceeds = false;
    const std::string raised = RaisedBy([&] { New<Z::Cubemap>()->Ctor(16, kRGBA32, false); });
    // Position 0 means the message starts with the exception's name; the wording after it is left
    // open.
    EXPECT_EQ(raised.find("ZelkoException: "), 0u) << raised;
}
}
