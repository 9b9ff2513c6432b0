#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/GfxDevice/DefaultTextureTables.h"
#include "Runtime/GfxDevice/DisplayListPatches.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ProgramValueRecord.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"

// The value stream: the main values, one section per constant buffer, textures, buffers and
// random-write targets, samplers. A value entry is a header word (element count << 16 | the
// parameter's position) and its elements; every section ends in a terminator or starts with a
// count, so the device reads it without name lookups.

namespace
{
constexpr uint32_t kValuesEnd = 0xFFFF;
constexpr uint32_t kTargetsEnd = 0xFFFFFFFFu;

// Room grown once for the stream's bound, written through a local position (a store through a
// byte pointer would make the compiler reload a member); Finish trims the stream to what was
// written when that is less than the bound.
class StreamWriter
{
public:
    StreamWriter(dynamic_array<uint8_t>& stream, size_t bound) : m_Stream(stream), m_Base(stream.size()), m_Bound(bound)
    {
        m_Begin = stream.grow_uninitialized(bound);
    }
    uint8_t* Begin() const { return m_Begin; }
    // A writing position as an offset in the whole stream.
    size_t OffsetOf(const uint8_t* at) const { return m_Base + size_t(at - m_Begin); }
    void Finish(const uint8_t* end)
    {
        if (end != m_Begin + m_Bound)
            m_Stream.resize_uninitialized(OffsetOf(end));
    }

private:
    dynamic_array<uint8_t>& m_Stream;
    size_t m_Base;
    size_t m_Bound;
    uint8_t* m_Begin;
};

ShaderPropertyType GroupType(size_t position, uint32_t scalars, uint32_t vectors)
{
    return position < scalars ? kShaderPropFloat : position < size_t(scalars) + vectors ? kShaderPropVector : kShaderPropMatrix;
}

size_t ElementSize(ShaderPropertyType type)
{
    return type == kShaderPropFloat ? 4 : type == kShaderPropVector ? 16 : 64;
}

// One value entry of a writer, or a section's terminator: the header word, then written bytes,
// the first copied of them from the source's value buffer at byte from, the rest zeros. Sources:
// 0 the material (FillValues: its sheet), 1 the global sheet, 2 the built-in values or the default,
// looked up on every write (from, copied unused). A sheet's layout stamp also covers where each
// value sits and its element count, so an entry holds while the stamps it was made for do. A
// terminator is the header kValuesEnd with nothing written. copy says how the bytes are made, the
// whole vector and matrix being the usual cases; count and index (the sheet's element count and
// property) go to the patch records. single marks a main-list value of one element copied whole
// from a sheet or the built-in table (source 2, from its offset there), which a device keeping the
// values may take in place.
struct ValueOp
{
    uint32_t header;
    uint32_t from;
    uint32_t copied;
    uint32_t written;
    uint8_t source;
    uint8_t type;
    uint8_t copy;
    uint8_t single;
    uint16_t count;
    int32_t index;
    int32_t nameID;
};

constexpr uint8_t kFromMaterial = 0;
constexpr uint8_t kFromGlobal = 1;
constexpr uint8_t kLookedUp = 2;

enum ValueCopy : uint8_t
{
    kCopyVector,    // 16 bytes
    kCopyMatrix,    // 64 bytes
    kCopyBytes,     // copied bytes, then zeros up to written
    kCopyNothing,   // a terminator
    kCopyLookedUp,  // source 2
    kCopyBuiltin,   // source 2, a built-in vector or matrix: index and count found with the plan
    // Only in the list a write beside the material goes through (no patch records): a built-in
    // whose declared elements the table holds whole, one vector, one matrix or an array.
    kCopyBuiltinVector,
    kCopyBuiltinMatrix,
    kCopyBuiltinWhole,
};

ValueOp MakeValueOp(uint32_t header, uint32_t from, uint32_t copied, uint32_t written, uint8_t source, ShaderPropertyType type,
                    uint32_t count, int32_t index, int32_t nameID)
{
    const uint8_t copy = source == kLookedUp                     ? kCopyLookedUp
                         : written == 0                          ? kCopyNothing
                         : copied == written && written == 16 ? kCopyVector
                         : copied == written && written == 64 ? kCopyMatrix
                                                                 : kCopyBytes;
    return ValueOp{header, from, copied, written, source, uint8_t(type), copy, 0, uint16_t(count), index, nameID};
}

void PutWord(uint8_t*& at, uint32_t word)
{
    memcpy(at, &word, 4);
    at += 4;
}

// Where a texture or random-write target of the parameters comes from: the parameter's position
// in its list, then per sheet the property (-1 none) and its value's byte offset. A texture's op
// also carries what the common write needs of its parameter (unit and sampler as the binding
// holds them, the dimension asked for, the sampler's kind), so that it reads no parameter.
struct BindingOp
{
    uint32_t param;
    int32_t materialIndex;
    uint32_t materialFrom;
    int32_t globalIndex;
    uint32_t globalFrom;
    int32_t dimension;
    uint64_t units;
    uint32_t multisampled;
};

// A value a device's value record takes in place: from source (0 the material, 1 the global sheet, 2 the
// device's built-in table) at byte from, words words into the record at word slot, for its entry.
struct RecordStore
{
    uint32_t from;
    uint32_t slot;
    uint32_t entry;
    uint8_t source;
    uint8_t words;
};

// A write for a device keeping the values: the stores, one vector, one matrix, one scalar and the
// rest apart so that the common ones are fixed-size compares, the value entries the stream still
// carries, in their order, and the bytes the stream then takes.
struct RecordWrite
{
    std::vector<RecordStore> vectors;
    std::vector<RecordStore> matrices;
    std::vector<RecordStore> scalars;
    std::vector<RecordStore> others;
    std::vector<ValueOp> rest;
    size_t bound = 0;
};
}

// What one writer does for a (parameter layout, sheet layouts): its value entries, textures and
// random-write targets in the order written, and the most bytes it writes. besideMaterial holds
// the value entries a write beside the material makes (those not taken from the material), the
// built-ins among them that the device's table holds whole marked for a plain copy. record is the
// whole write (0) and the write beside the material (1) for a device recording the values in a
// record of recordWords words.
struct StreamPlan
{
    std::vector<ValueOp> values;
    std::vector<ValueOp> besideMaterial;
    RecordWrite record[2];
    size_t recordWords = 0;
    std::vector<BindingOp> textures;
    std::vector<BindingOp> targets;
    size_t bound = 0;
};

namespace
{
// The plan's bytes up to the end of its targets' terminator: the value entries, the texture count
// and bindings, the targets and their terminator.
size_t PlanBytes(const StreamPlan& plan)
{
    size_t bytes = 0;
    for (const ValueOp& op : plan.values)
        bytes += 4 + size_t(op.written);
    return bytes + 4 + plan.textures.size() * sizeof(TextureBinding) + plan.targets.size() * 8 + 4;
}
}

// Every parameter's index in the sheet (-1 when the sheet lacks it), in stream order: the main
// values, each constant buffer's members, textures, random-write targets; and FillValues' plan
// for the sheet. The table keeps the keys apart (SheetIndexKeys).
struct ShaderSheetIndices
{
    // FillValues' main-list entries read in place, valid when mainOnly (nothing else is filled).
    std::vector<SheetFillValue> mainFill;
    bool mainOnly = false;
    std::vector<int32_t> indices;
    StreamPlan fills;
    // WriteShaderState's plan with this sheet as the material, for the global sheet layout
    // writesGlobalStamp (0: no global sheet); valid while writesBuilt.
    bool writesBuilt = false;
    uint64_t writesGlobalStamp = 0;
    StreamPlan writes;
};

namespace
{
ValueOp Terminator()
{
    return MakeValueOp(kValuesEnd, 0, 0, 0, kFromMaterial, kShaderPropFloat, 0, -1, 0);
}

uint32_t ValueOffset(const ShaderPropertySheet& sheet, int index)
{
    return sheet.GetDescriptorData()[index] & ShaderPropertySheet::kValueOffsetMask;
}

// The entry of a value the sheet holds at index: the sheet's elements up to declared copied, and
// either declared elements written (the rest zeros) or only those copied.
ValueOp SheetValue(const ShaderPropertySheet& sheet, int index, uint8_t source, ShaderPropertyType type, size_t position,
                   uint32_t declared, bool writeDeclared, int32_t nameID)
{
    const uint32_t descriptor = sheet.GetDescriptorData()[index];
    const uint32_t available = (descriptor >> ShaderPropertySheet::kArraySizeShift) & ShaderPropertySheet::kArraySizeMask;
    const uint32_t copied = std::min(available, declared);
    const uint32_t written = writeDeclared ? declared : copied;
    const uint32_t element = uint32_t(ElementSize(type));
    return MakeValueOp((written << 16) | uint32_t(position & 0xFFFF), descriptor & ShaderPropertySheet::kValueOffsetMask, element * copied,
                       element * written, source, type, available, index, nameID);
}

size_t BindingsStart(const GpuProgramParameters& params)
{
    size_t at = params.GetValueParams().size();
    for (const ConstantBufferParam& cb : params.GetConstantBuffers())
        at += cb.members.size();
    return at;
}

// The textures (given textures, their parameters) and targets of a plan: with includeAbsent,
// every parameter; else only those the material has.
void FindBindings(size_t count, size_t& at, const ShaderPropertySheet* materialSheet, const int32_t* material,
                  const ShaderPropertySheet* globalSheet, const int32_t* global, bool includeAbsent, const TextureParam* textures,
                  std::vector<BindingOp>& out)
{
    out.clear();
    for (size_t i = 0; i < count; ++i, ++at)
    {
        const int inMaterial = material != nullptr ? material[at] : -1;
        const int inGlobal = global != nullptr ? global[at] : -1;
        if (inMaterial < 0 && !includeAbsent)
            continue;
        BindingOp op{uint32_t(i), inMaterial, inMaterial >= 0 ? ValueOffset(*materialSheet, inMaterial) : 0, inGlobal,
                     inGlobal >= 0 ? ValueOffset(*globalSheet, inGlobal) : 0, 0, 0, 0};
        if (textures != nullptr)
        {
            const TextureParam& t = textures[i];
            op.dimension = t.dimension;
            op.units = uint64_t(uint32_t(t.index)) | (uint64_t(uint32_t(t.samplerIndex)) << 32);
            op.multisampled = t.multisampled != 0 ? 1u : 0u;
        }
        out.push_back(op);
    }
}

void FindSheetIndices(const GpuProgramParameters& params, const ShaderPropertySheet& sheet, ShaderSheetIndices& out)
{
    out.indices.clear();
    out.fills.values.clear();
    out.writesBuilt = false;
    auto section = [&](const std::vector<ValueParam>& list, uint32_t scalars, uint32_t vectors, bool filled) {
        for (size_t p = 0; p < list.size(); ++p)
        {
            const ShaderPropertyType type = GroupType(p, scalars, vectors);
            const int index = sheet.FindPropertyInRange(FastPropertyName(list[p].nameID), type);
            out.indices.push_back(index);
            if (filled && index >= 0)
                out.fills.values.push_back(
                    SheetValue(sheet, index, kFromMaterial, type, p, uint32_t(std::max(list[p].arraySize, 1)), false, list[p].nameID));
        }
        out.fills.values.push_back(Terminator());
    };
    section(params.GetValueParams(), params.GetScalarCount(), params.GetVectorCount(), true);
    for (const ConstantBufferParam& cb : params.GetConstantBuffers())
        section(cb.members, cb.scalarCount, cb.vectorCount, cb.kind != 2);
    for (const TextureParam& t : params.GetTextureParams())
        out.indices.push_back(sheet.FindPropertyInRange(FastPropertyName(t.nameID), kShaderPropTexture));
    for (const UAVParam& u : params.GetUAVParams())
        out.indices.push_back(sheet.FindPropertyInRange(FastPropertyName(u.nameID), kShaderPropBuffer));
    size_t at = BindingsStart(params);
    FindBindings(params.GetTextureParams().size(), at, &sheet, out.indices.data(), nullptr, nullptr, false, params.GetTextureParams().data(),
                 out.fills.textures);
    FindBindings(params.GetUAVParams().size(), at, &sheet, out.indices.data(), nullptr, nullptr, false, nullptr, out.fills.targets);
    out.fills.bound = PlanBytes(out.fills) + 4;  // the sampler count, always 0
    // The entries before the main list's terminator; a value after it is a constant buffer's.
    out.mainFill.clear();
    out.mainOnly = out.fills.textures.empty() && out.fills.targets.empty();
    bool inMain = true;
    for (const ValueOp& op : out.fills.values)
    {
        const bool terminator = op.copy == kCopyNothing && op.header == kValuesEnd;
        if (terminator)
            inMain = false;
        else if (inMain)
            out.mainFill.push_back(SheetFillValue{op.header, op.from});
        else
            out.mainOnly = false;
    }
}

// Per thread, so the read-only parameter sets and sheets stay shareable: a two-way table of
// index lists by (parameter layout, sheet layout).
constexpr size_t kSheetIndexEntries = 64;
thread_local ShaderSheetIndices t_SheetIndices[kSheetIndexEntries];
// The table's keys, the two ways of a set in one cache line with the per-draw fill plan of each
// (a copy of its entry's mainFill and mainOnly): a lookup reads one line of a 2 KB array, where the
// entries (some 850 bytes each) fill more than the first-level cache. Plain data, zero (no key)
// until this thread's first miss.
struct SheetIndexKey
{
    uint64_t layoutID;
    uint64_t stamp;
    const SheetFillValue* mainFill;
    uint32_t mainFillCount;
    uint8_t mainOnly;
};
struct alignas(64) SheetIndexKeys
{
    SheetIndexKey ways[2];
};
static_assert(sizeof(SheetIndexKeys) == 64, "the two ways of a set share a cache line");
thread_local SheetIndexKeys t_SheetKeys[kSheetIndexEntries / 2];
// FindMainFill's last hit, a copy of its key: the draws of one program mostly hand per-draw sheets
// of one layout in a row, and then the look-up is two compares in a line every draw keeps warm,
// with no hash and no table line. Emptied (layoutID 0 matches no parameter set that looks up)
// whenever an entry is rebuilt, as its fill list moves with the entry.
thread_local SheetIndexKey t_LastMainFill{};
// The state writers' last plans, one per parameter set by the low bits of its layout id, and the
// layouts each was made for (the global sheet's 0 for none): a material drawn again and again
// finds the plans of its stages' parameter sets (laid out one after another, so in slots of
// their own) with three compares of one line, where the table's look-up hashes first and every
// read of the plan waits for the hash. Emptied (layoutID 0 matches no parameter set that caches)
// whenever an entry is rebuilt, as the plans move or change with the entries.
struct LastWritePlan
{
    uint64_t layoutID;
    uint64_t materialStamp;
    uint64_t globalStamp;
    const StreamPlan* plan;
};
constexpr size_t kLastWritePlans = 8;
thread_local LastWritePlan t_LastWritePlans[kLastWritePlans];

LastWritePlan& LastWritePlanOf(uint64_t layoutID)
{
    return t_LastWritePlans[layoutID % kLastWritePlans];
}

void ForgetLastWritePlans()
{
    for (LastWritePlan& last : t_LastWritePlans)
        last = LastWritePlan{};
}
// The entries from this thread's first miss on (null before): a plain pointer, read without the
// constructed table's first-use check, so that a hit calls nothing and saves no registers.
thread_local ShaderSheetIndices* t_SheetTable = nullptr;
// Lists of parameter sets changed since their layout: found afresh on every write.
thread_local ShaderSheetIndices t_UncachedIndices[2];
thread_local StreamPlan t_UncachedWrites;

// The main thread's tables go with the engine's cleanup pass: their thread_local destructors run
// at exit, after the memory manager is gone.
void ReleaseMainThreadStreamTables(void*)
{
    for (SheetIndexKeys& keys : t_SheetKeys)
        keys = SheetIndexKeys{};
    t_LastMainFill = SheetIndexKey{};
    ForgetLastWritePlans();
    for (ShaderSheetIndices& entry : t_SheetIndices)
        entry = ShaderSheetIndices();
    for (ShaderSheetIndices& entry : t_UncachedIndices)
        entry = ShaderSheetIndices();
    t_UncachedWrites = StreamPlan();
}
InitCleanupRegistry::Node s_StreamTablesNode;
RegisterInitCleanup s_StreamTablesRegistration(s_StreamTablesNode, nullptr, &ReleaseMainThreadStreamTables, 0);

// A binding of units (unit in the low half, sampler in the high half) as two words of two fields
// each: a binding assembled on the stack and copied whole stalls on the reload.
inline void PutPlainTextureBinding(uint8_t* at, uint64_t units, uint32_t multisampled, TextureID texture)
{
    static_assert(offsetof(TextureBinding, samplerIndex) == offsetof(TextureBinding, textureIndex) + 4 &&
                      offsetof(TextureBinding, textureID) == offsetof(TextureBinding, multisampled) + 4 && sizeof(TextureID) == 4 &&
                      std::endian::native == std::endian::little,
                  "the binding is written as two pairs of fields, the first of each in the low half");
    const uint64_t state = multisampled | (uint64_t(texture) << 32);
    memcpy(at + offsetof(TextureBinding, textureIndex), &units, 8);
    memcpy(at + offsetof(TextureBinding, multisampled), &state, 8);
}

// The record ResolveTextureParameter fills, made in place when the multisample states agree (the
// mismatch, with its error, is left to it).
inline void PutTextureBinding(uint8_t* at, const Tessik::TextureBinding& value, const TextureParam& t)
{
    const bool multisampled = t.multisampled != 0;
    // An empty binding stands for the default texture, which takes the sampler's kind.
    if ((value.multisampled != 0) != multisampled && value.textureID != 0)
    {
        TextureBinding binding;
        ResolveTextureParameter(value, t.index, t.samplerIndex, multisampled, binding);
        memcpy(at, &binding, sizeof(binding));
        return;
    }
    static_assert(offsetof(TextureParam, samplerIndex) == offsetof(TextureParam, index) + 4, "the parameter keeps unit and sampler side by side");
    uint64_t units;
    memcpy(&units, &t.index, 8);
    const TextureID texture = value.textureID != 0 ? value.textureID : BuiltinTextures::DefaultTextureIDForDimension(value.dimension);
    PutPlainTextureBinding(at, units, value.multisampled != 0 ? 1u : 0u, texture);
}

Tessik::PropertyValueRef Lookup(ShaderPropertyType type, const ShaderPropertySheet* material, const ShaderPropertySheet* global, int nameID)
{
    switch (type)
    {
        case kShaderPropFloat:
            return Tessik::LookupFloatValue(material, global, nameID);
        case kShaderPropVector:
            return Tessik::LookupVectorValue(material, global, nameID);
        default:
            return Tessik::LookupMatrixValue(material, global, nameID);
    }
}

// A built-in vector or matrix name keeps its table index and element count in the entry, so a
// write reads the device's value without asking the lookup; the rest is looked up on each write.
void ResolveBuiltin(ValueOp& op)
{
    const int32_t tag = op.nameID & kBuiltinNameTagMask;
    const int32_t index = op.nameID & ~kBuiltinNameTagMask;
    if (op.nameID == -1 || (tag != kBuiltinVectorNameTag && tag != kBuiltinMatrixNameTag))
        return;
    const bool vector = tag == kBuiltinVectorNameTag;
    const int32_t tableSize = vector ? kBuiltinVectorCount : kBuiltinMatrixCount;
    if (index >= tableSize)
        return;
    op.copy = kCopyBuiltin;
    op.index = index;
    op.count = uint16_t(std::min<int>(vector ? GetBuiltinVectorCount(index) : GetBuiltinMatrixCount(index), tableSize - index));
    // The bytes the table gives of the declared elements (the rest are zeros).
    const uint32_t declared = op.header >> 16;
    const uint32_t element = declared != 0 ? op.written / declared : 0;
    op.copied = element * std::min<uint32_t>(declared, op.count);
    // The byte offset of the value in the device's table.
    op.from = uint32_t(vector ? offsetof(BuiltinShaderParamValues, vectors) + size_t(index) * sizeof(Vector4f)
                              : offsetof(BuiltinShaderParamValues, matrices) + size_t(index) * sizeof(Matrix4x4f));
}

// The plan's writes for a device recording the values: each single value of the main list that a
// value record takes becomes a store, the rest stays in the stream.
void FindRecordWrites(const GpuProgramParameters& params, StreamPlan& plan)
{
    const std::vector<ValueParam>& list = params.GetValueParams();
    std::vector<uint32_t> slots(list.size());
    size_t words = 0;
    for (size_t p = 0; p < list.size(); ++p)
    {
        slots[p] = uint32_t(words);
        words += ProgramValueWords(list[p]);
    }
    plan.recordWords = words;
    // The bytes after the value entries: the plain write's bound less its entries.
    size_t tail = plan.bound;
    for (const ValueOp& op : plan.values)
        tail -= 4 + size_t(op.written);
    for (int beside = 0; beside < 2; ++beside)
    {
        RecordWrite& write = plan.record[beside];
        write = RecordWrite();
        write.bound = tail;
        for (const ValueOp& op : beside != 0 ? plan.besideMaterial : plan.values)
        {
            const uint32_t entry = op.header & 0xFFFF;
            const uint32_t taken = op.single != 0 && entry < list.size() ? ProgramSingleValueWords(list[entry]) : 0;
            if (taken == 0)
            {
                write.rest.push_back(op);
                write.bound += 4 + size_t(op.written);
                continue;
            }
            const RecordStore store{op.from, slots[entry], entry, op.source, uint8_t(taken)};
            (taken == 4 ? write.vectors : taken == 16 ? write.matrices : taken == 1 ? write.scalars : write.others).push_back(store);
        }
    }
}

// WriteShaderState's plan: material first, then the global sheet, then the built-in values or
// the default, as the lookups by name answer; every texture and target.
void FindWritePlan(const GpuProgramParameters& params, const ShaderPropertySheet* materialSheet, const int32_t* material,
                   const ShaderPropertySheet* globalSheet, const int32_t* global, StreamPlan& out)
{
    out.values.clear();
    size_t at = 0;
    bool mainList = true;
    auto section = [&](const std::vector<ValueParam>& list, uint32_t scalars, uint32_t vectors, bool written) {
        const size_t first = out.values.size();
        for (size_t p = 0; written && p < list.size(); ++p)
        {
            const ShaderPropertyType type = GroupType(p, scalars, vectors);
            const int inMaterial = material != nullptr ? material[at + p] : -1;
            const int inGlobal = global != nullptr ? global[at + p] : -1;
            const uint32_t declared = uint32_t(std::max(list[p].arraySize, 1));
            if (inMaterial >= 0)
                out.values.push_back(SheetValue(*materialSheet, inMaterial, kFromMaterial, type, p, declared, true, list[p].nameID));
            else if (inGlobal >= 0)
                out.values.push_back(SheetValue(*globalSheet, inGlobal, kFromGlobal, type, p, declared, true, list[p].nameID));
            else
            {
                const uint32_t element = uint32_t(ElementSize(type));
                out.values.push_back(
                    MakeValueOp((declared << 16) | uint32_t(p & 0xFFFF), 0, 0, element * declared, kLookedUp, type, 0, -1, list[p].nameID));
                ResolveBuiltin(out.values.back());
            }
        }
        // The main list's one-element values copied whole, from a sheet or the table.
        for (size_t v = first; mainList && v < out.values.size(); ++v)
        {
            ValueOp& op = out.values[v];
            const bool whole = (op.header >> 16) == 1 && op.copied == op.written && op.written == ElementSize(ShaderPropertyType(op.type));
            op.single = whole && (op.source != kLookedUp || op.copy == kCopyBuiltin) ? 1 : 0;
        }
        mainList = false;
        out.values.push_back(Terminator());
        at += list.size();
    };
    section(params.GetValueParams(), params.GetScalarCount(), params.GetVectorCount(), true);
    for (const ConstantBufferParam& cb : params.GetConstantBuffers())
        section(cb.members, cb.scalarCount, cb.vectorCount, cb.kind == 0);
    FindBindings(params.GetTextureParams().size(), at, materialSheet, material, globalSheet, global, true, params.GetTextureParams().data(),
                 out.textures);
    FindBindings(params.GetUAVParams().size(), at, materialSheet, material, globalSheet, global, true, nullptr, out.targets);
    out.bound = PlanBytes(out) + 4 + params.GetSamplers().size() * 8;
    out.besideMaterial.clear();
    for (ValueOp op : out.values)
    {
        if (op.source == kFromMaterial && op.copy != kCopyNothing)
            continue;
        if (op.copy == kCopyBuiltin && op.copied == op.written)
            op.copy = op.written == 16 ? kCopyBuiltinVector : op.written == 64 ? kCopyBuiltinMatrix : kCopyBuiltinWhole;
        out.besideMaterial.push_back(op);
    }
    FindRecordWrites(params, out);
}

// A built-in or default value: what it has of the declared elements, then zeros.
template<bool kPatches>
void WriteFound(const ValueOp& op, const Tessik::PropertyValueRef& found, uint8_t* value, uint64_t valueOffset, ShaderPatchList* patches)
{
    const uint32_t declared = op.header >> 16;
    const uint32_t element = declared != 0 ? op.written / declared : 0;
    const uint32_t copied = element * std::min(declared, uint32_t(std::max(found.count, 0)));
    if (copied != 0)
        memcpy(value, found.value, copied);
    memset(value + copied, 0, op.written - copied);
    if (kPatches && found.source != Tessik::kPropertyFromFirstSheet)
    {
        patches->lists[op.type].push_back(ShaderPatchRecord{valueOffset, op.nameID, found.offset, 0, uint16_t(found.count), uint16_t(declared)});
        patches->counters[op.type] += declared;
    }
}

template<bool kPatches>
void WriteLookedUp(const ValueOp& op, uint8_t* value, uint64_t valueOffset, ShaderPatchList* patches)
{
    WriteFound<kPatches>(op, Lookup(ShaderPropertyType(op.type), nullptr, nullptr, op.nameID), value, valueOffset, patches);
}

// Both writers' values: a header word per entry, then its bytes. The sheets' value buffers come
// as plain pointers, in registers, where stores through the byte cursor cannot make the compiler
// read them again. Patch records (scalars, vectors, matrices are lists 0-2) name every value not
// taken from the material.
// builtins is the device's table (null without a device), read for the entries that resolved a
// built-in name with the plan. kBesideMaterial leaves out the value entries taken from the
// material (terminators are written).
// Hint measured by bench/PassBindBench.cpp (PassBind).
template<bool kPatches, bool kBesideMaterial = false>
__attribute__((always_inline)) inline uint8_t* WriteValues(const ValueOp* begin, const ValueOp* end, const uint8_t* material, const uint8_t* global,
                                                           uint8_t* at, const StreamWriter& out, uint64_t baseOffset, ShaderPatchList* patches,
                                                           const uint8_t* builtins)
{
    const uint8_t* const sources[2] = {material, global};
    for (const ValueOp* each = begin; each != end; ++each)
    {
        const ValueOp& op = *each;
        if (kBesideMaterial && op.source == kFromMaterial && op.copy != kCopyNothing)
            continue;
        PutWord(at, op.header);
        uint8_t* value = at;
        // The whole vector and matrix are fixed-size copies kept in registers.
        // Hint measured by bench/PassBindBench.cpp (PassBind).
        if (op.copy == kCopyVector) [[likely]]
        {
            memcpy(value, sources[op.source] + op.from, 16);
            at += 16;
        }
        else if (op.copy == kCopyMatrix)
        {
            memcpy(value, sources[op.source] + op.from, 64);
            at += 64;
        }
        else if (op.copy == kCopyNothing)
            continue;
        else if (op.copy == kCopyBuiltin && builtins != nullptr)
        {
            // Mostly one vector or matrix the table holds whole: a fixed-size copy.
            if (!kPatches && op.copied == op.written)
            {
                if (op.written == 16)
                    memcpy(value, builtins + op.from, 16);
                else if (op.written == 64)
                    memcpy(value, builtins + op.from, 64);
                else
                    memcpy(value, builtins + op.from, op.written);
                at += op.written;
                continue;
            }
            const Tessik::PropertyValueRef found{builtins + op.from, op.index, op.count, Tessik::kPropertyFromBuiltins};
            WriteFound<kPatches>(op, found, value, baseOffset + out.OffsetOf(value), patches);
            at += op.written;
            continue;
        }
        else if (op.copy == kCopyBytes)
        {
            memcpy(value, sources[op.source] + op.from, op.copied);
            memset(value + op.copied, 0, op.written - op.copied);
            at += op.written;
        }
        else
        {
            WriteLookedUp<kPatches>(op, value, baseOffset + out.OffsetOf(value), patches);
            at += op.written;
            continue;
        }
        if (kPatches && op.source == kFromGlobal)
        {
            const uint32_t declared = op.header >> 16;
            patches->lists[op.type].push_back(
                ShaderPatchRecord{baseOffset + out.OffsetOf(value), op.nameID, op.index, 0, op.count, uint16_t(declared)});
            patches->counters[op.type] += declared;
        }
    }
    return at;
}

// A write beside the material (the plan's besideMaterial list): the whole built-ins, most of what
// it writes, are plain copies from the device's table (builtins, never null here); every other
// entry is made as WriteValues makes it.
inline uint8_t* WriteValuesBesideMaterial(const ValueOp* begin, const ValueOp* end, const uint8_t* global, uint8_t* at, const StreamWriter& out,
                                          const uint8_t* builtins)
{
    for (const ValueOp* each = begin; each != end; ++each)
    {
        const ValueOp& op = *each;
        if (op.copy == kCopyBuiltinVector)
        {
            PutWord(at, op.header);
            memcpy(at, builtins + op.from, 16);
            at += 16;
        }
        else if (op.copy == kCopyBuiltinMatrix)
        {
            PutWord(at, op.header);
            memcpy(at, builtins + op.from, 64);
            at += 64;
        }
        else if (op.copy == kCopyBuiltinWhole)
        {
            PutWord(at, op.header);
            memcpy(at, builtins + op.from, op.written);
            at += op.written;
        }
        else
            at = WriteValues<false>(&op, &op + 1, nullptr, global, at, out, 0, nullptr, builtins);
    }
    return at;
}

// The stores of a write for a device keeping the values (builtins never null here). In line: a
// bind mostly has few of them. The target is copied so that its arrays stay in registers: the
// stores through them could otherwise change the caller's copy, which would be read again after
// each one.
// Hint measured by bench/PassBindBench.cpp (PassBind).
[[gnu::always_inline]] inline void StoreInRecord(const RecordWrite& write, const uint8_t* material, const uint8_t* global, const uint8_t* builtins, const ProgramValueRecord& record)
{
    const ProgramValueRecord target = record;
    const uint8_t* const sources[3] = {material, global, builtins};
    for (const RecordStore& store : write.vectors)
        target.Store(store.entry, store.slot, sources[store.source] + store.from, 4);
    for (const RecordStore& store : write.matrices)
        target.Store(store.entry, store.slot, sources[store.source] + store.from, 16);
    for (const RecordStore& store : write.scalars)
        target.Store(store.entry, store.slot, sources[store.source] + store.from, 1);
    for (const RecordStore& store : write.others)
        target.Store(store.entry, store.slot, sources[store.source] + store.from, store.words);
}

const Tessik::TextureBinding& TextureAt(const uint8_t* values, uint32_t from)
{
    return *reinterpret_cast<const Tessik::TextureBinding*>(values + from);
}

uint32_t BufferAt(const uint8_t* values, uint32_t from)
{
    uint32_t value;
    memcpy(&value, values + from, 4);
    return value;
}
}

namespace
{
// The set of a key: its two ways are entries 2 * set and 2 * set + 1.
size_t IndexSet(uint64_t layoutID, uint64_t stamp)
{
    const uint64_t hash = (layoutID * 0x9E3779B97F4A7C15ull) ^ (stamp * 0xC2B2AE3D27D4EB4Full);
    return size_t(hash >> 59);
}

// The way of the set that holds the key, -1 for none.
inline int FindWay(const SheetIndexKeys& keys, uint64_t layoutID, uint64_t stamp)
{
    if (keys.ways[0].layoutID == layoutID && keys.ways[0].stamp == stamp)
        return 0;
    if (keys.ways[1].layoutID == layoutID && keys.ways[1].stamp == stamp)
        return 1;
    return -1;
}

// The lookup's miss, kept out of line so the hit needs no frame of its own: finds the indices
// into the entry it replaces (or, for a set changed since its layout, into a scratch entry).
// Hint measured by bench/PassBindBench.cpp (PassBind).
__attribute__((noinline)) ShaderSheetIndices& MakeSheetIndices(const GpuProgramParameters& params, uint64_t layoutID,
                                                              const ShaderPropertySheet& sheet, const ShaderSheetIndices* keep)
{
    if (layoutID == 0)
    {
        ShaderSheetIndices& found = keep == &t_UncachedIndices[0] ? t_UncachedIndices[1] : t_UncachedIndices[0];
        FindSheetIndices(params, sheet, found);
        return found;
    }
    t_SheetTable = t_SheetIndices;
    const uint64_t stamp = sheet.GetLayoutStamp();
    const size_t set = IndexSet(layoutID, stamp);
    SheetIndexKeys& keys = t_SheetKeys[set];
    ShaderSheetIndices* const ways[2] = {&t_SheetTable[2 * set], &t_SheetTable[2 * set + 1]};
    // Replace the way the caller does not still hold, else the older-looking second way.
    int way = ways[1] == keep ? 0 : 1;
    if (way == 1 && keys.ways[0].layoutID == 0)
        way = 0;
    ShaderSheetIndices& entry = *ways[way];
    t_LastMainFill = SheetIndexKey{};
    ForgetLastWritePlans();
    FindSheetIndices(params, sheet, entry);
    keys.ways[way] = SheetIndexKey{layoutID, stamp, entry.mainFill.data(), uint32_t(entry.mainFill.size()), uint8_t(entry.mainOnly ? 1 : 0)};
    return entry;
}
}

// Defined before its only callers, the writers, which inline the cache hit.
inline ShaderSheetIndices& GpuProgramParameters::SheetIndices(const ShaderPropertySheet& sheet, const ShaderSheetIndices* keep) const
{
    ShaderSheetIndices* const table = t_SheetTable;
    // Hint measured by bench/PassBindBench.cpp (PassBind).
    if (m_LayoutID != 0 && table != nullptr) [[likely]]
    {
        const uint64_t stamp = sheet.GetLayoutStamp();
        const size_t set = IndexSet(m_LayoutID, stamp);
        const int way = FindWay(t_SheetKeys[set], m_LayoutID, stamp);
        if (way >= 0)
            return table[2 * set + size_t(way)];
    }
    return MakeSheetIndices(*this, m_LayoutID, sheet, keep);
}

void GpuProgramParameters::FillValues(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& stream) const
{
    const StreamPlan& plan = SheetIndices(sheet, nullptr).fills;
    const uint8_t* values = sheet.GetValueData();
    StreamWriter out(stream, plan.bound);
    uint8_t* at = WriteValues<false>(plan.values.data(), plan.values.data() + plan.values.size(), values, nullptr, out.Begin(), out, 0, nullptr, nullptr);
    // The count is written once the textures that are set and fit are known.
    uint8_t* countAt = at;
    at += 4;
    uint32_t textures = 0;
    for (const BindingOp& op : plan.textures)
    {
        const TextureParam& t = m_Textures[op.param];
        const Tessik::TextureBinding& value = TextureAt(values, op.materialFrom);
        if (value.textureID == 0 || (t.dimension != 1 && t.dimension != value.dimension))
            continue;
        PutTextureBinding(at, value, t);
        at += sizeof(TextureBinding);
        ++textures;
    }
    memcpy(countAt, &textures, 4);
    for (const BindingOp& op : plan.targets)
    {
        PutWord(at, op.param);
        PutWord(at, BufferAt(values, op.materialFrom));
    }
    PutWord(at, kTargetsEnd);
    PutWord(at, 0);
    out.Finish(at);
}

namespace
{
inline bool MainFillOf(const ShaderSheetIndices& indices, const SheetFillValue*& values, size_t& count)
{
    values = indices.mainFill.data();
    count = indices.mainFill.size();
    return indices.mainOnly;
}

// FindMainFill's miss, reached by a tail call, so that the hit (every per-draw sheet after the
// first) saves no registers.
// Hint measured by bench/PassBindBench.cpp (PassBind).
__attribute__((noinline)) bool FindMainFillMissed(const GpuProgramParameters& params, uint64_t layoutID, const ShaderPropertySheet& sheet,
                                                  const SheetFillValue*& values, size_t& count)
{
    return MainFillOf(MakeSheetIndices(params, layoutID, sheet, nullptr), values, count);
}
}

bool GpuProgramParameters::FindMainFill(const ShaderPropertySheet& sheet, const SheetFillValue*& values, size_t& count) const
{
    // SheetIndices(sheet, nullptr), its hit inline here.
    // Hint measured by bench/PassBindBench.cpp (PassBind).
    if (m_LayoutID != 0) [[likely]]
    {
        const uint64_t stamp = sheet.GetLayoutStamp();
        SheetIndexKey& last = t_LastMainFill;
        if (last.layoutID != m_LayoutID || last.stamp != stamp)
        {
            const SheetIndexKeys& keys = t_SheetKeys[IndexSet(m_LayoutID, stamp)];
            const int way = FindWay(keys, m_LayoutID, stamp);
            if (way < 0)
                return FindMainFillMissed(*this, m_LayoutID, sheet, values, count);
            last = keys.ways[way];
        }
        values = last.mainFill;
        count = last.mainFillCount;
        return last.mainOnly != 0;
    }
    return FindMainFillMissed(*this, m_LayoutID, sheet, values, count);
}

void GpuProgramParameters::WriteShaderState(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                            dynamic_array<uint8_t>& stream, uint64_t baseOffset, ShaderPatchList* patches,
                                            bool* usesDefaultTexture) const
{
    WriteStateStream<false>(material, global, stream, baseOffset, patches, usesDefaultTexture, nullptr, nullptr);
}

void GpuProgramParameters::WriteShaderStateBesideMaterial(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                                          dynamic_array<uint8_t>& stream) const
{
    WriteStateStream<true>(material, global, stream, 0, nullptr, nullptr, nullptr, nullptr);
}

void GpuProgramParameters::WriteShaderStateIntoRecord(const ShaderPropertySheet* material, const ShaderPropertySheet* global, bool besideMaterial,
                                                   const BuiltinShaderParamValues& builtins, const ProgramValueRecord& record,
                                                   dynamic_array<uint8_t>& stream) const
{
    if (besideMaterial)
        WriteStateStream<true>(material, global, stream, 0, nullptr, nullptr, &builtins, &record);
    else
        WriteStateStream<false>(material, global, stream, 0, nullptr, nullptr, &builtins, &record);
}

const StreamPlan& GpuProgramParameters::FindStatePlan(const ShaderPropertySheet* material, const ShaderPropertySheet* global, uint64_t globalStamp) const
{
    ShaderSheetIndices* inMaterialSheet = material != nullptr ? &SheetIndices(*material, nullptr) : nullptr;
    // The plan made for this material and global sheet layout needs no lookup of the global
    // sheet's indices.
    const StreamPlan* plan = inMaterialSheet != nullptr ? &inMaterialSheet->writes : nullptr;
    if (m_LayoutID == 0 || plan == nullptr || !inMaterialSheet->writesBuilt || inMaterialSheet->writesGlobalStamp != globalStamp)
    {
        const ShaderSheetIndices* inGlobalSheet = global != nullptr ? &SheetIndices(*global, inMaterialSheet) : nullptr;
        const int32_t* materialIndices = inMaterialSheet != nullptr ? inMaterialSheet->indices.data() : nullptr;
        const int32_t* globalIndices = inGlobalSheet != nullptr ? inGlobalSheet->indices.data() : nullptr;
        if (m_LayoutID != 0 && inMaterialSheet != nullptr)
        {
            FindWritePlan(*this, material, materialIndices, global, globalIndices, inMaterialSheet->writes);
            inMaterialSheet->writesBuilt = true;
            inMaterialSheet->writesGlobalStamp = globalStamp;
        }
        else
        {
            FindWritePlan(*this, material, materialIndices, global, globalIndices, t_UncachedWrites);
            plan = &t_UncachedWrites;
        }
    }
    if (m_LayoutID != 0 && inMaterialSheet != nullptr)
        LastWritePlanOf(m_LayoutID) = LastWritePlan{m_LayoutID, material->GetLayoutStamp(), globalStamp, plan};
    return *plan;
}

template<bool kBesideMaterial>
void GpuProgramParameters::WriteStateStream(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                            dynamic_array<uint8_t>& stream, uint64_t baseOffset, ShaderPatchList* patches,
                                            bool* usesDefaultTexture, const BuiltinShaderParamValues* deviceBuiltins,
                                            const ProgramValueRecord* record) const
{
    const uint64_t globalStamp = global != nullptr ? global->GetLayoutStamp() : 0;
    const LastWritePlan& last = LastWritePlanOf(m_LayoutID);
    const StreamPlan* plan;
    // Hint measured by bench/PassBindBench.cpp (PassBind).
    if (material != nullptr && m_LayoutID != 0 && last.layoutID == m_LayoutID && last.materialStamp == material->GetLayoutStamp() &&
        last.globalStamp == globalStamp) [[likely]]
        plan = last.plan;
    else
        plan = &FindStatePlan(material, global, globalStamp);
    const uint8_t* materialValues = material != nullptr ? material->GetValueData() : nullptr;
    const uint8_t* globalValues = global != nullptr ? global->GetValueData() : nullptr;
    const BuiltinShaderParamValues* builtinBlock = deviceBuiltins != nullptr ? deviceBuiltins
                                                   : IsGfxDevice()          ? &GetGfxDevice().GetBuiltinParamValues()
                                                                            : nullptr;
    const uint8_t* builtins = reinterpret_cast<const uint8_t*>(builtinBlock);
    // A value record laid out for other parameters takes nothing; without a device's table (no
    // device) the write is the plain one.
    if (record != nullptr && (builtins == nullptr || record->entryCount != m_Values.size() || record->wordCount != plan->recordWords))
        record = nullptr;
    StreamWriter out(stream, record != nullptr ? plan->record[kBesideMaterial ? 1 : 0].bound : plan->bound);
    const ValueOp* const valuesBegin = plan->values.data();
    const ValueOp* const valuesEnd = valuesBegin + plan->values.size();
    uint8_t* at;
    if (patches != nullptr)
        at = WriteValues<true, kBesideMaterial>(valuesBegin, valuesEnd, materialValues, globalValues, out.Begin(), out, baseOffset, patches, builtins);
    else if (record != nullptr)
    {
        const RecordWrite& write = plan->record[kBesideMaterial ? 1 : 0];
        StoreInRecord(write, materialValues, globalValues, builtins, *record);
        const ValueOp* const rest = write.rest.data();
        at = kBesideMaterial ? WriteValuesBesideMaterial(rest, rest + write.rest.size(), globalValues, out.Begin(), out, builtins)
                             : WriteValues<false>(rest, rest + write.rest.size(), materialValues, globalValues, out.Begin(), out, baseOffset, nullptr, builtins);
    }
    else if (kBesideMaterial && builtins != nullptr)
        at = WriteValuesBesideMaterial(plan->besideMaterial.data(), plan->besideMaterial.data() + plan->besideMaterial.size(), globalValues,
                                       out.Begin(), out, builtins);
    else
        at = WriteValues<false, kBesideMaterial>(valuesBegin, valuesEnd, materialValues, globalValues, out.Begin(), out, baseOffset, patches, builtins);
    // Every texture is written; the count too, so a reader never meets an unset word.
    const uint32_t textures = uint32_t(plan->textures.size());
    PutWord(at, textures);
    bool usedDefault = false;
    for (const BindingOp& op : plan->textures)
    {
        // Mostly the material binds a texture of the kind asked for, which is written as it is.
        if (op.materialIndex >= 0)
        {
            const Tessik::TextureBinding& value = TextureAt(materialValues, op.materialFrom);
            // Hint measured by bench/PassBindBench.cpp (PassBind).
            if (value.textureID != 0 && (op.dimension == 1 || value.dimension == op.dimension) &&
                (value.multisampled != 0 ? 1u : 0u) == op.multisampled) [[likely]]
            {
                PutPlainTextureBinding(at, op.units, op.multisampled, value.textureID);
                at += sizeof(TextureBinding);
                continue;
            }
        }
        const TextureParam& t = m_Textures[op.param];
        // A sheet's value counts only when it binds a texture of the dimension asked for.
        auto matches = [&](const Tessik::TextureBinding& value) {
            return value.textureID != 0 && (t.dimension == 1 || value.dimension == t.dimension);
        };
        // The sheets' values are read in place; only the fallback makes a lookup record. The
        // fallback still reads the sheets: a property that binds nothing names its shader's
        // default texture ("white", "black", ...), which outranks the dimension's grey default.
        const Tessik::TextureBinding* value;
        int index;
        int32_t source;
        Tessik::TextureBindingRef looked;
        if (op.materialIndex >= 0 && matches(TextureAt(materialValues, op.materialFrom)))
        {
            value = &TextureAt(materialValues, op.materialFrom);
            index = op.materialIndex;
            source = Tessik::kPropertyFromFirstSheet;
        }
        else if (op.globalIndex >= 0 && matches(TextureAt(globalValues, op.globalFrom)))
        {
            value = &TextureAt(globalValues, op.globalFrom);
            index = op.globalIndex;
            source = Tessik::kPropertyFromSecondSheet;
        }
        else if (op.materialIndex >= 0 && (t.nameID & kBuiltinNameTagMask) == 0 && builtinBlock != nullptr &&
                 Tessik::LookupDefaultTextureBinding(TextureAt(materialValues, op.materialFrom), t.dimension, *builtinBlock, looked))
        {
            // The lookup would find the material's property first and take the built-in it names.
            value = &looked.binding;
            index = looked.index;
            source = looked.source;
        }
        else
        {
            looked = Tessik::LookupTextureBinding(material, global, t.nameID, t.dimension, 0);
            // Nothing bound is no multisample mismatch: the default takes the sampler's kind.
            if (looked.source >= Tessik::kPropertyNoName)
                looked.binding.multisampled = t.multisampled != 0 ? 1u : 0u;
            value = &looked.binding;
            index = looked.index;
            source = looked.source;
        }
        const uint64_t bindingAt = out.OffsetOf(at);
        PutTextureBinding(at, *value, t);
        at += sizeof(TextureBinding);
        if (source >= Tessik::kPropertyNoName)
        {
            usedDefault = true;
            continue;
        }
        if (patches == nullptr || source == Tessik::kPropertyFromFirstSheet)
            continue;
        const int32_t name = source == Tessik::kPropertyFromBuiltins ? (index | kBuiltinTextureNameTag) : t.nameID;
        patches->lists[ShaderPatchList::kTextures].push_back(ShaderPatchRecord{
            baseOffset + bindingAt, name, index, (uint64_t(uint32_t(t.samplerIndex)) << 32) | uint32_t(t.index), 1, 1});
        ++patches->counters[ShaderPatchList::kTextures];
    }
    for (const BindingOp& op : plan->targets)
    {
        const int32_t nameID = m_UAVs[op.param].nameID;
        uint32_t handle;
        int index;
        int32_t source;
        if (op.materialIndex >= 0)
        {
            handle = BufferAt(materialValues, op.materialFrom);
            index = op.materialIndex;
            source = Tessik::kPropertyFromFirstSheet;
        }
        else if (op.globalIndex >= 0)
        {
            handle = BufferAt(globalValues, op.globalFrom);
            index = op.globalIndex;
            source = Tessik::kPropertyFromSecondSheet;
        }
        else
        {
            const Tessik::PropertyValueRef found = Tessik::LookupBufferValue(nullptr, nullptr, nameID);
            memcpy(&handle, found.value, sizeof(handle));
            index = found.offset;
            source = found.source;
        }
        PutWord(at, op.param);
        const uint64_t valueAt = out.OffsetOf(at);
        PutWord(at, handle);
        if (patches != nullptr && source != Tessik::kPropertyFromFirstSheet)
        {
            patches->lists[ShaderPatchList::kTargets].push_back(ShaderPatchRecord{baseOffset + valueAt, nameID, index, 0, 1, 1});
            ++patches->counters[ShaderPatchList::kTargets];
        }
    }
    PutWord(at, kTargetsEnd);
    PutWord(at, uint32_t(m_Samplers.size()));
    if (!m_Samplers.empty())
    {
        memcpy(at, m_Samplers.data(), m_Samplers.size() * 8);
        at += m_Samplers.size() * 8;
    }
    out.Finish(at);
    if (usesDefaultTexture != nullptr)
        *usesDefaultTexture = usedDefault;
}

// The bindings a stage's stream usually carries at most; more go to the heap.
constexpr size_t kInlineBindingCount = 16;

const uint8_t* ApplyTextureBindings(const uint8_t* position, GfxDevice& device, ShaderType stage)
{
    uint32_t count;
    memcpy(&count, position, 4);
    position += 4;
    if (count != 0 && count <= kInlineBindingCount)
    {
        // The entries are copied out: the stream gives no alignment guarantee. A pass's few
        // textures fit on the stack, so a bind allocates nothing.
        TextureBinding inlineBindings[kInlineBindingCount];
        memcpy(inlineBindings, position, count * sizeof(TextureBinding));
        device.SetTextures(stage, int(count), inlineBindings);
    }
    else if (count != 0)
    {
        dynamic_array<TextureBinding> bindings(kMemTempAlloc);
        bindings.resize_uninitialized(count);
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
        uint64_t inlineSamplers[kInlineBindingCount];
        dynamic_array<uint64_t> samplers(kMemTempAlloc);
        samplers.AssignExternal(inlineSamplers, 0, kInlineBindingCount);
        samplers.resize_uninitialized(count);
        memcpy(samplers.data(), position, count * 8);
        device.SetSamplerBindings(stage, int(count), samplers.data());
    }
    return position + count * 8;
}

void MakeStreamTextureBinding(const Tessik::TextureBinding& value, int32_t unit, int32_t sampler, TextureBinding& out)
{
    TextureParam param{-1, unit, sampler, 0, 1};
    uint8_t bytes[sizeof(TextureBinding)];
    PutTextureBinding(bytes, value, param);
    memcpy(&out, bytes, sizeof(out));
}

namespace
{
// A value's source as a display list's call reads it: the built-in its tagged name stands for,
// the global sheet's value as that sheet is laid out now, or its name.
uint64_t DisplayListValueSource(int32_t nameID, const ShaderPropertySheet* global, ShaderPropertyType type, uint16_t* cachedCount)
{
    if (IsBuiltinPropertyName(nameID))
        return DisplayListSource::Builtin(nameID);
    const int index = global != nullptr && nameID != -1 ? global->FindPropertyInRange(FastPropertyName(nameID), type) : -1;
    if (index < 0)
        return DisplayListSource::ByName(nameID);
    if (cachedCount != nullptr)
        *cachedCount = uint16_t(global->GetArraySize(index));
    return DisplayListSource::Cached(uint32_t(global->GetValueOffset(index)), nameID);
}
}

bool GpuProgramParameters::WriteDisplayListState(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                                 dynamic_array<uint8_t>& stream, uint64_t baseOffset, DisplayListPatches& patches) const
{
    // Recording only: the lists' records are this thread's, kept for the next stage.
    thread_local ShaderPatchList found;
    for (auto& list : found.lists)
        list.clear();
    const uint64_t start = stream.size();
    WriteShaderState(material, global, stream, 0, &found, nullptr);
    const uint64_t shift = baseOffset - start;
    for (int kind = DisplayListPatches::kFloats; kind <= DisplayListPatches::kMatrices; ++kind)
        for (const ShaderPatchRecord& r : found.lists[kind])
        {
            DisplayListValuePatch patch{r.offset + shift, 0, r.available, r.written};
            patch.source = DisplayListValueSource(r.nameID, global, ShaderPropertyType(kind), &patch.cachedCount);
            patches.values[kind].push_back(patch);
            patches.totals[kind] += r.written;
        }
    for (const ShaderPatchRecord& r : found.lists[ShaderPatchList::kTextures])
    {
        const uint64_t source = DisplayListValueSource(r.nameID, global, kShaderPropTexture, nullptr);
        patches.textures.push_back(DisplayListTexturePatch{r.offset + shift, source, int32_t(uint32_t(r.extra)), int32_t(uint32_t(r.extra >> 32))});
        ++patches.totals[DisplayListPatches::kTextures];
    }
    for (const ShaderPatchRecord& r : found.lists[ShaderPatchList::kTargets])
    {
        const int32_t cached = global != nullptr && r.nameID != -1 ? global->FindBufferValueOffset(FastPropertyName(r.nameID)) : -1;
        patches.buffers.push_back(DisplayListBufferPatch{r.offset + shift, r.nameID, cached});
        ++patches.totals[DisplayListPatches::kBuffers];
    }
    for (const ConstantBufferParam& cb : m_ConstantBuffers)
        if (cb.kind != 0)
            return true;
    return false;
}
