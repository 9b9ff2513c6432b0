#pragma once
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Serialization/BlockStreamReader.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class SafeReadTransfer;
struct StreamingInfo;

// Reads the stored value of the current field, converts it and stores it at dst.
typedef bool (*SafeReadConverter)(void* dst, SafeReadTransfer& transfer);

enum SafeReadMatchFlags
{
    kMatchNone = 0,
    kMatchAnyType = 1
};

// What BeginTransfer found for a field. Every result but kSafeReadNotStored entered the field and
// is closed by one EndTransfer.
enum SafeReadFieldResult
{
    // Stored under another type name: only the converter, when there is one, reads it.
    kSafeReadConvert = -1,
    // Not stored: nothing was entered and the field keeps its value.
    kSafeReadNotStored = 0,
    // Stored with the wanted type: the class's own transfer reads it.
    kSafeReadMatch = 1,
    // Stored with the wanted type, of fixed size without alignment: its bytes can be read in place.
    kSafeReadFixedSize = 2
};

// Reads an object whose stored layout (the stored type tree beside the data) differs from the
// running class: each field the class asks for is looked up by name (or an allowed old name) and
// read at its stored position, converted from another numeric type, or left unchanged when not
// stored; stored fields nobody asks for are skipped by size. Stored counts are bounded by the
// bytes left before anything is resized or skipped. One object, one thread.
class SafeReadTransfer
{
public:
    static constexpr int kTransferKind = kTransferKindSafeRead;
    static constexpr bool kIsReading = true;
    static constexpr bool kIsWriting = false;

    struct Entry
    {
        TypeTreeCursor node;
        const char* wantedType;
        uint64_t nodePosition;
        int32_t version;
        uint64_t childPosition;
        TypeTreeCursor currentChild;
    };
    struct ArrayRecord
    {
        int32_t elementIndex;
        int64_t cachedPosition;
        int32_t cachedIndex;
    };

    SafeReadTransfer();
    ~SafeReadTransfer();

    BlockStreamReader& Prepare(const TypeTreeCursor& root, uint64_t dataStart, uint32_t flags, MemLabelId label);
    BlockStreamReader& GetCache() { return m_Cache; }
    uint32_t GetFlags() const { return m_Flags; }
    // The caller's context for the records it transfers (the animation readers' allocator).
    void SetUserData(void* userData) { m_UserData = userData; }
    void* GetUserData() const { return m_UserData; }
    bool ConvertEndianess() const { return (m_Flags & kTransferSwapBytes) != 0; }
    bool DidReadLastField() const { return m_DidReadLastField != 0; }

    SafeReadFieldResult BeginTransfer(const char* name, const char* typeName, SafeReadConverter* converter, int matchFlags);
    void EndTransfer();
    bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& size);
    void EndArrayTransfer();
    void SetVersion(int version);
    bool IsStoredVersionCurrent() const;
    bool IsStoredVersion(int version) const;
    bool IsStoredVersionAtMost(int version) const;
    void SetCurrentTypeName(const char* typeName);
    void Align() {}

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessSize(int32_t& size, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessBytes(int32_t length, void* dst);
    void TransferStreamingInfo(StreamingInfo& info, const char* name = "m_StreamData");

    // Advances position past one stored node; false when the stored counts can't be right.
    static bool SkipStoredField(const TypeTreeCursor& node, BlockStreamReader& reader, uint64_t& position, bool swap);

    // Reads the current field's stored value of the given width (swapped under kTransferSwapBytes).
    void ReadStoredBytes(void* dst, int width);
    Entry& GetCurrentEntry() { return *m_CurrentEntry; }

    void ReadStringBody(core::string& data);
    void ReadObjectReferenceBody(int32_t& instanceID);
    static const char* ObjectReferenceTypeName(const char* className, core::string& storage);

private:
    template<class T>
    static constexpr int MatchFlagsFor()
    {
        return (SerializeBasicType<T> || SerializeStringType<T>) ? kMatchNone : kMatchAnyType;
    }
    template<class T>
    void ReadBody(T& data);
    template<class T>
    void TransferArrayElements(T& data);
    bool BeginElements(int32_t& size, uint64_t minimumElementSize, const char* elementType, int matchFlags, SafeReadFieldResult& probe,
                       int32_t& elementSize);
    void PlaceFixedElement(int32_t k, uint64_t firstPosition, int32_t elementSize);

    uint32_t m_Flags;
    void* m_UserData;
    [[maybe_unused]] MemLabelId m_MemLabel;
    BlockStreamReader m_Cache;
    uint64_t m_DataStart;
    TypeTreeCursor m_OldBaseType;
    Entry* m_CurrentEntry;
    ArrayRecord* m_CurrentArray;
    dynamic_array<Entry> m_Entries;
    dynamic_array<ArrayRecord> m_Arrays;
    uint8_t m_DidReadLastField;
};

template<class T>
void SafeReadTransfer::Transfer(T& data, const char* name, uint32_t)
{
    core::string typeStorage;
    const char* typeName;
    if constexpr (SerializeObjectReference<T>)
        typeName = ObjectReferenceTypeName(SerializeTraits<typename T::ObjectType>::GetTypeString(), typeStorage);
    else
        typeName = GetSerializeTypeString<T>();
    SafeReadConverter converter;
    const SafeReadFieldResult r = BeginTransfer(name, typeName, &converter, MatchFlagsFor<T>());
    if (r >= kSafeReadMatch)
        ReadBody(data);
    else if (r == kSafeReadConvert && converter != nullptr)
        converter(&data, *this);
    if (r != kSafeReadNotStored)
        EndTransfer();
}

// Reads the value of the field that is entered (the current entry).
template<class T>
void SafeReadTransfer::ReadBody(T& data)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        // A damaged byte other than 0 or 1 reads as true rather than as an invalid bool.
        uint8_t& byte = reinterpret_cast<uint8_t&>(data);
        ReadStoredBytes(&byte, 1);
        byte = byte != 0 ? 1 : 0;
    }
    else if constexpr (SerializeBasicType<T>)
        ReadStoredBytes(&data, int(sizeof(T)));
    else if constexpr (SerializeStringType<T>)
        ReadStringBody(data);
    else if constexpr (SerializeObjectReference<T>)
    {
        int32_t id = data.GetInstanceID();
        ReadObjectReferenceBody(id);
        data.SetInstanceID(id);
    }
    else if constexpr (SerializeArrayType<T>)
        TransferArrayElements(data);
    else if constexpr (SerializeMapType<T>)
    {
        int32_t size = int32_t(data.size());
        if (!BeginArrayTransfer("Array", "Array", size))
            return;
        data.clear();
        if (!m_Cache.CheckStoredCount(size, MinimumStoredSize<typename T::key_type>()))
            size = 0;
        for (int32_t i = 0; i < size; ++i)
        {
            typename T::key_type key{};
            typename T::mapped_type value{};
            if (BeginTransfer("data", "pair", nullptr, kMatchAnyType) != kSafeReadNotStored)
            {
                Transfer(key, "first");
                Transfer(value, "second");
                EndTransfer();
            }
            data.emplace(static_cast<typename T::key_type&&>(key), static_cast<typename T::mapped_type&&>(value));
        }
        EndArrayTransfer();
    }
    else if constexpr (SerializePairType<T>)
    {
        Transfer(data.first, "first");
        Transfer(data.second, "second");
    }
    else
        SerializeTraits<T>::Transfer(data, *this);
}

template<class T>
void SafeReadTransfer::TransferArrayElements(T& data)
{
    typedef typename T::value_type Element;
    int32_t size = int32_t(data.size());
    SafeReadFieldResult probe = kSafeReadNotStored;
    int32_t elementSize = 0;
    if (!BeginElements(size, MinimumStoredSize<Element>(), GetSerializeTypeString<Element>(), MatchFlagsFor<Element>(), probe, elementSize))
    {
        if (size == 0)
            ResizeSerializedArray(data, 0);
        return;
    }
    ResizeSerializedArray(data, size_t(size));
    if (size > 0)
    {
        if (probe == kSafeReadFixedSize)
        {
            // Fixed-size elements: one entry, moved from element to element.
            const uint64_t first = m_CurrentEntry->nodePosition;
            // A container of fixed capacity may hold fewer than were stored.
            const int32_t kept = data.size() < size_t(size) ? int32_t(data.size()) : size;
            for (int32_t k = 0; k < kept; ++k)
            {
                PlaceFixedElement(k, first, elementSize);
                ReadBody(data[size_t(k)]);
            }
            EndTransfer();
        }
        else
        {
            if (probe != kSafeReadNotStored)
                EndTransfer();
            for (Element& element : data)
                Transfer(element, "data");
        }
    }
    EndArrayTransfer();
}
