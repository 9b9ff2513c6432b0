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
    // Loops that write many entries keep the position in a local (a store through a byte
    // pointer would make the compiler reload a member) and hand it back here.
    void MoveTo(uint8_t* at) { m_At = at; }
    // The writing position as an offset in the whole stream.
    size_t Offset() const { return OffsetOf(m_At); }
    size_t OffsetOf(const uint8_t* at) const { return m_Base + size_t(at - m_Begin); }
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

// A value FillValues writes: the sheet property, the header's position, the declared element
// count and the element size; an element size of 0 ends a section.
struct FillEntry
{
    int32_t index;
    uint32_t position;
    uint32_t declared;
    uint32_t element;
};

// A value WriteShaderState writes: where it comes from (0 the material, 1 the global sheet, 2 the
// built-in values or the default), the sheet property, the header word, the declared element
// count, the element size (0 ends a section), the group and the name.
struct WriteEntry
{
    int32_t index;
    uint32_t header;
    uint32_t declared;
    uint32_t element;
    uint8_t source;
    uint8_t type;
    int32_t nameID;
};

void PutWord(uint8_t*& at, uint32_t word)
{
    memcpy(at, &word, 4);
    at += 4;
}
}

// Every parameter's index in the sheet (-1 when the sheet lacks it), in stream order: the main
// values, each constant buffer's members, textures, random-write targets; and the values of the
// sheet that FillValues writes, in the order it writes them.
struct ShaderSheetIndices
{
    uint64_t layoutID = 0;
    uint64_t stamp = 0;
    std::vector<int32_t> indices;
    std::vector<FillEntry> fills;
    // WriteShaderState's values with this list as the material's, for the global sheet layout
    // writesGlobalStamp (0: no global sheet); valid while writesBuilt.
    bool writesBuilt = false;
    uint64_t writesGlobalStamp = 0;
    std::vector<WriteEntry> writes;
};

namespace
{
void FindSheetIndices(const GpuProgramParameters& params, const ShaderPropertySheet& sheet, ShaderSheetIndices& out)
{
    out.indices.clear();
    out.fills.clear();
    out.writesBuilt = false;
    auto section = [&](const std::vector<ValueParam>& list, uint32_t scalars, uint32_t vectors, bool filled) {
        for (size_t p = 0; p < list.size(); ++p)
        {
            const ShaderPropertyType type = GroupType(p, scalars, vectors);
            const int index = sheet.FindPropertyInRange(FastPropertyName(list[p].nameID), type);
            out.indices.push_back(index);
            if (filled && index >= 0)
                out.fills.push_back(FillEntry{index, uint32_t(p & 0xFFFF), uint32_t(std::max(list[p].arraySize, 1)), uint32_t(ElementSize(type))});
        }
        out.fills.push_back(FillEntry{-1, 0, 0, 0});
    };
    section(params.GetValueParams(), params.GetScalarCount(), params.GetVectorCount(), true);
    for (const ConstantBufferParam& cb : params.GetConstantBuffers())
        section(cb.members, cb.scalarCount, cb.vectorCount, cb.kind != 2);
    for (const TextureParam& t : params.GetTextureParams())
        out.indices.push_back(sheet.FindPropertyInRange(FastPropertyName(t.nameID), kShaderPropTexture));
    for (const UAVParam& u : params.GetUAVParams())
        out.indices.push_back(sheet.FindPropertyInRange(FastPropertyName(u.nameID), kShaderPropBuffer));
}

// Per thread, so the read-only parameter sets and sheets stay shareable: a two-way table of
// index lists by (parameter layout, sheet layout).
constexpr size_t kSheetIndexEntries = 64;
thread_local ShaderSheetIndices t_SheetIndices[kSheetIndexEntries];
// Lists of parameter sets changed since their layout: found afresh on every write.
thread_local ShaderSheetIndices t_UncachedIndices[2];

// The values of FillValues, every section with its terminator: the count written is the sheet's
// array size up to the declared one.
uint8_t* FillSections(const std::vector<FillEntry>& fills, const ShaderPropertySheet& sheet, uint8_t* at)
{
    const uint32_t* descriptors = sheet.GetDescriptorData();
    const uint8_t* values = sheet.GetValueData();
    for (const FillEntry& fill : fills)
    {
        if (fill.element == 0)
        {
            PutWord(at, kValuesEnd);
            continue;
        }
        const uint32_t descriptor = descriptors[fill.index];
        const uint32_t available = (descriptor >> ShaderPropertySheet::kArraySizeShift) & ShaderPropertySheet::kArraySizeMask;
        const uint32_t count = std::min(available, fill.declared);
        PutWord(at, (count << 16) | fill.position);
        const uint8_t* from = values + (descriptor & ShaderPropertySheet::kValueOffsetMask);
        // One element, the usual case, is a fixed-size copy kept in registers.
        if (count == 1 && fill.element == 16)
            memcpy(at, from, 16);
        else if (count == 1 && fill.element == 64)
            memcpy(at, from, 64);
        else if (count == 1)
            memcpy(at, from, 4);
        else
            memcpy(at, from, size_t(fill.element) * count);
        at += size_t(fill.element) * count;
    }
    return at;
}

// The binding MakeTextureBinding fills, made in place when the multisample states agree (the
// only case in which it warns is left to it).
inline void PutTextureBinding(uint8_t* at, const ShaderTextureValue& value, const TextureParam& t)
{
    const bool multisampled = t.multisampled != 0;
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

// One sheet of a write as the value loop reads it (null sheet: no indices, never read).
struct SheetView
{
    const int32_t* indices;
    const uint32_t* descriptors;
    const uint8_t* values;

    SheetView(const ShaderPropertySheet* sheet, const ShaderSheetIndices* found)
        : indices(found != nullptr ? found->indices.data() : nullptr), descriptors(sheet != nullptr ? sheet->GetDescriptorData() : nullptr),
          values(sheet != nullptr ? sheet->GetValueData() : nullptr)
    {
    }
    int IndexAt(size_t at) const { return indices != nullptr ? indices[at] : -1; }
    const ShaderTextureValue& Texture(int index) const
    {
        return *reinterpret_cast<const ShaderTextureValue*>(values + (descriptors[index] & ShaderPropertySheet::kValueOffsetMask));
    }
    ShaderValueLookup Value(int index, ShaderValueSource source) const
    {
        const uint32_t descriptor = descriptors[index];
        return {reinterpret_cast<const float*>(values + (descriptor & ShaderPropertySheet::kValueOffsetMask)), index,
                int((descriptor >> ShaderPropertySheet::kArraySizeShift) & ShaderPropertySheet::kArraySizeMask), source};
    }
};

// Material first, then the global sheet, then the built-in values or the default, as the
// lookups by name answer.
inline ShaderValueLookup FindValue(const SheetView& material, const SheetView& global, size_t at, ShaderPropertyType type, int nameID)
{
    const int inMaterial = material.IndexAt(at);
    if (inMaterial >= 0)
        return material.Value(inMaterial, kShaderValueFromMaterial);
    const int inGlobal = global.IndexAt(at);
    if (inGlobal >= 0)
        return global.Value(inGlobal, kShaderValueFromGlobal);
    return Lookup(type, nullptr, nullptr, nameID);
}

// Where each value of WriteShaderState comes from, every section with its terminator, in the
// order written.
void FindWriteEntries(const GpuProgramParameters& params, const int32_t* material, const int32_t* global, std::vector<WriteEntry>& out)
{
    out.clear();
    size_t at = 0;
    auto section = [&](const std::vector<ValueParam>& list, uint32_t scalars, uint32_t vectors, bool written) {
        for (size_t p = 0; written && p < list.size(); ++p)
        {
            const ShaderPropertyType type = GroupType(p, scalars, vectors);
            const int inMaterial = material != nullptr ? material[at + p] : -1;
            const int inGlobal = global != nullptr ? global[at + p] : -1;
            const uint8_t source = inMaterial >= 0 ? 0 : inGlobal >= 0 ? 1 : 2;
            const uint32_t declared = uint32_t(std::max(list[p].arraySize, 1));
            out.push_back(WriteEntry{source == 0 ? inMaterial : inGlobal, (declared << 16) | uint32_t(p & 0xFFFF), declared,
                                     uint32_t(ElementSize(type)), source, uint8_t(type), list[p].nameID});
        }
        out.push_back(WriteEntry{-1, 0, 0, 0, 0, 0, 0});
        at += list.size();
    };
    section(params.GetValueParams(), params.GetScalarCount(), params.GetVectorCount(), true);
    for (const ConstantBufferParam& cb : params.GetConstantBuffers())
        section(cb.members, cb.scalarCount, cb.vectorCount, cb.kind == 0);
}

thread_local std::vector<WriteEntry> t_UncachedWrites;

// The views come by value: copies in registers, where stores through the byte cursor cannot
// make the compiler read them again.
template<bool kPatches>
uint8_t* WriteValues(const std::vector<WriteEntry>& writes, const SheetView material, const SheetView global, uint8_t* at,
                     const StreamWriter& out, uint64_t baseOffset, ShaderPatchList* patches)
{
    for (const WriteEntry& entry : writes)
    {
        if (entry.element == 0)
        {
            PutWord(at, kValuesEnd);
            continue;
        }
        const ShaderValueLookup found = entry.source == 0   ? material.Value(entry.index, kShaderValueFromMaterial)
                                        : entry.source == 1 ? global.Value(entry.index, kShaderValueFromGlobal)
                                                            : Lookup(ShaderPropertyType(entry.type), nullptr, nullptr, entry.nameID);
        const uint32_t declared = entry.declared;
        const uint32_t copied = std::min(declared, uint32_t(std::max(found.count, 0)));
        PutWord(at, entry.header);
        uint8_t* value = at;
        at += size_t(entry.element) * declared;
        if (copied == 1 && declared == 1 && entry.element == 16)
            memcpy(value, found.value, 16);
        else if (copied == 1 && declared == 1 && entry.element == 64)
            memcpy(value, found.value, 64);
        else if (copied == 1 && declared == 1)
            memcpy(value, found.value, 4);
        else
        {
            memcpy(value, found.value, size_t(entry.element) * copied);
            memset(value + size_t(entry.element) * copied, 0, size_t(entry.element) * (declared - copied));
        }
        if (kPatches && found.source != kShaderValueFromMaterial)
        {
            const int group = int(entry.type);  // scalars, vectors, matrices are lists 0-2
            patches->lists[group].push_back(ShaderPatchRecord{baseOffset + out.OffsetOf(value), entry.nameID, found.index, 0,
                                                              uint16_t(found.count), uint16_t(declared)});
            patches->counters[group] += declared;
        }
    }
    return at;
}
}

ShaderSheetIndices& GpuProgramParameters::SheetIndices(const ShaderPropertySheet& sheet, const ShaderSheetIndices* keep) const
{
    if (m_LayoutID == 0)
    {
        ShaderSheetIndices& found = keep == &t_UncachedIndices[0] ? t_UncachedIndices[1] : t_UncachedIndices[0];
        FindSheetIndices(*this, sheet, found);
        return found;
    }
    const uint64_t stamp = sheet.GetLayoutStamp();
    const uint64_t hash = (m_LayoutID * 0x9E3779B97F4A7C15ull) ^ (stamp * 0xC2B2AE3D27D4EB4Full);
    const size_t slot = size_t(hash >> 58) & ~size_t(1);
    ShaderSheetIndices* ways[2] = {&t_SheetIndices[slot], &t_SheetIndices[slot + 1]};
    for (ShaderSheetIndices* way : ways)
        if (way->layoutID == m_LayoutID && way->stamp == stamp)
            return *way;
    // Replace the way the caller does not still hold, else the older-looking second way.
    ShaderSheetIndices* entry = ways[1] == keep ? ways[0] : ways[1];
    if (entry == ways[1] && ways[0]->layoutID == 0)
        entry = ways[0];
    entry->layoutID = m_LayoutID;
    entry->stamp = stamp;
    FindSheetIndices(*this, sheet, *entry);
    return *entry;
}

void GpuProgramParameters::FillValues(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& stream) const
{
    int32_t writeBound = m_ValuesSize;
    int32_t fillBound = m_FillValuesSize;
    if (m_LayoutID == 0)
        ComputeStreamBounds(writeBound, fillBound);
    const ShaderSheetIndices& found = SheetIndices(sheet, nullptr);
    StreamWriter out(stream, size_t(std::max(fillBound, 0)));
    out.MoveTo(FillSections(found.fills, sheet, out.Here()));
    size_t at = m_Values.size();
    for (const ConstantBufferParam& cb : m_ConstantBuffers)
        at += cb.members.size();
    const int32_t* indices = found.indices.data();
    uint8_t* countAt = out.Bytes(4);
    uint32_t textures = 0;
    {
        const SheetView view(&sheet, &found);
        uint8_t* binding = out.Here();
        for (const TextureParam& t : m_Textures)
        {
            const int index = indices[at++];
            if (index < 0)
                continue;
            const ShaderTextureValue& value = view.Texture(index);
            if (value.textureID == 0 || (t.dimension != 1 && t.dimension != value.dimension))
                continue;
            PutTextureBinding(binding, value, t);
            binding += sizeof(TextureBinding);
            ++textures;
        }
        out.MoveTo(binding);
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
    ShaderSheetIndices* inMaterialSheet = material != nullptr ? &SheetIndices(*material, nullptr) : nullptr;
    const ShaderSheetIndices* inGlobalSheet = global != nullptr ? &SheetIndices(*global, inMaterialSheet) : nullptr;
    const SheetView materialView(material, inMaterialSheet);
    const SheetView globalView(global, inGlobalSheet);
    const std::vector<WriteEntry>* writes = &t_UncachedWrites;
    const uint64_t globalStamp = global != nullptr ? global->GetLayoutStamp() : 0;
    if (m_LayoutID != 0 && inMaterialSheet != nullptr)
    {
        ShaderSheetIndices& cached = *inMaterialSheet;
        if (!cached.writesBuilt || cached.writesGlobalStamp != globalStamp)
        {
            FindWriteEntries(*this, materialView.indices, globalView.indices, cached.writes);
            cached.writesBuilt = true;
            cached.writesGlobalStamp = globalStamp;
        }
        writes = &cached.writes;
    }
    else
        FindWriteEntries(*this, materialView.indices, globalView.indices, t_UncachedWrites);
    StreamWriter out(stream, size_t(std::max(writeBound, 0)));
    if (patches != nullptr)
        out.MoveTo(WriteValues<true>(*writes, materialView, globalView, out.Here(), out, baseOffset, patches));
    else
        out.MoveTo(WriteValues<false>(*writes, materialView, globalView, out.Here(), out, baseOffset, patches));
    size_t at = m_Values.size();
    for (const ConstantBufferParam& cb : m_ConstantBuffers)
        at += cb.members.size();
    // The count is always written, so a reader never meets an unset word.
    uint8_t* countAt = out.Bytes(4);
    uint32_t textures = 0;
    bool usedDefault = false;
    // Copies whose address is never taken, so they stay in registers.
    const SheetView materialTextures = materialView;
    const SheetView globalTextures = globalView;
    uint8_t* binding = out.Here();
    for (const TextureParam& t : m_Textures)
    {
        const bool multisampled = t.multisampled != 0;
        auto matches = [&](const ShaderTextureValue& value) { return t.dimension == 1 || value.dimension == t.dimension; };
        ShaderTextureLookup found;
        const int inMaterial = materialTextures.IndexAt(at);
        const int inGlobal = globalTextures.IndexAt(at);
        ++at;
        if (inMaterial >= 0 && matches(materialTextures.Texture(inMaterial)))
            found = {materialTextures.Texture(inMaterial), inMaterial, kShaderValueFromMaterial};
        else if (inGlobal >= 0 && matches(globalTextures.Texture(inGlobal)))
            found = {globalTextures.Texture(inGlobal), inGlobal, kShaderValueFromGlobal};
        else
            found = LookupShaderTexture(nullptr, nullptr, t.nameID, t.dimension, multisampled);
        const uint64_t bindingAt = out.OffsetOf(binding);
        PutTextureBinding(binding, found.value, t);
        binding += sizeof(TextureBinding);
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
    out.MoveTo(binding);
    memcpy(countAt, &textures, 4);
    for (size_t i = 0; i < m_UAVs.size(); ++i)
    {
        const int inMaterial = materialView.IndexAt(at);
        const int inGlobal = globalView.IndexAt(at);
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
