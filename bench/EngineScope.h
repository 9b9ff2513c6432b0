#pragma once
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/RuntimeInitialize.h"

// Waits (at most five seconds) until every other thread of the process has taken its own name,
// which the engine's threads do once their memory set-up is through: a thread still starting
// allocates (and would be counted against the loop of a benchmark that counts allocations) and
// competes for the processors the first timings run on.
inline void WaitForStartingThreads()
{
    const auto readName = [](const std::filesystem::path& task) {
        std::ifstream file(task / "comm");
        std::string name;
        std::getline(file, name);
        return name;
    };
    const std::string self = std::to_string(getpid());
    const std::filesystem::path tasks = "/proc/self/task";
    const std::string mainName = readName(tasks / self);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline)
    {
        bool starting = false;
        std::error_code error;
        for (const std::filesystem::directory_entry& task : std::filesystem::directory_iterator(tasks, error))
            if (task.path().filename() != self && readName(task.path()) == mainName)
                starting = true;
        if (!starting)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Starts the runtime and the engine (with graphics-phase initialization) for a benchmark program
// and shuts both down in order when it goes out of scope. Main thread.
struct EngineScope
{
    EngineScope()
    {
        RuntimeInitialize();
        InitializeEngineNoGraphics();
        InitializeEngineGraphics();
        WaitForStartingThreads();
    }
    ~EngineScope()
    {
        CleanupEngine();
        RuntimeCleanup();
    }
    EngineScope(const EngineScope&) = delete;
    EngineScope& operator=(const EngineScope&) = delete;
};
