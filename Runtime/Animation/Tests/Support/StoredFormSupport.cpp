/*
 * Prints a type tree as indented text and turns a serialized stream into the opposite byte order,
 * both by recursive walks over the tree's cursors. The swap threads a byte position through the
 * walk: each call returns where the next sibling starts, so nodes must be visited in stored order.
 */
#include "Runtime/Animation/Tests/Support/StoredFormSupport.h"
#include <algorithm>
#include <cstdio>
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
void DescribeNode(const TypeTreeCursor& node, int level, int depth, std::string& text)
{
    const TypeTreeNode& n = node.GetNode();
    char line[256];
    // The child-alignment flag is masked out, so the printed hex doesn't depend on it.
    snprintf(line, sizeof(line), "%*s%s (%s) %d %x", level * 2, "", node.Name(), node.Type(), n.m_ByteSize, n.m_MetaFlag & ~uint32_t(kMetaAnyChildAligns));
    text += line;
    if (n.m_Version != 1)
        text += " v" + std::to_string(n.m_Version);
    text += "\n";
    if (level >= depth)
        return;
    for (TypeTreeCursor child = node.FirstChild(); child; child = child.NextSibling())
        DescribeNode(child, level + 1, depth, text);
}

void Reverse(std::vector<uint8_t>& bytes, size_t at, size_t size)
{
    // A range past the end is left as it is, so a truncated stream can't cause an overrun.
    if (at + size <= bytes.size())
        std::reverse(bytes.begin() + long(at), bytes.begin() + long(at + size));
}

// Swaps the stored value of node at position (in the original order), returns the position after.
size_t SwapNode(const TypeTreeCursor& node, std::vector<uint8_t>& bytes, const std::vector<uint8_t>& original, size_t at)
{
    const TypeTreeNode& n = node.GetNode();
    if (n.m_IsArray)
    {
        // Stays 0 when the stream ends before the count, so no elements are walked.
        int32_t count = 0;
        if (at + 4 <= original.size())
            memcpy(&count, original.data() + at, 4);
        Reverse(bytes, at, 4);
        at += 4;
        // The first child is the count, already handled above; the second describes every element.
        const TypeTreeCursor element = node.FirstChild().NextSibling();
        for (int32_t i = 0; i < count && element; ++i)
            at = SwapNode(element, bytes, original, at);
    }
    else if (node.FirstChild())
    {
        for (TypeTreeCursor child = node.FirstChild(); child; child = child.NextSibling())
            at = SwapNode(child, bytes, original, at);
    }
    else
    {
        if (n.m_ByteSize > 1)
            Reverse(bytes, at, size_t(n.m_ByteSize));
        at += size_t(n.m_ByteSize > 0 ? n.m_ByteSize : 0);
    }
    // Three 2-byte elements after a count at 0 end at 10, which rounds up to 12; 12 itself would
    // stay.
    if (n.m_MetaFlag & kMetaAlignBytes)
        at = (at + 3) & ~size_t(3);
    return at;
}
} // namespace

namespace StoredFormSupport
{
std::string Describe(const TypeTree& tree)
{
    return Describe(tree, "", 1000);
}

std::string Describe(const TypeTree& tree, const char* path, int depth)
{
    std::string text;
    const TypeTreeCursor root = tree.Root();
    const TypeTreeCursor node = path[0] == 0 ? root : root.FindChildByPath(path);
    if (node)
        DescribeNode(node, 0, depth, text);
    return text;
}

std::vector<uint8_t> OtherByteOrder(const TypeTree& tree, std::vector<uint8_t> bytes)
{
    const std::vector<uint8_t> original = bytes;
    SwapNode(tree.Root(), bytes, original, 0);
    return bytes;
}
} // namespace StoredFormSupport
