// Tracked references, the sprite-atlas hooks, yield values, text assets, the type-rule and binding
// attributes, and the finalizer of a class that owns a native handle.
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/TextAsset.h"
#include "ScriptingAPI/CoreModule/BindingAttributes.h"
#include "ScriptingAPI/CoreModule/HandleOwningClass.h"
#include "ScriptingAPI/CoreModule/SmallCoreClasses.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace SmallClassTests
{
    // Shared by the script handler, the finalizer and the release function, so one list shows
    // their relative order. It lasts for the whole process, and a test that reads it clears it
    // first.
    std::vector<std::string> s_Events;

    struct AtlasScript : ManagedObject
    {
        static ZelkoEngine::U2D::SpriteAtlasRegisterCallback* s_Received;
        // Keeps the callback it was given, so the test can compare the pointers of two requests.
        static void OnRequest(ManagedString* tag, ZelkoEngine::U2D::SpriteAtlasRegisterCallback* callback)
        {
            s_Events.push_back("request " + ManagedStringToUtf8(tag));
            s_Received = callback;
        }
        ZELKO_MANAGED_CLASS();
    };
    ZelkoEngine::U2D::SpriteAtlasRegisterCallback* AtlasScript::s_Received = nullptr;

    // A base whose finalizer records, and a handle owner whose release raises or records.
    struct RecordingBase : ManagedObject
    {
        void Finalize() { s_Events.push_back("base finalizer"); }
        ZELKO_MANAGED_CLASS();
    };
    struct HandleOwner : RecordingBase
    {
        // Passed to FinalizeNativeHandle by the two finalizers below and expected to be null once
        // an in-place release has run, even one that raised.
        void* m_Handle;
        void FinalizeInPlace();
        void FinalizeQueued();
        ZELKO_MANAGED_CLASS();
    };

    // Records the handle before raising, so the event list proves that the release was reached
    // although it never returns normally.
    void RaisingRelease(void* handle)
    {
        s_Events.push_back("release " + std::to_string(reinterpret_cast<uintptr_t>(handle)));
        RaiseManagedExceptionByName("System", "InvalidOperationException", "release failed");
    }
    // The slot is a template argument of FinalizeNativeHandle, so it has to be a variable with
    // static storage and not a local of the test. The function behind it is registered under the
    // same name without the parameter list.
    ManagedInternalCall<void(void*)> s_Release("SmallClassTests.HandleOwner::Release(System.IntPtr)");

    // The two finalizers differ only in the mode: this one releases during the call, the next
    // leaves the release to the main thread's work queue.
    void HandleOwner::FinalizeInPlace() { FinalizeNativeHandle<s_Release>(this, &HandleOwner::s_ManagedClass, m_Handle, kReleaseInPlace); }
    void HandleOwner::FinalizeQueued() { FinalizeNativeHandle<s_Release>(this, &HandleOwner::s_ManagedClass, m_Handle, kReleaseOnMainThread); }
}

// The delegate in the atlas test is created from the method name "OnRequest", so the method has to
// be listed here to be found.
ZELKO_BEGIN_MANAGED_CLASS(SmallClassTests::AtlasScript, "Assembly-CSharp.dll", "SmallClassTests", "AtlasScript", ManagedObject)
    ZELKO_METHOD(OnRequest, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SmallClassTests::RecordingBase, "Assembly-CSharp.dll", "SmallClassTests", "RecordingBase", ManagedObject)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SmallClassTests::HandleOwner, "Assembly-CSharp.dll", "SmallClassTests", "HandleOwner", SmallClassTests::RecordingBase)
    ZELKO_FIELD(m_Handle, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()

namespace
{
    using namespace SmallClassTests;

    // The length is counted in UTF-8 bytes up to the first zero byte, so the argument must not be
    // null.
    ManagedString* Text(const char* utf8) { return NewManagedString(utf8, std::strlen(utf8)); }

    // Sets the field directly, without a constructor. The address is only a number for comparing
    // and hashing; no object lives there.
    ZelkoEngine::TrackedReference* Tracked(uintptr_t pointer)
    {
        auto* tracked = static_cast<ZelkoEngine::TrackedReference*>(AllocateManagedObject(&ZelkoEngine::TrackedReference::s_ManagedClass));
        tracked->m_Ptr = reinterpret_cast<void*>(pointer);
        return tracked;
    }
}

TEST(TrackedReference, ComparesByPointerAndAGoneRecordEqualsNull)
{
    using ZelkoEngine::TrackedReference;
    // Two separate objects with the same pointer value, so their equality can't come from object
    // identity.
    TrackedReference* a = Tracked(0x1000);
    TrackedReference* b = Tracked(0x1000);
    TrackedReference* gone = Tracked(0);
    EXPECT_TRUE(TrackedReference::op_Equality(a, b));
    EXPECT_TRUE(a->Equals(b));
    EXPECT_FALSE(a->Equals(Text("a")));
    // A record whose pointer is zero counts as null on either side of the operator, and in Equals
    // as well.
    EXPECT_TRUE(TrackedReference::op_Equality(gone, nullptr));
    EXPECT_TRUE(TrackedReference::op_Equality(nullptr, gone));
    EXPECT_TRUE(gone->Equals(nullptr));
    EXPECT_FALSE(a->Equals(nullptr));
    // The hash is the pointer value itself, here 0x1000.
    EXPECT_EQ(a->GetHashCode(), 0x1000);
}

TEST(SpriteAtlasManager, RequestsReachTheHandlerWithOneRegistrationCallback)
{
    using ZelkoEngine::U2D::SpriteAtlasManager;
    // Handler and delegate are static and outlast a test, so both are reset to show that the
    // delegate is made only once a handler exists.
    SpriteAtlasManager::onAtlasRequest = nullptr;
    SpriteAtlasManager::s_RegisterDelegate = nullptr;
    s_Events.clear();
    EXPECT_FALSE(SpriteAtlasManager::RequestAtlas(Text("ui")));
    EXPECT_EQ(SpriteAtlasManager::s_RegisterDelegate, nullptr) << "no handler, no delegate";

    // OnRequest is static, so the delegate is created with a null target.
    SpriteAtlasManager::add_atlasRequested(static_cast<SpriteAtlasManager::AtlasRequestHandler*>(System::CreateManagedDelegateByName(
        &SpriteAtlasManager::AtlasRequestHandler::s_ManagedClass, nullptr, &AtlasScript::s_ManagedClass, "OnRequest")));
    EXPECT_TRUE(SpriteAtlasManager::RequestAtlas(Text("ui")));
    ZelkoEngine::U2D::SpriteAtlasRegisterCallback* first = AtlasScript::s_Received;
    // Stops the test here if the handler got no callback, since two null pointers would pass the
    // comparison below.
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(SpriteAtlasManager::RequestAtlas(Text("hud")));
    EXPECT_EQ(AtlasScript::s_Received, first) << "the same callback on every request";
    EXPECT_EQ(s_Events, (std::vector<std::string>{"request ui", "request hud"}));
    SpriteAtlasManager::PostRegisteredAtlas(nullptr); // no listener: nothing happens
    // Takes the handler off again, so that later requests in this process don't reach AtlasScript.
    SpriteAtlasManager::onAtlasRequest = nullptr;
}

TEST(SmallCoreClasses, YieldValuesTextAssetsAndTypeRules)
{
    RegisterAllInternalCalls();
    auto* wait = static_cast<ZelkoEngine::WaitForSeconds*>(AllocateManagedObject(&ZelkoEngine::WaitForSeconds::s_ManagedClass));
    wait->Ctor(0.35f);
    float stored = 0;
    // Finds the field by name through the object's class and copies its bytes from that offset,
    // which checks the registered layout and not just the C++ member.
    std::memcpy(&stored, reinterpret_cast<char*>(wait) + FindManagedFieldInHierarchy(wait->klass, "seconds")->offset, sizeof(float));
    // An exact comparison is right here because the same float constant is stored and read back
    // without arithmetic.
    EXPECT_EQ(stored, 0.35f) << "read by offset, under its own name";

    ::TextAsset* native = CreateObject<::TextAsset>();
    // The bytes C3 A9 are one accented letter in UTF-8, so the text must survive the conversion to
    // a managed string and back. The hex escape ends before the "l", which is not a hex digit.
    native->SetScript("h\xC3\xA9llo");
    auto* asset = static_cast<ZelkoEngine::TextAsset*>(GetOrCreateScriptingWrapper(native));
    EXPECT_EQ(ManagedStringToUtf8(asset->get_text()), "h\xC3\xA9llo");
    EXPECT_EQ(ManagedStringToUtf8(asset->ToString()), "h\xC3\xA9llo");
    DestroyObjectImmediately(native);
    // The wrapper outlives the destroyed engine object, and its getter must raise instead of
    // reading freed memory.
    EXPECT_EQ(RaisedBy([&] { asset->get_text(); }), "NullReferenceException: ");

    auto* rule = static_cast<ZelkoEngineInternal::TypeRuleAttribute*>(AllocateManagedObject(&ZelkoEngineInternal::TypeRuleAttribute::s_ManagedClass));
    rule->CtorFromRule(ZelkoEngineInternal::kTypeRulesSealed);
    EXPECT_EQ(ManagedStringToUtf8(rule->ToString()), "Sealed");
}

TEST(BindingAttributes, NamesAreValidatedButSettersAcceptAnything)
{
    using namespace ZelkoEngine::Bindings;
    auto* header = static_cast<BindingHeaderAttribute*>(AllocateManagedObject(&BindingHeaderAttribute::s_ManagedClass));
    EXPECT_EQ(RaisedBy([&] { header->Ctor(nullptr); }), "ArgumentNullException: Value cannot be null. (header)");
    EXPECT_EQ(RaisedBy([&] { header->Ctor(Text("")); }), "ArgumentException: The value cannot be empty (header)");
    header->Ctor(Text("Runtime/Geometry/AABB.h"));
    // The constructor checks its argument but the setter does not, so null replaces the valid
    // path.
    header->set_Header(nullptr);
    EXPECT_EQ(header->m_Header, nullptr);
    auto* declared = static_cast<NativeClassBindingAttribute*>(AllocateManagedObject(&NativeClassBindingAttribute::s_ManagedClass));
    // A null name is accepted here and adds nothing, which leaves just the prefix.
    declared->Ctor(nullptr);
    EXPECT_EQ(ManagedStringToUtf8(declared->m_Declaration), kNativeClassDeclarationPrefix);

    // With a single argument {0} is valid and {1} is out of range. The rfind from position 0 tests
    // that the raised text starts with the exception's name, whatever message follows.
    ManagedArray* arguments = NewManagedArray(&ManagedCore::g_Object, 1);
    arguments->At<ManagedObject*>(0) = Text("x");
    EXPECT_EQ(ManagedStringToUtf8(ZelkoEngine::SharedFormat::Format(Text("[{0}]"), static_cast<ManagedArrayOf<ManagedObject*>*>(arguments))), "[x]");
    EXPECT_EQ(RaisedBy([&] { ZelkoEngine::SharedFormat::Format(Text("{1}"), static_cast<ManagedArrayOf<ManagedObject*>*>(arguments)); }).rfind("FormatException", 0), 0u);
}

TEST(HandleOwningClass, ARaisingReleaseStillRunsTheBaseFinalizerFirstAndQueuedReleasesRunOnTheMainThread)
{
    // Registered before the first finalizer call, because the slot binds on its first use.
    AddManagedInternalCall("SmallClassTests.HandleOwner::Release", reinterpret_cast<const void*>(&RaisingRelease), 0);
    s_Events.clear();
    auto* owner = static_cast<HandleOwner*>(AllocateManagedObject(&HandleOwner::s_ManagedClass));
    owner->m_Handle = reinterpret_cast<void*>(7);
    EXPECT_EQ(RaisedBy([&] { owner->FinalizeInPlace(); }), "InvalidOperationException: release failed");
    // The release raises, yet the base finalizer still runs before the exception reaches the
    // caller.
    EXPECT_EQ(s_Events, (std::vector<std::string>{"release 7", "base finalizer"}));
    EXPECT_EQ(owner->m_Handle, nullptr);
    owner->FinalizeInPlace();
    // The two events from before plus one more base finalizer make three; a second release would
    // have made four.
    EXPECT_EQ(s_Events.size(), 3u) << "a zero handle is not released again";

    s_Events.clear();
    // Gives the same object a new handle, since the first release left it null.
    owner->m_Handle = reinterpret_cast<void*>(8);
    owner->FinalizeQueued();
    EXPECT_EQ(s_Events, (std::vector<std::string>{"base finalizer"})) << "the release waits for the main thread";
    // Capturing starts before the queue runs, because the queued release raises where no script
    // caller could catch it and its message goes to the log.
    LogCapture log;
    RunManagedMainThreadWork();
    EXPECT_EQ(s_Events, (std::vector<std::string>{"base finalizer", "release 8"}));
    EXPECT_EQ(log.CountLines("release failed"), 1) << "its exception is logged there";
}
