#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/StringHashMap.h"

// The user-defaults store of this platform: string and number values under string keys, held in
// memory and kept in one file. The file is read on first use; Synchronize writes every value to a
// temporary file beside it and renames that over the file, so a reader sees either the old
// store or the new one, never a mix. A damaged or truncated file is reported, moved aside to
// "<file>.damaged" and read as empty. A store without a file keeps its values for this run only
// and refuses writes. Main thread only (one store per file and process).
class PreferencesStore
{
public:
    enum ValueKind
    {
        kString,
        kInteger,
        kFloat
    };

    explicit PreferencesStore(const core::string& filePath);

    // False with a logged error when the store has no file, so the value could never persist;
    // the store is then unchanged.
    bool SetString(const core::string& key, const core::string& value);
    bool SetInteger(const core::string& key, int64_t value);
    bool SetFloat(const core::string& key, double value);

    // False when the key is absent or holds another kind of value; out is then untouched.
    bool GetString(const core::string& key, core::string& out);
    bool GetInteger(const core::string& key, int64_t& out);
    bool GetFloat(const core::string& key, double& out);
    bool HasKey(const core::string& key);

    void DeleteKey(const core::string& key);
    void DeleteAllKeys();

    // Writes the store when it changed since the last write. False with a logged error when the
    // file could not be written; the file then holds what it held before.
    bool Synchronize();

    const core::string& GetFilePath() const { return m_FilePath; }
    size_t GetKeyCount();

private:
    struct Value
    {
        ValueKind kind = kString;
        core::string text;
        int64_t integer = 0;
        double real = 0.0;
    };

    void EnsureLoaded();
    bool Store(const core::string& key, const Value& value);
    const Value* Find(const core::string& key, ValueKind kind);

    core::string m_FilePath;
    StringHashMap<Value> m_Values;
    bool m_Loaded;
    bool m_Dirty;
};

// The process's store, created on first use over "preferences.txt" in the persistent data folder
// (a store without a file when there is no such folder).
PreferencesStore& GetStandardPreferences();
// Replaces the process's store (tests point it at a folder of their own); null restores the
// default one, created again on next use. The store passed stays owned by the caller.
void SetStandardPreferences(PreferencesStore* store);
