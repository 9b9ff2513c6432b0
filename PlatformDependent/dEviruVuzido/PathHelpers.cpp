#include "PlatformDependent/dEviruVuzido/PathHelpers.h"
#include <cstdlib>
#include "Runtime/Utilities/CoreString.h"

namespace
{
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
}

const char* ZelkoGetDocumentsPath()
{
    static const core::string path = ApplicationFolder("XDG_DATA_HOME", "/.local/share");
    return path.c_str();
}

const char* ZelkoGetCachesPath()
{
    static const core::string path = ApplicationFolder("XDG_CACHE_HOME", "/.cache");
    return path.c_str();
}
