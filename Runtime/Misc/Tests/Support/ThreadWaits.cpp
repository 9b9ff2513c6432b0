#include "Runtime/Misc/Tests/Support/ThreadWaits.h"
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// The state letter of /proc/self/task/<thread>/stat ('R' running, 'S' asleep, ...); 0 when the
// thread is gone.
char ThreadState(pid_t thread)
{
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::stringstream text;
    text << file.rdbuf();
    const std::string stat = text.str();
    // The command name in parentheses may hold anything; the state follows its last ')'.
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}
}

pid_t CurrentKernelThreadID()
{
    return pid_t(syscall(SYS_gettid));
}

bool WaitUntilThreadSleeps(const std::atomic<pid_t>& thread, const std::function<bool()>& gotThrough)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;)
    {
        if (gotThrough())
            return false;
        const pid_t id = thread.load();
        if (id != 0 && ThreadState(id) == 'S')
            return !gotThrough();
        if (std::chrono::steady_clock::now() > giveUp)
        {
            ADD_FAILURE() << "thread " << thread.load() << " neither blocked nor got through within a minute";
            return false;
        }
        sched_yield();
    }
}
