#pragma once
// What the last build made, kept beside the output folder ("<parent>/.<name>.build-cache"): the
// image of each serialized file with the fingerprint of what it was made from, and the
// fingerprint of each copied file. A build takes an image from here when its fingerprint is
// unchanged instead of encoding the file again; the builder program itself is part of every
// fingerprint, so a builder built again makes everything afresh. A missing or damaged cache is an
// empty one. One thread.
#include <cstdint>
#include <filesystem>
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class BuildCache
{
public:
    explicit BuildCache(const std::filesystem::path& output);

    void Load();
    // The image and object count of key when it was made from fingerprint.
    bool Find(const core::string& key, uint64_t fingerprint, dynamic_array<uint8_t>& image, size_t& objects) const;
    // Whether the last build made key from fingerprint (its image need not be at hand).
    bool Has(const core::string& key, uint64_t fingerprint) const;
    // Records what this build made; only the entries recorded are kept by Save.
    void Record(const core::string& key, uint64_t fingerprint, const dynamic_array<uint8_t>* image, size_t objects);
    // Records again, as they were, the last build's entries whose key starts with prefix and that
    // this build has not recorded: what an input taken over unchanged was made with (their images
    // stay on disk).
    void CarryUnrecorded(const core::string& prefix);
    // True when this build recorded exactly the entries of the last one, each unchanged.
    bool MatchesLastBuild() const;
    // Writes the images first (those of an unchanged input are on disk already) and the list
    // last, so an interrupted save leaves no list that names a missing image. False (logged)
    // when it can't be written; the next build then encodes everything again.
    bool Save();

private:
    struct Entry
    {
        core::string key;
        uint64_t fingerprint = 0;
        uint64_t size = 0;
        size_t objects = 0;
        bool hasImage = false;
        const dynamic_array<uint8_t>* image = nullptr;
    };
    std::filesystem::path ImagePath(const core::string& key) const;
    bool IsKeptImage(const Entry& entry) const;

    std::filesystem::path m_Folder;
    dynamic_array<Entry> m_Last{kMemTempAlloc};
    dynamic_array<Entry> m_Now{kMemTempAlloc};
};

// XXH64 of data, chained from seed.
uint64_t BuildFingerprint(const void* data, size_t size, uint64_t seed);
// XXH64 of a JSON value's content (its kinds, names, strings and numbers, in order), chained
// from seed, without printing the value.
uint64_t BuildFingerprint(const JSONValue& value, uint64_t seed);
