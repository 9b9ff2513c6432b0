/*
 * Creates, aliases and destroys render surface records, binds them as render targets, and runs
 * render passes on top of plain target binding. BeginRenderPass validates the whole pass and
 * copies it into members; BeginRenderPassImpl turns each attachment's load and store action into
 * one action per subpass, and NextSubPassImpl binds, clears and publishes inputs for the subpass
 * that m_CurrentSubPass names. That index is -1 outside a pass, so the calls must run as begin,
 * next for each further subpass, then end, where the resolves happen. The functions at the end are
 * stateless helpers for rectangles and depth formats.
 */
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderTargetScaler.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// A surface whose creation failed never counts as scaled, whatever its other flags say.
bool IsScaledColor(const RenderSurfaceBase& s)
{
    return (s.flags & kSurfaceCreateDynamicScale) != 0 && (s.flags & kSurfaceCreateFailed) == 0;
}

// Adds the opt-out for depth: kSurfaceCreateNoScaling keeps a depth surface out of the scaler but
// is ignored on a color surface.
bool IsScaled(const RenderSurfaceBase& s)
{
    return IsScaledColor(s) && (s.isColor || (s.flags & kSurfaceCreateNoScaling) == 0);
}

// Extracts a bit field as a signed number: the left shift puts the field's top bit at bit 31, and
// the arithmetic right shift copies it down. With shift 28 and 4 bits, 0xF0000000 gives -1 and
// 0x50000000 gives 5.
int SignedBits(uint32_t value, int shift, int bits)
{
    const int32_t shifted = int32_t(value << (32 - shift - bits));
    return shifted >> (32 - bits);
}
}

// ---- Surface records ----

RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool isColor)
{
    // The device may need a longer record for its own data, but the base fields written below must
    // fit in any case.
    const size_t size = std::max(GetRenderSurfaceRecordSize(isColor), sizeof(RenderSurfaceBase));
    RenderSurfaceBase* surface = static_cast<RenderSurfaceBase*>(ZELKO_MALLOC_ALIGNED(kMemGfxDevice, size, 16));
    // No constructor runs on this memory, so zeroing is what gives the remaining fields, including
    // the device's own part, a defined start value.
    memset(static_cast<void*>(surface), 0, size);
    surface->samples = 1;
    surface->dimension = 2;
    surface->isColor = isColor ? 1 : 0;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        ZELKO_FREE(kMemGfxDevice, surface);
}

// Copies the whole record, the device's own part included, with the size taken from the source's
// kind. The destination must therefore have been allocated for the same kind, and its texture ID
// and back buffer mark are overwritten, so callers set those again afterwards.
void GfxDevice::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) const
{
    memcpy(static_cast<void*>(destination), source, std::max(GetRenderSurfaceRecordSize(source->isColor != 0), sizeof(RenderSurfaceBase)));
}

namespace
{
// Shared path of color and depth creation. It returns a record even when the platform call fails,
// so callers detect failure by kSurfaceCreateFailed and not by null. The flags argument is stored
// in the record, while createFlags only goes to the platform call.
RenderSurfaceBase* CreateSurface(GfxDevice& device, bool isColor, TextureID textureID, int width, int height, int samples, int depth,
                                 int format, uint32_t createFlags, uint32_t flags, int dimension)
{
    RenderSurfaceBase* surface = device.AllocRenderSurface(isColor);
    surface->textureID = textureID;
    surface->width = uint32_t(width);
    surface->height = uint32_t(height);
    surface->depth = uint32_t(depth);
    surface->samples = uint32_t(samples);
    surface->flags = flags;
    surface->format = format;
    surface->dimension = uint32_t(dimension);
    surface->isBackBuffer = 0;
    // Memoryless contents are not meant to outlive the pass, so storing them is pointless; without
    // the capability the store action stays at its zeroed value.
    if ((flags & kSurfaceCreateMemoryless) != 0 && GraphicsCaps::Instance().hasMemorylessRenderTextures)
        surface->storeAction = kGfxStoreActionDontCare;
    const bool created = isColor ? device.CreateColorRenderSurfacePlatform(surface, createFlags)
                                 : device.CreateDepthRenderSurfacePlatform(surface, createFlags);
    // Must be set before the IsScaled test below, which uses it to keep a failed surface out of
    // the scaler.
    if (!created)
        surface->flags |= kSurfaceCreateFailed;
    if (IsScaled(*surface))
        GetRenderTargetScaler().RegisterSurface(surface);
    surface->loadAction = kGfxLoadActionClear;
    return surface;
}
}

RenderSurfaceBase* GfxDevice::CreateRenderColorSurface(TextureID textureID, int width, int height, int samples, int depth, int format,
                                                       uint32_t createFlags, uint32_t flags, int dimension)
{
    return CreateSurface(*this, true, textureID, width, height, samples, depth, format, createFlags, flags, dimension);
}

RenderSurfaceBase* GfxDevice::CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples, int depth, int format,
                                                       uint32_t createFlags, uint32_t flags, int dimension)
{
    return CreateSurface(*this, false, textureID, width, height, samples, depth, format, createFlags, flags, dimension);
}

namespace
{
// Compares record addresses, not texture IDs, so an alias of an active surface does not count as
// active.
bool NamesActiveTarget(GfxDevice& device, const RenderSurfaceBase* surface)
{
    const int count = std::min(device.GetActiveRenderTargetCount(), int(kMaxSupportedRenderTargets));
    for (int i = 0; i < count; ++i)
        if (device.GetActiveRenderColorSurface(i) == surface)
            return true;
    return device.GetActiveRenderDepthSurface() == surface;
}
}

// Frees the record and nulls the caller's pointer. A back buffer record is left alone and the
// pointer to it stays set, because the device owns that record.
void GfxDevice::DestroyRenderSurface(RenderSurfaceBase** ref)
{
    if (ref == nullptr || *ref == nullptr || (*ref)->isBackBuffer)
        return;
    RenderSurfaceBase* surface = *ref;
    // Async jobs may still be drawing with this surface, so they have to finish before anything is
    // torn down. This can run while no current device exists, hence the test.
    if (IsGfxDevice())
        GetGfxDevice().SyncAsyncJobs();
    // The scaler was given the record's address at registration and must drop it while the record
    // still exists.
    if (IsScaled(*surface))
        GetRenderTargetScaler().UnregisterSurface(surface, false);
    DestroyRenderSurfacePlatform(surface);
    // The record is freed next: a device whose target state still names it (the null device keeps
    // only pointers) takes the back buffer instead, or no target when it has none (at shut-down),
    // or the next query of the active targets reads freed memory.
    if (NamesActiveTarget(*this, surface))
    {
        if (m_BackBufferColor != nullptr)
            SetBackBufferActive();
        else
        {
            RenderTargetSetup none = {};
            none.cubemapFace = -1;
            SetRenderTargets(none);
        }
    }
    DeallocRenderSurface(surface);
    *ref = nullptr;
}

// Makes a second record from an existing surface under another texture ID. A null source gives
// null. The alias is a separate allocation, so it needs its own DestroyRenderSurface call.
RenderSurfaceBase* GfxDevice::CreateAliasRenderSurface(TextureID textureID, const RenderSurfaceBase* source)
{
    if (source == nullptr)
        return nullptr;
    RenderSurfaceBase* surface = AllocRenderSurface(source->isColor != 0);
    CopyRenderSurfaceDesc(surface, source);
    // The copy still carries the source's texture ID here; it is saved before being replaced
    // because the platform call needs both.
    const TextureID previous = surface->textureID;
    surface->textureID = textureID;
    // Without this, an alias of the back buffer would inherit the mark and DestroyRenderSurface
    // would refuse to free it.
    surface->isBackBuffer = 0;
    AliasRenderSurfacePlatform(surface, previous);
    if (IsScaledColor(*surface))
        GetRenderTargetScaler().RegisterSurface(surface);
    return surface;
}

// Fills one colorOut entry per active color target, so the array needs room for the full count;
// entries past the returned count are not written. The depth result can be null.
int GfxDevice::GetActiveRenderSurfaces(RenderSurfaceBase** colorOut, RenderSurfaceBase** depthOut) const
{
    const int count = GetActiveRenderTargetCount();
    for (int i = 0; i < count; ++i)
        colorOut[i] = GetActiveRenderColorSurface(i);
    *depthOut = GetActiveRenderDepthSurface();
    return count;
}

// Color target 0 alone decides the size, so the result is 0 when it is missing, even if a depth
// surface is bound.
int GfxDevice::GetCurrentTargetWidth() const
{
    const RenderSurfaceBase* s = GetActiveRenderColorSurface(0);
    return s != nullptr ? int(s->width) : 0;
}

int GfxDevice::GetCurrentTargetHeight() const
{
    const RenderSurfaceBase* s = GetActiveRenderColorSurface(0);
    return s != nullptr ? int(s->height) : 0;
}

bool GfxDevice::IsRenderingToBackBuffer() const
{
    const RenderSurfaceBase* s = GetActiveRenderColorSurface(0);
    return s != nullptr && s->isBackBuffer != 0;
}

// Copies the given descriptions into records the device keeps, so the arguments are not retained.
// Each record is allocated once and then overwritten in place, which keeps pointers to it valid
// across later calls. A null argument leaves the matching record as it was.
void GfxDevice::SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    if (color != nullptr)
    {
        if (m_BackBufferColor == nullptr)
            m_BackBufferColor = AllocRenderSurface(true);
        CopyRenderSurfaceDesc(m_BackBufferColor, color);
        // The copy just replaced this mark with the source's value, so it has to be set on every
        // call.
        m_BackBufferColor->isBackBuffer = 1;
    }
    if (depth != nullptr)
    {
        if (m_BackBufferDepth == nullptr)
            m_BackBufferDepth = AllocRenderSurface(false);
        CopyRenderSurfaceDesc(m_BackBufferDepth, depth);
        m_BackBufferDepth->isBackBuffer = 1;
    }
}

bool GfxDevice::IsRenderTextureSizeSupported(int width, int height, int, int) const
{
    const int maxSize = GraphicsCaps::Instance().maxRenderTextureSize;
    return maxSize >= width && maxSize >= height;
}

// ---- Render targets ----

void GfxDevice::SetRenderTargets(const RenderTargetSetup& setup)
{
    ZELKO_FAIL_IF_VOID(setup.colorCount < 0 || setup.colorCount > kMaxSupportedRenderTargets,
                       "SetRenderTargets: Color target count %d is outside 0-%d", setup.colorCount, kMaxSupportedRenderTargets);
    for (int i = 0; i < setup.colorCount; ++i)
    {
        ZELKO_FAIL_IF_VOID(setup.color[i] == nullptr, "SetRenderTargets: Color target %d is NULL", i);
        ZELKO_FAIL_IF_VOID(!setup.color[i]->isColor, "SetRenderTargets: Cannot set a depth surface as a color render target");
    }
    ZELKO_FAIL_IF_VOID(setup.depth != nullptr && setup.depth->isColor,
                       "SetRenderTargets: Cannot set a color surface as a depth render target");
    m_State.mipLevel = setup.mipLevel;
    m_State.cubemapFace = setup.cubemapFace;
    m_State.depthSlice = setup.depthSlice;
    m_State.stateChanged = 1;
    SetRenderTargetsImpl(setup);
}

// ---- Render passes ----

void GfxDevice::BeginRenderPass(const RenderPassSetup& pass)
{
    ZELKO_FAIL_IF_VOID(pass.attachmentCount <= 0 || pass.attachments == nullptr, "BeginRenderPass: No attachments specified");
    ZELKO_FAIL_IF_VOID(pass.subpassCount <= 0 || pass.subpasses == nullptr, "BeginRenderPass: No subpasses specified");
    uint32_t refWidth = 0, refHeight = 0, refSamples = 0;
    for (int i = 0; i < pass.attachmentCount; ++i)
    {
        const RenderSurfaceBase* s = pass.attachments[i].surface;
        ZELKO_FAIL_IF_VOID(s == nullptr, "BeginRenderPass: Attachment surface == NULL");
        // The reference size comes from the first attachment with a nonzero width and height. For
        // sizes 0x0, 1280x720 and 1280x720, the second replaces the empty reference and the third
        // is compared with it. Attachments with a zero dimension skip the comparison.
        if (i == 0 || refWidth == 0 || refHeight == 0)
        {
            refWidth = s->width;
            refHeight = s->height;
            refSamples = s->samples;
        }
        if (s->width != 0 && s->height != 0)
        {
            ZELKO_FAIL_IF_VOID(s->width != refWidth || s->height != refHeight,
                               "BeginRenderPass: Attachment resolutions must match: (%dx%d) vs (%dx%d) in attachment %d", int(refWidth),
                               int(refHeight), int(s->width), int(s->height), i);
            ZELKO_FAIL_IF_VOID(s->samples != refSamples, "BeginRenderPass: Attachment AA sample counts must match");
        }
    }
    // -1 means the pass has no depth attachment. The range is checked before the index is used to
    // read the surface below.
    ZELKO_FAIL_IF_VOID(pass.depthAttachment < -1 || pass.depthAttachment >= pass.attachmentCount,
                       "BeginRenderPass: Depth attachment index %d is outside the %d attachments", pass.depthAttachment,
                       pass.attachmentCount);
    ZELKO_FAIL_IF_VOID(pass.depthAttachment >= 0 && pass.attachments[pass.depthAttachment].surface->isColor,
                       "BeginRenderPass: Cannot use color surface as depth attachment");
    for (int p = 0; p < pass.subpassCount; ++p)
    {
        const RenderSubPass& sub = pass.subpasses[p];
        // The counts are bounded here because the lists are later copied into fixed arrays inside
        // CopiedSubPass.
        ZELKO_FAIL_IF_VOID(sub.colorCount < 0 || sub.colorCount > kMaxSupportedRenderTargets || sub.inputCount < 0 ||
                           sub.inputCount > kMaxSupportedRenderTargets || (sub.colorCount > 0 && sub.colorAttachments == nullptr) ||
                           (sub.inputCount > 0 && sub.inputs == nullptr),
                           "BeginRenderPass: Subpass %d has %d color attachments and %d inputs; at most %d of each are allowed", p,
                           sub.colorCount, sub.inputCount, kMaxSupportedRenderTargets);
        for (int k = 0; k < sub.inputCount; ++k)
            ZELKO_FAIL_IF_VOID(sub.inputs[k] < 0 || sub.inputs[k] >= pass.attachmentCount,
                               "BeginRenderPass: Subpass %d reads attachment %d of %d", p, sub.inputs[k], pass.attachmentCount);
        for (int j = 0; j < sub.colorCount; ++j)
        {
            const int index = sub.colorAttachments[j];
            ZELKO_FAIL_IF_VOID(index < 0 || index >= pass.attachmentCount, "BeginRenderPass: Subpass %d writes attachment %d of %d", p,
                               index, pass.attachmentCount);
            ZELKO_FAIL_IF_VOID(!pass.attachments[index].surface->isColor, "BeginRenderPass: Cannot use depth surface as color attachment");
        }
    }
    m_SubPasses.resize_uninitialized(size_t(pass.subpassCount));
    for (int p = 0; p < pass.subpassCount; ++p)
    {
        const RenderSubPass& sub = pass.subpasses[p];
        CopiedSubPass& copy = m_SubPasses[size_t(p)];
        memset(&copy, 0, sizeof(copy));
        copy.inputCount = sub.inputCount;
        copy.colorCount = sub.colorCount;
        copy.flags = sub.flags;
        std::copy(sub.inputs, sub.inputs + sub.inputCount, copy.inputs);
        std::copy(sub.colorAttachments, sub.colorAttachments + sub.colorCount, copy.colorAttachments);
    }
    m_Attachments.assign(pass.attachments, pass.attachments + pass.attachmentCount);
    m_DepthAttachment = pass.depthAttachment;
    // Has to be set before BeginRenderPassImpl, which ends by binding the subpass this index
    // names.
    m_CurrentSubPass = 0;
    BeginRenderPassImpl(pass);
}

// The index advances before the range test. In a pass of two subpasses the first call binds
// subpass 1; a second call moves the index to 2, reports the error and binds nothing. The pass
// still counts as open then, and EndRenderPass can close it.
void GfxDevice::NextSubPass()
{
    ZELKO_FAIL_IF_VOID(m_CurrentSubPass == -1, "NextSubPass: Not inside a renderpass");
    ++m_CurrentSubPass;
    if (m_CurrentSubPass < int(m_SubPasses.size()))
        NextSubPassImpl();
    else
        ErrorString("NextSubPass: Already at the last subpass");
}

void GfxDevice::EndRenderPass(int arg)
{
    ZELKO_FAIL_IF_VOID(m_CurrentSubPass == -1, "EndRenderPass: Not inside a renderpass");
    EndRenderPassImpl(arg);
    // Reset only after the implementation has run, so the pass still counts as open while its
    // attachments are resolved.
    m_CurrentSubPass = -1;
}

namespace
{
// Splits a pass-wide load action over the subpasses: only the first use may clear or discard, and
// later uses must load what earlier ones drew. A cleared attachment written in subpasses 0 and 2
// gets clear in 0 and load in 2.
uint8_t DeriveLoad(int action, int subpass, int firstUse)
{
    if (action == kGfxLoadActionDontCare)
        return subpass == firstUse ? kGfxLoadActionDontCare : kGfxLoadActionLoad;
    if (action == kGfxLoadActionClear)
        return subpass <= firstUse ? kGfxLoadActionClear : kGfxLoadActionLoad;
    return kGfxLoadActionLoad;
}

// Contents may be dropped only at the last use, and not at all if some subpass reads the
// attachment as an input. With don't-care and uses in 0 and 2, the result is store in 0 and
// don't-care in 2. Resolve actions become a plain store here, because EndRenderPassImpl does the
// resolving from the original action.
uint8_t DeriveStore(int action, int subpass, int lastUse, bool readAsInput)
{
    if (action == kGfxStoreActionDontCare)
        return lastUse <= subpass && !readAsInput ? kGfxStoreActionDontCare : kGfxStoreActionStore;
    return kGfxStoreActionStore;
}
}

// Works from the copies BeginRenderPass made, in two sweeps: the first finds where each attachment
// is used, the second derives actions from that. Both are needed because the store action of an
// early subpass depends on later ones.
void GfxDevice::BeginRenderPassImpl(const RenderPassSetup&)
{
    struct Usage
    {
        int first;
        int last;
        bool input;
    };
    const int subpassCount = int(m_SubPasses.size());
    // The starting value of first is larger than a real subpass index, so the first color use
    // replaces it through std::min.
    dynamic_array<Usage> usage(m_Attachments.size(), Usage{0x7FFFFFF, 0, false}, kMemTempAlloc);
    // Depth is bound in every subpass, so its use spans the whole pass: with three subpasses,
    // first is 0 and last is 2.
    if (m_DepthAttachment >= 0)
        usage[size_t(m_DepthAttachment)] = Usage{0, subpassCount - 1, false};
    for (int i = 0; i < subpassCount; ++i)
    {
        const CopiedSubPass& sub = m_SubPasses[size_t(i)];
        // Reading as an input does not extend the first-to-last range; it only sets the flag that
        // makes DeriveStore keep the contents.
        for (int k = 0; k < sub.inputCount; ++k)
            usage[size_t(sub.inputs[k])].input = true;
        for (int j = 0; j < sub.colorCount; ++j)
        {
            Usage& u = usage[size_t(sub.colorAttachments[j])];
            u.first = std::min(u.first, i);
            u.last = std::max(u.last, i);
        }
    }
    m_SubPassTargets.resize_uninitialized(size_t(subpassCount));
    for (int i = 0; i < subpassCount; ++i)
    {
        const CopiedSubPass& sub = m_SubPasses[size_t(i)];
        SubPassTargets& targets = m_SubPassTargets[size_t(i)];
        memset(&targets, 0, sizeof(targets));
        for (int j = 0; j < sub.colorCount; ++j)
        {
            const int a = sub.colorAttachments[j];
            const Usage& u = usage[size_t(a)];
            targets.colorLoad[j] = DeriveLoad(m_Attachments[size_t(a)].loadAction, i, u.first);
            targets.colorStore[j] = DeriveStore(m_Attachments[size_t(a)].storeAction, i, u.last, u.input);
        }
        if (m_DepthAttachment >= 0)
        {
            const Usage& u = usage[size_t(m_DepthAttachment)];
            targets.depthLoad = DeriveLoad(m_Attachments[size_t(m_DepthAttachment)].loadAction, i, u.first);
            targets.depthStore = DeriveStore(m_Attachments[size_t(m_DepthAttachment)].storeAction, i, u.last, u.input);
        }
    }
    NextSubPassImpl();
}

// Binds the targets of the current subpass with their derived actions, clears what needs clearing,
// then exposes the input attachments as global textures. It serves the first subpass as well as
// the later ones.
void GfxDevice::NextSubPassImpl()
{
    const int s = m_CurrentSubPass;
    if (s < 0 || s >= int(m_SubPasses.size()))
        return;
    const CopiedSubPass& sub = m_SubPasses[size_t(s)];
    const SubPassTargets& targets = m_SubPassTargets[size_t(s)];
    RenderTargetSetup setup;
    memset(&setup, 0, sizeof(setup));
    setup.colorCount = sub.colorCount;
    setup.flags = kRenderTargetFromRenderPass;
    ColorRGBAf clearColor;
    uint32_t clearFlags = 0;
    float clearDepth = 1.0f;
    int clearStencil = 0;
    for (int j = 0; j < sub.colorCount; ++j)
    {
        const RenderPassAttachment& a = m_Attachments[size_t(sub.colorAttachments[j])];
        setup.color[j] = a.surface;
        setup.colorLoadAction[j] = targets.colorLoad[j];
        setup.colorStoreAction[j] = targets.colorStore[j];
        if (targets.colorLoad[j] == kGfxLoadActionClear)
        {
            clearColor = ColorRGBAf(a.clearColor[0], a.clearColor[1], a.clearColor[2], a.clearColor[3]);
            clearFlags |= kGfxClearColor;
        }
        // The setup holds a single face, mip level and slice, so the first color attachment
        // supplies them for all targets. A subresource of 0xF0100003 unpacks to face -1, mip level
        // 1 and slice 3.
        if (j == 0)
        {
            setup.cubemapFace = SignedBits(a.subresource, 28, 4);
            setup.mipLevel = SignedBits(a.subresource, 20, 8);
            setup.depthSlice = SignedBits(a.subresource, 0, 20);
        }
    }
    if (m_DepthAttachment >= 0)
    {
        const RenderPassAttachment& a = m_Attachments[size_t(m_DepthAttachment)];
        setup.depth = a.surface;
        setup.depthLoadAction = targets.depthLoad;
        setup.depthStoreAction = targets.depthStore;
        if (targets.depthLoad == kGfxLoadActionClear)
        {
            clearFlags |= kGfxClearDepthStencil;
            // A depth attachment reuses the clear color's storage: element 0 is the depth value
            // and element 1 holds the stencil value's raw bits.
            clearDepth = a.clearColor[0];
            uint32_t stencil;
            // Copies the bits instead of converting the float. A stencil of 1 stored this way
            // reads as a tiny fraction when seen as a float, and a cast would turn it into 0.
            memcpy(&stencil, &a.clearColor[1], sizeof(stencil));
            clearStencil = int(stencil);
        }
        if (sub.flags != 0)
            setup.flags |= kRenderTargetReadOnlyDepth;
    }
    // Binding comes before the clear because Clear works on the targets that are bound at that
    // moment.
    SetRenderTargets(setup);
    if (clearFlags != 0)
        Clear(clearFlags, clearColor, clearDepth, clearStencil);
    for (int k = 0; k < sub.inputCount; ++k)
    {
        const RenderSurfaceBase* surface = m_Attachments[size_t(sub.inputs[k])].surface;
        // A size of 0 is replaced by 1 so the reciprocals below stay finite.
        const float w = float(surface->width > 0 ? surface->width : 1);
        const float h = float(surface->height > 0 ? surface->height : 1);
        TextureBindingDescription input{surface->textureID, kTexBind2D, 0, uint8_t(surface->samples > 1 ? 1 : 0), Vector4f(1.0f / w, 1.0f / h, w, h),
                                        Vector4f(1.0f, 1.0f, 0.0f, 0.0f)};
        // The name is chosen by the position in the subpass's input list, not by attachment index:
        // if inputs are {3, 1}, attachment 3 goes under name 0 and attachment 1 under name 1.
        GetGlobalShaderProperties().SetTextureFromDescription(TexturePropertyName(FastPropertyName(m_FramebufferFetchNames[k])), &input);
    }
}

// Resolves the attachments whose original store action asks for it. An attachment that cannot be
// resolved is reported and skipped, so the remaining ones are still handled.
void GfxDevice::EndRenderPassImpl(int)
{
    for (const RenderPassAttachment& a : m_Attachments)
    {
        if (a.storeAction != kGfxStoreActionResolve && a.storeAction != kGfxStoreActionStoreAndResolve)
            continue;
        if (a.surface == nullptr || a.surface->resolveSurface == nullptr)
        {
            ErrorString("Error: Attempting to resolve render surface with no resolve target specified.");
            continue;
        }
        if (a.surface->samples <= 1)
        {
            ErrorString("Error: Attempting to resolve a render surface that isn't antialiased.");
            continue;
        }
        if (a.surface->isColor)
            ResolveColorSurface(a.surface, a.surface->resolveSurface);
        else
            ResolveDepthSurface(a.surface, a.surface->resolveSurface);
    }
}

// ---- Helpers of the devices ----

void FlipRectToSurface(const RenderSurfaceBase* surface, GfxDisplayRect& rect)
{
    if (surface == nullptr || (!surface->isBackBuffer && (surface->flags & kSurfaceCreateFlipped) == 0))
        return;
    const int d = int(surface->height) - rect.y;
    const int a = d - rect.height;
    // Taking the smaller edge as the start also copes with a negative height. The start is clamped
    // at 0 and the height shrinks to match: on a surface 100 high, y 80 with height 30 gives edges
    // -10 and 20, so y is 0 and height is 20.
    rect.y = std::max(0, std::min(a, d));
    rect.height = std::max(0, std::max(a, d) - rect.y);
}

// Finds the largest centered rectangle with the source's proportions inside the target. The cross
// products compare the two aspect ratios without fractions. For a 1920x1080 source in a 1000x1000
// target, a is 1920000 and b is 1080000, so the width fills 1000, the height is 562 after
// truncation, and y is 219.
GfxDisplayRect FitRectPreservingAspect(uint32_t sw, uint32_t sh, uint32_t tw, uint32_t th)
{
    GfxDisplayRect r;
    // Both source dimensions serve as divisors below, so an empty source returns the default
    // rectangle.
    if (sw == 0 || sh == 0)
        return r;
    // 32-bit sizes multiply past 32 bits.
    const uint64_t a = uint64_t(th) * sw;
    const uint64_t b = uint64_t(tw) * sh;
    int64_t width, height;
    if (a >= b)
    {
        width = tw;
        height = int64_t(b / sw);
    }
    else
    {
        width = int64_t(a / sh);
        height = th;
    }
    r.width = int(width);
    r.height = int(height);
    r.x = int((int64_t(tw) - width) / 2);
    r.y = int((int64_t(th) - height) / 2);
    return r;
}

// Tries the formats of the requested kind from left to right and returns the first supported one.
// Kind 1 tries 90, then 92, then 94.
int GetDepthGraphicsFormatFallback(int depthKind)
{
    static const int kCandidates[3][3] = {{0, 0, 0}, {90, 92, 94}, {92, 94, 94}};
    if (depthKind < 0 || depthKind > 2)
        return 0;
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    for (int c : kCandidates[depthKind])
        if (caps.IsFormatSupported(c, 3))
            return c;
    // With no supported candidate the last entry is returned anyway, so a nonzero result does not
    // prove that the format is supported.
    return kCandidates[depthKind][2];
}
