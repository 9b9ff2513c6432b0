// The remote settings store over a configuration handler, with the managed side seen through a
// script's handlers on the managed RemoteSettings class, which the engine calls by name.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/ZelkoAnalytics/CoreStats/ConfigurationHandler.h"
#include "Modules/ZelkoAnalytics/RemoteSettings/RemoteSettingsStore.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Runtime/JobSystem/BackgroundJobQueue.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "ScriptingAPI/ZelkoAnalyticsModule/ZelkoAnalyticsModuleClasses.h"

namespace RemoteSettingsTests
{
// A script's handlers: each notes the call.
struct Handlers : ManagedObject
{
    // Static because the handlers are static methods without an object to keep the calls in; SetUp
    // empties it for each test.
    static std::vector<std::string> s_Calls;
    static void OnUpdated() { s_Calls.push_back("updated"); }
    static void OnBeforeFetch() { s_Calls.push_back("before fetch"); }
    static void OnCompleted(bool fromServer, bool changed, int32_t response)
    {
        s_Calls.push_back(Format("completed %d %d %d", fromServer, changed, response).c_str());
    }
    ZELKO_MANAGED_CLASS();
};
std::vector<std::string> Handlers::s_Calls;
}

// The method names registered here are the ones SetUp passes as texts to Handler, so the two must
// be kept in step.
ZELKO_BEGIN_MANAGED_CLASS(RemoteSettingsTests::Handlers, "Assembly-CSharp.dll", "RemoteSettingsTests", "Handlers", ManagedObject)
    ZELKO_METHOD(OnUpdated, kManagedMethodPublic)
    ZELKO_METHOD(OnBeforeFetch, kManagedMethodPublic)
    ZELKO_METHOD(OnCompleted, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
using RemoteSettingsTests::Handlers;
using ZelkoEngine::RemoteSettings;

// Builds a delegate of type D over a static method of Handlers found by name; the target is null
// because a static method has no object. The cast is unchecked, so the method's parameters must
// suit D.
template<class D>
D* Handler(const char* method)
{
    return static_cast<D*>(System::CreateManagedDelegateByName(&D::s_ManagedClass, nullptr, &Handlers::s_ManagedClass, method));
}

// Writes each entry as name=kind:value with a trailing space, so an integer 1 named a gives "a=0:1
// ". The kind number is included because the value alone would not tell an int from a long.
std::string Describe(const RemoteSettingsStore::Values& values)
{
    std::string text;
    for (const auto& entry : values)
    {
        const RemoteSettingValue& v = entry.second;
        std::string value;
        // The kind says which union member was written, so only that one may be read; a text lives
        // outside the union.
        switch (v.kind)
        {
            case RemoteSettingValue::kInt: value = std::to_string(v.intValue); break;
            case RemoteSettingValue::kLong: value = std::to_string(v.longValue); break;
            case RemoteSettingValue::kUnsignedLong: value = std::to_string(v.unsignedLongValue); break;
            case RemoteSettingValue::kDouble: value = Format("%g", v.doubleValue).c_str(); break;
            case RemoteSettingValue::kBool: value = v.boolValue ? "true" : "false"; break;
            case RemoteSettingValue::kString: value = v.text.c_str(); break;
        }
        text += std::string(entry.first.c_str()) + "=" + std::to_string(v.kind) + ":" + value + " ";
    }
    return text;
}

class RemoteSettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs jobs left in the queue before the lists are cleared, so that calls belonging to an
        // earlier test are not counted in this one.
        RunMainThreadJobs();
        Handlers::s_Calls.clear();
        // The events are static members of the managed class, so they are set for each test and
        // cleared again in TearDown.
        RemoteSettings::s_Updated = Handler<RemoteSettings::UpdatedEventHandler>("OnUpdated");
        RemoteSettings::s_BeforeFetchFromServer = Handler<RemoteSettings::UpdatedEventHandler>("OnBeforeFetch");
        RemoteSettings::s_Completed = Handler<RemoteSettings::UpdateCompletedHandler>("OnCompleted");
        s_Updates.clear();
        m_Handler = ConfigurationHandler::Create();
    }
    void TearDown() override
    {
        // The stores are locals of the test bodies and are already destroyed here, so they
        // detached while the handler was still held by the fixture's reference.
        RunMainThreadJobs();
        m_Handler->Release();
        RemoteSettings::s_Updated = nullptr;
        RemoteSettings::s_BeforeFetchFromServer = nullptr;
        RemoteSettings::s_Completed = nullptr;
    }
    static void RunMainThreadJobs() { GetBackgroundJobQueue()->ExecuteMainThreadJobs(); }
    // Stands for a successful read; only its origin and response code vary. The sections run
    // during the call, while the work scheduled for the main thread waits for RunMainThreadJobs.
    void Dispatch(const char* text, bool fromServer = true, int32_t response = 200)
    {
        m_Handler->DispatchConfiguration(core::string(text), fromServer, true, response);
    }
    static void NoteUpdate(RemoteSettingsStore* store) { s_Updates.push_back(store); }

    static std::vector<RemoteSettingsStore*> s_Updates;
    ConfigurationHandler* m_Handler = nullptr;
};
std::vector<RemoteSettingsStore*> RemoteSettingsStoreTest::s_Updates;
}

TEST_F(RemoteSettingsStoreTest, KeepsEachValueByItsKindAndSkipsTheOthers)
{
    // The kind flag is 1, so the store is expected to stay silent towards scripts about fetches.
    RemoteSettingsStore store(core::string("prefs"), &NoteUpdate, 1);
    store.Attach(m_Handler);
    // The integers sit at the edges of the kinds: 2147483647 and -2147483648 still fit kind 0,
    // 3000000000 and -3000000000 need kind 1, and 18446744073709551615 fits only kind 2. The names
    // f, g and h must be missing from the result, and the second a must not replace the first.
    Dispatch(R"({"prefs":{"a":1,"b":3000000000,"c":1.5,"d":true,"e":"x","f":null,"g":{},"h":[1],"i":-1,)"
             R"("j":18446744073709551615,"k":-3000000000,"l":2147483647,"m":-2147483648,"a":2,"n":1e300}})");
    EXPECT_EQ(Describe(store.GetValues()), "a=0:1 b=1:3000000000 c=3:1.5 d=4:true e=5:x i=0:-1 j=2:18446744073709551615 "
                                           "k=1:-3000000000 l=0:2147483647 m=0:-2147483648 n=3:1e+300 ");
    EXPECT_TRUE(store.WasLastUpdatedFromServer());
    // The update callback runs on the main thread, after the job thread's section callback.
    EXPECT_TRUE(s_Updates.empty());
    RunMainThreadJobs();
    EXPECT_EQ(s_Updates, (std::vector<RemoteSettingsStore*>{&store}));
    // A store of kind flag 1 does not hear fetches.
    EXPECT_TRUE(Handlers::s_Calls.empty());
}

TEST_F(RemoteSettingsStoreTest, OnlyAConfigurationWithTheSectionReplacesTheValues)
{
    RemoteSettingsStore store(core::string("prefs"), &NoteUpdate, 1);
    store.Attach(m_Handler);
    Dispatch(R"({"prefs":{"a":1}})");
    RunMainThreadJobs();
    // Forgets the update of the first configuration, so the list below shows only what the later
    // ones cause.
    s_Updates.clear();

    // No section, or a section that is no object: nothing changes and nothing is scheduled.
    Dispatch(R"({"other":{"a":2}})", false);
    Dispatch(R"({"prefs":[1,2]})", false);
    Dispatch(R"({"prefs":"text"})", false);
    RunMainThreadJobs();
    EXPECT_TRUE(s_Updates.empty());
    EXPECT_EQ(Describe(store.GetValues()), "a=0:1 ");
    // The three dispatches above were marked as not from the server, so a flag that is still true
    // shows that they left it alone as well as the values.
    EXPECT_TRUE(store.WasLastUpdatedFromServer());

    // An empty section empties the store and is announced.
    Dispatch(R"({"prefs":{}})", false);
    RunMainThreadJobs();
    EXPECT_EQ(Describe(store.GetValues()), "");
    EXPECT_FALSE(store.WasLastUpdatedFromServer());
    EXPECT_EQ(s_Updates.size(), 1u);
}

TEST_F(RemoteSettingsStoreTest, AttachesOnceDetachesOnceAndHearsNothingDetached)
{
    // With kind flag 0 the store registers for fetches and reads too, so all three callback lists
    // can be counted.
    RemoteSettingsStore store(core::string("prefs"), &NoteUpdate, 0);
    // Detaching a store that was never attached and attaching it to null must both leave it
    // detached.
    store.Detach();
    EXPECT_FALSE(store.IsAttached());
    store.Attach(nullptr);
    EXPECT_FALSE(store.IsAttached());
    store.Attach(m_Handler);
    store.Attach(m_Handler);
    EXPECT_TRUE(store.IsAttached());
    // The second Attach must add nothing: one registration in each list, or one configuration
    // would be handled twice.
    EXPECT_EQ(m_Handler->GetSectionCallbacks(core::string("prefs")).GetCount(), 1u);
    EXPECT_EQ(m_Handler->GetBeforeFetchCallbacks().GetCount(), 1u);
    EXPECT_EQ(m_Handler->GetConfigurationReadCallbacks().GetCount(), 1u);

    store.Detach();
    store.Detach();
    EXPECT_FALSE(store.IsAttached());
    EXPECT_EQ(m_Handler->GetSectionCallbacks(core::string("prefs")).GetCount(), 0u);
    EXPECT_EQ(m_Handler->GetBeforeFetchCallbacks().GetCount(), 0u);
    EXPECT_EQ(m_Handler->GetConfigurationReadCallbacks().GetCount(), 0u);
    // The text has the store's section, so values, updates or script calls would show up if any
    // registration had survived.
    Dispatch(R"({"prefs":{"a":1}})");
    RunMainThreadJobs();
    EXPECT_EQ(Describe(store.GetValues()), "");
    EXPECT_TRUE(s_Updates.empty());
    EXPECT_TRUE(Handlers::s_Calls.empty());

    // A store destroyed while attached gives its registrations and its reference back.
    {
        // The inner scope ends while the store is attached, so its destructor has to remove the
        // callbacks; left behind, they would point to a dead object.
        RemoteSettingsStore attached(core::string("prefs"), &NoteUpdate, 0);
        attached.Attach(m_Handler);
    }
    EXPECT_EQ(m_Handler->GetSectionCallbacks(core::string("prefs")).GetCount(), 0u);
    EXPECT_EQ(m_Handler->GetConfigurationReadCallbacks().GetCount(), 0u);
}

TEST_F(RemoteSettingsStoreTest, TellsScriptsOfUpdatesFetchesAndTheirCompletionOnTheMainThread)
{
    RemoteSettingsStore store(core::string("prefs"), &RemoteSettingsStore::ReportUpdateToScripts, 0);
    store.Attach(m_Handler);

    // Invoked directly, as no fetch is made here. The script hears it at once, without a
    // main-thread job being run.
    m_Handler->GetBeforeFetchCallbacks().Invoke();
    EXPECT_EQ(Handlers::s_Calls, (std::vector<std::string>{"before fetch"}));

    Dispatch(R"({"prefs":{"a":1}})", true, 200);
    // The same text again, so its section does not run and no second update is scheduled, but the
    // read is still reported and schedules a second completion.
    Dispatch(R"({"prefs":{"a":1}})", false, 304);
    // Still only the call from before the fetch: updates and completions wait for the main-thread
    // jobs.
    EXPECT_EQ(Handlers::s_Calls.size(), 1u);
    // Both completion jobs run after the second dispatch has overwritten the store's single set of
    // fetch values, so the first one also reports 0 0 304 instead of 1 1 200.
    RunMainThreadJobs();
    // Each completion job reports the last fetch's values.
    EXPECT_EQ(Handlers::s_Calls,
              (std::vector<std::string>{"before fetch", "updated", "completed 0 0 304", "completed 0 0 304"}));
}
