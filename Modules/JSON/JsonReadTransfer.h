#pragma once
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// Fills fields from a parsed JSON document by member name, forgivingly: an absent member leaves
// the field as it was (DidReadLastProperty false), a node of another kind is converted, and only
// an array member holding neither an array nor null is reported. A member stored under an old
// name registered for the current type is found when the current name is absent. Text that does
// not parse reads as nothing. The document lives on the thread's temporary memory: one thread.
class JsonReadTransfer
{
public:
    static constexpr int kTransferKind = kTransferKindJsonRead;
    static constexpr bool kIsReading = true;
    static constexpr bool kIsWriting = false;

    struct Level
    {
        int32_t version;
        uint32_t metaFlags;
    };

    // text is zero-terminated UTF-8; in situ it is changed and must outlive the transfer.
    JsonReadTransfer(const char* text, uint32_t flags = 0, MemLabelId label = kMemTempAlloc, bool inSitu = false);
    ~JsonReadTransfer();
    JsonReadTransfer(const JsonReadTransfer&) = delete;
    JsonReadTransfer& operator=(const JsonReadTransfer&) = delete;

    uint32_t GetFlags() const { return m_Flags; }
    bool DidReadLastProperty() const { return m_DidReadLastProperty; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
    // A field holding an array: resized to the JSON array's length (emptied by null), elements
    // read in order; new elements start zeroed or default-constructed.
    template<class T>
    void TransferArray(T& data, const char* name, uint32_t metaFlags = 0);
    void SetVersion(int version) { m_Version = version; }
    int GetSerializedVersion();
    void Align() {}

    const JSONValue* FindMember(const JSONValue* node, const char* name);
    const JSONValue* FindMemberWithRenames(const char* typeName, const JSONValue* node, const char* name);
    const JSONValue* FindCurrentMember(const char* name) { return FindMember(m_CurrentNode, name); }

    // The steps of Transfer, for the value forms.
    bool BeginField(const char* name, uint32_t metaFlags, const char* storedTypeName);
    void EndField();
    bool IsCurrentObject() const;
    template<class T>
    void ReadValue(T& value) { ReadValueFrom(*m_CurrentNode, TopMetaFlags(), value); }
    void ReadObjectReference(int32_t& instanceID);
    // -1 when the node is neither an array nor null (logged); else the element count.
    int64_t BeginArray();
    // Makes element k the current node for a value with members; false when it is not an object.
    bool EnterElement(int64_t k, const char* storedTypeName);
    // Makes element k the current node for a plain value, under the array's level.
    void EnterPlainElement(int64_t k);
    void LeaveElement();
    // The current object's members in document order, repeated names included, for fields whose
    // member names are data: the count (0 when the current node is no object), a member's name,
    // and member k made the current node like an element (LeaveElement leaves it).
    int64_t GetMemberCount() const;
    const char* GetMemberName(int64_t k) const;
    bool EnterMember(int64_t k, const char* storedTypeName);

private:
    struct SavedState
    {
        const JSONValue* node;
        const char* typeName;
    };

    // Steps 1 to 4 of a field: its member, or null when it is skipped or absent.
    const JSONValue* FindFieldMember(const char* name, uint32_t metaFlags);
    // A basic value or string is converted straight from its member: it holds nothing nested, so
    // it needs no level or saved state of its own.
    template<class T>
    void TransferPlain(T& data, const char* name, uint32_t metaFlags);
    // A basic value or string from node, under the meta flags of its level.
    static void ReadValueFrom(const JSONValue& node, uint32_t metaFlags, bool& value);
    static void ReadValueFrom(const JSONValue& node, uint32_t, char& value) { value = char(ReadSigned(node)); }
    static void ReadValueFrom(const JSONValue& node, uint32_t, int8_t& value) { value = int8_t(ReadSigned(node)); }
    static void ReadValueFrom(const JSONValue& node, uint32_t, int16_t& value) { value = int16_t(ReadSigned(node)); }
    static void ReadValueFrom(const JSONValue& node, uint32_t, int32_t& value) { value = ReadSigned(node); }
    static void ReadValueFrom(const JSONValue& node, uint32_t metaFlags, uint8_t& value);
    static void ReadValueFrom(const JSONValue& node, uint32_t metaFlags, uint16_t& value) { value = uint16_t(ReadUnsigned(node, metaFlags)); }
    static void ReadValueFrom(const JSONValue& node, uint32_t metaFlags, uint32_t& value) { value = ReadUnsigned(node, metaFlags); }
    static void ReadValueFrom(const JSONValue& node, uint32_t metaFlags, int64_t& value);
    static void ReadValueFrom(const JSONValue& node, uint32_t metaFlags, uint64_t& value);
    static void ReadValueFrom(const JSONValue& node, uint32_t metaFlags, float& value);
    static void ReadValueFrom(const JSONValue& node, uint32_t metaFlags, double& value);
    static void ReadValueFrom(const JSONValue& node, uint32_t metaFlags, core::string& value);
    static int32_t ReadSigned(const JSONValue& node);
    static uint32_t ReadUnsigned(const JSONValue& node, uint32_t metaFlags);
    uint32_t TopMetaFlags() const { return m_Levels.back().metaFlags; }
    const JSONValue& CurrentElement(int64_t k) const;
    void Save() { m_Saved.push_back(SavedState{m_CurrentNode, m_CurrentTypeName}); }
    void Restore()
    {
        m_CurrentNode = m_Saved.back().node;
        m_CurrentTypeName = m_Saved.back().typeName;
        m_Saved.pop_back();
    }

    uint32_t m_Flags;
    [[maybe_unused]] void* m_UserData;
    [[maybe_unused]] MemLabelId m_MemLabel;
    int32_t m_Version;
    const char* m_CurrentTypeName;
    bool m_DidReadLastProperty;
    const JSONValue* m_CurrentNode;
    dynamic_array<Level> m_Levels;
    // Per open field or element: the node and type name to restore.
    dynamic_array<SavedState> m_Saved;
    JSONAllocator* m_Allocator;
    JSONDocument* m_Document;
    uint32_t m_ElementIndex;
};

template<class T>
void JsonReadTransfer::TransferArray(T& data, const char* name, uint32_t metaFlags)
{
    if (!BeginField(name, metaFlags, "vector"))
        return;
    typedef typename T::value_type Element;
    const int64_t count = BeginArray();
    if (count >= 0)
    {
        ResizeSerializedArray(data, size_t(count));
        for (int64_t k = 0; k < count; ++k)
        {
            if constexpr (SerializeBasicType<Element> || SerializeStringType<Element>)
                ReadValueFrom(CurrentElement(k), TopMetaFlags(), data[size_t(k)]);
            else if constexpr (SerializeArrayType<Element> || SerializeObjectReference<Element>)
            {
                EnterPlainElement(k);
                Element& element = data[size_t(k)];
                if constexpr (SerializeObjectReference<Element>)
                {
                    int32_t id = element.GetInstanceID();
                    if (IsCurrentObject())
                        ReadObjectReference(id);
                    element.SetInstanceID(id);
                }
                LeaveElement();
            }
            else
            {
                if (EnterElement(k, GetSerializeTypeString<Element>()))
                    SerializeTraits<Element>::Transfer(data[size_t(k)], *this);
                LeaveElement();
            }
        }
    }
    EndField();
}

template<class T>
void JsonReadTransfer::TransferPlain(T& data, const char* name, uint32_t metaFlags)
{
    if (const JSONValue* member = FindFieldMember(name, metaFlags))
    {
        ReadValueFrom(*member, metaFlags | TopMetaFlags(), data);
        m_DidReadLastProperty = true;
    }
}

template<class T>
void JsonReadTransfer::Transfer(T& data, const char* name, uint32_t metaFlags)
{
    if constexpr (SerializeArrayType<T>)
        TransferArray(data, name, metaFlags);
    else if constexpr (SerializeBasicType<T> || SerializeStringType<T>)
        TransferPlain(data, name, metaFlags);
    else
    {
        const char* storedType = "";
        if constexpr (!SerializeObjectReference<T>)
            storedType = GetSerializeTypeString<T>();
        if (!BeginField(name, metaFlags, storedType))
            return;
        if constexpr (SerializeObjectReference<T>)
        {
            int32_t id = data.GetInstanceID();
            ReadObjectReference(id);
            data.SetInstanceID(id);
        }
        else if constexpr (SerializePairType<T>)
        {
            if (IsCurrentObject())
            {
                Transfer(data.first, "first");
                Transfer(data.second, "second");
            }
        }
        else
        {
            static_assert(!SerializeMapType<T>, "maps have no JSON form");
            if (IsCurrentObject())
                SerializeTraits<T>::Transfer(data, *this);
        }
        EndField();
    }
}
