/*
 * Spreads the software rasterizer's threads over the cores the process may use.
 * PinRasterizerThreads walks the task folder, takes a thread id from each entry's name and an
 * index from its "comm" text, maps the index to a core and sets that thread's affinity. The
 * helpers report failure by value (0, an empty string, -1), so an unreadable or unrelated name
 * ends as core -1 and is skipped.
 */
#include "Classes/RasterizerThreadAffinity.h"
#include <dirent.h>
#include <sched.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
const char kRasterizerThreadPrefix[] = "llvmpipe-";

// The thread id an entry of the task folder is named by; 0 for anything else.
pid_t TaskIdOfEntry(const char* name)
{
    // A first digit of 1 to 9 turns away "." and ".."; at most nine digits keep the id at
    // 999999999 or below, so atoi can't overflow an int.
    if (name == nullptr || name[0] < '1' || name[0] > '9' || strlen(name) > 9)
        return 0;
    for (const char* c = name; *c != '\0'; ++c)
        if (*c < '0' || *c > '9')
            return 0;
    return pid_t(atoi(name));
}

// The thread's name as "comm" holds it, without its line end; empty when it can't be read.
std::string ReadTaskName(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "r");
    if (file == nullptr)
        return std::string();
    char name[64] = {};
    const bool read = fgets(name, sizeof(name), file) != nullptr;
    fclose(file);
    if (!read)
        return std::string();
    // Without a newline strcspn gives the string's length, and the write lands on the terminator
    // already there.
    name[strcspn(name, "\n")] = '\0';
    return name;
}
}

int RasterizerThreadIndex(const char* threadName)
{
    // sizeof counts the terminating null, so one is taken off: 9 characters are compared.
    const size_t prefix = sizeof(kRasterizerThreadPrefix) - 1;
    if (threadName == nullptr || strncmp(threadName, kRasterizerThreadPrefix, prefix) != 0)
        return -1;
    const char* digits = threadName + prefix;
    const size_t count = strlen(digits);
    if (count == 0 || count > 4)
        return -1;
    int index = 0;
    for (const char* c = digits; *c != '\0'; ++c)
    {
        if (*c < '0' || *c > '9')
            return -1;
        // For "llvmpipe-12" the index goes 0, 1, then 1 * 10 + 2 = 12; four digits at most keep it
        // from overflowing.
        index = index * 10 + (*c - '0');
    }
    return index;
}

int RasterizerThreadCore(int threadIndex, const std::vector<int>& allowedCores)
{
    if (threadIndex < 0 || allowedCores.empty())
        return -1;
    // With cores {0, 2}, threads 0, 1 and 2 get cores 0, 2 and 0. The empty list is turned away
    // above, as a modulo by zero is undefined.
    return allowedCores[size_t(threadIndex) % allowedCores.size()];
}

std::vector<int> AllowedCores()
{
    std::vector<int> cores;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Pid 0 asks for the calling thread's own mask. On failure the list stays empty, and
    // PinRasterizerThreads then places nothing.
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            cores.push_back(cpu);
    return cores;
}

int PinRasterizerThreads(const char* taskFolder)
{
    const std::vector<int> cores = AllowedCores();
    DIR* folder = taskFolder != nullptr ? opendir(taskFolder) : nullptr;
    if (folder == nullptr || cores.empty())
    {
        // The folder may have opened although no core was found, so it still has to be closed
        // here.
        if (folder != nullptr)
            closedir(folder);
        return 0;
    }
    int placed = 0;
    while (const dirent* entry = readdir(folder))
    {
        const pid_t task = TaskIdOfEntry(entry->d_name);
        if (task == 0)
            continue;
        const std::string name = ReadTaskName(std::string(taskFolder) + "/" + entry->d_name + "/comm");
        const int core = RasterizerThreadCore(RasterizerThreadIndex(name.c_str()), cores);
        if (core < 0)
            continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        // A thread id of another process (a stale or foreign entry) is left alone: the call only
        // places threads of this one.
        char ownEntry[64];
        snprintf(ownEntry, sizeof(ownEntry), "/proc/self/task/%d", int(task));
        DIR* own = opendir(ownEntry);
        if (own == nullptr)
            continue;
        closedir(own);
        // A thread that has ended since the folder was read makes this fail and is not counted.
        if (sched_setaffinity(task, sizeof(one), &one) == 0)
            ++placed;
    }
    closedir(folder);
    return placed;
}
