#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Classes/ZelkoAppController.h"
#include "Platform/Shell/MainThreadQueue.h"
#include "Platform/Shell/NotificationCenter.h"
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "PlatformDependent/dEviruVuzido/Tests/PauseListenerTest.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
// The delegate over the running script engine, with nothing left queued for the main thread.
class AppControllerTest : public PauseListenerTest
{
protected:
    void SetUp() override
    {
        PauseListenerTest::SetUp();
        ClearMainThreadQueue();
    }
    void TearDown() override
    {
        ClearMainThreadQueue();
        PauseListenerTest::TearDown();
    }
    int Frames() const { return GetTimeManager().GetFrameCount(); }
};
}

TEST_F(AppControllerTest, BecomingActiveBeforeTheStartSchedulesItOnceForTheNextTurn)
{
    ZelkoAppController controller{ZelkoShellOptions()};
    EXPECT_EQ(GetAppController(), &controller);
    controller.ApplicationDidBecomeActive();
    controller.ApplicationDidBecomeActive();
    EXPECT_FALSE(controller.IsEngineReady()) << "the start waits for the run loop";
    EXPECT_EQ(ClearMainThreadQueue(), 1);
}

TEST_F(AppControllerTest, ResigningSendsThePauseMessageInOneMoreFrameThenPausesAndBecomingActiveResumes)
{
    ZelkoAppController controller{ZelkoShellOptions()};
    controller.ShowGameUI();
    EXPECT_TRUE(controller.IsEngineReady());
    Take();

    int frames = Frames();
    controller.ApplicationWillResignActive();
    EXPECT_EQ(Take(), Events{"Receiver.OnApplicationPause(true)"});
    EXPECT_EQ(Frames(), frames + 1) << "one frame carried the message";
    EXPECT_TRUE(controller.IsPaused());
    EXPECT_TRUE(controller.IsInactive());
    frames = Frames();
    controller.RepaintDisplayLink();
    controller.Repaint();
    EXPECT_EQ(Frames(), frames) << "no frames while paused";

    controller.ApplicationDidBecomeActive();
    EXPECT_FALSE(controller.IsPaused());
    EXPECT_TRUE(Take().empty()) << "the resume message waits for the frame";
    controller.RepaintDisplayLink();
    EXPECT_EQ(Take(), Events{"Receiver.OnApplicationPause(false)"});
    EXPECT_EQ(Frames(), frames + 1);
}

TEST_F(AppControllerTest, WithBackgroundBehaviourTwoOnlyTheFocusChanges)
{
    m_Settings->iosAppInBackgroundBehavior = 2;
    ZelkoAppController controller{ZelkoShellOptions()};
    controller.ShowGameUI();
    Take();
    const int frames = Frames();
    controller.ApplicationWillResignActive();
    EXPECT_FALSE(controller.IsPaused());
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Frames(), frames);
    controller.ApplicationDidBecomeActive();
    controller.RepaintDisplayLink();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Frames(), frames + 1);
}

TEST_F(AppControllerTest, ResigningWhileAlreadyPausedNeitherSendsNorDrawsAndActivationLeavesThePlayerPaused)
{
    ZelkoAppController controller{ZelkoShellOptions()};
    controller.ShowGameUI();
    controller.SetPaused(true);
    Take();
    const int frames = Frames();
    controller.ApplicationWillResignActive();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Frames(), frames);
    controller.ApplicationDidBecomeActive();
    controller.RepaintDisplayLink();
    EXPECT_TRUE(controller.IsPaused());
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Frames(), frames);
}

TEST_F(AppControllerTest, TheFrameRateFollowsTheTargetAndTheTouchPumpRunsAtTheFullRate)
{
    ZelkoAppController controller{ZelkoShellOptions()};
    controller.CreateDisplayLink();
    DisplayLink& link = *controller.GetDisplayLink();
    EXPECT_EQ(link.GetPreferredFramesPerSecond(), 30) << "30 while no target is set";
    EXPECT_FALSE(controller.IsTouchPumpEnabled());
    const int cases[][3] = {{30, 30, 0}, {60, 60, 1}, {120, 60, 1}};
    for (const auto& c : cases)
    {
        controller.CallbackFramerateChange(c[0]);
        EXPECT_EQ(link.GetPreferredFramesPerSecond(), c[1]) << c[0];
        EXPECT_EQ(controller.IsTouchPumpEnabled(), c[2] == 1 && ZelkoGetCPUCount() > 1) << c[0];
    }
    controller.DestroyDisplayLink();
}

TEST_F(AppControllerTest, AnOpenedURLIsPostedWithTheKeysItHas)
{
    ZelkoAppController controller{ZelkoShellOptions()};
    std::vector<ShellNotification> posted;
    const int id = NotificationCenter::Default().AddObserver(
        "kZelkoOnOpenURL", [](void* data, const ShellNotification& n) { static_cast<std::vector<ShellNotification>*>(data)->push_back(n); },
        &posted);
    EXPECT_TRUE(controller.ApplicationOpenURL("zelko://world/2", nullptr, nullptr));
    EXPECT_TRUE(controller.ApplicationOpenURL("zelko://world/3", "launcher", "note"));
    NotificationCenter::Default().RemoveObserver(id);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].object, &controller);
    EXPECT_EQ(posted[0].userInfo, (std::map<std::string, std::string>{{"url", "zelko://world/2"}}));
    EXPECT_EQ(posted[1].userInfo.size(), 3u);
    EXPECT_EQ(posted[1].userInfo.at("sourceApplication"), "launcher");
}
