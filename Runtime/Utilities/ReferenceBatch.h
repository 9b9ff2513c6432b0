#pragma once
// References a run of work on one thread takes on records that the work of other threads takes
// too (every node of a frame points at one mesh and a few materials, and the preparation jobs
// of its node blocks run on several threads at once): instead of one atomic add on a shared cache
// line a reference, the batch adds a record's references in growing chunks (1, 2, 4, ... up to
// kMaxChunk at once) and hands them out one a take; what is left over goes back when the batch
// ends. A record's count is never below what its holders own (the chunk is added before the
// reference is handed out), so a release on the thread in between, even of a reference the batch
// handed out, stays safe, and a record can outlive the batch's work only until the batch ends.
// While a batch lives, ReferenceBatch::Take on its thread goes to it; without one Take adds the
// reference at once. A batch made while another is active on the thread stands in for it until it
// ends. Invariant: every entry holds a record and spare >= 0 references on it. One thread.
#include <cstdint>

class ReferenceBatch
{
public:
    // The record's AddRef (count times, or its AddRefs(count)) and Release (count times).
    typedef void (*AddFunction)(void* record, int32_t count);
    typedef void (*ReleaseFunction)(void* record, int32_t count);

    ReferenceBatch();
    ~ReferenceBatch();
    ReferenceBatch(const ReferenceBatch&) = delete;
    ReferenceBatch& operator=(const ReferenceBatch&) = delete;

    // One reference on record (not null), which the caller owns as if it had called AddRef.
    template<class T>
    static T* Take(T* record)
    {
        if (ReferenceBatch* batch = Current())
            batch->TakeFromBatch(record, &AddTo<T>, &ReleaseFrom<T>);
        else
            record->AddRef();
        return record;
    }

    // The batch active on the calling thread, or null.
    static ReferenceBatch* Current();
    // The references the batch holds and has not handed out, on the record (0 when it has no
    // entry for it).
    int32_t GetSpare(const void* record) const;

private:
    static constexpr int kEntries = 8;
    static constexpr int32_t kMaxChunk = 64;

    struct Entry
    {
        void* record;
        AddFunction add;
        ReleaseFunction release;
        int32_t spare;
        int32_t nextChunk;
    };

    // One atomic add for the chunk where the record offers it; else the chunk's adds follow each
    // other on a line this thread holds.
    template<class T>
    static void AddTo(void* record, int32_t count)
    {
        T* typed = static_cast<T*>(record);
        if constexpr (requires { typed->AddRefs(count); })
            typed->AddRefs(count);
        else
            for (int32_t i = 0; i < count; ++i)
                typed->AddRef();
    }
    template<class T>
    static void ReleaseFrom(void* record, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            static_cast<T*>(record)->Release();
    }

    void TakeFromBatch(void* record, AddFunction add, ReleaseFunction release);

    Entry m_Entries[kEntries];
    int m_Count = 0;
    // The entry a new record replaces when all are in use.
    int m_NextVictim = 0;
    ReferenceBatch* m_Outer = nullptr;
};
