// The device client's render surfaces and render targets: the client hands out its own surface
// records (proxies) at once and the real surfaces behind them are made on the real device (by the
// worker while recording); the active targets are mirrored on the client.
#include <algorithm>
#include "Runtime/GfxDevice/RenderTargetScaler.h"
#include "Runtime/GfxDevice/threaded/ClientRenderSurfaces.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

using ClientRenderSurfaces::AsProxy;
using ClientRenderSurfaces::Backing;

namespace
{
// Leaves real surfaces and null alone: only a client proxy has a mark to change, so callers can
// pass whatever an active-target getter returned without testing it first.
void SetUsageMark(RenderSurfaceBase* surface, int32_t mark)
{
    if (ClientRenderSurface* proxy = AsProxy(surface))
        proxy->usageMark = mark;
}
}

// ---- Proxies and what the real device names ----

void GfxDeviceClient::AllocBackBufferProxies()
{
    // Both proxies exist from here until FreeBackBufferProxies, whether or not the real device has
    // a back buffer. Other methods dereference them without a null test, so this has to run before
    // any of those. RefreshBackBufferProxies then decides whether the client shows them to
    // callers.
    m_BackBufferColorProxy = ClientRenderSurfaces::AllocProxy(true, kMemGfxThread);
    m_BackBufferDepthProxy = ClientRenderSurfaces::AllocProxy(false, kMemGfxThread);
    m_BackBufferColorProxy->isBackBuffer = 1;
    m_BackBufferDepthProxy->isBackBuffer = 1;
    RefreshBackBufferProxies();
}

void GfxDeviceClient::FreeBackBufferProxies()
{
    // These two are aliases of the proxies freed below, or null. They are cleared first so that no
    // getter can hand out a freed record.
    m_BackBufferColor = nullptr;
    m_BackBufferDepth = nullptr;
    ClientRenderSurfaces::FreeProxy(m_BackBufferColorProxy, kMemGfxThread);
    ClientRenderSurfaces::FreeProxy(m_BackBufferDepthProxy, kMemGfxThread);
    m_BackBufferColorProxy = nullptr;
    m_BackBufferDepthProxy = nullptr;
}

// Asks the real device for its current back-buffer surfaces, so it must run where this thread may
// call that device. The getters do so only when not recording, and TakeRealTargets is called under
// a direct call. While commands are being recorded, the worker is the one that repoints the
// proxies.
void GfxDeviceClient::RefreshBackBufferProxies()
{
    m_BackBufferColorProxy->realSurface = m_RealDevice->GetBackBufferColorSurface();
    m_BackBufferDepthProxy->realSurface = m_RealDevice->GetBackBufferDepthSurface();
    AdoptBackBufferBackings();
}

// Brings the backing map, the proxies' descriptions and the surfaces shown to callers into line
// with the realSurface each proxy holds now. It asks the real device nothing, so it also fits the
// case where the worker has already written realSurface.
void GfxDeviceClient::AdoptBackBufferBackings()
{
    ClientRenderSurface* proxies[2] = {m_BackBufferColorProxy, m_BackBufferDepthProxy};
    for (int i = 0; i < 2; ++i)
    {
        ClientRenderSurface& proxy = *proxies[i];
        RenderSurfaceBase* real = proxy.realSurface;
        // The worker may have pointed the proxy elsewhere since: the map follows what it holds.
        if (m_BackBufferMapped[i] != real)
        {
            // Suppose the colour proxy was mapped from R1 and now holds R2: R1's entry goes, R2 is
            // remembered and then mapped below. The entry is erased only if it still leads to this
            // proxy, since another proxy may have been entered under the same address in the
            // meantime, and that entry must stay.
            auto stale = m_ProxyOfBacking.find(m_BackBufferMapped[i]);
            if (stale != m_ProxyOfBacking.end() && stale->second == &proxy)
                m_ProxyOfBacking.erase(stale);
            m_BackBufferMapped[i] = real;
        }
        if (real != nullptr)
        {
            // Written on each pass, even when the backing did not change, so the entry is put back
            // if something else replaced it. A null backing gets no entry and the proxy keeps its
            // last description.
            m_ProxyOfBacking[real] = &proxy;
            ClientRenderSurfaces::CopyDescription(proxy, *real);
            // Set after the copy so that the byte is 1 whatever the copied description held.
            // IsRenderingToBackBuffer and the size check in MirrorRenderTargets depend on it.
            proxy.isBackBuffer = 1;
        }
    }
    // Like the real device, the client has no back buffer to give while the real one has none.
    m_BackBufferColor = m_BackBufferColorProxy->realSurface != nullptr ? m_BackBufferColorProxy : nullptr;
    m_BackBufferDepth = m_BackBufferDepthProxy->realSurface != nullptr ? m_BackBufferDepthProxy : nullptr;
}

void GfxDeviceClient::ResolvePendingProxies()
{
    // Only with the worker idle: it wrote each backing surface when it ran the proxy's allocation.
    for (ClientRenderSurface* proxy : m_PendingProxies)
        if (proxy->realSurface != nullptr)
            m_ProxyOfBacking[proxy->realSurface] = proxy;
    // The whole list is dropped, including proxies whose backing surface came out null. Those get
    // no map entry, and ForgetProxy skips the map for them because their realSurface is null.
    m_PendingProxies.clear();
}

// Takes the proxy out of whichever of the two books holds it: the pending list if its backing is
// not yet known here, otherwise the map. It has to run before the proxy is freed, as it reads the
// record and as ResolvePendingProxies would later dereference a pending entry.
void GfxDeviceClient::ForgetProxy(ClientRenderSurface* proxy)
{
    auto pending = std::find(m_PendingProxies.begin(), m_PendingProxies.end(), proxy);
    if (pending != m_PendingProxies.end())
    {
        *pending = m_PendingProxies.back();
        // Filling the gap with the last entry avoids shifting the rest, since the order of the
        // pending list has no meaning. If the entry is itself the last one, it is copied onto
        // itself and popped.
        m_PendingProxies.pop_back();
        // A pending proxy has no map entry yet. Leaving here also avoids reading realSurface while
        // the worker may still be writing it.
        return;
    }
    if (proxy->realSurface != nullptr)
        m_ProxyOfBacking.erase(proxy->realSurface);
}

// Turns a surface named by the real device into the record the engine knows. Null and records that
// are already the client's come back unchanged. A real surface without an entry in the map comes
// back as it is, so a caller cannot assume that the result is a proxy.
RenderSurfaceBase* GfxDeviceClient::ProxyOf(RenderSurfaceBase* real) const
{
    if (real == nullptr || real->isClientSurface != 0)
        return real;
    auto found = m_ProxyOfBacking.find(real);
    return found != m_ProxyOfBacking.end() ? found->second : real;
}

// ---- Usage marks (changed only while the frame statistics are gathered) ----

void GfxDeviceClient::MarkActiveTargets(int32_t mark, bool colors, bool depth)
{
    if (!m_StatsIntervalOpen)
        return;
    // The count is capped because, when not recording, it is the real device's answer and not the
    // client's own checked count.
    if (colors)
        for (int i = 0; i < std::min(GetActiveRenderTargetCount(), int(kMaxSupportedRenderTargets)); ++i)
            SetUsageMark(GetActiveRenderColorSurface(i), mark);
    if (depth)
        SetUsageMark(GetActiveRenderDepthSurface(), mark);
}

// Must run before the mirror is overwritten, because it compares the new set-up with the targets
// still in m_ActiveColor and m_ActiveDepth.
void GfxDeviceClient::MarkLeavingTargets(const RenderTargetSetup& setup)
{
    if (!m_StatsIntervalOpen)
        return;
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
    {
        ClientRenderSurface* proxy = AsProxy(m_ActiveColor[i]);
        // The comparison goes slot by slot. With A and B active and a new set-up naming A alone,
        // slot 0 is unchanged and slot 1 lies past the new count, so B is marked as left. Had B's
        // mark been kSurfaceUsageNone it would stay so: only a surface already marked can move on
        // to "left".
        const bool leaves = i >= setup.colorCount || setup.color[i] != m_ActiveColor[i];
        if (proxy != nullptr && leaves && proxy->usageMark != kSurfaceUsageNone)
            proxy->usageMark = kSurfaceUsageLeft;
    }
    ClientRenderSurface* depth = AsProxy(m_ActiveDepth);
    if (depth != nullptr && setup.depth != m_ActiveDepth && depth->usageMark != kSurfaceUsageNone)
        depth->usageMark = kSurfaceUsageLeft;
}

// Unlike MarkActiveTargets, this does not test m_StatsIntervalOpen, so marks are cleared whether
// or not an interval is open.
void GfxDeviceClient::ResetActiveSurfaceMarks()
{
    for (int i = 0; i < std::min(GetActiveRenderTargetCount(), int(kMaxSupportedRenderTargets)); ++i)
        SetUsageMark(GetActiveRenderColorSurface(i), kSurfaceUsageNone);
    SetUsageMark(GetActiveRenderDepthSurface(), kSurfaceUsageNone);
}

void GfxDeviceClient::ResetSurfaceMark(RenderSurfaceBase* surface)
{
    SetUsageMark(surface, kSurfaceUsageNone);
}

void GfxDeviceClient::ResetBackBufferMarks()
{
    m_BackBufferColorProxy->usageMark = kSurfaceUsageNone;
    m_BackBufferDepthProxy->usageMark = kSurfaceUsageNone;
}

// ---- Render targets ----

void GfxDeviceClient::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    // The mirror is updated first in both modes. A set-up with a bad target count stops here, so
    // neither the stream nor the real device sees it.
    if (!MirrorRenderTargets(setup))
        return;
    if (m_Recording)
    {
        // The worker puts the real surfaces in place of the proxies.
        m_Writer->WriteCommand(kGfxCmd_SetRenderTargets);
        m_Writer->WriteAligned(setup);
        m_Writer->EndCommand(kGfxCmd_SetRenderTargets);
        return;
    }
    const DirectCall direct(*this);
    // Translation replaces the surfaces in place, so it works on a copy and the caller's set-up
    // goes on naming proxies.
    RenderTargetSetup real = setup;
    ClientRenderSurfaces::TranslateRenderTargets(real, *m_RealDevice);
    m_RealDevice->SetRenderTargets(real);
}

bool GfxDeviceClient::MirrorRenderTargets(const RenderTargetSetup& setup)
{
    // The mirror has room for the most targets a set-up can name; any other count changes nothing.
    if (setup.colorCount < 0 || setup.colorCount > kMaxSupportedRenderTargets)
    {
        // A count of 0 is accepted and gives a set-up with no colour targets. The test comes
        // before the marks are touched, so a refused set-up leaves marks and mirror as they were.
        ErrorString(Format("SetRenderTargets: Color target count %d is outside 0-%d", setup.colorCount, kMaxSupportedRenderTargets).c_str());
        return false;
    }
    MarkLeavingTargets(setup);
    // Slots past the count are set to null rather than left alone. Otherwise a surface from an
    // earlier, larger set-up would still be found by GetActiveRenderColorSurface and by
    // MarkLeavingTargets.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ActiveColor[i] = i < setup.colorCount ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
    m_ActiveColorCount = setup.colorCount;
    const RenderSurfaceBase* color = m_ActiveColor[0];
    // Only where the worker runs: a run without one adds no lines to what the real device logs.
    if (m_Threaded && setup.colorCount > 0 && color != nullptr && color->isBackBuffer == 0 && m_ActiveDepth != nullptr &&
        (color->width != m_ActiveDepth->width || color->height != m_ActiveDepth->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    // A size mismatch is logged but not refused: a 1024x1024 colour target with a 1024x512 depth
    // target still goes through.
    return true;
}

// Rebuilds the target mirror from the real device. It is called when a display list starts, and
// when a pause in one ends, if commands are not otherwise recorded. The caller must already hold a
// direct call, as this method opens none.
void GfxDeviceClient::TakeRealTargets()
{
    // Both steps come before the ProxyOf calls below, because ProxyOf can only translate surfaces
    // that are in the map. Without them the mirror could hold a real surface where the engine
    // expects its proxy.
    RefreshBackBufferProxies();
    ResolvePendingProxies();
    m_ActiveColorCount = std::min(m_RealDevice->GetActiveRenderTargetCount(), int(kMaxSupportedRenderTargets));
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ActiveColor[i] = i < m_ActiveColorCount ? ProxyOf(m_RealDevice->GetActiveRenderColorSurface(i)) : nullptr;
    m_ActiveDepth = ProxyOf(m_RealDevice->GetActiveRenderDepthSurface());
}

namespace
{
// A pass's attachments with their surfaces turned into the real device's, in scratch memory of
// the caller's; each real surface's linked surface is the one behind its proxy's.
RenderPassSetup TranslatePass(const RenderPassSetup& pass, dynamic_array<RenderPassAttachment>& attachments)
{
    // A negative count is treated as 0 and gives an empty range. The result points into this
    // array, so the caller must keep the array alive and unchanged for as long as it uses the
    // returned set-up.
    attachments.assign(pass.attachments, pass.attachments + std::max(pass.attachmentCount, 0));
    for (RenderPassAttachment& a : attachments)
    {
        // The proxy is looked up before a.surface is replaced below, since its link to the resolve
        // surface is needed. That link names a client record, so it is translated too before it is
        // stored in the real surface.
        ClientRenderSurface* proxy = AsProxy(a.surface);
        if (proxy != nullptr && proxy->realSurface != nullptr)
            proxy->realSurface->resolveSurface = Backing(proxy->resolveSurface);
        a.surface = Backing(a.surface);
    }
    RenderPassSetup real = pass;
    real.attachments = attachments.data();
    return real;
}
}

// Without native passes the base's emulation runs on the client, so that its target set-ups and
// clears are the client's own (recorded or forwarded); with them the pass goes whole to the real
// device.
void GfxDeviceClient::BeginRenderPassImpl(const RenderPassSetup& pass)
{
    // The base's emulation calls back into this class for targets and clears, so those pass
    // through SetRenderTargetsImpl and the mirror like any others.
    if (!GraphicsCaps::Instance().hasNativeRenderPasses)
        return GfxDevice::BeginRenderPassImpl(pass);
    if (m_Recording)
    {
        // The pass is flattened into the stream with each count ahead of its array, so the reader
        // knows how much follows and must read in just this order. One subpass with no inputs and
        // two colours gives 1, 0, 2, two attachment indices and the flag; then come the attachment
        // count, the attachments and the depth index.
        m_Writer->WriteCommand(kGfxCmd_BeginRenderPass);
        m_Writer->WriteAligned<uint64_t>(uint64_t(pass.subpassCount));
        for (int p = 0; p < pass.subpassCount; ++p)
        {
            const RenderSubPass& sub = pass.subpasses[p];
            m_Writer->WriteAligned<uint64_t>(uint64_t(sub.inputCount));
            m_Writer->WriteArray(sub.inputs, uint32_t(sub.inputCount));
            m_Writer->WriteAligned<uint64_t>(uint64_t(sub.colorCount));
            m_Writer->WriteArray(sub.colorAttachments, uint32_t(sub.colorCount));
            // The read-only-depth flag.
            m_Writer->WriteBool(sub.flags != 0);
        }
        m_Writer->WriteAligned<uint64_t>(uint64_t(pass.attachmentCount));
        // The attachments still name proxies here. Unlike the direct path, which calls
        // TranslatePass, recording leaves the surfaces untranslated because a backing may not
        // exist yet.
        for (int a = 0; a < pass.attachmentCount; ++a)
            m_Writer->WriteAligned(pass.attachments[a]);
        m_Writer->Write<int32_t>(pass.depthAttachment);
        return m_Writer->EndCommand(kGfxCmd_BeginRenderPass);
    }
    const DirectCall direct(*this);
    // Declared outside the call because the translated set-up points into it; it has to live until
    // BeginRenderPass returns.
    dynamic_array<RenderPassAttachment> attachments(kMemTempAlloc);
    m_RealDevice->BeginRenderPass(TranslatePass(pass, attachments));
}

void GfxDeviceClient::NextSubPassImpl()
{
    if (!GraphicsCaps::Instance().hasNativeRenderPasses)
        return GfxDevice::NextSubPassImpl();
    if (m_Recording)
        return WriteSimpleCommand(kGfxCmd_NextSubPass);
    const DirectCall direct(*this);
    m_RealDevice->NextSubPass();
}

void GfxDeviceClient::EndRenderPassImpl(int arg)
{
    if (!GraphicsCaps::Instance().hasNativeRenderPasses)
        return GfxDevice::EndRenderPassImpl(arg);
    // The command has no cell for the argument, which no device of ours reads.
    if (m_Recording)
        return WriteSimpleCommand(kGfxCmd_EndRenderPass);
    const DirectCall direct(*this);
    m_RealDevice->EndRenderPass(arg);
}

// ---- RenderTarget ----

// Surfaces are made through the base's steps on the client: its allocation and platform creation
// below, so that the engine holds proxies in every mode.
RenderSurfaceBase* GfxDeviceClient::CreateRenderColorSurface(TextureID textureID, int width, int height, int samples, int depth, int format, uint32_t createFlags, uint32_t flags, int dimension)
{
    return GfxDevice::CreateRenderColorSurface(textureID, width, height, samples, depth, format, createFlags, flags, dimension);
}

RenderSurfaceBase* GfxDeviceClient::CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples, int depth, int format, uint32_t createFlags, uint32_t flags, int dimension)
{
    return GfxDevice::CreateRenderDepthSurface(textureID, width, height, samples, depth, format, createFlags, flags, dimension);
}

void GfxDeviceClient::DestroyRenderSurface(RenderSurfaceBase** surface)
{
    GfxDevice::DestroyRenderSurface(surface);
}

// Gives the size of the client's record and not of the real device's, because that is what
// AllocRenderSurface returns. Colour and depth proxies are the same type, so the argument makes no
// difference.
size_t GfxDeviceClient::GetRenderSurfaceRecordSize(bool) const
{
    return sizeof(ClientRenderSurface);
}

// Returns a usable proxy at once in both modes. Nothing may rely on its realSurface straight away:
// while recording it is filled in later by the worker, and in direct mode it stays null if the
// real device gave no surface.
RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool isColor)
{
    ClientRenderSurface* proxy = ClientRenderSurfaces::AllocProxy(isColor, kMemGfxThread);
    if (m_Recording)
    {
        // The worker makes the backing surface.
        m_Writer->WriteCommand(kGfxCmd_AllocRenderSurface);
        m_Writer->WritePointer(proxy);
        m_Writer->WriteBool(isColor);
        m_Writer->EndCommand(kGfxCmd_AllocRenderSurface);
        // The backing address is not known yet, so the map entry has to wait.
        // ResolvePendingProxies makes it later, and until then ForgetProxy finds the proxy in this
        // list.
        m_PendingProxies.push_back(proxy);
        return proxy;
    }
    const DirectCall direct(*this);
    proxy->realSurface = m_RealDevice->AllocRenderSurface(isColor);
    if (proxy->realSurface != nullptr)
        m_ProxyOfBacking[proxy->realSurface] = proxy;
    return proxy;
}

// Takes apart what AllocRenderSurface set up. A surface that is not a proxy goes straight to the
// real device, and null does nothing.
void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    ClientRenderSurface* proxy = AsProxy(surface);
    if (proxy == nullptr)
    {
        if (surface == nullptr)
            return;
        const DirectCall direct(*this);
        return m_RealDevice->DeallocRenderSurface(surface);
    }
    // Done while the record is still intact, since the map is searched by its realSurface. It must
    // also come before the command is written, because after that the worker may free the proxy at
    // any time.
    ForgetProxy(proxy);
    // A record freed while the mirror still names it leaves the mirror, so that nothing reads it
    // once it is gone.
    for (RenderSurfaceBase*& active : m_ActiveColor)
        if (active == proxy)
            active = nullptr;
    if (m_ActiveDepth == proxy)
        m_ActiveDepth = nullptr;
    if (m_Recording)
    {
        // The worker frees the backing surface, then the proxy.
        m_Writer->WriteCommand(kGfxCmd_DeallocRenderSurface);
        m_Writer->WritePointer(proxy);
        return m_Writer->EndCommand(kGfxCmd_DeallocRenderSurface);
    }
    const DirectCall direct(*this);
    // The backing goes first because the proxy holds the pointer to it. A proxy whose real
    // allocation failed has none and is simply freed, under the label it was allocated with.
    if (proxy->realSurface != nullptr)
        m_RealDevice->DeallocRenderSurface(proxy->realSurface);
    ClientRenderSurfaces::FreeProxy(proxy, kMemGfxThread);
}

// Shared by the colour and depth creation steps, which differ here in the command id and the flag
// passed on. While recording it returns true before anything has been made, so a failure on the
// worker is not reported through this result.
bool GfxDeviceClient::CreatePlatformSurface(RenderSurfaceBase* surface, bool isColor, uint32_t createFlags)
{
    // The texture id is the proxy's at once, on this thread, whoever makes the real surface.
    m_RealDevice->EnsureSurfaceTextureID(surface);
    ClientRenderSurface* proxy = AsProxy(surface);
    if (m_Recording && proxy != nullptr)
    {
        const GfxCommand id = isColor ? kGfxCmd_CreateColorRenderSurfacePlatform : kGfxCmd_CreateDepthRenderSurfacePlatform;
        m_Writer->WriteCommand(id);
        m_Writer->WriteAligned(ClientRenderSurfaces::SurfaceCreationCell{createFlags, 0, uint64_t(reinterpret_cast<uintptr_t>(proxy))});
        // The record travels by value, so the worker sees the description as it was at this call
        // even if the client changes the proxy afterwards. The proxy's address goes along in the
        // cell before it, so the worker can find the record itself.
        m_Writer->WriteAligned(static_cast<const RenderSurfaceBase&>(*proxy));
        m_Writer->EndCommand(id);
        return true;
    }
    const DirectCall direct(*this);
    // Runs in two cases: not recording, or a surface that is not a proxy. The copy back below
    // therefore needs its own test for a proxy with a backing.
    const bool created = ClientRenderSurfaces::CreatePlatformSurface(*m_RealDevice, surface, isColor, createFlags);
    if (proxy != nullptr && proxy->realSurface != nullptr)
    {
        // What the real device settled (a sample count it can make, say) is what callers read.
        RenderSurfaceBase* link = proxy->resolveSurface;
        ClientRenderSurfaces::CopyDescription(*proxy, *proxy->realSurface);
        // The copied description may carry the real surface's link, which names a real surface.
        // The proxy's link must go on naming a client record, because TranslatePass passes it
        // through Backing.
        proxy->resolveSurface = link;
    }
    return created;
}

bool GfxDeviceClient::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags)
{
    return CreatePlatformSurface(surface, true, createFlags);
}

bool GfxDeviceClient::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags)
{
    return CreatePlatformSurface(surface, false, createFlags);
}

void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    // A surface that is not a proxy is destroyed through the direct path even while recording. On
    // that path a proxy without a backing surface is skipped.
    if (m_Recording && AsProxy(surface) != nullptr)
    {
        m_Writer->WriteCommand(kGfxCmd_DestroyRenderSurfacePlatform);
        m_Writer->WritePointer(surface);
        return m_Writer->EndCommand(kGfxCmd_DestroyRenderSurfacePlatform);
    }
    const DirectCall direct(*this);
    if (RenderSurfaceBase* real = Backing(surface))
        m_RealDevice->DestroyRenderSurfacePlatform(real);
}

void GfxDeviceClient::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) const
{
    // The client's record takes the description at once: its next queries see it.
    ClientRenderSurfaces::CopyDescription(*destination, *source);
    if (m_Recording)
    {
        m_Writer->WriteCommand(kGfxCmd_CopyRenderSurfaceDesc);
        m_Writer->WritePointer(destination);
        m_Writer->WritePointer(source);
        return m_Writer->EndCommand(kGfxCmd_CopyRenderSurfaceDesc);
    }
    const DirectCall direct(*this);
    RenderSurfaceBase* to = Backing(destination);
    RenderSurfaceBase* from = Backing(const_cast<RenderSurfaceBase*>(source));
    // Two records may stand for the same real surface, and then there is nothing to copy. A
    // missing backing on either side also leaves just the client's record updated, which was done
    // above.
    if (to != nullptr && from != nullptr && to != from)
        m_RealDevice->CopyRenderSurfaceDesc(to, from);
}

void GfxDeviceClient::AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID previousTextureID)
{
    ClientRenderSurface* proxy = AsProxy(surface);
    if (m_Recording && proxy != nullptr)
    {
        // The description as of now travels along: the client may change the proxy at once.
        m_Writer->WriteCommand(kGfxCmd_UpdateRenderSurface);
        m_Writer->WritePointer(proxy);
        // The id is carried as its bit pattern: 0xFFFFFFFF travels as -1, and the reader must turn
        // it back to unsigned.
        m_Writer->Write<int32_t>(int32_t(uint32_t(previousTextureID)));
        m_Writer->WriteAligned(static_cast<const RenderSurfaceBase&>(*proxy));
        return m_Writer->EndCommand(kGfxCmd_UpdateRenderSurface);
    }
    const DirectCall direct(*this);
    // RefreshBacking is given the proxy and supplies the surface to alias, or null, in which case
    // the real device is not called. A surface that is not a proxy is used as it is.
    RenderSurfaceBase* real = proxy != nullptr ? ClientRenderSurfaces::RefreshBacking(*proxy) : surface;
    if (real != nullptr)
        m_RealDevice->AliasRenderSurfacePlatform(real, previousTextureID);
}

// The common shape of a setter with one value. Recording writes the surface as given, proxy
// included, followed by the value; direct mode ignores the value and runs the callable on the
// backing surface. The callable must therefore hold the same setting as the value, and since it
// runs before this returns, it may capture the caller's locals by reference.
template<class Value, class Call>
void GfxDeviceClient::SurfaceSetter(GfxCommand id, RenderSurfaceBase* surface, Value value, Call call)
{
    if (m_Recording)
    {
        m_Writer->WriteCommand(id);
        m_Writer->WritePointer(surface);
        m_Writer->Write(value);
        return m_Writer->EndCommand(id);
    }
    const DirectCall direct(*this);
    call(Backing(surface));
}

void GfxDeviceClient::SetColorSurfaceOption(RenderSurfaceBase* surface, bool enable)
{
    // The flag is widened to one byte holding 0 or 1, which fixes the size of the cell that the
    // template writes.
    SurfaceSetter(kGfxCmd_SetColorSurfaceOption, surface, uint8_t(enable ? 1 : 0),
                  [&](RenderSurfaceBase* real) { m_RealDevice->SetColorSurfaceOption(real, enable); });
}

void GfxDeviceClient::SetDepthSurfaceOption(RenderSurfaceBase* surface, bool enable)
{
    SurfaceSetter(kGfxCmd_SetDepthSurfaceOption, surface, uint8_t(enable ? 1 : 0),
                  [&](RenderSurfaceBase* real) { m_RealDevice->SetDepthSurfaceOption(real, enable); });
}

// The cells follow the parameter order, with the flag between the second and the last integer.
// SetRenderSurfaceParamsB has a different layout, so the two cannot share a reader.
void GfxDeviceClient::SetRenderSurfaceParamsA(RenderSurfaceBase* surface, int first, int second, bool flag, int last)
{
    if (m_Recording)
    {
        // The last value fills its cell as it is (the cell holds a float's four bytes).
        m_Writer->WriteCommand(kGfxCmd_SetRenderSurfaceParamsA);
        m_Writer->WritePointer(surface);
        m_Writer->Write<int32_t>(first);
        m_Writer->Write<int32_t>(second);
        m_Writer->WriteBool(flag);
        m_Writer->Write<int32_t>(last);
        return m_Writer->EndCommand(kGfxCmd_SetRenderSurfaceParamsA);
    }
    const DirectCall direct(*this);
    m_RealDevice->SetRenderSurfaceParamsA(Backing(surface), first, second, flag, last);
}

// Here a flag comes first and another sits before the last integer. The writes have to keep this
// order, since the stream holds no field names to match them by.
void GfxDeviceClient::SetRenderSurfaceParamsB(RenderSurfaceBase* surface, bool flag, int first, int second, bool secondFlag, int last)
{
    if (m_Recording)
    {
        m_Writer->WriteCommand(kGfxCmd_SetRenderSurfaceParamsB);
        m_Writer->WritePointer(surface);
        m_Writer->WriteBool(flag);
        m_Writer->Write<int32_t>(first);
        m_Writer->Write<int32_t>(second);
        m_Writer->WriteBool(secondFlag);
        m_Writer->Write<int32_t>(last);
        return m_Writer->EndCommand(kGfxCmd_SetRenderSurfaceParamsB);
    }
    const DirectCall direct(*this);
    m_RealDevice->SetRenderSurfaceParamsB(Backing(surface), flag, first, second, secondFlag, last);
}

void GfxDeviceClient::SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags)
{
    if (m_Recording)
    {
        // One 16-byte cell: the surface, the flags and four bytes of padding.
        m_Writer->WriteCommand(kGfxCmd_SetRenderSurfaceFlags);
        m_Writer->WriteAligned(ClientRenderSurfaces::SurfaceFlagsCell{uint64_t(reinterpret_cast<uintptr_t>(surface)), flags, 0});
        return m_Writer->EndCommand(kGfxCmd_SetRenderSurfaceFlags);
    }
    const DirectCall direct(*this);
    m_RealDevice->SetRenderSurfaceFlags(Backing(surface), flags);
}

void GfxDeviceClient::GenerateSurfaceMips(RenderSurfaceBase* surface)
{
    if (m_Recording)
    {
        m_Writer->WriteCommand(kGfxCmd_GenerateMips);
        m_Writer->WritePointer(surface);
        return m_Writer->EndCommand(kGfxCmd_GenerateMips);
    }
    const DirectCall direct(*this);
    m_RealDevice->GenerateSurfaceMips(Backing(surface));
}

RenderSurfaceBase* GfxDeviceClient::AllocSurfaceWrapper()
{
    // A proxy as any other, but under the device label: it stands in front of a surface the
    // client did not make.
    return ClientRenderSurfaces::AllocProxy(true, kMemGfxDevice);
}

// The wrapper borrows the surface: FreeSurfaceWrapper releases the proxy alone. No entry is made
// in m_ProxyOfBacking either, so ProxyOf does not lead from the surface to its wrapper. A null
// wrapper, a record that is not a proxy or a null surface leaves everything unchanged.
void GfxDeviceClient::InitSurfaceWrapper(RenderSurfaceBase** wrapper, RenderSurfaceBase* surface, int value)
{
    ClientRenderSurface* proxy = wrapper != nullptr ? AsProxy(*wrapper) : nullptr;
    if (proxy == nullptr || surface == nullptr)
        return;
    ClientRenderSurfaces::CopyDescription(*proxy, *surface);
    proxy->realSurface = surface;
    proxy->extraValue = value;
    proxy->usageMark = kSurfaceUsageNone;
}

void GfxDeviceClient::FreeSurfaceWrapper(RenderSurfaceBase** wrapper)
{
    if (wrapper == nullptr)
        return;
    // The label must be the one AllocSurfaceWrapper used, which differs from the kMemGfxThread of
    // ordinary proxies. ForgetProxy is not needed, as wrappers are entered in neither the map nor
    // the pending list.
    ClientRenderSurfaces::FreeProxy(AsProxy(*wrapper), kMemGfxDevice);
    *wrapper = nullptr;
}

// Returns true in both modes, so the result says nothing about what the real device did with the
// value.
bool GfxDeviceClient::ReconfigureBackBuffer(int value)
{
    if (m_Recording)
    {
        // The worker points the back-buffer proxies at what the real device has afterwards.
        m_Writer->WriteCommand(kGfxCmd_ReconfigureBackBuffer);
        // Both proxies' addresses follow the value so that the worker can write their realSurface.
        // The client's map lags behind until AdoptBackBufferBackings compares the backing it
        // remembers with the one the proxy now holds.
        m_Writer->Write<int32_t>(value);
        m_Writer->WritePointer(m_BackBufferColorProxy);
        m_Writer->WritePointer(m_BackBufferDepthProxy);
        m_Writer->EndCommand(kGfxCmd_ReconfigureBackBuffer);
        return true;
    }
    const DirectCall direct(*this);
    m_RealDevice->ReconfigureBackBuffer(value);
    // The real device may have other back-buffer surfaces after the change, so the proxies are
    // pointed at them before anyone asks.
    RefreshBackBufferProxies();
    return true;
}

void GfxDeviceClient::ScaleRenderSurface(RenderSurfaceBase* surface, float widthScale, float heightScale)
{
    if (m_Recording)
    {
        m_Writer->WriteCommand(kGfxCmd_ScaleRenderSurface);
        m_Writer->WritePointer(surface);
        m_Writer->Write<float>(widthScale);
        m_Writer->Write<float>(heightScale);
        return m_Writer->EndCommand(kGfxCmd_ScaleRenderSurface);
    }
    const DirectCall direct(*this);
    m_RealDevice->ScaleRenderSurface(Backing(surface), widthScale, heightScale);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (m_Recording)
    {
        m_Writer->WriteCommand(kGfxCmd_ResolveColorSurface);
        m_Writer->WritePointer(source);
        m_Writer->WritePointer(destination);
        return m_Writer->EndCommand(kGfxCmd_ResolveColorSurface);
    }
    const DirectCall direct(*this);
    m_RealDevice->ResolveColorSurface(Backing(source), Backing(destination));
}

// Has no recorded form: it goes to the real device in both modes. The direct call is opened before
// Backing reads the proxies.
void GfxDeviceClient::ResolveDepthSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    const DirectCall direct(*this);
    m_RealDevice->ResolveDepthSurface(Backing(source), Backing(destination));
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (m_Recording)
    {
        m_Writer->WriteCommand(kGfxCmd_ResolveDepthIntoTexture);
        m_Writer->WritePointer(color);
        m_Writer->WritePointer(depth);
        return m_Writer->EndCommand(kGfxCmd_ResolveDepthIntoTexture);
    }
    const DirectCall direct(*this);
    m_RealDevice->ResolveDepthIntoTexture(Backing(color), Backing(depth));
}

// A surface a command names stays alive until the worker has run it: its destruction and its
// release are commands after it.

void GfxDeviceClient::DiscardContents(RenderSurfaceBase** surface)
{
    if (surface == nullptr || *surface == nullptr)
        return;
    // The mark and the load action are changed on the client's record at once, so the engine sees
    // them even though the real discard may run later.
    SetUsageMark(*surface, kSurfaceUsageNone);
    (*surface)->loadAction = kGfxLoadActionClear;
    if (m_Recording)
    {
        m_Writer->WriteCommand(kGfxCmd_DiscardContents);
        m_Writer->WritePointer(*surface);
        return m_Writer->EndCommand(kGfxCmd_DiscardContents);
    }
    const DirectCall direct(*this);
    // The real device wants the address of a pointer. It gets that of a local, so if it changes
    // the pointer, the caller's pointer to the proxy is not affected.
    RenderSurfaceBase* real = Backing(*surface);
    m_RealDevice->DiscardContents(&real);
}

void GfxDeviceClient::OnCameraSetupComplete()
{
    const DirectCall direct(*this);
    m_RealDevice->OnCameraSetupComplete();
}

void GfxDeviceClient::DiscardDepthContents(RenderSurfaceBase* surface)
{
    const DirectCall direct(*this);
    m_RealDevice->DiscardDepthContents(Backing(surface));
}

// Looks up a colour target of the current subpass in two steps: the subpass gives an attachment
// index, and that picks the surface from the pass's attachments. With colorAttachments {2, 0},
// index 1 gives attachment 0. A subpass or index out of range gives null.
RenderSurfaceBase* GfxDeviceClient::PassColorTarget(int index) const
{
    const int pass = GetActiveSubPass();
    if (pass < 0 || pass >= int(m_SubPasses.size()))
        return nullptr;
    const CopiedSubPass& sub = m_SubPasses[size_t(pass)];
    if (index < 0 || index >= sub.colorCount)
        return nullptr;
    return m_Attachments[size_t(sub.colorAttachments[index])].surface;
}

// While recording, the answer comes from client state, because the real device may still be behind
// the stream: from the pass if a subpass is active (anything but -1), otherwise from the mirror.
// When not recording, the real device answers and its surface is turned back into a proxy.
RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    if (m_Recording)
    {
        if (GetActiveSubPass() != -1)
            return PassColorTarget(index);
        return index >= 0 && index < kMaxSupportedRenderTargets ? m_ActiveColor[index] : nullptr;
    }
    const DirectCall direct(*this);
    return ProxyOf(m_RealDevice->GetActiveRenderColorSurface(index));
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderDepthSurface() const
{
    if (m_Recording)
    {
        // A pass without depth has an index outside the attachments, such as -1. It answers null
        // and does not fall back on the mirror, which may still name the depth target from before
        // the pass.
        if (GetActiveSubPass() != -1)
            return m_DepthAttachment >= 0 && m_DepthAttachment < int(m_Attachments.size()) ? m_Attachments[size_t(m_DepthAttachment)].surface
                                                                                             : nullptr;
        return m_ActiveDepth;
    }
    const DirectCall direct(*this);
    return ProxyOf(m_RealDevice->GetActiveRenderDepthSurface());
}

// Must follow the same choice of source as GetActiveRenderColorSurface, because callers loop up to
// this count and ask for each index.
int GfxDeviceClient::GetActiveRenderTargetCount() const
{
    if (m_Recording)
    {
        const int pass = GetActiveSubPass();
        if (pass != -1)
            return pass < int(m_SubPasses.size()) ? m_SubPasses[size_t(pass)].colorCount : 0;
        return m_ActiveColorCount;
    }
    const DirectCall direct(*this);
    return m_RealDevice->GetActiveRenderTargetCount();
}

int GfxDeviceClient::GetActiveRenderSurfaces(RenderSurfaceBase** colorOut, RenderSurfaceBase** depthOut) const
{
    // The base's reading of the client's own answers, proxies included.
    return GfxDevice::GetActiveRenderSurfaces(colorOut, depthOut);
}

// Works out one dimension of colour target 0 as it is currently rendered, or 0 if there is no such
// target.
int GfxDeviceClient::CurrentTargetSize(bool width) const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    if (surface == nullptr)
        return 0;
    uint32_t size = width ? surface->width : surface->height;
    const ClientRenderSurface* proxy = AsProxy(surface);
    // A proxy may have no size of its own yet while its backing surface has one: a proxy width of
    // 0 over a real width of 1920 gives 1920.
    if (size == 0 && proxy != nullptr && proxy->realSurface != nullptr)
        size = width ? proxy->realSurface->width : proxy->realSurface->height;
    // The stored size is the full one. Without the dynamic-scale flag 1280 is returned as 1280;
    // with it, the scaler turns 1280 into the width in use now.
    if ((surface->flags & kSurfaceCreateDynamicScale) == 0)
        return int(size);
    const RenderTargetScaler& scaler = GetRenderTargetScaler();
    return width ? scaler.ScaleWidth(int(size)) : scaler.ScaleHeight(int(size));
}

int GfxDeviceClient::GetCurrentTargetWidth() const
{
    return CurrentTargetSize(true);
}

int GfxDeviceClient::GetCurrentTargetHeight() const
{
    return CurrentTargetSize(false);
}

bool GfxDeviceClient::IsRenderingToBackBuffer() const
{
    // Colour target 0's back-buffer byte, the back-buffer proxies' included.
    return GfxDevice::IsRenderingToBackBuffer();
}

// When not recording, the proxies are refreshed on each call, so a back buffer replaced by the
// real device shows at once. While recording, the last known answer is returned. It can be null in
// both cases.
RenderSurfaceBase* GfxDeviceClient::GetBackBufferColorSurface()
{
    if (!m_Recording)
    {
        const DirectCall direct(*this);
        RefreshBackBufferProxies();
    }
    return m_BackBufferColor;
}

RenderSurfaceBase* GfxDeviceClient::GetBackBufferDepthSurface()
{
    if (!m_Recording)
    {
        const DirectCall direct(*this);
        RefreshBackBufferProxies();
    }
    return m_BackBufferDepth;
}

// A null argument leaves that proxy's description alone, so colour and depth can be set
// separately.
void GfxDeviceClient::SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    if (m_Recording)
    {
        m_Writer->WriteCommand(kGfxCmd_SetBackBufferSurfaces);
        m_Writer->WritePointer(color);
        m_Writer->WritePointer(depth);
        m_Writer->EndCommand(kGfxCmd_SetBackBufferSurfaces);
        // The real device has back-buffer surfaces once the worker has run it.
        if (color != nullptr)
            m_BackBufferColor = m_BackBufferColorProxy;
        if (depth != nullptr)
            m_BackBufferDepth = m_BackBufferDepthProxy;
    }
    else
    {
        const DirectCall direct(*this);
        m_RealDevice->SetBackBufferSurfaces(Backing(const_cast<RenderSurfaceBase*>(color)), Backing(const_cast<RenderSurfaceBase*>(depth)));
        // Has to precede the copies below, since the refresh overwrites both descriptions with the
        // real device's and would undo the given ones.
        RefreshBackBufferProxies();
    }
    // The proxies take the given descriptions and keep their backing surfaces.
    if (color != nullptr)
    {
        ClientRenderSurfaces::CopyDescription(*m_BackBufferColorProxy, *color);
        m_BackBufferColorProxy->isBackBuffer = 1;
    }
    if (depth != nullptr)
    {
        ClientRenderSurfaces::CopyDescription(*m_BackBufferDepthProxy, *depth);
        m_BackBufferDepthProxy->isBackBuffer = 1;
    }
}

void GfxDeviceClient::SetDynamicScaleRecord(const DynamicScaleRecord* record)
{
    // By address: the scaler rewrites a record only after five newer ones.
    if (!m_Recording)
        return m_RealDevice->SetDynamicScaleRecord(record);
    m_Writer->WriteCommand(kGfxCmd_SetDynamicScaleRecord);
    m_Writer->WritePointer(record);
}

// The four pool notifications from here on have no recorded form. They reach the real device as
// direct calls in both modes, with the backing surface in place of the proxy.
void GfxDeviceClient::OnColorSurfaceReturnedToPool(RenderSurfaceBase* surface)
{
    const DirectCall direct(*this);
    m_RealDevice->OnColorSurfaceReturnedToPool(Backing(surface));
}

void GfxDeviceClient::OnDepthSurfaceReturnedToPool(RenderSurfaceBase* surface)
{
    const DirectCall direct(*this);
    m_RealDevice->OnDepthSurfaceReturnedToPool(Backing(surface));
}

void GfxDeviceClient::OnColorSurfaceTakenFromPool(RenderSurfaceBase* surface, uint32_t flags, const ColorRGBAf& clearColor)
{
    const DirectCall direct(*this);
    m_RealDevice->OnColorSurfaceTakenFromPool(Backing(surface), flags, clearColor);
}

void GfxDeviceClient::OnDepthSurfaceTakenFromPool(RenderSurfaceBase* surface, uint32_t flags, float clearDepth)
{
    const DirectCall direct(*this);
    m_RealDevice->OnDepthSurfaceTakenFromPool(Backing(surface), flags, clearDepth);
}

bool GfxDeviceClient::IsRenderTextureSizeSupported(int width, int height, int format, int depthFormat) const
{
    const DirectCall direct(*this);
    return m_RealDevice->IsRenderTextureSizeSupported(width, height, format, depthFormat);
}

void GfxDeviceClient::PrepareMSAASurfaceForBlit(RenderSurfaceBase* surface, uint32_t flags)
{
    const DirectCall direct(*this);
    m_RealDevice->PrepareMSAASurfaceForBlit(Backing(surface), flags);
}

bool GfxDeviceClient::ReadbackImage(int left, int top, int right, int bottom, uint8_t* destination)
{
    // Must come before m_Recording is tested. If a display list is open, the pause plays what was
    // recorded so far, so that the pixels include it, and resets m_Recording to what holds outside
    // the list. The flag may thus be false here although it was true on entry.
    const RecordingPause pause(*this);
    if (!m_Recording)
        return m_RealDevice->ReadbackImage(left, top, right, bottom, destination);
    // The worker reads into the caller's memory and sets the result while this thread waits.
    bool result = false;
    m_Writer->WriteCommand(kGfxCmd_ReadbackImage);
    m_Writer->WriteAligned<int32_t>(left);
    m_Writer->Write<int32_t>(top);
    m_Writer->Write<int32_t>(right);
    m_Writer->Write<int32_t>(bottom);
    m_Writer->Write<uint64_t>(reinterpret_cast<uintptr_t>(destination));
    // The address of a local goes into the stream. This holds only because PublishAndWait blocks
    // until the worker is done; returning earlier would leave the worker writing to a dead stack
    // frame.
    m_Writer->Write<uint64_t>(reinterpret_cast<uintptr_t>(&result));
    PublishAndWait();
    return result;
}

bool GfxDeviceClient::ReadPixels(void* image, int x, int y, int width, int height, int destinationX, int destinationY)
{
    // As in ReadbackImage, the pause comes first: it puts the list's commands ahead of the read
    // and settles which branch is taken.
    const RecordingPause pause(*this);
    if (!m_Recording)
        return m_RealDevice->ReadPixels(image, x, y, width, height, destinationX, destinationY);
    bool result = false;
    m_Writer->WriteCommand(kGfxCmd_ReadPixels);
    m_Writer->WritePointer(image);
    // Source position, size, then destination position; the reader has to unpack the six values in
    // this order.
    const int32_t values[6] = {x, y, width, height, destinationX, destinationY};
    m_Writer->WriteArray(values, 6);
    m_Writer->Write<uint64_t>(reinterpret_cast<uintptr_t>(&result));
    PublishAndWait();
    return result;
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceBase* surface, int x, int y, int width, int height)
{
    if (m_Recording)
    {
        // The depth cell of the fixed layout: our grabs take the colour surface alone.
        m_Writer->WriteCommand(kGfxCmd_GrabIntoRenderTexture);
        m_Writer->WritePointer(surface);
        m_Writer->WritePointer(nullptr);
        const int32_t rect[4] = {x, y, width, height};
        m_Writer->WriteArray(rect, 4);
        return m_Writer->EndCommand(kGfxCmd_GrabIntoRenderTexture);
    }
    const DirectCall direct(*this);
    m_RealDevice->GrabIntoRenderTexture(Backing(surface), x, y, width, height);
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    MarkNotReplayable();
    // A null name cannot be written as a string, so it takes the direct path even while recording.
    if (m_Recording && name != nullptr)
    {
        m_Writer->WriteCommand(kGfxCmd_SetRenderSurfaceName);
        m_Writer->WritePointer(surface);
        m_Writer->WriteString(name);
        return;
    }
    const DirectCall direct(*this);
    m_RealDevice->SetRenderSurfaceName(Backing(surface), name);
}

int GfxDeviceClient::GetDefaultRenderTextureFormat() const
{
    const DirectCall direct(*this);
    return m_RealDevice->GetDefaultRenderTextureFormat();
}

int GfxDeviceClient::GetDefaultHDRRenderTextureFormat() const
{
    const DirectCall direct(*this);
    return m_RealDevice->GetDefaultHDRRenderTextureFormat();
}

// There is no command for this, so the eye is set on the real device directly in both modes.
void GfxDeviceClient::SetStereoTarget(int eye)
{
    const DirectCall direct(*this);
    m_RealDevice->SetStereoTarget(eye);
}

void GfxDeviceClient::InvalidateBackBuffer()
{
    if (!m_Recording)
        return m_RealDevice->InvalidateBackBuffer();
    // The fixed form's value cell: our operation takes none.
    m_Writer->WriteCommand(kGfxCmd_DiscardBackBuffer);
    m_Writer->Write<int32_t>(0);
}

void GfxDeviceClient::BindDefaultFramebuffer(int value)
{
    if (!m_Recording)
        return m_RealDevice->BindDefaultFramebuffer(value);
    m_Writer->WriteCommand(kGfxCmd_BindDefaultFramebuffer);
    m_Writer->Write<int32_t>(value);
}

void GfxDeviceClient::SetBackBufferActive()
{
    if (m_Recording)
    {
        // The back-buffer proxies as the targets, through the client's own set-up.
        return GfxDevice::SetBackBufferActive();
    }
    // The mirror is not updated on this path. It does not need to be, since the target getters ask
    // the real device when not recording, and TakeRealTargets refills the mirror when a display
    // list begins.
    const DirectCall direct(*this);
    m_RealDevice->SetBackBufferActive();
}
