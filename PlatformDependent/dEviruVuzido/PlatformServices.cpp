#include "PlatformDependent/dEviruVuzido/PlatformServices.h"
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <fontconfig/fontconfig.h>
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "PlatformDependent/dEviruVuzido/PathHelpers.h"

namespace
{
// The catalogue is loaded once per process: its loading reads every font cache of the system,
// far more than a lookup. Loaded at most once (s_SystemFontLoaded); after the release, lookups
// load a catalogue of their own each time. s_SystemFontMutex guards lookups and the release.
FcConfig* s_SystemFontConfig = nullptr;
std::once_flag s_SystemFontLoaded;
std::atomic<bool> s_SystemFontLoadStarted(false);
bool s_SystemFontReleased = false;
std::mutex s_SystemFontMutex;

void ReleaseSystemFontCatalogueAtExit()
{
    ReleaseSystemFontLookup();
}

// The catalogue's caches refer to their blocks by offsets a leak checker cannot follow, so the
// catalogue is freed before the process ends, whoever started it.
void MarkSystemFontLoadStarted()
{
    if (!s_SystemFontLoadStarted.exchange(true))
        std::atexit(ReleaseSystemFontCatalogueAtExit);
}

void LoadSystemFontCatalogue()
{
    MarkSystemFontLoadStarted();
    s_SystemFontConfig = FcInitLoadConfigAndFonts();
}

// Waits for a load in progress.
void EnsureSystemFontCatalogue()
{
    std::call_once(s_SystemFontLoaded, LoadSystemFontCatalogue);
}

void* LoadSystemFontCatalogueOnItsThread(void*)
{
    EnsureSystemFontCatalogue();
    return nullptr;
}
}

void PrepareSystemFontLookup()
{
    static std::atomic<bool> prepared(false);
    if (prepared.exchange(true))
        return;
    MarkSystemFontLoadStarted();
    // A detached thread that holds nothing on the heap, so nothing of it outlives the engine.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    // Without a thread to spare the first lookup loads it.
    pthread_create(&thread, &attributes, LoadSystemFontCatalogueOnItsThread, nullptr);
    pthread_attr_destroy(&attributes);
}

void ReleaseSystemFontLookup()
{
    if (!s_SystemFontLoadStarted.load())
        return;
    EnsureSystemFontCatalogue();
    std::lock_guard<std::mutex> lock(s_SystemFontMutex);
    if (s_SystemFontConfig != nullptr)
        FcConfigDestroy(s_SystemFontConfig);
    s_SystemFontConfig = nullptr;
    s_SystemFontReleased = true;
}

SystemFontInfo FindSystemFont(const core::string& family, bool bold, bool italic)
{
    SystemFontInfo info;
    EnsureSystemFontCatalogue();
    std::lock_guard<std::mutex> lock(s_SystemFontMutex);
    FcConfig* config = s_SystemFontReleased ? FcInitLoadConfigAndFonts() : s_SystemFontConfig;
    if (config == nullptr)
        return info;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* matchedFamily = nullptr;
    // The family is the one attribute the match must keep: fontconfig always offers some font.
    if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
        FcStrCmpIgnoreCase(matchedFamily, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
    {
        auto text = [match](const char* attribute) {
            FcChar8* value = nullptr;
            return FcPatternGetString(match, attribute, 0, &value) == FcResultMatch ? core::string(reinterpret_cast<const char*>(value)) : core::string();
        };
        info.familyName = text(FC_FAMILY);
        info.fontName = text(FC_POSTSCRIPT_NAME);
        info.styleName = text(FC_STYLE);
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            info.path = core::string(reinterpret_cast<const char*>(file));
        int weight = 0;
        int slant = 0;
        info.bold = FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch && weight >= FC_WEIGHT_BOLD;
        info.italic = FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch && slant != FC_SLANT_ROMAN;
    }
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    if (config != s_SystemFontConfig)
        FcConfigDestroy(config);
    return info;
}

namespace
{
SystemFontLookup s_SystemFontLookup = nullptr;
}

SystemFontInfo FindSystemFontFile(const core::string& family, bool bold, bool italic)
{
    return s_SystemFontLookup != nullptr ? s_SystemFontLookup(family, bold, italic) : FindSystemFont(family, bold, italic);
}

void SetSystemFontLookup(SystemFontLookup lookup)
{
    s_SystemFontLookup = lookup;
}

const char* GetDeviceModel()
{
    return ZelkoGetDeviceModel();
}

const char* GetVendorIdentifier()
{
    return ZelkoGetVendorIdentifier();
}

const char* GetDeviceName()
{
    return ZelkoGetDeviceName();
}

const char* GetSystemName()
{
    return ZelkoGetSystemName();
}

const char* GetSystemVersion()
{
    return ZelkoGetSystemVersion();
}

core::string GetDocumentsPath()
{
    return core::string(ZelkoGetDocumentsPath());
}

core::string GetCachesPath()
{
    return core::string(ZelkoGetCachesPath());
}
