#pragma once
#include "Runtime/Utilities/OpenHashTable.h"

// Element of an OpenHashMap. Keys and values that allocate are copied with the map's label.
template<class Key, class Value>
struct OpenHashMapPair
{
    const Key first;
    Value second;

    OpenHashMapPair(const Key& key, const Value& value, MemLabelId label)
        : first(CopyWithLabel(key, label)), second(CopyWithLabel(value, label)) {}
    OpenHashMapPair(const OpenHashMapPair& other, MemLabelId label)
        : first(CopyWithLabel(other.first, label)), second(CopyWithLabel(other.second, label)) {}
    OpenHashMapPair(const OpenHashMapPair&) = default;
};

template<class Key, class Value>
struct OpenHashMapKeyOf
{
    const Key& operator()(const OpenHashMapPair<Key, Value>& pair) const { return pair.first; }
};

// Key -> value form of the open-addressing table; see OpenHashTable for the layout, the load rule
// and the threading rule. Insert never overwrites a present key's value.
template<class Key, class Value, class Hash = OpenHashDefaultHash<Key>, class Equal = OpenHashDefaultEqual<Key> >
class OpenHashMap : public OpenHashTable<OpenHashMapPair<Key, Value>, Key, OpenHashMapKeyOf<Key, Value>, Hash, Equal>
{
    typedef OpenHashTable<OpenHashMapPair<Key, Value>, Key, OpenHashMapKeyOf<Key, Value>, Hash, Equal> Base;
    typedef typename Base::Bucket Bucket;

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

    // Insert-if-absent: a present key keeps its value and comes back with false.
    std::pair<iterator, bool> Insert(const Key& key, const Value& value)
    {
        MemLabelId elementLabel = this->label;
        std::pair<Bucket*, bool> result = this->InsertWith(key, [&](value_type* element) { new (element) value_type(key, value, elementLabel); });
        return std::pair<iterator, bool>(iterator(result.first, this->EndBucket()), result.second);
    }

    // The key's value, inserted as a zero value when absent; a present key never rebuilds.
    Value& FindOrInsert(const Key& key)
    {
        if (Bucket* b = this->Lookup(key))
            return b->element.second;
        if (this->freeBeforeGrow == 0)
            this->Grow();
        uint32_t storedHash;
        bool found;
        Bucket* b = this->LookupForInsert(key, storedHash, found);
        new (&b->element) value_type(key, Value(), this->label);
        this->CommitInsert(b, storedHash);
        return b->element.second;
    }
    Value& operator[](const Key& key) { return FindOrInsert(key); }

    using Base::Erase;
    // Erases the element at a position; the position stays usable for iteration.
    void Erase(iterator position) { this->EraseBucket(position.m_bucket); }
    // Array index of a position's bucket.
    uint32_t BucketIndex(const_iterator position) const { return uint32_t(position.m_bucket - this->buckets); }
};
