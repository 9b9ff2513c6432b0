#pragma once
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/DynamicArray.h"

// Shader property values by name. Properties of one kind occupy an index range; each has a name
// and an offset word whose low 20 bits locate its value in the value buffer (a vector is four
// consecutive floats). Reading does not change the sheet. Not synchronised: one writer at a time.
class ShaderPropertySheet
{
public:
    explicit ShaderPropertySheet(MemLabelId label = kMemShader);

    int GetVectorsBegin() const { return m_VectorsBegin; }
    int GetVectorsEnd() const { return m_VectorsEnd; }
    FastPropertyName GetName(int propertyIndex) const { return m_Names[propertyIndex]; }
    const float* GetValuePtr(int propertyIndex) const
    {
        return reinterpret_cast<const float*>(m_ValueBuffer.data() + (m_Offsets[propertyIndex] & kValueOffsetMask));
    }

    // Sets the vector property of this name, adding it when the sheet has none.
    void SetVector(FastPropertyName name, const Vector4f& value);

private:
    static constexpr uint32_t kValueOffsetMask = 0xFFFFF;

    dynamic_array<FastPropertyName> m_Names;
    dynamic_array<uint32_t> m_Offsets;
    dynamic_array<unsigned char, 16> m_ValueBuffer;
    int m_VectorsBegin;
    int m_VectorsEnd;
};
