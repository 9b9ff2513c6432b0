#include "Runtime/Serialization/SafeReadTransfer.h"
#include <cstdio>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/SafeReadConverterTable.h"
#include "Runtime/Serialization/StreamingInfo.h"

namespace
{
bool HasAlignFlags(const TypeTreeNode& node)
{
    return (node.m_MetaFlag & (kMetaAlignBytes | kMetaAnyChildAligns)) != 0;
}

bool IsFixedUnaligned(const TypeTreeNode& node)
{
    return node.m_ByteSize != -1 && !HasAlignFlags(node);
}

void SwapInPlace(void* data, int width)
{
    uint8_t* b = static_cast<uint8_t*>(data);
    for (int i = 0; i < width / 2; ++i)
    {
        uint8_t t = b[i];
        b[i] = b[width - 1 - i];
        b[width - 1 - i] = t;
    }
}

uint32_t ReadStoredCount(BlockStreamReader& reader, uint64_t position, bool swap)
{
    uint32_t count = 0;
    reader.ReadAt32(position, count);
    if (swap)
        SwapInPlace(&count, 4);
    return count;
}
}

SafeReadTransfer::SafeReadTransfer()
    : m_Flags(0), m_UserData(nullptr), m_MemLabel(kMemTempAlloc), m_DataStart(0), m_CurrentEntry(nullptr), m_CurrentArray(nullptr),
      m_Entries(kMemTempAlloc), m_Arrays(kMemTempAlloc), m_DidReadLastField(0)
{
    m_Entries.reserve(64);
    m_Arrays.reserve(64);
}

SafeReadTransfer::~SafeReadTransfer()
{
}

BlockStreamReader& SafeReadTransfer::Prepare(const TypeTreeCursor& root, uint64_t dataStart, uint32_t flags, MemLabelId label)
{
    m_OldBaseType = root;
    m_DataStart = dataStart;
    m_Flags = flags;
    m_MemLabel = label;
    return m_Cache;
}

bool SafeReadTransfer::SkipStoredField(const TypeTreeCursor& node, BlockStreamReader& reader, uint64_t& position, bool swap)
{
    const TypeTreeNode& n = node.GetNode();
    if (n.m_ByteSize != -1 && !(n.m_MetaFlag & kMetaAnyChildAligns))
        position += uint32_t(n.m_ByteSize);
    else if (n.m_IsArray)
    {
        const int32_t count = int32_t(ReadStoredCount(reader, position, swap));
        position += 4;
        TypeTreeCursor sizeNode = node.FirstChild();
        TypeTreeCursor element = sizeNode ? sizeNode.NextSibling() : TypeTreeCursor();
        if (count > 0 && element)
        {
            const TypeTreeNode& e = element.GetNode();
            const uint64_t left = reader.m_RangeEnd > position ? reader.m_RangeEnd - position : 0;
            const uint64_t minimum = (e.m_ByteSize > 0) ? uint64_t(e.m_ByteSize) : 1;
            if (uint64_t(count) > left / minimum)
            {
                reader.ReportDamaged();
                return false;
            }
            if (IsFixedUnaligned(e))
                position += uint64_t(count) * uint64_t(e.m_ByteSize);
            else
            {
                for (int32_t i = 0; i < count; ++i)
                {
                    if (!SkipStoredField(element, reader, position, swap) || position > reader.m_RangeEnd)
                    {
                        reader.ReportDamaged();
                        return false;
                    }
                }
            }
        }
    }
    else
    {
        for (TypeTreeCursor c = node.FirstChild(); c; c = c.NextSibling())
            if (!SkipStoredField(c, reader, position, swap))
                return false;
    }
    if (n.m_MetaFlag & kMetaAlignBytes)
        position = (position + 3) & ~uint64_t(3);
    return true;
}

SafeReadFieldResult SafeReadTransfer::BeginTransfer(const char* name, const char* typeName, SafeReadConverter* converter, int matchFlags)
{
    if (converter != nullptr)
        *converter = nullptr;
    m_DidReadLastField = 0;
    const bool swap = ConvertEndianess();

    if (m_Entries.empty())
    {
        if (!m_OldBaseType)
            return kSafeReadNotStored;
        if (strcmp(m_OldBaseType.Name(), name) != 0)
            ErrorString("name != m_OldBaseType.Name()");
        m_Entries.push_back(Entry{m_OldBaseType, typeName, m_DataStart, 1, m_DataStart, m_OldBaseType.FirstChild()});
        m_CurrentEntry = &m_Entries.back();
        return kSafeReadMatch;
    }

    Entry& parent = *m_CurrentEntry;
    TypeTreeCursor match;
    uint64_t position = parent.childPosition;
    for (TypeTreeCursor c = parent.currentChild; c; c = c.NextSibling())
    {
        if (strcmp(c.Name(), name) == 0)
        {
            match = c;
            break;
        }
        if (!SkipStoredField(c, m_Cache, position, swap))
            return kSafeReadNotStored;
    }
    if (!match)
    {
        const FieldRenameRegistry::OldNames* oldNames = FieldRenameRegistry::Find(GetFieldRenameRegistry(), parent.wantedType, name);
        position = parent.nodePosition;
        for (TypeTreeCursor c = parent.node.FirstChild(); c; c = c.NextSibling())
        {
            const char* stored = c.Name();
            if (strcmp(stored, name) == 0 || (oldNames != nullptr && oldNames->count(stored) != 0))
            {
                match = c;
                break;
            }
            if (!SkipStoredField(c, m_Cache, position, swap))
                return kSafeReadNotStored;
        }
        if (!match)
            return kSafeReadNotStored;
    }
    parent.currentChild = match;
    parent.childPosition = position;

    const TypeTreeNode& node = match.GetNode();
    if (parent.node.GetNode().m_IsArray && !(match == parent.node.FirstChild()) && m_CurrentArray != nullptr)
    {
        ArrayRecord& record = *m_CurrentArray;
        const int32_t i = record.elementIndex;
        if (!IsFixedUnaligned(node))
        {
            int32_t at = 0;
            uint64_t p = position;
            if (record.cachedIndex <= i)
            {
                at = record.cachedIndex;
                p = uint64_t(record.cachedPosition);
            }
            for (; at < i; ++at)
            {
                if (!SkipStoredField(match, m_Cache, p, swap) || p > m_Cache.m_RangeEnd)
                {
                    m_Cache.ReportDamaged();
                    break;
                }
            }
            record.cachedIndex = i;
            record.cachedPosition = int64_t(p);
            position = p;
        }
        else
            position += uint64_t(i) * uint64_t(node.m_ByteSize);
        ++record.elementIndex;
    }

    m_Entries.push_back(Entry{match, typeName, position, 1, position, match.FirstChild()});
    m_CurrentEntry = &m_Entries.back();

    if ((matchFlags & kMatchAnyType) || strcmp(match.Type(), typeName) == 0)
        return IsFixedUnaligned(node) ? kSafeReadFixedSize : kSafeReadMatch;
    if (converter != nullptr)
        *converter = SafeReadConverterTable::Find(match.Type(), typeName);
    return kSafeReadConvert;
}

void SafeReadTransfer::EndTransfer()
{
    if (m_Entries.empty())
    {
        AssertString("SafeReadTransfer::EndTransfer without an open field");
        return;
    }
    m_Entries.pop_back();
    m_CurrentEntry = m_Entries.empty() ? nullptr : &m_Entries.back();
    m_DidReadLastField = 1;
}

bool SafeReadTransfer::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size)
{
    if (BeginTransfer(name, typeName, nullptr, kMatchNone) == kSafeReadNotStored)
        return false;
    SafeReadConverter converter;
    const SafeReadFieldResult r = BeginTransfer("size", "int", &converter, kMatchNone);
    if (r >= kSafeReadMatch)
        ReadStoredBytes(&size, 4);
    else if (r == kSafeReadConvert && converter != nullptr)
        converter(&size, *this);
    if (r != kSafeReadNotStored)
        EndTransfer();
    m_Arrays.push_back(ArrayRecord{0, -1, 2147483647});
    m_CurrentArray = &m_Arrays.back();
    return true;
}

void SafeReadTransfer::EndArrayTransfer()
{
    if (m_Arrays.empty())
    {
        AssertString("SafeReadTransfer::EndArrayTransfer without an open array");
        return;
    }
    m_Arrays.pop_back();
    m_CurrentArray = m_Arrays.empty() ? nullptr : &m_Arrays.back();
    EndTransfer();
}

bool SafeReadTransfer::BeginElements(int32_t& size, uint64_t minimumElementSize, const char* elementType, int matchFlags,
                                     SafeReadFieldResult& probe,
                                     int32_t& elementSize)
{
    if (!BeginArrayTransfer("Array", "Array", size))
        return false;
    const uint64_t elements = m_CurrentEntry->nodePosition + 4;
    const uint64_t left = m_Cache.m_RangeEnd > elements ? m_Cache.m_RangeEnd - elements : 0;
    if (size < 0 || uint64_t(size) > left / (minimumElementSize != 0 ? minimumElementSize : 1))
    {
        m_Cache.ReportDamaged();
        size = 0;
    }
    probe = kSafeReadNotStored;
    if (size > 0)
    {
        probe = BeginTransfer("data", elementType, nullptr, matchFlags);
        if (probe != kSafeReadNotStored)
            elementSize = m_CurrentEntry->node.GetNode().m_ByteSize;
        m_CurrentArray->elementIndex = 0;
    }
    return true;
}

void SafeReadTransfer::PlaceFixedElement(int32_t k, uint64_t firstPosition, int32_t elementSize)
{
    Entry& entry = *m_CurrentEntry;
    entry.nodePosition = entry.childPosition = firstPosition + uint64_t(k) * uint64_t(elementSize);
    entry.currentChild = entry.node.FirstChild();
    ++m_CurrentArray->elementIndex;
}

void SafeReadTransfer::SetVersion(int version)
{
    if (m_CurrentEntry != nullptr)
        m_CurrentEntry->version = version;
}

bool SafeReadTransfer::IsStoredVersionCurrent() const
{
    return m_CurrentEntry != nullptr && m_CurrentEntry->version == m_CurrentEntry->node.GetNode().m_Version;
}

bool SafeReadTransfer::IsStoredVersion(int version) const
{
    return m_CurrentEntry != nullptr && m_CurrentEntry->node.GetNode().m_Version == version;
}

bool SafeReadTransfer::IsStoredVersionAtMost(int version) const
{
    return m_CurrentEntry != nullptr && m_CurrentEntry->node.GetNode().m_Version <= version;
}

void SafeReadTransfer::SetCurrentTypeName(const char* typeName)
{
    if (m_CurrentEntry != nullptr)
        m_CurrentEntry->wantedType = typeName;
}

void SafeReadTransfer::ReadStoredBytes(void* dst, int width)
{
    const uint64_t position = m_CurrentEntry->nodePosition;
    switch (width)
    {
        case 1: m_Cache.ReadAt8(position, *static_cast<uint8_t*>(dst)); break;
        case 2: m_Cache.ReadAt16(position, *static_cast<uint16_t*>(dst)); break;
        case 4: m_Cache.ReadAt32(position, *static_cast<uint32_t*>(dst)); break;
        case 8: m_Cache.ReadAt64(position, *static_cast<uint64_t*>(dst)); break;
        default: return;
    }
    if (ConvertEndianess())
        SwapInPlace(dst, width);
}

void SafeReadTransfer::ReadStringBody(core::string& data)
{
    int32_t size = int32_t(data.size());
    SafeReadFieldResult probe = kSafeReadNotStored;
    int32_t elementSize = 0;
    if (!BeginElements(size, 1, "char", kMatchNone, probe, elementSize))
        return;
    data.resize(size_t(size));
    if (size > 0)
    {
        if (probe == kSafeReadFixedSize && elementSize == 1)
        {
            m_Cache.SeekBlock(m_CurrentEntry->nodePosition);
            m_Cache.ReadBytes(data.MutableData(), uint64_t(size));
            EndTransfer();
        }
        else
        {
            if (probe != kSafeReadNotStored)
                EndTransfer();
            char* chars = data.MutableData();
            for (int32_t i = 0; i < size; ++i)
                Transfer(chars[i], "data");
        }
    }
    EndArrayTransfer();
}

const char* SafeReadTransfer::ObjectReferenceTypeName(const char* className, core::string& storage)
{
    storage = "PPtr<";
    storage += className;
    storage += ">";
    return storage.c_str();
}

void SafeReadTransfer::ReadObjectReferenceBody(int32_t& instanceID)
{
    if (m_Flags & kTransferPersistentIDs)
    {
        LocalSerializedObjectIdentifier identifier;
        Transfer(identifier.localSerializedFileIndex, "m_FileID");
        Transfer(identifier.localIdentifierInFile, "m_PathID");
        FileAndPathIDToInstanceID(identifier, instanceID);
    }
    else
    {
        int64_t pathID = 0;
        Transfer(instanceID, "m_FileID");
        Transfer(pathID, "m_PathID");
    }
}

void SafeReadTransfer::TransferTypelessSize(int32_t& size, const char* name, uint32_t)
{
    int32_t count = 0;
    if (!BeginArrayTransfer(name, "TypelessData", count))
    {
        size = 0;
        return;
    }
    const uint64_t bytes = m_CurrentEntry->nodePosition + 4;
    const uint64_t left = m_Cache.m_RangeEnd > bytes ? m_Cache.m_RangeEnd - bytes : 0;
    if (count < 0 || uint64_t(count) > left)
    {
        m_Cache.ReportDamaged();
        count = 0;
    }
    size = count;
    EndArrayTransfer();
}

void SafeReadTransfer::TransferTypelessBytes(int32_t length, void* dst)
{
    if (length > 0 && dst != nullptr)
        m_Cache.ReadBytes(dst, uint64_t(length));
}

void SafeReadTransfer::TransferStreamingInfo(StreamingInfo& info, const char* name)
{
    if (BeginTransfer(name, "StreamingInfo", nullptr, kMatchAnyType) == kSafeReadNotStored)
        return;
    Transfer(info.offset, "offset");
    Transfer(info.size, "size");
    Transfer(info.path, "path");
    EndTransfer();
}

bool ComposeObjectReferenceTypeString(char* out, size_t size, const char* className)
{
    const int written = snprintf(out, size, "PPtr<%s>", className);
    AssertMsg(written >= 0 && size_t(written) < size, "object reference type name too long");
    return written >= 0 && size_t(written) < size;
}
