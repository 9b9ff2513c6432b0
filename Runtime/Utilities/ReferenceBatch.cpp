#include "Runtime/Utilities/ReferenceBatch.h"
#include "Runtime/Logging/LogAssert.h"

ReferenceBatch::ReferenceBatch() : m_Outer(t_Current)
{
    t_Current = this;
}

ReferenceBatch::~ReferenceBatch()
{
    Assert(t_Current == this);
    t_Current = m_Outer;
    // After the batch stopped taking: a release that destroys a record runs its destructor, which
    // may take references of its own.
    for (int i = 0; i < m_Count; ++i)
        if (m_Entries[i].spare > 0)
            m_Entries[i].release(m_Entries[i].record, m_Entries[i].spare);
}

int32_t ReferenceBatch::GetSpare(const void* record) const
{
    for (int i = 0; i < m_Count; ++i)
        if (m_Entries[i].record == record)
            return m_Entries[i].spare;
    return 0;
}

ReferenceBatch::Entry& ReferenceBatch::EntryFor(void* record, AddFunction add, ReleaseFunction release)
{
    Assert(record != nullptr);
    // The record of the last take first: runs take one record many times in a row.
    if (m_Count > 0 && m_Entries[m_Last].record == record)
        return m_Entries[m_Last];
    for (int i = 0; i < m_Count; ++i)
        if (m_Entries[i].record == record)
        {
            m_Last = i;
            return m_Entries[i];
        }
    Entry victim{nullptr, nullptr, nullptr, 0, 0};
    int slot = m_Count;
    if (m_Count == kEntries)
    {
        slot = m_NextVictim;
        m_NextVictim = (m_NextVictim + 1) % kEntries;
        victim = m_Entries[slot];
    }
    else
        ++m_Count;
    m_Entries[slot] = Entry{record, add, release, 0, 1};
    m_Last = slot;
    // With the entries consistent again: the release may destroy the record, whose destructor
    // may take references of its own (which may replace this entry: the caller reads it before).
    if (victim.spare > 0)
        victim.release(victim.record, victim.spare);
    return m_Entries[slot];
}

void ReferenceBatch::TakeFromBatch(void* record, AddFunction add, ReleaseFunction release)
{
    Entry* entry = &EntryFor(record, add, release);
    if (entry->record != record)
    {
        // A victim's destructor took the slot: the reference at once.
        add(record, 1);
        return;
    }
    if (entry->spare == 0)
    {
        // Taken again: the record is shared by this run, so the next chunk is larger. The first
        // take of a record adds just its own reference: most records a run meets once.
        entry->add(record, entry->nextChunk);
        entry->spare = entry->nextChunk;
        entry->nextChunk = entry->nextChunk < kMaxChunk ? entry->nextChunk * 2 : kMaxChunk;
    }
    --entry->spare;
    Assert(entry->spare >= 0);
}

void ReferenceBatch::GiveToBatch(void* record, AddFunction add, ReleaseFunction release)
{
    Entry* entry = &EntryFor(record, add, release);
    if (entry->record != record)
    {
        release(record, 1);
        return;
    }
    ++entry->spare;
}
