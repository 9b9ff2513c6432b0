#pragma once
#include <cstdint>
#include "Runtime/Math/Vector4.h"

struct InstancedProperty;
struct JobFence;
struct RenderNode;
class InstancingProps;
class ShaderPropertySheet;

namespace Instancing
{
// The values of render nodes drawn instanced by a render loop: per instance an item of
// itemStride 16-byte blocks (its BatchItem, then the light-probe vectors at shOffset, the
// occlusion vector at occlusionOffset and the two lightmap scale-offsets at lightmapOffset, as
// the layout asks for them) and the frame's node array the items index.
struct RenderLoopArgs
{
    // Built-ins whose blocks may not be filled as one (always 0 here).
    uint32_t missingMask = 0;
    const Vector4f* instanceItems = nullptr;
    uint32_t itemStride = 1;
    uint32_t shOffset = 0;
    uint32_t occlusionOffset = 0;
    uint32_t lightmapOffset = 0;
    const RenderNode* nodes = nullptr;
};

// The values of an explicit instanced draw: arrays of the call's sheet, one element per instance,
// and light-probe data given for all instances or the defaults. Holds one reference on the call
// sheet from Setup to Release.
struct DrawAPIArgs
{
    enum Flags : uint8_t
    {
        kSHAGiven = 1,
        kSHBGiven = 2,
        kOcclusionGiven = 4
    };
    uint32_t missingMask = (1u << 1) | (1u << 11);
    ShaderPropertySheet* callSheet = nullptr;
    Vector4f shA[3];
    Vector4f shB[4];
    Vector4f occlusion;
    uint8_t flags = 0;
    int32_t occlusionChannel = -1;

    // shA: 3 vectors or null, shB: 4 vectors or null, occlusion: 1 vector or null (then the
    // occlusion comes from channel occlusionChannel of the call sheet's zelko_ProbesOcclusion).
    void Setup(ShaderPropertySheet* sheet, const Vector4f* shAData, const Vector4f* shBData, const Vector4f* occlusionData, int channel);
    void Release();
};

// A layout's properties as a fill reads them.
struct FillLayout
{
    const InstancedProperty* properties = nullptr;
    uint32_t count = 0;
    uint32_t blockMask = 0;
};

// Writes instances first to first + count - 1 of every property into the blocks of its buffer
// (buffers[bufferIndex] + offset + (k - first) x stride), converted to the property's element
// class. Warns once per property it cannot fill; the bytes it does not fill are left as they are.
// Reads the layout, the nodes and the sheets, writes only the blocks: any thread.
void FillInstanceBuffers(const FillLayout& layout, void* const* buffers, uint32_t first, uint32_t count, const ShaderPropertySheet* material,
                         const RenderLoopArgs& args);
void FillInstanceBuffers(const FillLayout& layout, void* const* buffers, uint32_t first, uint32_t count, const ShaderPropertySheet* material,
                         const DrawAPIArgs& args);

// Copies what a fill needs (the layout's properties, the buffer pointers, the arguments, one more
// reference on a draw-API call sheet) into job data and schedules the fill after what fence held;
// fence then waits for it. The blocks must stay reserved until the fence is done.
void ScheduleInstanceFill(const InstancingProps& layout, JobFence& fence, void* const* buffers, uint32_t first, uint32_t count,
                          const RenderLoopArgs& args);
void ScheduleInstanceFill(const InstancingProps& layout, JobFence& fence, void* const* buffers, uint32_t first, uint32_t count,
                          const DrawAPIArgs& args);

// Where a property of the shape (0 float, 1 vector, 2 matrix) is found: 0 in the renderer sheet,
// 1 in the material sheet, 2 nowhere; index and value offset in the sheet it was found in.
int LookupInstancedProperty(int32_t nameID, int shape, const ShaderPropertySheet* rendererSheet, const ShaderPropertySheet* materialSheet,
                            int& index, int& valueOffset);

// The sprite renderers' single-node draw callback, by which a node is known as a sprite renderer
// whose custom data is a SpriteRenderNodeData (null until the sprite draw registers it).
void SetSpriteRendererDrawCallback(const void* callback);
bool CheckSpriteInstancing(const RenderNode& firstNode);
}
