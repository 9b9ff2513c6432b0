// The managed rendering classes whose engine side exists here: property names, the camera list,
// shader property ids, the instancing limit, the inert gizmos and the render-texture descriptor's
// checks, which run before any engine call.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"

#include <gtest/gtest.h>
#include <zlib.h>
#include <ctime>
#include <string>
#include <vector>

namespace
{
namespace Z = ZelkoEngine;

ManagedString* Text(const char* text) { return static_cast<ManagedString*>(CreateScriptingString(text)); }

TEST(RenderingApi, PropertyNamesAreTheCrcOfTheirTextAndNothingIsZero)
{
    RegisterAllInternalCalls();
    // The CRC-32 of no bytes is 0, so empty text gets id 0 from the hash itself. Null text is
    // expected to share that id, which is why the two names below compare equal.
    Z::PropertyName empty{}, none{};
    empty.Ctor(Text(""));
    none.Ctor(static_cast<ManagedString*>(nullptr));
    EXPECT_EQ(empty.id, 0);
    EXPECT_EQ(none.id, 0);
    EXPECT_TRUE(Z::PropertyName::op_Equality(empty, none));
    const char name[] = "_MainTex";
    // The array is 9 bytes with its terminator and the hash covers the 8 characters, so the size
    // is reduced by one. zlib returns a type that may be wider than 32 bits, hence the cast.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(name), sizeof(name) - 1));
    const Z::PropertyName texture = Z::PropertyName::op_Implicit(Text(name));
    // The id is a signed field, so a CRC with its top bit set reads as a negative number.
    // Comparing as unsigned keeps the check on the bits.
    EXPECT_EQ(uint32_t(texture.id), crc);
    EXPECT_EQ(texture.GetHashCode(), texture.id);
    EXPECT_TRUE(texture.Equals(BoxManagedValue(&Z::PropertyName::s_ManagedClass, &texture)));
    // The boxed integer carries exactly the bits of the name's id, so only a check of the box's
    // class can tell the two apart.
    EXPECT_FALSE(texture.Equals(BoxManagedValue(&ManagedCore::g_Int32, &texture.id))) << "a boxed integer is no name";
    // A name made from a bare number has no text to show, so ToString falls back to the number.
    EXPECT_EQ(ManagedStringToUtf8(Z::PropertyName::op_Implicit(7).ToString()), "Unknown:7");
}

TEST(RenderingApi, ShaderIdsTheInstancingLimitAndGizmos)
{
    RegisterAllInternalCalls();
    // Null text gives -1, and the check below keeps real names off that value, so a caller can
    // tell the two apart.
    EXPECT_EQ(Z::Shader::PropertyToID(nullptr), -1);
    const int32_t color = Z::Shader::PropertyToID(Text("_Color"));
    EXPECT_NE(color, -1);
    // The text is built again by a second call, so the id has to follow from the characters and
    // not from the string object passed the first time.
    EXPECT_EQ(Z::Shader::PropertyToID(Text("_Color")), color) << "one name, one id";
    EXPECT_NE(Z::Shader::PropertyToID(Text("_OtherColor")), color);
    EXPECT_EQ(Z::Graphics::Internal_GetMaxDrawMeshInstanceCount(), 1023);
    // RaisedBy gives "returned" when the body ends without a managed exception. The gizmo calls
    // have no result to compare, so coming back quietly is all that is asked of them.
    EXPECT_EQ(RaisedBy([] {
                  Z::Gizmos::set_color(Z::Color{1, 0, 0, 1});
                  Z::Gizmos::DrawLine(Z::Vector3{0, 0, 0}, Z::Vector3{1, 1, 1});
                  Z::Gizmos::DrawWireSphere(Z::Vector3{0, 0, 0}, 2.0f);
              }),
              "returned");
}

// Stand-ins for the engine's render textures, which come later.
struct RenderTextureEngine
{
    // Entries are kept in the order of the calls, and the tests compare whole lists, so an extra,
    // missing or reordered engine call fails them.
    std::vector<std::string> calls;
    // This is what GetDescriptor hands out for whichever texture is asked about. A test fills it
    // in before copying a texture.
    Z::RenderTextureDescriptor sourceDescriptor{};
};
// The doubles are plain functions reached through a table and have no context of their own, so
// their record has to be shared state. UseRenderTextureDoubles resets it.
RenderTextureEngine s_RenderTextures;
typedef ManagedObject* Ptr;
void RecordCall(const std::string& call) { s_RenderTextures.calls.push_back(call); }
void CreateRenderTexture(Ptr) { RecordCall("create"); }
void SetDescriptor(Ptr, const Z::RenderTextureDescriptor* d)
{
    // Only the size and the sample count are written down. A change in the volume depth or the
    // depth setting would not show in this record.
    RecordCall("descriptor " + std::to_string(d->m_Width) + "x" + std::to_string(d->m_Height) + " samples " +
               std::to_string(d->m_MSAASamples));
}
// Reading a descriptor is left out of the record on purpose of the lists below: a copy shows up as
// "create" and "descriptor" alone, although it reads its source first.
void GetDescriptor(Ptr, Z::RenderTextureDescriptor* d) { *d = s_RenderTextures.sourceDescriptor; }
void SetWidth(Ptr, int32_t value) { RecordCall("width " + std::to_string(value)); }
void SetHeight(Ptr, int32_t value) { RecordCall("height " + std::to_string(value)); }
void SetDepth(Ptr, int32_t value) { RecordCall("depth " + std::to_string(value)); }
void SetFormat(Ptr, int32_t value) { RecordCall("format " + std::to_string(value)); }
void SetSRGB(Ptr, int32_t value) { RecordCall("srgb " + std::to_string(value)); }

// Registers the engine's own functions first and then puts the doubles under eight of the same
// names. The order matters, since registering the engine's functions last would put them back in
// place of the doubles. Calls that have no double still reach the engine.
void UseRenderTextureDoubles()
{
    RegisterAllInternalCalls();
    // A fresh record drops both the calls and the source descriptor an earlier test left behind.
    s_RenderTextures = RenderTextureEngine();
    const struct
    {
        const char* name;
        const void* function;
    } doubles[] = {
        {"ZelkoEngine.RenderTexture::Internal_Create", reinterpret_cast<const void*>(&CreateRenderTexture)},
        {"ZelkoEngine.RenderTexture::INTERNAL_CALL_SetRenderTextureDescriptor", reinterpret_cast<const void*>(&SetDescriptor)},
        {"ZelkoEngine.RenderTexture::INTERNAL_CALL_GetDescriptor", reinterpret_cast<const void*>(&GetDescriptor)},
        {"ZelkoEngine.RenderTexture::set_width", reinterpret_cast<const void*>(&SetWidth)},
        {"ZelkoEngine.RenderTexture::set_height", reinterpret_cast<const void*>(&SetHeight)},
        {"ZelkoEngine.RenderTexture::set_depth", reinterpret_cast<const void*>(&SetDepth)},
        {"ZelkoEngine.RenderTexture::set_format", reinterpret_cast<const void*>(&SetFormat)},
        {"ZelkoEngine.RenderTexture::SetSRGBReadWrite", reinterpret_cast<const void*>(&SetSRGB)},
    };
    for (const auto& d : doubles)
        AddManagedInternalCall(d.name, d.function, 0);
}

TEST(RenderingApi, DescriptorsAreCheckedBeforeAnyRenderTextureExists)
{
    UseRenderTextureDoubles();
    // Builds a descriptor with just the checked fields set and the rest zero. The last argument
    // goes into m_DepthBufferBits as an index into a table of depths, not as a number of bits.
    auto descriptor = [](int32_t width, int32_t height, int32_t samples, int32_t volume, int32_t depthIndex) {
        Z::RenderTextureDescriptor d{};
        d.m_Width = width;
        d.m_Height = height;
        d.m_MSAASamples = samples;
        d.m_VolumeDepth = volume;
        d.m_DepthBufferBits = depthIndex;
        return d;
    };
    // Each row spoils one field and keeps the others valid, so the expected text shows which check
    // refused it. The last row has an index past the end of the depth table, and there the
    // exception comes from the lookup itself.
    const struct
    {
        Z::RenderTextureDescriptor descriptor;
        const char* raised;
    } cases[] = {
        {descriptor(0, 8, 1, 1, 0), "ArgumentException: RenderTextureDesc width must be greater than zero. (desc.width)"},
        {descriptor(8, -1, 1, 1, 0), "ArgumentException: RenderTextureDesc height must be greater than zero. (desc.height)"},
        {descriptor(8, 8, 1, 0, 0), "ArgumentException: RenderTextureDesc volumeDepth must be greater than zero. (desc.volumeDepth)"},
        {descriptor(8, 8, 3, 1, 0), "ArgumentException: RenderTextureDesc msaaSamples must be 1, 2, 4, or 8. (desc.msaaSamples)"},
        {descriptor(8, 8, 1, 1, 3), "IndexOutOfRangeException: Index was outside the bounds of the array."},
    };
    // Allocation alone runs no constructor, so the test can call Ctor itself. One object serves
    // every row, because a refused descriptor stops before anything is made for it.
    auto* texture = static_cast<Z::RenderTexture*>(AllocateManagedObject(&Z::RenderTexture::s_ManagedClass));
    for (const auto& c : cases)
        EXPECT_EQ(RaisedBy([&] { texture->Ctor(c.descriptor); }), c.raised);
    // Index 2 reads back as 24 bits, while index 3 was out of bounds above. This getter works on
    // the struct alone and adds nothing to the record.
    EXPECT_EQ(descriptor(8, 8, 1, 1, 2).get_depthBufferBits(), 24);
    // The record has been empty since the doubles were installed, so this covers all the refusals
    // at once: a check placed after the creation would have left a "create" here.
    EXPECT_TRUE(s_RenderTextures.calls.empty()) << "nothing reached the engine";
    // A valid descriptor reaches the engine.
    texture->Ctor(descriptor(8, 8, 4, 1, 1));
    // The texture has to exist before the descriptor is applied to it, so "create" comes first.
    EXPECT_EQ(s_RenderTextures.calls, (std::vector<std::string>{"create", "descriptor 8x8 samples 4"}));
}

TEST(RenderingApi, RenderTextureConstructorsFillInTheirDefaultsAndCheckTheirSource)
{
    UseRenderTextureDoubles();
    auto make = [] { return static_cast<Z::RenderTexture*>(AllocateManagedObject(&Z::RenderTexture::s_ManagedClass)); };
    // Where no explicit read/write mode is given, the sRGB flag follows the active colour space.
    // The expectation is worked out at run time so that the test holds under either setting: "srgb
    // 1" in linear space, "srgb 0" otherwise.
    const bool linearSpace = Z::QualitySettings::get_activeColorSpace() == 1;
    const std::string spaceDefault = std::string("srgb ") + (linearSpace ? "1" : "0");
    const struct
    {
        const char* form;
        // The lambdas capture nothing, so they convert to plain function pointers. That is why the
        // texture is passed in.
        void (*construct)(Z::RenderTexture*);
        // The full sequence is expected: creation, then width, height, depth, format and sRGB.
        // Depth reaches the setter in bits, so 24 is recorded as 24 and not as a table index.
        // Without a format, or with Default, the setter gets 7, and ARGB32 arrives as 0.
        std::vector<std::string> calls;
    } cases[] = {
        {"size only", [](Z::RenderTexture* t) { t->Ctor(16, 8, 24); },
         {"create", "width 16", "height 8", "depth 24", "format 7", spaceDefault}},
        {"format", [](Z::RenderTexture* t) { t->Ctor(16, 8, 0, Z::RenderTextureFormat::ARGB32); },
         {"create", "width 16", "height 8", "depth 0", "format 0", spaceDefault}},
        {"linear", [](Z::RenderTexture* t) { t->Ctor(4, 4, 16, Z::RenderTextureFormat::Default, Z::RenderTextureReadWrite::Linear); },
         {"create", "width 4", "height 4", "depth 16", "format 7", "srgb 0"}},
        {"sRGB", [](Z::RenderTexture* t) { t->Ctor(4, 4, 16, Z::RenderTextureFormat::Default, Z::RenderTextureReadWrite::sRGB); },
         {"create", "width 4", "height 4", "depth 16", "format 7", "srgb 1"}},
        // A graphics format the device cannot render to: nothing is made.
        {"refused graphics format", [](Z::RenderTexture* t) { t->Ctor(4, 4, 16, Z::Experimental::Rendering::GraphicsFormat::None); }, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.form);
        // The doubles append, so without this each case would also list the calls of the cases
        // before it.
        s_RenderTextures.calls.clear();
        LogCapture log;
        c.construct(make());
        EXPECT_EQ(s_RenderTextures.calls, c.calls);
    }

    // A copy reads, checks and applies its source's descriptor.
    EXPECT_EQ(RaisedBy([&] { make()->Ctor(static_cast<Z::RenderTexture*>(nullptr)); }), "ArgumentNullException: Value cannot be null. (source)");
    // The inner texture was allocated but not constructed, so it has no engine object behind it.
    // The constructor treats such a source like null and raises the same exception.
    EXPECT_EQ(RaisedBy([&] { make()->Ctor(make()); }), "ArgumentNullException: Value cannot be null. (source)") << "a destroyed source";
    Z::RenderTexture* source = make();
    // A source counts as alive once its engine pointer is set. The object's own address serves as
    // that pointer, which works here because the GetDescriptor double does not look at the object
    // it is given.
    source->m_CachedPtr = source;
    s_RenderTextures.calls.clear();
    // A source of 32 by 16 with 3 samples. Copying has to run the same checks as a descriptor
    // passed in directly, so the sample count is refused even though it came from an existing
    // texture.
    s_RenderTextures.sourceDescriptor = Z::RenderTextureDescriptor{32, 16, 3, 1, 0, 0, 2, 0, 0, 0, 0};
    EXPECT_EQ(RaisedBy([&] { make()->Ctor(source); }),
              "ArgumentException: RenderTextureDesc msaaSamples must be 1, 2, 4, or 8. (desc.msaaSamples)");
    s_RenderTextures.sourceDescriptor.m_MSAASamples = 2;
    make()->Ctor(source);
    // The record was last cleared before the refused copy. A single "create" therefore shows two
    // things: the valid copy made its texture, and the refused one made nothing.
    EXPECT_EQ(s_RenderTextures.calls, (std::vector<std::string>{"create", "descriptor 32x16 samples 2"}));
}

TEST(RenderingApi, RenderTexturesAreMadeAndDescribedByTheEngine)
{
    // Earlier tests in the same process may have left the doubles installed. Registering again
    // puts the engine's functions back under those names, and this test needs them.
    RegisterAllInternalCalls();
    auto* managed = static_cast<Z::RenderTexture*>(AllocateManagedObject(&Z::RenderTexture::s_ManagedClass));
    managed->Ctor(16, 8, 24, Z::RenderTextureFormat::ARGB32);
    // Two classes share this name: the managed wrapper, and the engine's own class in the global
    // namespace. m_CachedPtr leads from the first to the second.
    auto* texture = static_cast<::RenderTexture*>(managed->m_CachedPtr);
    // Stops the test here, because the checks below read through the pointer.
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(managed->get_width(), 16);
    EXPECT_EQ(managed->get_height(), 8);
    EXPECT_EQ(texture->GetDepthFormat(), 2);
    EXPECT_NE(texture->GetFlags() & kRTFlagScriptCreated, 0u);
    // The number of bits falls into steps: 0 or less gives no depth buffer (0), 1 to 16 gives 1,
    // and 17 already gives 2, as 24 does. The order of the rows counts, since the last one leaves
    // the texture at 1 and the descriptor read further down expects that.
    const struct
    {
        int32_t bits;
        int format;
    } depths[] = {{0, 0}, {-8, 0}, {16, 1}, {17, 2}, {24, 2}, {1, 1}};
    for (const auto& d : depths)
    {
        managed->set_depth(d.bits);
        EXPECT_EQ(texture->GetDepthFormat(), d.format) << d.bits;
    }
    managed->set_width(32);
    // Read back after the setters, so the descriptor has to reflect the current width of 32 and
    // not the 16 the texture was built with.
    const Z::RenderTextureDescriptor read = managed->GetDescriptor();
    EXPECT_EQ(read.m_Width, 32);
    // The descriptor holds the depth as a setting, here 1 from the last row above, and not as 16
    // bits.
    EXPECT_EQ(read.m_DepthBufferBits, 1) << "the stored setting comes back as it is";
    {
        LogCapture log;
        // An unknown format is reported in the log and does not raise. The whole captured text is
        // compared, so a second message would fail the check as well.
        managed->set_format(Z::RenderTextureFormat(40));
        EXPECT_EQ(log.Text(), "Invalid RenderTextureFormat!\n");
    }
    // Deactivate first, so that the deletion below cannot leave the engine with a deleted texture
    // as its active one.
    Z::RenderTexture::SetActive(nullptr);
    DeleteObject(texture);
}

namespace HookTests
{
    // Static callbacks for the three hooks, each leaving one entry with its argument. A null
    // object gets its own text, so a hook called with no wrapper is told apart from a proper call.
    // The class record behind ZELKO_MANAGED_CLASS is filled in near the end of the file.
    struct Receiver : ManagedObject
    {
        static std::vector<std::string> s_Calls;
        static void OnReapply(Z::RectTransform* driven) { s_Calls.push_back(driven != nullptr ? "reapply" : "reapply null"); }
        static void OnProbe(Z::ReflectionProbe*, int32_t kind) { s_Calls.push_back("probe " + std::to_string(kind)); }
        static void OnDefault(Z::Cubemap* cubemap) { s_Calls.push_back(cubemap != nullptr ? "default" : "default null"); }
        ZELKO_MANAGED_CLASS();
    };
    std::vector<std::string> Receiver::s_Calls;
}

// Makes a delegate of type D on one of Receiver's methods. The target is null because the methods
// are static. The method is found by name, so the text has to match a ZELKO_METHOD entry in
// Receiver's class block.
template<class D> D* Handler(const char* method)
{
    return static_cast<D*>(System::CreateManagedDelegateByName(&D::s_ManagedClass, nullptr, &HookTests::Receiver::s_ManagedClass, method));
}

TEST(RenderingApi, EngineCalledHooksReachOnlyCallbacksThatAreSet)
{
    using HookTests::Receiver;
    Receiver::s_Calls.clear();
    auto* rect = static_cast<Z::RectTransform*>(AllocateManagedObject(&Z::RectTransform::s_ManagedClass));
    auto* probe = static_cast<Z::ReflectionProbe*>(AllocateManagedObject(&Z::ReflectionProbe::s_ManagedClass));
    auto* cubemap = static_cast<Z::Cubemap*>(AllocateManagedObject(&Z::Cubemap::s_ManagedClass));
    // The hooks are static and outlive a test, so they are emptied here before the calls that must
    // find nobody to notify.
    Z::RectTransform::s_ReapplyDrivenProperties = nullptr;
    Z::ReflectionProbe::s_ReflectionProbeChanged = nullptr;
    Z::ReflectionProbe::s_DefaultReflectionSet = nullptr;
    Z::RectTransform::SendReapplyDrivenProperties(rect);
    Z::ReflectionProbe::CallReflectionProbeEvent(probe, 0);
    Z::ReflectionProbe::CallSetDefaultReflection(cubemap);
    EXPECT_TRUE(Receiver::s_Calls.empty());

    Z::RectTransform::s_ReapplyDrivenProperties = Handler<Z::RectTransform::ReapplyDrivenProperties>("OnReapply");
    Z::ReflectionProbe::s_ReflectionProbeChanged = Handler<Z::ReflectionProbe::ProbeEventCallback>("OnProbe");
    Z::ReflectionProbe::s_DefaultReflectionSet = Handler<Z::ReflectionProbe::DefaultReflectionCallback>("OnDefault");
    Z::RectTransform::SendReapplyDrivenProperties(rect);
    // Kind 1 is sent here and kind 0 was sent while no callback was set, so "probe 1" in the
    // record can only come from this call.
    Z::ReflectionProbe::CallReflectionProbeEvent(probe, 1);
    Z::ReflectionProbe::CallSetDefaultReflection(cubemap);
    // Taken down again, or later tests that move these hooks would keep calling Receiver.
    Z::RectTransform::s_ReapplyDrivenProperties = nullptr;
    Z::ReflectionProbe::s_ReflectionProbeChanged = nullptr;
    Z::ReflectionProbe::s_DefaultReflectionSet = nullptr;
    EXPECT_EQ(Receiver::s_Calls, (std::vector<std::string>{"reapply", "probe 1", "default"}));
}

TEST(RenderingApi, AScriptableObjectMadeByScriptCodeIsToldOffOnceAndStillWorks)
{
    RegisterAllInternalCalls();
    LogCapture log;
    auto* settings = static_cast<Z::ScriptableObject*>(AllocateManagedObject(&BehaviourTests::Settings::s_ManagedClass));
    // Running the constructor directly is what a plain new in script code does. The engine
    // complains but still attaches a native object, and both halves are checked.
    settings->Ctor();
    EXPECT_TRUE(Z::Object::HasNativeObject(settings));
    EXPECT_EQ(log.CountLines("BehaviourTests.Settings must be instantiated using the ScriptableObject.CreateInstance method instead "
                             "of new Settings."),
              1)
        << log.Text();
    // Its destruction messages would otherwise reach the next test's record of script events.
    DestroyObjectImmediately(static_cast<::Object*>(settings->m_CachedPtr));
    // The event record is shared between tests, and destroying the object may have added to it, so
    // it is emptied after the destruction and not before.
    ScriptEvents().clear();
}

TEST(RenderingApi, TheWallClockIsTheLocalTime)
{
    // The clock the wall clock reads: time() follows a coarser one that can lag it by a tick.
    auto realSeconds = [] {
        // The fraction of a second is dropped, so the result can be up to a second behind the real
        // clock. The upper bound at the end allows for that.
        timespec at{};
        clock_gettime(CLOCK_REALTIME, &at);
        return at.tv_sec;
    };
    // The clock under test is read between two readings of the reference, which gives it a lower
    // and an upper bound instead of one exact value.
    const time_t before = realSeconds();
    const System::DateTime now = Z::WallClock::get_now();
    const time_t after = realSeconds();
    tm local{};
    // The conversion is wanted for tm_gmtoff, the offset from UTC in seconds with daylight saving
    // included. Adding it turns the UTC count into local time.
    localtime_r(&before, &local);
    // Ticks of the local time at "before", from 0001-01-01.
    const int64_t expected = (int64_t(before) + int64_t(local.tm_gmtoff)) * 10000000ll + 621355968000000000ll;
    EXPECT_EQ(now.get_Kind(), 2) << "local";
    EXPECT_GE(now.get_Ticks(), expected);
    // A second is 10,000,000 ticks. If "before" is taken at 100.9 s and "now" at 100.95 s, both
    // references read 100 and "now" lies 0.95 s past the lower bound. The extra second in the
    // limit covers this.
    EXPECT_LT(now.get_Ticks(), expected + (int64_t(after - before) + 1) * 10000000ll);
}

class CameraListTest : public ScriptHostTest
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        // The host supplies m_GameObject, so it has to be started before the first camera is
        // added.
        StartHost(&BehaviourTests::Receiver::s_ManagedClass, "Cameras");
        first = AddCameraOn(*m_GameObject);
        secondObject = &CreateActiveGameObject("Second camera");
        second = AddCameraOn(*secondObject);
    }
    void TearDown() override
    {
        // The second object belongs to this fixture and not to the host, so it is destroyed here.
        // Left alive, its camera would still be counted in the next test.
        DestroyObjectImmediately(secondObject);
        ScriptHostTest::TearDown();
    }
    static ::Camera* AddCameraOn(GameObject& gameObject)
    {
        // An enabled camera in an active game object adds itself to the render manager.
        auto* camera = static_cast<::Camera*>(AddComponentByName(gameObject, "Camera", nullptr));
        // A fatal ASSERT cannot be used in a function that returns a value, so a missing camera is
        // reported and null is passed on.
        EXPECT_NE(camera, nullptr);
        return camera;
    }
    ManagedArrayOf<Z::Camera*>* Cameras(int32_t length)
    {
        return static_cast<ManagedArrayOf<Z::Camera*>*>(NewManagedArray(&Z::Camera::s_ManagedClass, length));
    }
    ::Camera* first = nullptr;
    ::Camera* second = nullptr;
    GameObject* secondObject = nullptr;
};

TEST_F(CameraListTest, AShortArrayIsRefusedOnTheManagedSideAndTheEngineNeverWritesPastIt)
{
    // The count covers every enabled camera in the process, so this also relies on earlier tests
    // having removed theirs.
    EXPECT_EQ(Z::Camera::get_allCamerasCount(), 2);
    EXPECT_EQ(RaisedBy([&] { Z::Camera::GetAllCameras(Cameras(1)); }),
              "ArgumentException: Passing in an array that is too small to hold all cameras.");
    // The position 0 means that the text starts with the exception's name. The message after it is
    // left open.
    EXPECT_EQ(RaisedBy([] { Z::Camera::GetAllCameras(nullptr); }).find("NullReferenceException"), 0u);
    ManagedArrayOf<Z::Camera*>* exact = Cameras(2);
    EXPECT_EQ(Z::Camera::GetAllCameras(exact), 2);
    EXPECT_NE(exact->At<Z::Camera*>(0), nullptr);
    EXPECT_NE(exact->At<Z::Camera*>(1), nullptr);

    // Fetches the engine function by its full name and calls it directly. That goes round the
    // managed length check, which would otherwise refuse the short array before the engine saw it.
    ManagedInternalCall<int32_t(ManagedObject*)> impl("ZelkoEngine.Camera::GetAllCamerasImpl(ZelkoEngine.Camera[])");
    ManagedArrayOf<Z::Camera*>* shortArray = Cameras(1);
    // Two cameras and one slot: the engine stops at the array's length and returns the 1 it wrote,
    // not the 2 that exist.
    EXPECT_EQ(impl(shortArray), 1) << "no more cameras than the array holds";
    // The engine has its own null check with its own exception, unlike the NullReferenceException
    // raised on the managed side above.
    EXPECT_EQ(RaisedBy([&] { impl(nullptr); }), "ArgumentNullException: Value cannot be null. (cam)");

    // Disabling takes the camera off the list although the object and the component still exist.
    second->SetEnabled(false);
    EXPECT_EQ(Z::Camera::GetAllCamerasCount(), 1);
}
}

// Lists the methods that Handler can look up by name. A callback added to Receiver needs an entry
// here too, or its delegate cannot be made.
ZELKO_BEGIN_MANAGED_CLASS(HookTests::Receiver, "Assembly-CSharp.dll", "HookTests", "Receiver", ManagedObject)
    ZELKO_METHOD(OnReapply, kManagedMethodPublic)
    ZELKO_METHOD(OnProbe, kManagedMethodPublic)
    ZELKO_METHOD(OnDefault, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

// The engine's probe manager calls the managed hooks: a probe enabled and disabled (events 0 and
// 1) and a default reflection set, each once, with the objects' managed wrappers.
TEST(RenderingApi, AProbesRegistrationAndTheDefaultReflectionReachTheManagedHooks)
{
    using HookTests::Receiver;
    ASSERT_NE(ReflectionProbes::Get(), nullptr);
    Receiver::s_Calls.clear();
    Z::ReflectionProbe::s_ReflectionProbeChanged = Handler<Z::ReflectionProbe::ProbeEventCallback>("OnProbe");
    Z::ReflectionProbe::s_DefaultReflectionSet = Handler<Z::ReflectionProbe::DefaultReflectionCallback>("OnDefault");
    GameObject* owner = CreateGameObject("Hooked Probe", false, "Transform", "ReflectionProbe", nullptr);
    // Set while the owner is not yet active, since activating it is what registers the probe and
    // sends event 0.
    owner->QueryComponent<ReflectionProbe>()->SetHDR(false);
    owner->Activate();
    owner->Deactivate(kDefaultAwakeFromLoad);
    // The default reflection is process-wide, so the current one and its intensity are kept to be
    // put back below.
    const int32_t previous = ReflectionProbes::Get()->GetDefaultReflection();
    const float intensity = ReflectionProbes::Get()->GetDefaultReflectionIntensity();
    // Id 0 refers to no cubemap, so the hook is called with null and records "default null".
    ReflectionProbes::SetDefaultReflection(0, 1.0f);
    ReflectionProbes::SetDefaultReflection(previous, intensity);
    // The hooks come off before the owner is destroyed, so its destruction adds nothing to the
    // record.
    Z::ReflectionProbe::s_ReflectionProbeChanged = nullptr;
    Z::ReflectionProbe::s_DefaultReflectionSet = nullptr;
    DestroyObjectImmediately(owner);
    // Putting the old default back happens while the hook is still set and may add a fourth entry,
    // so the size is a minimum and only the first three are compared. The assertion also keeps
    // begin() + 3 within the vector.
    ASSERT_GE(Receiver::s_Calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(Receiver::s_Calls.begin(), Receiver::s_Calls.begin() + 3),
              (std::vector<std::string>{"probe 0", "probe 1", "default null"}));
}
