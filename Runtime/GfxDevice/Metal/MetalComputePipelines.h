#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>

namespace metalsw
{
class MTLFunction;
class MTLComputePipelineState;
}
class VertexDeclarationMetal;

// What a compute pipeline state is made from (40 bytes, zero-filled: compared as raw bytes): the
// kernel and, for the tessellation pre-pass, its stage input (the declaration's channels that the
// mask names, each at its attribute index, read from the streams from the first buffer index on,
// through an index buffer of the index type: 0 none, 2 16-bit, 4 32-bit). Stream strides: 0xFF
// for a stream not used, 0 for constant data. A key without a declaration has no stage input.
struct ComputePipelineKey
{
    metalsw::MTLFunction* function;
    const VertexDeclarationMetal* declaration;
    uint16_t channelMask;
    int8_t attributeIndices[14];
    uint8_t indexType;
    uint8_t firstBuffer;
    uint8_t strides[4];
    uint8_t padding[2];

    ComputePipelineKey() { memset(this, 0, sizeof(*this)); }
};
static_assert(sizeof(ComputePipelineKey) == 40, "compute pipeline keys are 40 bytes");

// The device's compute pipeline states by key, a failed (null) one included, so that a key is
// made at most once; an entry holds the state and its function. Entries leave only with the
// program whose pipeline they hold, or with the table. The device's thread.
class MetalComputePipelineTable
{
public:
    MetalComputePipelineTable() = default;
    ~MetalComputePipelineTable();
    MetalComputePipelineTable(const MetalComputePipelineTable&) = delete;
    MetalComputePipelineTable& operator=(const MetalComputePipelineTable&) = delete;

    // The stored state of the key (null for one that failed), made on the first request; the
    // table keeps it (borrowed by the caller).
    metalsw::MTLComputePipelineState* GetOrCreate(const ComputePipelineKey& key);
    // Every entry holding the state leaves the table.
    void Remove(const metalsw::MTLComputePipelineState* state);
    size_t GetCount() const { return m_Entries.size(); }

private:
    struct KeyBytesLess
    {
        bool operator()(const ComputePipelineKey& a, const ComputePipelineKey& b) const { return memcmp(&a, &b, sizeof(a)) < 0; }
    };
    std::map<ComputePipelineKey, metalsw::MTLComputePipelineState*, KeyBytesLess> m_Entries;
};
