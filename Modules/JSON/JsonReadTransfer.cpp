/*
 * Reads typed values out of a JSON tree by moving one cursor, m_CurrentNode, through it. The
 * constructor parses the text and sets the cursor on the root; BeginField moves it to a member,
 * the ReadValueFrom overloads convert a node, and EndField moves it back. Arrays and objects
 * walked by position go through the Enter methods and LeaveElement instead. Save and Restore must
 * stay paired, since everything read afterwards depends on where the cursor is. Conversions are
 * lenient: a node of the wrong kind gives a default or leaves the value alone, depending on the
 * field type.
 */
#include "Modules/JSON/JsonReadTransfer.h"
#include <cmath>
#include <cstring>
#include <type_traits>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// A number that fails the field's own width test: toward zero into 32 bits, saturating.
uint32_t UnsignedConversion(double value)
{
    // Written as a negated comparison so that NaN, which the parser accepts, also gives 0; casting
    // NaN or a negative number such as -5.0 to unsigned would be undefined.
    if (!(value > 0))
        return 0;
    if (value >= 4294967295.0)
        return 4294967295u;
    return uint32_t(value);
}

bool IsHexDigits(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// The 64-bit hex form: exactly 16 hex digits, least significant byte first.
bool ReadHex64(const JSONValue& node, void* out)
{
    // The length is tested before the digits, so IsHexDigits never runs past a shorter string. On
    // failure out is not written.
    if (!node.IsString() || node.GetStringLength() != 16 || !IsHexDigits(node.GetString(), 16))
        return false;
    return HexStringToBytes(node.GetString(), 8, out);
}

void LogUnexpectedNodeType()
{
    LogEntry entry;
    entry.message = "Unexpected node type.";
    entry.file = "";
    entry.line = 319;
    entry.mode = kError;
    PostLogEntry(entry);
}
}

JsonReadTransfer::JsonReadTransfer(const char* text, uint32_t flags, MemLabelId label, bool inSitu)
    : m_Flags(flags), m_UserData(nullptr), m_MemLabel(label), m_Version(0), m_CurrentTypeName(nullptr), m_DidReadLastProperty(false),
      m_CurrentNode(nullptr), m_Levels(kMemTempAlloc), m_Saved(kMemTempAlloc), m_ElementIndex(0)
{
    m_Levels.reserve(64);
    // The base level, so that GetSerializedVersion has a level to use before any field is entered.
    // Version -1 means not looked up yet.
    m_Levels.push_back(Level{-1, 0});
    m_Saved.reserve(64);
    m_Allocator = ZELKO_NEW(JSONAllocator, kMemTempAlloc)();
    m_Document = ZELKO_NEW(JSONDocument, kMemTempAlloc)(m_Allocator, 1024, m_Allocator);
    if (text != nullptr)
    {
        // In situ parsing writes into the caller's text and leaves strings pointing into it, so
        // the cast is valid only for a writable buffer that outlives this reader. With null text
        // the root stays a JSON null and no field is found.
        if (inSitu)
            ParseJSON(*m_Document, const_cast<char*>(text), kJSONParseInSitu);
        else
            ParseJSON(*m_Document, text);
    }
    m_CurrentNode = m_Document;
}

JsonReadTransfer::~JsonReadTransfer()
{
    // The document goes first, as it was given the allocator for both its values and its parse
    // stack.
    ZELKO_DELETE(m_Document, kMemTempAlloc);
    ZELKO_DELETE(m_Allocator, kMemTempAlloc);
}

// On an object this looks up by name. On an array the name is ignored and each call consumes one
// element through m_ElementIndex: from index 0, three calls on [7, 8] give 7, 8 and null.
const JSONValue* JsonReadTransfer::FindMember(const JSONValue* node, const char* name)
{
    if (node == nullptr)
        return nullptr;
    if (node->IsObject())
    {
        // The first member whose name has the same length and bytes. Field names are short:
        // measured and compared in place rather than through library calls.
        size_t length = 0;
        while (name[length] != 0)
            ++length;
        for (JSONValue::ConstMemberIterator m = node->MemberBegin(); m != node->MemberEnd(); ++m)
        {
            // Equal lengths keep the byte comparison below in bounds and stop a name from matching
            // a longer one that starts with it.
            if (m->name.GetStringLength() != length)
                continue;
            const char* memberName = m->name.GetString();
            size_t i = 0;
            while (i < length && memberName[i] == name[i])
                ++i;
            if (i == length)
                return &m->value;
        }
        return nullptr;
    }
    if (node->IsArray())
    {
        if (m_ElementIndex >= node->Size())
            return nullptr;
        return &(*node)[m_ElementIndex++];
    }
    return nullptr;
}

// The present name wins over old ones when the object holds both; old names are then tried in the
// registry's order. Without a type name there are no renames to consult.
const JSONValue* JsonReadTransfer::FindMemberWithRenames(const char* typeName, const JSONValue* node, const char* name)
{
    if (const JSONValue* found = FindMember(node, name))
        return found;
    if (typeName == nullptr)
        return nullptr;
    const FieldRenameRegistry::OldNames* oldNames = FieldRenameRegistry::Find(GetFieldRenameRegistry(), typeName, name);
    if (oldNames == nullptr)
        return nullptr;
    for (const char* oldName : *oldNames)
        if (const JSONValue* found = FindMember(node, oldName))
            return found;
    return nullptr;
}

const JSONValue* JsonReadTransfer::FindFieldMember(const char* name, uint32_t metaFlags)
{
    // Cleared before any early return, so a skipped or missing field leaves it false.
    m_DidReadLastProperty = false;
    if ((metaFlags & kMetaSkippable) && (m_Flags & kTransferSkipMetaMarked))
        return nullptr;
    if (m_CurrentNode == nullptr || !m_CurrentNode->IsObject())
        return nullptr;
    return FindMemberWithRenames(m_CurrentTypeName, m_CurrentNode, name);
}

// Returns false with nothing saved or pushed, so EndField must be called only after true. The
// lookup has to come first because it uses the enclosing type's name for renames, which is then
// replaced by the field's own.
bool JsonReadTransfer::BeginField(const char* name, uint32_t metaFlags, const char* storedTypeName)
{
    const JSONValue* member = FindFieldMember(name, metaFlags);
    if (member == nullptr)
        return false;
    Save();
    m_CurrentNode = member;
    m_CurrentTypeName = storedTypeName;
    m_Levels.push_back(Level{-1, metaFlags | TopMetaFlags()});
    return true;
}

void JsonReadTransfer::EndField()
{
    // Lookups of nested fields clear this flag, so it is set on the way out.
    m_DidReadLastProperty = true;
    m_Levels.pop_back();
    Restore();
}

bool JsonReadTransfer::IsCurrentObject() const
{
    return m_CurrentNode != nullptr && m_CurrentNode->IsObject();
}

// The answer is cached in the current level. A missing version counts as 1, while one of an
// unusable kind, such as true, counts as 0. A stored 2.7 gives 2.
int JsonReadTransfer::GetSerializedVersion()
{
    Level& level = m_Levels.back();
    if (level.version != -1)
        return level.version;
    if (const JSONValue* node = FindMember(m_CurrentNode, "serializedVersion"))
    {
        if (node->IsInt())
            level.version = node->GetInt();
        else if (node->IsNumber())
            level.version = int32_t(UnsignedConversion(node->GetDouble()));
        else if (node->IsString())
            level.version = StringToInt(node->GetString(), node->GetStringLength());
        else
            level.version = 0;
    }
    if (level.version == -1)
        level.version = 1;
    return level.version;
}

void JsonReadTransfer::ReadValueFrom(const JSONValue& node, uint32_t, bool& value)
{
    if (node.IsBool())
        value = node.IsTrue();
    else if (node.IsString())
        value = StrICmp(node.GetString(), "true") == 0;
    else if (node.IsNumber())
        value = node.GetDouble() != 0;
    else
        value = false;
}

int32_t JsonReadTransfer::ReadSigned(const JSONValue& node)
{
    if (node.IsInt())
        return node.GetInt();
    // Reached by fractions and by integers too large for int: 2.5 gives 2, and -2.5 gives 0.
    if (node.IsNumber())
        return int32_t(UnsignedConversion(node.GetDouble()));
    if (node.IsString())
        return StringToInt(node.GetString(), node.GetStringLength());
    return 0;
}

uint32_t JsonReadTransfer::ReadUnsigned(const JSONValue& node, uint32_t metaFlags)
{
    if (node.IsUint())
        return node.GetUint();
    if (node.IsNumber())
        return UnsignedConversion(node.GetDouble());
    if (node.IsString())
    {
        if (metaFlags & kMetaBit8)
        {
            if (StrICmp(node.GetString(), "true") == 0)
                return 1;
            if (StrICmp(node.GetString(), "false") == 0)
                return 0;
        }
        // Negative text wraps around, so "-1" gives 4294967295.
        return uint32_t(StringToInt(node.GetString(), node.GetStringLength()));
    }
    return 0;
}

// A JSON boolean counts only under kMetaBit8; without it, true reads as 0. Larger numbers keep
// their low eight bits: 300 becomes 44.
void JsonReadTransfer::ReadValueFrom(const JSONValue& node, uint32_t metaFlags, uint8_t& value)
{
    if (node.IsBool() && (metaFlags & kMetaBit8))
        value = node.IsTrue() ? 1 : 0;
    else
        value = uint8_t(ReadUnsigned(node, metaFlags));
}

namespace
{
// SInt64 and UInt64: the hex form under kMetaBit24, else the field's own width test, the unsigned
// conversion, decimal text; any other kind keeps the value.
template<class T>
void ReadInteger64(const JSONValue& node, uint32_t metaFlags, T& value)
{
    constexpr bool kSigned = std::is_signed_v<T>;
    // This branch excludes the others: under kMetaBit24 a plain number leaves the value unchanged.
    // Without the flag, 1e10 is parsed as a double, so it saturates to 4294967295 even in a 64-bit
    // field.
    if (metaFlags & kMetaBit24)
    {
        T parsed;
        if (ReadHex64(node, &parsed))
            value = parsed;
    }
    else if (kSigned ? node.IsInt64() : node.IsUint64())
        value = kSigned ? T(node.GetInt64()) : T(node.GetUint64());
    else if (node.IsNumber())
        value = T(UnsignedConversion(node.GetDouble()));
    else if (node.IsString())
        value = T(StringToInt64(node.GetString(), node.GetStringLength()));
}
}

void JsonReadTransfer::ReadValueFrom(const JSONValue& node, uint32_t metaFlags, int64_t& value)
{
    ReadInteger64(node, metaFlags, value);
}

void JsonReadTransfer::ReadValueFrom(const JSONValue& node, uint32_t metaFlags, uint64_t& value)
{
    ReadInteger64(node, metaFlags, value);
}

void JsonReadTransfer::ReadValueFrom(const JSONValue& node, uint32_t, float& value)
{
    if (node.IsNumber())
        value = float(node.GetDouble());
    else if (node.IsString())
        value = StringToFloat(node.GetString());
    else
        value = 0;
}

// Text passes through float, so "0.1" arrives with float precision, unlike the number 0.1.
void JsonReadTransfer::ReadValueFrom(const JSONValue& node, uint32_t, double& value)
{
    if (node.IsNumber())
        value = node.GetDouble();
    else if (node.IsString())
        value = double(StringToFloat(node.GetString()));
    else
        value = 0;
}

void JsonReadTransfer::ReadValueFrom(const JSONValue& node, uint32_t, core::string& value)
{
    // The integer tests must precede IsNumber, which accepts them too; 3000000000 fails IsInt and
    // is printed by the IsUint branch.
    if (node.IsString())
        value = node.GetString();
    else if (node.IsBool())
        value = node.IsTrue() ? "true" : "false";
    else if (node.IsInt())
        value = IntToString(node.GetInt());
    else if (node.IsUint())
        value = UnsignedIntToString(node.GetUint());
    else if (node.IsInt64())
        value = Int64ToString(node.GetInt64());
    else if (node.IsUint64())
        value = UInt64ToString(node.GetUint64());
    else if (node.IsNumber())
        value = DoubleToString(node.GetDouble());
    else
        value = "";
}

// With persistent IDs the two members form an identifier that is resolved to an instance ID.
// Otherwise m_FileID holds the instance ID itself, and m_PathID is read and dropped.
void JsonReadTransfer::ReadObjectReference(int32_t& instanceID)
{
    if (m_Flags & kTransferPersistentIDs)
    {
        LocalSerializedObjectIdentifier identifier;
        Transfer(identifier.localSerializedFileIndex, "m_FileID", kMetaBit23 | kMetaBit0);
        Transfer(identifier.localIdentifierInFile, "m_PathID", kMetaBit23 | kMetaBit0);
        FileAndPathIDToInstanceID(identifier, instanceID);
    }
    else
    {
        int64_t pathID = 0;
        Transfer(instanceID, "m_FileID", kMetaBit23 | kMetaBit0);
        Transfer(pathID, "m_PathID", kMetaBit23 | kMetaBit0);
    }
}

// A null node is an empty array, while any other kind is logged and gives -1, so callers must tell
// -1 from 0. The cursor must not be null.
int64_t JsonReadTransfer::BeginArray()
{
    if (m_CurrentNode->IsNull())
        return 0;
    if (m_CurrentNode->IsArray())
        return int64_t(m_CurrentNode->Size());
    LogUnexpectedNodeType();
    return -1;
}

const JSONValue& JsonReadTransfer::CurrentElement(int64_t k) const
{
    return (*m_CurrentNode)[rapidjson::SizeType(k)];
}

// Saves the cursor even when it returns false, so LeaveElement is due either way. Unlike
// BeginField it pushes no level itself, leaving the cached version and meta flags of the enclosing
// one in place.
bool JsonReadTransfer::EnterElement(int64_t k, const char* storedTypeName)
{
    Save();
    m_CurrentNode = &(*m_CurrentNode)[rapidjson::SizeType(k)];
    m_CurrentTypeName = storedTypeName;
    return m_CurrentNode->IsObject();
}

// Keeps the current type name, so renames are still looked up under the enclosing type.
void JsonReadTransfer::EnterPlainElement(int64_t k)
{
    Save();
    m_CurrentNode = &(*m_CurrentNode)[rapidjson::SizeType(k)];
}

void JsonReadTransfer::LeaveElement()
{
    Restore();
}

// Giving 0 for anything but an object keeps a loop over the members from reaching GetMemberName or
// EnterMember, which need an object.
int64_t JsonReadTransfer::GetMemberCount() const
{
    return IsCurrentObject() ? int64_t(m_CurrentNode->MemberCount()) : 0;
}

const char* JsonReadTransfer::GetMemberName(int64_t k) const
{
    return (m_CurrentNode->MemberBegin() + rapidjson::SizeType(k))->name.GetString();
}

// Members are taken by position, so repeated names are each reached, whereas FindMember stops at
// the first.
bool JsonReadTransfer::EnterMember(int64_t k, const char* storedTypeName)
{
    Save();
    m_CurrentNode = &(m_CurrentNode->MemberBegin() + rapidjson::SizeType(k))->value;
    m_CurrentTypeName = storedTypeName;
    return m_CurrentNode->IsObject();
}
