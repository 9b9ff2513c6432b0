#include "Runtime/Misc/Tests/Support/ChildProcess.h"
#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace
{
// The variables that name the user's folders, and where each one points under a home.
const char* const kFolders[][2] = {
    {"HOME", ""}, {"XDG_DATA_HOME", "/data"}, {"XDG_CONFIG_HOME", "/config"}, {"XDG_CACHE_HOME", "/cache"}, {"XDG_STATE_HOME", "/state"},
};

// The leak checker's thread tracer of this toolchain crashes now and then at a child player's
// exit (a signal inside the tracer, no leak found), which failed whole level runs at random.
// Children run with it off; the engine's own checked teardown still fails a child that frees
// memory late, and every test program keeps its leak check.
const char kNoLeakCheck[] = "detect_leaks=0";

std::string WithoutLeakCheck(const char* options)
{
    return options != nullptr && *options != '\0' ? std::string(options) + ":" + kNoLeakCheck : std::string(kNoLeakCheck);
}
}

std::string OwnUserFolders(const std::string& home)
{
    std::error_code error;
    std::filesystem::create_directories(home, error);
    std::string assignments;
    for (const auto& folder : kFolders)
        assignments += std::string(assignments.empty() ? "" : " ") + folder[0] + "='" + home + folder[1] + "'";
    return assignments + " ASAN_OPTIONS='" + WithoutLeakCheck(std::getenv("ASAN_OPTIONS")) + "'";
}

std::vector<std::string> EnvironmentWithOwnUserFolders(const std::string& home)
{
    std::error_code error;
    std::filesystem::create_directories(home, error);
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        bool named = false;
        for (const auto& folder : kFolders)
            named = named || std::strncmp(*entry, (std::string(folder[0]) + "=").c_str(), std::strlen(folder[0]) + 1) == 0;
        named = named || std::strncmp(*entry, "ASAN_OPTIONS=", 13) == 0;
        if (!named)
            entries.push_back(*entry);
    }
    for (const auto& folder : kFolders)
        entries.push_back(std::string(folder[0]) + "=" + home + folder[1]);
    entries.push_back("ASAN_OPTIONS=" + WithoutLeakCheck(std::getenv("ASAN_OPTIONS")));
    return entries;
}

ChildRun RunWithOwnUserFolders(const std::string& folder, const std::string& home, const std::string& command)
{
    ChildRun run;
    const std::string line = "cd '" + folder + "' && " + OwnUserFolders(home) + " " + command + " 2>&1 </dev/null";
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
