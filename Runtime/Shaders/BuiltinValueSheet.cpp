/*
 * Builds a property sheet whose value offsets match the memory of a built-in block, then points
 * the sheet's value storage at such a block. The two public additions check their index and turn
 * it into an offset, and the shared insertion grows the sheet's own bytes to cover it. Because
 * offsets are the same in both storages, switching between them relocates no property.
 */
#include "Runtime/Shaders/BuiltinValueSheet.h"
#include <cstddef>
#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Value offsets count from the block's first vector; the matrices follow at their own place.
constexpr size_t kVectorsAt = offsetof(BuiltinShaderParamValues, vectors);
// The assert below keeps the matrix offset in AddMatrix, an unsigned difference, from wrapping.
constexpr size_t kMatricesAt = offsetof(BuiltinShaderParamValues, matrices);
static_assert(kMatricesAt >= kVectorsAt + sizeof(Vector4f) * kBuiltinVectorCount, "the block's matrices follow its vectors");
static_assert(kMatricesAt + sizeof(Matrix4x4f) * kBuiltinMatrixCount - kVectorsAt <= ShaderPropertySheet::kMaxValueBytes,
              "a sheet's value offsets reach every built-in vector and matrix");
}

BuiltinValueSheet::BuiltinValueSheet(MemLabelId label) : ShaderPropertySheet(label) {}

void BuiltinValueSheet::AddVectors(int first, int count)
{
    ZELKO_FAIL_IF_VOID(first < 0 || count < 1 || first + count > kBuiltinVectorCount,
                       "A built-in value sheet was given vectors outside the built-in ones.");
    AddAtBlockOffset(MakeBuiltinVectorName(first), kShaderPropVector, count, uint32_t(first) * uint32_t(sizeof(Vector4f)));
}

void BuiltinValueSheet::AddMatrix(int index)
{
    ZELKO_FAIL_IF_VOID(index < 0 || index >= kBuiltinMatrixCount, "A built-in value sheet was given a matrix outside the built-in ones.");
    AddAtBlockOffset(FastPropertyName(kBuiltinMatrixNameTag | index), kShaderPropMatrix, 1,
                     uint32_t(kMatricesAt - kVectorsAt) + uint32_t(index) * uint32_t(sizeof(Matrix4x4f)));
}

void BuiltinValueSheet::AddAtBlockOffset(FastPropertyName name, ShaderPropertyType type, int count, uint32_t offset)
{
    if (FindPropertyInRange(name, type) >= 0)
        return;
    // Bytes taken from the block keep their values; bytes never refreshed read zero.
    OwnBorrowedStorage();
    // Offset 32 with three 16-byte vectors ends at 80. The zero fill also covers any gap left
    // before the offset.
    const size_t end = size_t(offset) + GetElementSize(type) * size_t(count);
    const size_t before = m_ValueBuffer.size();
    if (before < end)
    {
        m_ValueBuffer.resize_uninitialized(end);
        memset(m_ValueBuffer.data() + before, 0, end - before);
    }
    // Properties are grouped by type, so the new one goes where the next type starts, and every
    // later start moves up by one. Names and descriptors share this index and must be inserted
    // together.
    const int index = m_RangeBegin[type + 1];
    for (int t = type + 1; t <= kShaderPropTypeCount; ++t)
        ++m_RangeBegin[t];
    m_Names.insert(m_Names.begin() + index, name);
    m_Descriptors.insert(m_Descriptors.begin() + index, offset | (uint32_t(count) << kArraySizeShift));
    NewLayout();
}

void BuiltinValueSheet::RefreshFromBlock(const BuiltinShaderParamValues& builtins)
{
    // The sheet only reads through this pointer (its setters are hidden, and an addition copies
    // the bytes first).
    unsigned char* block = reinterpret_cast<unsigned char*>(const_cast<Vector4f*>(builtins.vectors));
    if (m_ValueBuffer.data() != block)
    {
        const size_t size = m_ValueBuffer.size();
        m_ValueBuffer.AssignExternal(block, size, size);
    }
    // Both members are what the inline Refresh compares to take its short path.
    m_RefreshedFrom = &builtins;
    m_RefreshedBytes = block;
    // A new value stamp.
    (void)WritableValues();
}
