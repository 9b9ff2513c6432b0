/*
 * Chains the tables of native classes together during static initialization and searches them by
 * class ID.
 */
#include "Runtime/BaseClasses/NativeClassTable.h"

namespace
{
// Zero-initialized before any table's constructor runs, whatever the order of the sources.
const NativeClassTable* s_FirstTable = nullptr;
}

NativeClassTable::NativeClassTable(const NativeClassEntry* entries, size_t count)
    : m_Entries(entries), m_Count(count), m_Next(s_FirstTable)
{
    s_FirstTable = this;
}

const NativeClassEntry* NativeClassTable::Find(int32_t classID)
{
    // Later-constructed tables are searched first, so an ID listed twice would resolve to the
    // table constructed last.
    for (const NativeClassTable* table = s_FirstTable; table != nullptr; table = table->m_Next)
        for (size_t i = 0; i < table->m_Count; ++i)
            if (table->m_Entries[i].classID == classID)
                return &table->m_Entries[i];
    return nullptr;
}
