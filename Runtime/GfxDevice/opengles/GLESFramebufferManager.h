#pragma once
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Math/Color.h"

struct GLESContextState;
class GLESContextTable;

// What tells two render-target setups apart for GL: the attachments' texture ids and
// renderbuffers, the depth attachment, mip level, slice and face. Actions and flags are not part
// of it, so setups that differ only in them share one framebuffer object.
struct GLESFramebufferKey
{
    uint32_t colorCount = 0;
    uint32_t colorTextures[kMaxSupportedRenderTargets] = {};
    uint32_t colorRenderbuffers[kMaxSupportedRenderTargets] = {};
    bool hasDepth = false;
    uint32_t depthTexture = 0;
    uint32_t depthRenderbuffer = 0;
    uint32_t stencilRenderbuffer = 0;
    int32_t mipLevel = 0;
    int32_t slice = 0;
    int32_t face = -1;

    static GLESFramebufferKey FromSetup(const RenderTargetSetup& setup);
    bool operator<(const GLESFramebufferKey& other) const;
    // The same as neither being less, in one pass.
    bool operator==(const GLESFramebufferKey& other) const;
    // Whether the key names the surface's texture id or one of its renderbuffers.
    bool Uses(uint32_t textureID, uint32_t renderbuffer, uint32_t stencilRenderbuffer) const;
};

// The render targets of one GL context: a cache from attachment keys to framebuffer objects made
// on first use, the setup the engine asked for (bound lazily, at the next draw, clear or readback)
// and the one bound, the viewport and scissor, and the load and store actions turned into
// invalidation or a clear by the capabilities' policy. It owns the records of the system
// (back-buffer) surfaces and the default framebuffer they live in. Deletions made while another
// context is current wait in a queue until that context is resynced. One per GLESContextState,
// used on the thread that owns the context.
class GLESFramebufferManager
{
public:
    enum Which
    {
        kBackBuffer = 0,
        kRequested = 1
    };

    GLESFramebufferManager(GLESApiLayer& api, GLESContextState& context);
    ~GLESFramebufferManager();
    GLESFramebufferManager(const GLESFramebufferManager&) = delete;
    GLESFramebufferManager& operator=(const GLESFramebufferManager&) = delete;

    // A zeroed setup of one colour entry (count 1 when given) and a depth entry, face -1.
    static RenderTargetSetup MakeSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth);

    // The default surfaces reset (one sample, 2D, no storage objects) over the framebuffer, which
    // becomes the default one.
    void SetUpDefault(GLESContextBoundName framebuffer);
    // The same with copies of the shell's surface records.
    void SetUpDefaultFromSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth, GLESContextBoundName framebuffer);
    // New back-buffer surfaces: their framebuffer is found or made and becomes the default.
    void SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth);
    void RegisterFramebuffer(const RenderTargetSetup& setup, GLESContextBoundName framebuffer);
    // Its owner deleted a registered framebuffer: every setup mapped to it is forgotten (no GL call).
    void ForgetFramebuffer(GLESContextBoundName framebuffer);
    GLESContextBoundName GetFramebuffer(const RenderTargetSetup& setup);
    // With the setup's key made already (FromSetup of the same setup).
    GLESContextBoundName GetFramebuffer(const RenderTargetSetup& setup, const GLESFramebufferKey& key);
    GLESContextBoundName GetFramebufferForColor(RenderSurfaceBase* surface, int mipLevel);
    GLESContextBoundName GetFramebufferForDepth(RenderSurfaceBase* surface);

    void SetRenderTargets(const RenderTargetSetup& setup);
    void SetRenderTargets(const RenderTargetSetup& setup, const GLESFramebufferKey& key);
    // Binds the requested setup when it waits; clearFollows: a clear of everything comes next, so
    // the don't-care clear is skipped. Inline: every draw asks, and mostly nothing waits.
    void ApplyPending(bool clearFollows)
    {
        if (m_Dirty)
            ApplyPendingSetup(clearFollows);
    }
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil);
    void DiscardContents(RenderSurfaceBase* surface);
    void SetViewport(const GfxDisplayRect& rect);
    // Inline: a light's draws ask for the rectangle GL has already, with the viewport applied.
    void SetScissor(const GfxDisplayRect& rect)
    {
        m_RequestedScissor = rect;
        if (!m_Dirty && !(SameRect(rect, m_AppliedScissor) && SameRect(m_RequestedViewport, m_AppliedViewport)))
            ApplyViewportAndScissor();
    }
    void Activate(Which which);
    void BeginFrame();
    void InvalidateState();
    // Invalidates depth and stencil of the bound framebuffer (only when it is the default one with
    // onlyIfCurrent).
    void DiscardDefault(bool onlyIfCurrent);
    // The surface leaves every cached framebuffer of this context and the others' setups.
    void DestroySurface(RenderSurfaceGLES& surface, GLESContextTable& contexts);
    // For a context that is not current: the surface leaves the setups, its names are queued.
    void ForgetSurface(const RenderSurfaceGLES& surface);
    void Resync();
    void ProcessPendingDeletions();
    // Forgets the cache without GL calls (the context is gone).
    void DropCache();

    const RenderTargetSetup& GetRequestedSetup() const { return m_Requested; }
    const RenderTargetSetup& GetCurrentSetup() const { return m_Current; }
    RenderSurfaceGLES& GetDefaultColor() { return m_DefaultColor; }
    RenderSurfaceGLES& GetDefaultDepth() { return m_DefaultDepth; }
    GLESContextBoundName GetDefaultFramebuffer() const { return m_DefaultFramebuffer; }
    GLESContextBoundName GetCurrentFramebuffer() const { return m_CurrentFramebuffer; }
    GLESContextBoundName GetRequestedFramebuffer() const { return m_RequestedFramebuffer; }
    bool IsDirty() const { return m_Dirty; }
    size_t GetCacheSize() const { return m_Cache.size(); }
    int GetLoadAction(int attachment) const { return m_LoadActions[attachment]; }
    int GetStoreAction(int attachment) const { return m_StoreActions[attachment]; }
    const GfxDisplayRect& GetRequestedViewport() const { return m_RequestedViewport; }
    // The context's scratch read framebuffer, made on first use.
    GLESContextBoundName GetScratchFramebuffer()
    {
        if (m_Scratch.name == 0)
            m_Scratch = m_Api.GenerateFramebuffer();
        return m_Scratch;
    }

private:
    static bool SameRect(const GfxDisplayRect& a, const GfxDisplayRect& b)
    {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
    void ApplyPendingSetup(bool clearFollows);
    GLESContextBoundName CreateFramebuffer(const RenderTargetSetup& setup);
    void AttachTexture(const RenderTargetSetup& setup, const RenderSurfaceBase& surface, GLenum attachment, const TextureRecordGLES& record,
                       bool multiview);
    void Invalidate(const bool colorMarks[kMaxSupportedRenderTargets], bool depth);
    void ApplyViewportAndScissor();
    void RebuildBackBufferSetup();
    static bool SetupUses(const RenderTargetSetup& setup, const RenderSurfaceBase& surface);
    static void RemoveFromSetup(RenderTargetSetup& setup, const RenderSurfaceBase& surface);
    void DeleteCachedFramebuffers(const std::vector<uint32_t>& textures, const std::vector<uint32_t>& renderbuffers);

    GLESApiLayer& m_Api;
    GLESContextState& m_Context;
    std::map<GLESFramebufferKey, GLESContextBoundName> m_Cache;
    RenderTargetSetup m_BackBuffer;
    RenderTargetSetup m_Current;
    GLESContextBoundName m_CurrentFramebuffer;
    GfxDisplayRect m_AppliedViewport;
    GfxDisplayRect m_AppliedScissor;
    bool m_CurrentValid;
    RenderTargetSetup m_Requested;
    GLESContextBoundName m_RequestedFramebuffer;
    GfxDisplayRect m_RequestedViewport;
    GfxDisplayRect m_RequestedScissor;
    bool m_RequestedValid;
    // Colours 0-7, then depth.
    int m_LoadActions[kMaxSupportedRenderTargets + 1];
    int m_StoreActions[kMaxSupportedRenderTargets + 1];
    bool m_Dirty;
    GLESContextBoundName m_DefaultFramebuffer;
    RenderSurfaceGLES m_DefaultColor;
    RenderSurfaceGLES m_DefaultDepth;
    std::vector<uint32_t> m_PendingTextures;
    std::vector<uint32_t> m_PendingRenderbuffers;
    GLESContextBoundName m_Scratch;
};

// The clear every OpenGL ES clear goes through (the device's Clear and the don't-care policy): the
// current blend, depth and stencil states with their write masks forced on, then one GL clear.
// Defined with the device.
void ClearGLES(GLESApiLayer& api, bool clearColor, bool clearDepth, bool clearStencil, const float color[4], int stencil, float depth);
// The device's queue of surfaces whose mips are made before their next use; defined with the device.
void GenerateMipsForPendingSurfaces();
void AddPendingMipSurface(RenderSurfaceBase* surface);
void RemovePendingMipSurface(RenderSurfaceBase* surface);
