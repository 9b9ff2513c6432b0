#pragma once
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// The header fields the transport hands the shell with a request: names to values, kept in the
// order they were first set. Setting a name again replaces its value in place (names compare
// byte for byte, as the shell's dictionary keys do). One thread fills it; it is read after.
class HeaderDictionary
{
public:
    struct Entry
    {
        core::string name;
        core::string value;
    };

    void Set(const char* name, const char* value);
    // The value, or null when the name is absent.
    const core::string* Find(const char* name) const;
    size_t Count() const { return m_Entries.size(); }
    const Entry& At(size_t index) const { return m_Entries[index]; }

private:
    dynamic_array<Entry> m_Entries;
};

// The shell's dictionary helpers the transport builds its header fields with. The caller owns
// the result of NewMutableDictionary (delete it).
HeaderDictionary* NewMutableDictionary();
void SetDictionaryString(HeaderDictionary* dictionary, const char* key, const char* value);
