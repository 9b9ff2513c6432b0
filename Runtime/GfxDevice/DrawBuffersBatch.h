#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class VertexDeclaration;

// The record GfxDrawInterface::DrawBatchedItems reads: a list of items that share the bound
// programs but carry their own constant data, textures and winding, drawn in one call. Only a
// device that binds constant buffers per draw (Metal) draws it; the others ignore it. Plain data
// the caller owns and keeps alive for the call; the device copies what the GPU reads later.
//
// Items walk the arrays in order: item k reads its rangeCount ranges after those of the items
// before it, and its textures after theirs (first fragmentTexturesBefore fragment textures, bound
// before the draw state is resolved, then vertexTexturesAfter vertex and fragmentTexturesAfter
// fragment textures). The draw record in use starts at the first and moves to the next at each
// item whose kAdvanceDrawRecord flag is set (the first item's flag moves nowhere: the first record
// is already in use).

// The geometry a run of items draws (88 bytes).
struct DrawBuffersBatchGeometry
{
    GfxBuffer* indexBuffer = nullptr;
    int32_t streamCount = 0;
    VertexStreamSource streams[4];
    VertexDeclaration* declaration = nullptr;
};
static_assert(sizeof(DrawBuffersBatchGeometry) == 88, "a batch's draw record is 88 bytes");

// One item (16 bytes).
struct DrawBuffersBatchItem
{
    enum Flags : uint8_t
    {
        kHasExtraBuffer = 1,
        kAdvanceDrawRecord = 2,
        kFrontFaceInverted = 4,
    };
    // Bound for the stages of the batch's extraBufferBindings when kHasExtraBuffer is set.
    GfxBuffer* extraBuffer = nullptr;
    uint8_t flags = 0;
    uint8_t rangeCount = 0;
    uint8_t fragmentTexturesBefore = 0;
    uint8_t vertexTexturesAfter = 0;
    uint8_t fragmentTexturesAfter = 0;
};
static_assert(sizeof(DrawBuffersBatchItem) == 16, "a batch item is 16 bytes");

// The batch (64 bytes). A binding word selects the vertex stage with bit 25 and the fragment
// stage with bit 26, and holds their buffer indices in bits 4-7 and 8-11.
struct DrawBuffersBatch
{
    static constexpr uint32_t kVertexStageBit = 1u << 25;
    static constexpr uint32_t kFragmentStageBit = 1u << 26;
    static int VertexBinding(uint32_t word) { return int((word >> 4) & 0xF); }
    static int FragmentBinding(uint32_t word) { return int((word >> 8) & 0xF); }

    uint32_t itemCount = 0;
    const DrawBuffersBatchItem* items = nullptr;
    const DrawBuffersRange* ranges = nullptr;
    const TextureBinding* textures = nullptr;
    const DrawBuffersBatchGeometry* geometry = nullptr;
    // itemCount blocks of itemConstantSize bytes, one an item.
    const uint8_t* itemConstants = nullptr;
    uint32_t extraBufferBindings = 0;
    uint32_t itemConstantBindings = 0;
    uint32_t itemConstantSize = 0;
    // How many bytes the programs read of the per-item constant buffer.
    uint32_t constantBufferSize = 0;
};
static_assert(sizeof(DrawBuffersBatch) == 64, "a batch record is 64 bytes");
