#include "PlatformDependent/dEviruVuzido/PathHelpers.h"
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/xattr.h>
#include <unistd.h>
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/File/ApplicationPaths.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/RunBeforeMain.h"

namespace
{
// The extended attribute the desktop's backup tools read; "false" keeps a file out of backups.
const char* const kNoBackupAttribute = "user.xdg.robots.backup";
core::string s_BundlePath(".");

// Filled on first use; the language decides which East Asian faces come first. The runtime's
// clean-up forgets the list, and the next run asks the language again.
const char* s_FallbackFonts[19] = {};
bool s_FallbackFontsFilled = false;
void ForgetFallbackFonts(void*)
{
    s_FallbackFontsFilled = false;
}
InitCleanupRegistry::Node s_FallbackFontsNode;
RegisterInitCleanup s_FallbackFontsRegistration(s_FallbackFontsNode, nullptr, &ForgetFallbackFonts, 0);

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
    core::string library;
    core::string caches;
    PlatformFolders()
        : documents(ApplicationFolder("XDG_DATA_HOME", "/.local/share")), library(ApplicationFolder("XDG_CONFIG_HOME", "/.config")),
          caches(ApplicationFolder("XDG_CACHE_HOME", "/.cache"))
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

const char* ZelkoGetLibraryPath()
{
    return s_PlatformFolders.GetOrCreate().library.c_str();
}

const char* ZelkoGetCachesPath()
{
    return s_PlatformFolders.GetOrCreate().caches.c_str();
}

namespace
{
// The engine's application paths read the folders through this source, installed before main.
const RunBeforeMain s_PlatformFolderSourceInstaller([] {
    PlatformFolderSource& source = GetPlatformFolderSource();
    source.documents = &ZelkoGetDocumentsPath;
    source.caches = &ZelkoGetCachesPath;
});
}

void ZelkoForgetPlatformFolders()
{
    s_PlatformFolders.Destroy();
}

int ZelkoSetNoBackupFlag(const char* path, int exclude)
{
    if (path == nullptr)
        return 0;
    if (exclude != 0)
        return setxattr(path, kNoBackupAttribute, "false", 5, 0) == 0 ? 1 : 0;
    return removexattr(path, kNoBackupAttribute) == 0 ? 1 : 0;
}

const char** ZelkoGetFallbackFontNames()
{
    if (!s_FallbackFontsFilled)
    {
        FallbackFontNamesForLanguage(ZelkoGetPreferredLanguage(), s_FallbackFonts);
        s_FallbackFontsFilled = true;
    }
    return s_FallbackFonts;
}

void FallbackFontNamesForLanguage(const char* language, const char* names[19])
{
    static const char* const kList[19] = {"Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo", ".Sukhumvit Set UI",
                                          "AppleGothic", "Noto Sans Yi", "Helvetica", "Helvetica Neue", "Arial Hebrew",
                                          "Kohinoor Devanagari", "Kohinoor Bangla", "Kohinoor Telugu", "Lao Sangam MN", "Geeza Pro",
                                          "Kailasa", ".PhoneFallback", ".LastResort", nullptr};
    for (int i = 0; i < 19; ++i)
        names[i] = kList[i];
    static const char* const kKorean[4] = {"Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC"};
    static const char* const kChinese[4] = {"Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"};
    const char* const* first = nullptr;
    if (language != nullptr && strncmp(language, "ko", 2) == 0)
        first = kKorean;
    if (language != nullptr && strncmp(language, "zh", 2) == 0)
        first = kChinese;
    if (first != nullptr)
        for (int i = 0; i < 4; ++i)
            names[i] = first[i];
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
