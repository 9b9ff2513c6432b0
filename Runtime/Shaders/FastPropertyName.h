#pragma once
#include <cstdint>

// An interned shader property name: a 32-bit identifier. Built-in vector names carry the tag
// 01 in the two top bits and their built-in vector index in the low 30 bits; -1 is no name.
// A plain value: any thread.
struct FastPropertyName
{
    int32_t index;

    constexpr FastPropertyName() : index(-1) {}
    constexpr explicit FastPropertyName(int32_t i) : index(i) {}
    constexpr bool operator==(const FastPropertyName& o) const { return index == o.index; }
    constexpr bool operator!=(const FastPropertyName& o) const { return index != o.index; }
};

constexpr int32_t kBuiltinVectorNameTag = 0x40000000;
constexpr int32_t kBuiltinNameTagMask = static_cast<int32_t>(0xC0000000u);

// Built-in vector properties by index.
enum BuiltinShaderVectorParam
{
    kShaderVecSHAr = 67,
    kShaderVecSHAg = 68,
    kShaderVecSHAb = 69,
    kShaderVecSHBr = 70,
    kShaderVecSHBg = 71,
    kShaderVecSHBb = 72,
    kShaderVecSHC = 73
};

constexpr FastPropertyName MakeBuiltinVectorName(int builtinIndex)
{
    return FastPropertyName(kBuiltinVectorNameTag | builtinIndex);
}
