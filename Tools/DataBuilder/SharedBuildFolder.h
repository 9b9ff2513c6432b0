#pragma once
// A folder of build results that many builds share, so that what one build made is taken as it
// is by every other build of the same input and builder, whatever its output folder: compiled
// shaders (entries ".shader") and the validator's passes of compute kernels (".kernel") in one
// folder; the images of serialized files (".image") and the marks of generated sources made
// without error (".checked") in another.
// An entry is "<fingerprint as 16 hex digits><suffix>"; it is written whole
// beside its place ("<name>.<pid>.tmp") and renamed over it, so a reader sees an entry whole or
// not at all. Builds in many processes use one folder at once with no lock: the rename is the only
// synchronisation, and builds of one fingerprint write the same bytes. An entry that can't be read
// is a miss (what it holds is the caller's to check); a folder that can't be made or written is
// logged once as a warning and not used again by this object. One thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include "Runtime/Utilities/DynamicArray.h"

class SharedBuildFolder
{
public:
    // folder empty: no folder, Find finds nothing and Store keeps nothing. what names the
    // entries in the warning ("compiled shaders").
    explicit SharedBuildFolder(const std::string& folder = std::string(), const char* suffix = ".shader", const char* what = "compiled shaders");

    // The folder the environment variable names; empty when it names none.
    static std::string FromEnvironment(const char* variable);

    bool IsUsed() const { return !m_Folder.empty(); }
    // The bytes of the entry of fingerprint; false when there is none or it can't be read.
    bool Find(uint64_t fingerprint, dynamic_array<uint8_t>& stored) const;
    // Puts the bytes in place as the entry of fingerprint, replacing what was there.
    void Store(uint64_t fingerprint, const void* data, size_t size);

private:
    std::string EntryPath(uint64_t fingerprint) const;
    void GiveUp(const char* what);

    std::string m_Folder;
    std::string m_Suffix;
    std::string m_What;
    bool m_Made = false;
};

// The environment variables that name the two shared folders.
constexpr const char kSharedShaderVariable[] = "ZELKO_SHADER_CACHE";
constexpr const char kSharedImageVariable[] = "ZELKO_IMAGE_CACHE";
