#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"

// The value stream: the main values, one section per constant buffer, textures, buffers and
// random-write targets, samplers. A value entry is a header word (element count << 16 | the
// parameter's position) and its elements; every section ends in a terminator or starts with a
// count, so the device reads it without name lookups.

namespace
{
constexpr uint32_t kValuesEnd = 0xFFFF;
constexpr uint32_t kTargetsEnd = 0xFFFFFFFFu;

inline void PutWord(dynamic_array<uint8_t>& stream, uint32_t word)
{
    memcpy(stream.grow_uninitialized(4), &word, 4);
}

ShaderPropertyType GroupType(size_t position, uint32_t scalars, uint32_t vectors)
{
    return position < scalars ? kShaderPropFloat : position < size_t(scalars) + vectors ? kShaderPropVector : kShaderPropMatrix;
}

size_t ElementSize(ShaderPropertyType type)
{
    return type == kShaderPropFloat ? 4 : type == kShaderPropVector ? 16 : 64;
}

void FillSection(const std::vector<ValueParam>& params, uint32_t scalars, uint32_t vectors, const ShaderPropertySheet& sheet,
                 dynamic_array<uint8_t>& stream)
{
    for (size_t p = 0; p < params.size(); ++p)
    {
        const ShaderPropertyType type = GroupType(p, scalars, vectors);
        const int index = sheet.FindPropertyInRange(FastPropertyName(params[p].nameID), type);
        if (index < 0)
            continue;
        const uint32_t count = uint32_t(std::min(sheet.GetArraySize(index), std::max(params[p].arraySize, 1)));
        PutWord(stream, (count << 16) | uint32_t(p & 0xFFFF));
        const size_t bytes = ElementSize(type) * count;
        memcpy(stream.grow_uninitialized(bytes), sheet.GetValuePtr(index), bytes);
    }
    PutWord(stream, kValuesEnd);
}

ShaderValueLookup Lookup(ShaderPropertyType type, const ShaderPropertySheet* material, const ShaderPropertySheet* global, int nameID)
{
    switch (type)
    {
        case kShaderPropFloat:
            return LookupShaderFloat(material, global, nameID);
        case kShaderPropVector:
            return LookupShaderVector(material, global, nameID);
        default:
            return LookupShaderMatrix(material, global, nameID);
    }
}

void WriteSection(const std::vector<ValueParam>& params, uint32_t scalars, uint32_t vectors, const ShaderPropertySheet* material,
                  const ShaderPropertySheet* global, dynamic_array<uint8_t>& stream, uint64_t baseOffset, ShaderPatchList* patches)
{
    for (size_t p = 0; p < params.size(); ++p)
    {
        const ShaderPropertyType type = GroupType(p, scalars, vectors);
        const ShaderValueLookup found = Lookup(type, material, global, params[p].nameID);
        const uint32_t declared = uint32_t(std::max(params[p].arraySize, 1));
        const uint32_t copied = std::min(declared, uint32_t(std::max(found.count, 0)));
        PutWord(stream, (declared << 16) | uint32_t(p & 0xFFFF));
        const size_t element = ElementSize(type);
        const uint64_t valueOffset = stream.size();
        uint8_t* out = stream.grow_uninitialized(element * declared);
        memcpy(out, found.value, element * copied);
        memset(out + element * copied, 0, element * (declared - copied));
        if (patches != nullptr && found.source != kShaderValueFromMaterial)
        {
            const int group = int(type);  // scalars, vectors, matrices are lists 0-2
            patches->lists[group].push_back(
                ShaderPatchRecord{baseOffset + valueOffset, params[p].nameID, found.index, 0, uint16_t(found.count), uint16_t(declared)});
            patches->counters[group] += declared;
        }
    }
    PutWord(stream, kValuesEnd);
}
}

void GpuProgramParameters::FillValues(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& stream) const
{
    FillSection(m_Values, m_ScalarCount, m_VectorCount, sheet, stream);
    for (const ConstantBufferParam& cb : m_ConstantBuffers)
    {
        if (cb.kind == 2)
            PutWord(stream, kValuesEnd);
        else
            FillSection(cb.members, cb.scalarCount, cb.vectorCount, sheet, stream);
    }
    const size_t countAt = stream.size();
    PutWord(stream, 0);
    uint32_t textures = 0;
    for (const TextureParam& t : m_Textures)
    {
        const int index = sheet.FindPropertyInRange(FastPropertyName(t.nameID), kShaderPropTexture);
        if (index < 0)
            continue;
        const ShaderTextureValue& value = sheet.GetTextureValue(index);
        if (value.textureID == 0 || (t.dimension != 1 && t.dimension != value.dimension))
            continue;
        TextureBinding binding;
        TextureID texture;
        MakeTextureBinding(value, t.index, t.samplerIndex, t.multisampled != 0, texture, binding);
        memcpy(stream.grow_uninitialized(sizeof(binding)), &binding, sizeof(binding));
        ++textures;
    }
    memcpy(stream.data() + countAt, &textures, 4);
    for (size_t i = 0; i < m_UAVs.size(); ++i)
    {
        const int index = sheet.FindPropertyInRange(FastPropertyName(m_UAVs[i].nameID), kShaderPropBuffer);
        if (index < 0)
            continue;
        PutWord(stream, uint32_t(i));
        PutWord(stream, sheet.GetBufferValue(index));
    }
    PutWord(stream, kTargetsEnd);
    PutWord(stream, 0);
}

void GpuProgramParameters::WriteShaderState(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                            dynamic_array<uint8_t>& stream, uint64_t baseOffset, ShaderPatchList* patches,
                                            bool* usesDefaultTexture) const
{
    stream.reserve(stream.size() + size_t(std::max(m_ValuesSize, 0)));
    WriteSection(m_Values, m_ScalarCount, m_VectorCount, material, global, stream, baseOffset, patches);
    for (const ConstantBufferParam& cb : m_ConstantBuffers)
    {
        if (cb.kind != 0)
            PutWord(stream, kValuesEnd);
        else
            WriteSection(cb.members, cb.scalarCount, cb.vectorCount, material, global, stream, baseOffset, patches);
    }
    // The count is always written, so a reader never meets an unset word.
    const size_t countAt = stream.size();
    PutWord(stream, 0);
    uint32_t textures = 0;
    bool usedDefault = false;
    for (const TextureParam& t : m_Textures)
    {
        const ShaderTextureLookup found = LookupShaderTexture(material, global, t.nameID, t.dimension, t.multisampled != 0);
        TextureBinding binding;
        TextureID texture;
        MakeTextureBinding(found.value, t.index, t.samplerIndex, t.multisampled != 0, texture, binding);
        const uint64_t at = stream.size();
        memcpy(stream.grow_uninitialized(sizeof(binding)), &binding, sizeof(binding));
        ++textures;
        if (patches == nullptr)
            continue;
        if (found.source == kShaderValueFromGlobal || found.source == kShaderValueFromBuiltin)
        {
            const int32_t name = found.source == kShaderValueFromBuiltin ? (found.index | kBuiltinTextureNameTag) : t.nameID;
            patches->lists[ShaderPatchList::kTextures].push_back(
                ShaderPatchRecord{baseOffset + at, name, found.index, (uint64_t(uint32_t(t.samplerIndex)) << 32) | uint32_t(t.index), 1, 1});
            ++patches->counters[ShaderPatchList::kTextures];
        }
        else if (found.source == kShaderValueDefault)
            usedDefault = true;
    }
    memcpy(stream.data() + countAt, &textures, 4);
    for (size_t i = 0; i < m_UAVs.size(); ++i)
    {
        const ShaderBufferLookup found = LookupShaderBuffer(material, global, m_UAVs[i].nameID);
        PutWord(stream, uint32_t(i));
        const uint64_t at = stream.size();
        PutWord(stream, found.value);
        if (patches != nullptr && found.source != kShaderValueFromMaterial)
        {
            patches->lists[ShaderPatchList::kTargets].push_back(ShaderPatchRecord{baseOffset + at, m_UAVs[i].nameID, found.index, 0, 1, 1});
            ++patches->counters[ShaderPatchList::kTargets];
        }
    }
    PutWord(stream, kTargetsEnd);
    PutWord(stream, uint32_t(m_Samplers.size()));
    if (!m_Samplers.empty())
        memcpy(stream.grow_uninitialized(m_Samplers.size() * 8), m_Samplers.data(), m_Samplers.size() * 8);
    if (usesDefaultTexture != nullptr)
        *usesDefaultTexture = usedDefault;
}

const uint8_t* ApplyTextureBindings(const uint8_t* position, GfxDevice& device, ShaderType stage)
{
    uint32_t count;
    memcpy(&count, position, 4);
    position += 4;
    if (count != 0)
    {
        // The entries are copied out: the stream gives no alignment guarantee.
        dynamic_array<TextureBinding> bindings(count, TextureBinding{}, kMemTempAlloc);
        memcpy(bindings.data(), position, count * sizeof(TextureBinding));
        device.SetTextures(stage, int(count), bindings.data());
    }
    return position + count * sizeof(TextureBinding);
}

const uint8_t* ApplySamplerBindings(const uint8_t* position, GfxDevice& device, ShaderType stage)
{
    uint32_t count;
    memcpy(&count, position, 4);
    position += 4;
    if (count != 0)
    {
        dynamic_array<uint64_t> samplers(count, 0, kMemTempAlloc);
        memcpy(samplers.data(), position, count * 8);
        device.SetSamplerBindings(stage, int(count), samplers.data());
    }
    return position + count * 8;
}
