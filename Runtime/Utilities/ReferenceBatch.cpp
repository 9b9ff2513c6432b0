#include "Runtime/Utilities/ReferenceBatch.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
thread_local ReferenceBatch* t_CurrentBatch = nullptr;
}

ReferenceBatch::ReferenceBatch() : m_Outer(t_CurrentBatch)
{
    t_CurrentBatch = this;
}

ReferenceBatch::~ReferenceBatch()
{
    Assert(t_CurrentBatch == this);
    t_CurrentBatch = m_Outer;
    // After the batch stopped taking: a release that destroys a record runs its destructor, which
    // may take references of its own.
    for (int i = 0; i < m_Count; ++i)
        if (m_Entries[i].spare > 0)
            m_Entries[i].release(m_Entries[i].record, m_Entries[i].spare);
}

ReferenceBatch* ReferenceBatch::Current()
{
    return t_CurrentBatch;
}

int32_t ReferenceBatch::GetSpare(const void* record) const
{
    for (int i = 0; i < m_Count; ++i)
        if (m_Entries[i].record == record)
            return m_Entries[i].spare;
    return 0;
}

void ReferenceBatch::TakeFromBatch(void* record, AddFunction add, ReleaseFunction release)
{
    Assert(record != nullptr);
    for (int i = 0; i < m_Count; ++i)
    {
        Entry& entry = m_Entries[i];
        if (entry.record != record)
            continue;
        if (entry.spare == 0)
        {
            // Taken again: the record is shared by this run, so the next chunk is larger.
            entry.add(record, entry.nextChunk);
            entry.spare = entry.nextChunk;
            entry.nextChunk = entry.nextChunk < kMaxChunk ? entry.nextChunk * 2 : kMaxChunk;
        }
        --entry.spare;
        Assert(entry.spare >= 0);
        return;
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
    // The first take of a record adds just its own reference: most records a run meets once.
    add(record, 1);
    m_Entries[slot] = Entry{record, add, release, 0, 2};
    // With the entries consistent again: the release may destroy the record, whose destructor
    // may take references of its own.
    if (victim.spare > 0)
        victim.release(victim.record, victim.spare);
}
