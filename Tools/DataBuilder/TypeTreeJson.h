#pragma once
#include <cstdint>
#include <functional>
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class TypeTree;

// An object reference met while encoding: the field it sits in, the class its field type names
// ("Object" for PPtr<Object>) and the stored pair.
struct EncodedReference
{
    core::string fieldPath;
    core::string className;
    int32_t fileID = 0;
    int64_t pathID = 0;
};

// Converts one object's stored data to and from its JSON text form, guided by the class's type
// tree: a record is a JSON object of its fields by name, a string a JSON string, an array (and a
// record holding just an array, such as "vector" or "map") a JSON array, a number or bool its JSON
// value and an object reference {"m_FileID": f, "m_PathID": p} or null. One thread.

// Reads data laid out by tree (the class's own binary form) into out. References read as null:
// the data of a fresh object holds no file locations. False when the data does not fit the tree.
bool DecodeStoredData(const TypeTree& tree, const uint8_t* data, size_t size, JSONValue& out, JSONAllocator& allocator);

// Lays value out as tree describes, little-endian with the tree's alignment. A field missing from
// value, and every field of an array element that the element leaves out, is stored as zero,
// empty or null. A member the tree does not have, a value of the wrong kind or a number out of
// its field's range fails with error naming the field.
bool EncodeStoredData(const TypeTree& tree, const JSONValue& value, dynamic_array<uint8_t>& out,
                      dynamic_array<EncodedReference>& references, core::string& error);

// Copies source's members into target; members that are objects on both sides merge member by
// member, every other member replaces target's.
void MergeJsonMembers(JSONValue& target, const JSONValue& source, JSONAllocator& allocator);
// The same merge taking source's values instead of copying them (source is left holding nulls);
// source's values must come from allocator's kind, as every document's do.
void MoveJsonMembers(JSONValue& target, JSONValue& source, JSONAllocator& allocator);

// Answers a reference written by name in a source: text as written, the class the field holds
// ("GameObject", "$ScriptName" for a script class), the field's path. Sets the stored pair, or
// error and false when the name resolves to nothing.
using NamedReferenceResolver = std::function<bool(const char* text, const core::string& className, const core::string& fieldPath,
                                                  int32_t& fileID, int64_t& pathID, core::string& error)>;

// Replaces every string that value holds where tree has an object reference by the pair resolve
// gives, in place; everything else is left for EncodeStoredData to check.
bool ResolveNamedReferences(const TypeTree& tree, JSONValue& value, JSONAllocator& allocator,
                            const NamedReferenceResolver& resolve, core::string& error);
