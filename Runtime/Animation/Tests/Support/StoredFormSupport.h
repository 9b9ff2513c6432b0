#pragma once
// Helpers for the stored-form tests of the animation records: a type tree as text, and a stored
// stream turned into the other byte order by walking its tree.
#include <cstdint>
#include <string>
#include <vector>

class TypeTree;
class TypeTreeCursor;

namespace StoredFormSupport
{
// One line per node, indented by depth: name (type) byte size, meta flags in hex, and " v<n>"
// where the version is not 1.
std::string Describe(const TypeTree& tree);
// The lines of Describe for the subtree at the node whose path from the root is path ("" for the
// whole tree), indented from that node, children deeper than depth levels below it left out.
std::string Describe(const TypeTree& tree, const char* path, int depth);
// bytes as a writer of the other byte order would have written them: every scalar of 2, 4 or 8
// bytes and every array count reversed, following the tree.
std::vector<uint8_t> OtherByteOrder(const TypeTree& tree, std::vector<uint8_t> bytes);
} // namespace StoredFormSupport
