#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Utilities/ContainerAllocation.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/HashFunctions.h"

// Hash functors of the key types the engine's tables use.
struct OpenHashIntegerHash
{
    uint32_t operator()(uint32_t key) const { return HashInteger32(key); }
};
struct OpenHashPointerHash
{
    uint32_t operator()(const void* key) const { return HashPointer32(key); }
};
struct OpenHashCStringHash
{
    uint32_t operator()(const char* key) const { return HashFNV1a32(key); }
};
struct OpenHashStringHash
{
    uint32_t operator()(const core::string& key) const { return HashStringXXH32(key.c_str(), key.size()); }
};
// For 64-bit keys that are themselves hashes.
struct OpenHashHighWordHash
{
    uint32_t operator()(uint64_t key) const { return uint32_t(key >> 32); }
};

template<class Key, class Enable = void>
struct OpenHashDefaultHash;
template<class Key>
struct OpenHashDefaultHash<Key, std::enable_if_t<std::is_integral_v<Key> && sizeof(Key) == 4> > : OpenHashIntegerHash {};
template<class Key>
struct OpenHashDefaultHash<Key, std::enable_if_t<std::is_pointer_v<Key> && !std::is_same_v<Key, const char*> > > : OpenHashPointerHash {};
template<>
struct OpenHashDefaultHash<const char*> : OpenHashCStringHash {};
template<>
struct OpenHashDefaultHash<core::string> : OpenHashStringHash {};

template<class Key>
struct OpenHashDefaultEqual
{
    bool operator()(const Key& a, const Key& b) const { return a == b; }
};
template<>
struct OpenHashDefaultEqual<const char*>
{
    bool operator()(const char* a, const char* b) const { return a == b || (a != nullptr && b != nullptr && strcmp(a, b) == 0); }
};

// The process-wide read-only bucket of every container without an array of its own.
extern const uint32_t kOpenHashSharedEmptyBucket[];

// Bucket arrays of `bytes` bytes with the table's label. Arrays of a large page or more (the
// instance-ID map's) are placed on large-page boundaries and offered to the system for large
// pages: their lookups land on random buckets, and with small pages nearly each one would also miss
// the address translation cache. Such an array keeps the start of its block in the word before it,
// so it is released with the same byte count it was allocated with.
void* OpenHashAllocateArray(uint64_t bytes, uint64_t align, MemLabelId label);
void OpenHashFreeArray(void* array, uint64_t bytes, MemLabelId label);

// The scale s of a bucket layout: the largest power of two dividing the size of a bucket that
// holds the stored hash followed by the element as one record. The home bucket of a hash is
// (hash >> s) & (n - 1).
template<class Element>
struct OpenHashRecordLayout
{
    uint32_t hash;
    Element element;
};
template<class Element>
inline constexpr uint32_t kOpenHashShift = uint32_t(std::countr_zero(sizeof(OpenHashRecordLayout<Element>)));

// Open-addressing table over one bucket array; the common core of OpenHashMap and OpenHashSet.
// Each bucket holds a 32-bit stored hash (its first member, `hash`) beside its element:
// 0xFFFFFFFF empty, 0xFFFFFFFE deleted, otherwise the element's hash with its two low bits
// cleared. A bucket lays its fields out flat (stored hash, key, value), so a 4-byte key shares
// its 8-byte word with the hash; the scale s stays that of the record layout (ElementLayout).
// Invariants: bucket count is a power of two; live plus deleted buckets stay at or below 2n/3
// and freeBeforeGrow counts the empty buckets insertions may still take; every live element lies
// on the probe sequence of its stored hash before the first empty bucket. Positions stay valid
// until an insertion that rebuilds, Clear, Resize or destruction. No lock: the owner serialises
// changes, and lookups must not overlap them. Elements are moved bytewise when the array is
// rebuilt.
// Bucket supplies `hash`, a constructor-free element part and its destructor; ElementOf gives
// what iteration yields; KeyOf the key.
template<class Bucket, class ElementLayout, class Key, class KeyOf, class ElementOf, class Hash, class Equal>
class OpenHashTable
{
public:
    static constexpr uint32_t kEmptyHash = 0xFFFFFFFFu;
    static constexpr uint32_t kDeletedHash = 0xFFFFFFFEu;
    static constexpr uint32_t kInitialBucketCount = 64;
    // Bucket offsets are (hash & mask) times a stride: mask is pre-scaled by 2^s, s being that of
    // the record layout unless the flat bucket is not a whole number of its units.
    static constexpr uint32_t kShift = kOpenHashShift<ElementLayout> < uint32_t(std::countr_zero(sizeof(Bucket)))
        ? kOpenHashShift<ElementLayout> : uint32_t(std::countr_zero(sizeof(Bucket)));
    static constexpr size_t kStride = sizeof(Bucket) >> kShift;
    static constexpr size_t kBucketAlignment = alignof(Bucket) > 8 ? alignof(Bucket) : 8;
    static_assert(sizeof(Bucket) % (size_t(1) << kShift) == 0, "a bucket is a whole number of scale units");

    template<class Value, class BucketPointer>
    class basic_iterator
    {
    public:
        basic_iterator() : m_bucket(nullptr), m_end(nullptr) {}
        basic_iterator(BucketPointer bucket, BucketPointer end) : m_bucket(bucket), m_end(end) {}
        template<class OtherValue, class OtherPointer>
        basic_iterator(const basic_iterator<OtherValue, OtherPointer>& other) : m_bucket(other.m_bucket), m_end(other.m_end) {}

        Value& operator*() const { return ElementOf()(*m_bucket); }
        Value* operator->() const { return &ElementOf()(*m_bucket); }
        basic_iterator& operator++()
        {
            m_bucket = OpenHashTable::SkipFree(m_bucket + 1, m_end);
            return *this;
        }
        basic_iterator operator++(int)
        {
            basic_iterator old = *this;
            ++*this;
            return old;
        }
        template<class OtherValue, class OtherPointer>
        bool operator==(const basic_iterator<OtherValue, OtherPointer>& other) const { return m_bucket == other.m_bucket; }
        template<class OtherValue, class OtherPointer>
        bool operator!=(const basic_iterator<OtherValue, OtherPointer>& other) const { return m_bucket != other.m_bucket; }

        BucketPointer m_bucket;
        BucketPointer m_end;
    };

    explicit OpenHashTable(MemLabelId memoryLabel)
        : buckets(SharedEmpty()), mask(0), count(0), freeBeforeGrow(0), label(memoryLabel) {}
    OpenHashTable(const OpenHashTable& other);
    OpenHashTable(OpenHashTable&& other) noexcept
        : buckets(other.buckets), mask(other.mask), count(other.count), freeBeforeGrow(other.freeBeforeGrow), label(other.label)
    {
        other.buckets = SharedEmpty();
        other.mask = 0;
        other.count = 0;
        other.freeBeforeGrow = 0;
    }
    ~OpenHashTable() { Release(); }
    OpenHashTable& operator=(OpenHashTable other) noexcept
    {
        swap(other);
        return *this;
    }

    int32_t Size() const { return count; }
    bool Empty() const { return count == 0; }
    uint32_t BucketCount() const { return (mask >> kShift) + 1; }
    size_t BucketSize() const { return sizeof(Bucket); }
    int32_t FreeBeforeGrow() const { return freeBeforeGrow; }
    MemLabelId GetMemoryLabel() const { return label; }

    bool Erase(const Key& key)
    {
        Bucket* b = Lookup(key);
        if (b == nullptr)
            return false;
        EraseBucket(b);
        return true;
    }
    void Clear()
    {
        Release();
        buckets = SharedEmpty();
        mask = 0;
        count = 0;
        freeBeforeGrow = 0;
    }
    // Rebuilds the array with bucketCount buckets (a power of two, room for the live count).
    void Resize(uint32_t bucketCount);
    // The bucket where a lookup of key begins, for walks that look up many keys and prefetch
    // their buckets first (the prefetch belongs in the caller's loop: the compiler may drop one
    // made in a helper).
    const void* LookupStart(const Key& key) const { return BucketAt(Hash()(key) & mask); }
    // The same walks without hashing each key twice: the key's hash once, then where its lookup
    // begins and the lookup itself from that hash (which must be HashOf of the same key).
    static uint32_t HashOf(const Key& key) { return Hash()(key); }
    const void* LookupStartHashed(uint32_t hash) const { return BucketAt(hash & mask); }
    void swap(OpenHashTable& other) noexcept
    {
        std::swap(buckets, other.buckets);
        std::swap(mask, other.mask);
        std::swap(count, other.count);
        std::swap(freeBeforeGrow, other.freeBeforeGrow);
        std::swap(label, other.label);
    }

protected:
    static Bucket* SharedEmpty() { return reinterpret_cast<Bucket*>(const_cast<uint32_t*>(kOpenHashSharedEmptyBucket)); }
    static uint32_t StoredHash(uint32_t h) { return h & ~3u; }
    template<class BucketPointer>
    static BucketPointer SkipFree(BucketPointer b, BucketPointer end)
    {
        while (b != end && b->hash >= kDeletedHash)
            ++b;
        return b;
    }
    Bucket* BucketAt(uint32_t scaledIndex) const
    {
        return reinterpret_cast<Bucket*>(reinterpret_cast<char*>(buckets) + size_t(scaledIndex) * kStride);
    }
    Bucket* EndBucket() const { return buckets + BucketCount(); }
    Bucket* FirstBucket() const { return count == 0 ? EndBucket() : SkipFree(buckets, EndBucket()); }
    bool OwnsArray() const { return buckets != SharedEmpty(); }

    Bucket* Lookup(const Key& key) const { return LookupHashed(key, Hash()(key)); }
    Bucket* LookupHashed(const Key& key, uint32_t h) const
    {
        uint32_t t = StoredHash(h);
        uint32_t pos = h & mask;
        for (uint32_t step = 1u << kShift;; step += 1u << kShift)
        {
            Bucket* b = BucketAt(pos);
            if (b->hash == t && Equal()(KeyOf()(*b), key))
                return b;
            if (b->hash == kEmptyHash)
                return nullptr;
            pos = (pos + step) & mask;
        }
    }

    // Walks the probe sequence of key; returns the match, or else the bucket an insertion takes
    // (the first deleted bucket met, otherwise the first empty one) with found false.
    Bucket* LookupForInsert(const Key& key, uint32_t& storedHash, bool& found) const
    {
        uint32_t h = Hash()(key);
        uint32_t t = StoredHash(h);
        storedHash = t;
        uint32_t pos = h & mask;
        Bucket* deleted = nullptr;
        for (uint32_t step = 1u << kShift;; step += 1u << kShift)
        {
            Bucket* b = BucketAt(pos);
            if (b->hash == t && Equal()(KeyOf()(*b), key))
            {
                found = true;
                return b;
            }
            if (b->hash == kEmptyHash)
            {
                found = false;
                return deleted != nullptr ? deleted : b;
            }
            if (b->hash == kDeletedHash && deleted == nullptr)
                deleted = b;
            pos = (pos + step) & mask;
        }
    }

    // Insert-if-absent; construct(bucket) builds the element in a free bucket (leaving its
    // stored hash alone).
    template<class Construct>
    std::pair<Bucket*, bool> InsertWith(const Key& key, Construct construct)
    {
        if (freeBeforeGrow == 0)
            Grow();
        uint32_t storedHash;
        bool found;
        Bucket* b = LookupForInsert(key, storedHash, found);
        if (!found)
        {
            const bool wasEmpty = b->hash == kEmptyHash;
            construct(b);
            CommitInsert(b, storedHash, wasEmpty);
        }
        return std::pair<Bucket*, bool>(b, !found);
    }

    void CommitInsert(Bucket* target, uint32_t storedHash, bool wasEmpty)
    {
        if (wasEmpty)
            --freeBeforeGrow;
        target->hash = storedHash;
        ++count;
    }

    void EraseBucket(Bucket* b)
    {
        if constexpr (!std::is_trivially_destructible_v<Bucket>)
            b->DestroyElement();
        b->hash = kDeletedHash;
        --count;
    }

    void Grow();
    void Release();

    Bucket* buckets;
    uint32_t mask;
    int32_t count;
    int32_t freeBeforeGrow;
    MemLabelId label;
};

template<class Bucket, class ElementLayout, class Key, class KeyOf, class ElementOf, class Hash, class Equal>
OpenHashTable<Bucket, ElementLayout, Key, KeyOf, ElementOf, Hash, Equal>::OpenHashTable(const OpenHashTable& other)
    : buckets(SharedEmpty()), mask(0), count(0), freeBeforeGrow(0), label(other.label)
{
    if (!other.OwnsArray())
        return;
    uint32_t n = other.BucketCount();
    buckets = static_cast<Bucket*>(OpenHashAllocateArray(uint64_t(n) * sizeof(Bucket), kBucketAlignment, label));
    for (uint32_t i = 0; i < n; ++i)
    {
        if (other.buckets[i].hash < kDeletedHash)
            buckets[i].CopyElement(other.buckets[i], label);
        buckets[i].hash = other.buckets[i].hash;
    }
    mask = other.mask;
    count = other.count;
    freeBeforeGrow = other.freeBeforeGrow;
}

template<class Bucket, class ElementLayout, class Key, class KeyOf, class ElementOf, class Hash, class Equal>
void OpenHashTable<Bucket, ElementLayout, Key, KeyOf, ElementOf, Hash, Equal>::Release()
{
    if (!OwnsArray())
        return;
    if constexpr (!std::is_trivially_destructible_v<Bucket>)
    {
        Bucket* end = EndBucket();
        for (Bucket* b = buckets; b != end; ++b)
            if (b->hash < kDeletedHash)
                b->DestroyElement();
    }
    OpenHashFreeArray(buckets, uint64_t(BucketCount()) * sizeof(Bucket), label);
}

template<class Bucket, class ElementLayout, class Key, class KeyOf, class ElementOf, class Hash, class Equal>
void OpenHashTable<Bucket, ElementLayout, Key, KeyOf, ElementOf, Hash, Equal>::Grow()
{
    uint32_t n = BucketCount();
    if (2 * uint64_t(count) < uint64_t(n) * 2 / 3)
        Resize(n);
    else if (OwnsArray())
        Resize(n * 2);
    else
        Resize(kInitialBucketCount);
}

template<class Bucket, class ElementLayout, class Key, class KeyOf, class ElementOf, class Hash, class Equal>
void OpenHashTable<Bucket, ElementLayout, Key, KeyOf, ElementOf, Hash, Equal>::Resize(uint32_t bucketCount)
{
    Bucket* fresh = static_cast<Bucket*>(OpenHashAllocateArray(uint64_t(bucketCount) * sizeof(Bucket), kBucketAlignment, label));
    for (uint32_t i = 0; i < bucketCount; ++i)
        fresh[i].hash = kEmptyHash;
    uint32_t newMask = (bucketCount - 1) << kShift;
    if (OwnsArray())
    {
        Bucket* end = EndBucket();
        for (Bucket* b = buckets; b != end; ++b)
        {
            if (b->hash >= kDeletedHash)
                continue;
            uint32_t pos = b->hash & newMask;
            for (uint32_t step = 1u << kShift;; step += 1u << kShift)
            {
                Bucket* target = reinterpret_cast<Bucket*>(reinterpret_cast<char*>(fresh) + size_t(pos) * kStride);
                if (target->hash == kEmptyHash)
                {
                    memcpy(static_cast<void*>(target), static_cast<const void*>(b), sizeof(Bucket));
                    break;
                }
                pos = (pos + step) & newMask;
            }
        }
        OpenHashFreeArray(buckets, uint64_t(BucketCount()) * sizeof(Bucket), label);
    }
    buckets = fresh;
    mask = newMask;
    freeBeforeGrow = int32_t(uint64_t(bucketCount) * 2 / 3) - count;
}
