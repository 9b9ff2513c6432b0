#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include <atomic>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kDimensionCount = 8;
std::atomic<TextureID> s_DefaultTextures[kDimensionCount] = {};

const float kZeroValue[16] = {};

ShaderValueLookup FindValue(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int nameID, ShaderPropertyType type)
{
    const FastPropertyName name(nameID);
    const ShaderPropertySheet* sheets[2] = {material, global};
    for (int s = 0; s < 2; ++s)
    {
        if (sheets[s] == nullptr)
            continue;
        const int index = sheets[s]->FindPropertyInRange(name, type);
        if (index >= 0)
            return {sheets[s]->GetValuePtr(index), index, sheets[s]->GetArraySize(index), ShaderValueSource(s)};
    }
    if (IsGfxDevice() && (type == kShaderPropVector || type == kShaderPropMatrix))
    {
        const BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
        const int index = nameID & ~kBuiltinNameTagMask;
        if (type == kShaderPropVector && (nameID & kBuiltinNameTagMask) == kBuiltinVectorNameTag && index < kBuiltinVectorCount)
        {
            const int count = GetBuiltinVectorCount(index);
            return {&builtins.vectors[index], index, index + count <= kBuiltinVectorCount ? count : 1, kShaderValueFromBuiltin};
        }
        if (type == kShaderPropMatrix && (nameID & kBuiltinNameTagMask) == kBuiltinMatrixNameTag && index < kBuiltinMatrixCount)
        {
            const int count = GetBuiltinMatrixCount(index);
            return {&builtins.matrices[index], index, index + count <= kBuiltinMatrixCount ? count : 1, kShaderValueFromBuiltin};
        }
    }
    return {kZeroValue, -1, 1, kShaderValueDefault};
}
}

ShaderValueLookup LookupShaderFloat(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int nameID)
{
    return FindValue(material, global, nameID, kShaderPropFloat);
}

ShaderValueLookup LookupShaderVector(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int nameID)
{
    return FindValue(material, global, nameID, kShaderPropVector);
}

ShaderValueLookup LookupShaderMatrix(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int nameID)
{
    return FindValue(material, global, nameID, kShaderPropMatrix);
}

namespace
{
Tessik::TextureBinding BoundTexture(uint32_t textureID, int dimension, uint32_t multisampled)
{
    Tessik::TextureBinding binding = Tessik::TextureBinding::MakeEmpty();
    binding.textureID = textureID;
    binding.dimension = dimension;
    binding.multisampled = multisampled;
    return binding;
}
}

ShaderTextureLookup LookupShaderTexture(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int nameID, int dimension,
                                        bool multisampled)
{
    const FastPropertyName name(nameID);
    const ShaderPropertySheet* sheets[2] = {material, global};
    for (int s = 0; s < 2; ++s)
    {
        if (sheets[s] == nullptr)
            continue;
        const int index = sheets[s]->FindPropertyInRange(name, kShaderPropTexture);
        if (index < 0)
            continue;
        const Tessik::TextureBinding& value = sheets[s]->GetTextureBinding(index);
        if (dimension == 1 || value.dimension == dimension)
            return {value, index, ShaderValueSource(s)};
    }
    if ((nameID & kBuiltinNameTagMask) == kBuiltinTextureNameTag && nameID != -1 && IsGfxDevice())
    {
        const int index = nameID & ~kBuiltinNameTagMask;
        if (index < kBuiltinTextureCount)
        {
            const BuiltinTextureSlot& slot = GetGfxDevice().GetBuiltinParamValues().textures[index];
            if (slot.textureID != 0 && (dimension == 1 || slot.dimension == dimension))
                return {BoundTexture(slot.textureID, slot.dimension, 0), index, kShaderValueFromBuiltin};
        }
    }
    const int defaultDimension = dimension == 1 ? 2 : dimension;
    return {BoundTexture(GetDefaultTextureForDimension(defaultDimension), defaultDimension, multisampled ? 1u : 0u), -1,
            kShaderValueDefault};
}

ShaderBufferLookup LookupShaderBuffer(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int nameID)
{
    const FastPropertyName name(nameID);
    const ShaderPropertySheet* sheets[2] = {material, global};
    for (int s = 0; s < 2; ++s)
    {
        if (sheets[s] == nullptr)
            continue;
        const int index = sheets[s]->FindPropertyInRange(name, kShaderPropBuffer);
        if (index >= 0)
            return {sheets[s]->GetBufferValue(index), index, ShaderValueSource(s)};
    }
    return {0, -1, kShaderValueDefault};
}

void MakeTextureBinding(const Tessik::TextureBinding& value, int textureIndex, int samplerIndex, bool multisampled, TextureID& outTexture,
                        TextureBinding& out)
{
    const bool textureMultisampled = value.multisampled != 0;
    if (textureMultisampled != multisampled && value.textureID != 0)
    {
        if (multisampled)
            WarningString("A non-multisampled texture being bound to a multisampled sampler. Disabling in order to avoid undefined behavior. Please enable the bindMS flag on the texture.");
        else
            WarningString("A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid undefined behavior. Please use Texture2DMS in the shader.");
    }
    outTexture = value.textureID != 0 ? value.textureID : GetDefaultTextureForDimension(value.dimension);
    out.textureIndex = textureIndex;
    out.samplerIndex = samplerIndex;
    out.multisampled = textureMultisampled ? 1u : 0u;
    out.textureID = outTexture;
}

TextureID GetDefaultTextureForDimension(int dimension)
{
    return dimension >= 0 && dimension < kDimensionCount ? s_DefaultTextures[dimension].load(std::memory_order_relaxed) : 0;
}

void SetDefaultTextureForDimension(int dimension, TextureID texture)
{
    if (dimension >= 0 && dimension < kDimensionCount)
        s_DefaultTextures[dimension].store(texture, std::memory_order_relaxed);
}
