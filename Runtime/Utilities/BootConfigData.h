#pragma once
#include <cstddef>

// The boot options: an ordered multimap from option names to string values, filled from the
// "boot.config" text and the command line before any engine subsystem starts. Entries live on the
// C heap, so the store works before the memory manager exists. Filled on the main thread at
// start-up and read-only afterwards; not locked.
class BootConfigData
{
public:
    // LoadFile reads regular files of at most this many bytes.
    static constexpr long kMaxFileSize = 1 << 20;

    constexpr BootConfigData() : m_Keys(nullptr) {}
    ~BootConfigData() { Clear(); }
    BootConfigData(const BootConfigData&) = delete;
    BootConfigData& operator=(const BootConfigData&) = delete;

    void Clear();
    // argv here is the arguments without the program name.
    void InitFromArguments(const char* const* argv, int argc);
    void ParseText(const char* const* argv, int argc, const char* text);
    bool LoadFile(const char* const* argv, int argc, const char* path);
    bool LoadFormattedPath(const char* const* argv, int argc, const char* format, ...) __attribute__((format(printf, 4, 5)));

    void Append(const char* key, const char* value);
    void Set(const char* key, const char* value);
    bool HasKey(const char* key) const;
    // Null when the key or its index-th value is missing.
    const char* GetValue(const char* key, size_t index = 0) const;

    // True for null, "", "true", "yes", "1", "on" (any case); false for "false", "no", "0", "off";
    // otherwise the default.
    static bool ParseBool(const char* value, bool defaultValue);

    // Visits every key in insertion order.
    template<class Visitor>
    void ForEachKey(Visitor visitor) const
    {
        for (const KeyEntry* k = m_Keys; k != nullptr; k = k->next)
            visitor(k->key);
    }

private:
    struct ValueEntry
    {
        ValueEntry* next;
        char value[1];
    };
    struct KeyEntry
    {
        KeyEntry* next;
        ValueEntry* values;
        char key[1];
    };

    KeyEntry* FindKey(const char* key, size_t length) const;
    KeyEntry* FindOrAddKey(const char* key, size_t length);
    void AppendValue(KeyEntry* entry, const char* value, size_t length);
    static void FreeValues(KeyEntry* entry);
    void AddArguments(const char* const* argv, int argc);
    void ParseTextLines(const char* text);

    KeyEntry* m_Keys;
};

BootConfigData& GetBootConfigData();
