#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
struct CallRecord
{
    std::string name;
    int cleanups = 0;
};

std::vector<std::string> s_Calls;
DelayedCallManager* s_Manager = nullptr;
InstanceID s_Target = 0;

bool Record(Object*, void* userData)
{
    s_Calls.push_back(static_cast<CallRecord*>(userData)->name);
    return true;
}
void CountCleanup(void* userData)
{
    ++static_cast<CallRecord*>(userData)->cleanups;
}
bool ScheduleFollowUp(Object* object, void* userData)
{
    Record(object, userData);
    static CallRecord followUp{"followUp"};
    s_Manager->Schedule(&Record, s_Target, &followUp, nullptr, kDelayedFramePass, 0.0f, 0.0f);
    return false;
}
bool CancelOthers(Object* object, void* userData)
{
    Record(object, userData);
    s_Manager->CancelScheduled(s_Target, &Record);
    return false;
}

class DelayedCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Calls.clear();
        m_Manager = CreateObject<DelayedCallManager>();
        s_Manager = m_Manager;
        m_Target = CreateObject<TestComponent>();
        s_Target = m_Target->GetInstanceID();
        Frame(0, 10.0);
    }
    void TearDown() override
    {
        DeleteObject(m_Manager);
        DeleteObject(m_Target);
        TimeManager& time = GetTimeManager();
        time.SetFrameCount(0);
        time.SetFrameTime(0.0);
        time.SetFixedTime(0.0);
    }
    void Frame(int count, double seconds)
    {
        TimeManager& time = GetTimeManager();
        time.SetFrameCount(count);
        time.SetFrameTime(seconds);
        time.SetFixedTime(seconds);
        time.SetIsInFixedStep(false);
    }
    void Schedule(CallRecord& record, int mode, float delay, float rate = 0.0f, InstanceID id = 0)
    {
        m_Manager->Schedule(&Record, id != 0 ? id : m_Target->GetInstanceID(), &record, &CountCleanup, mode, delay, rate);
    }

    DelayedCallManager* m_Manager = nullptr;
    TestComponent* m_Target = nullptr;
};
}

TEST_F(DelayedCallTest, DueCallsRunInTimeThenSchedulingOrder)
{
    CallRecord late{"late"}, first{"first"}, second{"second"};
    Schedule(late, kDelayedFramePass, 2.0f);
    Schedule(first, kDelayedFramePass, 1.0f);
    Schedule(second, kDelayedFramePass, 1.0f);
    m_Manager->Update(kDelayedFramePass);
    EXPECT_TRUE(s_Calls.empty());
    Frame(1, 11.0);
    m_Manager->Update(kDelayedFixedPass);
    EXPECT_TRUE(s_Calls.empty());
    m_Manager->Update(kDelayedFramePass);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(first.cleanups, 1);
    Frame(2, 12.5);
    m_Manager->Update(kDelayedFramePass);
    EXPECT_EQ(s_Calls.back(), "late");
    EXPECT_EQ(m_Manager->GetPendingCount(), 0u);
}

TEST_F(DelayedCallTest, CallsScheduledDuringAPassWaitForTheNextOne)
{
    CallRecord starter{"starter"};
    m_Manager->Schedule(&ScheduleFollowUp, m_Target->GetInstanceID(), &starter, nullptr, kDelayedFramePass, 0.0f, 0.0f);
    m_Manager->Update(kDelayedFramePass);
    EXPECT_EQ(s_Calls, std::vector<std::string>{"starter"});
    m_Manager->Update(kDelayedFramePass);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"starter", "followUp"}));

    // Not this frame: scheduled in the fixed pass, it skips the same frame's update pass.
    CallRecord coroutine{"coroutine"};
    GetTimeManager().SetIsInFixedStep(true);
    Schedule(coroutine, kDelayedFramePass | kDelayedNotThisFrame, 0.0f);
    GetTimeManager().SetIsInFixedStep(false);
    m_Manager->Update(kDelayedFramePass);
    EXPECT_EQ(s_Calls.size(), 2u);
    Frame(1, 10.02);
    m_Manager->Update(kDelayedFramePass);
    EXPECT_EQ(s_Calls.back(), "coroutine");
}

TEST_F(DelayedCallTest, RepeatingCallsStayOnTheirGridAndCatchUpOnePerPass)
{
    CallRecord tick{"tick"};
    Schedule(tick, kDelayedFramePass, 1.0f, 1.0f);
    Frame(1, 13.5);
    m_Manager->Update(kDelayedFramePass);
    EXPECT_EQ(s_Calls.size(), 1u);
    Frame(2, 13.6);
    m_Manager->Update(kDelayedFramePass);
    m_Manager->Update(kDelayedFramePass);
    EXPECT_EQ(s_Calls.size(), 3u);
    m_Manager->Update(kDelayedFramePass);
    EXPECT_EQ(s_Calls.size(), 3u);
    EXPECT_EQ(tick.cleanups, 0);
    m_Manager->CancelScheduled(m_Target->GetInstanceID(), &Record);
    EXPECT_EQ(tick.cleanups, 1);
    EXPECT_FALSE(m_Manager->HasScheduled(m_Target->GetInstanceID(), &Record));
}

TEST_F(DelayedCallTest, CallsOfDestroyedObjectsAreDroppedWithTheirCleanup)
{
    TestComponent* doomed = CreateObject<TestComponent>();
    CallRecord orphan{"orphan"};
    Schedule(orphan, kDelayedFramePass, 0.5f, 0.0f, doomed->GetInstanceID());
    DeleteObject(doomed);
    Frame(1, 11.0);
    m_Manager->Update(kDelayedFramePass);
    EXPECT_TRUE(s_Calls.empty());
    EXPECT_EQ(orphan.cleanups, 1);

    DestroyObjectDelayed(nullptr, 0.0f);
    EXPECT_EQ(m_Manager->GetPendingCount(), 0u);
}

TEST_F(DelayedCallTest, CallbackCancellingTheNextCallSkipsIt)
{
    CallRecord canceller{"canceller"}, next{"next"};
    m_Manager->Schedule(&CancelOthers, m_Target->GetInstanceID(), &canceller, nullptr, kDelayedFramePass, 0.0f, 0.0f);
    Schedule(next, kDelayedFramePass, 0.0f);
    m_Manager->Update(kDelayedFramePass);
    EXPECT_EQ(s_Calls, std::vector<std::string>{"canceller"});
    EXPECT_EQ(next.cleanups, 1);
}

TEST_F(DelayedCallTest, ClearingRunsRunOnClearCallsAndEveryCleanup)
{
    CallRecord onClear{"onClear"}, plain{"plain"};
    Schedule(onClear, kDelayedFramePass | kDelayedRunOnClear, 5.0f);
    Schedule(plain, kDelayedFramePass, 5.0f);
    m_Manager->ClearAll();
    EXPECT_EQ(s_Calls, std::vector<std::string>{"onClear"});
    EXPECT_EQ(onClear.cleanups, 1);
    EXPECT_EQ(plain.cleanups, 1);

    GameObject& go = MakeGameObject("delayed");
    InstanceID id = go.GetInstanceID();
    GameManager* engineManager = GetManagerFromTable(kDelayedCallManagerSlot);
    SetManagerInTable(kDelayedCallManagerSlot, m_Manager);
    DestroyObjectDelayed(&go, 3.0f);
    m_Manager->ClearAll();
    SetManagerInTable(kDelayedCallManagerSlot, engineManager);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}
