#pragma once
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

class GpuProgram;
class GpuProgramParameters;
class ShaderPropertySheet;

// The global instancing options word, computed from the graphics caps and the device's renderer
// when the caps are final (the caps-ready callbacks), 0 before: bit 0 GPU instancing, bit 1
// runtime-sized instance buffers bound in place of the declared ones, bit 2 instance counts for
// buffer sizes rounded up to 32, bit 3 buffer sizes not rounded up to 2,048 bytes. Any thread
// reads it.
enum InstancingOptionBits : uint32_t
{
    kInstancingAvailable = 1u << 0,
    kInstancingRuntimeSized = 1u << 1,
    kInstancingRoundCountTo32 = 1u << 2,
    kInstancingExactBufferSize = 1u << 3
};
void UpdateInstancingOptions();
uint32_t GetInstancingOptions();
// min(caps' maximum constant-buffer size, 65,536), set beside the options.
uint32_t GetInstancingMaxConstantBufferSize();
// The shader path that declares runtime-sized instance arrays: bits 1 and 2 both set.
bool InstancingUsesRuntimeArraySize();

// Marks the first keyword word of a draw for its render type: bits 25 and 26 ("INSTANCING_ON",
// "PROCEDURAL_INSTANCING_ON") cleared, then bit 25 for type 1 or bit 26 for type 2.
uint64_t SetRenderTypeBits(uint64_t keywords, int renderType);
// The no-op companion of SetRenderTypeBits for callers that mark nothing.
inline uint64_t ReturnArgument(uint64_t keywords)
{
    return keywords;
}

// The fifteen built-in instanced properties: their plain and array names, descriptor (float
// count, bit 8 for the sprite, light-probe and occlusion entries), block length (how many
// entries from this one may be filled as one block; 0 starts none) and type name.
enum BuiltinInstancedProperty
{
    kInstancedLODFade = 0,
    kInstancedSpriteFlip = 1,
    kInstancedSpriteColor = 2,
    kInstancedSHAr = 3,
    kInstancedSHAg = 4,
    kInstancedSHAb = 5,
    kInstancedSHBr = 6,
    kInstancedSHBg = 7,
    kInstancedSHBb = 8,
    kInstancedSHC = 9,
    kInstancedProbesOcclusion = 10,
    kInstancedLightmapST = 11,
    kInstancedDynamicLightmapST = 12,
    kInstancedObjectToWorld = 13,
    kInstancedWorldToObject = 14,
    kBuiltinInstancedPropertyCount = 15,
    kNotBuiltinInstanced = 255
};
struct BuiltinInstancedPropertyInfo
{
    int32_t nameID;
    int32_t arrayNameID;
    uint16_t descriptor;
    uint8_t blockLength;
    const char* typeName;
};
// The table, its name IDs resolved on first use. Any thread.
const BuiltinInstancedPropertyInfo* GetBuiltinInstancedProperties();
// The float property through which a draw tells the shader its first instance inside its chunk.
int32_t GetBaseInstanceIDName();

// One per-instance value inside an instancing constant buffer.
struct InstancedProperty
{
    enum Class : uint8_t
    {
        kFloat32 = 0,
        kFloat16 = 1,
        kInt32 = 2
    };
    enum Shape : uint8_t
    {
        kScalar = 0,
        kVector = 1,
        kMatrix = 2
    };
    int32_t nameID;
    uint8_t bufferIndex;
    // 0-14 for a built-in (nameID is then its plain name), kNotBuiltinInstanced otherwise.
    uint8_t builtinIndex;
    // bits 0-3 element class, bits 4-5 shape
    uint8_t typeFlags;
    uint8_t components;
    uint16_t offset;
    uint16_t stride;

    int GetClass() const { return typeFlags & 0xF; }
    int GetShape() const { return (typeFlags >> 4) & 3; }
    uint32_t GetElementSize() const { return GetClass() == kFloat16 ? 2u : 4u; }
    uint32_t GetEnd() const { return offset + GetElementSize() * components; }
};

// A pass's instancing layout, built from the parameter sets of its stage programs: the
// instancing constant buffers (by key, size << 32 | name ID), the per-instance properties in them
// sorted by buffer and offset, which built-ins are present and which start contiguous blocks, the
// largest instance count one draw takes (-1: the pass has no instancing layout) and the names
// the pass reads per draw. Built on the thread that draws; read-only while fills run.
class InstancingProps
{
public:
    enum NameKind
    {
        kNameScalar = 0,
        kNameVector = 1,
        kNameMatrix = 2,
        kNamePerDraw = 3
    };
    struct NameKindEntry
    {
        int32_t nameID;
        int32_t kind;
    };

    InstancingProps();

    void Reset();
    // As Reset, with the runtime-sized mode from the options and the lists keeping their storage.
    void Clear();
    // The six stage slots of a pass (null where a stage has no program).
    void InitFromPrograms(const GpuProgramParameters* const programs[6]);
    void Build(const GpuProgramParameters* const* programs, int count);

    // Whether a renderer's property sheet can be carried per instance: only float, vector and
    // matrix values of one element, none that the pass reads per draw or as another shape.
    bool IsSheetCompatible(const ShaderPropertySheet& sheet) const;
    const NameKindEntry* FindNameKind(int32_t nameID) const;

    bool IsRuntimeSized() const { return m_RuntimeSized != 0; }
    int GetMaxInstances() const { return m_MaxInstances; }
    uint32_t GetBuiltinMask() const { return m_BuiltinMask; }
    bool HasBuiltin(int index) const { return (m_BuiltinMask >> index & 1u) != 0; }
    uint32_t GetBlockMask() const { return m_BlockMask; }
    const dynamic_array<InstancedProperty>& GetProperties() const { return m_Properties; }
    const dynamic_array<uint64_t>& GetBufferKeys() const { return m_BufferKeys; }
    const dynamic_array<int32_t>& GetLastMembers() const { return m_LastMembers; }
    const dynamic_array<NameKindEntry>& GetNameKinds() const { return m_NameKinds; }

    // True the first time it is asked after a build: a draw that cannot use the layout says so once.
    bool TakeUnusableWarning()
    {
        const bool first = m_WarnedUnusable == 0;
        m_WarnedUnusable = 1;
        return first;
    }

    // The pass's property sheet (the material's), set by the caller before drawing.
    const ShaderPropertySheet* materialSheet = nullptr;

private:
    void InsertMember(int32_t nameID, int bufferIndex, int dataType, int rows, int columns, int stride, int offset);
    void FindBlocks();

    uint8_t m_RuntimeSized = 0;
    uint8_t m_WarnedUnusable = 0;
    int32_t m_MaxInstances = -1;
    uint32_t m_BuiltinMask = 0;
    uint32_t m_BlockMask = 0;
    dynamic_array<NameKindEntry> m_NameKinds;
    dynamic_array<uint64_t> m_BufferKeys;
    dynamic_array<int32_t> m_LastMembers;
    dynamic_array<InstancedProperty> m_Properties;
};
