/*
 * Answers the engine's questions about the device, the system and the application's properties.
 * Facts() holds the cached answers: ReadSystem fills in the system names once, and ReadProperties
 * loads the JSON property list when a property is first asked for. The shell functions return
 * pointers into that cache, and the engine functions are built on them. Model text leads to a
 * generation number, which leads to a screen DPI; the vendor identifier depends on the bundle
 * identifier and so on the property list. Nothing here takes a lock.
 */
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include <algorithm>
#include <dlfcn.h>
#include <link.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <mbedtls/md.h>
#include <rapidjson/document.h>
#include "PlatformDependent/dEviruVuzido/PathHelpers.h"
#include "PlatformDependent/dEviruVuzido/PlatformServices.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// The answers of this run, each asked of the system once it is first needed.
struct DeviceFacts
{
    bool systemRead = false;
    std::string deviceName, systemName, systemVersion, model;
    // Tells an unknown name, reported as null, from one that is merely empty.
    bool hasDeviceName = false;
    // Kept here so that the pointer ZelkoGetPreferredLanguage returns outlives the call.
    std::string language;
    std::string vendor;
    bool vendorRead = false;
    // Set only after the identifier was worked out, so a failed attempt is repeated on the next
    // call.
    bool hasVendor = false;
    // The DPI given by ZelkoSetScreenOwnDPI, used when the model belongs to no known generation.
    float screenOwnDPI = 0.0f;
    std::map<std::string, std::string> properties;
    bool propertiesRead = false;
    // Empty means the Info.json of the bundle.
    std::string propertiesPath;
};
LazyStaticObject<DeviceFacts> s_Facts(kMemManager, "Shell", "DeviceFacts", false);

DeviceFacts& Facts()
{
    return s_Facts.GetOrCreate();
}

// A value of "/etc/os-release", unquoted; empty when absent.
std::string OsReleaseValue(const char* key)
{
    FILE* file = fopen("/etc/os-release", "r");
    if (file == nullptr)
        return std::string();
    std::string value;
    char line[512];
    const size_t keyLength = strlen(key);
    while (fgets(line, sizeof(line), file) != nullptr)
    {
        // The key must start the line and be followed directly by "=", so "NAME" matches neither
        // "PRETTY_NAME=" nor "NAME_X=".
        if (strncmp(line, key, keyLength) != 0 || line[keyLength] != '=')
            continue;
        value = line + keyLength + 1;
        // The line end goes first, otherwise the last character would be a newline and the closing
        // quote would not be recognised.
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
            value.pop_back();
        // Only a matching pair of quotes is removed: "Some Linux" in double quotes loses both,
        // while a lone quote stays part of the value.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        break;
    }
    fclose(file);
    return value;
}

void ReadSystem(DeviceFacts& facts)
{
    if (facts.systemRead)
        return;
    // Set before the work, so the system is asked once even when some of the answers fail.
    facts.systemRead = true;
    utsname names;
    const bool haveUname = uname(&names) == 0;
    facts.systemName = OsReleaseValue("NAME");
    // The kernel's own name and release stand in when the release file lacks the key or cannot be
    // read.
    if (facts.systemName.empty() && haveUname)
        facts.systemName = names.sysname;
    facts.systemVersion = OsReleaseValue("VERSION_ID");
    if (facts.systemVersion.empty() && haveUname)
        facts.systemVersion = names.release;
    if (haveUname)
        facts.model = names.machine;
    // Zeroed and one byte longer than the length passed on, so the name is terminated even if it
    // was cut.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof(host) - 1) == 0)
    {
        facts.deviceName = host;
        facts.hasDeviceName = true;
    }
}

void ReadProperties(DeviceFacts& facts)
{
    if (facts.propertiesRead)
        return;
    // Also set when the file turns out to be missing, so it is not looked for on every property;
    // SetApplicationPropertyListPath clears it again.
    facts.propertiesRead = true;
    const std::string path = !facts.propertiesPath.empty() ? facts.propertiesPath : std::string(ZelkoGetBundlePath()) + "/Info.json";
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return;
    std::string text;
    char buffer[4096];
    // A property list is a few keys; a file far beyond that is no property list.
    constexpr size_t kMaxSize = 1 << 20;
    // Stops once the text has passed the limit, so an oversized file costs at most one buffer more
    // than 1 MiB before it is refused below.
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), file)) > 0 && text.size() <= kMaxSize;)
        text.append(buffer, n);
    fclose(file);
    ZELKO_FAIL_IF_VOID(text.size() > kMaxSize, "The property list '%s' is larger than %u bytes and is ignored", path.c_str(),
                       unsigned(kMaxSize));
    if (!ParseApplicationPropertyList(text.data(), text.size()))
        ErrorString(Format("The property list '%s' is ignored", path.c_str()).c_str());
}

int NumberAfter(const char* model, size_t prefixLength)
{
    // atoi stops at the first character that is no digit, and gives 0 when there is none:
    // "iPad4,7" with prefix length 6 gives 7.
    return atoi(model + prefixLength);
}

bool StartsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}
}

// ---- Tables ----

int DeviceGenerationFromModel(const char* model)
{
    // Maps a model such as "iPhone8,1" to a generation number, 25 in this case. Exact names and
    // prefixes come first, then families split by the number after the comma, and last the
    // catch-all answers by device kind.
    if (model == nullptr)
        return 0;
    struct Fixed
    {
        const char* prefix;
        int generation;
    };
    if (strcmp(model, "iPhone2,1") == 0)
        return 3;
    if (strcmp(model, "iPod4,1") == 0)
        return 9;
    // No prefix here is the beginning of another, so the order of the entries does not affect the
    // result.
    static const Fixed kPrefixes[] = {
        {"iPhone3,", 8},    {"iPhone4,", 11},   {"iPhone6,", 18},   {"iPhone7,2", 21},  {"iPhone7,1", 22},  {"iPhone8,1", 25},
        {"iPhone8,2", 26},  {"iPhone8,4", 29},  {"iPhone9,1", 31},  {"iPhone9,3", 31},  {"iPhone9,2", 32},  {"iPhone9,4", 32},
        {"iPhone10,1", 37}, {"iPhone10,4", 37}, {"iPhone10,2", 38}, {"iPhone10,5", 38}, {"iPhone10,3", 39}, {"iPhone10,6", 39},
        {"iPod5,", 14},     {"iPod7,", 33}};
    // "iPhone5,1" and "iPhone5,2" give 13, higher numbers 17.
    if (StartsWith(model, "iPhone5,"))
        return NumberAfter(model, 8) < 3 ? 13 : 17;
    for (const Fixed& entry : kPrefixes)
        if (StartsWith(model, entry.prefix))
            return entry.generation;
    if (StartsWith(model, "iPad2,"))
        return NumberAfter(model, 6) < 5 ? 10 : 15;
    if (StartsWith(model, "iPad3,"))
        return NumberAfter(model, 6) < 4 ? 12 : 16;
    if (StartsWith(model, "iPad4,"))
    {
        const int n = NumberAfter(model, 6);
        // Numbers up to 3 give 19, 4 to 6 give 20 and anything above gives 23.
        return n <= 3 ? 19 : n <= 6 ? 20 : 23;
    }
    if (StartsWith(model, "iPad5,"))
    {
        const int n = NumberAfter(model, 6);
        return n == 1 || n == 2 ? 28 : 24;
    }
    if (StartsWith(model, "iPad6,"))
    {
        const int n = NumberAfter(model, 6);
        // The number is compared whole, not by its first digit: "iPad6,11" is 11 and gives 34,
        // while "iPad6,3" gives 30.
        return n == 7 || n == 8 ? 27 : n == 3 || n == 4 ? 30 : 34;
    }
    if (StartsWith(model, "iPad7,"))
    {
        const int n = NumberAfter(model, 6);
        return n == 1 || n == 2 ? 35 : 36;
    }
    // These must stay below the specific tests, which they would otherwise swallow. A model the
    // table lacks, such as "iPhone99,1", ends up here.
    if (StartsWith(model, "iPhone"))
        return 10001;
    if (StartsWith(model, "iPad"))
        return 10002;
    if (StartsWith(model, "iPod"))
        return 10003;
    // Other machine names, such as "x86_64", give 0, which ZelkoGetScreenDPI takes as the sign to
    // use the screen's own value.
    return 0;
}

float ScreenDPIForGeneration(int generation)
{
    switch (generation)
    {
        case 10001:
        case 10003:
            return 326.0f;
        case 10002:
            return 264.0f;
        case 3:
        case 15:
            return 163.0f;
        case 10:
            return 132.0f;
        case 12: case 16: case 19: case 24: case 27: case 30: case 34: case 35: case 36:
            return 264.0f;
        case 22: case 26: case 32: case 38:
            return 401.0f;
        case 39:
            return 458.0f;
        default:
            // Generations from 3 to 39 that are not listed above share 326, so 25 gives 326;
            // numbers outside the range give 0.
            return generation >= 3 && generation <= 39 ? 326.0f : 0.0f;
    }
}

int OperatingSystemVersionNumberFromText(const char* version)
{
    int major = 0, minor = 0, patch = 0;
    // One number is enough, and missing parts stay 0: "10.3.1" gives 100301, "22.04" gives 220400
    // and text without a leading number gives 0.
    if (version == nullptr || sscanf(version, "%d.%d.%d", &major, &minor, &patch) < 1)
        return 0;
    return major * 10000 + minor * 100 + patch;
}

int GraphicsMemoryForSystemMemory(int systemMemoryMB)
{
    int rounded = 1;
    // Rounds up to a power of two, of which a quarter is returned: 6000 becomes 8192 and gives
    // 2048. The bound at 2^30 keeps the shift from overflowing an int.
    while (rounded < systemMemoryMB && rounded < (1 << 30))
        rounded <<= 1;
    return rounded / 4;
}

core::string LanguageTagFromLocale(const char* locale)
{
    if (locale == nullptr)
        return core::string();
    // A LANGUAGE list names its languages in order of preference.
    std::string value(locale, strcspn(locale, ":"));
    // Drops the encoding and modifier before the names are compared, so "C.UTF-8" is recognised as
    // "C". "de_DE.UTF-8" becomes "de_DE" here and "de-DE" below.
    value = value.substr(0, value.find_first_of(".@"));
    if (value.empty() || value == "C" || value == "POSIX")
        return core::string();
    for (char& c : value)
        if (c == '_')
            c = '-';
    return core::string(value.c_str());
}

bool IsVersionAtLeast(const char* version, const char* atLeast)
{
    const char* a = version != nullptr ? version : "";
    // A null version counts as empty and so as 0, but atLeast is read as it is and must not be
    // null.
    const char* b = atLeast;
    while (*a != '\0' || *b != '\0')
    {
        char* endA = nullptr;
        char* endB = nullptr;
        // Parts are compared as numbers, so "10.0" is at least "9.3". A part that is missing
        // counts as 0: "10" equals "10.0" but is below "10.0.1".
        const long numberA = *a != '\0' ? strtol(a, &endA, 10) : 0;
        const long numberB = *b != '\0' ? strtol(b, &endB, 10) : 0;
        if (numberA != numberB)
            return numberA > numberB;
        // Moves each text past the digits just read; a text that had already ended stays where it
        // is.
        a = endA != nullptr ? endA : a;
        b = endB != nullptr ? endB : b;
        // Past the separator of each; text that is no number ends the comparison.
        if (*a != '\0' && *a != '.')
            a = "";
        if (*b != '\0' && *b != '.')
            b = "";
        if (*a == '.')
            ++a;
        if (*b == '.')
            ++b;
    }
    // Both texts ran out without a difference, and equal versions satisfy the requirement.
    return true;
}

// ---- Shell functions ----

const char* ZelkoGetDeviceName()
{
    DeviceFacts& facts = Facts();
    ReadSystem(facts);
    // The pointer leads into the cached facts, whose system texts are written once, so it stays
    // good for later calls.
    return facts.hasDeviceName ? facts.deviceName.c_str() : nullptr;
}

const char* ZelkoGetSystemName()
{
    DeviceFacts& facts = Facts();
    ReadSystem(facts);
    return facts.systemName.c_str();
}

const char* ZelkoGetSystemVersion()
{
    DeviceFacts& facts = Facts();
    ReadSystem(facts);
    return facts.systemVersion.c_str();
}

const char* ZelkoGetDeviceModel()
{
    DeviceFacts& facts = Facts();
    ReadSystem(facts);
    return facts.model.c_str();
}

int ZelkoGetCPUCount()
{
    return GetProcessorCount();
}

const char* ZelkoGetPreferredLanguage()
{
    DeviceFacts& facts = Facts();
    // The environment is asked every time, as the platform's language list would be; the text is
    // kept and only replaced when the answer changed.
    core::string tag;
    // The first variable that names a real language wins; one that is unset, empty or "C" passes
    // the question to the next.
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
    {
        tag = LanguageTagFromLocale(getenv(variable));
        if (!tag.empty())
            break;
    }
    if (tag.empty())
        return nullptr;
    // Assigning only on a change keeps pointers returned earlier intact while the language is the
    // same; after a change they must not be used.
    if (facts.language != tag.c_str())
        facts.language = tag.c_str();
    return facts.language.c_str();
}

const char* ZelkoGetVendorIdentifier()
{
    DeviceFacts& facts = Facts();
    if (facts.hasVendor)
        return facts.vendor.c_str();
    FILE* file = fopen("/etc/machine-id", "rb");
    if (file == nullptr)
        return nullptr;
    char machine[256];
    // The bytes are used as read, a trailing newline included, so trimming them would change every
    // identifier.
    const size_t length = fread(machine, 1, sizeof(machine), file);
    fclose(file);
    // The bundle identifier is the HMAC key and the machine's id the message: the same application
    // on the same machine gets the same result, and another application gets a different one.
    const core::string key = GetBundleIdentifier();
    unsigned char digest[32];
    const mbedtls_md_info_t* sha256 = mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
    if (sha256 == nullptr || mbedtls_md_hmac(sha256, reinterpret_cast<const unsigned char*>(key.c_str()), key.size(),
                                             reinterpret_cast<const unsigned char*>(machine), length, digest) != 0)
        return nullptr;
    // Sixteen bytes in the UUID text form, marked as a name-based (version 5 layout) identifier.
    digest[6] = (digest[6] & 0x0F) | 0x50;
    // The top two bits become binary 10, the UUID variant: 0xFF turns into 0xBF. The line above
    // puts 5 in the upper half of byte 6, so 0xAB turns into 0x5B.
    digest[8] = (digest[8] & 0x3F) | 0x80;
    // 32 hexadecimal digits, 4 hyphens and the terminator make 37. Only the first 16 of the 32
    // digest bytes are used.
    char text[37];
    snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", digest[0], digest[1],
             digest[2], digest[3], digest[4], digest[5], digest[6], digest[7], digest[8], digest[9], digest[10], digest[11],
             digest[12], digest[13], digest[14], digest[15]);
    facts.vendor = text;
    facts.hasVendor = true;
    return facts.vendor.c_str();
}

const char* ZelkoGetAdvertisingIdentifier()
{
    return nullptr;
}

int ZelkoIsAdvertisingTrackingEnabled()
{
    return 0;
}

int ZelkoGetDeviceGeneration()
{
    return DeviceGenerationFromModel(ZelkoGetDeviceModel());
}

int ZelkoIsDeviceInGenerationSet()
{
    const int generation = ZelkoGetDeviceGeneration();
    return generation == 27 || generation == 30 || generation == 35 || generation == 36 ? 1 : 0;
}

int ZelkoGetDisplayGamut()
{
    return 0;
}

float ZelkoGetScreenDPI()
{
    const int generation = ZelkoGetDeviceGeneration();
    // Off the listed device families the generation is 0, and the answer is whatever
    // ZelkoSetScreenOwnDPI stored last, or 0 before that.
    return generation != 0 ? ScreenDPIForGeneration(generation) : Facts().screenOwnDPI;
}

void ZelkoSetScreenOwnDPI(float dpi)
{
    Facts().screenOwnDPI = dpi;
}

// ---- Engine functions ----

core::string GetExecutablePath()
{
    char path[PATH_MAX];
    // readlink writes no terminator, so the returned length has to be handed to the string below.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return core::string();
    return core::string(path, size_t(length));
}

std::vector<core::string> GetLoadedImageNames()
{
    // Carries the executable's path and the growing list through the C callback, whose lambda can
    // capture nothing.
    struct Walk
    {
        core::string executable;
        std::vector<core::string> names;
    } walk{GetExecutablePath(), {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            Walk& w = *static_cast<Walk*>(data);
            // Leaves out the main program, whether it is listed with an empty name or by its own
            // path.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0' && w.executable != info->dlpi_name)
                w.names.push_back(core::string(info->dlpi_name));
            // Any other value would end the walk at this image.
            return 0;
        },
        &walk);
    return walk.names;
}

bool IsARKitLoaded()
{
    // Looks for the text anywhere in the full path, folder names included.
    for (const core::string& name : GetLoadedImageNames())
        if (strstr(name.c_str(), "ARKit") != nullptr)
            return true;
    return false;
}

bool IsDeviceIPhone()
{
    return strncmp(ZelkoGetDeviceModel(), "iPhone", 6) == 0;
}

bool GetDeviceGenerationFlag()
{
    return false;
}

core::string GetBundleIdentifier()
{
    const char* identifier = GetApplicationProperty("CFBundleIdentifier");
    // A missing property gives an empty text, which also makes an empty HMAC key in
    // ZelkoGetVendorIdentifier.
    return core::string(identifier != nullptr ? identifier : "");
}

core::string GetApplicationVersion()
{
    const char* version = GetApplicationProperty("CFBundleShortVersionString");
    // Falls back only when the short version is absent; one that is present but empty is returned
    // as it is.
    if (version == nullptr)
        version = GetApplicationProperty("CFBundleVersion");
    return core::string(version != nullptr ? version : "");
}

int GetInstallMode()
{
    return 1;
}

core::string GetInstallerName()
{
    return core::string(GetInstallMode() == 1 ? "Apple Store" : "");
}

core::string GetOperatingSystemText()
{
    return Format("%s %s", ZelkoGetSystemName(), ZelkoGetSystemVersion());
}

int GetOperatingSystemVersionNumber()
{
    return OperatingSystemVersionNumberFromText(ZelkoGetSystemVersion());
}

const char* GetProcessorArchitectureName()
{
    const char* model = ZelkoGetDeviceModel();
    // The model is empty when uname failed, and only then is the placeholder used.
    return model[0] != '\0' ? model : "UNKNOWN";
}

int GetSystemMemoryMB()
{
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return 0;
    // totalram counts units of mem_unit bytes, so the product is taken in 64 bits before the shift
    // to MiB: 8 GiB gives 8192.
    return int((uint64_t(info.totalram) * info.mem_unit) >> 20);
}

int GetPhysicalMemoryMB()
{
    return GetSystemMemoryMB();
}

int GetVideoMemoryMB()
{
    return GetGraphicsMemoryMB();
}

int GetGraphicsMemoryMB()
{
    // An estimate made from system memory, not a question to the graphics driver; unknown memory,
    // 0, gives 0.
    return GraphicsMemoryForSystemMemory(GetSystemMemoryMB());
}

int GetSystemLanguageForInfo()
{
    return ZelkoGetSystemLanguageId();
}

// ---- Property list ----

bool ParseApplicationPropertyList(const char* text, size_t size)
{
    DeviceFacts& facts = Facts();
    // Marks the list as read so that ReadProperties does not load the file over a list handed in
    // directly.
    facts.propertiesRead = true;
    // The old values go before parsing, so a list that is refused leaves no properties at all.
    facts.properties.clear();
    rapidjson::Document document;
    document.Parse(text, size);
    ZELKO_FAIL_IF(document.HasParseError() || !document.IsObject(), false, "The application property list is no JSON object");
    // Collected on the side and swapped in at the end, so a bad value halfway through cannot leave
    // part of a list behind.
    std::map<std::string, std::string> properties;
    for (rapidjson::Value::ConstMemberIterator member = document.MemberBegin(); member != document.MemberEnd(); ++member)
    {
        const rapidjson::Value& value = member->value;
        std::string key(member->name.GetString(), member->name.GetStringLength());
        if (value.IsString())
            properties[key] = std::string(value.GetString(), value.GetStringLength());
        else if (value.IsBool())
            properties[key] = value.GetBool() ? "true" : "false";
        else if (value.IsInt64())
            properties[key] = std::to_string(value.GetInt64());
        else if (value.IsNumber())
            properties[key] = std::to_string(value.GetDouble());
        else if (value.IsArray() && std::all_of(value.Begin(), value.End(), [](const rapidjson::Value& item) { return item.IsString(); }))
        {
            // A list of names (the supported orientations): one a line.
            std::string joined;
            // The names "Portrait" and "LandscapeLeft" become "Portrait", a newline and
            // "LandscapeLeft"; an empty array gives an empty text.
            for (const rapidjson::Value& item : value.GetArray())
                joined += (joined.empty() ? "" : "\n") + std::string(item.GetString(), item.GetStringLength());
            properties[key] = joined;
        }
        else
        {
            // Null, an object or an array holding anything but strings makes the whole list fail,
            // not just this key.
            ErrorString(Format("The application property list's value of '%s' is no string, number or boolean", key.c_str()).c_str());
            return false;
        }
    }
    facts.properties.swap(properties);
    return true;
}

const char* GetApplicationProperty(const char* key)
{
    DeviceFacts& facts = Facts();
    ReadProperties(facts);
    auto found = facts.properties.find(key);
    // Null means the key is absent, unlike an empty value. The pointer holds until the list is
    // parsed again or its path is changed.
    return found != facts.properties.end() ? found->second.c_str() : nullptr;
}

void SetApplicationPropertyListPath(const core::string& path)
{
    DeviceFacts& facts = Facts();
    facts.propertiesPath = path.c_str();
    // Lets the next property request read the new file; an empty path goes back to the bundle's
    // own list.
    facts.propertiesRead = false;
    facts.properties.clear();
    // The vendor identifier is keyed with the bundle identifier from the old list, so it must be
    // worked out again.
    facts.hasVendor = false;
}
