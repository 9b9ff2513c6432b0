#include <algorithm>
#include <cstddef>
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

// Writes through one pointer into room grown once for the stream's bound; Finish trims the
// stream to what was written.
class StreamWriter
{
public:
    StreamWriter(dynamic_array<uint8_t>& stream, size_t bound) : m_Stream(stream), m_Base(stream.size())
    {
        m_Begin = stream.grow_uninitialized(bound);
        m_At = m_Begin;
    }
    void Word(uint32_t word)
    {
        memcpy(m_At, &word, 4);
        m_At += 4;
    }
    uint8_t* Bytes(size_t count)
    {
        uint8_t* at = m_At;
        m_At += count;
        return at;
    }
    uint8_t* Here() const { return m_At; }
    // The writing position as an offset in the whole stream.
    size_t Offset() const { return m_Base + size_t(m_At - m_Begin); }
    void Finish() { m_Stream.resize_uninitialized(Offset()); }

private:
    dynamic_array<uint8_t>& m_Stream;
    size_t m_Base;
    uint8_t* m_Begin;
    uint8_t* m_At;
};

ShaderPropertyType GroupType(size_t position, uint32_t scalars, uint32_t vectors)
{
    return position < scalars ? kShaderPropFloat : position < size_t(scalars) + vectors ? kShaderPropVector : kShaderPropMatrix;
}

size_t ElementSize(ShaderPropertyType type)
{
    return type == kShaderPropFloat ? 4 : type == kShaderPropVector ? 16 : 64;
}

// Every parameter's index in the sheet (-1 when the sheet lacks it), in stream order: the main
// values, each constant buffer's members, textures, random-write targets.
void FindSheetIndices(const GpuProgramParameters& params, const ShaderPropertySheet& sheet, std::vector<int32_t>& out)
{
    out.clear();
    auto section = [&](const std::vector<ValueParam>& list, uint32_t scalars, uint32_t vectors) {
        for (size_t p = 0; p < list.size(); ++p)
            out.push_back(sheet.FindPropertyInRange(FastPropertyName(list[p].nameID), GroupType(p, scalars, vectors)));
    };
    section(params.GetValueParams(), params.GetScalarCount(), params.GetVectorCount());
    for (const ConstantBufferParam& cb : params.GetConstantBuffers())
        section(cb.members, cb.scalarCount, cb.vectorCount);
    for (const TextureParam& t : params.GetTextureParams())
        out.push_back(sheet.FindPropertyInRange(FastPropertyName(t.nameID), kShaderPropTexture));
    for (const UAVParam& u : params.GetUAVParams())
        out.push_back(sheet.FindPropertyInRange(FastPropertyName(u.nameID), kShaderPropBuffer));
}

// Per thread, so the read-only parameter sets and sheets stay shareable: a two-way table of
// index lists by (parameter layout, sheet layout).
struct SheetIndexEntry
{
    uint64_t layoutID = 0;
    uint64_t stamp = 0;
    std::vector<int32_t> indices;
};
constexpr size_t kSheetIndexEntries = 64;
thread_local SheetIndexEntry t_SheetIndices[kSheetIndexEntries];
// Lists of parameter sets changed since their layout: found afresh on every write.
thread_local std::vector<int32_t> t_UncachedIndices[2];

// Copies count elements of a fixed size; one element, the usual case, is a fixed-size copy the
// compiler keeps in registers.
template<size_t kElement>
inline void CopyElements(uint8_t* out, const void* from, size_t count)
{
    if (count == 1)
        memcpy(out, from, kElement);
    else
        memcpy(out, from, kElement * count);
}

template<size_t kElement>
void FillRange(const std::vector<ValueParam>& params, size_t begin, size_t end, const ShaderPropertySheet& sheet, const int32_t* indices,
               StreamWriter& out)
{
    for (size_t p = begin; p < end; ++p)
    {
        const int index = indices[p];
        if (index < 0)
            continue;
        const uint32_t count = uint32_t(std::min(sheet.GetArraySize(index), std::max(params[p].arraySize, 1)));
        out.Word((count << 16) | uint32_t(p & 0xFFFF));
        CopyElements<kElement>(out.Bytes(kElement * count), sheet.GetValuePtr(index), count);
    }
}

// Scalars, vectors and matrices lie in that order, so each group copies with its own size.
void FillSection(const std::vector<ValueParam>& params, uint32_t scalars, uint32_t vectors, const ShaderPropertySheet& sheet,
                 const int32_t* indices, StreamWriter& out)
{
    const size_t vectorsBegin = std::min(params.size(), size_t(scalars));
    const size_t matricesBegin = std::min(params.size(), size_t(scalars) + vectors);
    FillRange<4>(params, 0, vectorsBegin, sheet, indices, out);
    FillRange<16>(params, vectorsBegin, matricesBegin, sheet, indices, out);
    FillRange<64>(params, matricesBegin, params.size(), sheet, indices, out);
    out.Word(kValuesEnd);
}

// The binding MakeTextureBinding fills, made in place when the multisample states agree (the
// only case in which it warns is left to it).
inline void PutTextureBinding(StreamWriter& out, const ShaderTextureValue& value, const TextureParam& t)
{
    const bool multisampled = t.multisampled != 0;
    uint8_t* at = out.Bytes(sizeof(TextureBinding));
    if ((value.multisampled != 0) != multisampled && value.textureID != 0)
    {
        TextureBinding binding;
        TextureID texture;
        MakeTextureBinding(value, t.index, t.samplerIndex, multisampled, texture, binding);
        memcpy(at, &binding, sizeof(binding));
        return;
    }
    // Field by field: a binding assembled on the stack and copied whole stalls on the reload.
    const uint32_t sampled = value.multisampled != 0 ? 1u : 0u;
    const TextureID texture = value.textureID != 0 ? value.textureID : GetDefaultTextureForDimension(value.dimension);
    memcpy(at + offsetof(TextureBinding, textureIndex), &t.index, 4);
    memcpy(at + offsetof(TextureBinding, samplerIndex), &t.samplerIndex, 4);
    memcpy(at + offsetof(TextureBinding, multisampled), &sampled, 4);
    memcpy(at + offsetof(TextureBinding, textureID), &texture, 4);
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

// The two sheets of a write with the index lists of their names (null for a missing sheet).
struct SheetPair
{
    const ShaderPropertySheet* material;
    const int32_t* materialIndices;
    const ShaderPropertySheet* global;
    const int32_t* globalIndices;
};

// Material first, then the global sheet, then the built-in values or the default, as the
// lookups by name answer.
ShaderValueLookup FindValue(const SheetPair& sheets, size_t at, ShaderPropertyType type, int nameID)
{
    if (sheets.material != nullptr && sheets.materialIndices[at] >= 0)
    {
        const int index = sheets.materialIndices[at];
        return {sheets.material->GetValuePtr(index), index, sheets.material->GetArraySize(index), kShaderValueFromMaterial};
    }
    if (sheets.global != nullptr && sheets.globalIndices[at] >= 0)
    {
        const int index = sheets.globalIndices[at];
        return {sheets.global->GetValuePtr(index), index, sheets.global->GetArraySize(index), kShaderValueFromGlobal};
    }
    return Lookup(type, nullptr, nullptr, nameID);
}

void WriteSection(const std::vector<ValueParam>& params, uint32_t scalars, uint32_t vectors, const SheetPair& sheets, size_t first,
                  StreamWriter& out, uint64_t baseOffset, ShaderPatchList* patches)
{
    for (size_t p = 0; p < params.size(); ++p)
    {
        const ShaderPropertyType type = GroupType(p, scalars, vectors);
        const ShaderValueLookup found = FindValue(sheets, first + p, type, params[p].nameID);
        const uint32_t declared = uint32_t(std::max(params[p].arraySize, 1));
        const uint32_t copied = std::min(declared, uint32_t(std::max(found.count, 0)));
        out.Word((declared << 16) | uint32_t(p & 0xFFFF));
        const size_t element = ElementSize(type);
        const uint64_t valueOffset = out.Offset();
        uint8_t* value = out.Bytes(element * declared);
        if (copied == 1 && declared == 1)
        {
            if (type == kShaderPropFloat)
                memcpy(value, found.value, 4);
            else if (type == kShaderPropVector)
                memcpy(value, found.value, 16);
            else
                memcpy(value, found.value, 64);
        }
        else
        {
            memcpy(value, found.value, element * copied);
            memset(value + element * copied, 0, element * (declared - copied));
        }
        if (patches != nullptr && found.source != kShaderValueFromMaterial)
        {
            const int group = int(type);  // scalars, vectors, matrices are lists 0-2
            patches->lists[group].push_back(
                ShaderPatchRecord{baseOffset + valueOffset, params[p].nameID, found.index, 0, uint16_t(found.count), uint16_t(declared)});
            patches->counters[group] += declared;
        }
    }
    out.Word(kValuesEnd);
}
}

const int32_t* GpuProgramParameters::SheetIndices(const ShaderPropertySheet& sheet, const int32_t* keep) const
{
    if (m_LayoutID == 0)
    {
        std::vector<int32_t>& list = t_UncachedIndices[0].data() == keep && keep != nullptr ? t_UncachedIndices[1] : t_UncachedIndices[0];
        FindSheetIndices(*this, sheet, list);
        return list.data();
    }
    const uint64_t stamp = sheet.GetLayoutStamp();
    const uint64_t hash = (m_LayoutID * 0x9E3779B97F4A7C15ull) ^ (stamp * 0xC2B2AE3D27D4EB4Full);
    const size_t slot = size_t(hash >> 58) & ~size_t(1);
    SheetIndexEntry* ways[2] = {&t_SheetIndices[slot], &t_SheetIndices[slot + 1]};
    for (SheetIndexEntry* way : ways)
        if (way->layoutID == m_LayoutID && way->stamp == stamp)
            return way->indices.data();
    // Replace the way the caller does not still hold, else the older-looking second way.
    SheetIndexEntry* entry = ways[1]->indices.data() == keep && keep != nullptr ? ways[0] : ways[1];
    if (entry == ways[1] && ways[0]->layoutID == 0)
        entry = ways[0];
    entry->layoutID = m_LayoutID;
    entry->stamp = stamp;
    FindSheetIndices(*this, sheet, entry->indices);
    return entry->indices.data();
}

void GpuProgramParameters::FillValues(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& stream) const
{
    int32_t writeBound = m_ValuesSize;
    int32_t fillBound = m_FillValuesSize;
    if (m_LayoutID == 0)
        ComputeStreamBounds(writeBound, fillBound);
    const int32_t* indices = SheetIndices(sheet, nullptr);
    StreamWriter out(stream, size_t(std::max(fillBound, 0)));
    size_t at = 0;
    FillSection(m_Values, m_ScalarCount, m_VectorCount, sheet, indices, out);
    at += m_Values.size();
    for (const ConstantBufferParam& cb : m_ConstantBuffers)
    {
        if (cb.kind == 2)
            out.Word(kValuesEnd);
        else
            FillSection(cb.members, cb.scalarCount, cb.vectorCount, sheet, indices + at, out);
        at += cb.members.size();
    }
    uint8_t* countAt = out.Bytes(4);
    uint32_t textures = 0;
    for (const TextureParam& t : m_Textures)
    {
        const int index = indices[at++];
        if (index < 0)
            continue;
        const ShaderTextureValue& value = sheet.GetTextureValue(index);
        if (value.textureID == 0 || (t.dimension != 1 && t.dimension != value.dimension))
            continue;
        PutTextureBinding(out, value, t);
        ++textures;
    }
    memcpy(countAt, &textures, 4);
    for (size_t i = 0; i < m_UAVs.size(); ++i)
    {
        const int index = indices[at++];
        if (index < 0)
            continue;
        out.Word(uint32_t(i));
        out.Word(sheet.GetBufferValue(index));
    }
    out.Word(kTargetsEnd);
    out.Word(0);
    out.Finish();
}

void GpuProgramParameters::WriteShaderState(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                            dynamic_array<uint8_t>& stream, uint64_t baseOffset, ShaderPatchList* patches,
                                            bool* usesDefaultTexture) const
{
    int32_t writeBound = m_ValuesSize;
    int32_t fillBound = m_FillValuesSize;
    if (m_LayoutID == 0)
        ComputeStreamBounds(writeBound, fillBound);
    SheetPair sheets{material, nullptr, global, nullptr};
    if (material != nullptr)
        sheets.materialIndices = SheetIndices(*material, nullptr);
    if (global != nullptr)
        sheets.globalIndices = SheetIndices(*global, sheets.materialIndices);
    StreamWriter out(stream, size_t(std::max(writeBound, 0)));
    size_t at = 0;
    WriteSection(m_Values, m_ScalarCount, m_VectorCount, sheets, at, out, baseOffset, patches);
    at += m_Values.size();
    for (const ConstantBufferParam& cb : m_ConstantBuffers)
    {
        if (cb.kind != 0)
            out.Word(kValuesEnd);
        else
            WriteSection(cb.members, cb.scalarCount, cb.vectorCount, sheets, at, out, baseOffset, patches);
        at += cb.members.size();
    }
    // The count is always written, so a reader never meets an unset word.
    uint8_t* countAt = out.Bytes(4);
    uint32_t textures = 0;
    bool usedDefault = false;
    for (const TextureParam& t : m_Textures)
    {
        const bool multisampled = t.multisampled != 0;
        auto matches = [&](const ShaderTextureValue& value) { return t.dimension == 1 || value.dimension == t.dimension; };
        ShaderTextureLookup found;
        const int inMaterial = material != nullptr ? sheets.materialIndices[at] : -1;
        const int inGlobal = global != nullptr ? sheets.globalIndices[at] : -1;
        ++at;
        if (inMaterial >= 0 && matches(material->GetTextureValue(inMaterial)))
            found = {material->GetTextureValue(inMaterial), inMaterial, kShaderValueFromMaterial};
        else if (inGlobal >= 0 && matches(global->GetTextureValue(inGlobal)))
            found = {global->GetTextureValue(inGlobal), inGlobal, kShaderValueFromGlobal};
        else
            found = LookupShaderTexture(nullptr, nullptr, t.nameID, t.dimension, multisampled);
        const uint64_t bindingAt = out.Offset();
        PutTextureBinding(out, found.value, t);
        ++textures;
        if (patches == nullptr)
            continue;
        if (found.source == kShaderValueFromGlobal || found.source == kShaderValueFromBuiltin)
        {
            const int32_t name = found.source == kShaderValueFromBuiltin ? (found.index | kBuiltinTextureNameTag) : t.nameID;
            patches->lists[ShaderPatchList::kTextures].push_back(ShaderPatchRecord{
                baseOffset + bindingAt, name, found.index, (uint64_t(uint32_t(t.samplerIndex)) << 32) | uint32_t(t.index), 1, 1});
            ++patches->counters[ShaderPatchList::kTextures];
        }
        else if (found.source == kShaderValueDefault)
            usedDefault = true;
    }
    memcpy(countAt, &textures, 4);
    for (size_t i = 0; i < m_UAVs.size(); ++i)
    {
        const int inMaterial = material != nullptr ? sheets.materialIndices[at] : -1;
        const int inGlobal = global != nullptr ? sheets.globalIndices[at] : -1;
        ++at;
        ShaderBufferLookup found;
        if (inMaterial >= 0)
            found = {material->GetBufferValue(inMaterial), inMaterial, kShaderValueFromMaterial};
        else if (inGlobal >= 0)
            found = {global->GetBufferValue(inGlobal), inGlobal, kShaderValueFromGlobal};
        else
            found = LookupShaderBuffer(nullptr, nullptr, m_UAVs[i].nameID);
        out.Word(uint32_t(i));
        const uint64_t valueAt = out.Offset();
        out.Word(found.value);
        if (patches != nullptr && found.source != kShaderValueFromMaterial)
        {
            patches->lists[ShaderPatchList::kTargets].push_back(ShaderPatchRecord{baseOffset + valueAt, m_UAVs[i].nameID, found.index, 0, 1, 1});
            ++patches->counters[ShaderPatchList::kTargets];
        }
    }
    out.Word(kTargetsEnd);
    out.Word(uint32_t(m_Samplers.size()));
    if (!m_Samplers.empty())
        memcpy(out.Bytes(m_Samplers.size() * 8), m_Samplers.data(), m_Samplers.size() * 8);
    out.Finish();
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
