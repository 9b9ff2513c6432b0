#pragma once
#include <cstdint>
#include <cstring>

class GpuProgramMetal;
class VertexDeclarationMetal;
struct DeviceBlendState;
class MetalRenderPassFormats;
namespace metalsw
{
class MTLRenderPipelineState;
class NSObject;
}

namespace metal
{
// What a render pipeline state is made from (56 bytes, zero-filled: compared and hashed as raw
// bytes). Stream strides: 0xFF for a stream not used, 0 for constant data.
struct PipeKey
{
    const GpuProgramMetal* vertexProgram;
    const GpuProgramMetal* fragmentProgram;
    const VertexDeclarationMetal* vertexDeclaration;  // null: the draw has no vertex layout
    const DeviceBlendState* blend;
    uint64_t fragmentRemap;
    uint16_t formatIndex;
    uint16_t firstVertexBuffer;
    uint8_t tessellated;
    uint8_t strides[4];
    uint8_t padding[7];

    PipeKey() { memset(this, 0, sizeof(*this)); }
};
static_assert(sizeof(PipeKey) == 56, "pipeline keys are 56 bytes");
}

// A new descriptor (count 1) of the class of that name in the Metal bundle, or null.
metalsw::NSObject* NewMetalDescriptor(const char* className);

// A new render pipeline state (count 1) for the key on the Metal device, the render-pass formats
// read from the registry; null when Metal refuses the descriptor (the error printed) or the key
// cannot be described (logged).
metalsw::MTLRenderPipelineState* CreateMetalRenderPipelineState(const metal::PipeKey& key, const MetalRenderPassFormats& formats);
