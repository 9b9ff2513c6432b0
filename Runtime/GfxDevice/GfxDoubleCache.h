#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/EndOfFrameCallbacks.h"
#include "Runtime/Threading/Mutex.h"

// The hash of every device cache key: XXH32 with seed 0x8F37154B over all bytes of the key,
// padding included, so keys are zero-filled before their fields are set.
uint32_t GfxGenericHash(const void* bytes, size_t size);

template<typename Key>
struct GfxGenericHasher
{
    size_t operator()(const Key& key) const { return GfxGenericHash(&key, sizeof(Key)); }
};

// Byte-wise equality of the whole key.
template<typename Key>
struct MemCmpEqualTo
{
    bool operator()(const Key& a, const Key& b) const { return memcmp(&a, &b, sizeof(Key)) == 0; }
};

// Whether a key is one of the table's reserved markers (every byte 0xFE, or every byte 0xFF),
// which no real key may equal. Logs the refusal.
bool GfxDoubleCacheRefusesMarkerKey(const void* key, size_t size);

// Frees an object at the end of the frame after next, when no reader that started before it was
// retired can still hold it.
template<typename T>
class DelayedDeletor : public EndOfFrameCallback
{
public:
    DelayedDeletor(T* object, MemLabelId label) : m_Object(object), m_Label(label) {}
    void Run() override
    {
        ZELKO_DELETE(m_Object, m_Label);
        m_Object = nullptr;
        DelayedDeletor* self = this;
        ZELKO_DELETE(self, kMemGfxDevice);
    }

private:
    T* m_Object;
    MemLabelId m_Label;
};

// A key-to-object map that the devices read at draw rate from any thread while one thread at a
// time creates what is missing. A hit takes no lock: one acquire load of the published table,
// the hash and a short quadratic probe. A miss takes the mutex and makes the value once with the
// creator. A published table is never rehashed: entries go into its free buckets only, each made
// visible by a release store of its state after key and value are written; when a table would be
// more than half full (or after erasures less than a fifth full) a copy of the right size is
// published and the old one is freed at the end of the next frame, so a reader must not hold a
// table across more than one frame end. Values are not owned. Clear and the destructor only at
// device teardown, with no other thread in the cache. Key: a plain record compared and hashed byte
// by byte; Value: a pointer.
template<typename Key, typename Value, typename Hash = GfxGenericHasher<Key>, typename Equal = std::equal_to<Key>>
class GfxDoubleCache
{
    static_assert(std::is_trivially_copyable_v<Key>, "keys are plain records");
    static_assert(std::is_pointer_v<Value>, "values are pointers to device objects");

public:
    static constexpr size_t kMinimumBuckets = 32;

    GfxDoubleCache() : m_Table(NewTable(kMinimumBuckets)) {}
    ~GfxDoubleCache()
    {
        Table* table = m_Table.load(std::memory_order_relaxed);
        ZELKO_DELETE(table, kMemGfxDevice);
    }
    GfxDoubleCache(const GfxDoubleCache&) = delete;
    GfxDoubleCache& operator=(const GfxDoubleCache&) = delete;

    // The address of the key's value, made by creator(key) when absent; never null. A key equal to
    // a marker is refused with a logged error and answered with a null value.
    template<typename Creator>
    Value* Get(const Key& key, Creator&& creator)
    {
        const size_t hash = Hash()(key);
        Table* table = m_Table.load(std::memory_order_acquire);
        if (Bucket* found = table->Find(key, hash))
            return &found->value;
        if (GfxDoubleCacheRefusesMarkerKey(&key, sizeof(Key)))
        {
            // Each thread's own null, so that no two threads write one location.
            static thread_local Value s_Refused;
            s_Refused = nullptr;
            return &s_Refused;
        }
        m_Mutex.Lock();
        table = m_Table.load(std::memory_order_relaxed);
        Bucket* bucket = table->Find(key, hash);
        if (bucket == nullptr)
        {
            if (const size_t needed = table->CopySizeForOneMore())
            {
                Table* grown = NewTable(needed);
                for (size_t i = 0; i < table->bucketCount; ++i)
                    if (table->buckets[i].state.load(std::memory_order_relaxed) == kFull)
                        grown->Insert(table->buckets[i].key, table->buckets[i].value, Hash()(table->buckets[i].key));
                m_Table.store(grown, std::memory_order_release);
                RegisterEndOfFrameCallback(ZELKO_NEW(DelayedDeletor<Table>, kMemGfxDevice)(table, kMemGfxDevice), true);
                table = grown;
            }
            bucket = table->Insert(key, creator(key), hash);
        }
        m_Mutex.Unlock();
        return &bucket->value;
    }

    // Empties the table in place; the values are not destroyed.
    void Clear()
    {
        m_Mutex.Lock();
        Table* old = m_Table.load(std::memory_order_relaxed);
        m_Table.store(NewTable(kMinimumBuckets), std::memory_order_release);
        ZELKO_DELETE(old, kMemGfxDevice);
        m_Mutex.Unlock();
    }

    // Marks the key's bucket deleted; true when the key was there. A lookup running at the same
    // moment may still answer the old value.
    bool Erase(const Key& key)
    {
        m_Mutex.Lock();
        Table* table = m_Table.load(std::memory_order_relaxed);
        Bucket* bucket = table->Find(key, Hash()(key));
        if (bucket != nullptr)
        {
            bucket->state.store(kDeleted, std::memory_order_release);
            --table->live;
            ++table->deleted;
        }
        m_Mutex.Unlock();
        return bucket != nullptr;
    }

    // The key's value without making one: null when absent. Takes no lock.
    Value Find(const Key& key) const
    {
        const Bucket* found = m_Table.load(std::memory_order_acquire)->Find(key, Hash()(key));
        return found != nullptr ? found->value : nullptr;
    }

    // Calls visit(key, value) for every entry (under the mutex; visit must not use the cache).
    template<typename Visitor>
    void ForEach(Visitor&& visit)
    {
        m_Mutex.Lock();
        Table* table = m_Table.load(std::memory_order_relaxed);
        for (size_t i = 0; i < table->bucketCount; ++i)
            if (table->buckets[i].state.load(std::memory_order_relaxed) == kFull)
                visit(table->buckets[i].key, table->buckets[i].value);
        m_Mutex.Unlock();
    }

    size_t GetBucketCount() const { return m_Table.load(std::memory_order_acquire)->bucketCount; }
    size_t GetSize() const { return m_Table.load(std::memory_order_acquire)->live; }
    // The table a reader would probe now (for tests of retirement).
    const void* GetPublishedTable() const { return m_Table.load(std::memory_order_acquire); }

private:
    enum : uint8_t
    {
        kEmpty = 0,
        kFull = 1,
        kDeleted = 2
    };

    struct Bucket
    {
        std::atomic<uint8_t> state;
        Key key;
        Value value;
    };

    struct Table
    {
        size_t bucketCount;
        size_t live;
        size_t deleted;
        Bucket* buckets;

        explicit Table(size_t count) : bucketCount(count), live(0), deleted(0)
        {
            buckets = static_cast<Bucket*>(ZELKO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(Bucket) * count, 16));
            for (size_t i = 0; i < count; ++i)
            {
                new (&buckets[i].state) std::atomic<uint8_t>(kEmpty);
                memset(static_cast<void*>(&buckets[i].key), 0, sizeof(Key));
                buckets[i].value = nullptr;
            }
        }
        ~Table() { ZELKO_FREE(kMemGfxDevice, buckets); }

        // The key's full bucket, or null. Safe while one writer fills other buckets.
        Bucket* Find(const Key& key, size_t hash) const
        {
            const size_t mask = bucketCount - 1;
            size_t index = hash & mask;
            for (size_t probe = 1; probe <= bucketCount; ++probe)
            {
                Bucket& bucket = buckets[index];
                const uint8_t state = bucket.state.load(std::memory_order_acquire);
                if (state == kEmpty)
                    return nullptr;
                if (state == kFull && Equal()(bucket.key, key))
                    return &bucket;
                index = (index + probe) & mask;  // quadratic probing, triangular steps
            }
            return nullptr;
        }

        // Into the first empty bucket of the key's probe; the caller made sure there is room.
        Bucket* Insert(const Key& key, Value value, size_t hash)
        {
            const size_t mask = bucketCount - 1;
            size_t index = hash & mask;
            for (size_t probe = 1; buckets[index].state.load(std::memory_order_relaxed) != kEmpty; ++probe)
                index = (index + probe) & mask;
            Bucket& bucket = buckets[index];
            bucket.key = key;
            bucket.value = value;
            bucket.state.store(kFull, std::memory_order_release);
            ++live;
            return &bucket;
        }

        // 0 when one more key goes into this table; else the bucket count of the copy it goes
        // into: at most half full, and after erasures halved while the live keys stay below a
        // fifth of it (never below 32). Erased buckets are not reused in a published table.
        size_t CopySizeForOneMore() const
        {
            size_t count = bucketCount;
            if (deleted != 0)
                while (count > kMinimumBuckets && (live + 1) * 5 < count)
                    count /= 2;
            while ((live + 1) * 2 > count)
                count *= 2;
            const bool full = (live + deleted + 1) * 2 > bucketCount;
            return count != bucketCount || full ? count : 0;
        }
    };

    static Table* NewTable(size_t buckets) { return ZELKO_NEW(Table, kMemGfxDevice)(buckets); }

    std::atomic<Table*> m_Table;
    Mutex m_Mutex;
};
