#pragma once
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/DynamicArray.h"

class Texture;

// Shader property values by name. Properties of one kind occupy an index range; each has a name
// and an offset word whose low 20 bits locate its value in the value buffer (a vector is four
// consecutive floats). Floats, textures and float4 arrays are kept beside the vectors, one entry
// per name. A sheet made for a shader has a texture slot for each texture the shader declares: a
// texture set under another name is kept but has no slot (the shader does not sample it). Reading
// does not change the sheet. Not synchronised: one writer at a time.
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
    // Null when the sheet has no such vector.
    const Vector4f* FindVector(FastPropertyName name) const;

    void SetFloat(FastPropertyName name, float value);
    // False (out untouched) when the sheet has no such float.
    bool GetFloat(FastPropertyName name, float& out) const;

    // A sheet made for a shader: only the textures declared with AddTextureSlot get slots.
    void SetMadeForShader() { m_DeclaredTexturesOnly = true; }
    void AddTextureSlot(FastPropertyName name);
    void SetTexture(FastPropertyName name, Texture* texture);
    // The texture slot's index, or -1 when the sheet has no slot of that name.
    int FindTextureValueOffset(FastPropertyName name) const;
    bool HasTexture(FastPropertyName name) const;
    // The instance ID of the texture set for the name (0 when none is).
    int32_t GetTextureInstanceID(FastPropertyName name) const;
    // "<name>_ST": scale in x, y and offset in z, w.
    void SetTextureScaleAndOffset(FastPropertyName scaleOffsetName, const Vector4f& scaleOffset);
    // "<name>_TexelSize": (1 / width, 1 / height, width, height) of the texture; zero without one.
    void SetTextureTexelSize(FastPropertyName texelSizeName, const Texture* texture);

    void SetArray(FastPropertyName name, const Vector4f* values, int count);
    // Null (count 0) when the sheet has no such array.
    const Vector4f* GetArray(FastPropertyName name, int& count) const;

private:
    static constexpr uint32_t kValueOffsetMask = 0xFFFFF;

    struct FloatValue { FastPropertyName name; float value; };
    struct TextureValue { FastPropertyName name; int32_t instanceID; bool hasSlot; };
    int FindTexture(FastPropertyName name) const;
    struct ArrayValue { FastPropertyName name; int32_t first; int32_t count; };

    dynamic_array<FastPropertyName> m_Names;
    dynamic_array<uint32_t> m_Offsets;
    dynamic_array<unsigned char, 16> m_ValueBuffer;
    int m_VectorsBegin;
    int m_VectorsEnd;
    dynamic_array<FloatValue> m_Floats;
    dynamic_array<TextureValue> m_Textures;
    dynamic_array<ArrayValue> m_Arrays;
    dynamic_array<Vector4f> m_ArrayValues;
    bool m_DeclaredTexturesOnly;
};

// The values every draw sees unless its own sheet sets them. Made on first use, destroyed by the
// runtime's cleanup. Main thread.
ShaderPropertySheet& GetGlobalShaderPropertySheet();
