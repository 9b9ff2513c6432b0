#pragma once
#include "Runtime/Utilities/OpenHashTable.h"

template<class Key, class Value, class Hash, class Equal> class OpenHashMap;

// Element of an OpenHashMap, laid out as its bucket: the table's stored hash, then the key and
// the value, so a 4-byte key and an 8-byte value take 16 bytes with the hash. Keys and values
// that allocate are copied with the map's label.
template<class Key, class Value>
struct OpenHashMapPair
{
    OpenHashMapPair(const Key& key, const Value& value, MemLabelId label)
        : first(CopyWithLabel(key, label)), second(CopyWithLabel(value, label)) {}
    OpenHashMapPair(const OpenHashMapPair& other, MemLabelId label)
        : first(CopyWithLabel(other.first, label)), second(CopyWithLabel(other.second, label)) {}
    OpenHashMapPair(const OpenHashMapPair&) = default;

private:
    template<class, class, class, class, class, class, class> friend class OpenHashTable;
    template<class, class, class, class> friend class OpenHashMap;
    // The table writes it after the element is built and reads it to probe; never set here.
    uint32_t hash;

    void CopyElement(const OpenHashMapPair& other, MemLabelId label) { new (this) OpenHashMapPair(other, label); }
    void DestroyElement()
    {
        first.~Key();
        second.~Value();
    }

public:
    const Key first;
    Value second;
};

// The record the scale s of a map is taken from: the stored hash followed by the key and value.
template<class Key, class Value>
struct OpenHashMapRecord
{
    Key first;
    Value second;
};

template<class Key, class Value>
struct OpenHashMapKeyOf
{
    const Key& operator()(const OpenHashMapPair<Key, Value>& pair) const { return pair.first; }
};
struct OpenHashMapElementOf
{
    template<class Pair>
    Pair& operator()(Pair& pair) const { return pair; }
};

// Key -> value form of the open-addressing table; see OpenHashTable for the layout, the load rule
// and the threading rule. Insert never overwrites a present key's value.
template<class Key, class Value, class Hash = OpenHashDefaultHash<Key>, class Equal = OpenHashDefaultEqual<Key> >
class OpenHashMap : public OpenHashTable<OpenHashMapPair<Key, Value>, OpenHashMapRecord<Key, Value>, Key, OpenHashMapKeyOf<Key, Value>, OpenHashMapElementOf, Hash, Equal>
{
    typedef OpenHashTable<OpenHashMapPair<Key, Value>, OpenHashMapRecord<Key, Value>, Key, OpenHashMapKeyOf<Key, Value>, OpenHashMapElementOf, Hash, Equal> Base;
    typedef OpenHashMapPair<Key, Value> Bucket;

public:
    typedef OpenHashMapPair<Key, Value> value_type;
    typedef typename Base::template basic_iterator<value_type, Bucket*> iterator;
    typedef typename Base::template basic_iterator<const value_type, const Bucket*> const_iterator;

    explicit OpenHashMap(MemLabelId memoryLabel = kMemHashMap) : Base(memoryLabel) {}

    iterator begin() { return iterator(this->FirstBucket(), this->EndBucket()); }
    iterator end() { return iterator(this->EndBucket(), this->EndBucket()); }
    const_iterator begin() const { return const_iterator(this->FirstBucket(), this->EndBucket()); }
    const_iterator end() const { return const_iterator(this->EndBucket(), this->EndBucket()); }

    iterator Find(const Key& key)
    {
        Bucket* b = this->Lookup(key);
        return b != nullptr ? iterator(b, this->EndBucket()) : end();
    }
    const_iterator Find(const Key& key) const
    {
        const Bucket* b = this->Lookup(key);
        return b != nullptr ? const_iterator(b, this->EndBucket()) : end();
    }
    // The key's value, or null when absent: a lookup without positions.
    const Value* FindValue(const Key& key) const
    {
        const Bucket* b = this->Lookup(key);
        return b != nullptr ? &b->second : nullptr;
    }
    // FindValue with the key's hash already taken (HashOf of the same key).
    const Value* FindValueHashed(const Key& key, uint32_t hash) const
    {
        const Bucket* b = this->LookupHashed(key, hash);
        return b != nullptr ? &b->second : nullptr;
    }

    // Insert-if-absent: a present key keeps its value and comes back with false.
    std::pair<iterator, bool> Insert(const Key& key, const Value& value)
    {
        MemLabelId elementLabel = this->label;
        std::pair<Bucket*, bool> result = this->InsertWith(key, [&](Bucket* b) { new (b) value_type(key, value, elementLabel); });
        return std::pair<iterator, bool>(iterator(result.first, this->EndBucket()), result.second);
    }

    // The key's value, inserted as a zero value when absent; a present key never rebuilds.
    Value& FindOrInsert(const Key& key)
    {
        if (Bucket* b = this->Lookup(key))
            return b->second;
        if (this->freeBeforeGrow == 0)
            this->Grow();
        uint32_t storedHash;
        bool found;
        Bucket* b = this->LookupForInsert(key, storedHash, found);
        const bool wasEmpty = b->hash == Base::kEmptyHash;
        new (b) value_type(key, Value(), this->label);
        this->CommitInsert(b, storedHash, wasEmpty);
        return b->second;
    }
    Value& operator[](const Key& key) { return FindOrInsert(key); }

    using Base::Erase;
    // Erases the element at a position; the position stays usable for iteration.
    void Erase(iterator position) { this->EraseBucket(position.m_bucket); }
    // Array index of a position's bucket.
    uint32_t BucketIndex(const_iterator position) const { return uint32_t(position.m_bucket - this->buckets); }
};
