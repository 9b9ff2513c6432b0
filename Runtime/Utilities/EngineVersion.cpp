#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/TextFormatting.h"

#define ZELKO_ENGINE_VERSION "5.2.0f1"
#define ZELKO_SOURCE_REVISION "3a6f1c0e9b24"
#define ZELKO_BUILD_BRANCH "main"

const char* GetEngineVersion()
{
    return ZELKO_ENGINE_VERSION;
}

const char* GetEngineVersionWithRevision()
{
    return ZELKO_ENGINE_VERSION " (" ZELKO_SOURCE_REVISION ")";
}

const char* GetBuildBranchName()
{
    return ZELKO_BUILD_BRANCH;
}

// Parsed at program load; the text is a build constant, so parsing cannot fail or log.
static const EngineVersion s_CurrentEngineVersion(ZELKO_ENGINE_VERSION);

const EngineVersion& GetCurrentEngineVersion()
{
    return s_CurrentEngineVersion;
}

static const char* ReportInvalidVersion(const char* expected, char got)
{
    core::string message = Format("Invalid version provided - %s or end of string expected, got %c", expected, got);
    DebugStringToFile(message.c_str(), __FILE__, __LINE__, kError);
    return nullptr;
}

static const char* ReadNumber(const char* p, int32_t* value)
{
    if (*p == 0)
        return p;
    if (*p < '0' || *p > '9')
        return ReportInvalidVersion("number digit(0 - 9)", *p);
    uint32_t accumulated = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        accumulated = accumulated * 10u + uint32_t(*p - '0');
    *value = static_cast<int32_t>(accumulated);
    return p;
}

EngineVersion::EngineVersion(const char* text)
{
    Parse(text);
}

const char* EngineVersion::Parse(const char* text)
{
    *this = EngineVersion();
    const char* p = ReadNumber(text, &major);
    int32_t* const fields[2] = { &minor, &patch };
    for (int32_t* field : fields)
    {
        if (p == nullptr)
            return nullptr;
        if (*p != 0)
        {
            if (*p != '.')
                return ReportInvalidVersion("separator (.)", *p);
            ++p;
        }
        p = ReadNumber(p, field);
    }
    if (p == nullptr)
        return nullptr;

    const char letter = (*p >= 'A' && *p <= 'Z') ? char(*p - 'A' + 'a') : *p;
    switch (letter)
    {
        case 'a': releaseType = kAlpha; ++p; break;
        case 'b': releaseType = kBeta; ++p; break;
        case 'f': releaseType = kFinal; ++p; break;
        case 'p': releaseType = kPatch; ++p; break;
        case 'x': releaseType = kExperimental; return p + 1;
        case 0: releaseType = kFinal; break;
        default: return ReportInvalidVersion("release type(a|b|f|p|x)", *p);
    }
    return ReadNumber(p, &releaseNumber);
}

bool EngineVersion::operator<(const EngineVersion& o) const
{
    if (major != o.major) return major < o.major;
    if (minor != o.minor) return minor < o.minor;
    if (patch != o.patch) return patch < o.patch;
    if (releaseType != o.releaseType) return releaseType < o.releaseType;
    return releaseNumber < o.releaseNumber;
}

bool EngineVersion::operator==(const EngineVersion& o) const
{
    return major == o.major && minor == o.minor && patch == o.patch && releaseType == o.releaseType && releaseNumber == o.releaseNumber;
}
