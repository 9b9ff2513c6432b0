/*
 * Drives the Metal side of a threaded graphics device: it owns the command buffer, the encoders
 * cut from it, the current render targets and the frame pacing. Setting targets only records them;
 * the pass opens when a draw, a clear or a shader change needs an encoder, and the recorded load
 * actions, viewport, scissor and textures are applied at that moment. Closing a pass reads the
 * same target record for its store actions, so a pass ends before that record is replaced. Compute
 * work requested on its own goes into a separate early command buffer that runs ahead of the
 * current one. Committing ends the open encoders and sends both buffers off, and the frame
 * semaphore gets its count back when the GPU completes the frame.
 */
#include "Runtime/GfxDevice/Metal/GfxDeviceMetalBase.h"
#include <algorithm>
#include "Runtime/GfxDevice/DrawTrace.h"
#include <cstring>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Metal/FinalBlit.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalFormats.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/GfxDevice/Metal/MetalShellProvider.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/GfxDevice/Metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/Metal/VertexDeclarationCacheMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace metalsw;

// ---- Frame semaphore ----

void MetalFrameSemaphore::Wait()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // The predicate is tested under the lock and again after each wake-up, so a spurious wake or a
    // count taken by another waiter just sends this thread back to sleep.
    m_Changed.wait(lock, [this] { return m_Count > 0; });
    --m_Count;
}

void MetalFrameSemaphore::Signal(int count)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // The count is capped at the maximum, so a surplus signal cannot let more frames in flight
        // than the limit. With a maximum of 4 and a count of 3, Signal(2) leaves 4.
        m_Count = std::min(m_Count + count, m_Maximum);
    }
    // Wakes every waiter, not one: Wait and WaitUntilFull sleep on the same condition with
    // different predicates, and a single wake could go to a thread whose predicate is still false.
    m_Changed.notify_all();
}

// Blocks until each count taken by Wait has been given back. It takes nothing itself, so a later
// Wait can go straight through.
void MetalFrameSemaphore::WaitUntilFull()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Changed.wait(lock, [this] { return m_Count >= m_Maximum; });
}

// A snapshot only: another thread may change the count as soon as the lock is dropped, so the
// result suits reporting rather than deciding whether Wait would block.
int MetalFrameSemaphore::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Count;
}

// ---- Surfaces ----

void ReleaseRenderSurfaceMetalTextures(RenderSurfaceMetal& surface)
{
    // Covers the five texture references a surface record owns. Each slot is nulled after its
    // release so that a second call, or a later Assign into it, cannot drop the same reference
    // twice.
    for (MTLTexture** slot : {&surface.texture, &surface.resolveTexture, &surface.stencilTexture, &surface.depthResolveTexture,
                              &surface.stencilResolveTexture})
    {
        Release(*slot);
        *slot = nullptr;
    }
}

// Goes through Assign for each texture instead of copying the pointers, because both records
// release their textures on their own and each needs its own reference.
void CopyRenderSurfaceMetalTextures(RenderSurfaceMetal& destination, const RenderSurfaceMetal& source)
{
    Assign(destination.texture, source.texture);
    Assign(destination.resolveTexture, source.resolveTexture);
    Assign(destination.stencilTexture, source.stencilTexture);
    Assign(destination.depthResolveTexture, source.depthResolveTexture);
    Assign(destination.stencilResolveTexture, source.stencilResolveTexture);
    destination.drawableProvider = source.drawableProvider;
}

namespace
{
// An unchecked cast: the pointer must be a Metal surface record or null. Client surfaces are
// unwrapped to their real surface in StartMetalFrame before they become targets.
RenderSurfaceMetal* AsMetal(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

// width >> mip with the shift kept inside 0-31 (a shift outside it is undefined).
int ShiftedSize(uint32_t size, int mip)
{
    const int shift = std::min(std::max(mip, 0), 31);
    return int(size >> shift);
}

// Keeps the level inside the texture's own mip chain, so a request past the end picks the last
// level: mip 7 on a texture with 5 levels gives 4, and a negative mip gives 0. The texture must
// not be null.
NSUInteger ClampedLevel(int mip, const MTLTexture* texture)
{
    const int levels = int(texture->mipmapLevelCount());
    return NSUInteger(std::min(std::max(mip, 0), std::max(levels - 1, 0)));
}

// Chooses which part of the texture the pass draws into. Slice and depth plane start at 0 and the
// surface's dimension decides which one of them takes an index from the target set.
void PlaceAttachment(MTLRenderPassAttachmentDescriptor* attachment, const RenderSurfaceBase* surface, const RenderTargetSetup& targets,
                     MTLTexture* texture)
{
    attachment->setTexture(texture);
    attachment->level = ClampedLevel(targets.mipLevel, texture);
    attachment->slice = 0;
    attachment->depthPlane = 0;
    switch (surface->dimension)
    {
    case 5:
    case 6: attachment->slice = NSUInteger(std::max(targets.depthSlice, 0)); break;
    case 3: attachment->depthPlane = NSUInteger(std::max(targets.depthSlice, 0)); break;
    // The face of a set that names none is -1, as the constructor leaves it, and the clamp turns
    // that into slice 0; values above 5 become 5.
    case 4: attachment->slice = NSUInteger(std::min(std::max(targets.cubemapFace, 0), 5)); break;
    default: break;
    }
}

// Values other than don't-care and clear, including 0, become a load, so an unset action keeps the
// contents.
MTLLoadAction LoadActionOf(uint8_t action)
{
    return action == kGfxLoadActionDontCare ? MTLLoadActionDontCare : action == kGfxLoadActionClear ? MTLLoadActionClear : MTLLoadActionLoad;
}
}  // namespace

// Turns the engine's store action into Metal's. With no resolve texture, actions 0 to 2 store and
// higher ones discard. With one, the resolve takes place for any action, and 0 and 2 also ask to
// keep the multisampled contents. So action 1 gives a store without a resolve texture, but only a
// resolve with one.
uint64_t StoreActionFor(int action, uint32_t surfaceFlags, bool hasResolve)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    // On such a device OpenPassForTargets has put the resolve texture in the attachment's place,
    // so there is nothing left to resolve and the attachment itself must be stored.
    if ((surfaceFlags & 4u) != 0 && !caps.metalHasStoreAndResolve)
        return MTLStoreActionStore;
    uint64_t result;
    if (!hasResolve)
        result = action <= 2 ? MTLStoreActionStore : MTLStoreActionDontCare;
    else if (action == 0 || action == 2)
        result = MTLStoreActionStoreAndMultisampleResolve;
    else
        result = MTLStoreActionMultisampleResolve;
    // Metal rejects the combined action on devices without support for it, so the resolve wins and
    // the multisampled samples are lost: action 0 with a resolve texture ends as a plain resolve
    // here.
    if (result == MTLStoreActionStoreAndMultisampleResolve && !caps.metalHasStoreAndResolve)
        result = MTLStoreActionMultisampleResolve;
    return result;
}

// ---- Construction ----

GfxDeviceMetalBase::GfxDeviceMetalBase(MemLabelId label) : GfxThreadableDevice(label), m_FrameSemaphore(4)
{
    // Zeroing the whole record nulls the surface pointers and sets the load actions to 0, which
    // LoadActionOf reads as a load. The face is set afterwards because its empty value is -1, not
    // 0.
    memset(&m_Targets, 0, sizeof(m_Targets));
    m_Targets.cubemapFace = -1;
    SetRenderer(kGfxRendererMetal);
    // The same number as the semaphore's in the initializer list; the two limits on frames in
    // flight should change together.
    m_MaxBufferedFrames = 4;
    // No reference value of 0 or more equals -1, so the first SetStencilState with such a value
    // marks the depth-stencil state dirty even when the state pointer is null.
    m_StencilRef = -1;
    m_SinglePassStereo.Init(this);
}

GfxDeviceMetalBase::~GfxDeviceMetalBase()
{
    ForgetBufferBindings();
    if (m_FinalBlit != nullptr)
        ZELKO_DELETE(m_FinalBlit, kMemGfxDevice);
    if (m_ClearVertex != nullptr)
        ZELKO_DELETE(m_ClearVertex, kMemGfxDevice);
    if (m_ClearFragment != nullptr)
        ZELKO_DELETE(m_ClearFragment, kMemGfxDevice);
    if (m_ClearVertexParams != nullptr)
        ZELKO_DELETE(m_ClearVertexParams, kMemGfxDevice);
    if (m_ClearFragmentParams != nullptr)
        ZELKO_DELETE(m_ClearFragmentParams, kMemGfxDevice);
    if (m_VertexDeclarations != nullptr)
        ZELKO_DELETE(m_VertexDeclarations, kMemGfxDevice);
    for (CAMetalDrawable* drawable : m_Drawables)
        Release(drawable);
    Release(m_PassDescriptor);
    Release(m_ComputeEncoder);
    Release(m_RenderEncoder);
    // An enqueued buffer that is never committed would hold every later one on the queue.
    if (m_EarlyComputeBuffer != nullptr)
        m_EarlyComputeBuffer->commit();
    Release(m_EarlyComputeBuffer);
    // Unlike the early buffer, this one is enqueued only inside Commit, so releasing it
    // uncommitted reserves no place on the queue.
    Release(m_CommandBuffer);
    Release(m_Queue);
}

// ---- Command buffers ----

void GfxDeviceMetalBase::BeginCommandBuffer()
{
    // The queue is asked for on each call because the provider may hand out another one. Work
    // already recorded belongs to the old queue and is committed there first; Commit leaves the
    // buffer null, which makes the code below create a new one from the new queue.
    MTLCommandQueue* queue = GetMetalShellProvider().mainDisplayQueue();
    if (m_CommandBuffer != nullptr && queue != m_Queue)
    {
        InvalidateState();
        Commit(0);
    }
    Assign(m_Queue, queue);
    // The queue returns an autoreleased buffer, so it is retained to outlive the current
    // autorelease pool. With no queue the buffer stays null, which callers have to check.
    if (m_CommandBuffer == nullptr && m_Queue != nullptr)
        m_CommandBuffer = Retain(m_Queue->commandBuffer());
}

// Sends the recorded work to the GPU. A waitKind of 1 blocks until the buffers are scheduled, 2
// until they are completed, and other values return at once. With no current buffer nothing is
// committed, and the next BeginCommandBuffer makes a fresh one.
void GfxDeviceMetalBase::Commit(int waitKind)
{
    if (m_CommandBuffer == nullptr)
        return;
    // Metal requires encoding to have ended before a commit. The render encoder goes first because
    // closing it may ask for a blit encoder on this same buffer.
    if (m_RenderEncoder != nullptr)
        CloseRenderEncoder();
    EndComputeEncoder();
    // The early compute work was enqueued first and goes first.
    if (m_EarlyComputeBuffer != nullptr)
    {
        m_EarlyComputeBuffer->commit();
        if (waitKind == 1)
            m_EarlyComputeBuffer->waitUntilScheduled();
        else if (waitKind == 2)
            m_EarlyComputeBuffer->waitUntilCompleted();
        Release(m_EarlyComputeBuffer);
        m_EarlyComputeBuffer = nullptr;
    }
    m_CommandBuffer->enqueue();
    m_CommandBuffer->commit();
    // Told after the commit, when the buffer can take no more commands that refer to the constant
    // data.
    m_ConstantBufferSet.OnCommit();
    if (waitKind == 1)
        m_CommandBuffer->waitUntilScheduled();
    else if (waitKind == 2)
        m_CommandBuffer->waitUntilCompleted();
    Release(m_CommandBuffer);
    m_CommandBuffer = nullptr;
}

// Returns a fresh encoder, or null without a command buffer. The caller must call endEncoding
// before another encoder is opened, and no render encoder may be open on the buffer. An early
// compute encoder can stay open because it belongs to a different command buffer.
MTLBlitCommandEncoder* GfxDeviceMetalBase::GetBlitEncoder()
{
    BeginCommandBuffer();
    // One encoder of a command buffer at a time: a compute encoder of the current one ends.
    if (m_ComputeEncoder != nullptr && !m_ComputeEncoderIsEarly)
        EndComputeEncoder();
    return m_CommandBuffer != nullptr ? m_CommandBuffer->blitCommandEncoder() : nullptr;
}

// ---- Compute encoders ----

void GfxDeviceMetalBase::BeginComputeEncoder()
{
    // Opens compute on the current command buffer, so it runs in order with the passes and copies
    // around it, unlike GetComputeEncoder. An encoder that is already open is kept, early or not.
    BeginCommandBuffer();
    if (m_ComputeEncoder != nullptr || m_CommandBuffer == nullptr)
        return;
    m_ComputeEncoder = Retain(m_CommandBuffer->computeCommandEncoder());
    m_ComputeEncoderIsEarly = false;
}

void GfxDeviceMetalBase::EndComputeEncoder()
{
    if (m_ComputeEncoder == nullptr)
        return;
    m_ComputeEncoder->endEncoding();
    Release(m_ComputeEncoder);
    m_ComputeEncoder = nullptr;
    // The next encoder starts without a pipeline. If this pointer stayed, SetComputePipeline would
    // take the same pipeline for already set and skip it.
    m_LastComputePipeline = nullptr;
    // Index 0 holds the compute stage's buffers, one slot for each of Metal's 31 buffer arguments.
    // Bindings die with the encoder, so the references and offsets go as well, and the dirty marks
    // below have nothing left to describe.
    for (int i = 0; i < 31; ++i)
    {
        Release(m_Buffers[0][i]);
        m_Buffers[0][i] = nullptr;
        m_BufferOffsets[0][i] = 0;
    }
    m_BufferDirty[0].Clear();
    m_OffsetDirty[0].Clear();
}

// Gives compute an encoder without ending an open render pass, by recording into a second command
// buffer. That buffer runs before the whole current one, so a dispatch made here also precedes
// draws recorded earlier in the current buffer; work that depends on those draws needs
// BeginComputeEncoder.
MTLComputeCommandEncoder* GfxDeviceMetalBase::GetComputeEncoder()
{
    if (m_ComputeEncoder != nullptr)
        return m_ComputeEncoder;
    // The current command buffer exists first: its commit is what commits the early one.
    BeginCommandBuffer();
    if (m_CommandBuffer == nullptr || m_Queue == nullptr)
        return nullptr;
    if (m_EarlyComputeBuffer == nullptr)
    {
        m_EarlyComputeBuffer = Retain(m_Queue->commandBuffer());
        // Enqueuing at creation reserves the place on the queue ahead of the current buffer, which
        // is enqueued only when it is committed.
        m_EarlyComputeBuffer->enqueue();
    }
    m_ComputeEncoder = Retain(m_EarlyComputeBuffer->computeCommandEncoder());
    m_ComputeEncoderIsEarly = m_ComputeEncoder != nullptr;
    return m_ComputeEncoder;
}

void GfxDeviceMetalBase::SetComputePipeline(MTLComputePipelineState* pipeline)
{
    MTLComputeCommandEncoder* encoder = GetComputeEncoder();
    // The pointer comparison avoids a redundant state change. It is valid only within one encoder,
    // which is why EndComputeEncoder and InvalidateState both reset the remembered pipeline.
    if (encoder == nullptr || pipeline == nullptr || pipeline == m_LastComputePipeline)
        return;
    encoder->setComputePipelineState(pipeline);
    m_LastComputePipeline = pipeline;
}

// ---- Render passes ----

MTLRenderCommandEncoder* GfxDeviceMetalBase::EnsureRenderEncoder()
{
    // Passing no clear flags leaves the decision to the load actions and clear values stored with
    // the target set, so the other arguments go unused. The result can still be null when no
    // command buffer could be made.
    if (m_RenderEncoder == nullptr)
        OpenPassForTargets(0, ColorRGBAf(), 0.0f, 0);
    return m_RenderEncoder;
}

// Builds a pass descriptor from the current targets and starts the encoder. Attachments named in
// clearFlags clear to the values passed in; the others follow the set's own load actions.
// Alongside the descriptor it collects the pixel formats and sample count that identify the pass,
// and registers them for an index.
void GfxDeviceMetalBase::OpenPassForTargets(uint32_t clearFlags, const ColorRGBAf& clearColor, float depth, int stencil)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const bool deferred = caps.metalHasDeferredStoreActions;
    MTLRenderPassDescriptor* pass = new MTLRenderPassDescriptor();
    MetalRenderPassFormatKey formats;
    for (int i = 0; i < m_Targets.colorCount; ++i)
    {
        RenderSurfaceMetal* surface = AsMetal(m_Targets.color[i]);
        if (surface == nullptr)
            continue;
        // The display's drawable is fetched as late as this, and once a frame.
        AttachSurfaceDrawable(*surface);
        MTLTexture* texture = surface->texture;
        MTLTexture* resolve = nullptr;
        if (surface->samples >= 2)
        {
            // The resolve target's registered texture first, else the surface's own.
            const MetalTextureRecord* target =
                surface->resolveSurface != nullptr && surface->resolveSurface->textureID != 0 ? GetMetalTextureRecord(surface->resolveSurface->textureID) : nullptr;
            if (target != nullptr)
                resolve = target->texture;
            else if ((surface->flags & kMetalSurfaceNoResolve) == 0)
                resolve = surface->resolveTexture;
        }
        // Without store-and-resolve, a surface carrying this flag is drawn straight into its
        // single-sample resolve texture. The resolve slot is then emptied, since an attachment
        // cannot resolve into itself.
        if (resolve != nullptr && (surface->surfaceFlags & 4u) != 0 && !caps.metalHasStoreAndResolve)
        {
            texture = resolve;
            resolve = nullptr;
        }
        if (texture == nullptr)
            continue;
        MTLRenderPassColorAttachmentDescriptor* color = pass->colorAttachments(NSUInteger(i));
        PlaceAttachment(color, surface, m_Targets, texture);
        // The set's own color matters only when its load action is a clear; for a load or
        // don't-care Metal ignores the value.
        const ColorRGBAf& c = (clearFlags & kGfxClearColor) != 0 ? clearColor : m_ClearColors[i];
        color->clearColor = MTLClearColorMake(c.r, c.g, c.b, c.a);
        color->loadAction = (clearFlags & kGfxClearColor) != 0 ? MTLLoadActionClear : LoadActionOf(m_Targets.colorLoadAction[i]);
        // Where the device allows it the decision is put off to CloseRenderEncoder, so that a
        // DiscardContents call made during the pass can still spare the store.
        color->storeAction =
            deferred ? MTLStoreActionUnknown : MTLStoreAction(StoreActionFor(m_Targets.colorStoreAction[i], surface->surfaceFlags, resolve != nullptr));
        color->setResolveTexture(resolve);
        formats.colorFormats[i] = uint16_t(texture->pixelFormat());
    }
    // This is the set's count, including slots skipped above because they had no surface or
    // texture, so the entries of colorFormats keep their attachment indices.
    formats.colorCount = uint8_t(m_Targets.colorCount);
    if (RenderSurfaceMetal* surface = AsMetal(m_Targets.depth))
    {
        // A multisampled depth surface that resolves itself on a device that cannot store and
        // resolve at once renders into single-sample textures, made the first time; its
        // multisampled contents are not kept.
        const bool selfResolving = (surface->surfaceFlags & 4u) != 0 && !caps.metalHasStoreAndResolve;
        if (surface->samples > 1)
        {
            if (selfResolving && surface->depthResolveTexture == nullptr)
                CreateDepthResolveTextures(*surface, surface->depthFormat != 0 ? surface->depthFormat : SurfaceDepthFormat(caps.defaultDepthFormat));
            surface->storeAction = kGfxStoreActionDontCare;
            // The action is written into the target set as well as the surface, because
            // CloseRenderEncoder reads it from there when the store action is deferred.
            m_Targets.depthStoreAction = kGfxStoreActionDontCare;
        }
        const bool dontStore = m_Targets.depthStoreAction == kGfxStoreActionDontCare;
        const bool resolvesDepth = (surface->surfaceFlags & 4u) == 0 && caps.metalHasDepthResolve && !caps.metalHasStoreAndResolve;
        if (surface->texture != nullptr)
        {
            MTLTexture* texture = selfResolving && surface->depthResolveTexture != nullptr ? surface->depthResolveTexture : surface->texture;
            MTLRenderPassDepthAttachmentDescriptor* d = pass->depthAttachment();
            PlaceAttachment(d, surface, m_Targets, texture);
            // Depth is reversed: Metal clears to 1 - the engine's depth.
            const bool clear = (clearFlags & kGfxClearDepth) != 0;
            // An engine depth of 1.0 therefore clears Metal's buffer to 0.0, and the default of
            // 0.0 clears it to 1.0.
            d->clearDepth = 1.0 - double(clear ? depth : m_ClearDepth);
            d->loadAction = clear ? MTLLoadActionClear : LoadActionOf(m_Targets.depthLoadAction);
            d->storeAction = dontStore ? MTLStoreActionDontCare : MTLStoreActionStore;
            if (surface->depthResolveTexture != nullptr && resolvesDepth)
            {
                // The resolve replaces whatever was chosen above, a discard included: the resolved
                // copy is wanted even though the samples are not kept.
                d->storeAction = MTLStoreActionMultisampleResolve;
                d->setResolveTexture(surface->depthResolveTexture);
            }
            // The resolve texture stays on the descriptor, and that is how CloseRenderEncoder
            // knows later to choose a resolve for depth.
            if (deferred)
                d->storeAction = MTLStoreActionUnknown;
            formats.depthFormat = uint16_t(texture->pixelFormat());
        }
        if (surface->stencilTexture != nullptr)
        {
            MTLTexture* texture = selfResolving && surface->stencilResolveTexture != nullptr ? surface->stencilResolveTexture : surface->stencilTexture;
            MTLRenderPassStencilAttachmentDescriptor* s = pass->stencilAttachment();
            PlaceAttachment(s, surface, m_Targets, texture);
            const bool clear = (clearFlags & kGfxClearStencil) != 0;
            s->clearStencil = clear ? uint32_t(stencil) : m_ClearStencil;
            // Stencil has no load action of its own in the set; it follows the one for depth
            // unless the flags ask for a clear.
            s->loadAction = clear ? MTLLoadActionClear : LoadActionOf(m_Targets.depthLoadAction);
            if (surface->stencilResolveTexture != nullptr && (surface->surfaceFlags & 4u) != 0 && caps.metalHasDepthResolve &&
                !caps.metalHasStoreAndResolve)
                s->loadAction = MTLLoadActionClear;
            s->storeAction = dontStore ? MTLStoreActionDontCare : MTLStoreActionStore;
            if (deferred)
                s->storeAction = MTLStoreActionUnknown;
            formats.stencilFormat = uint16_t(texture->pixelFormat());
        }
    }
    // Metal allows one open encoder per command buffer, so compute has to end before the render
    // encoder is created.
    BeginCommandBuffer();
    EndComputeEncoder();
    if (m_CommandBuffer != nullptr)
    {
        MTLRenderCommandEncoder* encoder = m_CommandBuffer->renderCommandEncoderWithDescriptor(pass);
        if (encoder != nullptr)
        {
            m_RenderEncoder = Retain(encoder);
            Assign(m_PassDescriptor, pass);
            // Pipeline, raster, depth-stencil and buffer state belong to an encoder. Forgetting
            // what was last set makes the next draw send all of it again.
            InvalidateState();
            // A new encoder starts without bindings: every bound slot goes again.
            m_TextureBindings.FlushBindings(1, 1, m_RenderEncoder, true);
            m_TextureBindings.FlushBindings(2, 2, m_RenderEncoder, true);
            const RenderSurfaceBase* first = m_Targets.colorCount > 0 ? m_Targets.color[0] : nullptr;
            const bool selfResolving = first != nullptr && (AsMetal(const_cast<RenderSurfaceBase*>(first))->surfaceFlags & 4u) != 0 &&
                                       !caps.metalHasStoreAndResolve;
            // The count must match the textures attached above. A 4-sample first color gives 4,
            // but 1 if it was swapped for its single-sample resolve texture.
            formats.sampleCount = uint8_t(first == nullptr || selfResolving ? 1 : std::max<uint32_t>(first->samples, 1));
            m_RenderPassFormatIndex = m_RenderPassFormats.Register(formats);
            // Both were only recorded while no encoder was open and take effect here.
            ApplyViewport();
            ApplyScissor();
            // The set's clears are done: a pass reopened on the same set (after a copy, a clear of
            // other attachments, a flush) keeps what was drawn.
            for (int i = 0; i < m_Targets.colorCount; ++i)
                if (m_Targets.colorLoadAction[i] == kGfxLoadActionClear)
                    m_Targets.colorLoadAction[i] = kGfxLoadActionLoad;
            if (m_Targets.depthLoadAction == kGfxLoadActionClear)
                m_Targets.depthLoadAction = kGfxLoadActionLoad;
        }
    }
    // Balances the allocation at the top; after a successful start m_PassDescriptor holds its own
    // reference for CloseRenderEncoder.
    pass->release();
}

// Swaps the display's next drawable into the surface's texture slot. The provider pointer doubles
// as the request: it is cleared before the result is checked, so later passes on this surface do
// not fetch again, even when no drawable came back.
void GfxDeviceMetalBase::AttachSurfaceDrawable(RenderSurfaceMetal& surface)
{
    if (surface.drawableProvider == nullptr)
        return;
    CAMetalDrawable* drawable = GetMetalShellProvider().nextDrawable(surface.drawableProvider);
    surface.drawableProvider = nullptr;
    if (drawable == nullptr)
        return;
    // Kept alive until EndMetalFrame, which presents the drawables on the frame's command buffer
    // and drops these references.
    m_Drawables.push_back(Retain(drawable));
    // A multisampled back buffer draws into its own texture and only resolves to the screen, so
    // the drawable takes the resolve slot there.
    if (surface.resolveTexture != nullptr)
        Assign(surface.resolveTexture, drawable->texture());
    else
        Assign(surface.texture, drawable->texture());
}

// Settles deferred store actions, ends the encoder and then runs the pending copies. m_Targets
// must still describe the pass being closed, because the actions and flags are read from it;
// callers change the targets only afterwards.
void GfxDeviceMetalBase::CloseRenderEncoder()
{
    if (m_RenderEncoder == nullptr)
        return;
    if (GraphicsCaps::Instance().metalHasDeferredStoreActions && m_PassDescriptor != nullptr)
    {
        for (int i = 0; i < m_Targets.colorCount; ++i)
        {
            MTLRenderPassColorAttachmentDescriptor* color = m_PassDescriptor->colorAttachments(NSUInteger(i));
            // Metal accepts a late store action only for an attachment that was declared unknown,
            // and requires it before endEncoding, hence this order.
            if (color->texture() != nullptr && color->storeAction == MTLStoreActionUnknown)
            {
                const uint32_t flags = m_Targets.color[i] != nullptr ? AsMetal(m_Targets.color[i])->surfaceFlags : 0;
                m_RenderEncoder->setColorStoreAction(
                    MTLStoreAction(StoreActionFor(m_Targets.colorStoreAction[i], flags, color->resolveTexture() != nullptr)), NSUInteger(i));
            }
        }
        const bool dontStore = m_Targets.depthStoreAction == kGfxStoreActionDontCare;
        MTLRenderPassDepthAttachmentDescriptor* depth = m_PassDescriptor->depthAttachment();
        if (depth->texture() != nullptr && depth->storeAction == MTLStoreActionUnknown)
            m_RenderEncoder->setDepthStoreAction(depth->resolveTexture() != nullptr ? MTLStoreActionMultisampleResolve
                                                 : dontStore                    ? MTLStoreActionDontCare
                                                                                : MTLStoreActionStore);
        MTLRenderPassStencilAttachmentDescriptor* stencil = m_PassDescriptor->stencilAttachment();
        if (stencil->texture() != nullptr && stencil->storeAction == MTLStoreActionUnknown)
            m_RenderEncoder->setStencilStoreAction(dontStore ? MTLStoreActionDontCare : MTLStoreActionStore);
    }
    Release(m_PassDescriptor);
    m_PassDescriptor = nullptr;
    m_RenderEncoder->endEncoding();
    Release(m_RenderEncoder);
    // Cleared before the copies below: they ask for a blit encoder on the same command buffer,
    // which is possible only once the render encoder has ended.
    m_RenderEncoder = nullptr;
    // Uploads into textures handed to native code reach the handed-out objects now.
    CopyPendingToExported(
        m_TextureBindings, [](void* device) { return static_cast<GfxDeviceMetalBase*>(device)->GetBlitEncoder(); }, this);
}

void GfxDeviceMetalBase::GenerateTargetMipmaps()
{
    for (int i = 0; i < m_Targets.colorCount; ++i)
    {
        RenderSurfaceMetal* surface = AsMetal(m_Targets.color[i]);
        // Both bits of the mask are needed: flags of 0x86 pass, 0x80 alone does not.
        if (surface == nullptr || surface->texture == nullptr || (surface->surfaceFlags & 0x82u) != 0x82u)
            continue;
        if (MTLBlitCommandEncoder* blit = GetBlitEncoder())
        {
            blit->generateMipmapsForTexture(surface->texture);
            // Each surface gets its own blit encoder, and this one must end before the next loop
            // turn or the next pass asks for another.
            blit->endEncoding();
        }
    }
}

// Resets the recorded viewport and scissor to the whole target at the chosen mip: a 1024x512
// surface at mip 2 gives 256x128. Nothing goes to an encoder here; the next pass applies the
// values as it opens.
void GfxDeviceMetalBase::SetFullTargetViewport()
{
    const RenderSurfaceBase* first = m_Targets.colorCount > 0 ? m_Targets.color[0] : m_Targets.depth;
    GfxDisplayRect rect;
    if (first != nullptr)
    {
        rect.width = ShiftedSize(first->width, m_Targets.mipLevel);
        rect.height = ShiftedSize(first->height, m_Targets.mipLevel);
    }
    m_Viewport = rect;
    m_Scissor = rect;
}

// Ends the open pass and, unless keepTargets is set, returns to the back buffer. With no pass open
// it does nothing at all, so the targets stay as they were even when keepTargets is false.
void GfxDeviceMetalBase::EndPass(bool keepTargets)
{
    if (m_RenderEncoder == nullptr)
        return;
    CloseRenderEncoder();
    // Has to follow the close, as it needs a blit encoder, and come before the reset below, as it
    // walks the targets that were just drawn.
    GenerateTargetMipmaps();
    if (!keepTargets)
    {
        m_Targets.color[0] = m_BackBufferColor;
        m_Targets.depth = m_BackBufferDepth;
        m_Targets.colorCount = m_BackBufferColor != nullptr ? 1 : 0;
        m_Targets.mipLevel = 0;
    }
    SetFullTargetViewport();
}

// Makes a set current without opening a pass. The steps depend on order: the flag check compares
// the old set with the new one, and EndPass takes its store actions from the old one, so both come
// before the assignment.
void GfxDeviceMetalBase::ApplyRenderTargets(const RenderTargetSetup& setup, const ColorRGBAf* clearColors, const float* depthStencilClear)
{
    // Multisampled surfaces that another takes the place of lose their self-resolving flags.
    if (GraphicsCaps::Instance().metalPreFamily3)
        ClearMovedSurfaceFlags(m_Targets, setup, false);
    EndPass(false);
    m_Targets = setup;
    SetFullTargetViewport();
    // Slots past the set's count, and all of them when no colors are given, fall back to the
    // default color, so no clear value of an earlier set is left behind.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ClearColors[i] = clearColors != nullptr && i < setup.colorCount ? clearColors[i] : ColorRGBAf();
    m_ClearDepth = depthStencilClear != nullptr ? depthStencilClear[0] : 0.0f;
    m_ClearStencil = 0;
    // The second float carries the stencil value as raw integer bits, so they are copied rather
    // than converted. A caller that stored the number 1.0f there would get 1065353216.
    if (depthStencilClear != nullptr)
        memcpy(&m_ClearStencil, &depthStencilClear[1], sizeof(m_ClearStencil));
}

// Setting the same targets again returns early, which keeps the open pass running instead of
// splitting it. The comparison covers the whole color array, so differing pointers beyond
// colorCount also count as a change.
void GfxDeviceMetalBase::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    const bool same = memcmp(setup.color, m_Targets.color, sizeof(setup.color)) == 0 && setup.depth == m_Targets.depth &&
                      setup.colorCount == m_Targets.colorCount && setup.mipLevel == m_Targets.mipLevel &&
                      setup.cubemapFace == m_Targets.cubemapFace && setup.depthSlice == m_Targets.depthSlice;
    if (same)
        return;
    ++m_RenderTargetChanges;
    // The surfaces' load and store bytes come with the set; a surface's load byte is used once.
    RenderTargetSetup copied = setup;
    // A nonzero load action on a surface overrides the one in the set and is then zeroed, so it
    // affects one binding only. This writes to the surfaces even though the set itself is const.
    for (int i = 0; i < setup.colorCount; ++i)
        if (setup.color[i] != nullptr && setup.color[i]->loadAction != 0)
        {
            copied.colorLoadAction[i] = setup.color[i]->loadAction;
            setup.color[i]->loadAction = 0;
        }
    if (setup.depth != nullptr && setup.depth->loadAction != 0)
    {
        copied.depthLoadAction = setup.depth->loadAction;
        setup.depth->loadAction = 0;
    }
    ApplyRenderTargets(copied, nullptr, nullptr);
}

// Packs the current subpass's attachment indices into two words of eight 4-bit entries, entry i at
// bit 4 * i. Color indices 2 and 0 put 2 in the lowest four bits and 0 in the next four. Slots
// beyond the subpass's counts map to themselves.
void GfxDeviceMetalBase::NextSubPassImpl()
{
    const int s = m_CurrentSubPass;
    if (s < 0 || s >= int(m_SubPasses.size()))
        return;
    const CopiedSubPass& sub = m_SubPasses[size_t(s)];
    // Each entry is 4 bits: an attachment index that does not fit is refused, the words stay.
    auto entryOf = [this](int attachment) { return m_DepthAttachment >= 0 && m_DepthAttachment < attachment ? attachment - 1 : attachment; };
    uint32_t outputs = 0;
    uint32_t inputs = 0;
    for (int i = 0; i < 8; ++i)
    {
        int output = i < sub.colorCount ? entryOf(sub.colorAttachments[i]) : i;
        int input = i;
        if (i < sub.inputCount)
            input = entryOf(sub.inputs[i] == m_DepthAttachment ? 7 : sub.inputs[i]);
        ZELKO_FAIL_IF_VOID(output < 0 || output > 15 || input < 0 || input > 15,
                           "NextSubPass: attachment index %d of subpass %d does not fit a 4-bit remap entry", std::max(output, input), s);
        outputs |= uint32_t(output) << (4 * i);
        inputs |= uint32_t(input) << (4 * i);
    }
    // Stored only after all eight entries passed the range check, so a refused subpass leaves both
    // words as they were and does not reach the base class.
    m_OutputRemap = outputs;
    m_InputRemap = inputs;
    GfxDevice::NextSubPassImpl();
}

void GfxDeviceMetalBase::EndRenderPassImpl(int arg)
{
    GfxDevice::EndRenderPassImpl(arg);
    m_InputRemap = m_OutputRemap = 0x01234567;
}

void GfxDeviceMetalBase::SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    GfxDevice::SetBackBufferSurfaces(color, depth);
    // Ends any pass on the old surfaces; with one open, the targets move to the back buffer just
    // given to the base class.
    EndPass(false);
}

// Drops a surface's contents on both sides: the next binding need not load them, and if the
// surface is a current target the pass need not store them. Where store actions are fixed as the
// pass opens, the second part reaches only passes opened later.
void GfxDeviceMetalBase::DiscardContents(RenderSurfaceBase** surface)
{
    if (surface == nullptr || *surface == nullptr)
        return;
    (*surface)->loadAction = kGfxLoadActionDontCare;
    for (int i = 0; i < m_Targets.colorCount; ++i)
        if (m_Targets.color[i] == *surface)
            m_Targets.colorStoreAction[i] = kGfxStoreActionDontCare;
    if (m_Targets.depth == *surface)
        m_Targets.depthStoreAction = kGfxStoreActionDontCare;
}

RenderSurfaceBase* GfxDeviceMetalBase::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < m_Targets.colorCount ? m_Targets.color[index] : nullptr;
}

size_t GfxDeviceMetalBase::GetRenderSurfaceRecordSize(bool) const
{
    return sizeof(RenderSurfaceMetal);
}

void GfxDeviceMetalBase::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) const
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    RenderSurfaceMetal* to = AsMetal(destination);
    const RenderSurfaceMetal* from = static_cast<const RenderSurfaceMetal*>(source);
    // Compared before the base part is copied, since that copy overwrites the three values being
    // tested.
    const bool sameImage = to->textureID == from->textureID && to->width == from->width && to->height == from->height;
    const uint32_t keptFlags = to->surfaceFlags;
    const int32_t keptDepthFormat = to->depthFormat;
    CopyRenderSurfaceMetalTextures(*to, *from);
    // Assigning through base references copies the base part alone. The texture pointers are left
    // out because the counted copy above has already handled them.
    static_cast<RenderSurfaceBase&>(*to) = static_cast<const RenderSurfaceBase&>(*from);
    to->depthFormat = from->depthFormat;
    to->surfaceFlags = from->surfaceFlags;
    to->creationFlags = from->creationFlags;
    // When both records describe the same image, the destination keeps its own surface flags, and
    // its own depth format too if it is a depth surface.
    if (sameImage)
    {
        to->surfaceFlags = keptFlags;
        if (!to->isColor)
            to->depthFormat = keptDepthFormat;
    }
}

void GfxDeviceMetalBase::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // A surface the open pass renders into ends that pass first (its store actions read the
    // surface) and leaves the targets, which go back to the back buffer.
    bool active = m_Targets.depth == surface;
    for (int i = 0; i < m_Targets.colorCount && i < kMaxSupportedRenderTargets; ++i)
        active = active || m_Targets.color[i] == surface;
    if (active)
    {
        EndPass(true);
        // The targets are reset here rather than through EndPass(false), because EndPass returns
        // early when no pass is open and the dying surface would then stay in the set.
        m_Targets.color[0] = m_BackBufferColor;
        m_Targets.depth = m_BackBufferDepth;
        m_Targets.colorCount = m_BackBufferColor != nullptr ? 1 : 0;
        m_Targets.mipLevel = 0;
        // Clears pointers left beyond the count as well; SetRenderTargetsImpl compares the whole
        // array, and a stale address could match a surface created later.
        for (int i = 1; i < kMaxSupportedRenderTargets; ++i)
            m_Targets.color[i] = nullptr;
    }
    // The Metal textures are released first, while the record that holds them still exists for
    // certain.
    ReleaseRenderSurfaceMetalTextures(*AsMetal(surface));
    GfxDevice::DeallocRenderSurface(surface);
}

void GfxDeviceMetalBase::SetTextures(ShaderType stage, int count, const TextureBinding* bindings)
{
    if (IsDrawTraceOn() && stage == kShaderFragment)
        NoteDrawTraceTextures(count, bindings);
    if (bindings == nullptr || count <= 0)
        return;
    // Bindings are always recorded, pass or no pass. With an encoder open the changes go out at
    // once below; otherwise OpenPassForTargets sends them when the next pass begins.
    for (int i = 0; i < count; ++i)
        m_TextureBindings.SetTexture(int(stage), bindings[i].textureIndex, bindings[i].samplerIndex, bindings[i].textureID);
    if (m_RenderEncoder != nullptr)
        m_TextureBindings.FlushBindings(int(stage), int(stage), m_RenderEncoder, false);
}

// ---- Viewport and scissor ----

void GfxDeviceMetalBase::ApplyViewport()
{
    if (m_RenderEncoder != nullptr)
        m_RenderEncoder->setViewport(MTLViewport{double(m_Viewport.x), double(m_Viewport.y), double(m_Viewport.width),
                                                 double(m_Viewport.height), 0.0, 1.0});
}

void GfxDeviceMetalBase::ApplyScissor()
{
    // With the scissor off nothing needs sending, since a new encoder starts with the full
    // attachment. Metal's rectangle is unsigned, so negative values are raised to 0 first; -5
    // would otherwise turn into a huge number.
    if (m_RenderEncoder != nullptr && m_ScissorEnabled)
        m_RenderEncoder->setScissorRect(MTLScissorRect{NSUInteger(std::max(m_Scissor.x, 0)), NSUInteger(std::max(m_Scissor.y, 0)),
                                                       NSUInteger(std::max(m_Scissor.width, 0)), NSUInteger(std::max(m_Scissor.height, 0))});
}

void GfxDeviceMetalBase::SetViewport(const GfxDisplayRect& rect)
{
    GfxDisplayRect flipped = rect;
    FlipRectToSurface(GetActiveRenderColorSurface(0), flipped);
    // In this stereo mode the call is ignored: neither the recorded viewport nor the encoder
    // changes.
    if (GetSinglePassStereoMode() == 1)
        return;
    m_Viewport = flipped;
    ApplyViewport();
}

void GfxDeviceMetalBase::SetScissorRect(const GfxDisplayRect& rect)
{
    // Has to be set before ApplyScissor, which sends nothing while the flag is off.
    m_ScissorEnabled = true;
    GfxDisplayRect flipped = rect;
    FlipRectToSurface(GetActiveRenderColorSurface(0), flipped);
    m_Scissor = flipped;
    ApplyScissor();
}

void GfxDeviceMetalBase::DisableScissor()
{
    const RenderSurfaceBase* first = GetActiveRenderColorSurface(0);
    m_Scissor = GfxDisplayRect();
    if (first != nullptr)
    {
        m_Scissor.width = int(first->width);
        m_Scissor.height = int(first->height);
    }
    // Metal has no switch for the scissor test, so turning it off means sending a rectangle as
    // large as the target. That must happen while the flag is still set, or ApplyScissor would
    // skip it and the old rectangle would stay in force.
    ApplyScissor();
    m_ScissorEnabled = false;
}

// ---- State ----

void GfxDeviceMetalBase::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    // Only records the change. The dirty mark is never lowered here, so setting a state and then
    // setting the old one back still leaves it raised.
    if (state != m_Stencil || stencilRef != m_StencilRef)
        m_DepthStencilDirty = 1;
    m_Stencil = state;
    m_StencilRef = stencilRef;
}

void GfxDeviceMetalBase::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    if (parameters != nullptr)
        ZELKO_DELETE(parameters, kMemGfxDevice);
}

// Forgets what the device believes is set on the encoder, so nothing is skipped as unchanged
// afterwards. It runs for each new render encoder and when the command queue changes.
void GfxDeviceMetalBase::InvalidateState()
{
    m_State.stateChanged = 1;
    m_RasterDirty = m_DepthStencilDirty = 1;
    ForgetBufferBindings();
    m_ConstantBufferSet.MarkRebind();
    m_LastPipeline = nullptr;
    m_LastComputePipeline = nullptr;
    m_ComputeProgram = nullptr;
}

// ---- Programs ----

bool GfxDeviceMetalBase::IsShaderActive(ShaderType stage) const
{
    // Stage 0 reports inactive whatever its slot holds; the loops that bind programs also start at
    // 1.
    return stage > 0 && stage < kShaderTypeCount && m_Programs[stage] != nullptr;
}

void GfxDeviceMetalBase::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // One program can sit in several stages, so the search does not stop at the first match. The
    // slots are emptied before the base class destroys the program, so no stage is left with a
    // dangling pointer.
    for (int s = 0; s < kShaderTypeCount; ++s)
        if (m_Programs[s] == program)
        {
            m_Programs[s] = nullptr;
            m_Params[s] = nullptr;
        }
    GfxThreadableDevice::DestroyGpuProgram(program);
}

void GfxDeviceMetalBase::SetGpuProgramName(GpuProgram* program, const char* name)
{
    // The factory's placeholder of a pass without a program has no code to name.
    if (program == nullptr || program->m_Kind == -1)
        return;
    GpuProgramMetal* metal = dynamic_cast<GpuProgramMetal*>(program);
    if (metal == nullptr)
        return;
    metal->SetName(name);
    if (GraphicsCaps::Instance().metalHasFunctionLabels)
        if (metalsw::MTLFunction* kernel = metal->GetPatchKernel())
            kernel->setLabel(name != nullptr ? name : "");
}

// Reapplies a property sheet to the programs that are already bound, so it relies on
// SetShadersThreadable having filled the stages and the constant buffer set. Each stage's values
// are written out as a stream and read back along the same path that set took.
void GfxDeviceMetalBase::SetShaderProperties(const ShaderPropertySheet& properties)
{
    if (properties.GetPropertyCount() == 0)
        return;
    EnsureRenderEncoder();
    dynamic_array<uint8_t> values(kMemTempAlloc);
    for (int s = 1; s < kShaderTypeCount; ++s)
    {
        GpuProgramMetal* program = dynamic_cast<GpuProgramMetal*>(m_Programs[s]);
        if (program == nullptr || m_Params[s] == nullptr)
            continue;
        // One buffer serves all stages; emptying it makes each stage's stream start at offset 0.
        values.resize_uninitialized(0);
        m_Params[s]->FillValues(properties, values);
        // ApplyParameters returns the position after the values it consumed, and the texture
        // section begins there.
        ApplyStreamTextures(ShaderType(s), program->ApplyParameters(*m_Params[s], values.data(), values.size(), m_ConstantBufferSet),
                            values.data() + values.size());
    }
}

void GfxDeviceMetalBase::ApplyStreamTextures(ShaderType stage, const uint8_t* at, const uint8_t* end)
{
    // The section's count and bindings come from the stream: only what it holds is read.
    uint32_t count = 0;
    if (at == nullptr || end - at < 4)
        return;
    // Copied out byte by byte because the stream gives no promise that the count is aligned.
    memcpy(&count, at, 4);
    // The product is taken in 64 bits so that a huge count cannot wrap around and pass the test.
    // If the bindings do not all fit in the remaining bytes, the whole section is skipped rather
    // than applied in part.
    if (count != 0 && uint64_t(count) * sizeof(TextureBinding) <= uint64_t(end - at - 4))
        ApplyTextureBindings(at, *this, stage);
}

// Binds a set of programs in three steps: list the constant buffers of all stages, apply each
// stage's parameter stream, then note where each built-in matrix lives. The list must be complete
// first, because the streams write into it and the matrices look up their buffers in it.
void GfxDeviceMetalBase::SetShadersThreadable(const GfxShaderSet& shaders, const uint8_t* const* streams)
{
    EnsureRenderEncoder();
    m_ConstantBufferSet.Reset();
    for (int s = 1; s < kShaderTypeCount; ++s)
    {
        m_Programs[s] = shaders.programs[s];
        m_Params[s] = shaders.params[s];
        if (m_Programs[s] == nullptr || m_Params[s] == nullptr)
            continue;
        for (const ConstantBufferParam& cb : m_Params[s]->GetConstantBuffers())
            m_ConstantBufferSet.Add(cb.Key(), cb.size, cb.kind, s, cb.bindIndex);
    }
    for (int s = 1; s < kShaderTypeCount; ++s)
    {
        GpuProgramMetal* program = dynamic_cast<GpuProgramMetal*>(m_Programs[s]);
        // A stage without a stream still keeps its program and its listed buffers; their values
        // then have to come from later calls.
        if (program != nullptr && m_Params[s] != nullptr && streams != nullptr && streams[s] != nullptr)
            ApplyStreamTextures(ShaderType(s), program->ApplyParameters(*m_Params[s], streams[s], shaders.streamSizes[s], m_ConstantBufferSet),
                                streams[s] + shaders.streamSizes[s]);
    }
    for (int j = 0; j < 6; ++j)
    {
        BuiltinMatrixBinding& binding = m_BuiltinMatrices[j];
        binding = BuiltinMatrixBinding();
        for (int s = 1; s < kShaderTypeCount; ++s)
        {
            if (m_Params[s] == nullptr)
                continue;
            const BuiltinMatrixSlot& slot = m_Params[s]->GetBuiltinMatrixSlot(j);
            // Keeps the address of the slot inside the stage's parameters, not a copy, so it is
            // usable only as long as those parameters live.
            binding.slots[s - 1] = &slot;
            // A negative index means the stage does not use this matrix. Stage s sets bit s - 1,
            // so use in stages 1 and 2 gives a mask of 3.
            if (slot.index >= 0)
            {
                binding.stageMask |= 1u << (s - 1);
                binding.bufferIndices[s - 1] = m_ConstantBufferSet.Find(slot.bufferKey);
            }
        }
    }
}

void GfxDeviceMetalBase::UpdateConstantBuffer(int id, const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return;
    // The loop goes on after a match, because several entries can share a name and differ in the
    // rest of the key. An id that matches none is ignored.
    for (size_t i = 0; i < m_ConstantBufferSet.GetEntryCount(); ++i)
    {
        const ConstantBufferSetMetal::Entry& entry = m_ConstantBufferSet.GetEntry(i);
        // The key holds the name id in its low word; a listed buffer takes what fits it.
        if (uint32_t(entry.key) == uint32_t(id))
            m_ConstantBufferSet.Write(int(i), 0, data, std::min(uint32_t(size), entry.size));
    }
}

void GfxDeviceMetalBase::SetConstantBuffers(int count, const int* ids, const int* sizes)
{
    if (ids == nullptr || sizes == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        // Refused before the cast below, which would turn a size of -1 into 4294967295. The
        // remaining buffers are still processed.
        if (sizes[i] < 0)
        {
            ErrorString(Format("Metal: constant buffer %d cannot take %d bytes; its size stays", ids[i], sizes[i]).c_str());
            continue;
        }
        for (size_t e = 0; e < m_ConstantBufferSet.GetEntryCount(); ++e)
            if (uint32_t(m_ConstantBufferSet.GetEntry(e).key) == uint32_t(ids[i]))
                m_ConstantBufferSet.Resize(int(e), uint32_t(sizes[i]));
    }
}

void GfxDeviceMetalBase::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    // Other bits are masked off, so a call with none of these three opens no pass and draws
    // nothing.
    const uint32_t flags = clearFlags & (kGfxClearColor | kGfxClearDepth | kGfxClearStencil);
    if (flags == 0)
        return;
    // A pass clears only as it begins: with none open the clears become the load actions of the
    // next one; inside one the clear program draws over the targets.
    if (m_RenderEncoder == nullptr)
        OpenPassForTargets(flags, color, depth, stencil);
    else if (EnsureClearShader())
        ClearWithDraw(flags, color);
}

// ---- Frames ----

void GfxDeviceMetalBase::BeginFrame()
{
    SetInsideFrame(true);
    m_State.stateChanged = 1;
    // A command buffer that already exists means work is under way, so the frame is not started a
    // second time and the back buffer keeps its contents.
    if (m_CommandBuffer == nullptr)
        StartMetalFrame(GetMetalShellProvider().mainDisplayColorSurface(), GetMetalShellProvider().mainDisplayDepthSurface());
}

void GfxDeviceMetalBase::EndFrame()
{
    SetInsideFrame(false);
    m_State.stateChanged = 1;
}

// Begins a frame on the given surfaces. If both are null the previous back buffer stays in use,
// and its load actions are still reset to a clear.
void GfxDeviceMetalBase::StartMetalFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    AdvanceCurrentFrameIndex();
    BeginCommandBuffer();
    auto real = [](RenderSurfaceBase* surface) {
        return surface != nullptr && surface->isClientSurface ? static_cast<ClientRenderSurface*>(surface)->realSurface : surface;
    };
    if (color != nullptr || depth != nullptr)
        SetBackBufferSurfaces(real(color), real(depth));
    // The back buffer is cleared by the first pass of each frame.
    if (m_BackBufferColor != nullptr)
        m_BackBufferColor->loadAction = kGfxLoadActionClear;
    if (m_BackBufferDepth != nullptr)
        m_BackBufferDepth->loadAction = kGfxLoadActionClear;
    if (GraphicsCaps::Instance().metalHasDepthResolve)
    {
        if (m_BackBufferColor != nullptr)
            AsMetal(m_BackBufferColor)->surfaceFlags = 0;
        if (m_BackBufferDepth != nullptr)
            AsMetal(m_BackBufferDepth)->surfaceFlags = 0;
    }
    // Made anew: the back buffer's records were just refilled, so a set naming them is set again.
    m_Targets.colorCount = 0;
    m_Targets.depth = nullptr;
    SetBackBufferActive();
    OnMetalFrameStarted();
}

// Finishes the frame: waits for a free place among the frames in flight, queues the presents, and
// commits. When the GPU is behind, this is where the CPU is held back.
void GfxDeviceMetalBase::EndMetalFrame()
{
    m_FrameSemaphore.Wait();
    if (m_CommandBuffer != nullptr)
    {
        for (CAMetalDrawable* drawable : m_Drawables)
        {
            // Presents and completion handlers must be registered before the commit, which is why
            // Commit comes last.
            m_CommandBuffer->presentDrawable(drawable);
            Release(drawable);
        }
        m_Drawables.clear();
        const int32_t frame = GetCurrentFrameIndex();
        MetalFrameSemaphore* semaphore = &m_FrameSemaphore;
        // The frame index is captured by value, since the current index will have moved on by the
        // time the GPU finishes. The handler runs on a thread of Metal's, so the count is returned
        // through the locked Signal.
        m_CommandBuffer->addCompletedHandler([frame, semaphore](MTLCommandBuffer*) {
            SetCompletedFrameIndex(frame);
            semaphore->Signal(1);
        });
    }
    else
        m_FrameSemaphore.Signal(1);
    Commit(0);
}
