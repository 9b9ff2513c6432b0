#pragma once
#include <cstdint>
#include "Runtime/Serialization/DeclareSerialize.h"

// An interned shader property name: a 32-bit identifier. Names of the device's built-in
// properties carry their kind in the two top bits (01 vector, 10 matrix, 11 texture) and their
// built-in index in the low 30 bits; -1 is no name; other values index the process-wide name
// table, where every distinct name has its own ID.
// Every name interned (built-in names too) is in one ordered map of the process, so a name is
// copied once and IDs never change until StaticCleanup. A plain value: any thread. The name table
// is shared: lookups take its spin lock shared, insertions exclusive; built-in names answer
// GetName without the lock.
struct FastPropertyName
{
    int32_t index;

    constexpr FastPropertyName() : index(-1) {}
    constexpr explicit FastPropertyName(int32_t i) : index(i) {}
    constexpr bool operator==(const FastPropertyName& o) const { return index == o.index; }
    constexpr bool operator!=(const FastPropertyName& o) const { return index != o.index; }

    // Interns the name and stores its ID in out. Before the table exists the request waits in
    // a table of 500 entries and is answered by StaticInitialize; "<noninit>" gives -1.
    static void InitByName(FastPropertyName& out, const char* name);
    // Interns the name and returns its ID; makes the table first when it does not exist yet.
    static int32_t Make(const char* name);
    // "<noninit>" for -1 and for IDs the table has not given out.
    static const char* GetName(int32_t id);
    // The low 28 bits of the name's CRC-32 (the one zlib computes); stored by animation bindings.
    static uint32_t HashName(const char* name);
    // The ID of the last name in name order whose HashName is hash, or -1.
    static int32_t FindByHash(uint32_t hash);
    static void StaticInitialize();
    static void StaticCleanup();

    // The name stored as its string, then padding ("<noninit>" for -1): reading interns the
    // stored text, the type tree declares the string without touching the ID.
    void TransferTypeTree(TypeTreeTransfer& transfer, const char* name);
    void TransferSafeRead(SafeReadTransfer& transfer, const char* name);
    void TransferRead(BinaryReadTransfer& transfer, const char* name);
    void TransferWrite(BinaryWriteTransfer& transfer, const char* name);
};

constexpr int32_t kBuiltinVectorNameTag = 0x40000000;
constexpr int32_t kBuiltinMatrixNameTag = static_cast<int32_t>(0x80000000u);
constexpr int32_t kBuiltinTextureNameTag = static_cast<int32_t>(0xC0000000u);
constexpr int32_t kBuiltinNameTagMask = static_cast<int32_t>(0xC0000000u);
constexpr bool IsBuiltinPropertyName(int32_t id)
{
    return id != -1 && (id & kBuiltinNameTagMask) != 0;
}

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
