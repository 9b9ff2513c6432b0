#include "Runtime/GfxDevice/AsyncReadbackRequest.h"
#include <cstring>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
List s_LiveRequests;

AsyncReadbackRequest* ReadbackRequestOf(ListElement* element)
{
    return element != s_LiveRequests.GetHead() ? static_cast<ListNode<AsyncReadbackRequest>*>(element)->GetData() : nullptr;
}

// A runtime going down leaves no request holding device records or memory.
InitCleanupRegistry::Node s_LiveReadbackNode;
void ResetLiveRequests(void*)
{
    while (!s_LiveRequests.IsEmpty())
        ReadbackRequestOf(s_LiveRequests.First())->Reset();
}
RegisterInitCleanup s_LiveReadbackRegistration(s_LiveReadbackNode, nullptr, &ResetLiveRequests, 0);

// A size at a mip: shifted right, at least 1.
uint64_t ReadbackSizeAtMip(uint64_t size, int32_t mip)
{
    const uint64_t shifted = mip < 64 ? size >> mip : 0;
    return shifted != 0 ? shifted : 1;
}

// first + count within limit, in 64 bits, neither negative.
bool ReadbackRangeFits(int64_t first, int64_t count, uint64_t limit)
{
    return first >= 0 && count >= 0 && uint64_t(first) + uint64_t(count) <= limit;
}

void ReportReadbackError(const core::string& message)
{
    ErrorString(message.c_str());
}
}

AsyncReadbackRequest* AsyncReadbackRequest::GetFirstLive()
{
    return ReadbackRequestOf(s_LiveRequests.First());
}

AsyncReadbackRequest* AsyncReadbackRequest::GetNextLive() const
{
    return m_LiveNode.IsInList() ? ReadbackRequestOf(m_LiveNode.GetNext()) : nullptr;
}

void AsyncReadbackRequest::Init(uint64_t capacity, bool temporary)
{
    Reset();
    m_Capacity = capacity;
    m_Label = temporary ? kMemTempBackgroundJobAlloc : kMemDefault;
    if (capacity <= kInlineCapacity)
        m_Destination = m_Inline;
    else
        m_Destination = MallocWithLabel(capacity, 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    // Without memory nothing can be read: no room at all.
    if (m_Destination == nullptr)
        m_Capacity = 0;
    if (IsGfxDevice())
        m_Data = GetGfxDevice().CreateAsyncReadbackData();
    s_LiveRequests.PushFront(m_LiveNode);
}

void AsyncReadbackRequest::Reset()
{
    // Its device made the record; once that device is gone nothing can delete it any more.
    if (m_Data != nullptr && !IsGfxDevice())
        m_Data = nullptr;
    if (m_Data != nullptr)
    {
        GfxDevice& device = GetGfxDevice();
        if (m_Data->status == 1)
            device.UpdateAsyncReadback(m_Data, true);
        device.DeleteAsyncReadbackData(m_Data);
        m_Data = nullptr;
    }
    if (m_Destination != nullptr && m_Destination != m_Inline)
        FreeWithLabel(m_Destination, m_Label);
    m_Callback.Release();
    m_Desc = AsyncReadbackDesc();
    m_Destination = nullptr;
    m_LayerSize = 0;
    m_Capacity = 0;
    m_LiveNode.RemoveFromList();
}

uint64_t AsyncReadbackRequest::ValidateBuffer(const AsyncReadbackBufferSource* source, int32_t size, int32_t offset)
{
    if (source == nullptr)
    {
        ErrorString("AsyncGPUReadback - ComputeBuffer is NULL");
        return 0;
    }
    if (source->buffer == nullptr || source->buffer->desc.id == 0)
    {
        ErrorString("AsyncGPUReadback - ComputeBufferID is invalid");
        return 0;
    }
    const uint64_t total = source->count * source->stride;
    if (size > 0 && ReadbackRangeFits(offset, size, total))
        return uint64_t(size);
    ReportReadbackError(Format("AsyncGPUReadback - Out of bounds arguments - src offset:%u dst size:%u src size:%llu", uint32_t(offset), uint32_t(size),
                       (unsigned long long)total));
    return 0;
}

uint64_t AsyncReadbackRequest::ValidateTexture(const AsyncReadbackTextureSource* source, int32_t mip, int32_t x, int32_t width, int32_t y,
                                               int32_t height, int32_t z, int32_t depth, int32_t format)
{
    if (source == nullptr)
    {
        ErrorString("AsyncGPUReadback - Texture is NULL");
        return 0;
    }
    if (source->textureID == 0)
    {
        ErrorString("AsyncGPUReadback - TextureID is invalid");
        return 0;
    }
    if (IsCompressedTextureFormat(source->textureFormat))
    {
        ErrorString("AsyncGPUReadback - Compressed texture format is not supported");
        return 0;
    }
    if (mip < 0 || mip >= source->mipCount)
    {
        ReportReadbackError(Format("AsyncGPUReadback - Invalid mipIndex: %u", uint32_t(mip)));
        return 0;
    }
    if (width == 0 || height == 0 || depth == 0)
    {
        ErrorString("AsyncGPUReadback - width, height and depth cannot be 0");
        return 0;
    }
    const uint64_t sourceWidth = ReadbackSizeAtMip(uint64_t(source->width > 0 ? source->width : 0), mip);
    const uint64_t sourceHeight = ReadbackSizeAtMip(uint64_t(source->height > 0 ? source->height : 0), mip);
    const uint64_t layers = uint64_t(source->depth > 0 ? source->depth : 0);
    const uint64_t sourceDepth = source->dimension == 3 ? ReadbackSizeAtMip(layers, mip) : layers;
    if (ReadbackRangeFits(x, width, sourceWidth) && ReadbackRangeFits(y, height, sourceHeight) && ReadbackRangeFits(z, depth, sourceDepth))
        return ComputeImageByteSize(width, height, format) * uint64_t(depth);
    ReportReadbackError(Format("AsyncGPUReadback - Out of bounds arguments - src offset:(%u,%u,%u) dst dim:(%u,%u,%u) src dim:(%u,%u,%u)", uint32_t(x),
                       uint32_t(y), uint32_t(z), uint32_t(width), uint32_t(height), uint32_t(depth), uint32_t(sourceWidth),
                       uint32_t(sourceHeight), uint32_t(sourceDepth)));
    return 0;
}

bool AsyncReadbackRequest::CheckDesc(const AsyncReadbackDesc& desc, uint64_t width, uint64_t height, uint64_t depth, int32_t mipCount)
{
    if (desc.source == 0 || desc.destination == nullptr)
        return false;
    if ((desc.graphicsFormat == 0) != (desc.kind == 0))
        return false;
    if (desc.graphicsFormat != 0 && IsGraphicsFormatCompressed(desc.graphicsFormat))
        return false;
    if (desc.mipLevel < 0 || desc.mipLevel >= mipCount)
        return false;
    const uint64_t limit = desc.kind == 2 ? ReadbackSizeAtMip(depth, desc.mipLevel) : depth;
    return ReadbackRangeFits(desc.x, desc.width, ReadbackSizeAtMip(width, desc.mipLevel)) && ReadbackRangeFits(desc.y, desc.height, ReadbackSizeAtMip(height, desc.mipLevel)) &&
           ReadbackRangeFits(desc.z, desc.depth, limit);
}

int32_t AsyncReadbackRequest::RequestBuffer(const AsyncReadbackBufferSource* source, int32_t size, int32_t offset)
{
    m_Desc = AsyncReadbackDesc();
    // A refused request reads as failed, whatever an earlier one on this record left.
    if (m_Data != nullptr)
        m_Data->status = kAsyncReadbackError;
    const uint64_t bytes = ValidateBuffer(source, size, offset);
    if (bytes == 0)
        return kAsyncReadbackError;
    if (m_Data == nullptr)
    {
        ErrorString("AsyncGPUReadback - Buffer has been disposed");
        return kAsyncReadbackError;
    }
    if (m_Capacity < bytes)
    {
        ReportReadbackError(Format("AsyncGPUReadback - Not enough space in the destination buffer: %llu/%llu", (unsigned long long)bytes,
                           (unsigned long long)m_Capacity));
        return kAsyncReadbackError;
    }
    m_Desc.source = source->buffer->desc.id;
    m_Desc.destination = m_Destination;
    m_Desc.x = offset;
    m_Desc.width = int32_t(bytes);
    m_Desc.height = m_Desc.depth = 1;
    const uint64_t total = source->count * source->stride;
    if (!CheckDesc(m_Desc, total, 1, 1, 1))
        return kAsyncReadbackError;
    m_LayerSize = uint32_t(bytes);
    GetGfxDevice().RequestAsyncReadback(m_Data, m_Desc);
    return m_Data->status;
}

int32_t AsyncReadbackRequest::RequestTexture(const AsyncReadbackTextureSource* source, int32_t mip, int32_t x, int32_t width, int32_t y,
                                             int32_t height, int32_t z, int32_t depth, int32_t format)
{
    m_Desc = AsyncReadbackDesc();
    // A refused request reads as failed, whatever an earlier one on this record left.
    if (m_Data != nullptr)
        m_Data->status = kAsyncReadbackError;
    const uint64_t bytes = ValidateTexture(source, mip, x, width, y, height, z, depth, format);
    if (bytes == 0)
        return kAsyncReadbackError;
    if (m_Data == nullptr)
    {
        ErrorString("AsyncGPUReadback - Buffer has been disposed");
        return kAsyncReadbackError;
    }
    if (source->dimension < 2 || source->dimension > 6)
    {
        ReportReadbackError(Format("AsyncGPUReadback - Invalid texture dimension: %d", source->dimension));
        return kAsyncReadbackError;
    }
    if (m_Capacity < bytes)
    {
        ReportReadbackError(Format("AsyncGPUReadback - Not enough space in the destination buffer: %llu/%llu", (unsigned long long)bytes,
                           (unsigned long long)m_Capacity));
        return kAsyncReadbackError;
    }
    int32_t graphicsFormat = source->sRGB ? GetGraphicsFormat(format, true) : 0;
    if (graphicsFormat == 0)
        graphicsFormat = GetGraphicsFormat(format, false);
    m_Desc.source = source->textureID;
    m_Desc.destination = m_Destination;
    m_Desc.graphicsFormat = graphicsFormat;
    m_Desc.kind = source->dimension - 1;
    m_Desc.x = x, m_Desc.y = y, m_Desc.z = z;
    m_Desc.width = width, m_Desc.height = height, m_Desc.depth = depth;
    m_Desc.mipLevel = mip;
    if (!CheckDesc(m_Desc, uint64_t(source->width), uint64_t(source->height), uint64_t(source->depth), source->mipCount))
        return kAsyncReadbackError;
    m_LayerSize = uint32_t(bytes / uint64_t(depth));
    GetGfxDevice().RequestAsyncReadback(m_Data, m_Desc);
    return m_Data->status;
}

int32_t AsyncReadbackRequest::Update(bool wait)
{
    if (m_Data == nullptr)
        return kAsyncReadbackError;
    GetGfxDevice().UpdateAsyncReadback(m_Data, wait);
    return m_Data->status;
}

int32_t AsyncReadbackRequest::UpdateAndNotify(bool wait)
{
    const int32_t status = Update(wait);
    if (status != 1 && m_Callback.HasTarget())
    {
        ScriptingObjectPtr delegate = m_Callback.Resolve();
        InvokeCallback(delegate);
        m_Callback.Release();
    }
    return status;
}

void AsyncReadbackRequest::SetCompletionCallback(ScriptingObjectPtr delegate)
{
    m_Callback.Release();
    if (delegate == nullptr)
        return;
    if (GetStatus() == 1)
        m_Callback.AcquireStrong(delegate);
    else
        InvokeCallback(delegate);
}

void AsyncReadbackRequest::InvokeCallback(ScriptingObjectPtr delegate)
{
    InvokeCompletionCallback(delegate, m_Handle);
}

void AsyncReadbackRequest::InvokeCompletionCallback(ScriptingObjectPtr delegate, const AsyncReadbackRequestHandle& value)
{
    if (delegate == nullptr)
        return;
    // A managed exception is logged by the invocation and goes no further.
    ScriptingInvocation invocation(delegate, "Invoke");
    AsyncReadbackRequestHandle handle = value;
    invocation.AddStruct(&handle);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}
