/*
 * Puts buffers, render surfaces, textures and presenting of the device interface on top of
 * GfxDeviceMetalBase. A driver entry registered before main leads to CreateGfxDeviceMetal, which
 * sets the global Metal device and the capabilities before the constructor builds the scratch
 * pools; the main pool feeds both the constant buffers and the dynamic vertices. PresentFrame ends
 * one frame and starts the next, and OnMetalFrameStarted readies the pools and constant buffers
 * for it. CPU access to compute buffers goes through WaitForWriter, which depends on the last
 * writers recorded on the buffer by whatever encoded the GPU write.
 */
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include <algorithm>
#include "Runtime/GfxDevice/DrawTrace.h"
#include <cstring>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Metal/MetalCapabilities.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalDynamicVBO.h"
#include "Runtime/GfxDevice/Metal/MetalFormats.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/GfxDevice/Metal/MetalShellProvider.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/GfxDevice/Metal/RenderSurfaceMetal.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace metalsw;

namespace
{
// Set at the start of the constructor and cleared at the end of the destructor, so
// GetGfxDeviceMetal answers during both.
GfxDeviceMetal* s_MetalDevice = nullptr;
// The surface flag of an sRGB colour surface.
constexpr uint32_t kScratchDefaultSize = 4 * 1024 * 1024;

// An unchecked cast: it holds because CreateBuffer makes this device's buffers as BufferMetal, so
// a buffer of another device must not come in here.
BufferMetal* AsMetalBuffer(GfxBuffer* buffer)
{
    return static_cast<BufferMetal*>(buffer);
}
}

GfxDeviceMetal* GetGfxDeviceMetal()
{
    return s_MetalDevice;
}

// ---- Construction ----

GfxDeviceMetal::GfxDeviceMetal(MemLabelId label) : GfxDeviceMetalBase(label)
{
    s_MetalDevice = this;
    SetMetalRetiredScratch(&m_RetiredScratch);
    RenderSurfaceMetal color = {};
    color.isColor = 1;
    color.samples = 1;
    color.dimension = 2;
    RenderSurfaceMetal depth = {};
    depth.samples = 1;
    depth.dimension = 2;
    GfxDevice::SetBackBufferSurfaces(&color, &depth);
    // Both pools get a pointer to m_RetiredScratch, which therefore has to outlive them.
    m_MainScratch = ZELKO_NEW(MetalScratchBuffer, kMemGfxDevice)(0, kScratchDefaultSize, 16, 4, &m_RetiredScratch);
    m_SecondaryScratch = ZELKO_NEW(MetalScratchBuffer, kMemGfxDevice)(5, kScratchDefaultSize, 1, 4, &m_RetiredScratch);
    m_ConstantBufferSet.SetScratch(m_MainScratch);
    CreateDefaultVertexBuffers();
    // Sent last, when the pools and default vertex buffers a plugin's handler might lead to
    // already exist.
    NotifyGfxDeviceEvent(GetMetalDevice(), kGfxRendererMetal, 0);
}

GfxDeviceMetal::~GfxDeviceMetal()
{
    // Plugins hear of the shutdown while the device is still whole.
    NotifyGfxDeviceEvent(nullptr, kGfxRendererMetal, 1);
    // Frames in flight hold handlers that reach the semaphore: they finish first.
    Flush();
    m_FrameSemaphore.WaitUntilFull();
    WaitForTimelineIdle();
    // Goes before the pools, since the dynamic VBO holds a reference to the main one.
    DestroyDynamicVBO();
    DestroyDeviceBuffers();
    // The set keeps a plain pointer to the main pool. With null in its place a layout fails
    // cleanly and does not reach into the deleted pool.
    m_ConstantBufferSet.SetScratch(nullptr);
    m_ConstantBufferSet.Reset();
    ZELKO_DELETE(m_MainScratch, kMemGfxDevice);
    ZELKO_DELETE(m_SecondaryScratch, kMemGfxDevice);
    DeallocRenderSurface(m_BackBufferColor);
    DeallocRenderSurface(m_BackBufferDepth);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    // Follows the deletion of both pools, which may still add to this list, and the waits above,
    // after which no frame is in flight.
    m_RetiredScratch.ReleaseRetiredScratchBuffers(true);
    SetMetalRetiredScratch(nullptr);
    s_MetalDevice = nullptr;
}

void GfxDeviceMetal::OnMetalFrameStarted()
{
    // The pools are updated before BeginFrame, because that call already allocates constant block
    // 0 from the main pool.
    m_MainScratch->Update();
    m_SecondaryScratch->Update();
    m_RetiredScratch.ReleaseRetiredScratchBuffers(false);
    m_ConstantBufferSet.BeginFrame();
}

// ---- Buffers ----

GfxBuffer* GfxDeviceMetal::CreateBuffer(const GfxBufferDesc& desc)
{
    return ZELKO_NEW(BufferMetal, kMemGfxDevice)(desc);
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    if (buffer == nullptr)
        return;
    AsMetalBuffer(buffer)->Initialize(data, false, &m_ComputeBuffers);
    // Without data there is nothing uploaded to count, though the buffer is still initialized.
    if (data != nullptr)
        AddBufferUploadStatistic(buffer->desc.target, buffer->desc.size);
    if (buffer->prevLive == nullptr && buffer->nextLive == nullptr)
        LinkBuffer(buffer);
}

void GfxDeviceMetal::UpdateBufferRanges(GfxBuffer* buffer, const void* data, const GfxBufferRange*, int)
{
    // The ranges are not used: the whole buffer is written, and counted, when there was
    // something to write it from and memory to write it into.
    if (buffer != nullptr && AsMetalBuffer(buffer)->WriteWhole(data, 0))
        AddBufferUploadStatistic(buffer->desc.target, buffer->desc.size);
}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    void* bytes = AsMetalBuffer(buffer)->BeginWrite(offset, size);
    if (bytes == nullptr)
        ErrorString(Format("BeginBufferWrite: the range at %zu of %zu bytes lies outside the buffer", offset, size).c_str());
    return bytes;
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (buffer == nullptr)
        return;
    // Only a write BeginBufferWrite opened uploads anything; a refused one left no range open.
    BufferMetal* own = AsMetalBuffer(buffer);
    // Asked before EndWrite closes the range; the all-ones value stands for no open write.
    const bool opened = own->GetWrittenSize() != ~uint64_t(0);
    own->EndWrite();
    if (opened)
        AddBufferUploadStatistic(buffer->desc.target, bytesWritten);
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unlinked before it is freed, so that its neighbours in the live list are not left pointing
    // at freed memory.
    if (buffer->prevLive != nullptr || buffer->nextLive != nullptr)
        UnlinkBuffer(buffer);
    BufferMetal* own = AsMetalBuffer(buffer);
    ZELKO_DELETE(own, kMemGfxDevice);
}

void GfxDeviceMetal::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer != nullptr)
        AsMetalBuffer(buffer)->SetName(name);
}

void* GfxDeviceMetal::GetNativeBufferPointer(GfxBuffer* buffer)
{
    return buffer != nullptr ? AsMetalBuffer(buffer)->GetNativeBuffer() : nullptr;
}

// Makes the CPU wait until the command buffer that last wrote to this buffer has completed.
// Metal's status values rise from not enqueued through enqueued, committed and scheduled to
// completed and error, so a finished writer passes both status checks. Callers clear the recorded
// writer afterwards, which spares the next access the wait.
void GfxDeviceMetal::WaitForWriter(BufferMetal& buffer, MTLCommandBuffer* writer)
{
    if (writer == nullptr)
        return;
    // Not yet committed: it is the current command buffer, which goes to the GPU now.
    if (writer->status() <= MTLCommandBufferStatusEnqueued)
    {
        if (IsRenderEncoderOpen())
            EndPass(true);
        // Cleared along with this commit, so that the last branch does not commit a second time.
        buffer.SetGpuWritePending(false);
        Commit(0);
        BeginCommandBuffer();
    }
    // The status is read anew: a writer committed just above is now at least committed and is
    // waited for here. Waiting before the commit would not end.
    if (writer->status() <= MTLCommandBufferStatusScheduled)
        writer->waitUntilCompleted();
    if (buffer.IsGpuWritePending())
    {
        if (IsRenderEncoderOpen())
            EndPass(true);
        Commit(2);
        BeginCommandBuffer();
        buffer.SetGpuWritePending(false);
    }
}

void GfxDeviceMetal::SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset)
{
    if (buffer == nullptr || data == nullptr)
        return;
    BufferMetal& own = *AsMetalBuffer(buffer);
    // The range must lie inside the buffer's data: a write past it would reach other memory.
    const uint64_t dataSize = own.GetStorage() != nullptr ? own.GetStorage()->GetDefaultSize() - own.GetDataOffset() : 0;
    // Written as a subtraction so that a huge offset plus size cannot wrap. With 256 bytes of
    // data, 64 bytes at offset 192 pass and 65 are refused. Without storage dataSize is 0, so any
    // non-empty write is refused.
    ZELKO_FAIL_IF_VOID(offset > dataSize || size > dataSize - offset,
                       "SetComputeBufferData: %zu bytes at offset %zu lie outside the buffer's %llu bytes", size, offset,
                       (unsigned long long)dataSize);
    WaitForWriter(own, own.GetLastContentWriter());
    own.SetLastContentWriter(nullptr);
    // The counter shares the storage with the data, so a GPU write to either has to finish before
    // the CPU writes.
    WaitForWriter(own, own.GetLastCounterWriter());
    own.SetLastCounterWriter(nullptr);
    // Offsets from the caller count from the start of the data, which lies GetDataOffset bytes
    // into the storage.
    void* target = own.BeginWrite(size_t(own.GetDataOffset() + offset), size);
    if (target != nullptr)
        memcpy(target, data, size);
    own.EndWrite();
}

void GfxDeviceMetal::GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset)
{
    if (buffer == nullptr || destination == nullptr)
        return;
    BufferMetal& own = *AsMetalBuffer(buffer);
    WaitForWriter(own, own.GetLastContentWriter());
    own.SetLastContentWriter(nullptr);
    const ScratchAllocation& allocation = own.GetAllocation();
    const uint64_t start = own.GetDataOffset() + offset;
    if (allocation.contents == nullptr || start >= allocation.size)
        return;
    // Cut to what the allocation holds: at start 1000 of 1024 bytes, a request for 64 copies 24
    // and leaves the rest of the destination as it was.
    memcpy(destination, allocation.contents + allocation.offset + start, std::min<uint64_t>(size, allocation.size - start));
}

void GfxDeviceMetal::SetComputeBufferCounter(GfxBuffer* buffer, uint32_t value)
{
    if (buffer == nullptr || !AsMetalBuffer(buffer)->HasCounter())
        return;
    BufferMetal& own = *AsMetalBuffer(buffer);
    WaitForWriter(own, own.GetLastCounterWriter());
    own.SetLastCounterWriter(nullptr);
    // The counter is the first four bytes of the storage, ahead of the data.
    if (void* target = own.BeginWrite(0, 4))
        memcpy(target, &value, 4);
    own.EndWrite();
}

void GfxDeviceMetal::CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset)
{
    if (source == nullptr || destination == nullptr)
        return;
    BufferMetal& from = *AsMetalBuffer(source);
    BufferMetal& to = *AsMetalBuffer(destination);
    const ScratchAllocation& a = from.GetAllocation();
    const ScratchAllocation& b = to.GetAllocation();
    // The count is read from the start of the source's allocation and lands in the destination's
    // data area, past any counter of its own.
    const uint64_t target = uint64_t(b.offset) + to.GetDataOffset() + offset;
    // Four bytes must fit at the offset: otherwise nothing is copied.
    if (a.buffer == nullptr || b.buffer == nullptr || a.size < 4 || to.GetDataOffset() + offset + 4 > b.size)
        return;
    // A blit encoder cannot open while a render encoder is open on the same command buffer.
    EndPass(true);
    if (MTLBlitCommandEncoder* blit = GetBlitEncoder())
    {
        blit->copyFromBuffer(a.buffer, a.offset, b.buffer, NSUInteger(target), 4);
        blit->endEncoding();
    }
    to.SetGpuWritePending(true);
    // Recorded so that a later GetComputeBufferData or SetComputeBufferData on the destination
    // waits for this copy.
    to.SetLastContentWriter(GetCommandBuffer());
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    return ZELKO_NEW(MetalDynamicVBO, kMemGfxDevice)(*this, *m_MainScratch);
}

// ---- Surfaces ----

bool GfxDeviceMetal::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags)
{
    RenderSurfaceMetal& s = *static_cast<RenderSurfaceMetal*>(surface);
    s.creationFlags = createFlags;
    CreateColorSurfaceTextures(s, s.format);
    return true;
}

bool GfxDeviceMetal::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags)
{
    RenderSurfaceMetal& s = *static_cast<RenderSurfaceMetal*>(surface);
    s.creationFlags = createFlags;
    // Settled before the textures are made, since they are created in this format and not in
    // s.format.
    s.depthFormat = SurfaceDepthFormat(s.format);
    CreateDepthSurfaceTextures(s, s.depthFormat);
    return true;
}

void GfxDeviceMetal::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // A back buffer's texture id stays registered; its textures are released below like any other
    // surface's.
    if (surface->textureID != 0 && !surface->isBackBuffer)
        DeleteTexture(surface->textureID);
    ReleaseRenderSurfaceMetalTextures(*static_cast<RenderSurfaceMetal*>(surface));
}

void GfxDeviceMetal::SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags)
{
    if (surface == nullptr)
        return;
    RenderSurfaceMetal& s = *static_cast<RenderSurfaceMetal*>(surface);
    // A surface drawn into now cannot start resolving itself without store-and-resolve.
    if ((flags & 4u) != 0 && !GraphicsCaps::Instance().metalHasStoreAndResolve && s.texture != nullptr)
    {
        // Compares textures and not surface pointers, so another surface object sharing the
        // texture of a current target counts too.
        bool current = m_Targets.depth != nullptr && static_cast<const RenderSurfaceMetal*>(m_Targets.depth)->texture == s.texture;
        for (int i = 0; i < m_Targets.colorCount && !current; ++i)
            current = m_Targets.color[i] != nullptr && static_cast<const RenderSurfaceMetal*>(m_Targets.color[i])->texture == s.texture;
        if (current)
            flags &= ~4u;
    }
    s.surfaceFlags = flags;
}

// ---- Textures ----

void GfxDeviceMetal::SetTextureParams(TextureID texture, const GfxTextureParams& params)
{
    SetMetalTextureParams(texture, params);
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, void* nativeTexture)
{
    RegisterTexture(texture, static_cast<MTLTexture*>(nativeTexture));
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture)
{
    DeleteTextureRecord(texture);
}

void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    // The trace is told while the texture's record still exists.
    if (IsDrawTraceOn())
        NoteDrawTraceTextureDeleted(texture);
    DeleteTextureRecord(texture);
}

// ---- Present ----

void GfxDeviceMetal::PresentFrame()
{
    if (IsDrawTraceOn())
        TraceFramePresent(m_Stats);
    // The open pass ends before the shell is notified and the frame is closed, as its commands
    // belong to the frame being presented.
    EndPass(false);
    const MetalShellProvider& shell = GetMetalShellProvider();
    shell.notifyPresent();
    EndMetalFrame();
    ++m_PresentCount;
    shell.endFrameRendering();
    shell.startFrameRendering();
    // The surfaces are asked for after startFrameRendering, so the new frame draws into the ones
    // the shell gives for it.
    StartMetalFrame(shell.mainDisplayColorSurface(), shell.mainDisplayDepthSurface());
}

void GfxDeviceMetal::Flush()
{
    // Commits without beginning another command buffer, which suits the destructor;
    // FinishRendering adds that step for callers that go on rendering.
    EndPass(true);
    Commit(0);
}

void GfxDeviceMetal::FinishRendering()
{
    Flush();
    BeginCommandBuffer();
}

MTLCommandBuffer* ZelkoCurrentMTLCommandBuffer()
{
    GfxDeviceMetal* device = GetGfxDeviceMetal();
    // The extra retain and autorelease keep the command buffer alive until the caller's pool
    // drains, even if the device commits and drops it meanwhile. The caller does not own it.
    return device != nullptr ? Autorelease(Retain(device->GetCommandBuffer())) : nullptr;
}

// ---- Factory ----

GfxDevice* CreateGfxDeviceMetal()
{
    const MetalShellProvider& shell = GetMetalShellProvider();
    shell.initMainDisplayRendering();
    MTLDevice* device = shell.metalDevice();
    // Stored even when null, so the global matches the failure. It has to be set before the device
    // is constructed, because the constructor reads it through GetMetalDevice.
    SetMetalDevice(device);
    if (device == nullptr)
        return nullptr;
    shell.installTextureDescriptorUsage(device);
    // Capabilities are filled in before construction, so code running in the constructor can
    // already consult them.
    InitMetalCaps(GraphicsCaps::Instance(), device);
    return ZELKO_NEW_ALIGNED(GfxDeviceMetal, kMemGfxDevice, 16)(kMemGfxDevice);
}

namespace
{
// The device setup reaches the Metal device through the driver table, never through this header.
const RunBeforeMain s_MetalDriverRegistration([] {
    // Runs during static initialization, so the entry is in the table before main starts. The int
    // given to createDevice is ignored.
    GfxDriver driver;
    driver.apiName = "Metal";
    driver.built = true;
    driver.createDevice = [](int) { return CreateGfxDeviceMetal(); };
    driver.createMetalProgram = &CreateGpuProgramMetal;
    RegisterGfxDriver(kGfxDriverMetal, driver);
});
}
