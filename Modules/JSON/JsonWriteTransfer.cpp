/*
 * Builds a JSON document in memory, one node per open field, and prints it on request. BeginField
 * makes a node from a reusable stack current, the value code fills it, and EndField moves it into
 * the enclosing node or the document root. Plain values skip that cycle and borrow the next free
 * node. A BeginField that returned true needs its EndField, innermost first; one that returned
 * false needs none.
 */
#include "Modules/JSON/JsonWriteTransfer.h"
#include <cstdio>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Serialization/ObjectReferenceForms.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/StringUtilities.h"

JsonWriteTransfer::JsonWriteTransfer(uint32_t flags)
    : m_Flags(flags), m_UserData(nullptr), m_MetaFlagStack(kMemTempAlloc), m_NodeStack(kMemTempAlloc), m_Depth(0)
{
    m_MetaFlagStack.reserve(64);
    // Base entry, so that CurrentMetaFlags has a last element to read outside every field.
    m_MetaFlagStack.push_back(0);
    m_NodeStack.reserve(64);
    m_Allocator = ZELKO_NEW(JSONAllocator, kMemTempAlloc)();
    m_Document = ZELKO_NEW(JSONDocument, kMemTempAlloc)(m_Allocator, 1024, m_Allocator);
    m_Document->SetObject();
    m_CurrentNode = m_Document;
}

JsonWriteTransfer::~JsonWriteTransfer()
{
    for (JSONValue* node : m_NodeStack)
        ZELKO_DELETE(node, kMemTempAlloc);
    ZELKO_DELETE(m_Document, kMemTempAlloc);
    ZELKO_DELETE(m_Allocator, kMemTempAlloc);
}

bool JsonWriteTransfer::BeginField(uint32_t metaFlags)
{
    if ((metaFlags & kMetaSkippable) && (m_Flags & kTransferSkipMetaMarked))
        return false;
    // Flags accumulate inwards: a field with kMetaBit23 inside one with kMetaBit24 runs under
    // both. The skip test above looks at the field's own flags only.
    m_MetaFlagStack.push_back(metaFlags | CurrentMetaFlags());
    // The stack holds pointers, so growing it leaves m_CurrentNode and the enclosing nodes where
    // they are.
    if (m_Depth == m_NodeStack.size())
        m_NodeStack.push_back(ZELKO_NEW(JSONValue, kMemTempAlloc)());
    m_CurrentNode = m_NodeStack[m_Depth++];
    m_CurrentNode->SetObject();
    return true;
}

void JsonWriteTransfer::EndField(const char* name)
{
    JSONValue* node = m_NodeStack[--m_Depth];
    // With three fields open m_Depth is now 2 and the parent is m_NodeStack[1].
    JSONValue* parent = m_Depth == 0 ? static_cast<JSONValue*>(m_Document) : m_NodeStack[m_Depth - 1];
    AddValue(*parent, name, *node);
    // Emptied for the next field at this depth, also when AddValue found no place for the value.
    node->SetNull();
    m_MetaFlagStack.pop_back();
    m_CurrentNode = parent;
}

void JsonWriteTransfer::AddValue(JSONValue& parent, const char* name, JSONValue& value)
{
    // Array elements drop their name: the "data" that TransferArray passes does not reach the
    // output.
    if (parent.IsArray())
        parent.PushBack(value, *m_Allocator);
    else if (parent.IsObject())
    {
        JSONValue key(name, *m_Allocator);
        parent.AddMember(key, value, *m_Allocator);
    }
    else
        ErrorString("Unexpected node type.");
}

JSONValue& JsonWriteTransfer::GetRoot()
{
    return *m_Document;
}

void JsonWriteTransfer::SetCurrentString(const char* text)
{
    m_CurrentNode->SetString(text, *m_Allocator);
}

// m_Depth stays as it is, so the value must go through AddValue before the next field or plain
// value begins: either would take this same node.
JSONValue& JsonWriteTransfer::ScratchValue()
{
    // The node the next nested field would use: free until then.
    if (m_Depth == m_NodeStack.size())
        m_NodeStack.push_back(ZELKO_NEW(JSONValue, kMemTempAlloc)());
    return *m_NodeStack[m_Depth];
}

void JsonWriteTransfer::TransferString(const core::string& data, const char* name, uint32_t metaFlags)
{
    TransferPlain(data, name, metaFlags);
}

void JsonWriteTransfer::TransferInt32(int32_t data, const char* name, uint32_t metaFlags)
{
    TransferPlain(data, name, metaFlags);
}

// Stores the number as text: version 2 becomes the string "2". A current node that is not an
// object gets nothing.
void JsonWriteTransfer::SetVersion(int version)
{
    char text[256];
    snprintf(text, sizeof(text), "%d", version);
    if (!m_CurrentNode->IsObject())
        return;
    JSONValue key("serializedVersion", *m_Allocator);
    JSONValue value(text, *m_Allocator);
    m_CurrentNode->AddMember(key, value, *m_Allocator);
}

void JsonWriteTransfer::SetValue(JSONValue& node, bool value, uint32_t)
{
    node.SetBool(value);
}

void JsonWriteTransfer::SetValue(JSONValue& node, int32_t value, uint32_t)
{
    node.SetInt(value);
}

void JsonWriteTransfer::SetValue(JSONValue& node, uint8_t value, uint32_t metaFlags)
{
    // Under the flag 5 is written as true and its magnitude is lost; without it, as 5.
    if (metaFlags & kMetaBit8)
        node.SetBool(value != 0);
    else
        node.SetUint(value);
}

void JsonWriteTransfer::SetValue(JSONValue& node, uint32_t value, uint32_t)
{
    node.SetUint(value);
}

bool JsonWriteTransfer::SetHex64(JSONValue& node, const void* value, uint32_t metaFlags)
{
    if (!(metaFlags & kMetaBit24))
        return false;
    char text[17];
    BytesToHexString(value, 8, text);
    text[16] = 0;
    node.SetString(text, *m_Allocator);
    return true;
}

void JsonWriteTransfer::SetValue(JSONValue& node, int64_t value, uint32_t metaFlags)
{
    if (!SetHex64(node, &value, metaFlags))
        node.SetInt64(value);
}

void JsonWriteTransfer::SetValue(JSONValue& node, uint64_t value, uint32_t metaFlags)
{
    if (!SetHex64(node, &value, metaFlags))
        node.SetUint64(value);
}

void JsonWriteTransfer::SetValue(JSONValue& node, double value, uint32_t)
{
    node.SetDouble(value);
}

void JsonWriteTransfer::SetValue(JSONValue& node, const core::string& value, uint32_t)
{
    node.SetString(value.c_str(), *m_Allocator);
}

void JsonWriteTransfer::WriteObjectReference(int32_t instanceID)
{
    LocalSerializedObjectIdentifier identifier = StoredFormOfReference(instanceID, m_Flags);
    Transfer(identifier.localSerializedFileIndex, "m_FileID", kMetaBit23 | kMetaBit0);
    Transfer(identifier.localIdentifierInFile, "m_PathID", kMetaBit23 | kMetaBit0);
}

// Replaces the empty object set by BeginField. It must come before the elements, or AddValue would
// add each as a member called "data".
void JsonWriteTransfer::BeginArray()
{
    m_CurrentNode->SetArray();
}

void JsonWriteTransfer::OutputToString(core::string& out, int mode) const
{
    PrintJSON(*m_Document, out, (mode & 1) ? kJSONPrintIndented : kJSONPrintCompact);
}
