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
    void TransferString(const core::string& data, const char* name, uint32_t metaFlags = 0);
    void TransferInt32(int32_t data, const char* name, uint32_t metaFlags = 0);
    void SetVersion(int version);
    void Align() {}
    // Bit 0 of mode: indented by four spaces, else compact. The document is not changed.
    void OutputToString(core::string& out, int mode = 0) const;

    void SetCurrentString(const char* text);
    void AddValue(JSONValue& parent, const char* name, JSONValue& value);

    // The steps of Transfer, for the value forms.
    bool BeginField(uint32_t metaFlags);
    void EndField(const char* name);
    void WriteValue(bool value);
    void WriteValue(char value) { WriteValue(int32_t(value)); }
    void WriteValue(int8_t value) { WriteValue(int32_t(value)); }
    void WriteValue(int16_t value) { WriteValue(int32_t(value)); }
    void WriteValue(int32_t value);
    void WriteValue(uint8_t value);
    void WriteValue(uint16_t value) { WriteValue(uint32_t(value)); }
    void WriteValue(uint32_t value);
    void WriteValue(int64_t value);
    void WriteValue(uint64_t value);
    void WriteValue(float value) { WriteValue(double(value)); }
    void WriteValue(double value);
    void WriteValue(const core::string& value) { SetCurrentString(value.c_str()); }
    void WriteObjectReference(int32_t instanceID);
    void BeginArray();

private:
    uint32_t CurrentMetaFlags() const { return m_MetaFlagStack.back(); }
    // The 16-hex-digit form under kMetaBit24; false when the flag is not set.
    bool WriteHex64(const void* value);

    uint32_t m_Flags;
    void* m_UserData;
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
void JsonWriteTransfer::Transfer(T& data, const char* name, uint32_t metaFlags)
{
    if (!BeginField(metaFlags))
        return;
    if constexpr (SerializeBasicType<T> || SerializeStringType<T>)
        WriteValue(data);
    else if constexpr (SerializeObjectReference<T>)
        WriteObjectReference(data.GetInstanceID());
    else if constexpr (SerializeArrayType<T>)
    {
        BeginArray();
        for (auto& element : data)
            Transfer(element, "data", 0);
    }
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
