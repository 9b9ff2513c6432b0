#pragma once
#include "Runtime/Serialization/BlockStreamWriter.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/StoredLayoutProbe.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Utilities/CoreString.h"

struct StreamingInfo;

// Writes fields in transfer order as the little-endian binary form: values back to back, zero
// padding where the class calls Align. Names and meta flags are ignored. An array of records
// whose stored bytes are their memory bytes (found by probing the first element's transfer) is
// written as one block. One pass, one thread.
class BinaryWriteTransfer
{
public:
    static constexpr int kTransferKind = kTransferKindBinaryWrite;
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = true;

    explicit BinaryWriteTransfer(uint32_t flags = 0, int64_t targetPlatform = -2, int32_t targetOptions = 0)
        : m_Flags(flags), m_UserData(nullptr), m_TargetPlatform(targetPlatform), m_TargetOptions(targetOptions) {}

    uint32_t GetFlags() const { return m_Flags; }
    // The caller's context for the records it transfers (the animation readers' allocator).
    void SetUserData(void* userData) { m_UserData = userData; }
    void* GetUserData() const { return m_UserData; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    BlockStreamWriter& GetCache() { return m_Cache; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
    void Align() { m_Cache.Align4(); }
    void SetVersion(int) {}
    void TransferTypelessSize(int32_t& size, const char* name, uint32_t metaFlags = 0) { (void)name, (void)metaFlags, m_Cache.WriteValue(size); }
    void TransferTypelessBytes(int32_t size, const void* src);
    void TransferStreamingInfo(StreamingInfo& info);

    void TransferString(const core::string& data);
    void TransferObjectReference(int32_t instanceID);

private:
    template<class T>
    void TransferArray(T& data);
    // Whether transferring this record writes exactly its memory bytes, in order, and leaves it
    // unchanged.
    template<class Element>
    bool IsStoredAsMemory(Element& sample) const;

    uint32_t m_Flags;
    void* m_UserData;
    BlockStreamWriter m_Cache;
    [[maybe_unused]] int64_t m_TargetPlatform;
    [[maybe_unused]] int32_t m_TargetOptions;
};

template<class T>
void BinaryWriteTransfer::Transfer(T& data, const char*, uint32_t)
{
    if constexpr (SerializeBasicType<T>)
        m_Cache.WriteValue(data);
    else if constexpr (SerializeStringType<T>)
        TransferString(data);
    else if constexpr (SerializeObjectReference<T>)
        TransferObjectReference(data.GetInstanceID());
    else if constexpr (SerializeMapType<T>)
    {
        m_Cache.WriteValue(int32_t(data.size()));
        for (auto& entry : data)
        {
            typename T::key_type key = entry.first;
            Transfer(key, "first");
            if constexpr (SerializeStringType<typename T::key_type>)
                Align();
            Transfer(entry.second, "second");
            if constexpr (SerializeStringType<typename T::mapped_type>)
                Align();
        }
    }
    else if constexpr (SerializeArrayType<T>)
        TransferArray(data);
    else if constexpr (SerializePairType<T>)
    {
        Transfer(data.first, "first");
        Transfer(data.second, "second");
    }
    else
        SerializeTraits<T>::Transfer(data, *this);
}

template<class T>
void BinaryWriteTransfer::TransferArray(T& data)
{
    typedef typename T::value_type Element;
    m_Cache.WriteValue(int32_t(data.size()));
    if constexpr (SerializeBasicType<Element> && !std::is_same_v<Element, bool>)
        m_Cache.WriteBlocks(data.data(), uint64_t(data.size()) * sizeof(Element));
    else
    {
        if constexpr (kMayBeStoredAsMemory<Element>)
        {
            if (data.size() >= kStoredAsMemoryMinimumCount && IsStoredAsMemory(data[0]))
            {
                m_Cache.WriteBlocks(data.data(), uint64_t(data.size()) * sizeof(Element));
                return;
            }
        }
        for (Element& element : data)
        {
            Transfer(element, "data");
            if constexpr (SerializeStringType<Element>)
                Align();
        }
    }
}

template<class Element>
bool BinaryWriteTransfer::IsStoredAsMemory(Element& sample) const
{
    unsigned char before[sizeof(Element)];
    memcpy(before, static_cast<const void*>(&sample), sizeof(Element));
    StoredLayoutProbe probe(&sample, sizeof(Element));
    // References never qualify (their stored form is a file pair); without persistent IDs the
    // probe asks no manager about them.
    BinaryWriteTransfer follower(m_Flags & ~uint32_t(kTransferPersistentIDs), m_TargetPlatform, m_TargetOptions);
    follower.m_Cache.BeginLayoutProbe(probe);
    follower.Transfer(sample, "data");
    return probe.Matches() && memcmp(before, static_cast<const void*>(&sample), sizeof(Element)) == 0;
}
