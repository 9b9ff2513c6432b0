#include "Classes/UI/WebViewController.h"
#include "PlatformDependent/dEviruVuzido/ApplicationServices.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_Opened;

void RecordOpened(const char* url)
{
    s_Opened.push_back(url);
}

// The system's opener is never started: the test's double stands in for it. Build settings are
// loaded so that the player's pause can change; afterwards the player runs again.
class WebViewControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Opened.clear();
        SetSystemUrlOpener(&RecordOpened);
        m_Build = CreateObject<BuildSettings>();
        m_Build->Reset();
        SetManagerInTable(kBuildSettingsSlot, m_Build);
    }
    void TearDown() override
    {
        SetSystemUrlOpener(nullptr);
        SetPlayerPause(kPlayerRunning, false);
        SetManagerInTable(kBuildSettingsSlot, nullptr);
        DeleteObject(m_Build);
    }

    BuildSettings* m_Build = nullptr;
};

TEST_F(WebViewControllerTest, LoadOpensThePageAndCloseResumesAPausedPlayer)
{
    WebViewController controller;
    SetPlayerPause(kPlayerPaused);
    controller.Load("https://example.test/page");
    EXPECT_TRUE(controller.IsShown());
    EXPECT_EQ(s_Opened, std::vector<std::string>{"https://example.test/page"});
    // Loading does not pause or resume.
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    controller.Action();
    EXPECT_FALSE(controller.IsShown());
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
}

TEST_F(WebViewControllerTest, AFailedLoadShowsTheErrorPage)
{
    WebViewController controller;
    controller.Load("http://unreachable.test/");
    controller.WebViewDidFailLoadWithError("The host could not be found.");
    EXPECT_EQ(controller.PageHtml(),
              "<html><center><font size=+5 color='red'>An error occurred:<br>The host could not be found.</font></center></html>");
    EXPECT_TRUE(controller.IsShown());
}

TEST_F(WebViewControllerTest, HeadlessTheSystemOpenerOnlyLogs)
{
    SetSystemUrlOpener(nullptr);
    LogCapture log;
    OpenURLWithSystem("https://example.test/");
    ZelkoOpenURL("https://example.test/other");
    EXPECT_NE(log.Text().find("Open URL: https://example.test/\n"), std::string::npos);
    EXPECT_NE(log.Text().find("Open URL: https://example.test/other"), std::string::npos);
    EXPECT_TRUE(s_Opened.empty());
}
}
