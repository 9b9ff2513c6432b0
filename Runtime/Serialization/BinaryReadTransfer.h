#pragma once
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Serialization/BlockStreamReader.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/StoredLayoutProbe.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Utilities/CoreString.h"

struct StreamingInfo;

// Reads fields in transfer order from a little-endian binary stream whose layout equals the
// running classes' own. Names and meta flags are ignored. A stored length or count that can't fit
// in the bytes left of the range marks the stream as damaged: the container is left empty and
// reading goes on with zeros. An array of records whose stored bytes are their memory bytes (found
// by probing the element's transfer) is read as one block when the whole of it lies in the range.
// One pass over one object, one thread.
class BinaryReadTransfer
{
public:
    static constexpr int kTransferKind = kTransferKindBinaryRead;
    static constexpr bool kIsReading = true;
    static constexpr bool kIsWriting = false;

    explicit BinaryReadTransfer(uint32_t flags = 0, MemLabelId label = kMemDefault)
        : m_Flags(flags), m_UserData(nullptr), m_MemLabel(label) {}

    uint32_t GetFlags() const { return m_Flags; }
    // The caller's context for the records it transfers (the animation readers' allocator).
    void SetUserData(void* userData) { m_UserData = userData; }
    void* GetUserData() const { return m_UserData; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    BlockStreamReader& GetCache() { return m_Cache; }
    MemLabelId GetMemoryLabel() const { return m_MemLabel; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
    void Align() { m_Cache.Align4(); }
    void SetVersion(int) {}
    void ReadDirect(void* dst, uint64_t len) { m_Cache.ReadBytes(dst, len); }
    void TransferTypelessSize(int32_t& size, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessBytes(int32_t size, void* dst);
    void TransferStreamingInfo(StreamingInfo& info);

    void TransferString(core::string& data);
    void TransferObjectReference(int32_t& instanceID);

private:
    template<class T>
    void TransferArray(T& data);
    template<class T>
    void TransferMap(T& data);
    // Whether reading this record type fills exactly its memory bytes, in order, and nothing else.
    template<class Element>
    bool IsStoredAsMemory() const;

    uint32_t m_Flags;
    void* m_UserData;
    MemLabelId m_MemLabel;
    BlockStreamReader m_Cache;
};

template<class T>
void BinaryReadTransfer::Transfer(T& data, const char*, uint32_t)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        // A damaged byte other than 0 or 1 reads as true rather than as an invalid bool.
        uint8_t& byte = reinterpret_cast<uint8_t&>(data);
        m_Cache.ReadValue(byte);
        byte = byte != 0 ? 1 : 0;
    }
    else if constexpr (SerializeBasicType<T>)
        m_Cache.ReadValue(data);
    else if constexpr (SerializeStringType<T>)
        TransferString(data);
    else if constexpr (SerializeObjectReference<T>)
    {
        int32_t id = data.GetInstanceID();
        TransferObjectReference(id);
        data.SetInstanceID(id);
    }
    else if constexpr (SerializeMapType<T>)
        TransferMap(data);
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
void BinaryReadTransfer::TransferArray(T& data)
{
    typedef typename T::value_type Element;
    int32_t count = 0;
    m_Cache.ReadValue(count);
    if (!m_Cache.CheckStoredCount(count, MinimumStoredSize<Element>()))
    {
        ResizeSerializedArray(data, 0);
        return;
    }
    if constexpr (SerializeBasicType<Element> && !std::is_same_v<Element, bool> && requires { data.resize_uninitialized(0); })
    {
        // Every byte is read (or zero-filled when the stream is damaged).
        data.resize_uninitialized(size_t(count));
        ReadDirect(data.data(), uint64_t(count) * sizeof(Element));
        return;
    }
    if constexpr (kMayBeStoredAsMemory<Element> && std::is_default_constructible_v<Element> && requires { data.resize_uninitialized(0); })
    {
        // Only an undamaged whole array: a damaged one reads field by field as before.
        if (uint64_t(count) >= kStoredAsMemoryMinimumCount && m_Cache.HoldsBytes(uint64_t(count) * sizeof(Element)) && IsStoredAsMemory<Element>())
        {
            data.resize_uninitialized(size_t(count));
            ReadDirect(data.data(), uint64_t(count) * sizeof(Element));
            return;
        }
    }
    ResizeSerializedArray(data, size_t(count));
    if constexpr (SerializeBasicType<Element> && !std::is_same_v<Element, bool>)
        ReadDirect(data.data(), uint64_t(data.size()) * sizeof(Element));
    else
    {
        for (Element& element : data)
        {
            Transfer(element, "data");
            if constexpr (SerializeStringType<Element>)
                Align();
        }
    }
    // A container that holds fewer than were stored (one of fixed capacity): the rest are read
    // and dropped, so that the stream stays in step.
    for (size_t i = data.size(); i < size_t(count); ++i)
    {
        Element surplus{};
        Transfer(surplus, "data");
        if constexpr (SerializeStringType<Element>)
            Align();
    }
}

template<class T>
void BinaryReadTransfer::TransferMap(T& data)
{
    int32_t count = 0;
    m_Cache.ReadValue(count);
    data.clear();
    if (!m_Cache.CheckStoredCount(count, MinimumStoredSize<typename T::key_type>()))
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        typename T::key_type key{};
        typename T::mapped_type value{};
        // A stored string is padded to 4 bytes, in a pair as in an array.
        Transfer(key, "first");
        if constexpr (SerializeStringType<typename T::key_type>)
            Align();
        Transfer(value, "second");
        if constexpr (SerializeStringType<typename T::mapped_type>)
            Align();
        data.emplace(static_cast<typename T::key_type&&>(key), static_cast<typename T::mapped_type&&>(value));
    }
}

template<class Element>
bool BinaryReadTransfer::IsStoredAsMemory() const
{
    Element sample{};
    unsigned char before[sizeof(Element)];
    memcpy(before, static_cast<const void*>(&sample), sizeof(Element));
    StoredLayoutProbe probe(&sample, sizeof(Element));
    // References never qualify; without persistent IDs the probe asks no manager about them.
    BinaryReadTransfer follower(m_Flags & ~uint32_t(kTransferPersistentIDs), m_MemLabel);
    follower.m_Cache.BeginLayoutProbe(probe);
    follower.Transfer(sample, "data");
    return follower.m_Cache.EndLayoutProbe() && memcmp(before, static_cast<const void*>(&sample), sizeof(Element)) == 0;
}
