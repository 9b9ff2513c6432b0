/*
 * Exercises the screen state that ScreenManager and the Zelko entry points share. The shell
 * reports size, orientation, safe area and DPI, while the engine side files requests for a
 * resolution or an orientation. A requested resolution is stored first and becomes the rendering
 * size at a later ZelkoSetScreenSize. The state belongs to one instance for the whole process, so
 * the fixture resets it around each test and puts back the size, the idle timer and the engine's
 * manager.
 */
#include <gtest/gtest.h>
#include "PlatformDependent/dEviruVuzido/ApplicationServices.h"
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
// Each test starts from a fresh screen state and leaves the shared one as it found it.
class ScreenManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScreenManager& screen = ScreenManager::Instance();
        // These are read before ResetState, so that TearDown puts back what the process had and
        // not the values of a fresh state.
        m_Width = screen.GetWidth();
        m_Height = screen.GetHeight();
        m_IdleTimer = ZelkoIsIdleTimerEnabled();
        m_Created = GetScreenManagerPtr() != nullptr;
        screen.ResetState();
    }
    void TearDown() override
    {
        // A test that makes and destroys the engine's screen manager gives the process back the
        // one it had: the tests after it in the program find the screen through it.
        if (m_Created && GetScreenManagerPtr() == nullptr)
            CreateScreenManager();
        else if (!m_Created && GetScreenManagerPtr() != nullptr)
            DestroyScreenManager();
        ScreenManager& screen = ScreenManager::Instance();
        screen.ResetState();
        // The saved size goes in after the reset, so the reset cannot override it.
        screen.SetRenderingSize(m_Width, m_Height);
        ZelkoSetIdleTimerEnabled(m_IdleTimer);
    }
    int m_Width = 0;
    int m_Height = 0;
    bool m_IdleTimer = true;
    bool m_Created = false;
};
}

TEST_F(ScreenManagerTest, TheReportedOrientationAgreesWithTheScreensAspect)
{
    struct Case
    {
        int width;
        int height;
        int orientation;
        int recorded;
    };
    // Orientations 1 and 2 go with a tall screen, 3 and 4 with a wide one. A report that
    // contradicts the aspect moves to the other pair: on 1334x750, 1 becomes 3 and 2 becomes 4.
    // The way back is crossed: on 750x1334, 4 becomes 1 and 3 becomes 2. A square screen
    // contradicts neither pair, so 3 and 1 stay as reported.
    const Case cases[] = {
        {1334, 750, 1, 3}, {1334, 750, 2, 4}, {1334, 750, 3, 3}, {1334, 750, 4, 4},
        {750, 1334, 4, 1}, {750, 1334, 3, 2}, {750, 1334, 1, 1}, {750, 1334, 2, 2},
        {600, 600, 3, 3},  {600, 600, 1, 1},
    };
    for (const Case& c : cases)
    {
        ScreenManager& screen = ScreenManager::Instance();
        EXPECT_EQ(ZelkoSetScreenSize(c.width, c.height, c.orientation), c.recorded) << c.width << "x" << c.height << " " << c.orientation;
        EXPECT_EQ(screen.GetScreenOrientation(), c.recorded);
        EXPECT_EQ(screen.GetWidth(), c.width);
        EXPECT_EQ(screen.GetHeight(), c.height);
    }
}

TEST_F(ScreenManagerTest, OrientationZeroOnlyRecordsTheScreen)
{
    ScreenManager& screen = ScreenManager::Instance();
    // A normal report first gives the rendering size a known value, 1334x750, which the report
    // with orientation 0 must then leave alone.
    ZelkoSetScreenSize(1334, 750, 3);
    EXPECT_EQ(ZelkoSetScreenSize(640, 480, 0), 0);
    EXPECT_EQ(screen.GetWidth(), 1334) << "the rendering size stays";
    EXPECT_EQ(screen.GetHeight(), 750);
    EXPECT_EQ(screen.GetScreenWidth(), 640);
    EXPECT_EQ(screen.GetScreenOrientation(), 0);
}

TEST_F(ScreenManagerTest, ARequestedResolutionIsOrientedToTheScreenAndBecomesTheRenderingSize)
{
    ScreenManager& screen = ScreenManager::Instance();
    ZelkoSetScreenSize(750, 1334, 1);
    // The 1280x720 asked for is stored turned, as 720x1280, to suit the 750x1334 screen. The
    // second screen report repeats the first one exactly, so the change of the rendering size can
    // come from nothing but the waiting request.
    screen.RequestResolution(1280, 720, 1, 60);
    EXPECT_EQ(screen.GetRequestedWidth(), 720) << "portrait asks for the tall size";
    EXPECT_EQ(screen.GetRequestedHeight(), 1280);
    EXPECT_EQ(screen.GetWidth(), 750) << "the rendering size changes with the next screen report";
    ZelkoSetScreenSize(750, 1334, 1);
    EXPECT_EQ(screen.GetWidth(), 720);
    EXPECT_EQ(screen.GetHeight(), 1280);
    int width = 0;
    int height = 0;
    ZelkoGetRequestedRenderingSize(&width, &height);
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 1280);

    // A landscape request turns the requested size, and so does a landscape screen.
    screen.RequestOrientation(3);
    EXPECT_EQ(screen.GetRequestedWidth(), 1280);
    EXPECT_EQ(ZelkoGetRequestedOrientation(), 3);
    // Dropping the orientation request leaves the resolution request in force: the next reports
    // give 720x1280 in portrait and 1280x720 in landscape, not the screen's own 750x1334.
    screen.ClearOrientationRequest();
    ZelkoSetScreenSize(750, 1334, 1);
    EXPECT_EQ(screen.GetWidth(), 720) << "back to portrait with the screen";
    ZelkoSetScreenSize(1334, 750, 3);
    EXPECT_EQ(screen.GetWidth(), 1280);
    EXPECT_EQ(screen.GetHeight(), 720);
}

TEST_F(ScreenManagerTest, ApplyingTheRequestedResolutionHandsOverEachValueOnce)
{
    ScreenManager& screen = ScreenManager::Instance();
    ZelkoSetScreenSize(1334, 750, 3);
    EXPECT_FALSE(screen.ApplyRequestedResolution()) << "nothing requested";
    EXPECT_EQ(screen.GetResolutionsApplied(), 0);
    // A width alone makes a request; the other three arguments are passed as -1. Applying it
    // answers true once and raises the count to 1, after which there is nothing to apply until
    // RerequestResolution.
    screen.RequestResolution(800, -1, -1, -1);
    EXPECT_TRUE(screen.ApplyRequestedResolution());
    EXPECT_EQ(screen.GetResolutionsApplied(), 1);
    EXPECT_FALSE(screen.ApplyRequestedResolution()) << "the request was used up";
    screen.RerequestResolution();
    EXPECT_TRUE(screen.ApplyRequestedResolution()) << "a request again, of the current values";
    const ScreenManager::Resolution current = screen.GetCurrentResolution();
    EXPECT_EQ(current.refreshRate, 60);
    EXPECT_EQ(screen.GetFullscreenMode(), -1);
}

TEST_F(ScreenManagerTest, TheSleepTimeoutIsTheIdleTimer)
{
    ScreenManager& screen = ScreenManager::Instance();
    // The timeout -1 switches the idle timer off, and the other values switch it on. The number
    // itself is not kept: 0, 30 and -2 all read back as 15. The list ends with -1 again to cover
    // the way from on to off.
    for (int timeout : {-1, 0, 30, -2, -1})
    {
        screen.SetSleepTimeout(timeout);
        EXPECT_EQ(ZelkoIsIdleTimerEnabled(), timeout != -1) << timeout;
        EXPECT_EQ(screen.GetSleepTimeout(), timeout == -1 ? -1 : 15) << timeout;
    }
}

TEST_F(ScreenManagerTest, TheShellOwnsTheOrientationAndTheSafeAreaAndDPIAreItsReports)
{
    ScreenManager& screen = ScreenManager::Instance();
    ZelkoSetScreenSize(1334, 750, 3);
    LogCapture log;
    screen.SetScreenOrientation(1);
    EXPECT_EQ(screen.GetScreenOrientation(), 3) << "nothing changes";
    EXPECT_EQ(log.CountLines("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation"), 1);

    ZelkoSetSafeArea(0.0f, 40.0f, 1334.0f, 670.0f);
    EXPECT_EQ(screen.GetSafeArea().y, 40.0f);
    EXPECT_EQ(screen.GetSafeArea().height, 670.0f);
    // The fixture does not save the DPI, so this test keeps the old value and puts it back itself.
    const float dpi = ZelkoGetScreenDPI();
    ZelkoSetScreenOwnDPI(401.0f);
    EXPECT_EQ(screen.GetDPI(), 401.0f);
    ZelkoSetScreenOwnDPI(dpi);
}

TEST_F(ScreenManagerTest, TheScreenOutlivesTheEngineButItsRequestsDoNot)
{
    CreateScreenManager();
    ZelkoSetScreenSize(1334, 750, 3);
    ZelkoSetSafeArea(1.0f, 2.0f, 3.0f, 4.0f);
    ScreenManager::Instance().RequestResolution(640, 480, -1, -1);
    DestroyScreenManager();
    // The instance still answers after DestroyScreenManager. What the shell reported is kept, but
    // the 640x480 request is gone, so the requested width reads 0.
    ScreenManager& screen = ScreenManager::Instance();
    EXPECT_EQ(screen.GetScreenWidth(), 1334);
    EXPECT_EQ(screen.GetSafeArea().width, 3.0f);
    EXPECT_EQ(screen.GetRequestedWidth(), 0);
    EXPECT_FALSE(screen.ApplyRequestedResolution());
}
