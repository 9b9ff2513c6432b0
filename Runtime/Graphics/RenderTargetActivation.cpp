// Render-target activation: every switch of the device's render targets goes through the setup
// builders and ApplyRenderTargetSetup below, which resolve what they leave, set the viewport and
// tell the device whether to flip the projection.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderTargetScaler.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
enum : uint32_t
{
    kActivateKeepViewport = 0x1,
    kActivateResolveStaying = 0x2,
    kActivateClearColor = 0x4,
    kActivateClearDepth = 0x8,
    kActivateDeviceFlag = 0x10,
    kActivateNoResolve = 0x20
};

enum : uint32_t
{
    kSetupColorLoadForced = 0x1,
    kSetupDepthLoadForced = 0x2,
    kSetupResolveStaying = 0x8,
    kSetupDeviceFlag = 0x10,
    kSetupNoResolve = 0x20
};

constexpr uint32_t kSurfaceMemorylessBit = 0x2000;
constexpr uint32_t kSurfaceDynamicScaleBit = 0x100;

bool BadCount(int count)
{
    if (count >= 1 && count <= kMaxSupportedRenderTargets)
        return false;
    ErrorString(Format("Render target colour count %d is outside 1-%d", count, kMaxSupportedRenderTargets).c_str());
    return true;
}

// Stores only a changed value: a kept setup is then left untouched by a steady switch.
template<class T>
inline void Keep(T& field, T value)
{
    if (field != value)
        field = value;
}

void TakePendingActions(RenderSurfaceBase* surface, bool forceClear, uint8_t& load, uint8_t& store)
{
    // Forced clears and memoryless surfaces are the rare cases: the common path runs straight.
    Keep(load, __builtin_expect(forceClear, 0) ? uint8_t(kGfxLoadActionClear) : surface->loadAction);
    Keep(store, surface->storeAction);
    if (__builtin_expect((surface->flags & kSurfaceMemorylessBit) == 0, 1) && (surface->loadAction | surface->storeAction) != 0)
        surface->loadAction = surface->storeAction = 0;
}

// A render-texture target's viewport: its first colour surface at the mip level, scaled when the
// surface is dynamically scaled.
GfxDisplayRect TargetViewport(const RenderSurfaceBase& first, int mipLevel)
{
    int width = std::max(int(first.width >> mipLevel), 1);
    int height = std::max(int(first.height >> mipLevel), 1);
    if ((first.flags & kSurfaceDynamicScaleBit) != 0)
    {
        const RenderTargetScaler& scaler = GetRenderTargetScaler();
        width = scaler.ScaleWidth(width);
        height = scaler.ScaleHeight(height);
    }
    return GfxDisplayRect{0, 0, width, height};
}
}

namespace
{
// The setup's flag bits from the activation's: 0x4 and 0x8 move to 0x1 and 0x2, 0x2 to 0x8, 0x10
// and 0x20 stay.
static_assert(kActivateClearColor >> 2 == kSetupColorLoadForced && kActivateClearDepth >> 2 == kSetupDepthLoadForced &&
              kActivateResolveStaying << 2 == kSetupResolveStaying && uint32_t(kActivateDeviceFlag) == uint32_t(kSetupDeviceFlag) &&
              uint32_t(kActivateNoResolve) == uint32_t(kSetupNoResolve));
constexpr uint32_t kSetupFlagSourceBits = 0x3F;
constexpr std::array<uint32_t, kSetupFlagSourceBits + 1> kSetupFlagsOf = [] {
    std::array<uint32_t, kSetupFlagSourceBits + 1> table{};
    for (uint32_t flags = 0; flags <= kSetupFlagSourceBits; ++flags)
        table[flags] = ((flags >> 2) & (kSetupColorLoadForced | kSetupDepthLoadForced)) | ((flags & kActivateResolveStaying) << 2) |
                       (flags & (kActivateDeviceFlag | kActivateNoResolve));
    return table;
}();

// The setup of count colour surfaces (null ones are the back buffer's) and a depth surface, with
// the surfaces' pending load and store actions taken over; count is checked by the caller.
// Inlined, so that the one-texture activation gets its own copy for a count of 1.
// Hint measured by bench/RenderTextureBench.cpp (SetActiveSwitch).
[[gnu::always_inline]] inline void FillRenderTargetSetup(GfxDevice& device, RenderTargetSetup& setup, int count, RenderSurfaceBase* const* colors,
                                                         RenderSurfaceBase* depth, int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    // Cleared member by member: a clear of the whole record compiles to a string store, whose
    // start-up costs more than the rest of the setup.
    for (RenderSurfaceBase*& color : setup.color)
        color = nullptr;
    setup.depth = nullptr;
    setup.flags = 0;
    std::memset(setup.colorLoadAction, 0, sizeof(setup.colorLoadAction));
    std::memset(setup.colorStoreAction, 0, sizeof(setup.colorStoreAction));
    setup.depthLoadAction = setup.depthStoreAction = 0;
    setup.colorCount = count;
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = colors != nullptr && colors[i] != nullptr ? colors[i] : device.GetBackBufferColorSurface();
        setup.color[i] = surface;
        if (surface != nullptr)
            TakePendingActions(surface, (flags & kActivateClearColor) != 0, setup.colorLoadAction[i], setup.colorStoreAction[i]);
    }
    setup.depth = depth != nullptr ? depth : device.GetBackBufferDepthSurface();
    if (setup.depth != nullptr)
        TakePendingActions(setup.depth, (flags & kActivateClearDepth) != 0, setup.depthLoadAction, setup.depthStoreAction);
    const RenderSurfaceBase* first = setup.color[0];
    // Level 0 needs no clamp, and the common request asks for it: the level count is not computed.
    if (mipLevel <= 0 || first == nullptr || first->isBackBuffer)
        setup.mipLevel = 0;
    else
        setup.mipLevel = std::clamp(mipLevel, 0, std::max(MipLevelCount3D(int(first->width), int(first->height), 1), 1) - 1);
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.flags = kSetupFlagsOf[flags & kSetupFlagSourceBits];
}
}

// The texture's setup (the back buffer's when it is null or cannot be created); the texture when
// it is created. Inlined into SetActive, which builds it in its own frame.
// Hint measured by bench/RenderTextureBench.cpp (SetActiveSwitch).
[[gnu::always_inline]] inline RenderTexture* RenderTexture::FillSetupForTexture(GfxDevice& device, RenderTargetSetup& setup, RenderTexture* texture,
                                                                              int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    RenderTexture* created = texture != nullptr && texture->IsCreated() ? texture : CreateIfNeeded(texture);
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (created != nullptr)
    {
        color = created->m_ColorSurface;
        depth = created->m_DepthSurface;
        mipLevel = mipLevel > 0 && created->HasMipMap() ? std::min(mipLevel, created->GetMipCount() - 1) : 0;
    }
    else
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        mipLevel = 0;
    }
    FillRenderTargetSetup(device, setup, 1, &color, depth, mipLevel, cubeFace, depthSlice, flags);
    return created;
}

bool RenderTexture::MakeRenderTargetSetup(RenderTargetSetup& setup, int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                          int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    if (BadCount(count) || !IsGfxDevice())
        return false;
    FillRenderTargetSetup(GetGfxDevice(), setup, count, colors, depth, mipLevel, cubeFace, depthSlice, flags);
    return true;
}

bool RenderTexture::GetRenderTargetSetupForTexture(RenderTargetSetup& setup, RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice,
                                                   uint32_t flags)
{
    if (!IsGfxDevice())
        return false;
    FillSetupForTexture(GetGfxDevice(), setup, texture, mipLevel, cubeFace, depthSlice, flags);
    return true;
}

const RenderTargetSetup& RenderTexture::KeptActivationSetup(GfxDevice& device, int cubeFace, int depthSlice, uint32_t flags)
{
    RenderTargetSetup& setup = m_ActivationSetup;
    // Hint measured by bench/RenderTextureBench.cpp (SetActiveSwitch).
    if (!m_ActivationSetupKept) [[unlikely]]
    {
        FillRenderTargetSetup(device, setup, 1, &m_ColorSurface, m_DepthSurface, 0, cubeFace, depthSlice, flags);
        // The scaler's factor is not the texture's to keep, nor is a display surface's viewport.
        m_ActivationViewportKept = !m_ColorSurface->isBackBuffer && (m_ColorSurface->flags & kSurfaceDynamicScaleBit) == 0;
        if (m_ActivationViewportKept)
            m_ActivationViewport = TargetViewport(*m_ColorSurface, 0);
        m_ActivationSetupKept = true;
        return setup;
    }
    Keep(setup.cubemapFace, cubeFace);
    Keep(setup.depthSlice, depthSlice);
    Keep(setup.flags, kSetupFlagsOf[flags & kSetupFlagSourceBits]);
    TakePendingActions(m_ColorSurface, (flags & kActivateClearColor) != 0, setup.colorLoadAction[0], setup.colorStoreAction[0]);
    TakePendingActions(m_DepthSurface, (flags & kActivateClearDepth) != 0, setup.depthLoadAction, setup.depthStoreAction);
    return setup;
}

// Resolves the outgoing multisampled targets, binds the setup, sets the viewport and the flip.
// Hint measured by bench/RenderTextureBench.cpp (SetActiveSwitch).
[[gnu::always_inline]] inline void RenderTexture::ApplySetup(GfxDevice& device, const RenderTargetSetup& setup, int colorCount, RenderTexture* owner,
                                                              uint32_t flags, const GfxDisplayRect* targetViewport)
{
    if ((setup.flags & kSetupNoResolve) == 0 && s_ResolvingTextureCount > 0)
        ResolveOutgoingTargets(device, setup);
    // A device without a screen (tests' devices) has no back buffer to bind.
    for (int i = 0; i < colorCount; ++i)
        if (setup.color[i] == nullptr)
            return;
    device.SetRenderTargets(setup);
    const RenderSurfaceBase* first = setup.color[0];
    const bool display = first == nullptr || first->isBackBuffer != 0;
    if ((flags & kActivateKeepViewport) == 0)
    {
        if (targetViewport != nullptr)
            device.SetViewport(*targetViewport);
        else if (!display)
            device.SetViewport(TargetViewport(*first, setup.mipLevel));
        else
            device.SetViewport(DisplayViewport());
    }
    const bool flip = !display && owner != nullptr && (owner->m_Desc.flags & kRTFlagVerticalFlip) != 0 &&
                      !GraphicsCaps::Instance().usesBottomLeftTextureOrigin;
    device.SetInvertProjectionMatrix(flip);
}

void RenderTexture::ResolveOutgoingTargets(GfxDevice& device, const RenderTargetSetup& setup)
{
    const int active = std::min(device.GetActiveRenderTargetCount(), int(kMaxSupportedRenderTargets));
    for (int i = 0; i < active; ++i)
    {
        RenderSurfaceBase* surface = device.GetActiveRenderColorSurface(i);
        // Only a multisampled surface has anything to resolve.
        if (surface == nullptr || surface->samples < 2)
            continue;
        const bool staying = std::find(setup.color, setup.color + std::clamp(setup.colorCount, 0, int(kMaxSupportedRenderTargets)), surface) !=
                             setup.color + std::clamp(setup.colorCount, 0, int(kMaxSupportedRenderTargets));
        if (staying && (setup.flags & kSetupResolveStaying) == 0)
            continue;
        RenderTexture* texture = FindBySurface(surface);
        if (texture != nullptr && texture->m_Desc.antiAliasing >= 2 && (texture->m_Desc.flags & (kRTFlagNoResolveSurface | kRTFlagBindTextureMS)) == 0)
            texture->ResolveAntiAliasedSurface();
    }
}

GfxDisplayRect RenderTexture::DisplayViewport()
{
    Rectf rect(0.0f, 0.0f, 0.0f, 0.0f);
    const RenderManager& manager = GetRenderManager();
    if (manager.GetCurrentCamera() != nullptr && manager.IsInsideRenderOrCull())
        rect = manager.GetCurrentCamera()->GetPixelRect();
    else if (const ScreenManager* screen = GetScreenManagerPtr(); screen != nullptr)
        rect = Rectf(0.0f, 0.0f, float(screen->GetWidth()), float(screen->GetHeight()));
    rect = RoundRectToPixels(rect);
    // A camera's rectangle is the script's to set: kept inside int before it is converted.
    auto pixels = [](float v) { return v != v ? 0 : int(std::clamp(v, -1073741824.0f, 1073741824.0f)); };
    return GfxDisplayRect{pixels(rect.x), pixels(rect.y), pixels(rect.width), pixels(rect.height)};
}

void RenderTexture::ApplyRenderTargetSetup(const RenderTargetSetup& setup, RenderTexture* owner, uint32_t flags)
{
    if (!IsGfxDevice())
        return;
    ApplySetup(GetGfxDevice(), setup, setup.colorCount, owner, flags, nullptr);
}

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    // Hint measured by bench/RenderTextureBench.cpp (SetActiveSwitch).
    if (IsGfxDevice()) [[likely]]
    {
        GfxDevice& device = GetGfxDevice();
        // The common switch: level 0 of a created texture, through the setup it keeps.
        if (texture != nullptr && mipLevel <= 0 && texture->m_ColorSurface != nullptr && texture->m_DepthSurface != nullptr) [[likely]]
        {
            const RenderTargetSetup& kept = texture->KeptActivationSetup(device, cubeFace, depthSlice, flags);
            ApplySetup(device, kept, 1, texture, flags, texture->m_ActivationViewportKept ? &texture->m_ActivationViewport : nullptr);
            return true;
        }
        ActivateBuilt(device, texture, mipLevel, cubeFace, depthSlice, flags);
        return true;
    }
    return false;
}

// Kept out of SetActive, whose common switch then needs no frame for a whole setup.
// Hint measured by bench/RenderTextureBench.cpp (SetActiveSwitch).
[[gnu::noinline]] void RenderTexture::ActivateBuilt(GfxDevice& device, RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice,
                                                    uint32_t flags)
{
    RenderTargetSetup setup;
    // A texture that could not be created gave the back buffer, which flips nothing.
    RenderTexture* created = FillSetupForTexture(device, setup, texture, mipLevel, cubeFace, depthSlice, flags);
    ApplySetup(device, setup, 1, created, flags, nullptr);
}

bool RenderTexture::SetActiveMRT(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, RenderTexture* owner, int mipLevel,
                                 int cubeFace, int depthSlice, uint32_t flags)
{
    if (BadCount(count) || !IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    RenderTargetSetup setup;
    FillRenderTargetSetup(device, setup, count, colors, depth, mipLevel, cubeFace, depthSlice, flags);
    ApplySetup(device, setup, count, owner, flags, nullptr);
    return true;
}

RenderTexture* RenderTexture::GetActive(int index)
{
    if (index < 0 || index >= kMaxSupportedRenderTargets || !IsGfxDevice())
        return nullptr;
    const GfxDevice& device = GetGfxDevice();
    const RenderSurfaceBase* surface = index < device.GetActiveRenderTargetCount() ? device.GetActiveRenderColorSurface(index) : nullptr;
    if (surface == nullptr)
        surface = device.GetActiveRenderDepthSurface();
    if (surface == nullptr || surface->isBackBuffer)
        return nullptr;
    return FindBySurface(surface);
}

void RenderTexture::SetBackBufferActive()
{
    SetActive(nullptr, 0, -1, 0, 0);
}

RenderSurfaceBase* GetRealRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return nullptr;
    if (surface->isClientSurface != 0)
        return static_cast<ClientRenderSurface*>(surface)->realSurface;
    return surface;
}
