/*
 * Holds the shared type and field names in one constant character buffer and answers two questions
 * about it: which buffer string equals a given text, and whether a pointer lies inside the buffer.
 * The buffer keeps its fixed stored order, so the text search runs over a separate array of
 * offsets, sorted by text at compile time. A successful search returns the buffer's own pointer,
 * the same one kCommonStrings holds for that name.
 */
#include "Runtime/Serialization/CommonString.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace
{
// The order is part of the stored format: trees refer to these strings by offset.
constexpr char kBuffer[] =
    "AABB\0"
    "AnimationClip\0"
    "AnimationCurve\0"
    "AnimationState\0"
    "Array\0"
    "Base\0"
    "BitField\0"
    "bitset\0"
    "bool\0"
    "char\0"
    "ColorRGBA\0"
    "Component\0"
    "data\0"
    "deque\0"
    "double\0"
    "dynamic_array\0"
    "FastPropertyName\0"
    "first\0"
    "float\0"
    "Font\0"
    "GameObject\0"
    "Generic Mono\0"
    "GradientNEW\0"
    "GUID\0"
    "GUIStyle\0"
    "int\0"
    "list\0"
    "long long\0"
    "map\0"
    "Matrix4x4f\0"
    "MdFour\0"
    "MonoBehaviour\0"
    "MonoScript\0"
    "m_ByteSize\0"
    "m_Curve\0"
    "m_EditorClassIdentifier\0"
    "m_EditorHideFlags\0"
    "m_Enabled\0"
    "m_ExtensionPtr\0"
    "m_GameObject\0"
    "m_Index\0"
    "m_IsArray\0"
    "m_IsStatic\0"
    "m_MetaFlag\0"
    "m_Name\0"
    "m_ObjectHideFlags\0"
    "m_PrefabInternal\0"
    "m_PrefabParentObject\0"
    "m_Script\0"
    "m_StaticEditorFlags\0"
    "m_Type\0"
    "m_Version\0"
    "Object\0"
    "pair\0"
    "PPtr<Component>\0"
    "PPtr<GameObject>\0"
    "PPtr<Material>\0"
    "PPtr<MonoBehaviour>\0"
    "PPtr<MonoScript>\0"
    "PPtr<Object>\0"
    "PPtr<Prefab>\0"
    "PPtr<Sprite>\0"
    "PPtr<TextAsset>\0"
    "PPtr<Texture>\0"
    "PPtr<Texture2D>\0"
    "PPtr<Transform>\0"
    "Prefab\0"
    "Quaternionf\0"
    "Rectf\0"
    "RectInt\0"
    "RectOffset\0"
    "second\0"
    "set\0"
    "short\0"
    "size\0"
    "SInt16\0"
    "SInt32\0"
    "SInt64\0"
    "SInt8\0"
    "staticvector\0"
    "string\0"
    "TextAsset\0"
    "TextMesh\0"
    "Texture\0"
    "Texture2D\0"
    "Transform\0"
    "TypelessData\0"
    "UInt16\0"
    "UInt32\0"
    "UInt64\0"
    "UInt8\0"
    "unsigned int\0"
    "unsigned long long\0"
    "unsigned short\0"
    "vector\0"
    "Vector2f\0"
    "Vector3f\0"
    "Vector4f\0"
    "m_ScriptingClassIdentifier\0"
    "Gradient\0"
    "Type*\0"
    "int2_storage\0"
    "int3_storage\0"
    "BoundsInt\0"
    "m_CorrespondingSourceObject\0"
    ;
// Must equal the number of strings in kBuffer, because MakeSortedOffsets walks exactly this many.
// With a smaller count the last strings could not be found. The assertion below checks the bytes
// and not this count, so change both when a string is appended.
constexpr size_t kStringCount = 105;
constexpr size_t kBufferSize = sizeof(kBuffer);
static_assert(kBufferSize == 1122, "common strings and their final zero");

constexpr std::array<uint16_t, kStringCount> MakeSortedOffsets()
{
    std::array<uint16_t, kStringCount> offsets{};
    size_t at = 0;
    for (size_t i = 0; i < kStringCount; ++i)
    {
        offsets[i] = uint16_t(at);
        // Steps over the string and its zero: "AABB" at 0 is 4 long, so "AnimationClip" starts at
        // 5.
        at += std::string_view(kBuffer + at).size() + 1;
    }
    // The buffer is not in byte order: "bitset" stands before "ColorRGBA", though 'C' is less than
    // 'b'. The binary search needs this sorted copy, made with the same comparison it uses.
    std::sort(offsets.begin(), offsets.end(), [](uint16_t a, uint16_t b) { return std::string_view(kBuffer + a) < std::string_view(kBuffer + b); });
    return offsets;
}
constexpr std::array<uint16_t, kStringCount> kSortedOffsets = MakeSortedOffsets();
}

// The values are positional and must follow the field order of CommonStringTable. Offsets are
// written out by hand: "Array" is at 49 because the four strings before it take 5 + 14 + 15 + 15
// bytes. A string inserted into the middle of the buffer would shift every later offset. The
// second value points at the literal's own final zero, at offset 1121.
const CommonStringTable kCommonStrings = {
    kBuffer,
    kBuffer + kBufferSize - 1,
    kBuffer + 49, // "Array"
    kBuffer + 76, // "bool"
    kBuffer + 81, // "char"
    kBuffer + 86, // "ColorRGBA"
    kBuffer + 117, // "double"
    kBuffer + 155, // "first"
    kBuffer + 161, // "float"
    kBuffer + 222, // "int"
    kBuffer + 241, // "map"
    kBuffer + 543, // "pair"
    kBuffer + 581, // "PPtr<Material>"
    kBuffer + 633, // "PPtr<Object>"
    kBuffer + 659, // "PPtr<Sprite>"
    kBuffer + 741, // "Quaternionf"
    kBuffer + 753, // "Rectf"
    kBuffer + 759, // "RectInt"
    kBuffer + 778, // "second"
    kBuffer + 785, // "set"
    kBuffer + 800, // "SInt16"
    kBuffer + 807, // "SInt32"
    kBuffer + 814, // "SInt64"
    kBuffer + 821, // "SInt8"
    kBuffer + 827, // "staticvector"
    kBuffer + 840, // "string"
    kBuffer + 907, // "UInt16"
    kBuffer + 914, // "UInt32"
    kBuffer + 921, // "UInt64"
    kBuffer + 928, // "UInt8"
    kBuffer + 934, // "unsigned int"
    kBuffer + 981, // "vector"
    kBuffer + 988, // "Vector2f"
    kBuffer + 997, // "Vector3f"
    kBuffer + 1006, // "Vector4f"
};

// Binary search by content, so text may live anywhere, but it must be a non-null, zero-terminated
// string.
const char* TypeTreeCommonStrings::FindCommonString(const char* text)
{
    const std::string_view key(text);
    const uint16_t* found = std::lower_bound(kSortedOffsets.begin(), kSortedOffsets.end(), key,
                                             [](uint16_t a, std::string_view k) { return std::string_view(kBuffer + a) < k; });
    // lower_bound gives the first string not less than key, which may be a different one, so
    // equality is tested as well.
    if (found == kSortedOffsets.end() || std::string_view(kBuffer + *found) != key)
        return nullptr;
    return kBuffer + *found;
}

bool TypeTreeCommonStrings::IsCommonString(const char* pointer)
{
    // Tests the address and not the text: a copy of "int" stored elsewhere gives false, while a
    // pointer into the middle of a buffer string gives true.
    return pointer >= kBuffer && pointer < kBuffer + kBufferSize;
}
