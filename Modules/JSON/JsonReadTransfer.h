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
    void ReadValue(bool& value);
    void ReadValue(char& value) { value = char(ReadSigned()); }
    void ReadValue(int8_t& value) { value = int8_t(ReadSigned()); }
    void ReadValue(int16_t& value) { value = int16_t(ReadSigned()); }
    void ReadValue(int32_t& value) { value = ReadSigned(); }
    void ReadValue(uint8_t& value);
    void ReadValue(uint16_t& value) { value = uint16_t(ReadUnsigned()); }
    void ReadValue(uint32_t& value) { value = ReadUnsigned(); }
    void ReadValue(int64_t& value);
    void ReadValue(uint64_t& value);
    void ReadValue(float& value);
    void ReadValue(double& value);
    void ReadValue(core::string& value);
    void ReadObjectReference(int32_t& instanceID);
    // -1 when the node is neither an array nor null (logged); else the element count.
    int64_t BeginArray();
    // Makes element k the current node for a value with members; false when it is not an object.
    bool EnterElement(int64_t k, const char* storedTypeName);
    // Makes element k the current node for a plain value, under the array's level.
    void EnterPlainElement(int64_t k);
    void LeaveElement();

private:
    int32_t ReadSigned();
    uint32_t ReadUnsigned();
    uint32_t TopMetaFlags() const { return m_Levels.back().metaFlags; }

    uint32_t m_Flags;
    void* m_UserData;
    MemLabelId m_MemLabel;
    int32_t m_Version;
    const char* m_CurrentTypeName;
    bool m_DidReadLastProperty;
    const JSONValue* m_CurrentNode;
    dynamic_array<Level> m_Levels;
    // Per open field: the node and type name to restore.
    dynamic_array<const JSONValue*> m_SavedNodes;
    dynamic_array<const char*> m_SavedTypeNames;
    JSONAllocator* m_Allocator;
    JSONDocument* m_Document;
    uint32_t m_ElementIndex;
};

template<class T>
void JsonReadTransfer::Transfer(T& data, const char* name, uint32_t metaFlags)
{
    const char* storedType = "";
    if constexpr (!SerializeObjectReference<T>)
        storedType = GetSerializeTypeString<T>();
    if (!BeginField(name, metaFlags, storedType))
        return;
    if constexpr (SerializeBasicType<T> || SerializeStringType<T>)
        ReadValue(data);
    else if constexpr (SerializeObjectReference<T>)
    {
        int32_t id = data.GetInstanceID();
        ReadObjectReference(id);
        data.SetInstanceID(id);
    }
    else if constexpr (SerializeArrayType<T>)
    {
        typedef typename T::value_type Element;
        const int64_t count = BeginArray();
        if (count >= 0)
        {
            ResizeSerializedArray(data, size_t(count));
            for (int64_t k = 0; k < count; ++k)
            {
                if constexpr (SerializeBasicType<Element> || SerializeStringType<Element>)
                {
                    EnterPlainElement(k);
                    ReadValue(data[size_t(k)]);
                    LeaveElement();
                }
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
