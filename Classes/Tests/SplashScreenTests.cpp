/*
 * Checks launch-image names, orientation suffixes, supported orientations and the activity
 * indicator. The first two tests feed tables to functions that take all their input as arguments.
 * The third writes a property list for each row and runs a SplashScreenController on it, so the
 * result depends on the list, the system version flag and the screen metrics together. That test
 * and the indicator test change state of the whole process and put it back at their end.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Classes/UI/SplashScreen.h"
#include "Classes/ZelkoShellStartup.h"
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

namespace
{
typedef std::vector<std::string> Names;

Names Strings(const std::vector<core::string>& names)
{
    Names out;
    for (const core::string& name : names)
        out.push_back(name.c_str());
    return out;
}

// Right comes before left in the arguments, matching the orientation numbers in the tables: 1
// portrait, 2 upside down, 3 landscape right, 4 landscape left.
SplashOrientationSupport Support(bool portrait, bool upsideDown, bool right, bool left)
{
    SplashOrientationSupport s;
    s.portrait = portrait;
    s.portraitUpsideDown = upsideDown;
    s.landscapeRight = right;
    s.landscapeLeft = left;
    return s;
}
}

TEST(SplashScreen, LaunchImageNamesFollowTheScreenTheScaleAndTheIdiom)
{
    struct Case
    {
        SplashScreenMetrics metrics;
        int orientation;
        SplashOrientationSupport support;
        // Expected in full and in order, from the most specific name to the plain "LaunchImage".
        Names names;
    };
    const SplashOrientationSupport portrait = Support(true, false, false, false);
    const SplashOrientationSupport landscape = Support(false, false, true, true);
    // Metrics are idiom, scale, width, height. The size in a name comes from the longer side, so
    // 667 x 375 and 375 x 667 both give 667h, while 812 appears as 2436h, three times as much,
    // even at scale 2. When the scale is below the one a picture is made for, the name without a
    // scale suffix comes first and the scaled one follows. A 500 x 300 screen matches no known
    // size and gets only the plain name. Idiom 1 adds "~ipad" and has no size in its names.
    const Case cases[] = {
        {{0, 2.0f, 375, 667}, 1, portrait, {"LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage@2x", "LaunchImage"}},
        {{0, 1.0f, 375, 667}, 1, portrait, {"LaunchImage-800-667h", "LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage"}},
        {{0, 2.0f, 667, 375}, 3, landscape, {"LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage@2x", "LaunchImage"}},
        {{0, 3.0f, 414, 736}, 1, portrait, {"LaunchImage-800-Portrait-736h@3x", "LaunchImage~736h", "LaunchImage@2x", "LaunchImage"}},
        {{0, 2.0f, 414, 736}, 3, portrait,
         {"LaunchImage-800-Portrait-736h", "LaunchImage-800-Portrait-736h@3x", "LaunchImage~736h", "LaunchImage@2x", "LaunchImage"}},
        {{0, 2.0f, 320, 568}, 1, portrait, {"LaunchImage-700-568h@2x", "LaunchImage~568h", "LaunchImage@2x", "LaunchImage"}},
        {{0, 3.0f, 812, 375}, 4, landscape, {"LaunchImage-1100-Landscape-2436h@3x", "LaunchImage@2x", "LaunchImage"}},
        {{0, 2.0f, 375, 812}, 1, portrait, {"LaunchImage-1100-Portrait-2436h", "LaunchImage-1100-Portrait-2436h@3x", "LaunchImage@2x", "LaunchImage"}},
        {{0, 1.0f, 500, 300}, 1, portrait, {"LaunchImage"}},
        {{1, 2.0f, 1024, 768}, 3, landscape, {"LaunchImage-700-Landscape@2x~ipad", "LaunchImage"}},
        {{1, 1.0f, 768, 1024}, 1, portrait, {"LaunchImage-700-Portrait~ipad", "LaunchImage"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Strings(SplashLaunchImageNames(c.metrics, c.orientation, c.support)), c.names)
            << c.metrics.idiom << " " << c.metrics.width << "x" << c.metrics.height << "@" << c.metrics.scale;
}

TEST(SplashScreen, OrientationSuffixesPreferTheOrientationWhenItIsSupported)
{
    struct Case
    {
        int orientation;
        SplashOrientationSupport support;
        const char* suffix;
    };
    // A supported orientation decides by itself, with upside down counting as portrait. An
    // unsupported one gives way to the other kind: 1 with only landscape right gives "-Landscape".
    // Orientation 0 prefers portrait if it is supported, and with nothing supported the answer is
    // "-Landscape".
    const Case cases[] = {
        {1, Support(true, false, false, false), "-Portrait"},  {2, Support(false, true, true, false), "-Portrait"},
        {3, Support(true, false, true, false), "-Landscape"},  {4, Support(true, false, false, true), "-Landscape"},
        {1, Support(false, false, true, false), "-Landscape"}, {3, Support(true, false, false, false), "-Portrait"},
        {0, Support(true, false, true, true), "-Portrait"},    {0, Support(false, false, false, false), "-Landscape"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(SplashOrientationSuffix(c.orientation, c.support), c.suffix) << c.orientation;
}

TEST(SplashScreen, SupportedOrientationsComeFromThePropertyListAndTheLaunchNibNarrowsThem)
{
    struct Case
    {
        const char* orientations;   // the property list's array, as JSON
        const char* storyboard;
        bool systemAtLeast11;
        SplashScreenMetrics metrics;
        // A mask with bit N set for orientation N: landscape right is 1 << 3 = 8 and landscape
        // left 1 << 4 = 16, so both together are 24.
        int supported;
        // Differs from ShouldAutorotate(), which is expected to be true for every row.
        bool autorotating;
        int defaultOrientation;
    };
    // The first and third rows have the same list and screen: "LaunchScreen-iPhone" narrows 24 to
    // 8 and makes the default 3, while "Other" leaves 24 with default 1. The fourth and fifth
    // differ only in the version flag: with it off portrait alone remains (2), with it on both
    // stay (2 + 8 = 10) and the screen autorotates. The larger phone and the tablet autorotate
    // with the flag off.
    const Case cases[] = {
        {R"(["UIInterfaceOrientationLandscapeLeft", "UIInterfaceOrientationLandscapeRight"])", "LaunchScreen-iPhone", false, {0, 2, 667, 375}, 8, false, 3},
        {R"(["UIInterfaceOrientationLandscapeLeft"])", "LaunchScreen-iPhone", false, {0, 2, 667, 375}, 16, false, 4},
        {R"(["UIInterfaceOrientationLandscapeLeft", "UIInterfaceOrientationLandscapeRight"])", "Other", false, {0, 2, 667, 375}, 24, false, 1},
        {R"(["UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeRight"])", "LaunchScreen-iPhone", false, {0, 2, 375, 667}, 2, false, 1},
        {R"(["UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeRight"])", "LaunchScreen-iPhone", true, {0, 2, 375, 667}, 10, true, 1},
        {R"(["UIInterfaceOrientationPortrait"])", "LaunchScreen-iPhone", false, {0, 3, 414, 736}, 2, true, 1},
        {R"(["UIInterfaceOrientationPortraitUpsideDown", "UIInterfaceOrientationLandscapeLeft"])", "LaunchScreen-iPad", false, {1, 2, 1024, 768}, 20, true, 1},
        {R"([])", "LaunchScreen-iPhone", false, {0, 2, 667, 375}, 0, false, 3},
    };
    TemporaryFolder folder("splash");
    const bool saved = g_ZelkoSystemAtLeast11_0;
    for (const Case& c : cases)
    {
        const std::string list = std::string(R"({"UISupportedInterfaceOrientations": )") + c.orientations +
                                 R"(, "UILaunchStoryboardName": ")" + c.storyboard + "\"}";
        // Every row overwrites the same file. The list, the flag and the metrics are all in place
        // before Create(), and the results are read after it.
        SetApplicationPropertyListPath(core::string(folder.Write("Info.json", list).c_str()));
        g_ZelkoSystemAtLeast11_0 = c.systemAtLeast11;
        SplashScreenController controller;
        controller.SetMetrics(c.metrics);
        controller.Create(nullptr);
        EXPECT_EQ(controller.SupportedInterfaceOrientations(), c.supported) << c.orientations << " " << c.storyboard;
        EXPECT_EQ(controller.IsAutorotating(), c.autorotating) << c.orientations;
        EXPECT_EQ(controller.GetDefaultOrientation(), c.defaultOrientation) << c.orientations << " " << c.storyboard;
        EXPECT_TRUE(controller.ShouldAutorotate());
    }
    // The flag belongs to the process, so later tests need its earlier value back.
    g_ZelkoSystemAtLeast11_0 = saved;
    HideSplashScreen();
    SetApplicationPropertyListPath(core::string());
}

TEST(SplashScreen, TheIndicatorShowsOnlyForAStyleAndOnlyOnce)
{
    // Starts from no indicator, whatever ran before in this process.
    HideActivityIndicator();
    ShowActivityIndicator(-1);
    EXPECT_EQ(GetActivityIndicatorStyle(), -1) << "no style in the property list: no indicator";
    ShowActivityIndicator(2);
    // Style 2 is still showing, so this request must be ignored and not replace it.
    ShowActivityIndicator(0);
    EXPECT_EQ(GetActivityIndicatorStyle(), 2) << "one indicator at a time";
    HideActivityIndicator();
    EXPECT_EQ(GetActivityIndicatorStyle(), -1);
    // 0 is a real style; only -1 stands for no indicator. After hiding, a new style is accepted
    // again.
    ShowActivityIndicator(0);
    EXPECT_EQ(GetActivityIndicatorStyle(), 0);
    HideActivityIndicator();
}
