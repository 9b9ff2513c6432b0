#pragma once
#include "Runtime/Utilities/OpenHashTable.h"

template<class Key>
struct OpenHashSetKeyOf
{
    const Key& operator()(const Key& key) const { return key; }
};

// Keys-only form of the open-addressing table; see OpenHashTable for the layout, the load rule
// and the threading rule. Keys are read-only once inserted.
template<class Key, class Hash = OpenHashDefaultHash<Key>, class Equal = OpenHashDefaultEqual<Key> >
class OpenHashSet : public OpenHashTable<Key, Key, OpenHashSetKeyOf<Key>, Hash, Equal>
{
    typedef OpenHashTable<Key, Key, OpenHashSetKeyOf<Key>, Hash, Equal> Base;
    typedef typename Base::Bucket Bucket;

public:
    typedef Key value_type;
    typedef typename Base::template basic_iterator<const Key, const Bucket*> const_iterator;
    typedef const_iterator iterator;

    explicit OpenHashSet(MemLabelId memoryLabel = kMemHashMap) : Base(memoryLabel) {}

    const_iterator begin() const { return const_iterator(this->FirstBucket(), this->EndBucket()); }
    const_iterator end() const { return const_iterator(this->EndBucket(), this->EndBucket()); }

    const_iterator Find(const Key& key) const
    {
        const Bucket* b = this->Lookup(key);
        return b != nullptr ? const_iterator(b, this->EndBucket()) : end();
    }

    std::pair<const_iterator, bool> Insert(const Key& key)
    {
        MemLabelId elementLabel = this->label;
        std::pair<Bucket*, bool> result = this->InsertWith(key, [&](Key* element) { ConstructCopyWithLabel(element, key, elementLabel); });
        return std::pair<const_iterator, bool>(const_iterator(result.first, this->EndBucket()), result.second);
    }

    using Base::Erase;
    void Erase(const_iterator position) { this->EraseBucket(const_cast<Bucket*>(position.m_bucket)); }
    uint32_t BucketIndex(const_iterator position) const { return uint32_t(position.m_bucket - this->buckets); }
};
