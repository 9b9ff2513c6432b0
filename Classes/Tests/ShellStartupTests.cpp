#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <exception>
#include <stdexcept>
#include <thread>
#include "Classes/ZelkoShellStartup.h"
#include "Classes/Zelko/CVTextureCache.h"
#include "Classes/UI/OrientationSupport.h"
#include "PlatformDependent/dEviruVuzido/ShellHooks.h"
#include "Runtime/Threading/ProcessorCount.h"

TEST(ShellStartup, ATracerInTheProcessStatusIsADebugger)
{
    const std::pair<const char*, bool> cases[] = {
        {"Name:\tZelkoPlayer\nTracerPid:\t0\nUid:\t0\n", false},
        {"Name:\tZelkoPlayer\nTracerPid:\t4711\n", true},
        {"Name:\tZelkoPlayer\n", false},
        {"", false},
        {"XTracerPid:\t12\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTracerInProcessStatus(c.first), c.second) << c.first;
    EXPECT_FALSE(IsTracerInProcessStatus(nullptr));
    EXPECT_FALSE(isDebuggerAttachedToConsole()) << "the tests run without a debugger";
}

// One rasterizer thread a core the process may use, within the rasterizer's 1 to 16; a count the
// user set in the environment stays.
TEST(ShellStartup, TheRasterizerGetsAThreadForEachAllowedCoreUnlessTheUserChose)
{
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 2}, {8, 8}, {16, 16}, {64, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(ChooseRasterizerThreadCount(c.first), c.second) << c.first;
    const char* before = getenv("LP_NUM_THREADS");
    const std::string kept = before != nullptr ? before : "";
    setenv("LP_NUM_THREADS", "3", 1);
    ZelkoChooseRasterizerThreads();
    EXPECT_STREQ(getenv("LP_NUM_THREADS"), "3");
    unsetenv("LP_NUM_THREADS");
    ZelkoChooseRasterizerThreads();
    EXPECT_EQ(std::string(getenv("LP_NUM_THREADS") != nullptr ? getenv("LP_NUM_THREADS") : ""),
              std::to_string(ChooseRasterizerThreadCount(GetAllowedProcessorCount())));
    if (before != nullptr)
        setenv("LP_NUM_THREADS", kept.c_str(), 1);
    else
        unsetenv("LP_NUM_THREADS");
}

TEST(ShellStartup, TheFeatureSwitchesAreOff)
{
    g_ZelkoGyroscopeEnabled = true;
    g_ZelkoStylusEnabled = true;
    ZelkoConfigureFeatures();
    EXPECT_FALSE(g_ZelkoGyroscopeEnabled);
    EXPECT_FALSE(g_ZelkoStylusEnabled);
    EXPECT_STREQ(g_ZelkoAppControllerClassName, "ZelkoAppController");
}

// The services below the shell see its answers through the hooks it installed before main: the
// version flag as it stands now, and its own auto-rotation and texture-cache calls.
TEST(ShellStartup, TheServicesBelowReadTheShellThroughItsHooks)
{
    const ShellHooks& hooks = GetShellHooks();
    ASSERT_NE(hooks.systemAtLeast9_0, nullptr);
    const bool saved = g_ZelkoSystemAtLeast9_0;
    for (const bool flag : {true, false})
    {
        g_ZelkoSystemAtLeast9_0 = flag;
        EXPECT_EQ(ShellSystemAtLeast9_0(), flag);
    }
    g_ZelkoSystemAtLeast9_0 = saved;
    EXPECT_EQ(hooks.refreshAutorotation, &ZelkoRefreshAutorotation);
    EXPECT_NE(hooks.frameResolved, nullptr);
    EXPECT_NE(hooks.createTextureCache, nullptr);
    EXPECT_NE(hooks.createReadableTextureFromCache, nullptr);
    EXPECT_NE(hooks.glTextureFromCache, nullptr);
    EXPECT_EQ(hooks.releasePixelBuffer, &ReleasePixelBufferForTextureCache);
    EXPECT_NE(hooks.releaseTextureCache, nullptr);
    EXPECT_NE(hooks.releaseCacheTexture, nullptr);
    EXPECT_NE(hooks.readBackCacheTexture, nullptr);
}

namespace
{
// A throw that no handler catches: it leaves the function of a thread.
void ThrowFromAThread()
{
    std::thread([] { throw std::runtime_error("the ball left the table"); }).join();
}

void PreviousHandler()
{
    fprintf(stderr, "previous handler ran\n");
    _exit(3);
}
}

TEST(ShellStartup, AnUncaughtExceptionIsPrintedOnceBeforeThePreviousHandlerRuns)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::set_terminate(&PreviousHandler);
            ZelkoInstallUncaughtExceptionHandler();
            ThrowFromAThread();
        },
        ::testing::ExitedWithCode(3), "Uncaught exception: std::runtime_error: the ball left the table\n(.|\n)*previous handler ran");
}
