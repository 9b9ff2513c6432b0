#include <gtest/gtest.h>
#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include <exception>
#include <stdexcept>
#include <thread>
#include "Classes/RasterizerThreadAffinity.h"
#include "Classes/ZelkoShellStartup.h"
#include "Classes/Zelko/CVTextureCache.h"
#include "Classes/UI/OrientationSupport.h"
#include "PlatformDependent/dEviruVuzido/ShellHooks.h"
#include "Runtime/Threading/ProcessorCount.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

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

namespace
{
// A thread of the test that waits, under the name it was given, until the object goes.
class NamedWaitingThread
{
public:
    explicit NamedWaitingThread(const char* name)
        : m_Thread([this, name] {
            pthread_setname_np(pthread_self(), name);
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Id = gettid();
            m_Changed.notify_all();
            m_Changed.wait(lock, [this] { return m_Release; });
        })
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_Id != 0; });
    }
    ~NamedWaitingThread()
    {
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            m_Release = true;
        }
        m_Changed.notify_all();
        m_Thread.join();
    }
    pid_t Id()
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Id;
    }
    std::vector<int> Cores()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        std::vector<int> cores;
        if (sched_getaffinity(Id(), sizeof(set), &set) == 0)
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &set))
                    cores.push_back(cpu);
        return cores;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    pid_t m_Id = 0;
    bool m_Release = false;
    std::thread m_Thread;
};

// Gives every rasterizer thread of the process the process's whole affinity back.
void UnpinRasterizerThreads(const std::vector<int>& cores)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    for (int core : cores)
        CPU_SET(core, &all);
    DIR* folder = opendir("/proc/self/task");
    ASSERT_NE(folder, nullptr);
    while (const dirent* entry = readdir(folder))
    {
        FILE* file = fopen((std::string("/proc/self/task/") + entry->d_name + "/comm").c_str(), "r");
        char name[64] = {};
        if (file == nullptr)
            continue;
        const bool read = fgets(name, sizeof(name), file) != nullptr;
        fclose(file);
        name[strcspn(name, "\n")] = '\0';
        if (read && RasterizerThreadIndex(name) >= 0)
            sched_setaffinity(atoi(entry->d_name), sizeof(all), &all);
    }
    closedir(folder);
}
}

// Rasterizer thread N runs on the N-th core the process may use (wrapping around); only threads
// named as the rasterizer names them are placed, and only those of this process.
TEST(ShellStartup, EachRasterizerThreadGetsOneAllowedCoreByItsIndex)
{
    const std::pair<const char*, int> names[] = {
        {"llvmpipe-0", 0}, {"llvmpipe-15", 15}, {"llvmpipe-9999", 9999}, {"llvmpipe-", -1}, {"llvmpipe-1x", -1},
        {"llvmpipe-10000", -1}, {"llvmpipe", -1}, {"llvmpipe--1", -1}, {"Worker Thread", -1}, {"", -1},
    };
    for (const auto& c : names)
        EXPECT_EQ(RasterizerThreadIndex(c.first), c.second) << c.first;
    EXPECT_EQ(RasterizerThreadIndex(nullptr), -1);
    const std::vector<int> two = {3, 7};
    EXPECT_EQ(RasterizerThreadCore(0, two), 3);
    EXPECT_EQ(RasterizerThreadCore(1, two), 7);
    EXPECT_EQ(RasterizerThreadCore(2, two), 3);
    EXPECT_EQ(RasterizerThreadCore(-1, two), -1);
    EXPECT_EQ(RasterizerThreadCore(0, {}), -1);

    const std::vector<int> cores = AllowedCores();
    ASSERT_FALSE(cores.empty());
    EXPECT_EQ(int(cores.size()), GetAllowedProcessorCount());
    NamedWaitingThread rasterizer("test-thread");
    NamedWaitingThread other("test-other");
    // A folder laid out as the process's task folder: the helper named as rasterizer thread 1, the
    // other under its own name, an entry that is no thread id, one without a name, and process 1's
    // id (a thread of another process) under a rasterizer's name.
    TemporaryFolder tasks("rasterizer-tasks");
    tasks.Write(std::to_string(rasterizer.Id()) + "/comm", "llvmpipe-1\n");
    tasks.Write(std::to_string(other.Id()) + "/comm", "test-other\n");
    tasks.Write("self/comm", "llvmpipe-0\n");
    tasks.Write("1/comm", "llvmpipe-0\n");
    tasks.Write(std::to_string(getpid()) + "/stat", "");
    EXPECT_EQ(PinRasterizerThreads(tasks.Path().c_str()), 1);
    EXPECT_EQ(rasterizer.Cores(), std::vector<int>{RasterizerThreadCore(1, cores)});
    EXPECT_EQ(other.Cores(), cores);
    EXPECT_EQ(PinRasterizerThreads((tasks.Path() + "/missing").c_str()), 0);
    EXPECT_EQ(PinRasterizerThreads(nullptr), 0);

    // The process's own task folder, where the rasterizer's threads carry their names.
    {
        NamedWaitingThread named("llvmpipe-0");
        EXPECT_GE(PinRasterizerThreads(), 1);
        EXPECT_EQ(named.Cores(), std::vector<int>{cores[0]});
        UnpinRasterizerThreads(cores);
        EXPECT_EQ(named.Cores(), cores);
    }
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
