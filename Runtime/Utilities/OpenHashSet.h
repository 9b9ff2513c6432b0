/*
 * Adapts the shared open-addressing table to hold bare keys: it supplies a bucket of stored hash
 * plus key, the functors that read the key back, and iterators that expose it as const. Insert,
 * Find and Erase leave probing and hash bookkeeping to the base table and only translate between
 * bucket pointers and iterators.
 */
#pragma once
#include "Runtime/Utilities/OpenHashTable.h"

// Bucket of an OpenHashSet: the table's stored hash, then the key.
template<class Key>
struct OpenHashSetBucket
{
    uint32_t hash;
    Key key;

    // Builds the key in raw bucket memory and leaves hash alone; the table writes that itself.
    void CopyElement(const OpenHashSetBucket& other, MemLabelId label) { ConstructCopyWithLabel(&key, other.key, label); }
    void DestroyElement() { key.~Key(); }
};

template<class Key>
struct OpenHashSetKeyOf
{
    const Key& operator()(const OpenHashSetBucket<Key>& bucket) const { return bucket.key; }
};
template<class Key>
struct OpenHashSetElementOf
{
    const Key& operator()(const OpenHashSetBucket<Key>& bucket) const { return bucket.key; }
};

// Keys-only form of the open-addressing table; see OpenHashTable for the layout, the load rule
// and the threading rule. Keys are read-only once inserted.
template<class Key, class Hash = OpenHashDefaultHash<Key>, class Equal = OpenHashDefaultEqual<Key> >
class OpenHashSet : public OpenHashTable<OpenHashSetBucket<Key>, Key, Key, OpenHashSetKeyOf<Key>, OpenHashSetElementOf<Key>, Hash, Equal>
{
    typedef OpenHashTable<OpenHashSetBucket<Key>, Key, Key, OpenHashSetKeyOf<Key>, OpenHashSetElementOf<Key>, Hash, Equal> Base;
    typedef OpenHashSetBucket<Key> Bucket;

public:
    typedef Key value_type;
    typedef typename Base::template basic_iterator<const Key, const Bucket*> const_iterator;
    typedef const_iterator iterator;

    explicit OpenHashSet(MemLabelId label = kMemHashMap) : Base(label) {}

    // With no live keys FirstBucket returns the end bucket, so begin() equals end().
    const_iterator begin() const { return const_iterator(this->FirstBucket(), this->EndBucket()); }
    const_iterator end() const { return const_iterator(this->EndBucket(), this->EndBucket()); }

    const_iterator Find(const Key& key) const
    {
        const Bucket* b = this->Lookup(key);
        return b != nullptr ? const_iterator(b, this->EndBucket()) : end();
    }

    // For a key already present nothing is constructed: the result is the existing position and
    // false. A new key may rebuild the array first, which invalidates older positions.
    std::pair<const_iterator, bool> Insert(const Key& key)
    {
        MemLabelId elementLabel = this->label;
        std::pair<Bucket*, bool> result = this->InsertWith(key, [&](Bucket* b) { ConstructCopyWithLabel(&b->key, key, elementLabel); });
        return std::pair<const_iterator, bool>(const_iterator(result.first, this->EndBucket()), result.second);
    }

    using Base::Erase;
    // Needs a live position, not end(). The bucket is only marked deleted, so the iterator can
    // still be advanced afterwards.
    void Erase(const_iterator position) { this->EraseBucket(const_cast<Bucket*>(position.m_bucket)); }
    uint32_t BucketIndex(const_iterator position) const { return uint32_t(position.m_bucket - this->buckets); }
};
