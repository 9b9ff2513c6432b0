#include "Runtime/Shaders/ShaderPropertySheet.h"
#include <cstring>

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label)
    : m_Names(label), m_Offsets(label), m_ValueBuffer(label), m_VectorsBegin(0), m_VectorsEnd(0)
{
}

void ShaderPropertySheet::SetVector(FastPropertyName name, const Vector4f& value)
{
    for (int i = m_VectorsBegin; i < m_VectorsEnd; ++i)
    {
        if (m_Names[i] == name)
        {
            std::memcpy(m_ValueBuffer.data() + (m_Offsets[i] & kValueOffsetMask), &value, sizeof(value));
            return;
        }
    }
    const uint32_t offset = static_cast<uint32_t>(m_ValueBuffer.size());
    std::memcpy(m_ValueBuffer.grow_uninitialized(sizeof(value)), &value, sizeof(value));
    m_Names.push_back(name);
    m_Offsets.push_back(offset);
    m_VectorsEnd = static_cast<int>(m_Names.size());
}
