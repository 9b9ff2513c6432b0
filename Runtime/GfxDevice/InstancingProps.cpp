/*
 * Works out which instancing features the device offers and, for each pass, how per-instance
 * values lie in its constant buffers. UpdateInstancingOptions runs as a caps-ready callback and
 * publishes the option bits and the buffer size limit. Build starts from those values: it collects
 * instanced members in buffer and offset order through InsertMember, marks contiguous built-ins
 * through FindBlocks, settles the instance limit and finally sorts the name list.
 * IsSheetCompatible depends on that last sort, because it looks names up by binary search. The
 * built-in table is shared by all layouts, and a property's index in it is also its bit in the
 * masks.
 */
#include "Runtime/GfxDevice/InstancingProps.h"
#include <algorithm>
#include <atomic>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Stays 0 until the caps are known and whenever instancing is missing, so a reader must take 0 as
// no usable size.
std::atomic<uint32_t> s_MaxConstantBufferSize{0};

void RegisterOptionsUpdate(void*)
{
    // The guard keeps a repeated initialisation from adding the callback a second time.
    if (!GetGlobalCallbacks().graphicsCapsReady.IsRegistered(&UpdateInstancingOptions))
        GetGlobalCallbacks().graphicsCapsReady.Register(&UpdateInstancingOptions);
}

void UnregisterOptionsUpdate(void*)
{
    if (GetGlobalCallbacks().graphicsCapsReady.IsRegistered(&UpdateInstancingOptions))
        GetGlobalCallbacks().graphicsCapsReady.Unregister(&UpdateInstancingOptions);
}

InitCleanupRegistry::Node s_OptionsUpdateNode;
// Must stay below the node it takes: objects in one source file are constructed in order of
// definition.
RegisterInitCleanup s_OptionsUpdateRegistration(s_OptionsUpdateNode, &RegisterOptionsUpdate, &UnregisterOptionsUpdate, 0);

struct BuiltinTable
{
    BuiltinInstancedPropertyInfo entries[kBuiltinInstancedPropertyCount];
    int32_t baseInstanceID;

    BuiltinTable()
    {
        struct Source
        {
            const char* name;
            const char* arrayName;
            uint16_t descriptor;
            uint8_t blockLength;
            const char* typeName;
        };
        // The row order must match BuiltinInstancedProperty, since indices into this table become
        // builtinIndex values and mask bits. A block length counts the row itself and the rows
        // right after it: 3 at zelko_SHAr covers rows 3, 4 and 5. Moving a row therefore also
        // changes which properties may form a block.
        static const Source kSources[kBuiltinInstancedPropertyCount] = {
            {"zelko_LODFade", "zelko_LODFadeArray", 2, 0, "float2"},
            {"zelko_SpriteFlipArray", "zelko_SpriteFlipArray", 0x102, 2, "float2"},
            {"zelko_SpriteRendererColorArray", "zelko_SpriteRendererColorArray", 0x104, 0, "float4"},
            {"zelko_SHAr", "zelko_SHArArray", 0x104, 3, "float4"},
            {"zelko_SHAg", "zelko_SHAgArray", 0x104, 0, "float4"},
            {"zelko_SHAb", "zelko_SHAbArray", 0x104, 0, "float4"},
            {"zelko_SHBr", "zelko_SHBrArray", 0x104, 4, "float4"},
            {"zelko_SHBg", "zelko_SHBgArray", 0x104, 0, "float4"},
            {"zelko_SHBb", "zelko_SHBbArray", 0x104, 0, "float4"},
            {"zelko_SHC", "zelko_SHCArray", 0x104, 0, "float4"},
            {"zelko_ProbesOcclusion", "zelko_ProbesOcclusionArray", 0x104, 0, "float4"},
            {"zelko_LightmapST", "zelko_LightmapSTArray", 4, 2, "float4"},
            {"zelko_DynamicLightmapST", "zelko_DynamicLightmapSTArray", 4, 0, "float4"},
            {"zelko_ObjectToWorldArray", "zelko_ObjectToWorldArray", 16, 2, "float4x4"},
            {"zelko_WorldToObjectArray", "zelko_WorldToObjectArray", 16, 0, "float4x4"},
        };
        for (int i = 0; i < kBuiltinInstancedPropertyCount; ++i)
        {
            const Source& s = kSources[i];
            entries[i] = BuiltinInstancedPropertyInfo{FastPropertyName::Make(s.name), FastPropertyName::Make(s.arrayName), s.descriptor,
                                                      s.blockLength, s.typeName};
        }
        baseInstanceID = FastPropertyName::Make("zelko_BaseInstanceID");
    }
};

const BuiltinTable& GetBuiltinTable()
{
    // Built on the first call, not during static initialisation, and the language guarantees that
    // concurrent first callers wait for one construction.
    static const BuiltinTable table;
    return table;
}

// Compares array names only, because that is the form in which shaders declare the instanced
// members. Returns -1 for a property that is not built in.
int BuiltinIndexOfArrayName(int32_t nameID)
{
    const BuiltinInstancedPropertyInfo* builtins = GetBuiltinInstancedProperties();
    for (int i = 0; i < kBuiltinInstancedPropertyCount; ++i)
        if (builtins[i].arrayNameID == nameID)
            return i;
    return -1;
}

// Maps a shader data type to the class that decides element size: 2 bytes for type 3, 4 bytes for
// types 0, 1 and 5. On -1 InsertMember drops the member, so it gets no place in the layout.
int ElementClassOfDataType(int dataType)
{
    switch (dataType)
    {
    case 0:
        return InstancedProperty::kFloat32;
    case 1:
    case 5:
        return InstancedProperty::kInt32;
    case 3:
        return InstancedProperty::kFloat16;
    default:
        return -1;
    }
}

const char* NameText(int32_t nameID)
{
    return FastPropertyName::GetName(nameID);
}
}

void UpdateInstancingOptions()
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    uint32_t options = 0;
    // Cleared first so that a device without instancing leaves no size from an earlier call.
    s_MaxConstantBufferSize.store(0, std::memory_order_relaxed);
    if (caps.hasInstancing)
    {
        options |= kInstancingAvailable;
        // The clamp also turns a negative cap into 0, which keeps the runtime-sized mode off
        // below.
        const uint32_t maxSize = uint32_t(std::clamp(caps.maxConstantBufferSize, 0, 65536));
        s_MaxConstantBufferSize.store(maxSize, std::memory_order_relaxed);
        const int renderer = GetGfxDeviceRenderer();
        static const int kRuntimeSizedRenderers[] = {2, 11, 13, 14, 16, 17, 18, 21, 22, 23};
        const bool runtimeSized = std::find(std::begin(kRuntimeSizedRenderers), std::end(kRuntimeSizedRenderers), renderer) !=
                                  std::end(kRuntimeSizedRenderers);
        // The other two bits refine runtime-sized buffers, so they are set only inside this
        // branch. Renderer 11 ends with bits 0, 1 and 2 (value 7), renderer 16 with bits 0, 1 and
        // 3 (value 11), renderer 2 with bits 0 and 1 (value 3).
        if (maxSize != 0 && runtimeSized)
        {
            options |= kInstancingRuntimeSized;
            if (renderer == 16 || renderer == 21 || renderer == 22)
                options |= kInstancingExactBufferSize;
            if (renderer == 11 || renderer == 17)
                options |= kInstancingRoundCountTo32;
        }
    }
    SetInstancingOptions(options);
}

uint32_t GetInstancingMaxConstantBufferSize()
{
    return s_MaxConstantBufferSize.load(std::memory_order_relaxed);
}

bool InstancingUsesRuntimeArraySize()
{
    const uint32_t both = kInstancingRuntimeSized | kInstancingRoundCountTo32;
    // Comparing with the full mask demands both bits: options of 3 give 2 here, not 6, and the
    // answer is false.
    return (GetInstancingOptions() & both) == both;
}

uint64_t SetRenderTypeBits(uint64_t keywords, int renderType)
{
    constexpr uint64_t kInstancingOn = uint64_t(1) << 25;
    constexpr uint64_t kProceduralInstancingOn = uint64_t(1) << 26;
    // Both bits go first, so a word marked for another type cannot keep its old mark, and a type
    // other than 1 or 2 leaves neither set.
    keywords &= ~(kInstancingOn | kProceduralInstancingOn);
    if (renderType == 1)
        keywords |= kInstancingOn;
    else if (renderType == 2)
        keywords |= kProceduralInstancingOn;
    return keywords;
}

const BuiltinInstancedPropertyInfo* GetBuiltinInstancedProperties()
{
    return GetBuiltinTable().entries;
}

int32_t GetBaseInstanceIDName()
{
    return GetBuiltinTable().baseInstanceID;
}

// ---- The layout ----

InstancingProps::InstancingProps()
{
    Reset();
}

// Also rearms the unusable-layout warning, so a rebuilt layout can report once more. materialSheet
// is left as it is, since it belongs to the caller.
void InstancingProps::Reset()
{
    m_RuntimeSized = 0;
    m_WarnedUnusable = 0;
    m_MaxInstances = -1;
    m_BuiltinMask = 0;
    m_BlockMask = 0;
    m_NameKinds.clear();
    m_BufferKeys.clear();
    m_LastMembers.clear();
    m_Properties.clear();
}

void InstancingProps::Clear()
{
    Reset();
    // Only a starting value: Build withdraws it when a buffer's declaration does not fit. A later
    // change of the options reaches this layout at the next build.
    m_RuntimeSized = (GetInstancingOptions() & kInstancingRuntimeSized) != 0 ? 1 : 0;
}

void InstancingProps::InitFromPrograms(const GpuProgramParameters* const programs[6])
{
    const GpuProgramParameters* present[6];
    int count = 0;
    for (int stage = 0; stage < 6; ++stage)
        if (programs[stage] != nullptr)
            present[count++] = programs[stage];
    Build(present, count);
}

// The steps depend on each other: properties must be complete and sorted before blocks and last
// members are found, and the last members are needed for the runtime-sized limit. Per-draw names
// come after the instanced ones so that the final removal of duplicates favours the instanced
// entry.
void InstancingProps::Build(const GpuProgramParameters* const* programs, int count)
{
    Clear();
    for (int p = 0; p < count; ++p)
    {
        if (programs[p] == nullptr)
            continue;
        for (const ConstantBufferParam& cb : programs[p]->GetConstantBuffers())
        {
            if (cb.kind != 1)
                continue;
            if (!cb.members.empty())
            {
                WarningString(Format("Instancing: CB '%s' has non-struct arrays. Ignoring.", NameText(cb.nameID)).c_str());
                continue;
            }
            if (cb.structs.empty())
                continue;
            // Runtime sizing needs each instancing buffer to hold exactly one struct array
            // declared with 2 elements. One buffer that differs turns the mode off for the whole
            // pass, and the declared array sizes then set the limit.
            if (m_RuntimeSized != 0 && !(cb.structs.size() == 1 && cb.structs[0].arraySize == 2))
                m_RuntimeSized = 0;
            const uint64_t key = cb.Key();
            // Stages that declare the same buffer share one index, so their members merge into one
            // sorted run instead of appearing once per stage.
            int bufferIndex = -1;
            for (size_t i = 0; i < m_BufferKeys.size(); ++i)
                if (m_BufferKeys[i] == key)
                    bufferIndex = int(i);
            if (bufferIndex < 0)
            {
                bufferIndex = int(m_BufferKeys.size());
                m_BufferKeys.push_back(key);
            }
            for (const StructParam& array : cb.structs)
            {
                if (array.arraySize <= 0)
                {
                    WarningString(
                        Format("Instancing: Ignore non-array property '%s' declared in CB '%s'.", NameText(array.nameID), NameText(cb.nameID)).c_str());
                    continue;
                }
                // A draw indexes all arrays with the same instance number, so the shortest one
                // sets the limit: sizes 500 and 250 give 250.
                m_MaxInstances = m_MaxInstances < 0 ? array.arraySize : std::min(m_MaxInstances, array.arraySize);
                for (const StructMember& member : array.members)
                    InsertMember(member.nameID, bufferIndex, member.dataType, member.rowCount, member.colCount, array.structSize,
                                 array.index + member.offset);
            }
        }
    }
    // No usable array was found, so nothing was inserted either: the limit stays -1 and the name
    // list stays empty.
    if (m_MaxInstances < 0)
        return;
    if (m_BuiltinMask != 0)
        FindBlocks();

    // A buffer can be listed without any property, when its arrays were skipped or its members had
    // unsupported types; its entry then stays -1.
    m_LastMembers.resize_initialized(m_BufferKeys.size(), -1);
    for (size_t i = 0; i < m_Properties.size(); ++i)
    {
        int32_t& last = m_LastMembers[m_Properties[i].bufferIndex];
        // Picks the member that ends furthest, not simply the one with the highest offset.
        if (last < 0 || m_Properties[i].GetEnd() > m_Properties[size_t(last)].GetEnd())
            last = int32_t(i);
    }
    if (m_RuntimeSized != 0)
    {
        const uint32_t maxSize = GetInstancingMaxConstantBufferSize();
        int32_t fit = -1;
        for (int32_t last : m_LastMembers)
        {
            if (last < 0)
                continue;
            const InstancedProperty& member = m_Properties[size_t(last)];
            // Counts the strides that fit after the last member's offset. With a limit of 65536, a
            // last member at offset 64 and a stride of 128, that is 65472 / 128 = 511. The offset
            // test keeps the unsigned subtraction from wrapping, and a zero stride yields 0
            // instead of a division by zero.
            const int32_t count = member.stride == 0 || maxSize < member.offset ? 0 : int32_t((maxSize - member.offset) / member.stride);
            fit = fit < 0 ? count : std::min(fit, count);
        }
        // Replaces the limit taken from the declared sizes. The result is 0, not -1, when nothing
        // fits: the layout exists but has no room for an instance.
        m_MaxInstances = std::max(fit, 0);
    }

    for (int p = 0; p < count; ++p)
    {
        if (programs[p] == nullptr)
            continue;
        for (const ValueParam& value : programs[p]->GetValueParams())
            m_NameKinds.push_back(NameKindEntry{value.nameID, kNamePerDraw});
        for (const ConstantBufferParam& cb : programs[p]->GetConstantBuffers())
            if (cb.kind != 1)
                for (const ValueParam& value : cb.members)
                    m_NameKinds.push_back(NameKindEntry{value.nameID, kNamePerDraw});
    }
    // Stability matters: std::unique keeps the first entry of each name, and the instanced entries
    // were added before the per-draw ones. A name found in both roles thus keeps its shape and can
    // still be carried per instance.
    std::stable_sort(m_NameKinds.begin(), m_NameKinds.end(), [](const NameKindEntry& a, const NameKindEntry& b) { return a.nameID < b.nameID; });
    NameKindEntry* end = std::unique(m_NameKinds.begin(), m_NameKinds.end(), [](const NameKindEntry& a, const NameKindEntry& b) { return a.nameID == b.nameID; });
    m_NameKinds.resize_uninitialized(size_t(end - m_NameKinds.begin()));
}

// Keeps m_Properties ordered by buffer, then offset, by inserting in front of the first entry that
// is not smaller. FindBlocks relies on this order.
void InstancingProps::InsertMember(int32_t nameID, int bufferIndex, int dataType, int rows, int columns, int stride, int offset)
{
    const int elementClass = ElementClassOfDataType(dataType);
    if (elementClass < 0)
        return;
    size_t position = m_Properties.size();
    for (size_t i = 0; i < m_Properties.size(); ++i)
    {
        const InstancedProperty& p = m_Properties[i];
        if (p.bufferIndex > bufferIndex || (p.bufferIndex == bufferIndex && p.offset >= offset))
        {
            position = i;
            break;
        }
    }
    // Another stage has already supplied the member at this place in the same buffer; the first
    // one stays.
    if (position < m_Properties.size() && m_Properties[position].bufferIndex == bufferIndex && m_Properties[position].offset == offset)
        return;
    const int builtin = BuiltinIndexOfArrayName(nameID);
    InstancedProperty property;
    property.nameID = builtin >= 0 ? GetBuiltinInstancedProperties()[builtin].nameID : nameID;
    property.bufferIndex = uint8_t(bufferIndex);
    property.builtinIndex = builtin >= 0 ? uint8_t(builtin) : uint8_t(kNotBuiltinInstanced);
    const int shape = rows >= 2 ? InstancedProperty::kMatrix : (columns == 1 ? InstancedProperty::kScalar : InstancedProperty::kVector);
    // The class fills the low four bits and the shape the next two: an integer vector becomes 2 |
    // 1 << 4 = 0x12. This must be set before the stride, because GetElementSize reads it.
    property.typeFlags = uint8_t(elementClass | shape << 4);
    property.components = uint8_t(rows * columns);
    property.offset = uint16_t(offset);
    // Without a struct size the elements are taken as tightly packed: a float4 gives 4 * 1 * 4 =
    // 16 bytes.
    property.stride = uint16_t(stride != 0 ? stride : int(property.GetElementSize()) * rows * columns);
    m_Properties.insert(m_Properties.begin() + position, property);
    // Built-ins are recorded in the mask only; the name list receives just the pass's own
    // instanced properties.
    if (builtin >= 0)
        m_BuiltinMask |= 1u << builtin;
    else
        m_NameKinds.push_back(NameKindEntry{property.nameID, shape});
}

// Looks for runs in the sorted list that match a block of the table. With SHAr, SHAg and SHAb as
// float4 members at offsets 0, 16 and 32 of one struct, each starts where the previous ends, so
// bit 3 is set and the scan resumes after all three.
void InstancingProps::FindBlocks()
{
    const BuiltinInstancedPropertyInfo* builtins = GetBuiltinInstancedProperties();
    size_t i = 0;
    while (i < m_Properties.size())
    {
        const InstancedProperty& first = m_Properties[i];
        const int index = first.builtinIndex;
        const size_t length = index < kBuiltinInstancedPropertyCount ? builtins[index].blockLength : 0;
        // Covers properties that are not built in, built-ins that start no block, and blocks that
        // would run past the end of the list.
        if (length == 0 || i + length > m_Properties.size())
        {
            ++i;
            continue;
        }
        bool holds = true;
        for (size_t k = 1; k < length && holds; ++k)
        {
            const InstancedProperty& previous = m_Properties[i + k - 1];
            const InstancedProperty& next = m_Properties[i + k];
            holds = next.builtinIndex == index + int(k) && next.bufferIndex == previous.bufferIndex && next.stride == previous.stride &&
                    next.GetClass() == previous.GetClass() && next.offset == previous.GetEnd();
        }
        if (holds)
        {
            m_BlockMask |= 1u << index;
            i += length;
        }
        else
        {
            // Moves on by one entry only, so a block starting inside the failed run is still
            // found.
            ++i;
        }
    }
}

bool InstancingProps::IsSheetCompatible(const ShaderPropertySheet& sheet) const
{
    // The sheet keeps floats, vectors and matrices in consecutive ranges; anything behind the
    // matrix range is of a kind that cannot be carried per instance.
    if (sheet.GetRangeEnd(kShaderPropMatrix) != sheet.GetPropertyCount())
        return false;
    for (int i = 0; i < sheet.GetPropertyCount(); ++i)
    {
        if (sheet.GetArraySize(i) != 1)
            return false;
        const NameKindEntry* entry = FindNameKind(sheet.GetName(i).index);
        // The pass neither instances this name nor reads it per draw, so the value does not stand
        // in the way.
        if (entry == nullptr)
            continue;
        // The range ends tell the shape: with ends 2, 3 and 4, index 2 is a vector. A per-draw
        // entry has kind 3, which equals none of the three shapes, so the comparison below rejects
        // it too.
        const int shape = i < sheet.GetRangeEnd(kShaderPropFloat) ? kNameScalar : (i < sheet.GetRangeEnd(kShaderPropVector) ? kNameVector : kNameMatrix);
        if (entry->kind != shape)
            return false;
    }
    return true;
}

// Needs the list sorted and free of duplicates, as Build leaves it. The returned pointer goes into
// that list, so it must not be kept across a rebuild.
const InstancingProps::NameKindEntry* InstancingProps::FindNameKind(int32_t nameID) const
{
    const NameKindEntry* found =
        std::lower_bound(m_NameKinds.begin(), m_NameKinds.end(), nameID, [](const NameKindEntry& e, int32_t id) { return e.nameID < id; });
    return found != m_NameKinds.end() && found->nameID == nameID ? found : nullptr;
}
