/*
 * Checks the application information against the platform functions it is taken from, and the
 * advertising-identifier handler through two listeners that record their answers. Both objects are
 * process-wide, so the tests compare pointers from repeated calls and create nothing themselves.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/ZelkoAnalytics/CoreStats/AdsIdHandler.h"
#include "Modules/ZelkoAnalytics/CoreStats/ApplicationInfo.h"
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"

namespace
{
struct CountingAdsListener : IAdsIdListener
{
    // One entry per answer, so the length of the list also shows how often the listener was
    // called.
    std::vector<std::string> answers;
    void OnAdsIdRetrieved(const core::string& identifier, bool trackingEnabled, const core::string& errorText) override
    {
        // Joins identifier, tracking state and error with bars; an empty identifier with tracking
        // off and no error becomes "|off|".
        answers.push_back(std::string(identifier.c_str()) + "|" + (trackingEnabled ? "on" : "off") + "|" + errorText.c_str());
    }
};
}

TEST(ApplicationInfo, TakesThePlatformsAnswersOnceAndNamesTheInstallModes)
{
    ApplicationInfo* info = GetApplicationInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(GetApplicationInfo(), info);
    EXPECT_EQ(info->GetBundleIdentifier(), GetBundleIdentifier());
    EXPECT_EQ(info->GetApplicationVersion(), GetApplicationVersion());
    EXPECT_EQ(info->GetInstallStore(), GetInstallerName());
    // No provisioning profile exists here: a store install.
    EXPECT_EQ(info->GetInstallMode(), uint32_t(kInstallModeStore));
    struct Case
    {
        uint32_t mode;
        const char* name;
    };
    // The modes 0 and 6 lie on either side of the named range 1 to 5 and must give an empty name,
    // not a null pointer.
    for (const Case& c : {Case{0, ""}, Case{1, "store"}, Case{2, "dev_release"}, Case{3, "adhoc"}, Case{4, "enterprise"},
                          Case{5, "editor"}, Case{6, ""}})
        EXPECT_STREQ(GetInstallModeName(c.mode), c.name) << c.mode;
}

TEST(AdsIdHandler, EachRequestAnswersOnlyTheListenersAddedSinceTheLastAnswer)
{
    AdsIdHandler* handler = GetAdsIdHandler();
    ASSERT_EQ(GetAdsIdHandler(), handler);
    CountingAdsListener first;
    CountingAdsListener second;
    EXPECT_TRUE(handler->RequestAdsId(&first));
    EXPECT_TRUE(handler->RequestAdsId(&second));
    // No advertising support on this platform: no identifier, tracking off, no error.
    EXPECT_EQ(first.answers, (std::vector<std::string>{"|off|"}));
    // The first listener still has one entry after the second request, so a listener is dropped
    // once it is answered. The answers are there as soon as RequestAdsId returns.
    EXPECT_EQ(second.answers, (std::vector<std::string>{"|off|"}));
    EXPECT_TRUE(handler->GetIdentifier().empty());
}
