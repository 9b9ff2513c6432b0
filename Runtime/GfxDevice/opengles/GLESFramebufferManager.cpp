/*
 * Turns render target setups into GL framebuffers for one context, caches them by the GL objects
 * they attach, and delays binding until it is needed. SetRenderTargets records a request and finds
 * or creates its framebuffer; ApplyPendingSetup later makes it current and acts on its load
 * actions. Load actions therefore belong to the requested setup and store actions to the current
 * one, which is invalidated when it is left. Setups hold plain surface pointers, so a dying
 * surface has to pass through DestroySurface or ForgetSurface. Resync brings the state back in
 * line with GL and works off queued deletions.
 */
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/opengles/GLESContextTable.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// Unchecked downcast: surfaces handed to this manager have to be RenderSurfaceGLES objects. Null
// stays null.
const RenderSurfaceGLES* AsGLES(const RenderSurfaceBase* surface)
{
    return static_cast<const RenderSurfaceGLES*>(surface);
}

bool HasStorage(const RenderSurfaceBase* surface)
{
    return surface != nullptr && !IsSurfaceWithoutStorage(surface);
}

bool SurfaceHasStencil(const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return false;
    // A back buffer surface counts as having stencil whatever its format says, since ResetSurface
    // leaves that format at 0.
    return surface->isBackBuffer != 0 || IsGraphicsFormatStencil(AsGLES(surface)->graphicsFormat);
}

// Wipes the whole object, base part included, so it suits only the manager's own default surfaces.
// Dimension 2 selects the plain 2D branch of AttachTexture.
void ResetSurface(RenderSurfaceGLES& surface, bool isColor)
{
    memset(static_cast<void*>(&surface), 0, sizeof(surface));
    surface.samples = 1;
    surface.dimension = 2;
    surface.isColor = isColor ? 1 : 0;
    surface.isBackBuffer = 1;
}

void CopySurface(RenderSurfaceGLES& destination, const RenderSurfaceBase* source, bool isColor)
{
    // The record keeps its own reference count pointer: the shell owns the surfaces it passes.
    ResetSurface(destination, isColor);
    if (source == nullptr)
        return;
    // Copies the base part only, which also overwrites isBackBuffer; both callers that pass
    // surfaces set that flag to 1 again afterwards.
    static_cast<RenderSurfaceBase&>(destination) = *source;
    const RenderSurfaceGLES* gles = AsGLES(source);
    destination.renderbuffer = gles->renderbuffer;
    destination.graphicsFormat = gles->graphicsFormat;
    destination.stencilRenderbuffer = gles->stencilRenderbuffer;
    destination.isColor = isColor ? 1 : 0;
}
}

// ---- Keys ----

GLESFramebufferKey GLESFramebufferKey::FromSetup(const RenderTargetSetup& setup)
{
    GLESFramebufferKey key;
    // A lone color surface without storage counts as no color, so a depth-only setup gets the same
    // key with or without it. Among several colors such a surface keeps its slot.
    const bool placeholderOnly = setup.colorCount == 1 && IsSurfaceWithoutStorage(setup.color[0]);
    key.colorCount = placeholderOnly ? 0 : uint32_t(std::clamp(setup.colorCount, 0, kMaxSupportedRenderTargets));
    for (uint32_t i = 0; i < key.colorCount; ++i)
    {
        if (setup.color[i] == nullptr)
            continue;
        key.colorTextures[i] = setup.color[i]->textureID;
        key.colorRenderbuffers[i] = AsGLES(setup.color[i])->renderbuffer;
    }
    // A depth surface without storage is treated as absent; its names are then neither stored nor
    // compared.
    key.hasDepth = HasStorage(setup.depth);
    if (key.hasDepth)
    {
        key.depthTexture = setup.depth->textureID;
        key.depthRenderbuffer = AsGLES(setup.depth)->renderbuffer;
        key.stencilRenderbuffer = AsGLES(setup.depth)->stencilRenderbuffer;
    }
    key.mipLevel = setup.mipLevel;
    key.slice = setup.depthSlice;
    key.face = setup.cubemapFace;
    return key;
}

// Strict ordering for the cache map. It looks at the same fields as operator==: color slots below
// colorCount, and depth names only when hasDepth is set, so unused slots cannot split equal setups
// into two entries.
bool GLESFramebufferKey::operator<(const GLESFramebufferKey& o) const
{
    if (colorCount != o.colorCount)
        return colorCount < o.colorCount;
    for (uint32_t i = 0; i < colorCount; ++i)
    {
        if (colorTextures[i] != o.colorTextures[i])
            return colorTextures[i] < o.colorTextures[i];
        if (colorRenderbuffers[i] != o.colorRenderbuffers[i])
            return colorRenderbuffers[i] < o.colorRenderbuffers[i];
    }
    if (hasDepth != o.hasDepth)
        return hasDepth < o.hasDepth;
    if (hasDepth)
    {
        if (depthRenderbuffer != o.depthRenderbuffer)
            return depthRenderbuffer < o.depthRenderbuffer;
        if (depthTexture != o.depthTexture)
            return depthTexture < o.depthTexture;
        if (stencilRenderbuffer != o.stencilRenderbuffer)
            return stencilRenderbuffer < o.stencilRenderbuffer;
    }
    // Compared as unsigned, so a negative level sorts after the non-negative ones.
    if (uint32_t(mipLevel) != uint32_t(o.mipLevel))
        return uint32_t(mipLevel) < uint32_t(o.mipLevel);
    if (slice != o.slice)
        return slice < o.slice;
    return face < o.face;
}

bool GLESFramebufferKey::operator==(const GLESFramebufferKey& o) const
{
    if (colorCount != o.colorCount || hasDepth != o.hasDepth || mipLevel != o.mipLevel || slice != o.slice || face != o.face)
        return false;
    for (uint32_t i = 0; i < colorCount; ++i)
        if (colorTextures[i] != o.colorTextures[i] || colorRenderbuffers[i] != o.colorRenderbuffers[i])
            return false;
    return !hasDepth ||
           (depthRenderbuffer == o.depthRenderbuffer && depthTexture == o.depthTexture && stencilRenderbuffer == o.stencilRenderbuffer);
}

// A zero argument means "do not test this kind". Without the zero checks, the empty slots of
// nearly any key would match. Uses(0, 12, 12) finds renderbuffer 12 as color, depth or stencil.
bool GLESFramebufferKey::Uses(uint32_t textureID, uint32_t renderbuffer, uint32_t stencil) const
{
    for (uint32_t i = 0; i < colorCount; ++i)
        if ((textureID != 0 && colorTextures[i] == textureID) || (renderbuffer != 0 && colorRenderbuffers[i] == renderbuffer))
            return true;
    if (!hasDepth)
        return false;
    return (textureID != 0 && depthTexture == textureID) || (renderbuffer != 0 && depthRenderbuffer == renderbuffer) ||
           (stencil != 0 && stencilRenderbuffer == stencil);
}

// ---- The manager ----

GLESFramebufferManager::GLESFramebufferManager(GLESApiLayer& api, GLESContextState& context)
    : m_Api(api), m_Context(context), m_CurrentFramebuffer(kGLESNoContextBoundName), m_CurrentValid(false),
      m_RequestedFramebuffer(kGLESNoContextBoundName), m_RequestedValid(false), m_Dirty(true),
      m_DefaultFramebuffer(kGLESNoContextBoundName), m_Scratch(kGLESNoContextBoundName)
{
    ResetSurface(m_DefaultColor, true);
    ResetSurface(m_DefaultDepth, false);
    // The setup points at m_DefaultColor and m_DefaultDepth inside this object, and the copies in
    // m_Current and m_Requested do too, so the manager has to stay at one address.
    RebuildBackBufferSetup();
    m_Current = m_BackBuffer;
    m_Requested = m_BackBuffer;
    // The loop runs one past the colors: index kMaxSupportedRenderTargets is the depth slot of
    // both action arrays.
    for (int i = 0; i <= kMaxSupportedRenderTargets; ++i)
        m_LoadActions[i] = m_StoreActions[i] = 0;
}

GLESFramebufferManager::~GLESFramebufferManager() = default;

// The rest stays zero: mip level 0, slice 0 and action values of 0. Face -1 means none chosen,
// which AttachTexture clamps to face 0 for a cube map.
RenderTargetSetup GLESFramebufferManager::MakeSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderTargetSetup setup = {};
    setup.color[0] = color;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = depth;
    setup.cubemapFace = -1;
    return setup;
}

void GLESFramebufferManager::RebuildBackBufferSetup()
{
    m_BackBuffer = MakeSetup(&m_DefaultColor, &m_DefaultDepth);
}

void GLESFramebufferManager::SetUpDefault(GLESContextBoundName framebuffer)
{
    ResetSurface(m_DefaultColor, true);
    ResetSurface(m_DefaultDepth, false);
    RebuildBackBufferSetup();
    // Needs the rebuilt setup, since the key is derived from it. From here a lookup of
    // m_BackBuffer returns the given framebuffer instead of creating one.
    RegisterFramebuffer(m_BackBuffer, framebuffer);
    m_DefaultFramebuffer = framebuffer;
}

void GLESFramebufferManager::SetUpDefaultFromSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth,
                                                      GLESContextBoundName framebuffer)
{
    CopySurface(m_DefaultColor, color, true);
    CopySurface(m_DefaultDepth, depth, false);
    m_DefaultColor.isBackBuffer = m_DefaultDepth.isBackBuffer = 1;
    RebuildBackBufferSetup();
    RegisterFramebuffer(m_BackBuffer, framebuffer);
    m_DefaultFramebuffer = framebuffer;
}

// A null argument leaves that side as it was. Unlike the two functions above, no framebuffer is
// passed in: the default becomes the cached one for these surfaces, or a new one on a miss.
void GLESFramebufferManager::SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    if (color != nullptr)
        CopySurface(m_DefaultColor, color, true);
    if (depth != nullptr)
        CopySurface(m_DefaultDepth, depth, false);
    m_DefaultColor.isBackBuffer = m_DefaultDepth.isBackBuffer = 1;
    RebuildBackBufferSetup();
    m_DefaultFramebuffer = GetFramebuffer(m_BackBuffer);
}

void GLESFramebufferManager::RegisterFramebuffer(const RenderTargetSetup& setup, GLESContextBoundName framebuffer)
{
    // Replaces an existing entry for the same key; the framebuffer it named is not deleted.
    m_Cache[GLESFramebufferKey::FromSetup(setup)] = framebuffer;
}

void GLESFramebufferManager::ForgetFramebuffer(GLESContextBoundName framebuffer)
{
    // Walks the whole map because several keys can name the same framebuffer. Only the entries go,
    // the GL object stays.
    for (auto it = m_Cache.begin(); it != m_Cache.end();)
        it = it->second == framebuffer ? m_Cache.erase(it) : std::next(it);
}

GLESContextBoundName GLESFramebufferManager::GetFramebuffer(const RenderTargetSetup& setup)
{
    return GetFramebuffer(setup, GLESFramebufferKey::FromSetup(setup));
}

// The key has to be the one FromSetup builds for this setup, as it is stored unchecked. A miss
// costs GL calls, but the framebuffer bound before is bound again afterwards.
GLESContextBoundName GLESFramebufferManager::GetFramebuffer(const RenderTargetSetup& setup, const GLESFramebufferKey& key)
{
    auto found = m_Cache.find(key);
    if (found != m_Cache.end())
        return found->second;
    const GLESContextBoundName framebuffer = CreateFramebuffer(setup);
    m_Cache.emplace(key, framebuffer);
    return framebuffer;
}

GLESContextBoundName GLESFramebufferManager::GetFramebufferForColor(RenderSurfaceBase* surface, int mipLevel)
{
    RenderTargetSetup setup = MakeSetup(surface, nullptr);
    setup.mipLevel = mipLevel;
    return GetFramebuffer(setup);
}

GLESContextBoundName GLESFramebufferManager::GetFramebufferForDepth(RenderSurfaceBase* surface)
{
    return GetFramebuffer(MakeSetup(nullptr, surface));
}

// Builds the framebuffer while it is bound, then restores the earlier binding, so a cache miss
// does not disturb the current target. Attachments and draw buffers are stored in the GL object,
// which is why a cache hit needs nothing more than a bind.
GLESContextBoundName GLESFramebufferManager::CreateFramebuffer(const RenderTargetSetup& setup)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const GLenum target = caps.gles.attachFramebufferTarget != 0 ? caps.gles.attachFramebufferTarget : GL_FRAMEBUFFER;
    const GLESContextBoundName framebuffer = m_Api.GenerateFramebuffer();
    const GLESContextBoundName previous = m_Api.GetBoundFramebuffer(0);
    m_Api.BindFramebuffer(0, framebuffer);

    const GLESFramebufferKey key = GLESFramebufferKey::FromSetup(setup);
    bool multiview = false;
    GLenum drawBuffers[kMaxSupportedRenderTargets];
    for (uint32_t i = 0; i < key.colorCount; ++i)
    {
        const RenderSurfaceBase* surface = setup.color[i];
        // An empty slot keeps its place, so shader outputs stay matched to their targets: surface,
        // null, surface gives attachment 0, GL_NONE, attachment 2.
        drawBuffers[i] = GL_NONE;
        if (!HasStorage(surface))
            continue;
        drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
        const TextureRecordGLES* record = surface->textureID != 0 ? GetTextureRecordGLES(surface->textureID) : nullptr;
        if (record != nullptr && record->name != 0 && AsGLES(surface)->graphicsFormat != 0)
        {
            const bool surfaceMultiview = (surface->flags & kSurfaceMultiview) != 0;
            AttachTexture(setup, *surface, GL_COLOR_ATTACHMENT0 + i, *record, surfaceMultiview);
            // One multiview color makes the depth attachment multiview too, because GL requires
            // all attachments of a framebuffer to have the same number of views.
            multiview = multiview || surfaceMultiview;
        }
        else
            m_Api.gl.glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER, AsGLES(surface)->renderbuffer);
    }
    if (key.hasDepth)
    {
        const RenderSurfaceGLES* depth = AsGLES(setup.depth);
        const bool hasStencil = IsGraphicsFormatStencil(depth->graphicsFormat);
        const TextureRecordGLES* record = depth->textureID != 0 ? GetTextureRecordGLES(depth->textureID) : nullptr;
        if (record != nullptr && record->name != 0)
        {
            AttachTexture(setup, *depth, GL_DEPTH_ATTACHMENT, *record, multiview);
            // Three cases: detach stencil when the format has none or depth-stencil textures are
            // missing, use the separate stencil renderbuffer if there is one, else attach the
            // depth texture to the stencil point as well.
            if (!hasStencil || !caps.hasDepthStencilTextures)
                m_Api.gl.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
            else if (depth->stencilRenderbuffer != 0)
                m_Api.gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth->stencilRenderbuffer);
            else
                AttachTexture(setup, *depth, GL_STENCIL_ATTACHMENT, *record, multiview);
        }
        else
        {
            m_Api.gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
            // With depth renderbuffer 7 and a stencil format, stencil renderbuffer 9 is used if
            // given; with 0 there, 7 is taken as packed and attached twice. Without a stencil
            // format, 0 detaches.
            const GLuint stencil = !hasStencil ? 0 : depth->stencilRenderbuffer != 0 ? depth->stencilRenderbuffer : depth->renderbuffer;
            m_Api.gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
        }
    }
    if (caps.gles.hasDrawBuffers)
    {
        if (key.colorCount > 0)
            m_Api.SetDrawBuffers(int(key.colorCount), drawBuffers);
        else
        {
            // With no color attachments, color output is switched off explicitly.
            const GLenum none = GL_NONE;
            m_Api.SetDrawBuffers(1, &none);
        }
    }
    m_Api.BindFramebuffer(0, previous);
    return framebuffer;
}

// Works on the framebuffer bound at the time and picks the GL call from the surface's dimension,
// the slice and the multisampling abilities. A depthSlice of -1 asks for all layers or faces at
// once.
void GLESFramebufferManager::AttachTexture(const RenderTargetSetup& setup, const RenderSurfaceBase& surface, GLenum attachment,
                                           const TextureRecordGLES& record, bool multiview)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const GLenum target = caps.gles.attachFramebufferTarget != 0 ? caps.gles.attachFramebufferTarget : GL_FRAMEBUFFER;
    int level = setup.mipLevel;
    if (level != 0 && !caps.gles.hasRenderToMipmap)
    {
        WarningString("Warning: Rendering to mipmap levels other than zero is not supported on this device");
        level = 0;
    }
    // Keeps the level inside the texture's chain: level 6 of a texture with 4 mips becomes 3. With
    // a mip count of 0 the result is 0, not -1.
    if (level >= int(record.mipCount))
        level = std::max(0, int(record.mipCount) - 1);
    const GLuint name = record.name;
    switch (surface.dimension)
    {
        case 4:
            // A whole cube needs the layered call. Otherwise one face is attached, and the clamp
            // turns the unset face -1 into 0, the positive X face.
            if (setup.depthSlice == -1 && m_Api.gl.glFramebufferTexture != nullptr)
                m_Api.gl.glFramebufferTexture(target, attachment, name, level);
            else
                m_Api.gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(std::clamp(setup.cubemapFace, 0, 5)),
                                                name, level);
            return;
        case 3:
        case 5:
        case 6:
        {
            if (surface.dimension == 5 && setup.depthSlice == -1 && multiview && caps.gles.hasMultiview)
            {
                const GLsizei layers = GLsizei(std::max(1u, surface.depth));
                if (surface.samples > 1 && caps.hasMultisampleMultiview && m_Api.gl.glFramebufferTextureMultisampleMultiviewOVR != nullptr)
                    m_Api.gl.glFramebufferTextureMultisampleMultiviewOVR(GL_DRAW_FRAMEBUFFER, attachment, name, level, GLsizei(surface.samples), 0,
                                                                         layers);
                else
                    m_Api.gl.glFramebufferTextureMultiviewOVR(GL_DRAW_FRAMEBUFFER, attachment, name, level, 0, layers);
                if (attachment == GL_STENCIL_ATTACHMENT)
                    m_Api.gl.glFramebufferTextureMultiviewOVR(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, name, level, 0, layers);
                return;
            }
            int slice = setup.depthSlice;
            // Without the layered call, a request for all slices falls back to slice 0.
            if (slice == -1)
            {
                if (m_Api.gl.glFramebufferTexture != nullptr)
                {
                    m_Api.gl.glFramebufferTexture(target, attachment, name, level);
                    return;
                }
                slice = 0;
            }
            m_Api.gl.glFramebufferTextureLayer(target, attachment, name, level, slice);
            return;
        }
        default:
            // Multisample textures have no mip chain, so the level is fixed at 0. The next branch
            // instead takes an ordinary texture and lets the driver resolve the samples into it.
            if ((surface.flags & kSurfaceMultisampledTexture) != 0 || record.target == GL_TEXTURE_2D_MULTISAMPLE)
                m_Api.gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D_MULTISAMPLE, name, 0);
            else if (surface.samples > 1 && caps.hasMultisampleAutoResolve && m_Api.gl.glFramebufferTexture2DMultisample != nullptr)
                m_Api.gl.glFramebufferTexture2DMultisample(target, attachment, GL_TEXTURE_2D, name, level, GLsizei(surface.samples));
            else
                m_Api.gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, name, level);
            return;
    }
}

void GLESFramebufferManager::SetRenderTargets(const RenderTargetSetup& setup)
{
    SetRenderTargets(setup, GLESFramebufferKey::FromSetup(setup));
}

// Records the request without binding it. The setup being left is handled first, while m_Current
// and m_StoreActions still describe the bound framebuffer. The key has to match the setup.
void GLESFramebufferManager::SetRenderTargets(const RenderTargetSetup& setup, const GLESFramebufferKey& key)
{
    // What the setup being left marked as not to be stored is invalidated before it goes.
    bool marks[kMaxSupportedRenderTargets] = {};
    bool any = false;
    // The assignment stands left of the || so that each mark is written; with "any" first,
    // short-circuiting would skip the marks after the first hit.
    for (int i = 0; i < m_Current.colorCount && i < kMaxSupportedRenderTargets; ++i)
        any = (marks[i] = m_StoreActions[i] == kGfxStoreActionDontCare) || any;
    const bool depth = m_StoreActions[kMaxSupportedRenderTargets] == kGfxStoreActionDontCare && m_Current.depth != nullptr;
    // An invalid current setup may point at a destroyed surface, which Invalidate would read.
    if ((any || depth) && m_CurrentValid)
        Invalidate(marks, depth);

    m_Requested = setup;
    m_RequestedValid = true;
    m_Dirty = true;
    // Viewport and scissor start as the full size of the first color surface, else of the depth
    // surface, else 0 by 0. A caller's own viewport therefore has to be set after the targets.
    const RenderSurfaceBase* sized = setup.color[0] != nullptr ? setup.color[0] : setup.depth;
    const int width = sized != nullptr ? int(sized->width) : 0;
    const int height = sized != nullptr ? int(sized->height) : 0;
    m_RequestedViewport = GfxDisplayRect{0, 0, width, height};
    m_RequestedScissor = m_RequestedViewport;
    m_RequestedFramebuffer = GetFramebuffer(setup, key);
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_LoadActions[i] = i < setup.colorCount ? setup.colorLoadAction[i] : 0;
    m_LoadActions[kMaxSupportedRenderTargets] = setup.depthLoadAction;
    // Generated once, for the first multisampled color target with more than one layer, and kept
    // until DestroySurface deletes it.
    if (setup.color[0] != nullptr && setup.color[0]->depth > 1 && setup.color[0]->samples > 1 && m_Scratch.name == 0)
        m_Scratch = m_Api.GenerateFramebuffer();
}

// Makes the request current, then drops old contents its load actions do not need. clearFollows
// says the caller is about to clear everything, which makes a discard by clearing pointless.
void GLESFramebufferManager::ApplyPendingSetup(bool clearFollows)
{
    bool marks[kMaxSupportedRenderTargets] = {};
    // Stays true when there are no colors, so a depth-only setup can still be discarded by
    // clearing.
    bool allColorsDontCare = true;
    bool anyColor = false;
    for (int i = 0; i < m_Requested.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        marks[i] = m_LoadActions[i] == kGfxLoadActionClear;
        allColorsDontCare = allColorsDontCare && marks[i];
        anyColor = anyColor || marks[i];
    }
    const bool depthDontCare = m_LoadActions[kMaxSupportedRenderTargets] == kGfxLoadActionClear && m_Requested.depth != nullptr;
    Activate(kRequested);
    // Read from m_Current, which is the new setup only after Activate. These values apply when
    // this setup is left.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_StoreActions[i] = i < m_Current.colorCount ? m_Current.colorStoreAction[i] : 0;
    m_StoreActions[kMaxSupportedRenderTargets] = m_Current.depthStoreAction;

    // Surfaces queued earlier are handled before those of the new setup are added; the new ones
    // have yet to be drawn to.
    GenerateMipsForPendingSurfaces();
    for (int i = 0; i < m_Current.colorCount && i < kMaxSupportedRenderTargets; ++i)
        if (m_Current.color[i] != nullptr && (m_Current.color[i]->flags & (kSurfaceHasMips | kSurfaceAutoMips)) == (kSurfaceHasMips | kSurfaceAutoMips))
            AddPendingMipSurface(m_Current.color[i]);

    const GraphicsCapsGLES& gles = GraphicsCaps::Instance().gles;
    if (anyColor || depthDontCare)
    {
        // Invalidation is preferred. A clear stands in for it only if each color may go, because
        // clearing would also wipe a color whose contents have to be loaded; with mixed colors,
        // Invalidate is called with the marked ones.
        if (gles.discardWithInvalidate)
            Invalidate(marks, depthDontCare);
        else if (gles.discardWithClear && !clearFollows && allColorsDontCare)
        {
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            const bool color = marks[0] && HasStorage(m_Current.color[0]);
            const bool depth = depthDontCare && HasStorage(m_Current.depth);
            ClearGLES(m_Api, color, depth, depth && SurfaceHasStencil(m_Current.depth), black, 0, 1.0f);
        }
        else if (gles.discardWithClear && !clearFollows)
            Invalidate(marks, depthDontCare);
    }
    m_Dirty = false;
}

// Applies a pending setup first, since the clear has to hit the requested targets. Flags for
// surfaces without storage are dropped, and if nothing is left no GL clear is issued.
void GLESFramebufferManager::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    if (m_Dirty)
    {
        bool covers = false;
        // The answer is worked out only here because ApplyPendingSetup uses it solely for
        // discarding by clear.
        if (GraphicsCaps::Instance().gles.discardWithClear)
        {
            const RenderSurfaceBase* first = m_Requested.color[0];
            const bool fullViewport = first == nullptr || SameRect(m_RequestedViewport, GfxDisplayRect{0, 0, int(first->width), int(first->height)});
            const bool colorCovered = (clearFlags & kGfxClearColor) != 0 || IsSurfaceWithoutStorage(first) || first == nullptr;
            const RenderSurfaceBase* depthSurface = m_Requested.depth;
            // A depth-stencil surface counts as covered only if both parts are cleared. Clearing
            // color and depth alone leaves this false, so a discard by clear is not skipped.
            const bool depthCovered = !HasStorage(depthSurface) ||
                                      ((clearFlags & kGfxClearDepth) != 0 && (!SurfaceHasStencil(depthSurface) || (clearFlags & kGfxClearStencil) != 0));
            covers = fullViewport && colorCovered && depthCovered;
        }
        ApplyPending(covers);
    }
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    const bool clearColor = (clearFlags & kGfxClearColor) != 0 && HasStorage(m_Current.color[0]);
    const bool clearDepth = (clearFlags & kGfxClearDepth) != 0 && HasStorage(m_Current.depth);
    const bool clearStencil = (clearFlags & kGfxClearStencil) != 0 && HasStorage(m_Current.depth) && SurfaceHasStencil(m_Current.depth);
    if (clearColor || clearDepth || clearStencil)
        ClearGLES(m_Api, clearColor, clearDepth, clearStencil, rgba, stencil, depth);
}

// For a setup already applied, the store action is changed so that the next SetRenderTargets
// invalidates the surface. With a request still pending, only the surface's own load action
// changes.
void GLESFramebufferManager::DiscardContents(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    if (!m_Dirty)
    {
        for (int i = 0; i < m_Current.colorCount && i < kMaxSupportedRenderTargets; ++i)
            if (m_Current.color[i] == surface)
                m_StoreActions[i] = kGfxStoreActionDontCare;
        if (m_Current.depth == surface)
            m_StoreActions[kMaxSupportedRenderTargets] = kGfxStoreActionDontCare;
    }
    surface->loadAction = kGfxLoadActionClear;
}

void GLESFramebufferManager::SetViewport(const GfxDisplayRect& rect)
{
    m_RequestedViewport = rect;
    // While a request is pending the old framebuffer may still be bound, so the rectangle waits
    // for Activate.
    if (!m_Dirty)
        ApplyViewportAndScissor();
}

// Sends only rectangles that differ from the last ones sent. Viewport changes made in GL by other
// code go unnoticed until InvalidateState resets the applied values.
void GLESFramebufferManager::ApplyViewportAndScissor()
{
    if (!SameRect(m_AppliedViewport, m_RequestedViewport))
    {
        m_AppliedViewport = m_RequestedViewport;
        m_Api.gl.glViewport(m_AppliedViewport.x, m_AppliedViewport.y, m_AppliedViewport.width, m_AppliedViewport.height);
    }
    if (!SameRect(m_AppliedScissor, m_RequestedScissor))
    {
        m_AppliedScissor = m_RequestedScissor;
        m_Api.gl.glScissor(m_AppliedScissor.x, m_AppliedScissor.y, m_AppliedScissor.width, m_AppliedScissor.height);
    }
}

// Binds at once and marks the current setup valid, but leaves m_Dirty and the load and store
// actions to the caller. The back buffer is looked up anew; a request uses the framebuffer
// SetRenderTargets found.
void GLESFramebufferManager::Activate(Which which)
{
    if (which == kBackBuffer)
    {
        m_Current = m_BackBuffer;
        m_CurrentFramebuffer = GetFramebuffer(m_BackBuffer);
    }
    else
    {
        m_Current = m_Requested;
        m_CurrentFramebuffer = m_RequestedFramebuffer;
    }
    m_CurrentValid = true;
    m_Api.BindFramebuffer(0, m_CurrentFramebuffer);
    ApplyViewportAndScissor();
}

void GLESFramebufferManager::BeginFrame()
{
    SetRenderTargets(m_BackBuffer);
    // Has to follow SetRenderTargets, which fills the load actions from the setup. The override
    // lets the previous frame's contents be dropped.
    for (int i = 0; i < m_BackBuffer.colorCount; ++i)
        m_LoadActions[i] = kGfxLoadActionClear;
    m_LoadActions[kMaxSupportedRenderTargets] = kGfxLoadActionClear;
}

// For use when GL state may have changed behind the manager. The setup will be applied again, but
// with zeroed load actions, so what is already drawn into it is not discarded.
void GLESFramebufferManager::InvalidateState()
{
    m_Dirty = true;
    for (int i = 0; i <= kMaxSupportedRenderTargets; ++i)
        m_LoadActions[i] = 0;
    m_CurrentFramebuffer = m_Api.GetBoundFramebuffer(0);
    m_AppliedViewport = GfxDisplayRect();
    m_AppliedScissor = GfxDisplayRect();
}

// Tells GL that the marked contents of the current framebuffer are no longer needed. It is only a
// hint, so returning early on devices without it costs speed, not correctness.
void GLESFramebufferManager::Invalidate(const bool colorMarks[kMaxSupportedRenderTargets], bool depth)
{
    const GraphicsCapsGLES& gles = GraphicsCaps::Instance().gles;
    if (!gles.hasInvalidateFramebuffer)
        return;
    // GL names the parts of framebuffer 0 differently (GL_COLOR, GL_DEPTH, GL_STENCIL) and rejects
    // attachment points there.
    const bool system = m_CurrentFramebuffer.name == 0;
    // Room for the colors plus depth and stencil, which are added as a pair.
    GLenum attachments[kMaxSupportedRenderTargets + 2];
    GLsizei count = 0;
    for (int i = 0; i < m_Current.colorCount && i < kMaxSupportedRenderTargets; ++i)
        if (colorMarks[i])
            attachments[count++] = system ? GL_COLOR : GL_COLOR_ATTACHMENT0 + GLenum(i);
    if (system && depth)
        depth = m_Current.depth != nullptr && (m_Current.depth->isBackBuffer != 0 || IsGraphicsFormatDepth(AsGLES(m_Current.depth)->graphicsFormat));
    if (depth)
    {
        attachments[count++] = system ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        attachments[count++] = system ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
    }
    if (count == 0)
        return;
    if (m_Api.gl.glInvalidateFramebuffer != nullptr)
        m_Api.gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments);
}

void GLESFramebufferManager::DiscardDefault(bool onlyIfCurrent)
{
    if (!GraphicsCaps::Instance().gles.hasInvalidateFramebuffer)
        return;
    // Two names that differ as a whole still count as the same target when both are framebuffer 0.
    if (onlyIfCurrent && !(m_CurrentFramebuffer == m_DefaultFramebuffer) && !(m_CurrentFramebuffer.name == 0 && m_DefaultFramebuffer.name == 0))
        return;
    // No color is marked: only depth and stencil are given up, and the color image stays.
    const bool marks[kMaxSupportedRenderTargets] = {};
    Invalidate(marks, true);
}

// Compares surface addresses, not GL names: two surface objects on the same texture are different
// here.
bool GLESFramebufferManager::SetupUses(const RenderTargetSetup& setup, const RenderSurfaceBase& surface)
{
    for (int i = 0; i < setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
        if (setup.color[i] == &surface)
            return true;
    return setup.depth == &surface;
}

// Closes the gap: removing B from A, B, C leaves A, C, null and a count of 2, so C moves to slot
// 1.
void GLESFramebufferManager::RemoveFromSetup(RenderTargetSetup& setup, const RenderSurfaceBase& surface)
{
    int kept = 0;
    for (int i = 0; i < setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
        if (setup.color[i] != &surface)
            setup.color[kept++] = setup.color[i];
    for (int i = kept; i < kMaxSupportedRenderTargets; ++i)
        setup.color[i] = nullptr;
    setup.colorCount = kept;
    if (setup.depth == &surface)
        setup.depth = nullptr;
}

// Deletes each cached framebuffer that attaches a listed texture or renderbuffer. The default
// framebuffer is kept even if it matches, since it is the fallback for the others.
void GLESFramebufferManager::DeleteCachedFramebuffers(const std::vector<uint32_t>& textures, const std::vector<uint32_t>& renderbuffers)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const GLenum target = caps.gles.attachFramebufferTarget != 0 ? caps.gles.attachFramebufferTarget : GL_FRAMEBUFFER;
    GLESContextBoundName remembered = m_Api.GetBoundFramebuffer(0);
    for (auto entry = m_Cache.begin(); entry != m_Cache.end();)
    {
        bool uses = false;
        for (uint32_t texture : textures)
            uses = uses || entry->first.Uses(texture, 0, 0);
        // Passed twice because the list does not say whether a name serves as color, depth or
        // stencil.
        for (uint32_t renderbuffer : renderbuffers)
            uses = uses || entry->first.Uses(0, renderbuffer, renderbuffer);
        if (!uses || entry->second == m_DefaultFramebuffer)
        {
            ++entry;
            continue;
        }
        // Bound so its attachments can be taken off before it is deleted; binding texture or
        // renderbuffer 0 to a point detaches what is there.
        m_Api.BindFramebuffer(0, entry->second);
        for (uint32_t i = 0; i < entry->first.colorCount; ++i)
            m_Api.gl.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
        if (entry->first.hasDepth)
        {
            m_Api.gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            m_Api.gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        // The framebuffer bound on entry may be the one going away; the default is then bound at
        // the end in its place.
        if (remembered == entry->second)
            remembered = m_DefaultFramebuffer;
        GLESContextBoundName doomed = entry->second;
        m_Api.DeleteFramebuffer(doomed, m_DefaultFramebuffer);
        entry = m_Cache.erase(entry);
    }
    m_Api.BindFramebuffer(0, remembered);
    // Read back so the record matches what is bound after the deletions.
    m_CurrentFramebuffer = m_Api.GetBoundFramebuffer(0);
}

// Removes every trace of the surface, then repairs the two setups. Cached framebuffers go first,
// so the bindings made afterwards cannot pick one that still attaches the surface.
void GLESFramebufferManager::DestroySurface(RenderSurfaceGLES& surface, GLESContextTable& contexts)
{
    if (m_Scratch.name != 0)
    {
        m_Api.DeleteFramebuffer(m_Scratch, m_DefaultFramebuffer);
        m_Scratch = kGLESNoContextBoundName;
    }
    (void)contexts;
    RemovePendingMipSurface(&surface);
    std::vector<uint32_t> textures;
    std::vector<uint32_t> renderbuffers;
    if (surface.textureID != 0)
        textures.push_back(surface.textureID);
    if (surface.renderbuffer != 0)
        renderbuffers.push_back(surface.renderbuffer);
    if (surface.stencilRenderbuffer != 0)
        renderbuffers.push_back(surface.stencilRenderbuffer);
    DeleteCachedFramebuffers(textures, renderbuffers);

    const bool requestedUsed = SetupUses(m_Requested, surface);
    if (requestedUsed)
        m_RequestedValid = false;
    if (SetupUses(m_Current, surface))
        m_CurrentValid = false;
    if (requestedUsed)
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
    // If only the current setup lost the surface, the request is bound at once. If both did, the
    // back buffer is bound and requested. If only the request did, the back buffer is requested
    // and bound later.
    if (!m_CurrentValid && m_RequestedValid)
        Activate(kRequested);
    else if (!m_CurrentValid)
    {
        // Comes before SetRenderTargets, which looks at m_Current and would otherwise find the
        // destroyed surface there.
        Activate(kBackBuffer);
        SetRenderTargets(m_BackBuffer);
    }
    else if (!m_RequestedValid)
        SetRenderTargets(m_BackBuffer);
}

// Bookkeeping only, with no GL calls, so the context need not be current. The surface leaves both
// setups, and its names are queued for ProcessPendingDeletions.
void GLESFramebufferManager::ForgetSurface(const RenderSurfaceGLES& surface)
{
    if (SetupUses(m_Requested, surface))
    {
        RemoveFromSetup(m_Requested, surface);
        m_RequestedValid = false;
    }
    if (SetupUses(m_Current, surface))
    {
        RemoveFromSetup(m_Current, surface);
        m_CurrentValid = false;
    }
    if (surface.textureID != 0)
        m_PendingTextures.push_back(surface.textureID);
    if (surface.renderbuffer != 0)
        m_PendingRenderbuffers.push_back(surface.renderbuffer);
    if (surface.stencilRenderbuffer != 0)
        m_PendingRenderbuffers.push_back(surface.stencilRenderbuffer);
}

// Expects this manager's context to be current. The first run takes the default framebuffer from
// the context record. Resetting the applied rectangles before Activate makes it send the viewport
// again.
void GLESFramebufferManager::Resync()
{
    if (m_DefaultFramebuffer == kGLESNoContextBoundName)
        SetUpDefault(m_Context.defaultFramebuffer);
    InvalidateState();
    if (m_RequestedValid)
        Activate(kRequested);
    else
    {
        Activate(kBackBuffer);
        SetRenderTargets(m_BackBuffer);
    }
    // Comes last: a request that lost a surface has by now given way to the back buffer, so its
    // old framebuffer is no longer the bound one.
    ProcessPendingDeletions();
}

void GLESFramebufferManager::ProcessPendingDeletions()
{
    if (m_PendingTextures.empty() && m_PendingRenderbuffers.empty())
        return;
    // The queues are cleared only afterwards because they are read during the call.
    DeleteCachedFramebuffers(m_PendingTextures, m_PendingRenderbuffers);
    m_PendingTextures.clear();
    m_PendingRenderbuffers.clear();
}

// Forgets the names without deleting them in GL, the back buffer's entry included. A later lookup
// with the same key creates a new framebuffer unless one has been registered.
void GLESFramebufferManager::DropCache()
{
    m_Cache.clear();
    m_Scratch = kGLESNoContextBoundName;
}
