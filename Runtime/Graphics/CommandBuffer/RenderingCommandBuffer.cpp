#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"

#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Graphics/GpuFencePool.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Fixed argument bytes: the listed size less the 4 id bytes, or, for pointer-aligned kinds, the
// listed size itself (counted from the aligned argument start).
constexpr RenderCommandLayout kRenderingCommandBufferLayouts[kRenderCommandCount] = {
    {"DrawRenderer", false, 12, 0, 0},
    {"DrawMesh", false, 80, 0, 0},
    {"DrawProcedural", false, 88, 0, 0},
    {"DrawProceduralIndirect", false, 88, 0, 0},
    {"DrawMeshInstanced", false, 16, 0, 0},
    {"DrawMeshInstancedIndirect", false, 24, 0, 0},
    {"SetComputeParam", false, 12, 8, 1},
    {"SetComputeTextureParam", false, 24, 0, 0},
    {"SetComputeBufferParam", false, 16, 0, 0},
    {"DispatchCompute", false, 28, 0, 0},
    {"CopyCounterValue", true, 24, 0, 0},
    {"SetRenderTarget", false, 28, 0, 0},
    {"SetRenderTargetMulti", false, 144, 0, 0},
    {"SetRandomWriteTarget", false, 16, 0, 0},
    {"SetRandomWriteTargetBuffer", true, 16, 0, 0},
    {"ClearRandomWriteTargets", false, 0, 0, 0},
    {"SetViewport", false, 16, 0, 0},
    {"EnableScissorRect", false, 16, 0, 0},
    {"DisableScissorRect", false, 0, 0, 0},
    {"CopyTexture", false, 68, 0, 0},
    {"ConvertTexture", false, 16, 0, 0},
    {"Blit", false, 48, 0, 0},
    {"ClearRenderTarget", false, 28, 0, 0},
    {"GetTemporaryRT", false, 56, 0, 0},
    {"ReleaseTemporaryRT", false, 4, 0, 0},
    {"SetGlobalFloat", false, 8, 0, 0},
    {"SetGlobalVector", false, 20, 0, 0},
    {"SetGlobalMatrix", false, 68, 0, 0},
    {"SetGlobalTexture", false, 16, 0, 0},
    {"SetGlobalBuffer", false, 8, 0, 0},
    {"SetGlobalFloatArray", false, 8, 4, 4},
    {"SetGlobalVectorArray", false, 8, 4, 16},
    {"SetGlobalMatrixArray", false, 8, 4, 64},
    {"SetShaderKeyword", false, 8, 0, 0},
    {"SetViewProjectionMatrices", false, 132, 0, 0},
    {"SetGlobalDepthBias", false, 8, 0, 0},
    {"SetShadowSamplingMode", false, 16, 0, 0},
    {"IssuePluginEvent", true, 16, 0, 0},
    {"ReservedCommand38", true, 8, 0, 0},
    {"ReservedCommand39", true, 8, 0, 0},
    {"InsertGpuFence", true, 16, 0, 0},
    {"WaitOnGpuFence", true, 16, 0, 0},
    {"GenerateMips", false, 4, 0, 0},
    {"IssuePluginEventAndData", true, 24, 0, 0},
    {"IssuePluginCustomBlit", true, 48, 0, 0},
    {"IssuePluginCustomTextureUpdate", true, 16, 0, 0},
    {"SetInvertCulling", false, 1, 0, 0},
    {"RequestAsyncReadbackBuffer", true, 24, 0, 0},
    {"RequestAsyncReadbackTexture", true, 48, 0, 0},
};

} // namespace

const RenderCommandLayout* GetRenderCommandLayout(uint32_t id)
{
    return id < kRenderCommandCount ? &kRenderingCommandBufferLayouts[id] : nullptr;
}

RenderCommandReadResult ReadRenderCommandSpan(const uint8_t* stream, size_t size, size_t offset, RenderCommandSpan& span)
{
    offset = AlignRenderCommandOffset(offset);
    if (offset >= size)
        return kRenderCommandStreamEnd;
    if (size - offset < 4)
        return kRenderCommandTruncated;
    uint32_t id;
    std::memcpy(&id, stream + offset, 4);
    span.id = id;
    const RenderCommandLayout* layout = GetRenderCommandLayout(id);
    if (layout == nullptr)
        return kRenderCommandInvalidId;
    size_t arguments = offset + 4;
    if (layout->pointerAligned)
        arguments = (arguments + 7) & ~size_t(7);
    if (arguments > size || size - arguments < layout->fixedArgumentBytes)
        return kRenderCommandTruncated;
    size_t end = arguments + layout->fixedArgumentBytes;
    if (layout->elementBytes != 0)
    {
        int32_t count;
        std::memcpy(&count, stream + arguments + layout->countOffset, 4);
        if (count < 0 || uint64_t(count) * layout->elementBytes > size - end)
            return kRenderCommandTruncated;
        end += size_t(count) * layout->elementBytes;
    }
    span.arguments = arguments;
    span.end = end;
    return kRenderCommandRead;
}

// ---- the buffer ----------------------------------------------------------------------------------

RenderingCommandBuffer::RenderingCommandBuffer(MemLabelId label, const char* name)
    : ThreadSharedObject(label), m_CommandStream(label), m_PropertySheets(label), m_DrawRecords(label), m_TextureRefs(label),
      m_MaterialRefs(label), m_RenderTextureRefs(label), m_Name(name, label), m_Fences(label), m_ManagedHandles(label)
{
}

RenderingCommandBuffer::RenderingCommandBuffer(const RenderingCommandBuffer& source, MemLabelId label)
    : ThreadSharedObject(label), m_CommandStream(source.m_CommandStream, source.m_CommandStream.get_memory_label()),
      m_PropertySheets(source.m_PropertySheets, label), m_DrawRecords(source.m_DrawRecords, label),
      m_TextureRefs(source.m_TextureRefs, label), m_MaterialRefs(source.m_MaterialRefs, label),
      m_RenderTextureRefs(source.m_RenderTextureRefs, label), m_Name(source.m_Name, label), m_Fences(source.m_Fences, label),
      m_ManagedHandles(label), m_QueueType(kGraphicsQueue)
{
    for (ShaderPropertySheet* sheet : m_PropertySheets)
        if (sheet != nullptr)
            sheet->AddRef();
    for (GpuFence* fence : m_Fences)
        if (fence != nullptr)
            fence->referenceCount.fetch_add(1, std::memory_order_relaxed);
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    Clear();
}

void RenderingCommandBuffer::Clear()
{
    m_CommandStream.clear();
    m_DrawRecords.clear_dealloc();
    for (ShaderPropertySheet* sheet : m_PropertySheets)
        if (sheet != nullptr)
            sheet->Release();
    m_PropertySheets.clear_dealloc();
    m_TextureRefs.clear_dealloc();
    m_MaterialRefs.clear_dealloc();
    m_RenderTextureRefs.clear_dealloc();
    for (GpuFence* fence : m_Fences)
        if (fence != nullptr)
            GpuFence::Release(fence);
    m_Fences.clear_dealloc();
    for (ScriptingGCHandle& handle : m_ManagedHandles)
        handle.Release();
    m_ManagedHandles.clear_dealloc();
}

// ---- event lists ---------------------------------------------------------------------------------

CommandBufferEventArray::CommandBufferEventArray(int eventCount) : m_Count(eventCount > 0 ? eventCount : 0)
{
    m_Buffers.resize_initialized(size_t(m_Count));
    m_Masks.resize_initialized(size_t(m_Count));
}

CommandBufferEventArray::CommandBufferEventArray(const CommandBufferEventArray& source) : m_Count(source.m_Count)
{
    m_Buffers.resize_initialized(size_t(m_Count));
    m_Masks = source.m_Masks;
    for (int event = 0; event < m_Count; ++event)
    {
        const dynamic_array<RenderingCommandBuffer*>& from = source.m_Buffers[size_t(event)];
        dynamic_array<RenderingCommandBuffer*>& to = m_Buffers[size_t(event)];
        to.reserve(from.size());
        for (const RenderingCommandBuffer* buffer : from)
            to.push_back(ZELKO_NEW(RenderingCommandBuffer, buffer->GetMemoryLabel())(*buffer, buffer->GetMemoryLabel()));
    }
}

CommandBufferEventArray::~CommandBufferEventArray()
{
    RemoveAllCommandBuffers();
}

bool CommandBufferEventArray::AddCommandBuffer(int event, RenderingCommandBuffer* buffer, uint32_t mask)
{
    if (event < 0 || event >= m_Count || buffer == nullptr)
        return false;
    buffer->AddRef();
    m_Buffers[size_t(event)].push_back(buffer);
    m_Masks[size_t(event)].push_back(mask);
    return true;
}

void CommandBufferEventArray::RemoveAllCommandBuffers()
{
    for (int event = 0; event < m_Count; ++event)
        RemoveCommandBuffers(event);
}

void CommandBufferEventArray::RemoveCommandBuffers(int event)
{
    if (event < 0 || event >= m_Count)
        return;
    dynamic_array<RenderingCommandBuffer*>& list = m_Buffers[size_t(event)];
    // Emptied before the releases: a destructor never sees the list half released.
    dynamic_array<RenderingCommandBuffer*> released(std::move(list));
    list.clear_dealloc();
    m_Masks[size_t(event)].clear_dealloc();
    for (RenderingCommandBuffer* buffer : released)
        buffer->Release();
}

int CommandBufferEventArray::GetCommandBufferCount() const
{
    size_t count = 0;
    for (int event = 0; event < m_Count; ++event)
        count += m_Buffers[size_t(event)].size();
    return int(count);
}

const dynamic_array<RenderingCommandBuffer*>& CommandBufferEventArray::GetCommandBuffers(int event) const
{
    return m_Buffers[size_t(event)];
}

const dynamic_array<uint32_t>& CommandBufferEventArray::GetMasks(int event) const
{
    return m_Masks[size_t(event)];
}

void CommandBufferEventArray::ExecuteCommandBuffers(int event, uint32_t mask, ShaderContext& context) const
{
    if (event < 0 || event >= m_Count)
        return;
    const dynamic_array<RenderingCommandBuffer*>& list = m_Buffers[size_t(event)];
    const dynamic_array<uint32_t>& masks = m_Masks[size_t(event)];
    for (size_t i = 0; i < list.size(); ++i)
    {
        if ((masks[i] & mask) == 0)
            continue;
        const int queueType = list[i]->GetQueueType();
        GpuFencePool* pool = GetGpuFencePool();
        if (queueType != RenderingCommandBuffer::kGraphicsQueue && pool != nullptr && IsGfxDevice())
        {
            // The other queue starts once the graphics queue's work so far is done.
            GfxDevice& device = GetGfxDevice();
            if (GpuFence* fence = GpuFencePool::Acquire(pool, device.CreateGPUFence()))
            {
                device.InsertGpuFence(fence, 1);
                device.SelectComputeQueue(queueType);
                device.WaitOnGpuFence(fence, 0);
            }
        }
        ExecuteCommandBuffer(*list[i], context, 0, queueType);
    }
}

void ReleaseTempRTList(dynamic_array<TempRenderTexturePair>& list)
{
    if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
        for (const TempRenderTexturePair& pair : list)
            if (pair.texture != nullptr)
                manager->ReleaseTempBuffer(pair.texture);
    list.clear_dealloc();
}
