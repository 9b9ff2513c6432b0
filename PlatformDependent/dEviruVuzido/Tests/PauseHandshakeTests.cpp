#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Shell/MainThreadQueue.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "PlatformDependent/dEviruVuzido/ZelkoShellRequests.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"

namespace
{
typedef std::vector<std::string> Events;
const Events kPauseMessage = {"Receiver.OnApplicationPause(true)"};
const Events kResumeMessage = {"Receiver.OnApplicationPause(false)"};

// A script that hears the pause messages, with build settings loaded so the player's pause
// state can change; the player runs again afterwards.
class PauseHandshakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Build = CreateObject<BuildSettings>();
        m_Build->Reset();
        SetManagerInTable(kBuildSettingsSlot, m_Build);
        m_Target = &CreateActiveGameObject("Listener");
        AddScriptBehaviour(*m_Target, &BehaviourTests::Receiver::s_ManagedClass);
        ScriptEvents().clear();
    }
    void TearDown() override
    {
        ZelkoProcessShellEvents();
        SetPlayerPause(kPlayerRunning, false);
        DestroyObjectImmediately(m_Target);
        SetManagerInTable(kBuildSettingsSlot, nullptr);
        DeleteObject(m_Build);
        ScriptEvents().clear();
    }
    Events Take()
    {
        Events events = ScriptEvents();
        ScriptEvents().clear();
        return events;
    }
    BuildSettings* m_Build = nullptr;
    GameObject* m_Target = nullptr;
};
}

TEST_F(PauseHandshakeTest, AnnouncedPauseAndResumeSendTheirMessageInTheNextFrameOnly)
{
    ZelkoWillPause();
    EXPECT_TRUE(ZelkoIsPausePending());
    ZelkoPause(1);
    EXPECT_TRUE(Take().empty()) << "the frame sends the message, not the pause";
    EXPECT_EQ(ZelkoIsPaused(), 1);
    ZelkoProcessShellEvents();
    EXPECT_EQ(Take(), kPauseMessage);
    ZelkoProcessShellEvents();
    EXPECT_TRUE(Take().empty());

    ZelkoWillResume();
    EXPECT_TRUE(ZelkoIsResumePending());
    ZelkoPause(0);
    EXPECT_EQ(ZelkoIsPaused(), 0);
    EXPECT_TRUE(Take().empty());
    ZelkoProcessShellEvents();
    EXPECT_EQ(Take(), kResumeMessage);
}

TEST_F(PauseHandshakeTest, UnannouncedPausesSendTheMessageThemselves)
{
    ZelkoPause(1);
    EXPECT_EQ(Take(), kPauseMessage);
    // Already paused: the announcement is dropped, so the pause call sends the message again.
    ZelkoWillPause();
    EXPECT_FALSE(ZelkoIsPausePending());
    ZelkoPause(1);
    EXPECT_EQ(Take(), kPauseMessage);
    ZelkoPause(0);
    EXPECT_EQ(Take(), kResumeMessage);
    EXPECT_EQ(ZelkoIsPaused(), 0);
}

TEST_F(PauseHandshakeTest, APauseAndAResumeNeverWaitTogether)
{
    ZelkoWillPause();
    ZelkoWillResume();
    EXPECT_TRUE(ZelkoIsPausePending());
    EXPECT_FALSE(ZelkoIsResumePending()) << "the player is not paused yet";
    ZelkoPause(1);
    ZelkoWillResume();
    EXPECT_FALSE(ZelkoIsResumePending()) << "the pause message has not been sent yet";
    ZelkoProcessShellEvents();
    EXPECT_EQ(Take(), kPauseMessage);
    ZelkoWillResume();
    EXPECT_TRUE(ZelkoIsResumePending());
    ZelkoWillPause();
    EXPECT_FALSE(ZelkoIsPausePending());
    ZelkoPause(0);
    ZelkoProcessShellEvents();
    EXPECT_EQ(Take(), kResumeMessage);
}

TEST_F(PauseHandshakeTest, PauseCallsFromAnotherThreadRunOnTheMainThreadAtItsNextTurn)
{
    ClearMainThreadQueue();
    std::thread other([] {
        ZelkoWillPause();
        ZelkoPause(1);
    });
    other.join();
    EXPECT_EQ(ZelkoIsPaused(), 0) << "nothing acted alongside the main thread";
    EXPECT_FALSE(ZelkoIsPausePending());
    EXPECT_EQ(DrainMainThreadQueue(), 2);
    EXPECT_EQ(ZelkoIsPaused(), 1);
    ZelkoProcessShellEvents();
    EXPECT_EQ(Take(), kPauseMessage);
}
