#include "PlatformDependent/dEviruVuzido/PathHelpers.h"
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Utilities/CoreString.h"

namespace
{
core::string s_BundlePath(".");

// The XDG base folder named by variable, else homeFallback under $HOME, with the application's own
// folder appended; empty when neither is set.
core::string ApplicationFolder(const char* variable, const char* homeFallback)
{
    core::string folder;
    const char* base = getenv(variable);
    if (base != nullptr && base[0] == '/')
        folder = base;
    else if (const char* home = getenv("HOME"); home != nullptr && home[0] != '\0')
    {
        folder = home;
        folder += homeFallback;
    }
    else
        return folder;
    folder += "/zelko";
    return folder;
}

// The platform folders, read from the environment at their first use in a run.
struct PlatformFolders
{
    core::string documents;
    core::string caches;
    PlatformFolders()
        : documents(ApplicationFolder("XDG_DATA_HOME", "/.local/share")), caches(ApplicationFolder("XDG_CACHE_HOME", "/.cache"))
    {
    }
};
// The runtime's clean-up forgets them; the next run reads the environment again.
LazyStaticObject<PlatformFolders> s_PlatformFolders(kMemString, "Paths", "PlatformFolders", false);
}

const char* ZelkoGetDocumentsPath()
{
    return s_PlatformFolders.GetOrCreate().documents.c_str();
}

const char* ZelkoGetCachesPath()
{
    return s_PlatformFolders.GetOrCreate().caches.c_str();
}

void ZelkoSetBundlePathFromProgram(const char* argv0)
{
    const char* slash = argv0 != nullptr ? strrchr(argv0, '/') : nullptr;
    if (slash != nullptr)
    {
        s_BundlePath = slash == argv0 ? core::string("/") : core::string(argv0, size_t(slash - argv0));
        // Later paths resolve against the data folder as current directory, so the bundle is absolute.
        char cwd[PATH_MAX];
        if (argv0[0] != '/' && getcwd(cwd, sizeof(cwd)) != nullptr)
            s_BundlePath = s_BundlePath == "." ? core::string(cwd) : core::string(cwd) + "/" + s_BundlePath;
        return;
    }
    char executable[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    if (length <= 0)
        return;
    executable[length] = '\0';
    if (char* last = strrchr(executable, '/'))
    {
        *last = '\0';
        s_BundlePath = executable[0] != '\0' ? executable : "/";
    }
}

const char* ZelkoGetBundlePath()
{
    return s_BundlePath.c_str();
}
