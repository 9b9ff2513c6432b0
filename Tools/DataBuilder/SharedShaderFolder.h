#pragma once
// A folder of compiled shaders that many builds share, so that a shader compiled by one build is
// taken as it is by every other build of the same source, tools and builder, whatever its output
// folder. An entry is "<fingerprint as 16 hex digits>.shader" holding what the build cache keeps
// for the shader; it is written whole beside its place ("<name>.<pid>.tmp") and renamed over it,
// so a reader sees an entry whole or not at all. Builds in many processes use one folder at once
// with no lock: the rename is the only synchronisation, and builds of one fingerprint write the
// same bytes. An entry that can't be read is a miss; a folder that can't be made or written is
// logged once as a warning and not used again by this object. One thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include "Runtime/Utilities/DynamicArray.h"

class SharedShaderFolder
{
public:
    // folder empty: no folder, Find finds nothing and Store keeps nothing.
    explicit SharedShaderFolder(const std::string& folder = std::string());

    // The folder the environment names (ZELKO_SHADER_CACHE); empty when it names none.
    static std::string FromEnvironment();

    bool IsUsed() const { return !m_Folder.empty(); }
    // The bytes of the entry of fingerprint; false when there is none or it can't be read.
    bool Find(uint64_t fingerprint, dynamic_array<uint8_t>& stored) const;
    // Puts the bytes in place as the entry of fingerprint, replacing what was there.
    void Store(uint64_t fingerprint, const void* data, size_t size);

private:
    std::string EntryPath(uint64_t fingerprint) const;
    void GiveUp(const char* what);

    std::string m_Folder;
    bool m_Made = false;
};
