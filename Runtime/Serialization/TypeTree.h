#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Utilities/DynamicArray.h"

// One field of a stored layout; the same 24 bytes are the node form of stored blobs. Names are
// string offsets into the owning tree. Plain data, read freely once the tree is built.
struct TypeTreeNode
{
    int16_t m_Version;
    uint8_t m_Level;
    uint8_t m_IsArray;
    int32_t m_TypeStrOffset;
    int32_t m_NameStrOffset;
    int32_t m_ByteSize;
    int32_t m_Index;
    uint32_t m_MetaFlag;
};
static_assert(sizeof(TypeTreeNode) == 24, "stored node layout");

class TypeTree;

// A node of a tree by position; null when the tree is null. A value, valid while the tree's node
// list doesn't change.
class TypeTreeCursor
{
public:
    TypeTreeCursor() = default;
    TypeTreeCursor(const TypeTree* tree, int32_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    explicit operator bool() const { return m_Tree != nullptr; }
    const TypeTree* GetTree() const { return m_Tree; }
    int32_t GetIndex() const { return m_Index; }
    const TypeTreeNode& GetNode() const;
    const char* Name() const;
    const char* Type() const;
    TypeTreeCursor FirstChild() const;
    TypeTreeCursor NextSibling() const;
    TypeTreeCursor Parent() const;
    TypeTreeCursor LastSibling() const;
    int32_t GetByteOffset() const;
    // Components separated by "."; each matched exactly among the children of the one before.
    TypeTreeCursor FindChildByPath(const char* path) const;
    bool operator==(const TypeTreeCursor& o) const { return m_Tree == o.m_Tree && m_Index == o.m_Index; }

private:
    const TypeTree* m_Tree = nullptr;
    int32_t m_Index = 0;
};

// The stored description of a class's layout: nodes in pre-order (a node, then its whole subtree),
// their names as offsets into the tree's own string buffer or, with bit 31, into the common
// strings, and each field's byte offset in the described object (-1 where unknown). Built once
// (by the type-tree transfer or a reader) and then only read; reading needs no lock.
class TypeTree
{
public:
    explicit TypeTree(MemLabelId label = kMemTypeTree);
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);

    TypeTreeCursor Root() const { return TypeTreeCursor(this, 0); }
    TypeTreeCursor AddChild(const TypeTreeCursor& parent);
    TypeTreeNode& GetNode(const TypeTreeCursor& c) { return m_Nodes[c.GetIndex()]; }
    const TypeTreeNode& GetNode(int32_t index) const { return m_Nodes[index]; }
    size_t GetNodeCount() const { return m_Nodes.size(); }
    void SetTypeName(const TypeTreeCursor& c, const char* text) { GetNode(c).m_TypeStrOffset = Intern(text); }
    void SetName(const TypeTreeCursor& c, const char* text) { GetNode(c).m_NameStrOffset = Intern(text); }
    void SetByteOffset(const TypeTreeCursor& c, int32_t offset);
    int32_t GetByteOffset(int32_t index) const { return size_t(index) < m_ByteOffsets.size() ? m_ByteOffsets[index] : -1; }
    const char* GetString(int32_t offset) const;
    const dynamic_array<char>& GetStringBuffer() const { return m_StringBuffer; }

    // Stored forms; data advances past what was read. False on any damage (the tree is then
    // unusable); nothing is read outside [data, end).
    bool ReadBlob(const uint8_t*& data, const uint8_t* end, bool swap);
    bool ReadOld(const uint8_t*& data, const uint8_t* end, int32_t fileVersion, bool swap);
    bool Read(const uint8_t*& data, const uint8_t* end, int32_t fileVersion, bool swap);
    // The same forms appended to out, in the stored byte order (swap: big-endian); what the
    // readers above accept for that file version.
    void WriteBlob(dynamic_array<uint8_t>& out, bool swap) const;
    void WriteOld(dynamic_array<uint8_t>& out, int32_t fileVersion, bool swap) const;
    void Write(dynamic_array<uint8_t>& out, int32_t fileVersion, bool swap) const;

    // Same layout: sizes, versions, names, type names and kMetaAlignBytes, node by node.
    static bool Equals(const TypeTree* a, const TypeTree* b);

private:
    int32_t Intern(const char* text);
    bool ReadOldNode(const uint8_t*& data, const uint8_t* end, int32_t fileVersion, bool swap, int32_t nodeIndex, int depth);
    static TypeTreeNode MakeNode(uint8_t level);

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<int32_t> m_ByteOffsets;
};
