#include "Runtime/Shaders/ShaderPropertySheet.h"
#include <atomic>
#include <cstring>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
const size_t kElementSize[kShaderPropTypeCount] = {4, 16, 64, sizeof(ShaderTextureValue), 4};

LazyStaticObject<ShaderPropertySheet> s_GlobalProperties(kMemShader, "Shaders", "GlobalShaderProperties", true);

uint64_t NewLayoutStamp()
{
    static std::atomic<uint64_t> s_LastStamp{0};
    return s_LastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}
}

ShaderPropertySheet& GetGlobalShaderProperties()
{
    return s_GlobalProperties.GetOrCreate();
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label)
    : m_Names(label), m_Descriptors(label), m_ValueBuffer(label), m_RangeBegin(), m_LayoutStamp(NewLayoutStamp()),
      m_TextureObjects(label)
{
}

int ShaderPropertySheet::FindPropertyInRange(FastPropertyName name, ShaderPropertyType type) const
{
    for (int i = m_RangeBegin[type]; i < m_RangeBegin[type + 1]; ++i)
        if (m_Names[i] == name)
            return i;
    return -1;
}

int ShaderPropertySheet::AddOrReplace(ShaderPropertyType type, FastPropertyName name, const void* value, size_t elementSize, int count)
{
    const size_t bytes = elementSize * size_t(count);
    int index = FindPropertyInRange(name, type);
    if (index >= 0 && GetArraySize(index) == count)
    {
        memcpy(m_ValueBuffer.data() + (m_Descriptors[index] & kValueOffsetMask), value, bytes);
        return index;
    }
    // A value of another size goes to the end of the buffer; its old bytes stay unused.
    const size_t offset = m_ValueBuffer.size();
    if (offset + bytes > kValueOffsetMask)
    {
        ErrorString("Shader property sheet is full: the value does not fit its 1 MiB buffer");
        return -1;
    }
    memcpy(m_ValueBuffer.grow_uninitialized(bytes), value, bytes);
    const uint32_t descriptor = uint32_t(offset) | (uint32_t(count) << kArraySizeShift);
    if (index >= 0)
    {
        // The value moved and changed size: writers that remember where values sit read afresh.
        m_Descriptors[index] = descriptor;
        m_LayoutStamp = NewLayoutStamp();
        return index;
    }
    index = m_RangeBegin[type + 1];
    m_Names.insert(m_Names.begin() + index, name);
    m_Descriptors.insert(m_Descriptors.begin() + index, descriptor);
    for (int t = type + 1; t <= kShaderPropTypeCount; ++t)
        ++m_RangeBegin[t];
    m_LayoutStamp = NewLayoutStamp();
    return index;
}

bool ShaderPropertySheet::SetArray(ShaderPropertyType type, FastPropertyName name, const float* values, int count)
{
    if (type > kShaderPropMatrix || count < 1 || uint32_t(count) > kArraySizeMask)
    {
        ErrorString("Shader property arrays hold 1 to 1023 floats, vectors or matrices");
        return false;
    }
    return AddOrReplace(type, name, values, kElementSize[type], count) >= 0;
}

int ShaderPropertySheet::SetHinted(ShaderPropertyType type, FastPropertyName name, const float* value, int hint)
{
    if (hint >= m_RangeBegin[type] && hint < m_RangeBegin[type + 1] && m_Names[hint] == name && GetArraySize(hint) == 1)
    {
        // Fixed sizes, so that the copy is a move or two rather than a call.
        unsigned char* to = m_ValueBuffer.data() + (m_Descriptors[hint] & kValueOffsetMask);
        if (type == kShaderPropVector)
            memcpy(to, value, sizeof(Vector4f));
        else
            memcpy(to, value, sizeof(float));
        return hint;
    }
    return AddOrReplace(type, name, value, kElementSize[type], 1);
}

void ShaderPropertySheet::SetBuffer(FastPropertyName name, uint32_t value)
{
    AddOrReplace(kShaderPropBuffer, name, &value, sizeof(value), 1);
}

void ShaderPropertySheet::SetTextureWithID(FastPropertyName name, uint32_t textureID, int dimension, bool multisampled)
{
    const ShaderTextureValue value{textureID, dimension, multisampled ? 1u : 0u};
    AddOrReplace(kShaderPropTexture, name, &value, sizeof(value), 1);
}

const Vector4f* ShaderPropertySheet::FindVector(FastPropertyName name) const
{
    const int index = FindPropertyInRange(name, kShaderPropVector);
    return index >= 0 ? reinterpret_cast<const Vector4f*>(GetValuePtr(index)) : nullptr;
}

bool ShaderPropertySheet::GetFloat(FastPropertyName name, float& out) const
{
    const int index = FindPropertyInRange(name, kShaderPropFloat);
    if (index < 0)
        return false;
    out = *GetValuePtr(index);
    return true;
}

int ShaderPropertySheet::FindTextureObject(FastPropertyName name) const
{
    for (size_t i = 0; i < m_TextureObjects.size(); ++i)
        if (m_TextureObjects[i].name == name)
            return int(i);
    return -1;
}

void ShaderPropertySheet::AddTextureSlot(FastPropertyName name)
{
    m_DeclaredTexturesOnly = true;
    const int index = FindTextureObject(name);
    if (index >= 0)
        m_TextureObjects[size_t(index)].hasSlot = true;
    else
        m_TextureObjects.push_back(TextureObject{name, 0, true});
}

void ShaderPropertySheet::SetTexture(FastPropertyName name, Texture* texture)
{
    SetTextureInstanceID(name, texture != nullptr ? texture->GetInstanceID() : 0);
}

void ShaderPropertySheet::SetTextureInstanceID(FastPropertyName name, int32_t id)
{
    const int index = FindTextureObject(name);
    if (index >= 0)
        m_TextureObjects[size_t(index)].instanceID = id;
    else
        m_TextureObjects.push_back(TextureObject{name, id, !m_DeclaredTexturesOnly});
}

int ShaderPropertySheet::FindTextureValueOffset(FastPropertyName name) const
{
    const int index = FindTextureObject(name);
    return index >= 0 && m_TextureObjects[size_t(index)].hasSlot ? index : -1;
}

bool ShaderPropertySheet::HasTexture(FastPropertyName name) const
{
    return FindTextureObject(name) >= 0;
}

int32_t ShaderPropertySheet::GetTextureInstanceID(FastPropertyName name) const
{
    const int index = FindTextureObject(name);
    return index >= 0 ? m_TextureObjects[size_t(index)].instanceID : 0;
}

void ShaderPropertySheet::SetTextureScaleAndOffset(FastPropertyName scaleOffsetName, const Vector4f& scaleOffset)
{
    SetVector(scaleOffsetName, scaleOffset);
}

Vector4f ShaderPropertySheet::TexelSizeOf(const Texture* texture)
{
    if (texture == nullptr || texture->GetWidth() <= 0 || texture->GetHeight() <= 0)
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const float w = float(texture->GetWidth());
    const float h = float(texture->GetHeight());
    return Vector4f(1.0f / w, 1.0f / h, w, h);
}

void ShaderPropertySheet::SetTextureTexelSize(FastPropertyName texelSizeName, const Texture* texture)
{
    SetVector(texelSizeName, TexelSizeOf(texture));
}
