#pragma once
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// Writes fields as members of JSON objects: a value with fields becomes a nested object, an array
// a JSON array, a basic value a number, boolean or string. The meta flags of a field and of the
// fields around it choose the forms (UInt8 as boolean under kMetaBit8, 64-bit integers as 16 hex
// digits under kMetaBit24); kMetaSkippable fields are left out under kTransferSkipMetaMarked.
// The document lives on the thread's temporary memory: one thread, construct, transfer, print.
class JsonWriteTransfer
{
public:
    static constexpr int kTransferKind = kTransferKindJsonWrite;
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = true;

    explicit JsonWriteTransfer(uint32_t flags = 0);
    ~JsonWriteTransfer();
    JsonWriteTransfer(const JsonWriteTransfer&) = delete;
    JsonWriteTransfer& operator=(const JsonWriteTransfer&) = delete;

    uint32_t GetFlags() const { return m_Flags; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
    // A field holding an array: a JSON array of its elements.
    template<class T>
    void TransferArray(T& data, const char* name, uint32_t metaFlags = 0);
    void TransferString(const core::string& data, const char* name, uint32_t metaFlags = 0);
    void TransferInt32(int32_t data, const char* name, uint32_t metaFlags = 0);
    void SetVersion(int version);
    void Align() {}
    // Bit 0 of mode: indented by four spaces, else compact. The document is not changed.
    void OutputToString(core::string& out, int mode = 0) const;

    void SetCurrentString(const char* text);
    void AddValue(JSONValue& parent, const char* name, JSONValue& value);
    // The value being filled (the root object outside every field), the document's root and the
    // allocator of both, for writers that build or move JSON values themselves.
    JSONValue& GetCurrentNode() { return *m_CurrentNode; }
    JSONValue& GetRoot();
    JSONAllocator& GetAllocator() { return *m_Allocator; }

    // The steps of Transfer, for the value forms.
    bool BeginField(uint32_t metaFlags);
    void EndField(const char* name);
    template<class T>
    void WriteValue(const T& value) { SetValue(*m_CurrentNode, value, CurrentMetaFlags()); }
    void WriteObjectReference(int32_t instanceID);
    void BeginArray();

private:
    uint32_t CurrentMetaFlags() const { return m_MetaFlagStack.back(); }
    // node = the JSON form of a basic value or string under the given meta flags (the field's
    // own OR-ed with those around it).
    static void SetValue(JSONValue& node, bool value, uint32_t metaFlags);
    static void SetValue(JSONValue& node, char value, uint32_t) { SetValue(node, int32_t(value), 0); }
    static void SetValue(JSONValue& node, int8_t value, uint32_t) { SetValue(node, int32_t(value), 0); }
    static void SetValue(JSONValue& node, int16_t value, uint32_t) { SetValue(node, int32_t(value), 0); }
    static void SetValue(JSONValue& node, int32_t value, uint32_t metaFlags);
    static void SetValue(JSONValue& node, uint8_t value, uint32_t metaFlags);
    static void SetValue(JSONValue& node, uint16_t value, uint32_t) { SetValue(node, uint32_t(value), 0); }
    static void SetValue(JSONValue& node, uint32_t value, uint32_t metaFlags);
    static void SetValue(JSONValue& node, float value, uint32_t) { SetValue(node, double(value), 0); }
    static void SetValue(JSONValue& node, double value, uint32_t metaFlags);
    void SetValue(JSONValue& node, int64_t value, uint32_t metaFlags);
    void SetValue(JSONValue& node, uint64_t value, uint32_t metaFlags);
    void SetValue(JSONValue& node, const core::string& value, uint32_t metaFlags);
    // A basic value or string becomes its member at once: it holds nothing nested, so it needs
    // no node or meta-flag entry of its own.
    template<class T>
    void TransferPlain(const T& data, const char* name, uint32_t metaFlags);
    // A value node of the transfer's own for a plain value; AddValue moves its content out.
    JSONValue& ScratchValue();
    // The 16-hex-digit form under kMetaBit24; false when the flag is not set.
    bool SetHex64(JSONValue& node, const void* value, uint32_t metaFlags);

    uint32_t m_Flags;
    [[maybe_unused]] void* m_UserData;
    dynamic_array<uint32_t> m_MetaFlagStack;
    // Values being filled, innermost at m_Depth - 1 (the document root below them); kept for
    // reuse once their content has been moved into the parent.
    dynamic_array<JSONValue*> m_NodeStack;
    size_t m_Depth;
    JSONValue* m_CurrentNode;
    JSONAllocator* m_Allocator;
    JSONDocument* m_Document;
};

template<class T>
void JsonWriteTransfer::TransferPlain(const T& data, const char* name, uint32_t metaFlags)
{
    if ((metaFlags & kMetaSkippable) && (m_Flags & kTransferSkipMetaMarked))
        return;
    JSONValue& value = ScratchValue();
    SetValue(value, data, metaFlags | CurrentMetaFlags());
    AddValue(*m_CurrentNode, name, value);
}

template<class T>
void JsonWriteTransfer::TransferArray(T& data, const char* name, uint32_t metaFlags)
{
    if (!BeginField(metaFlags))
        return;
    BeginArray();
    for (auto& element : data)
        Transfer(element, "data", 0);
    EndField(name);
}

template<class T>
void JsonWriteTransfer::Transfer(T& data, const char* name, uint32_t metaFlags)
{
    if constexpr (SerializeArrayType<T>)
        TransferArray(data, name, metaFlags);
    else if constexpr (SerializeBasicType<T> || SerializeStringType<T>)
        TransferPlain(data, name, metaFlags);
    else
    {
        if (!BeginField(metaFlags))
            return;
        if constexpr (SerializeObjectReference<T>)
            WriteObjectReference(data.GetInstanceID());
        else if constexpr (SerializePairType<T>)
        {
            Transfer(data.first, "first");
            Transfer(data.second, "second");
        }
        else
        {
            static_assert(!SerializeMapType<T>, "maps have no JSON form");
            SerializeTraits<T>::Transfer(data, *this);
        }
        EndField(name);
    }
}
