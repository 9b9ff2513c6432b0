#pragma once
#include <cstdint>

// The engine's own build identity and the parsed, ordered form of version texts such as 5.0.0a1.
// Plain value type; the running engine's version is parsed once at program load.
struct EngineVersion
{
    enum ReleaseType { kAlpha = 0, kBeta = 1, kFinal = 2, kPatch = 3, kExperimental = 4 };

    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    int32_t releaseType = 0;
    int32_t releaseNumber = 0;

    EngineVersion() = default;
    EngineVersion(int32_t major_, int32_t minor_, int32_t patch_, int32_t releaseType_, int32_t releaseNumber_)
        : major(major_), minor(minor_), patch(patch_), releaseType(releaseType_), releaseNumber(releaseNumber_) {}
    explicit EngineVersion(const char* text);

    // Returns the position after the parsed text, or null (with an error posted) on a syntax error.
    const char* Parse(const char* text);

    bool operator<(const EngineVersion& other) const;
    bool operator==(const EngineVersion& other) const;
};

const char* GetEngineVersion();
const char* GetEngineVersionWithRevision();
const char* GetBuildBranchName();
const EngineVersion& GetCurrentEngineVersion();
