/*
 * Copies what the current target holds into pooled render textures and binds them for later
 * passes. There are two paths: GrabNow takes a texture, fills it and binds it at once, while
 * PrepareGrabTexture only takes it and records surface and rectangle in a GrabSet, leaving the
 * copy to BindPrepared when the pass is bound. Both get their textures from GetGrabTexture, which
 * keeps them in one list for the frame until ReleaseFrameTextures or ResetFrame empties it. Grab
 * set entries point at those textures without owning them, so a set must not be bound after the
 * list has been released.
 */
#include "Runtime/Shaders/GrabPass.h"
#include <cmath>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxRenderTargetInterface.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/RunBeforeMain.h"

namespace
{
// A named grab of the frame, keyed by the interned name's ID. The texture is on loan from the
// pool.
struct NamedGrab
{
    int32_t name;
    RenderTexture* texture;
};

// The frame's grab textures: the default one and the named ones in order of first use.
struct FrameGrabs
{
    RenderTexture* defaultTexture = nullptr;
    dynamic_array<NamedGrab> named{kMemDynamicArray};
};

// The list is built at the first call, not during static initialisation.
FrameGrabs& GetFrameGrabs()
{
    static FrameGrabs grabs;
    return grabs;
}

void ReleaseToPool(RenderTexture* texture)
{
    // Null is accepted, so callers can release a slot that was never filled. If the pool no longer
    // exists, the pointer is simply dropped.
    if (texture == nullptr)
        return;
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTempBuffer(texture);
}

// Gives null when there is no pool or the pool has no texture to offer; callers must check.
RenderTexture* TakeFromPool(RenderTextureDescriptor desc)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    RenderTexture* texture = pool != nullptr ? pool->GetTempBufferFromDesc(desc) : nullptr;
    if (texture != nullptr)
        texture->SetName("GrabPass Temp");
    return texture;
}

// The rectangle rounded to whole pixels, as integers.
void PixelRect(const Rectf& rect, int& x, int& y, int& width, int& height)
{
    const Rectf rounded = RoundRectToPixels(rect);
    x = int(rounded.x);
    y = int(rounded.y);
    width = int(rounded.width);
    height = int(rounded.height);
}

// With more than one sample the resolve surface stands for the texture, otherwise its colour
// surface.
RenderSurfaceBase* GrabSurface(const RenderTexture& texture)
{
    return texture.GetAntiAliasing() > 1 ? texture.GetResolveSurface() : texture.GetColorSurface();
}

// Grab passes bind through these hooks of the passes, installed before main.
const RunBeforeMain s_PassHookInstaller([] {
    Tessik::PassHooks& hooks = Tessik::GetPassHooks();
    hooks.grabNow = &GrabPass::GrabNow;
    hooks.bindPreparedGrab = &GrabPass::BindPrepared;
});
}

GrabTextureEntry* GrabSet::Find(FastPropertyName name) const
{
    auto it = m_Entries.find(name.index);
    return it != m_Entries.end() ? it->second : nullptr;
}

void GrabSet::Add(FastPropertyName name, GrabTextureEntry* entry)
{
    // Indexing creates a null slot for a new name, so nothing is deleted then. An entry being
    // replaced is freed, but adding the same pointer again must not free it, hence the second
    // test.
    GrabTextureEntry*& slot = m_Entries[name.index];
    if (slot != nullptr && slot != entry)
        ZELKO_DELETE(slot, m_Label);
    slot = entry;
}

void GrabSet::Clear()
{
    // Entries are freed with the label they were allocated with. The textures they refer to are
    // left alone, and the set can be filled again.
    for (auto& [name, entry] : m_Entries)
        ZELKO_DELETE(entry, m_Label);
    m_Entries.clear();
}

namespace GrabPass
{
FastPropertyName GetDefaultGrabTextureName()
{
    // Interned at the first call and cached, so later calls skip the name lookup.
    static const FastPropertyName name(FastPropertyName::Make("_GrabTexture"));
    return name;
}

FastPropertyName ResolveGrabName(FastPropertyName passName)
{
    // A pass without a name and one that names "_GrabTexture" itself end up with the same ID, so
    // both are treated as default grabs.
    return passName.index == -1 ? GetDefaultGrabTextureName() : passName;
}

RenderTextureDescriptor MakeGrabTextureDesc(const Camera& camera)
{
    RenderTextureDescriptor desc;
    desc.flags = kRTFlagAutoGenerateMips | kRTFlagVerticalFlip;
    bool srgb = false;
    // Size, slices, format and dimension follow the active texture, so that the grab matches what
    // is copied into it.
    if (const RenderTexture* active = RenderTexture::GetActive(0))
    {
        desc.width = active->GetWidth();
        desc.height = active->GetHeight();
        desc.volumeDepth = active->GetVolumeDepth();
        desc.colorFormat = active->GetColorFormat();
        desc.dimension = int32_t(active->GetDimension());
        srgb = active->GetSRGB() && GraphicsCaps::Instance().hasSRGBReadWrite;
    }
    else
    {
        int x = 0, y = 0;
        // Only the size is used here; GetGrabTexture works out the position again for the copy.
        PixelRect(camera.GetScreenViewportRect(), x, y, desc.width, desc.height);
        // Cameras render without HDR and sRGB writes to the back buffer here: neither flag
        // exists on a camera yet, so the back buffer's format is the plain default.
        desc.colorFormat = ChooseDefaultRenderTextureFormat(false);
    }
    desc.antiAliasing = 1;
    desc.depthFormat = 0;
    if (srgb)
    {
        // The sRGB flag below is left out when the format is the default HDR one.
        desc.flags |= kRTFlagUseDynamicScale;
        if (desc.colorFormat != GetGfxRenderTargetInterface().GetDefaultHDRRenderTextureFormat())
            desc.flags |= kRTFlagSRGB;
    }
    return desc;
}

RenderTexture* GetGrabTexture(const Camera& camera, FastPropertyName name, bool isDefault, bool grabNow, bool& reused)
{
    const RenderTextureDescriptor desc = MakeGrabTextureDesc(camera);
    int x = 0, y = 0, width = desc.width, height = desc.height;
    // An active render texture is grabbed whole from (0, 0); otherwise the region is the camera's
    // viewport within the screen.
    if (RenderTexture::GetActive(0) == nullptr)
        PixelRect(camera.GetScreenViewportRect(), x, y, width, height);
    reused = false;
    FrameGrabs& grabs = GetFrameGrabs();
    RenderTexture* texture = nullptr;
    if (isDefault)
    {
        // The previous default texture goes back first, so the pool is free to hand it out again.
        // If taking one fails, the slot is left null.
        ReleaseToPool(grabs.defaultTexture);
        grabs.defaultTexture = texture = TakeFromPool(desc);
    }
    else
    {
        for (const NamedGrab& grab : grabs.named)
            if (grab.name == name.index && grab.texture != nullptr)
            {
                // The texture is handed back as first created, even if the target's size or format
                // has changed since.
                texture = grab.texture;
                reused = true;
                break;
            }
        if (texture == nullptr)
        {
            texture = TakeFromPool(desc);
            // A failed take is not recorded, so the next pass of that name tries again.
            if (texture != nullptr)
                grabs.named.push_back(NamedGrab{name.index, texture});
        }
    }
    // A reused texture already exists and may hold its grab, so it is neither created nor copied
    // into again.
    if (texture != nullptr && !reused)
    {
        texture->Create(0);
        texture->CorrectTexelSizeY(false);
        // When preparing, the copy is put off, because the target does not yet hold what the pass
        // should see.
        if (grabNow)
            texture->GrabPixels(x, y, width, height);
        texture->SetFilterMode(1);
    }
    return texture;
}

void GrabNow(FastPropertyName grabName, ShaderContext& context)
{
    const Camera* camera = GetRenderManager().GetCurrentCamera();
    if (camera == nullptr)
        return;
    const FastPropertyName name = ResolveGrabName(grabName);
    bool reused = false;
    RenderTexture* texture = GetGrabTexture(*camera, name, name == GetDefaultGrabTextureName(), true, reused);
    // Bound on each call, also when a named texture was reused and no copy took place. Scale 1 and
    // offset 0 map the texture unchanged.
    if (texture != nullptr)
        context.m_Properties.SetTextureWithScaleOffset(TexturePropertyName(name), texture, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

bool PrepareGrabTexture(GrabSet& set, const Tessik::Pass& pass, const Camera& camera)
{
    const FastPropertyName name = ResolveGrabName(pass.GetGrabTextureName());
    // Later passes of the same name share the first one's entry; nothing is taken or bound again.
    if (set.Find(name) != nullptr)
        return true;
    const bool isDefault = name == GetDefaultGrabTextureName();
    bool reused = false;
    RenderTexture* texture = GetGrabTexture(camera, name, isDefault, false, reused);
    // On failure a texture already taken stays in the frame's list and goes back to the pool with
    // the others.
    if (texture == nullptr || GrabSurface(*texture) == nullptr)
        return false;
    // Allocated with the set's own label, because the set frees its entries with that label.
    GrabTextureEntry* entry = ZELKO_NEW_ALIGNED(GrabTextureEntry, set.GetLabel(), 16)(set.GetLabel());
    entry->surface = GrabSurface(*texture);
    PixelRect(camera.GetPixelRect(), entry->x, entry->y, entry->width, entry->height);
    // The camera's pixel rectangle may reach beyond the texture, so it is cut down to fit before
    // the copy uses it.
    RenderTexture::ClampRectToRenderTexture(*texture, entry->x, entry->y, entry->width, entry->height);
    entry->sheet.SetTextureWithScaleOffset(TexturePropertyName(name), texture, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    // A new named grab starts at 0 and a reused one at 2. A default grab starts at 1, since
    // GetGrabTexture never reports it as reused.
    entry->flags = uint8_t((isDefault ? GrabTextureEntry::kFlagDefaultName : 0) | (reused ? GrabTextureEntry::kFlagFilled : 0));
    entry->desc = texture->GetDescriptor();
    set.Add(name, entry);
    GetGlobalShaderContext().m_Properties.CopyTextureFrom(entry->sheet, TexturePropertyName(name));
    return true;
}

void BindPrepared(FastPropertyName grabName, ShaderContext& context, GrabSet& set)
{
    const FastPropertyName name = ResolveGrabName(grabName);
    GrabTextureEntry* entry = set.Find(name);
    // A name that was not prepared in this set leaves the context's binding as it is.
    if (entry == nullptr)
        return;
    // The default texture is refilled at every bind; a named one once per set.
    if ((entry->flags & 3) != GrabTextureEntry::kFlagFilled)
    {
        // A named entry goes from 0 to 2 at its first bind and is not copied again. A default
        // entry goes from 1 to 3, which still differs from 2, so each bind copies the target anew.
        RenderTexture::GrabIntoRenderTexture(entry->surface, nullptr, entry->x, entry->y, entry->width, entry->height);
        entry->flags |= GrabTextureEntry::kFlagFilled;
    }
    context.m_Properties.CopyTextureFrom(entry->sheet, TexturePropertyName(name));
}

void ReleaseFrameTextures()
{
    FrameGrabs& grabs = GetFrameGrabs();
    ReleaseToPool(grabs.defaultTexture);
    // Cleared after the release, so that a second call or the next default grab does not give the
    // same texture back twice.
    grabs.defaultTexture = nullptr;
    for (const NamedGrab& grab : grabs.named)
        ReleaseToPool(grab.texture);
    grabs.named.clear_dealloc();
}

void ResetFrame()
{
    FrameGrabs& grabs = GetFrameGrabs();
    // Only the pointers are dropped; releasing them would hand the pool textures it no longer
    // keeps.
    grabs.defaultTexture = nullptr;
    grabs.named.clear_dealloc();
}
}
