#include "Runtime/Serialization/CommonString.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace
{
// One table serves the type trees and the interned constant strings, so a common string found by
// either is the same pointer.
constexpr const char (&kBuffer)[kCommonStringTableSize] = kCommonStringTable;
constexpr size_t kBufferSize = kCommonStringTableSize;
static_assert(kBufferSize == 1122, "common strings and their final zero");
}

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
