/*
 * Configuration texts are dispatched through a ConfigurationHandler, and what its section
 * listeners hold afterwards is compared with expected text. The Describe overloads flatten a
 * record into one line, so a table case only names the pieces that differ from the defaults, and
 * Replaced patches them in. ClientSections ties both listeners to one handler and one lock, in the
 * order that setting up and tearing down need. Further tests record the handler's callbacks
 * directly, count registrations, and read the records on one thread while another merges into
 * them.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "Modules/ZelkoAnalytics/CoreStats/ConfigurationHandler.h"
#include "Modules/ZelkoAnalytics/RemoteSettings/AnalyticsConfigListener.h"
#include "Modules/ZelkoAnalytics/RemoteSettings/ConnectConfigListener.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace ZelkoEngine::Analytics;

namespace
{
// Joins the values with commas and no trailing one, so an empty list gives an empty text.
std::string List(const dynamic_array<int32_t>& values)
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? "" : ",") + std::to_string(values[i]);
    return text;
}

// Gives the enabled flag as 0 or 1, then the four limits in a fixed order; an untouched record
// reads 1,100,100,10,500. The result is copied into the returned string before the formatted
// temporary goes away.
std::string Describe(const LimitEventConfig& limit)
{
    return Format("%d,%u,%u,%u,%u", limit.m_Enabled ? 1 : 0, limit.m_Limits, limit.m_MaxEventPerHour, limit.m_MaxNumOfItems,
                  limit.m_MaxTotalItemsSize)
        .c_str();
}

// Closes each entry with a semicolon, so one default entry x reads {x:1,100,100,10,500;} and an
// empty map reads {}. An entry with an empty name starts directly with its colon. The order is
// that of iterating the map, which the expected texts rely on.
std::string Describe(const NamedLimitEventConfig& limits)
{
    std::string text = "{";
    for (const auto& entry : limits)
        text += std::string(entry.first.c_str()) + ":" + Describe(entry.second) + ";";
    return text + "}";
}

// The descriptions are appended piece by piece: one long chain of temporaries trips a false
// bounds warning of the Release compiler.
std::string Describe(const ConnectConfig& c)
{
    const GroupingConfig& g = c.m_Session.m_Grouping;
    std::string text = std::string("enabled=") + (c.m_Enabled ? "1" : "0");
    text += std::string(" events=") + c.m_EventsEndPoint.c_str();
    text += std::string(" new=") + c.m_EventsNewEndPoint.c_str();
    text += std::string(" config=") + c.m_ConfigEndPoint.c_str();
    text += std::string(" tracking=") + (c.m_LimitUserTracking ? "1" : "0");
    text += " protocol=" + std::to_string(c.m_ProtocolVersion);
    text += " running=" + List(c.m_AppRunningTimeoutInSec);
    text += " resume=" + std::to_string(c.m_Session.m_ResumeTimeoutInSec);
    text += " retry=" + List(c.m_Session.m_DispatchRetryInSec);
    // The seven numbers must keep this order: the defaults text and the grouping replacements in
    // the cases depend on it.
    text += Format(" grouping=%u,%u,%u,%u,%u,%u,%u", g.m_MaxNumInQueue, g.m_MaxNumInGroup, g.m_MinWaitNumInGroup, g.m_MaxTimeoutInSec,
                   g.m_ArchivedSessionExpiryTimeInSec, g.m_MaxContinuousRequest, g.m_MaxContinuousRequestTimeoutInSec)
                .c_str();
    text += " limits=" + Describe(c.m_Events.m_Limits);
    return text;
}

std::string Describe(const AnalyticsConfig& c)
{
    std::string text = std::string("enabled=") + (c.m_Enabled ? "1" : "0");
    text += " custom=" + Describe(c.m_Events.m_CustomEvent);
    text += " custom_limits=" + Describe(c.m_Events.m_CustomLimits);
    text += " limits=" + Describe(c.m_Events.m_Limits);
    return text;
}

// The description of a connect record that no configuration has touched. It must match Describe
// character for character, including the empty end points, because the expected text of each
// connect case is derived from it.
const std::string kConnectDefaults = "enabled=1 events= new= config= tracking=0 protocol=-1 running=60,120,120,300,600,900 "
                                     "resume=1800 retry=1,2,30,60,120,300 grouping=300,30,1,300,2592000,20,60 limits={}";
const std::string kAnalyticsDefaults = "enabled=1 custom=1,100,100,10,500 custom_limits={} limits={}";

// Applies the changes in order, each to the first match in the text as changed so far. A fragment
// must therefore be found first where it is meant: "limits={}" is unique in the connect defaults,
// but in the analytics defaults it would match inside "custom_limits={}".
std::string Replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& changes)
{
    for (const auto& change : changes)
    {
        const size_t at = text.find(change.first);
        // A fragment that is not found fails the test instead of silently leaving the defaults as
        // the expectation. It is an EXPECT because the fatal ASSERT macros cannot be used in a
        // function that returns a value; the check below then keeps replace from throwing on npos.
        EXPECT_NE(at, std::string::npos) << change.first;
        if (at != std::string::npos)
            text.replace(at, change.first.size(), change.second);
    }
    return text;
}

// Ends each message with a newline, so an expected log of one line also proves that the message
// was logged once.
std::string Messages(const LogCapture& log)
{
    std::string text;
    for (const LogCapture::Entry& entry : log.Entries())
        text += entry.message + "\n";
    return text;
}

// A handler with the two section listeners of one client registered, as the client holds them.
struct ClientSections
{
    // Both listeners hold this mutex by reference, so it is declared before them: members are
    // built in this order and destroyed in reverse.
    Mutex lock;
    ConnectConfigListener connect{lock};
    AnalyticsConfigListener analytics{lock};
    ConfigurationHandler* handler = ConfigurationHandler::Create();

    ClientSections()
    {
        connect.Register(handler);
        analytics.StartListening(handler);
    }
    // Both listeners leave the handler before the reference from Create is released, so neither
    // stays registered with a handler that may be gone.
    ~ClientSections()
    {
        connect.Unregister(handler);
        analytics.StopListening();
        handler->Release();
    }
    // Dispatches as a successful server read with response 200. A text equal to the one before
    // runs no section, so consecutive texts must differ to have an effect.
    void Dispatch(const char* text) { handler->DispatchConfiguration(core::string(text), true, true, 200); }
};
}

TEST(MergeNonZeroValues, TakesTheNonZeroEntriesWithinTheLimitOrKeepsTheTarget)
{
    struct Case
    {
        std::vector<int32_t> source;
        // Counts source entries looked at, zeros included, not entries taken.
        size_t limit;
        const char* expected;
        bool appended;
    };
    // With {0, 0, 5} and a limit of 2 only the two zeros are looked at, so the 5 is not reached
    // and the target stays 7,8. With {1, 2, 3} and the same limit, 1 and 2 replace the target. A
    // negative value counts as non-zero.
    const Case cases[] = {
        {{0, 30, 0, 45}, 20, "30,45", true}, {{}, 20, "7,8", false},     {{0, 0}, 20, "7,8", false},
        {{0, 0, 5}, 2, "7,8", false},        {{1, 2, 3}, 2, "1,2", true}, {{-4}, 20, "-4", true},
    };
    for (const Case& c : cases)
    {
        dynamic_array<int32_t> source;
        source.assign(c.source.begin(), c.source.end());
        // The target starts as 7,8, values that no source contains, so a kept target can be told
        // from a replaced one.
        dynamic_array<int32_t> target;
        target.push_back(7);
        target.push_back(8);
        EXPECT_EQ(MergeNonZeroValues(source, c.limit, target), c.appended) << c.expected;
        EXPECT_EQ(List(target), c.expected);
    }
}

TEST(RemoteConfiguration, TheConnectSectionMergesIntoItsRecordByTheReadingRules)
{
    // Twenty-five entries, five more than the twenty that the list is expected to take.
    std::string many;
    for (int i = 1; i <= 25; ++i)
        many += (i == 1 ? "" : ",") + std::to_string(i);
    const std::string first20 = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20";
    struct Case
    {
        const char* what;
        // Dispatched in order to the same listeners, so a later text merges over the result of the
        // earlier ones.
        std::vector<std::string> texts;
        // Differences from the connect defaults after the last text; an empty list means the
        // record must still equal the defaults.
        std::vector<std::pair<std::string, std::string>> changes;
        const char* log;
    };
    // Some results are less obvious. A null number becomes 0, the text "yes" reads as false, and
    // the boolean true becomes the text "true" in a text member. In the array form of a map, an
    // element without "first" is stored under the empty name, one without "second" gets the
    // default limits, and the element 7 adds no entry of its own. In the object form, {"limits":5}
    // for a new entry gives 1,5,100,10,500: only the named member differs from the defaults.
    const Case cases[] = {
        {"no connect member", {R"({"analytics":{"enabled":false}})"}, {}, ""},
        {"a connect member that is no object", {R"({"connect":5})"}, {}, ""},
        {"zero entries dropped",
         {R"({"connect":{"app_running_timeout_in_sec":[0,30,0,45]}})"},
         {{"running=60,120,120,300,600,900", "running=30,45"}},
         ""},
        {"empty and all-zero lists keep the list",
         {R"({"connect":{"app_running_timeout_in_sec":[]}})", R"({"connect":{"app_running_timeout_in_sec":[0,0]}})",
          R"({"connect":{"app_running_timeout_in_sec":null}})"},
         {},
         ""},
        {"the first 20 entries only",
         {R"({"connect":{"session":{"dispatch_retry_in_sec":[)" + many + "]}}}"},
         {{"retry=1,2,30,60,120,300", "retry=" + first20}},
         ""},
        {"a list of another type is logged and kept",
         {R"({"connect":{"app_running_timeout_in_sec":"30"}})"},
         {},
         "Unexpected node type.\n"},
        {"resume time-out 0 ignored, 600 taken",
         {R"({"connect":{"session":{"resume_timeout_in_sec":0}}})", R"({"connect":{"session":{"resume_timeout_in_sec":600}}})"},
         {{"resume=1800", "resume=600"}},
         ""},
        {"scalar conversions",
         {R"({"connect":{"protocol_version":null,"enabled":"yes","limit_user_tracking":1,"config_end_point":true}})"},
         {{"enabled=1", "enabled=0"}, {"config=", "config=true"}, {"tracking=0", "tracking=1"}, {"protocol=-1", "protocol=0"}},
         ""},
        {"numeric and boolean texts",
         {R"({"connect":{"protocol_version":"3","enabled":"true","events_end_point":12,"events_new_end_point":{}}})"},
         {{"events=", "events=12"}, {"protocol=-1", "protocol=3"}},
         ""},
        {"a limit entry starts from the defaults",
         {R"({"connect":{"events":{"limits":{"custom":{"limits":5}}}}})"},
         {{"limits={}", "limits={custom:1,5,100,10,500;}"}},
         ""},
        {"an object's repeated name: the last wins",
         {R"({"connect":{"events":{"limits":{"a":{"limits":1},"b":{},"a":{"limits":2,"enabled":false}}}}})"},
         {{"limits={}", "limits={a:0,2,100,10,500;b:1,100,100,10,500;}"}},
         ""},
        {"an array's repeated name: the first stays",
         {R"({"connect":{"events":{"limits":[{"first":"a","second":{"limits":1}},{"first":"a","second":{"limits":2}},)"
          R"({"second":{"max_num_of_items":3}},7,{"first":"z"}]}}})"},
         {{"limits={}", "limits={:1,100,100,3,500;a:1,1,100,10,500;z:1,100,100,10,500;}"}},
         ""},
        {"a map of another type is logged and kept, null empties it",
         {R"({"connect":{"events":{"limits":{"x":{}}}}})", R"({"connect":{"events":{"limits":5}}})"},
         {{"limits={}", "limits={x:1,100,100,10,500;}"}},
         "Unexpected node type.\n"},
        {"null empties the map",
         {R"({"connect":{"events":{"limits":{"x":{}}}}})", R"({"connect":{"events":{"limits":null}}})"},
         {},
         ""},
        {"a later configuration keeps what it leaves out",
         {R"({"connect":{"session":{"grouping":{"max_num_in_queue":10,"max_timeout_in_sec":20}}}})",
          R"({"connect":{"session":{"grouping":{"max_num_in_group":5}}}})"},
         {{"grouping=300,30,1,300", "grouping=10,5,1,20"}},
         ""},
        {"every member",
         {R"({"connect":{"enabled":false,"events_end_point":"http://127.0.0.1:1/v1/events",)"
          R"("events_new_end_point":"http://127.0.0.1:2/v1/events","config_end_point":"http://127.0.0.1:3",)"
          R"("limit_user_tracking":true,"protocol_version":2,"app_running_timeout_in_sec":[5],)"
          R"("session":{"resume_timeout_in_sec":9,"dispatch_retry_in_sec":[4],"grouping":{"max_num_in_queue":1,)"
          R"("max_num_in_group":2,"min_wait_num_in_group":3,"max_timeout_in_sec":4,"archived_session_expiry_time_in_sec":5,)"
          R"("max_continuous_request":6,"max_continuous_request_timeout_in_sec":7}}}})"},
         {{"enabled=1", "enabled=0"},
          {"events=", "events=http://127.0.0.1:1/v1/events"},
          {"new=", "new=http://127.0.0.1:2/v1/events"},
          {"config=", "config=http://127.0.0.1:3"},
          {"tracking=0", "tracking=1"},
          {"protocol=-1", "protocol=2"},
          {"running=60,120,120,300,600,900", "running=5"},
          {"resume=1800", "resume=9"},
          {"retry=1,2,30,60,120,300", "retry=4"},
          {"grouping=300,30,1,300,2592000,20,60", "grouping=1,2,3,4,5,6,7"}},
         ""},
    };
    for (const Case& c : cases)
    {
        // Fresh listeners for each case, so nothing merged by one case reaches the next.
        ClientSections sections;
        LogCapture log;
        for (const std::string& text : c.texts)
            sections.Dispatch(text.c_str());
        EXPECT_EQ(Describe(sections.connect.GetConfig()), Replaced(kConnectDefaults, c.changes)) << c.what;
        EXPECT_EQ(Messages(log), c.log) << c.what;
    }
}

TEST(RemoteConfiguration, TheAnalyticsSectionMergesItsFlagAndLimits)
{
    ClientSections sections;
    EXPECT_EQ(Describe(sections.analytics.GetConfig()), kAnalyticsDefaults);
    // Only the hourly maximum of the custom event is given, so its description goes from
    // 1,100,100,10,500 to 1,100,7,10,500. The limits come in the array form of first and second
    // pairs, and the text "false" turns the entry's flag off.
    sections.Dispatch(R"({"analytics":{"events":{"custom_event":{"max_event_per_hour":7},"custom_limits":{"c":{}},)"
                      R"("limits":[{"first":"l","second":{"enabled":"false"}}]}}})");
    EXPECT_EQ(Describe(sections.analytics.GetConfig()),
              "enabled=1 custom=1,100,7,10,500 custom_limits={c:1,100,100,10,500;} limits={l:0,100,100,10,500;}");
    // The custom event and the limits are left out here and must keep the values of the first
    // text, while null empties the custom limits and the number 0 clears the flag.
    sections.Dispatch(R"({"analytics":{"enabled":0,"events":{"custom_limits":null}}})");
    EXPECT_EQ(Describe(sections.analytics.GetConfig()),
              "enabled=0 custom=1,100,7,10,500 custom_limits={} limits={l:0,100,100,10,500;}");
    // Neither text had a connect section, so the other listener's record must still be the
    // defaults.
    EXPECT_EQ(Describe(sections.connect.GetConfig()), kConnectDefaults);
}

TEST(ConfigurationHandler, RunsTheSectionsOfANewTextOnlyAndReportsEveryRead)
{
    struct Heard
    {
        std::vector<std::string> calls;
        static void Section(const void* self, const core::string& name, JsonReadTransfer&, bool fromServer)
        {
            // Callbacks receive their object as a const pointer. Casting the const away is valid
            // because the registered object itself is not const.
            static_cast<Heard*>(const_cast<void*>(self))->calls.push_back(std::string("section ") + name.c_str() +
                                                                           (fromServer ? " server" : " stored"));
        }
        static void Read(const void* self, bool fromServer, bool changed, int32_t response)
        {
            static_cast<Heard*>(const_cast<void*>(self))->calls.push_back(Format("read %d %d %d", fromServer, changed, response).c_str());
        }
    };
    Heard heard;
    ConfigurationHandler* handler = ConfigurationHandler::Create();
    // Registered as b before a, and the text also has b first, yet the expected calls run a before
    // b: the order follows neither registration nor the text.
    handler->GetSectionCallbacks(core::string("b")).Register(&Heard::Section, &heard);
    handler->GetSectionCallbacks(core::string("a")).Register(&Heard::Section, &heard);
    // No dispatched text has this section, so its callback must not appear among the calls.
    handler->GetSectionCallbacks(core::string("absent")).Register(&Heard::Section, &heard);
    handler->GetConfigurationReadCallbacks().Register(&Heard::Read, &heard);

    EXPECT_TRUE(handler->DispatchConfiguration(core::string(R"({"b":{},"a":1})"), false, true, -1));
    // The same text again runs no section; a failed read runs none either.
    EXPECT_FALSE(handler->DispatchConfiguration(core::string(R"({"b":{},"a":1})"), true, true, 304));
    // The text is new, but the read is marked as failed, so the result is false and the read is
    // reported with changed 0.
    EXPECT_FALSE(handler->DispatchConfiguration(core::string(R"({"a":2})"), true, false, 0));
    // Without this the next text could be taken for one already seen; after it, the same text runs
    // its sections again.
    handler->ResetContentHash();
    EXPECT_TRUE(handler->DispatchConfiguration(core::string(R"({"b":{},"a":1})"), true, true, 200));
    // Text that is no JSON object has no sections to run.
    EXPECT_TRUE(handler->DispatchConfiguration(core::string("not json"), true, true, 200));
    // The read callback runs after the sections of its text and once for each of the five
    // dispatches, also for the failed, the repeated and the unreadable one. Section a is called
    // although its value is the number 1, so judging the value's type is left to the callback.
    EXPECT_EQ(heard.calls, (std::vector<std::string>{"section a stored", "section b stored", "read 0 1 -1", "read 1 0 304",
                                                     "read 1 0 0", "section a server", "section b server", "read 1 1 200",
                                                     "read 1 1 200"}));

    // A reference taken keeps it alive past the creator's release.
    handler->Retain();
    handler->Release();
    // Uses the handler after one release; only the reference taken above still keeps it valid
    // here.
    EXPECT_EQ(&handler->GetConfigurationReadCallbacks(), &handler->GetConfigurationReadCallbacks());
    handler->Release();
}

TEST(RemoteConfiguration, ListenersRegisterOnceAndStopHearingAfterUnregistering)
{
    Mutex lock;
    ConnectConfigListener connect(lock);
    AnalyticsConfigListener analytics(lock);
    ConfigurationHandler* handler = ConfigurationHandler::Create();
    connect.Register(handler);
    connect.Register(handler);
    analytics.StartListening(handler);
    analytics.StartListening(handler);
    EXPECT_TRUE(connect.IsRegistered());
    EXPECT_TRUE(analytics.IsListening());
    // Two registrations of one listener must leave a single callback, or each configuration would
    // be merged twice.
    EXPECT_EQ(handler->GetSectionCallbacks(core::string("connect")).GetCount(), 1u);
    EXPECT_EQ(handler->GetSectionCallbacks(core::string("analytics")).GetCount(), 1u);

    connect.Unregister(handler);
    analytics.StopListening();
    // A repeated stop must do nothing. Giving back a second reference would use up the creator's
    // one while the handler is still needed below.
    analytics.StopListening();
    EXPECT_FALSE(connect.IsRegistered());
    EXPECT_FALSE(analytics.IsListening());
    // Both sections would switch their flag off if a listener still heard them, so flags that stay
    // true show that neither did.
    handler->DispatchConfiguration(core::string(R"({"connect":{"enabled":false},"analytics":{"enabled":false}})"), true, true, 200);
    EXPECT_TRUE(connect.GetConfig().m_Enabled);
    EXPECT_TRUE(analytics.GetConfig().m_Enabled);
    // The analytics listener gave its reference back: this release is the last.
    handler->Release();
}

TEST(RemoteConfiguration, TheMainThreadReadsAConsistentRecordWhileTheJobThreadMerges)
{
    ClientSections sections;
    // Atomic because the writer thread sets it while this thread polls it.
    std::atomic<bool> done{false};
    // Each text sets several members to one number; a copy mixing two texts is torn.
    std::thread writer([&] {
        // Each number gives a different text, so no dispatch is skipped as a repeat.
        for (int i = 1; i <= 300; ++i)
        {
            const std::string text = Format(R"({"connect":{"protocol_version":%d,"app_running_timeout_in_sec":[%d,%d],)"
                                            R"("session":{"grouping":{"max_num_in_queue":%d,"max_num_in_group":%d}}},)"
                                            R"("analytics":{"events":{"custom_event":{"limits":%d,"max_num_of_items":%d}}}})",
                                            i, i, i, i, i, i, i)
                                         .c_str();
            sections.Dispatch(text.c_str());
        }
        done = true;
    });
    int reads = 0;
    std::string torn;
    // Runs until the writer is done but at least once, even if the writer finishes before the
    // first read; the first torn copy ends it.
    while ((!done || reads == 0) && torn.empty())
    {
        const ConnectConfig connect = sections.connect.GetConfig();
        // The number that the copy should hold throughout. It is still -1 before the first merge,
        // when the other members have unrelated defaults, so only positive numbers are checked.
        // For 7 the list must read 7,7 and both grouping members must be 7.
        const int32_t n = connect.m_ProtocolVersion;
        if (n > 0 && (List(connect.m_AppRunningTimeoutInSec) != std::to_string(n) + "," + std::to_string(n) ||
                      connect.m_Session.m_Grouping.m_MaxNumInQueue != uint32_t(n) ||
                      connect.m_Session.m_Grouping.m_MaxNumInGroup != uint32_t(n)))
            torn = Describe(connect);
        const AnalyticsConfig analytics = sections.analytics.GetConfig();
        const LimitEventConfig& custom = analytics.m_Events.m_CustomEvent;
        // By default the two members differ, 100 against 10, so a limit of 100 is passed over;
        // that also skips the text numbered 100. This copy is taken separately from the connect
        // one and may come from a later text, so the two records are not compared with each other.
        if (custom.m_Limits != 100 && custom.m_Limits != custom.m_MaxNumOfItems)
            torn = Describe(analytics);
        ++reads;
    }
    // The thread must be joined before it is destroyed, and after the join the last text, number
    // 300, is certain to be merged in both records.
    writer.join();
    EXPECT_EQ(torn, "");
    EXPECT_EQ(sections.connect.GetConfig().m_ProtocolVersion, 300);
    EXPECT_EQ(sections.analytics.GetConfig().m_Events.m_CustomEvent.m_Limits, 300u);
}
