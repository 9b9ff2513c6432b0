#include "Runtime/GfxDevice/InstancedDraws.h"
#include <algorithm>
#include "Runtime/Camera/BatchItem.h"
#include "Runtime/Camera/RenderNode.h"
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
    dynamic_array<uint8_t> heap{kMemTempAlloc};
    void** pointers = pointerStorage;
    uint64_t* keys = keyStorage;
    int* sizes = sizeStorage;
    int* ids = idStorage;

    explicit ChunkBuffers(const InstancingProps& layout)
    {
        const size_t count = layout.GetBufferKeys().size();
        if (count > size_t(kStackBuffers))
        {
            heap.resize_uninitialized(count * (sizeof(void*) + sizeof(uint64_t) + 2 * sizeof(int)));
            pointers = reinterpret_cast<void**>(heap.data());
            keys = reinterpret_cast<uint64_t*>(pointers + count);
            sizes = reinterpret_cast<int*>(keys + count);
            ids = sizes + count;
        }
        for (size_t i = 0; i < count; ++i)
        {
            keys[i] = layout.GetBufferKeys()[i];
            ids[i] = int(uint32_t(keys[i]));
        }
    }
};

struct Group
{
    uint32_t first;
    uint32_t count;
    uint32_t offset;
    bool needsSetup;
};

const BatchItem& ItemAt(const InstancedNodeList& list, uint32_t instance, uint32_t stride)
{
    return *reinterpret_cast<const BatchItem*>(list.instanceItems + size_t(instance) * stride);
}
}

int PrepareInstanceBuffers(const InstancingProps& layout, GfxDevice& device, void** pointers, uint64_t* keys, int* sizes, int instanceCount)
{
    const uint32_t options = GetInstancingOptions();
    const bool runtimeSized = layout.IsRuntimeSized();
    const int n = std::max(instanceCount, 1);
    int arraySize = n;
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
            const uint32_t tail = m.offset + m.GetElementSize() * m.components;
            size = uint32_t(n - 1) * m.stride + tail;
            declaredSize = uint32_t(std::max(arraySize, 1) - 1) * m.stride + tail;
        }
        sizes[i] = int(size);
        if (runtimeSized)
        {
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
    const int maxPerChunk = layout.GetMaxInstances();
    if (maxPerChunk < 1)
    {
        // A runtime-sized layout whose buffers leave no room (or no layout at all) would cut the
        // list into empty chunks.
        if (layout.TakeUnusableWarning())
            WarningString("Instancing: the pass's instancing layout holds no instance; its instanced draws are skipped.");
        return;
    }
    uint32_t stride = 1;
    Instancing::RenderLoopArgs args;
    const bool hasSH = (layout.GetBuiltinMask() & 0x3F8u) != 0;
    const bool hasOcclusion = layout.HasBuiltin(kInstancedProbesOcclusion);
    const bool hasLightmaps = layout.HasBuiltin(kInstancedLightmapST) || layout.HasBuiltin(kInstancedDynamicLightmapST);
    args.shOffset = stride;
    stride += hasSH ? 7 : 0;
    args.occlusionOffset = stride;
    stride += hasOcclusion ? 1 : 0;
    args.lightmapOffset = stride;
    stride += hasLightmaps ? 2 : 0;
    args.itemStride = stride;
    args.instanceItems = list.instanceItems;
    args.nodes = list.nodes;
    const uint32_t instances = list.itemBlockCount / stride;
    if (instances == 0)
        return;

    GfxDevice& device = GetGfxDevice();
    const RenderNode& firstNode = list.nodes[ItemAt(list, 0, stride).nodeIndex];
    if (layout.HasBuiltin(kInstancedObjectToWorld) || layout.HasBuiltin(kInstancedWorldToObject))
        device.SetInvertFrontFace((firstNode.transformType & 4) != 0);
    else
        device.SetWorldMatrixAndType(firstNode.worldMatrix, firstNode.transformType);

    auto meshOf = [&](uint32_t instance) {
        const RenderNode& node = list.nodes[ItemAt(list, instance, stride).nodeIndex];
        return list.meshIdentity != nullptr ? list.meshIdentity(node) : 0;
    };
    const uint32_t chunk = uint32_t(maxPerChunk);
    dynamic_array<Group> groups(kMemTempAlloc);
    Group current{0, 0, 0, true};
    int32_t groupMesh = meshOf(0);
    uint32_t groupSubMesh = ItemAt(list, 0, stride).subMeshIndex;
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
    current.count = instances - current.first;
    groups.push_back(current);

    ShaderPropertySheet sheet(kMemTempAlloc);
    const FastPropertyName baseInstanceName(GetBaseInstanceIDName());
    const int baseInstanceIndex = sheet.SetFloat(baseInstanceName, 0, 0.0f);
    ChunkBuffers buffers(layout);
    const int bufferCount = int(layout.GetBufferKeys().size());
    MeshBuffers meshBuffers;
    DrawBuffersRange range;
    bool prepared = false;
    for (const Group& group : groups)
    {
        if (group.offset == 0)
        {
            const uint32_t chunkCount = std::min(chunk, instances - group.first);
            PrepareInstanceBuffers(layout, device, buffers.pointers, buffers.keys, buffers.sizes, int(chunkCount));
            Instancing::RenderLoopArgs chunkArgs = args;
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
            meshBuffers = MeshBuffers();
            range = DrawBuffersRange();
            prepared = prepare != nullptr && prepare(list.nodes[item.nodeIndex], channelMask, item.subMeshIndex, meshBuffers, range);
        }
        if (!prepared)
            continue;
        sheet.SetFloatHinted(baseInstanceName, float(group.offset) + 0.5f, baseInstanceIndex);
        device.SetShaderProperties(sheet);
        range.instanceCount = group.count;
        range.baseInstance = group.offset;
        device.DrawBuffers(meshBuffers.indexBuffer, meshBuffers.streams, meshBuffers.streamCount, &range, 1, meshBuffers.vertexDecl, channelMask);
    }
    if (layout.IsRuntimeSized())
        device.SetInstancingConstantBuffers(layout.GetBufferKeys().data(), layout.GetBufferKeys().data(), bufferCount, 0);
}
