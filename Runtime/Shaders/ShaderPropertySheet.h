#pragma once
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/DynamicArray.h"

class Texture;

enum ShaderPropertyType
{
    kShaderPropFloat = 0,
    kShaderPropVector = 1,
    kShaderPropMatrix = 2,
    kShaderPropTexture = 3,
    kShaderPropBuffer = 4,
    kShaderPropTypeCount = 5
};

// A texture property's value: the texture id (0 none), its dimension (2 2D, 3 3D, 4 cube, ...)
// and whether it is multisampled.
struct ShaderTextureValue
{
    uint32_t textureID;
    int32_t dimension;
    uint32_t multisampled;
};

// Shader property values by name. Properties of one type occupy one index range, the types in the
// order float, vector, matrix, texture, buffer; each property has a name and a descriptor word
// whose low 20 bits locate its value in the value buffer and bits 20-29 hold its array size (a
// vector is four floats, a matrix sixteen). Beside them the sheet keeps the textures set as objects
// (by instance ID): a sheet made for a shader has a texture slot for each texture the shader
// declares, and a texture set under another name is kept but has no slot (the shader does not
// sample it). Reading does not change the sheet. Not synchronised:
// one writer at a time.
class ShaderPropertySheet
{
public:
    static constexpr uint32_t kValueOffsetMask = 0xFFFFF;
    static constexpr int kArraySizeShift = 20;
    static constexpr uint32_t kArraySizeMask = 0x3FF;

    explicit ShaderPropertySheet(MemLabelId label = kMemShader);

    int GetRangeBegin(ShaderPropertyType type) const { return m_RangeBegin[type]; }
    int GetRangeEnd(ShaderPropertyType type) const { return m_RangeBegin[type + 1]; }
    int GetVectorsBegin() const { return GetRangeBegin(kShaderPropVector); }
    int GetVectorsEnd() const { return GetRangeEnd(kShaderPropVector); }
    FastPropertyName GetName(int propertyIndex) const { return m_Names[propertyIndex]; }
    int GetArraySize(int propertyIndex) const { return int((m_Descriptors[propertyIndex] >> kArraySizeShift) & kArraySizeMask); }
    const float* GetValuePtr(int propertyIndex) const
    {
        return reinterpret_cast<const float*>(m_ValueBuffer.data() + (m_Descriptors[propertyIndex] & kValueOffsetMask));
    }
    const ShaderTextureValue& GetTextureValue(int propertyIndex) const
    {
        return *reinterpret_cast<const ShaderTextureValue*>(m_ValueBuffer.data() + (m_Descriptors[propertyIndex] & kValueOffsetMask));
    }
    uint32_t GetBufferValue(int propertyIndex) const
    {
        return *reinterpret_cast<const uint32_t*>(m_ValueBuffer.data() + (m_Descriptors[propertyIndex] & kValueOffsetMask));
    }
    // The descriptor words and the value buffer themselves, for writers that decode many
    // properties in a row (the layout is the one the class comment gives).
    const uint32_t* GetDescriptorData() const { return m_Descriptors.data(); }
    const uint8_t* GetValueData() const { return m_ValueBuffer.data(); }
    int GetPropertyCount() const { return int(m_Names.size()); }
    // Names the sheet's layout (which name sits at which index, where its value sits in the value
    // buffer and its array size): a sheet gets a fresh stamp whenever it adds a name or gives a
    // property an array of another size, and a copy shares its source's; unique among all sheets.
    // Indices and value offsets found for one stamp stay right for every sheet that carries it.
    uint64_t GetLayoutStamp() const { return m_LayoutStamp; }

    // The property of this name within its type's range, or -1.
    int FindPropertyInRange(FastPropertyName name, ShaderPropertyType type) const;

    // Set the property of this name, adding it when the sheet has none; an array replaces the
    // property with count elements (1 to 1023).
    void SetFloat(FastPropertyName name, float value) { SetArray(kShaderPropFloat, name, &value, 1); }
    void SetVector(FastPropertyName name, const Vector4f& value) { SetArray(kShaderPropVector, name, &value.x, 1); }
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value) { SetArray(kShaderPropMatrix, name, value.GetPtr(), 1); }
    void SetBuffer(FastPropertyName name, uint32_t value);
    void SetTextureWithID(FastPropertyName name, uint32_t textureID, int dimension, bool multisampled = false);
    bool SetArray(ShaderPropertyType type, FastPropertyName name, const float* values, int count);
    // SetFloat and SetVector for writers that set the same properties again and again: hint is
    // the index an earlier call answered (or -1); while the property still sits there the search
    // is skipped. Answers the property's index, or -1 when the value could not be set.
    int SetFloat(FastPropertyName name, float value, int hint) { return SetHinted(kShaderPropFloat, name, &value, hint); }
    int SetVector(FastPropertyName name, const Vector4f& value, int hint) { return SetHinted(kShaderPropVector, name, &value.x, hint); }

    // Null when the sheet has no such vector.
    const Vector4f* FindVector(FastPropertyName name) const;
    // False (out untouched) when the sheet has no such float.
    bool GetFloat(FastPropertyName name, float& out) const;

    // A sheet made for a shader: only the textures declared with AddTextureSlot get slots.
    void SetMadeForShader() { m_DeclaredTexturesOnly = true; }
    void AddTextureSlot(FastPropertyName name);
    void SetTexture(FastPropertyName name, Texture* texture);
    // The same by instance ID (0 none), for a texture that may not be loaded yet.
    void SetTextureInstanceID(FastPropertyName name, int32_t instanceID);
    // The textures set or declared, in the order they were first named.
    int GetTextureObjectCount() const { return int(m_TextureObjects.size()); }
    FastPropertyName GetTextureObjectName(int i) const { return m_TextureObjects[size_t(i)].name; }
    bool TextureObjectHasSlot(int i) const { return m_TextureObjects[size_t(i)].hasSlot; }
    // The texture slot's index, or -1 when the sheet has no slot of that name.
    int FindTextureValueOffset(FastPropertyName name) const;
    bool HasTexture(FastPropertyName name) const;
    // The instance ID of the texture set for the name (0 when none is).
    int32_t GetTextureInstanceID(FastPropertyName name) const;
    // "<name>_ST": scale in x, y and offset in z, w.
    void SetTextureScaleAndOffset(FastPropertyName scaleOffsetName, const Vector4f& scaleOffset);
    // "<name>_TexelSize": (1 / width, 1 / height, width, height) of the texture; zero without one.
    void SetTextureTexelSize(FastPropertyName texelSizeName, const Texture* texture);
    static Vector4f TexelSizeOf(const Texture* texture);

private:
    // type: float or vector.
    int SetHinted(ShaderPropertyType type, FastPropertyName name, const float* value, int hint);
    int AddOrReplace(ShaderPropertyType type, FastPropertyName name, const void* value, size_t elementSize, int count);

    struct TextureObject { FastPropertyName name; int32_t instanceID; bool hasSlot; };
    int FindTextureObject(FastPropertyName name) const;

    dynamic_array<FastPropertyName> m_Names;
    dynamic_array<uint32_t> m_Descriptors;
    dynamic_array<unsigned char, 16> m_ValueBuffer;
    int m_RangeBegin[kShaderPropTypeCount + 1];
    uint64_t m_LayoutStamp;
    dynamic_array<TextureObject> m_TextureObjects;
    bool m_DeclaredTexturesOnly = false;
};

// The sheet of the global shader properties (textures and values every material may read). Made
// on first use; main thread.
ShaderPropertySheet& GetGlobalShaderProperties();
