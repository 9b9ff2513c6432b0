#include "Runtime/Shaders/ShaderPropertySheet.h"
#include <cstring>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Graphics/Texture.h"

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label)
    : m_Names(label), m_Offsets(label), m_ValueBuffer(label), m_VectorsBegin(0), m_VectorsEnd(0), m_Floats(label),
      m_Textures(label), m_Arrays(label), m_ArrayValues(label), m_DeclaredTexturesOnly(false)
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

const Vector4f* ShaderPropertySheet::FindVector(FastPropertyName name) const
{
    for (int i = m_VectorsBegin; i < m_VectorsEnd; ++i)
        if (m_Names[i] == name)
            return reinterpret_cast<const Vector4f*>(GetValuePtr(i));
    return nullptr;
}

void ShaderPropertySheet::SetFloat(FastPropertyName name, float value)
{
    for (FloatValue& entry : m_Floats)
        if (entry.name == name)
        {
            entry.value = value;
            return;
        }
    m_Floats.push_back(FloatValue{name, value});
}

bool ShaderPropertySheet::GetFloat(FastPropertyName name, float& out) const
{
    for (const FloatValue& entry : m_Floats)
        if (entry.name == name)
        {
            out = entry.value;
            return true;
        }
    return false;
}

int ShaderPropertySheet::FindTexture(FastPropertyName name) const
{
    for (size_t i = 0; i < m_Textures.size(); ++i)
        if (m_Textures[i].name == name)
            return int(i);
    return -1;
}

void ShaderPropertySheet::AddTextureSlot(FastPropertyName name)
{
    m_DeclaredTexturesOnly = true;
    const int index = FindTexture(name);
    if (index >= 0)
        m_Textures[size_t(index)].hasSlot = true;
    else
        m_Textures.push_back(TextureValue{name, 0, true});
}

void ShaderPropertySheet::SetTexture(FastPropertyName name, Texture* texture)
{
    const int32_t id = texture != nullptr ? texture->GetInstanceID() : 0;
    const int index = FindTexture(name);
    if (index >= 0)
        m_Textures[size_t(index)].instanceID = id;
    else
        m_Textures.push_back(TextureValue{name, id, !m_DeclaredTexturesOnly});
}

int ShaderPropertySheet::FindTextureValueOffset(FastPropertyName name) const
{
    const int index = FindTexture(name);
    return index >= 0 && m_Textures[size_t(index)].hasSlot ? index : -1;
}

bool ShaderPropertySheet::HasTexture(FastPropertyName name) const
{
    return FindTexture(name) >= 0;
}

int32_t ShaderPropertySheet::GetTextureInstanceID(FastPropertyName name) const
{
    const int index = FindTexture(name);
    return index >= 0 ? m_Textures[size_t(index)].instanceID : 0;
}

void ShaderPropertySheet::SetTextureScaleAndOffset(FastPropertyName scaleOffsetName, const Vector4f& scaleOffset)
{
    SetVector(scaleOffsetName, scaleOffset);
}

void ShaderPropertySheet::SetTextureTexelSize(FastPropertyName texelSizeName, const Texture* texture)
{
    Vector4f size(0.0f, 0.0f, 0.0f, 0.0f);
    if (texture != nullptr && texture->GetWidth() > 0 && texture->GetHeight() > 0)
    {
        const float w = float(texture->GetWidth());
        const float h = float(texture->GetHeight());
        size = Vector4f(1.0f / w, 1.0f / h, w, h);
    }
    SetVector(texelSizeName, size);
}

void ShaderPropertySheet::SetArray(FastPropertyName name, const Vector4f* values, int count)
{
    if (count < 0)
        count = 0;
    for (ArrayValue& entry : m_Arrays)
        if (entry.name == name)
        {
            // Arrays keep their first length: a shorter write fills the front, a longer one is cut.
            const int n = count < entry.count ? count : entry.count;
            for (int i = 0; i < n; ++i)
                m_ArrayValues[size_t(entry.first + i)] = values[i];
            return;
        }
    const int32_t first = int32_t(m_ArrayValues.size());
    for (int i = 0; i < count; ++i)
        m_ArrayValues.push_back(values[i]);
    m_Arrays.push_back(ArrayValue{name, first, count});
}

const Vector4f* ShaderPropertySheet::GetArray(FastPropertyName name, int& count) const
{
    for (const ArrayValue& entry : m_Arrays)
        if (entry.name == name)
        {
            count = entry.count;
            return entry.count > 0 ? &m_ArrayValues[size_t(entry.first)] : nullptr;
        }
    count = 0;
    return nullptr;
}

namespace
{
LazyStaticObject<ShaderPropertySheet> s_GlobalSheet(kMemShader, "Shaders", "GlobalProperties", false);
}

ShaderPropertySheet& GetGlobalShaderPropertySheet()
{
    return s_GlobalSheet.GetOrCreate();
}
