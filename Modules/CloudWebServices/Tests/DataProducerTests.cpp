#include <gtest/gtest.h>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>
#include "Modules/CloudWebServices/CloudJobScheduler.h"
#include "Modules/CloudWebServices/DataBlock.h"
#include "Modules/CloudWebServices/DataProducer.h"
#include "Modules/CloudWebServices/DataRecord.h"
#include "Modules/CloudWebServices/IDataProducerListener.h"
#include "Modules/CloudWebServices/Tests/CloudTestSupport.h"

using namespace ZelkoEngine::CloudWebService;

namespace
{
// What the producer handed over, as it was at that moment.
struct BlockEvent
{
    std::string kind;
    std::string name;
    std::string group;
    std::vector<std::string> texts;
    uint16_t index;
};

struct RecordingListener : IDataProducerListener
{
    std::mutex lock;
    std::vector<BlockEvent> events;
    void Record(const char* kind, DataBlock& block)
    {
        BlockEvent event{kind, block.name.c_str(), block.group.c_str(), {}, block.index};
        for (const DataRecord* record : block.records)
            event.texts.push_back(record->text.c_str());
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(event);
    }
    void OnBlockStarted(DataBlock& block) override { Record("started", block); }
    void OnBlockReady(DataBlock& block) override { Record("ready", block); }
    std::vector<BlockEvent> Events()
    {
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }
};

class DataProducerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CloudTestClock::s_Now = 1000;
        std::filesystem::create_directories(m_Folder.PathOf("ArchivedEvents"));
        ASSERT_TRUE(m_Scheduler.Start());
        m_Producer.SetTimeSource(&CloudTestClock::Now);
        ASSERT_TRUE(m_Producer.Init(core::string(m_Folder.PathOf("ArchivedEvents").c_str()), &m_Scheduler));
        m_Producer.SetListener(&m_Listener);
    }
    void TearDown() override
    {
        m_Producer.Shutdown();
        m_Scheduler.Stop();
    }

    void Queue(const char* text, uint32_t flags = 0, uint32_t kind = 0, const char* url = "")
    {
        DataRecord* record = DataRecord::Create(core::string(text), flags, kind, core::string(url));
        EXPECT_TRUE(m_Producer.AddRecord(record));
        record->Release();
    }
    // Waits until every job scheduled so far has run on the worker.
    void Drain()
    {
        std::atomic<bool> ran{false};
        ASSERT_TRUE(m_Scheduler.ScheduleJob([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &ran));
        ASSERT_TRUE(WaitForCloud([&] { return ran.load(); }));
    }
    size_t StoredFolders() const
    {
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder.PathOf("ArchivedEvents")))
            count += entry.is_directory() ? 1 : 0;
        return count;
    }

    TemporaryFolder m_Folder{"producer"};
    CloudJobScheduler m_Scheduler;
    DataProducer m_Producer;
    RecordingListener m_Listener;
};
}

TEST_F(DataProducerTest, RecordsAreGroupedIntoBlocksThatCloseWhenFull)
{
    ASSERT_TRUE(m_Producer.Start(core::string("{\"s\":1}"), 3, 0));
    for (const char* text : {"{\"r\":1}", "{\"r\":2}", "{\"r\":3}", "{\"r\":4}", "{\"r\":5}"})
        Queue(text);
    // A record with its own URL closes the ordinary block and travels alone; the next ordinary
    // record closes it again.
    Queue("{\"own\":1}", 0, 3, "http://127.0.0.1:1/own");
    Queue("{\"r\":6}", 0, 2);
    Drain();
    const std::vector<BlockEvent> events = m_Listener.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].texts, (std::vector<std::string>{"{\"r\":1}", "{\"r\":2}", "{\"r\":3}"}));
    EXPECT_EQ(events[1].texts, (std::vector<std::string>{"{\"r\":4}", "{\"r\":5}"}));
    // A closed block the listener did not take is free again: the next record opens it anew.
    EXPECT_EQ(events[1].index, 0);
    EXPECT_EQ(events[2].texts, (std::vector<std::string>{"{\"own\":1}"}));
    EXPECT_EQ(events[2].group, "3|http://127.0.0.1:1/own");
    // Closed blocks were saved; the listener took none, so they were freed and lie on disk.
    EXPECT_EQ(StoredFolders(), 3u);
    EXPECT_FALSE(m_Producer.GetBlock(1).inUse);
    DataBlock& open = m_Producer.GetBlock(0);
    ASSERT_EQ(open.records.size(), 1u);
    EXPECT_EQ(open.group, core::string("2"));
    EXPECT_EQ(open.header, core::string("{\"s\":1}"));
}

TEST_F(DataProducerTest, RecordFlagsCloseOrSaveTheBlock)
{
    ASSERT_TRUE(m_Producer.Start(core::string("{}"), 100, 0));
    Queue("{\"saved\":1}", kDataRecordSaveBlock);
    Queue("{\"more\":1}", kDataRecordSaveBlock);
    Drain();
    std::vector<BlockEvent> events = m_Listener.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "started");
    EXPECT_TRUE(std::filesystem::exists(m_Folder.PathOf("ArchivedEvents/" + events[0].name + "/e")));
    Queue("{\"last\":1}", kDataRecordFinishBlock);
    Drain();
    events = m_Listener.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, "ready");
    EXPECT_EQ(events[1].name, events[0].name);
    EXPECT_EQ(events[1].texts.size(), 3u);
}

TEST_F(DataProducerTest, TheFlushTimerCountsWholeSecondsFromTheFirstFrameThatSawTheBlock)
{
    ASSERT_TRUE(m_Producer.Start(core::string("{}"), 100, 10));
    Queue("{\"r\":1}");
    Drain();
    CloudTestClock::s_Now = 1005;
    m_Producer.CheckFlushTimer();
    CloudTestClock::s_Now = 1014;
    m_Producer.CheckFlushTimer();
    Drain();
    EXPECT_TRUE(m_Listener.Events().empty());
    CloudTestClock::s_Now = 1015;
    m_Producer.CheckFlushTimer();
    Drain();
    const std::vector<BlockEvent> events = m_Listener.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].texts.size(), 1u);
}

TEST_F(DataProducerTest, PausingKeepsOrFlushesTheOpenBlockAndAPausedBlockIsNotTimedAgain)
{
    ASSERT_TRUE(m_Producer.Start(core::string("{}"), 100, 10));
    Queue("{\"r\":1}");
    Drain();
    ASSERT_TRUE(m_Producer.Pause(false));
    EXPECT_FALSE(m_Producer.Pause(false));
    // Paused, the timer does not run; records are still taken.
    CloudTestClock::s_Now = 2000;
    m_Producer.CheckFlushTimer();
    Queue("{\"r\":2}");
    Drain();
    EXPECT_TRUE(m_Listener.Events().empty());
    // Started again the block keeps its mark and is not timed again.
    ASSERT_TRUE(m_Producer.Start(core::string("{}"), 100, 10));
    m_Producer.CheckFlushTimer();
    CloudTestClock::s_Now = 3000;
    m_Producer.CheckFlushTimer();
    Drain();
    EXPECT_TRUE(m_Listener.Events().empty());
    ASSERT_TRUE(m_Producer.Pause(true));
    Drain();
    const std::vector<BlockEvent> events = m_Listener.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].texts.size(), 2u);
}

TEST_F(DataProducerTest, StoppingSavesTheOpenBlockWithoutHandingItOver)
{
    EXPECT_FALSE(m_Producer.Stop());
    ASSERT_TRUE(m_Producer.Start(core::string("{}"), 100, 0));
    Queue("{\"r\":1}");
    Drain();
    EXPECT_EQ(StoredFolders(), 0u);
    ASSERT_TRUE(m_Producer.Stop());
    EXPECT_EQ(StoredFolders(), 1u);
    EXPECT_TRUE(m_Listener.Events().empty());
    // A stopped producer takes no records.
    DataRecord* record = DataRecord::Create(core::string("{}"), 0);
    EXPECT_FALSE(m_Producer.AddRecord(record));
    EXPECT_EQ(record->refCount.load(), 1);
    record->Release();
}
