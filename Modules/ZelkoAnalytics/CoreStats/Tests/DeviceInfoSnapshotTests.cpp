/*
 * Drives the running-state events and the device check with a recording queue in place of the
 * client's. The first test goes through combinations of session and stored values and compares the
 * exact list of events and the values left behind. The second keeps one snapshot over several
 * checks, because the snapshot is what suppresses repeated reports within a process. Expected
 * versions and hashes are taken from the running machine.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/ZelkoAnalytics/CoreStats/DeviceInfoEvent.h"
#include "Modules/ZelkoAnalytics/CoreStats/DeviceInfoQueries.h"
#include "Modules/ZelkoAnalytics/CoreStats/DeviceInfoSnapshot.h"
#include "Modules/ZelkoAnalytics/CoreStats/PersistentValues.h"

using namespace ZelkoEngine::Analytics;
using ZelkoEngine::CloudWebService::CloudServiceEvent;

namespace
{
// The events handed to the queue, as their texts (the device report by its name and whether its
// details were filled), each marked when it was not immediate.
struct RecordingQueue
{
    // In the order of the calls, which the tests compare as well as the contents.
    std::vector<std::string> events;

    // Static so that it fits QueueEventFunction; the recorder arrives through the untyped queue
    // pointer. The event is turned into text during the call, so nothing refers to it afterwards.
    static void Queue(void* self, CloudServiceEvent& event, bool immediate)
    {
        core::string text;
        CloudServiceEvent::ToJsonText(event, text, 1, "analytics");
        std::string entry = text.c_str();
        // The device report differs between machines, so it is reduced to a short label. The model
        // member is written once the details are filled and so tells a full report from a bare
        // one.
        if (event.m_Name == core::string("deviceInfo"))
            entry = entry.find("\"model\"") != std::string::npos ? "deviceInfo (full)" : "deviceInfo";
        static_cast<RecordingQueue*>(self)->events.push_back(entry + (immediate ? "" : " (queued)"));
    }
};

// Builds the version members that follow "ts" in the message, each with its leading comma. An
// empty argument leaves its member out, as the events do: an empty engine and "1.1" give
// ,"app_ver":"1.1".
std::string VersionMembers(const std::string& engine, const std::string& application)
{
    std::string members;
    if (!engine.empty())
        members += ",\"zelko_ver\":\"" + engine + "\"";
    if (!application.empty())
        members += ",\"app_ver\":\"" + application + "\"";
    return members;
}

const std::string kEngine = "2018.2.5f1";
// The time stamp is 0 because these events reach the queue without a time having been set.
const std::string kStart = R"({"type":"analytics.appStart.v1","msg":{"ts":0}})";
}

TEST(DeviceInfoCheck, StartsRaiseInstallUpdateAndDeviceEventsByThePersistedValues)
{
    const std::string application = DeviceInfo::GetApplicationVersion().c_str();
    // The default constructor reads the facts of this machine and hashes them, so a stored hash
    // equal to this one means that nothing changed.
    const uint32_t currentHash = DeviceInfoEvent().m_DeviceInfoHash;
    struct Case
    {
        const char* what;
        bool sessionChanged;
        // The installed flag as it was before the start. It decides between an install and an
        // update event: on the first start the stored versions differ too, yet no update is
        // expected.
        bool installed;
        uint32_t storedHash;
        std::string storedEngine;
        std::string storedApplication;
        std::vector<std::string> expected;
    };
    // currentHash + 1 is simply a value that differs from the current hash. An update names just
    // the version that changed, and a changed hash with equal versions gives the report without an
    // update. The resume shows that the device check also runs without a new session, while the
    // start event does not.
    const Case cases[] = {
        {"first start without persisted values", true, false, 0, "", "",
         {kStart, R"({"type":"analytics.appInstall.v1","msg":{"ts":0)" + VersionMembers(kEngine, application) + "}}",
          "deviceInfo (full)"}},
        {"a start with nothing changed", true, true, currentHash, kEngine, application, {kStart}},
        {"a start after the application changed", true, true, currentHash + 1, kEngine, "0.9-old",
         {kStart, R"({"type":"analytics.appUpdate.v1","msg":{"ts":0)" + VersionMembers("", application) + "}}",
          "deviceInfo (full)"}},
        {"a start after the engine changed", true, true, currentHash + 1, "2017.1.0f1", application,
         {kStart, R"({"type":"analytics.appUpdate.v1","msg":{"ts":0)" + VersionMembers(kEngine, "") + "}}",
          "deviceInfo (full)"}},
        {"a changed report of the same versions", true, true, currentHash + 1, kEngine, application, {kStart, "deviceInfo (full)"}},
        {"a resume of the same session", false, true, currentHash + 1, kEngine, application, {"deviceInfo (full)"}},
    };
    for (const Case& c : cases)
    {
        PersistentValues values;
        values.m_AppInstalled = c.installed;
        values.m_AppInfoHash = c.storedHash;
        values.m_EngineVersion = c.storedEngine.c_str();
        values.m_ApplicationVersion = c.storedApplication.c_str();
        // New for each case: a snapshot that already held this machine's facts would hold back the
        // report in the cases that expect one.
        DeviceInfoSnapshot snapshot;
        RecordingQueue queue;
        RaiseRunningEvents(c.sessionChanged, values, snapshot, &RecordingQueue::Queue, &queue);
        EXPECT_EQ(queue.events, c.expected) << c.what;
        // The final state is the same for all cases, whether the check replaced the stored values
        // or found them current.
        EXPECT_TRUE(values.m_AppInstalled) << c.what;
        EXPECT_EQ(values.m_AppInfoHash, currentHash) << c.what;
        EXPECT_EQ(std::string(values.m_EngineVersion.c_str()), kEngine) << c.what;
        EXPECT_EQ(std::string(values.m_ApplicationVersion.c_str()), application) << c.what;
    }
}

TEST(DeviceInfoCheck, TheSnapshotSkipsTheFullReportWhileTheFactsStayTheSame)
{
    PersistentValues values;
    // Marked as installed, with the current versions but the hash still at 0, so the first check
    // has a report to send and no update to name.
    values.m_AppInstalled = true;
    values.m_EngineVersion = kEngine.c_str();
    values.m_ApplicationVersion = DeviceInfo::GetApplicationVersion();
    DeviceInfoSnapshot snapshot;
    RecordingQueue queue;
    CheckDeviceInfo(true, values, snapshot, &RecordingQueue::Queue, &queue);
    EXPECT_EQ(queue.events, (std::vector<std::string>{"deviceInfo (full)"}));
    // The check has copied the event's facts into the snapshot, which the next call relies on.
    EXPECT_EQ(std::string(snapshot.m_EngineVersion.c_str()), kEngine);
    EXPECT_EQ(snapshot.m_OsVersion, DeviceInfo::GetOperatingSystem());

    // Same facts in this process: nothing more, even with another stored hash.
    values.m_AppInfoHash = 12345;
    // The facts match the snapshot, so Update returns the stored 12345 without looking at the
    // event's hash. The check sees no change and leaves that hash in place.
    CheckDeviceInfo(true, values, snapshot, &RecordingQueue::Queue, &queue);
    EXPECT_EQ(queue.events.size(), 1u);
    EXPECT_EQ(values.m_AppInfoHash, 12345u);

    // Changed facts whose hash is the stored one send nothing and fill no details.
    snapshot.m_OsVersion = "Other 1";
    // Its constructor reads the real system version, which now differs from the one put in the
    // snapshot.
    DeviceInfoEvent event;
    // The event's own hash is passed as the stored one. Update gets past the comparison of facts
    // and stops at the equal hash, before the details are filled.
    EXPECT_EQ(snapshot.Update(event, event.m_DeviceInfoHash), event.m_DeviceInfoHash);
    EXPECT_TRUE(event.m_Model.empty());
    // The snapshot took over the facts although nothing was to be reported, so the next comparison
    // starts from the current ones.
    EXPECT_EQ(snapshot.m_OsVersion, event.m_OsVersion);
    // Changed facts of another hash fill the details.
    snapshot.m_DebugBuild = !event.m_DebugBuild;
    // A stored hash of 0 does not match the event's, so this call reaches the last step and fills
    // the details.
    EXPECT_EQ(snapshot.Update(event, 0), event.m_DeviceInfoHash);
    EXPECT_FALSE(event.m_Model.empty());
}
