/*
 * Keeps header fields in a plain array searched from the front, which preserves the order of first
 * setting and leaves one entry per name.
 */
#include "Modules/ZelkoWebRequest/Public/HeaderDictionary.h"
#include <cstring>

void HeaderDictionary::Set(const char* name, const char* value)
{
    for (Entry& entry : m_Entries)
    {
        if (entry.name == name)
        {
            entry.value = value;
            return;
        }
    }
    Entry entry;
    entry.name = name;
    entry.value = value;
    m_Entries.push_back(entry);
}

// The result points into the array, so a later Set may change or move it.
const core::string* HeaderDictionary::Find(const char* name) const
{
    for (const Entry& entry : m_Entries)
        if (entry.name == name)
            return &entry.value;
    return nullptr;
}

HeaderDictionary* NewMutableDictionary()
{
    return new HeaderDictionary();
}

void SetDictionaryString(HeaderDictionary* dictionary, const char* key, const char* value)
{
    // A null argument makes the call do nothing.
    if (dictionary == nullptr || key == nullptr || value == nullptr)
        return;
    dictionary->Set(key, value);
}
