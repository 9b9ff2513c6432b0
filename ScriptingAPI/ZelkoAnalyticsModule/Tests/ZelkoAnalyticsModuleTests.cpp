// The analytics module's managed entry points, called the engine's way (by name through the
// module's class record) and directly, with a script's handlers of a test class.
#include <gtest/gtest.h>
#include <cinttypes>
#include <string>
#include <vector>
#include "Modules/ZelkoAnalytics/RemoteSettings/RemoteSettingsStore.h"
#include "Modules/ZelkoAnalytics/ZelkoAnalyticsScriptingClasses.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "ScriptingAPI/ZelkoAnalyticsModule/ZelkoAnalyticsModuleClasses.h"

namespace AnalyticsModuleTests
{
using ZelkoEngine::Analytics::AnalyticsSessionState;

// A script's handlers: each notes what it heard, with its own name.
struct Handlers : ManagedObject
{
    // Static because the handlers have no object to write to; one list for all of them also keeps
    // the order in which different events arrived.
    static std::vector<std::string> s_Heard;
    static void OnSession(AnalyticsSessionState state, int64_t id, int64_t elapsed, bool changed)
    {
        // PRId64 picks the right format for int64_t on each platform, and the bool is promoted to
        // int and prints as 0 or 1. State 2, id 9007199254740993, elapsed 4000 and false give
        // "session 2 9007199254740993 4000 0".
        s_Heard.push_back(Format("session %d %" PRId64 " %" PRId64 " %d", int(state), id, elapsed, changed).c_str());
    }
    // A second listener for the same event, with its own prefix, so a test can see that both
    // members of a chain run and in which order.
    static void OnSessionAgain(AnalyticsSessionState state, int64_t, int64_t, bool)
    {
        s_Heard.push_back(Format("again %d", int(state)).c_str());
    }
    static void OnUpdated() { s_Heard.push_back("updated"); }
    static void OnBeforeFetch() { s_Heard.push_back("before fetch"); }
    static void OnCompleted(bool fromServer, bool changed, int32_t response)
    {
        s_Heard.push_back(Format("completed %d %d %d", fromServer, changed, response).c_str());
    }
    static void OnConfigUpdated(bool fromServer) { s_Heard.push_back(Format("config updated %d", fromServer).c_str()); }
    ZELKO_MANAGED_CLASS();
};
std::vector<std::string> Handlers::s_Heard;
}

// Handler looks the methods up by these names; one that is missing here cannot be bound even
// though it compiles.
ZELKO_BEGIN_MANAGED_CLASS(AnalyticsModuleTests::Handlers, "Assembly-CSharp.dll", "AnalyticsModuleTests", "Handlers", ManagedObject)
    ZELKO_METHOD(OnSession, kManagedMethodPublic)
    ZELKO_METHOD(OnSessionAgain, kManagedMethodPublic)
    ZELKO_METHOD(OnUpdated, kManagedMethodPublic)
    ZELKO_METHOD(OnBeforeFetch, kManagedMethodPublic)
    ZELKO_METHOD(OnCompleted, kManagedMethodPublic)
    ZELKO_METHOD(OnConfigUpdated, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
using namespace ZelkoEngine;
using namespace ZelkoEngine::Analytics;
using AnalyticsModuleTests::Handlers;

// The delegate type comes from the template argument and the method from a string, so the caller
// has to pair a method with a type whose Invoke takes the same parameters.
template<class D>
D* Handler(const char* method)
{
    return static_cast<D*>(System::CreateManagedDelegateByName(&D::s_ManagedClass, nullptr, &Handlers::s_ManagedClass, method));
}

class AnalyticsModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        Clear();
    }
    void TearDown() override { Clear(); }
    // Run before and after each test, because these delegate fields are static and would carry
    // handlers into the next one. RemoteConfigSettings keeps its handler in the object, so it
    // needs no reset here.
    static void Clear()
    {
        Handlers::s_Heard.clear();
        AnalyticsSessionInfo::s_SessionStateChanged = nullptr;
        RemoteSettings::s_Updated = nullptr;
        RemoteSettings::s_BeforeFetchFromServer = nullptr;
        RemoteSettings::s_Completed = nullptr;
    }
};
}

TEST_F(AnalyticsModuleTest, TheEngineFindsEveryClassAndMethodOfTheRecord)
{
    const ZelkoAnalyticsScriptingClasses& record = GetZelkoAnalyticsScriptingClasses();
    // Reads the record as a plain array of pointers, which holds only while every member is a
    // pointer: with 8-byte pointers, 80 bytes would make 10 entries. A member of another kind
    // would break the walk.
    const void* const* entries = reinterpret_cast<const void* const*>(&record);
    for (size_t i = 0; i < sizeof(record) / sizeof(void*); ++i)
        EXPECT_NE(entries[i], nullptr) << "entry " << i;
    // Non-null alone would not show that the lookup found the right class, so one entry is
    // compared with the class object itself.
    EXPECT_EQ(record.analyticsSessionInfo, &AnalyticsSessionInfo::s_ManagedClass);
}

TEST_F(AnalyticsModuleTest, EntryPointsForwardToTheHandlersAndDoNothingWithoutOne)
{
    // No handlers: nothing is heard and nothing raised.
    AnalyticsSessionInfoProxy::CallSessionStateChanged(1, 7, 0, true);
    RemoteSettingsProxy::RemoteSettingsUpdated();
    RemoteSettingsProxy::RemoteSettingsBeforeFetchFromServer();
    RemoteSettingsProxy::RemoteSettingsUpdateCompleted(true, false, 200);
    EXPECT_TRUE(Handlers::s_Heard.empty());

    System::CombineIntoManagedDelegateField(&AnalyticsSessionInfo::s_SessionStateChanged,
                                            Handler<AnalyticsSessionInfo::SessionStateChanged>("OnSession"));
    // Combined with the handler already in the field, so one event has to reach both, the first
    // one added first.
    System::CombineIntoManagedDelegateField(&AnalyticsSessionInfo::s_SessionStateChanged,
                                            Handler<AnalyticsSessionInfo::SessionStateChanged>("OnSessionAgain"));
    RemoteSettings::s_Updated = Handler<RemoteSettings::UpdatedEventHandler>("OnUpdated");
    // Has the same delegate type as the updated event, so mixing up the two fields would compile;
    // the different texts the handlers record make it visible.
    RemoteSettings::s_BeforeFetchFromServer = Handler<RemoteSettings::UpdatedEventHandler>("OnBeforeFetch");
    RemoteSettings::s_Completed = Handler<RemoteSettings::UpdateCompletedHandler>("OnCompleted");

    // The id is 2^53 + 1, which a double cannot hold: passed through one it would become
    // 9007199254740992, so the exact text proves it stays a 64-bit integer all the way.
    AnalyticsSessionInfoProxy::CallSessionStateChanged(2, 9007199254740993, 4000, false);
    RemoteSettingsProxy::RemoteSettingsBeforeFetchFromServer();
    RemoteSettingsProxy::RemoteSettingsUpdated();
    RemoteSettingsProxy::RemoteSettingsUpdateCompleted(true, false, 304);
    // The list follows the order of the four calls above, with both session handlers finishing
    // before the next event is heard.
    EXPECT_EQ(Handlers::s_Heard, (std::vector<std::string>{"session 2 9007199254740993 4000 0", "again 2", "before fetch", "updated",
                                                           "completed 1 0 304"}));
}

TEST_F(AnalyticsModuleTest, RemoteConfigSettingsDestroyItsStoreOnceAndNeedAnObjectToUpdate)
{
    // The allocator behind the same label the store is created with, so asking it about the
    // store's address tells whether the store still exists.
    const BaseAllocator& allocator = *GetMemoryManager().GetAllocator(kMemDefault);
    RemoteConfigSettings* settings = static_cast<RemoteConfigSettings*>(AllocateManagedObject(&RemoteConfigSettings::s_ManagedClass));
    RemoteSettingsStore* store = ZELKO_NEW(RemoteSettingsStore, kMemDefault)(core::string("key"), nullptr, 1);
    // Hands the store over to the settings object: Dispose destroys it, so the test must not
    // delete it as well.
    settings->m_Ptr = store;
    ASSERT_TRUE(allocator.Contains(store));
    settings->Dispose();
    // From here on the store's pointer dangles and serves only as an address to ask about; it must
    // not be dereferenced.
    EXPECT_FALSE(allocator.Contains(store));
    // The cleared pointer is what lets Dispose be called again without destroying the store twice.
    EXPECT_EQ(settings->m_Ptr, nullptr);
    // The second destroys nothing (a second free would be caught by the sanitizer).
    settings->Dispose();
    EXPECT_EQ(settings->m_Ptr, nullptr);

    EXPECT_EQ(RaisedBy([] { RemoteConfigSettings::RemoteConfigSettingsUpdated(nullptr, true); }).rfind("NullReferenceException", 0), 0u);
    // These settings are already disposed and have no handler yet: the update needs the managed
    // object but not its store, and it passes silently.
    RemoteConfigSettings::RemoteConfigSettingsUpdated(settings, true);
    EXPECT_TRUE(Handlers::s_Heard.empty());
    // Set on this one object, unlike the static events of RemoteSettings, so only updates for
    // these settings reach it.
    settings->m_Updated = Handler<RemoteConfigSettings::UpdatedHandler>("OnConfigUpdated");
    RemoteConfigSettings::RemoteConfigSettingsUpdated(settings, true);
    EXPECT_EQ(Handlers::s_Heard, (std::vector<std::string>{"config updated 1"}));
}
