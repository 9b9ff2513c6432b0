#include "Runtime/Shaders/BuiltinValueSheet.h"
#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Logging/LogAssert.h"

BuiltinValueSheet::BuiltinValueSheet(MemLabelId label) : ShaderPropertySheet(label), m_Copies(label) {}

void BuiltinValueSheet::AddVectors(int first, int count)
{
    if (first < 0 || count < 1 || first + count > kBuiltinVectorCount)
    {
        ErrorString("A built-in value sheet was given vectors outside the built-in ones.");
        return;
    }
    const int index = SetArray(MakeBuiltinVectorName(first), kShaderPropVector, nullptr, count);
    if (index < 0)
        return;
    AddCopy(GetValueOffset(index), false, first, count);
}

void BuiltinValueSheet::AddMatrix(int index)
{
    if (index < 0 || index >= kBuiltinMatrixCount)
    {
        ErrorString("A built-in value sheet was given a matrix outside the built-in ones.");
        return;
    }
    const int property = SetMatrix(FastPropertyName(kBuiltinMatrixNameTag | index), Matrix4x4f::identity, 0);
    if (property < 0)
        return;
    AddCopy(GetValueOffset(property), true, index, 1);
}

void BuiltinValueSheet::AddCopy(int valueOffset, bool matrices, int first, int count)
{
    const uint32_t bytes = uint32_t(count) * uint32_t(matrices ? sizeof(Matrix4x4f) : sizeof(Vector4f));
    if (!m_Copies.empty())
    {
        Copy& last = m_Copies.back();
        if (last.matrices == matrices && last.first + last.count == first && last.valueOffset + last.bytes == uint32_t(valueOffset))
        {
            last.count += count;
            last.bytes += bytes;
            return;
        }
    }
    m_Copies.push_back(Copy{uint32_t(valueOffset), bytes, first, count, matrices});
}

void BuiltinValueSheet::Refresh(const BuiltinShaderParamValues& builtins)
{
    uint8_t* values = WritableValues();
    for (const Copy& copy : m_Copies)
    {
        const void* source = copy.matrices ? static_cast<const void*>(&builtins.matrices[copy.first]) : static_cast<const void*>(&builtins.vectors[copy.first]);
        memcpy(values + copy.valueOffset, source, copy.bytes);
    }
}
