#include "Runtime/Serialization/TypeTree.h"
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/CommonString.h"
#include "Runtime/Serialization/TransferFlags.h"

namespace
{
const uint32_t kCommonStringBit = 0x80000000u;
const uint32_t kMaxOldChildCount = 5000;
const int kMaxOldDepth = 50;

template<class T>
T SwapBytes(T v)
{
    uint8_t b[sizeof(T)];
    memcpy(b, &v, sizeof(T));
    for (size_t i = 0; i < sizeof(T) / 2; ++i)
    {
        uint8_t t = b[i];
        b[i] = b[sizeof(T) - 1 - i];
        b[sizeof(T) - 1 - i] = t;
    }
    memcpy(&v, b, sizeof(T));
    return v;
}

template<class T>
bool ReadInt(const uint8_t*& data, const uint8_t* end, bool swap, T& out)
{
    if (end - data < ptrdiff_t(sizeof(T)))
        return false;
    memcpy(&out, data, sizeof(T));
    data += sizeof(T);
    if (swap)
        out = SwapBytes(out);
    return true;
}

template<class T>
void WriteInt(dynamic_array<uint8_t>& out, bool swap, T value)
{
    if (swap)
        value = SwapBytes(value);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void WriteCString(dynamic_array<uint8_t>& out, const char* text)
{
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(text) + strlen(text) + 1);
}

bool ReadCString(const uint8_t*& data, const uint8_t* end, const char*& out)
{
    const void* zero = memchr(data, 0, size_t(end - data));
    if (zero == nullptr)
        return false;
    out = reinterpret_cast<const char*>(data);
    data = static_cast<const uint8_t*>(zero) + 1;
    return true;
}

bool NodeEquals(const TypeTreeCursor& a, const TypeTreeCursor& b)
{
    const TypeTreeNode& na = a.GetNode();
    const TypeTreeNode& nb = b.GetNode();
    if (na.m_ByteSize != nb.m_ByteSize || na.m_Version != nb.m_Version ||
        (na.m_MetaFlag & kMetaAlignBytes) != (nb.m_MetaFlag & kMetaAlignBytes))
        return false;
    const char* nameA = a.Name();
    const char* nameB = b.Name();
    const char* typeA = a.Type();
    const char* typeB = b.Type();
    if ((nameA != nameB && strcmp(nameA, nameB) != 0) || (typeA != typeB && strcmp(typeA, typeB) != 0))
        return false;
    TypeTreeCursor ca = a.FirstChild();
    TypeTreeCursor cb = b.FirstChild();
    while (ca && cb)
    {
        if (!NodeEquals(ca, cb))
            return false;
        ca = ca.NextSibling();
        cb = cb.NextSibling();
    }
    return !ca && !cb;
}
}

const TypeTreeNode& TypeTreeCursor::GetNode() const
{
    return m_Tree->GetNode(m_Index);
}

const char* TypeTreeCursor::Name() const
{
    return m_Tree->GetString(GetNode().m_NameStrOffset);
}

const char* TypeTreeCursor::Type() const
{
    return m_Tree->GetString(GetNode().m_TypeStrOffset);
}

TypeTreeCursor TypeTreeCursor::FirstChild() const
{
    const size_t next = size_t(m_Index) + 1;
    if (next < m_Tree->GetNodeCount() && m_Tree->GetNode(int32_t(next)).m_Level == GetNode().m_Level + 1)
        return TypeTreeCursor(m_Tree, int32_t(next));
    return TypeTreeCursor();
}

TypeTreeCursor TypeTreeCursor::NextSibling() const
{
    const uint8_t level = GetNode().m_Level;
    for (size_t i = size_t(m_Index) + 1; i < m_Tree->GetNodeCount(); ++i)
    {
        const uint8_t l = m_Tree->GetNode(int32_t(i)).m_Level;
        if (l <= level)
            return l == level ? TypeTreeCursor(m_Tree, int32_t(i)) : TypeTreeCursor();
    }
    return TypeTreeCursor();
}

TypeTreeCursor TypeTreeCursor::Parent() const
{
    const uint8_t level = GetNode().m_Level;
    for (int32_t i = m_Index - 1; i >= 0; --i)
        if (m_Tree->GetNode(i).m_Level + 1 == level)
            return TypeTreeCursor(m_Tree, i);
    return TypeTreeCursor();
}

TypeTreeCursor TypeTreeCursor::LastSibling() const
{
    TypeTreeCursor last = *this;
    for (TypeTreeCursor c = NextSibling(); c; c = c.NextSibling())
        last = c;
    return last;
}

int32_t TypeTreeCursor::GetByteOffset() const
{
    return m_Tree->GetByteOffset(m_Index);
}

TypeTreeCursor TypeTreeCursor::FindChildByPath(const char* path) const
{
    TypeTreeCursor at = *this;
    while (at && *path != 0)
    {
        const char* dot = strchr(path, '.');
        const size_t length = dot != nullptr ? size_t(dot - path) : strlen(path);
        TypeTreeCursor c = at.FirstChild();
        for (; c; c = c.NextSibling())
        {
            const char* name = c.Name();
            if (strncmp(name, path, length) == 0 && name[length] == 0)
                break;
        }
        at = c;
        path += length + (dot != nullptr ? 1 : 0);
    }
    return at;
}

TypeTreeNode TypeTree::MakeNode(uint8_t level)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Level = level;
    node.m_IsArray = 0;
    node.m_TypeStrOffset = 0;
    node.m_NameStrOffset = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    return node;
}

TypeTree::TypeTree(MemLabelId label) : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label)
{
    m_Nodes.push_back(MakeNode(0));
}

TypeTree::TypeTree(const TypeTree& other)
    : m_Nodes(other.m_Nodes), m_StringBuffer(other.m_StringBuffer), m_ByteOffsets(other.m_ByteOffsets)
{
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    m_Nodes = other.m_Nodes;
    m_StringBuffer = other.m_StringBuffer;
    m_ByteOffsets = other.m_ByteOffsets;
    return *this;
}

TypeTreeCursor TypeTree::AddChild(const TypeTreeCursor& parent)
{
    m_Nodes.push_back(MakeNode(uint8_t(m_Nodes[parent.GetIndex()].m_Level + 1)));
    return TypeTreeCursor(this, int32_t(m_Nodes.size() - 1));
}

void TypeTree::SetByteOffset(const TypeTreeCursor& c, int32_t offset)
{
    const size_t index = size_t(c.GetIndex());
    while (m_ByteOffsets.size() <= index)
        m_ByteOffsets.push_back(-1);
    m_ByteOffsets[index] = offset;
}

const char* TypeTree::GetString(int32_t offset) const
{
    if (uint32_t(offset) & kCommonStringBit)
        return kCommonStrings.bufferBegin + (uint32_t(offset) & ~kCommonStringBit);
    // A tree not yet named (a fresh tree's blank root: offset 0 into an empty buffer) has no text
    // to point into; its names read as empty.
    if (uint32_t(offset) >= m_StringBuffer.size())
        return "";
    return m_StringBuffer.data() + offset;
}

int32_t TypeTree::Intern(const char* text)
{
    if (const char* common = FindCommonString(text))
        return int32_t(uint32_t(common - kCommonStrings.bufferBegin) | kCommonStringBit);
    const size_t length = strlen(text);
    for (size_t at = 0; at < m_StringBuffer.size();)
    {
        const char* s = m_StringBuffer.data() + at;
        const size_t l = strlen(s);
        if (l == length && memcmp(s, text, length) == 0)
            return int32_t(at);
        at += l + 1;
    }
    const int32_t offset = int32_t(m_StringBuffer.size());
    m_StringBuffer.insert(m_StringBuffer.end(), text, text + length + 1);
    return offset;
}

bool TypeTree::ReadBlob(const uint8_t*& data, const uint8_t* end, bool swap)
{
    const uint8_t* p = data;
    uint32_t nodeCount = 0;
    uint32_t stringSize = 0;
    if (!ReadInt(p, end, swap, nodeCount) || !ReadInt(p, end, swap, stringSize))
        return false;
    const uint64_t needed = uint64_t(nodeCount) * sizeof(TypeTreeNode) + stringSize;
    if (nodeCount == 0 || needed > uint64_t(end - p))
        return false;

    dynamic_array<TypeTreeNode> nodes(m_Nodes.get_memory_label());
    nodes.resize_uninitialized(nodeCount);
    memcpy(nodes.data(), p, size_t(nodeCount) * sizeof(TypeTreeNode));
    p += size_t(nodeCount) * sizeof(TypeTreeNode);
    const char* strings = reinterpret_cast<const char*>(p);

    const uint32_t commonSize = uint32_t(kCommonStrings.bufferEnd - kCommonStrings.bufferBegin);
    for (TypeTreeNode& n : nodes)
    {
        if (swap)
        {
            n.m_Version = SwapBytes(n.m_Version);
            n.m_TypeStrOffset = SwapBytes(n.m_TypeStrOffset);
            n.m_NameStrOffset = SwapBytes(n.m_NameStrOffset);
            n.m_ByteSize = SwapBytes(n.m_ByteSize);
            n.m_Index = SwapBytes(n.m_Index);
            n.m_MetaFlag = SwapBytes(n.m_MetaFlag);
        }
        // Sizes are fixed (0 or more) or variable (-1); every name is a terminated string inside
        // its buffer.
        if (n.m_ByteSize < -1)
            return false;
        for (int32_t offset : {n.m_TypeStrOffset, n.m_NameStrOffset})
        {
            if (uint32_t(offset) & kCommonStringBit)
            {
                if ((uint32_t(offset) & ~kCommonStringBit) >= commonSize)
                    return false;
            }
            else if (uint32_t(offset) >= stringSize || memchr(strings + offset, 0, stringSize - uint32_t(offset)) == nullptr)
                return false;
        }
    }
    m_Nodes.swap(nodes);
    m_StringBuffer.assign(strings, strings + stringSize);
    data = p + stringSize;
    return true;
}

bool TypeTree::ReadOldNode(const uint8_t*& data, const uint8_t* end, int32_t fileVersion, bool swap, int32_t nodeIndex, int depth)
{
    const char* typeName;
    const char* name;
    int32_t byteSize = 0, index = -1, isArray = 0, version = 1, childCount = 0;
    uint32_t metaFlag = 0;
    if (!ReadCString(data, end, typeName) || !ReadCString(data, end, name) || !ReadInt(data, end, swap, byteSize))
        return false;
    if (fileVersion == 2)
    {
        if (end - data < 4)
            return false;
        data += 4;
    }
    if (fileVersion != 3 && !ReadInt(data, end, swap, index))
        return false;
    if (!ReadInt(data, end, swap, isArray) || !ReadInt(data, end, swap, version))
        return false;
    if (fileVersion != 3 && !ReadInt(data, end, swap, metaFlag))
        return false;
    if (!ReadInt(data, end, swap, childCount) || byteSize < -1)
        return false;

    TypeTreeNode& node = m_Nodes[nodeIndex];
    node.m_TypeStrOffset = Intern(typeName);
    if (GetString(node.m_TypeStrOffset) == kCommonStrings.kSInt32)
        node.m_TypeStrOffset = Intern("int");
    else if (GetString(node.m_TypeStrOffset) == kCommonStrings.kUInt32)
        node.m_TypeStrOffset = Intern("unsigned int");
    m_Nodes[nodeIndex].m_NameStrOffset = Intern(name);
    TypeTreeNode& stored = m_Nodes[nodeIndex];
    stored.m_ByteSize = byteSize;
    stored.m_Index = index;
    stored.m_IsArray = uint8_t(isArray);
    stored.m_Version = int16_t(version);
    stored.m_MetaFlag = metaFlag;

    ZELKO_FAIL_IF(uint32_t(childCount) > kMaxOldChildCount || depth >= kMaxOldDepth, false,
                  "Fatal error while reading file. Header is invalid!");
    for (int32_t i = 0; i < childCount; ++i)
    {
        TypeTreeCursor child = AddChild(TypeTreeCursor(this, nodeIndex));
        if (!ReadOldNode(data, end, fileVersion, swap, child.GetIndex(), depth + 1))
            return false;
    }
    return true;
}

bool TypeTree::ReadOld(const uint8_t*& data, const uint8_t* end, int32_t fileVersion, bool swap)
{
    m_Nodes.resize_uninitialized(1);
    m_Nodes[0] = MakeNode(0);
    return ReadOldNode(data, end, fileVersion, swap, 0, 0);
}

bool TypeTree::Read(const uint8_t*& data, const uint8_t* end, int32_t fileVersion, bool swap)
{
    if (fileVersion == 10 || fileVersion >= 12)
        return ReadBlob(data, end, swap);
    return ReadOld(data, end, fileVersion, swap);
}

void TypeTree::WriteBlob(dynamic_array<uint8_t>& out, bool swap) const
{
    WriteInt(out, swap, uint32_t(m_Nodes.size()));
    WriteInt(out, swap, uint32_t(m_StringBuffer.size()));
    for (const TypeTreeNode& n : m_Nodes)
    {
        WriteInt(out, swap, n.m_Version);
        out.push_back(n.m_Level);
        out.push_back(n.m_IsArray);
        WriteInt(out, swap, n.m_TypeStrOffset);
        WriteInt(out, swap, n.m_NameStrOffset);
        WriteInt(out, swap, n.m_ByteSize);
        WriteInt(out, swap, n.m_Index);
        WriteInt(out, swap, n.m_MetaFlag);
    }
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(m_StringBuffer.data()),
               reinterpret_cast<const uint8_t*>(m_StringBuffer.data()) + m_StringBuffer.size());
}

void TypeTree::WriteOld(dynamic_array<uint8_t>& out, int32_t fileVersion, bool swap) const
{
    // Pre-order node order is the old form's order: each node is followed by its child count and
    // then its children.
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        const TypeTreeNode& n = m_Nodes[i];
        int32_t childCount = 0;
        for (size_t j = i + 1; j < m_Nodes.size() && m_Nodes[j].m_Level > n.m_Level; ++j)
            childCount += m_Nodes[j].m_Level == n.m_Level + 1 ? 1 : 0;
        WriteCString(out, GetString(n.m_TypeStrOffset));
        WriteCString(out, GetString(n.m_NameStrOffset));
        WriteInt(out, swap, n.m_ByteSize);
        if (fileVersion == 2)
            WriteInt(out, swap, int32_t(0));
        if (fileVersion != 3)
            WriteInt(out, swap, n.m_Index);
        WriteInt(out, swap, int32_t(n.m_IsArray));
        WriteInt(out, swap, int32_t(n.m_Version));
        if (fileVersion != 3)
            WriteInt(out, swap, n.m_MetaFlag);
        WriteInt(out, swap, childCount);
    }
}

void TypeTree::Write(dynamic_array<uint8_t>& out, int32_t fileVersion, bool swap) const
{
    if (fileVersion == 10 || fileVersion >= 12)
        WriteBlob(out, swap);
    else
        WriteOld(out, fileVersion, swap);
}

bool TypeTree::Equals(const TypeTree* a, const TypeTree* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    return NodeEquals(a->Root(), b->Root());
}
