#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/StreamingInfo.h"

TypeTreeTransfer::TypeTreeTransfer(uint32_t flags, TypeTree& tree, const void* objectBase, int32_t objectSize)
    : m_Flags(flags), m_UserData(nullptr), m_Tree(&tree), m_Current(), m_ObjectBase(static_cast<const uint8_t*>(objectBase)),
      m_ObjectSize(objectSize), m_SecondaryBase(nullptr), m_SecondarySize(0), m_FieldCounter(0)
{
}

TypeTreeNode* TypeTreeTransfer::GetActiveNode()
{
    return m_Current ? &m_Tree->GetNode(m_Current) : nullptr;
}

void TypeTreeTransfer::BeginTransfer(const char* name, const char* typeName, const void* data, uint32_t metaFlags)
{
    TypeTreeCursor node;
    if (m_Current)
    {
        const uint32_t parentFlags = m_Tree->GetNode(m_Current).m_MetaFlag;
        node = m_Tree->AddChild(m_Current);
        m_Tree->GetNode(node).m_MetaFlag = (parentFlags | metaFlags) & ~uint32_t(kMetaAnyChildAligns);
    }
    else
    {
        node = m_Tree->Root();
        m_Tree->GetNode(node).m_MetaFlag = metaFlags;
    }
    m_Tree->SetTypeName(node, typeName);
    m_Tree->SetName(node, name);
    TypeTreeNode& n = m_Tree->GetNode(node);
    n.m_ByteSize = 0;
    n.m_Index = m_FieldCounter++;

    if (data != nullptr && m_ObjectBase != nullptr)
    {
        const uint8_t* address = static_cast<const uint8_t*>(data);
        const int32_t d = int32_t(address - m_ObjectBase);
        const int32_t e = int32_t(address - m_SecondaryBase);
        if (d >= 0 && d < m_ObjectSize)
            m_Tree->SetByteOffset(node, d);
        else if (m_SecondaryBase != nullptr && e >= 0 && e < m_SecondarySize)
            m_Tree->SetByteOffset(node, int32_t(uint32_t(e) | 0x80000000u));
    }
    m_Current = node;
}

void TypeTreeTransfer::EndTransfer()
{
    if (!m_Current)
    {
        AssertString("TypeTreeTransfer::EndTransfer without an open node");
        return;
    }
    const TypeTreeNode child = m_Tree->GetNode(m_Current);
    const TypeTreeCursor parent = m_Current.GetIndex() == 0 ? TypeTreeCursor() : m_Current.Parent();
    m_Current = parent;
    if (!parent)
        return;
    TypeTreeNode& p = m_Tree->GetNode(parent);
    p.m_ByteSize = (child.m_ByteSize == -1 || p.m_ByteSize == -1) ? -1 : p.m_ByteSize + child.m_ByteSize;
    if (child.m_MetaFlag & kMetaAnyChildAligns)
        p.m_MetaFlag |= kMetaAnyChildAligns;
}

void TypeTreeTransfer::BeginArrayTransfer(const char* name, const char* typeName, const void* sizeField, uint32_t metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_Tree->GetNode(m_Current).m_IsArray = 1;
    BeginTransfer("size", "int", sizeField, 0);
    SetByteSize(4);
    EndTransfer();
}

void TypeTreeTransfer::EndArrayTransfer()
{
    if (!m_Current)
    {
        AssertString("TypeTreeTransfer::EndArrayTransfer without an open node");
        return;
    }
    SetByteSize(-1);
    EndTransfer();
}

void TypeTreeTransfer::SetVersion(int version)
{
    if (TypeTreeNode* node = GetActiveNode())
        node->m_Version = int16_t(version);
}

void TypeTreeTransfer::SetByteSize(int32_t size)
{
    if (TypeTreeNode* node = GetActiveNode())
        node->m_ByteSize = size;
}

void TypeTreeTransfer::Align()
{
    if (!m_Current)
        return;
    TypeTreeCursor child = m_Current.FirstChild();
    if (!child)
        return;
    m_Tree->GetNode(child.LastSibling()).m_MetaFlag |= kMetaAlignBytes;
    m_Tree->GetNode(m_Current).m_MetaFlag |= kMetaAnyChildAligns;
}

void TypeTreeTransfer::TransferBasic(const char* name, const char* typeName, const void* data, int32_t size, uint32_t metaFlags)
{
    BeginTransfer(name, typeName, data, metaFlags);
    SetByteSize(size);
    EndTransfer();
}

void TypeTreeTransfer::TransferString(const char* name, const void* data, uint32_t metaFlags)
{
    BeginTransfer(name, "string", data, metaFlags);
    int32_t count = 0;
    BeginArrayTransfer("Array", "Array", &count, kMetaBit0);
    char element = 0;
    TransferBasic("data", "char", &element, 1, 0);
    EndArrayTransfer();
    Align();
    EndTransfer();
}

void TypeTreeTransfer::TransferObjectReference(const char* name, const char* className, const void* data, uint32_t metaFlags)
{
    core::string typeName("PPtr<");
    typeName += className;
    typeName += ">";
    BeginTransfer(name, typeName.c_str(), data, metaFlags);
    int32_t fileID = 0;
    int64_t pathID = 0;
    TransferBasic("m_FileID", "int", &fileID, 4, kMetaBit23 | kMetaBit0);
    TransferBasic("m_PathID", "SInt64", &pathID, 8, kMetaBit23 | kMetaBit0);
    EndTransfer();
}

void TypeTreeTransfer::TransferTypelessSize(int32_t&, const char* name, uint32_t metaFlags)
{
    int32_t count = 0;
    uint8_t byte = 0;
    BeginArrayTransfer(name, "TypelessData", &count, metaFlags);
    TransferBasic("data", "UInt8", &byte, 1, metaFlags);
    SetByteSize(-1);
    EndTransfer();
    Align();
}

void TypeTreeTransfer::TransferStreamingInfo(StreamingInfo& info, const char* name)
{
    BeginTransfer(name, "StreamingInfo", &info, 0);
    TransferBasic("offset", "unsigned int", &info.offset, 4, 0);
    TransferBasic("size", "unsigned int", &info.size, 4, 0);
    TransferString("path", &info.path, 0);
    Align();
    EndTransfer();
}
