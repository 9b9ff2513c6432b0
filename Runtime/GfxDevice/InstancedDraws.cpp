/*
 * Draws many instances with few draw calls by cutting them into chunks that fit the pass's
 * instancing constant buffers. For each chunk PrepareInstanceBuffers sizes and reserves temporary
 * memory, a fill writes the per-instance values into it, and the device uploads and frees it
 * before the chunk's draws are issued. The node path also splits chunks by mesh and submesh, the
 * explicit path takes its values from arrays of a property sheet, and the procedural path fills
 * one instance and leaves the draw to its caller. With a runtime-sized layout, both draw paths put
 * substitute buffer keys in place of the declared ones and set the declared ones again at the end.
 */
#include "Runtime/GfxDevice/InstancedDraws.h"
#include <algorithm>
#include "Runtime/Camera/BatchItem.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstanceBufferFill.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Scratch arrays of one draw: on the stack for the usual few instancing buffers.
struct ChunkBuffers
{
    static constexpr int kStackBuffers = 8;
    void* pointerStorage[kStackBuffers];
    uint64_t keyStorage[kStackBuffers];
    int sizeStorage[kStackBuffers];
    int idStorage[kStackBuffers];
    // Stays empty unless the layout has more than kStackBuffers buffers; the four pointers below
    // then point into it instead of the stack arrays.
    dynamic_array<uint8_t> heap{kMemTempAlloc};
    void** pointers = pointerStorage;
    uint64_t* keys = keyStorage;
    int* sizes = sizeStorage;
    int* ids = idStorage;

    // Fills only keys and ids. The entries of pointers and sizes are undefined until
    // PrepareInstanceBuffers has written them.
    explicit ChunkBuffers(const InstancingProps& layout)
    {
        const size_t count = layout.GetBufferKeys().size();
        if (count > size_t(kStackBuffers))
        {
            // One allocation holds all four arrays, those with the larger elements first so that
            // each is aligned. With 10 buffers and 8-byte pointers it takes 240 bytes: pointers at
            // 0, keys at 80, sizes at 160 and ids at 200.
            heap.resize_uninitialized(count * (sizeof(void*) + sizeof(uint64_t) + 2 * sizeof(int)));
            pointers = reinterpret_cast<void**>(heap.data());
            keys = reinterpret_cast<uint64_t*>(pointers + count);
            sizes = reinterpret_cast<int*>(keys + count);
            ids = sizes + count;
        }
        for (size_t i = 0; i < count; ++i)
        {
            keys[i] = layout.GetBufferKeys()[i];
            // The low 32 bits of a key are the buffer's id. PrepareInstanceBuffers changes only
            // the upper half, so the ids hold for the substitute keys too.
            ids[i] = int(uint32_t(keys[i]));
        }
    }
};

// A run of consecutive instances drawn by one call. offset is the run's place within its chunk, so
// 0 marks the start of a new chunk; needsSetup is false when the run only continues the previous
// one's mesh and submesh across a chunk border.
struct Group
{
    uint32_t first;
    uint32_t count;
    uint32_t offset;
    bool needsSetup;
};

// Says once per layout build that the layout leaves no room for an instance; false then.
bool CanDrawInstanced(InstancingProps& layout)
{
    if (layout.GetMaxInstances() >= 1)
        return true;
    // A runtime-sized layout whose buffers leave no room (or no layout at all) would cut the list
    // into empty chunks.
    if (layout.TakeUnusableWarning())
        WarningString("Instancing: the pass's instancing layout holds no instance; its instanced draws are skipped.");
    return false;
}

// Where each group of blocks lies in an instance item.
struct ItemBlocks
{
    uint32_t shOffset;
    uint32_t occlusionOffset;
    uint32_t lightmapOffset;
    uint32_t stride;
};

// Block 0 is the BatchItem, and each group the layout has moves the later ones back. With light
// probes and lightmaps but no occlusion the offsets are 1, 8 and 8 and the stride is 10. An absent
// group shares its offset with whatever follows, so an offset means something only if the layout
// has that group.
ItemBlocks GetItemBlocks(const InstancingProps& layout)
{
    // The mask covers bits 3 to 9. One of these seven built-ins is enough to reserve all seven
    // blocks.
    const bool hasSH = (layout.GetBuiltinMask() & 0x3F8u) != 0;
    const bool hasOcclusion = layout.HasBuiltin(kInstancedProbesOcclusion);
    const bool hasLightmaps = layout.HasBuiltin(kInstancedLightmapST) || layout.HasBuiltin(kInstancedDynamicLightmapST);
    ItemBlocks blocks;
    blocks.shOffset = 1;
    blocks.occlusionOffset = blocks.shOffset + (hasSH ? 7 : 0);
    blocks.lightmapOffset = blocks.occlusionOffset + (hasOcclusion ? 1 : 0);
    blocks.stride = blocks.lightmapOffset + (hasLightmaps ? 2 : 0);
    return blocks;
}

int32_t NodeMeshIdentity(const RenderNode& node)
{
    return node.meshIdentity;
}

// Matches InstancedNodeList::addJobFence; the owner passed with it must be a RenderNodeQueue, as
// the cast is unchecked.
void AddQueueJobFence(void* queue, const JobFence& fence)
{
    static_cast<RenderNodeQueue*>(queue)->AddJobFence(fence);
}

// The stride counts 16-byte blocks, not bytes, because instanceItems points to Vector4f.
const BatchItem& ItemAt(const InstancedNodeList& list, uint32_t instance, uint32_t stride)
{
    return *reinterpret_cast<const BatchItem*>(list.instanceItems + size_t(instance) * stride);
}
}

int PrepareInstanceBuffers(const InstancingProps& layout, GfxDevice& device, void** pointers, uint64_t* keys, int* sizes, int instanceCount)
{
    const uint32_t options = GetInstancingOptions();
    const bool runtimeSized = layout.IsRuntimeSized();
    // At least one instance is assumed, so that n - 1 below cannot wrap around when it is
    // converted to unsigned.
    const int n = std::max(instanceCount, 1);
    int arraySize = n;
    // Rounds up to a multiple of 32 but not beyond the layout's maximum: 40 instances give 64, or
    // 50 if the maximum is 50.
    if (runtimeSized && (options & kInstancingRoundCountTo32) != 0)
        arraySize = std::min(layout.GetMaxInstances(), (n + 31) / 32 * 32);
    const int count = int(layout.GetBufferKeys().size());
    for (int i = 0; i < count; ++i)
    {
        const int32_t last = layout.GetLastMembers()[size_t(i)];
        uint32_t size = 0;
        uint32_t declaredSize = 0;
        if (last >= 0)
        {
            const InstancedProperty& m = layout.GetProperties()[size_t(last)];
            // The last instance needs room only up to the end of the last member, not a full
            // stride. With offset 16, a 12-byte element and stride 32, three instances take 2 x 32
            // + 28 = 92 bytes.
            const uint32_t tail = m.offset + m.GetElementSize() * m.components;
            size = uint32_t(n - 1) * m.stride + tail;
            declaredSize = uint32_t(std::max(arraySize, 1) - 1) * m.stride + tail;
        }
        // The reserved size follows the real instance count; the rounded count affects only the
        // key. A buffer without a last member gets size 0.
        sizes[i] = int(size);
        if (runtimeSized)
        {
            // Rounding lets chunks of similar size share a key: 5,000 bytes become 6,144, as does
            // every size from 4,097 to 6,144.
            const uint32_t keySize = (options & kInstancingExactBufferSize) != 0 ? size : (declaredSize + 2047) / 2048 * 2048;
            keys[i] = uint64_t(keySize) << 32 | uint32_t(layout.GetBufferKeys()[size_t(i)]);
        }
    }
    if (runtimeSized)
        device.SetInstancingConstantBuffers(layout.GetBufferKeys().data(), keys, count, arraySize);
    device.AllocateTempConstantBufferMemory(pointers, sizes, count);
    return arraySize;
}

void InstancedDrawNodes(InstancingProps& layout, const InstancedNodeList& list, uint32_t channelMask, InstancedPrepareCallback prepare)
{
    if (!CanDrawInstanced(layout))
        return;
    const int maxPerChunk = layout.GetMaxInstances();
    Instancing::RenderLoopArgs args;
    const ItemBlocks blocks = GetItemBlocks(layout);
    const uint32_t stride = blocks.stride;
    args.shOffset = blocks.shOffset;
    args.occlusionOffset = blocks.occlusionOffset;
    args.lightmapOffset = blocks.lightmapOffset;
    args.itemStride = stride;
    args.instanceItems = list.instanceItems;
    args.nodes = list.nodes;
    // Whole items only: blocks left over at the end are ignored. The check for zero must come
    // before item 0 is read below.
    const uint32_t instances = list.itemBlockCount / stride;
    if (instances == 0)
        return;

    GfxDevice& device = GetGfxDevice();
    const RenderNode& firstNode = list.nodes[ItemAt(list, 0, stride).nodeIndex];
    // This state is set once from the first node and holds for the whole list. Without a
    // per-instance matrix in the layout, all instances are drawn with the first node's matrix.
    if (layout.HasBuiltin(kInstancedObjectToWorld) || layout.HasBuiltin(kInstancedWorldToObject))
        device.SetInvertFrontFace((firstNode.transformType & 4) != 0);
    else
        device.SetWorldMatrixAndType(firstNode.worldMatrix, firstNode.transformType);

    auto meshOf = [&](uint32_t instance) {
        const RenderNode& node = list.nodes[ItemAt(list, instance, stride).nodeIndex];
        // Without a meshIdentity callback every instance compares equal here, and only the submesh
        // and the chunk size split groups.
        return list.meshIdentity != nullptr ? list.meshIdentity(node) : 0;
    };
    const uint32_t chunk = uint32_t(maxPerChunk);
    dynamic_array<Group> groups(kMemTempAlloc);
    Group current{0, 0, 0, true};
    int32_t groupMesh = meshOf(0);
    uint32_t groupSubMesh = ItemAt(list, 0, stride).subMeshIndex;
    // Closes a group when the mesh or submesh changes or the chunk is full. With a chunk of 4 and
    // meshes A A B B B B, the groups as first, count, offset are 0, 2, 0 then 2, 2, 2 then 4, 2,
    // 0; the last needs no setup because it is still mesh B.
    for (uint32_t i = 1; i < instances; ++i)
    {
        const int32_t mesh = meshOf(i);
        const uint32_t subMesh = ItemAt(list, i, stride).subMeshIndex;
        const uint32_t length = i - current.first;
        const bool full = length + current.offset >= chunk;
        const bool same = mesh == groupMesh && subMesh == groupSubMesh;
        if (same && !full)
            continue;
        current.count = length;
        groups.push_back(current);
        current = Group{i, 0, full ? 0 : current.offset + length, !same};
        groupMesh = mesh;
        groupSubMesh = subMesh;
    }
    // The loop closes a group only when the next one begins, so the last is closed here.
    current.count = instances - current.first;
    groups.push_back(current);

    ShaderPropertySheet sheet(kMemTempAlloc);
    const FastPropertyName baseInstanceName(GetBaseInstanceIDName());
    // The index is kept as the hint for SetFloatHinted, which rewrites this value for each group
    // drawn.
    const int baseInstanceIndex = sheet.SetFloat(baseInstanceName, 0, 0.0f);
    ChunkBuffers buffers(layout);
    const int bufferCount = int(layout.GetBufferKeys().size());
    MeshBuffers meshBuffers;
    DrawBuffersRange range;
    bool prepared = false;
    for (const Group& group : groups)
    {
        // The first group of a chunk fills the buffers for all groups of that chunk. This must
        // happen even if its own prepare then fails, since later groups read the same blocks.
        if (group.offset == 0)
        {
            const uint32_t chunkCount = std::min(chunk, instances - group.first);
            PrepareInstanceBuffers(layout, device, buffers.pointers, buffers.keys, buffers.sizes, int(chunkCount));
            Instancing::RenderLoopArgs chunkArgs = args;
            // The item pointer moves to the chunk's start, so the fill counts its instances from
            // 0.
            chunkArgs.instanceItems = list.instanceItems + size_t(group.first) * stride;
            JobFence fence;
            Instancing::ScheduleInstanceFill(layout, fence, buffers.pointers, 0, chunkCount, chunkArgs);
            if (list.addJobFence != nullptr)
                list.addJobFence(list.fenceOwner, fence);
            device.UpdateAndFreeTempConstantBuffers(&fence, buffers.pointers, buffers.ids, buffers.sizes, bufferCount);
        }
        if (group.needsSetup)
        {
            const BatchItem& item = ItemAt(list, group.first, stride);
            // Both are reset so that nothing from the previous mesh remains where prepare leaves a
            // field unset.
            meshBuffers = MeshBuffers();
            range = DrawBuffersRange();
            prepared = prepare != nullptr && prepare(list.nodes[item.nodeIndex], channelMask, item.subMeshIndex, meshBuffers, range);
        }
        if (!prepared)
            continue;
        // The half keeps truncation to an integer exact despite small float errors: offset 7 is
        // sent as 7.5 and truncates to 7.
        sheet.SetFloatHinted(baseInstanceName, float(group.offset) + 0.5f, baseInstanceIndex);
        device.SetShaderProperties(sheet);
        range.instanceCount = group.count;
        range.baseInstance = group.offset;
        device.DrawBuffers(meshBuffers.indexBuffer, meshBuffers.streams, meshBuffers.streamCount, &range, 1, meshBuffers.vertexDecl, channelMask);
    }
    // Maps the declared keys back to themselves, ending the substitution made by the last chunk.
    if (layout.IsRuntimeSized())
        device.SetInstancingConstantBuffers(layout.GetBufferKeys().data(), layout.GetBufferKeys().data(), bufferCount, 0);
}

// Uses the same block layout as the draw, so items packed with this stride are read back at the
// right places.
uint32_t GetInstanceItemBlockCount(const InstancingProps& layout)
{
    return GetItemBlocks(layout).stride;
}

void InstancedDrawNodes(InstancingProps& layout, RenderNodeQueue& queue, const BatchDescription& batch, uint32_t channelMask,
                        InstancedPrepareCallback prepare)
{
    InstancedNodeList list;
    list.nodes = queue.GetNodes();
    list.instanceItems = reinterpret_cast<const Vector4f*>(batch.items);
    list.itemBlockCount = batch.count * GetInstanceItemBlockCount(layout);
    list.meshIdentity = &NodeMeshIdentity;
    list.addJobFence = &AddQueueJobFence;
    list.fenceOwner = &queue;
    InstancedDrawNodes(layout, list, channelMask, prepare);
}

void InstancedDrawAPI(InstancingProps& layout, ShaderPropertySheet* callSheet, const Instancing::DrawAPIArgs& lightProbes, const MeshBuffers& buffers,
                      const DrawBuffersRange& range)
{
    if (!CanDrawInstanced(layout))
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetInvertFrontFace(false);
    const FastPropertyName worldName(GetBuiltinInstancedProperties()[kInstancedObjectToWorld].nameID);
    // With no sheet or no matrix array the instance count is 0: the chunk loop does not run, but
    // the setup and clean-up around it still do.
    const int worldIndex = callSheet != nullptr ? callSheet->FindPropertyInRange(worldName, kShaderPropMatrix) : -1;
    const uint32_t instances = worldIndex >= 0 ? uint32_t(callSheet->GetArraySize(worldIndex)) : 0;
    Instancing::DrawAPIArgs args;
    const uint8_t given = lightProbes.flags;
    // Light-probe data not flagged as given is passed as null, because the arrays in lightProbes
    // hold meaningful values only when their flag is set.
    args.Setup(callSheet, (given & Instancing::DrawAPIArgs::kSHAGiven) != 0 ? lightProbes.shA : nullptr,
               (given & Instancing::DrawAPIArgs::kSHBGiven) != 0 ? lightProbes.shB : nullptr,
               (given & Instancing::DrawAPIArgs::kOcclusionGiven) != 0 ? &lightProbes.occlusion : nullptr, lightProbes.occlusionChannel);

    // The per-draw sheet: the base instance, what the pass reads per draw, textures and buffers.
    ShaderPropertySheet sheet(kMemTempAlloc);
    const FastPropertyName baseInstanceName(GetBaseInstanceIDName());
    // Stays 0 for every chunk, since each fill writes its first instance at the start of the
    // blocks.
    sheet.SetFloat(baseInstanceName, 0, 0.0f);
    if (callSheet != nullptr)
        for (int i = 0; i < callSheet->GetPropertyCount(); ++i)
        {
            const FastPropertyName name = callSheet->GetName(i);
            if (i >= callSheet->GetRangeBegin(kShaderPropTexture) && i < callSheet->GetRangeEnd(kShaderPropTexture))
            {
                const Tessik::TextureBinding& binding = callSheet->GetTextureBinding(i);
                sheet.SetTextureWithID(name, binding.textureID, binding.dimension, binding.extraValue);
                continue;
            }
            if (i >= callSheet->GetRangeBegin(kShaderPropBuffer))
            {
                sheet.SetBuffer(name, callSheet->GetBufferValue(i), 0);
                continue;
            }
            // Values whose name the layout does not know as per-draw are left out of this sheet.
            const InstancingProps::NameKindEntry* kind = layout.FindNameKind(name.index);
            if (kind == nullptr || kind->kind != InstancingProps::kNamePerDraw)
                continue;
            const float* value = callSheet->GetValuePtr(i);
            // The type is told by index range alone: floats come first, then vectors, and what
            // remains after textures and buffers were handled above is taken as a matrix.
            if (i < callSheet->GetRangeEnd(kShaderPropFloat))
                sheet.SetFloat(name, 0, value[0]);
            else if (i < callSheet->GetRangeEnd(kShaderPropVector))
                sheet.SetVector(name, Vector4f(value[0], value[1], value[2], value[3]), 0);
            else
                sheet.SetMatrix(name, *reinterpret_cast<const Matrix4x4f*>(value), 0);
        }
    device.SetShaderProperties(sheet);

    ChunkBuffers chunkBuffers(layout);
    const int bufferCount = int(layout.GetBufferKeys().size());
    const uint32_t chunk = uint32_t(layout.GetMaxInstances());
    // 1,000 instances with a maximum of 400 are drawn as 400, 400 and 200. CanDrawInstanced has
    // ensured a step of at least 1, without which the loop would not end.
    for (uint32_t first = 0; first < instances; first += chunk)
    {
        const uint32_t count = std::min(chunk, instances - first);
        PrepareInstanceBuffers(layout, device, chunkBuffers.pointers, chunkBuffers.keys, chunkBuffers.sizes, int(count));
        JobFence fence;
        // Here first indexes the call sheet's arrays, unlike the node path, which moves its item
        // pointer and passes 0.
        Instancing::ScheduleInstanceFill(layout, fence, chunkBuffers.pointers, first, count, args);
        device.UpdateAndFreeTempConstantBuffers(&fence, chunkBuffers.pointers, chunkBuffers.ids, chunkBuffers.sizes, bufferCount);
        DrawBuffersRange draw = range;
        draw.instanceCount = count;
        device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &draw, 1, buffers.vertexDecl, 0);
    }
    if (layout.IsRuntimeSized())
        device.SetInstancingConstantBuffers(layout.GetBufferKeys().data(), layout.GetBufferKeys().data(), bufferCount, 0);
    // Drops only this function's reference on the call sheet; each scheduled fill holds its own,
    // so jobs may still be running.
    args.Release();
}

// On success the substitute buffer keys remain set on return, unlike in the two draw functions,
// which set the declared ones again.
bool PrepareProceduralInstancing(InstancingProps& layout)
{
    if (!layout.IsRuntimeSized() || !CanDrawInstanced(layout))
        return false;
    GfxDevice& device = GetGfxDevice();
    ChunkBuffers chunkBuffers(layout);
    const int bufferCount = int(layout.GetBufferKeys().size());
    PrepareInstanceBuffers(layout, device, chunkBuffers.pointers, chunkBuffers.keys, chunkBuffers.sizes, layout.GetMaxInstances());
    // An empty sheet supplies no per-instance arrays.
    ShaderPropertySheet empty(kMemTempAlloc);
    Instancing::DrawAPIArgs args;
    args.Setup(&empty, nullptr, nullptr, nullptr, -1);
    args.missingMask = (1u << 1) | (1u << 11);
    const Instancing::FillLayout fill{layout.GetProperties().data(), uint32_t(layout.GetProperties().size()), layout.GetBlockMask()};
    // Runs directly on the calling thread, so args can be released right after and the upload
    // below needs no fence.
    Instancing::FillInstanceBuffers(fill, chunkBuffers.pointers, 0, 1, nullptr, args);
    args.Release();
    device.UpdateAndFreeTempConstantBuffers(nullptr, chunkBuffers.pointers, chunkBuffers.ids, chunkBuffers.sizes, bufferCount);
    return true;
}
