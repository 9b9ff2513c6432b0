#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialization/SerializeTraits.h"

class GfxDevice;
class ShaderPropertySheet;
class RenderTexture;
struct RenderBufferTextureEntry;

template<>
struct SerializeTraits<RenderTexture>
{
    static const char* GetTypeString() { return "RenderTexture"; }
};

// Creation flags of a render texture's descriptor.
enum RenderTextureCreationFlags : uint32_t
{
    kRTFlagUseMipMap = 0x1,
    kRTFlagAutoGenerateMips = 0x2,
    kRTFlagSRGB = 0x4,
    kRTFlagNoAnisotropy = 0x8,
    kRTFlagEnableRandomWrite = 0x10,
    kRTFlagScriptCreated = 0x20,
    kRTFlagDepthSurfaceOption = 0x40,
    kRTFlagVerticalFlip = 0x80,
    kRTFlagNoResolveSurface = 0x100,
    kRTFlagMSAADepthTexture = 0x200,
    kRTFlagUseDynamicScale = 0x400,
    kRTFlagBindTextureMS = 0x800,
    kRTFlagSampleDepth = 0x1000
};

enum RenderTextureMemoryless : uint32_t
{
    kRTMemorylessColor = 1,
    kRTMemorylessDepth = 2,
    kRTMemorylessMSAA = 4
};

// Render-texture formats with a meaning of their own here (the depth ones beside the texture formats).
constexpr int32_t kRTFormatARGB32 = 0;
constexpr int32_t kRTFormatDefault = 7;
constexpr int32_t kRTFormatDefaultHDR = 9;

// How a render texture is to be made: eleven 32-bit fields in this order, exchanged as they are
// with scripts. Compared field by field (the temporary pool keys on all of them).
struct RenderTextureDescriptor
{
    int32_t width = 256;
    int32_t height = 256;
    int32_t antiAliasing = 1;
    int32_t volumeDepth = 1;
    int32_t colorFormat = 0;
    // 0 none, 1 16-bit, 2 24-bit or more with stencil.
    int32_t depthFormat = 2;
    // 2 2D, 3 volume, 4 cube, 5 2D array, 6 cube array.
    int32_t dimension = 2;
    int32_t shadowSamplingMode = 2;
    int32_t vrUsage = 0;
    uint32_t flags = kRTFlagAutoGenerateMips | kRTFlagVerticalFlip;
    uint32_t memoryless = 0;

    bool operator==(const RenderTextureDescriptor& other) const;
    bool operator!=(const RenderTextureDescriptor& other) const { return !(*this == other); }
};
static_assert(sizeof(RenderTextureDescriptor) == 44, "eleven 32-bit fields");

// Whether a render-texture format is one of the depth formats (1 depth, 3 shadow map).
inline bool IsDepthRTFormat(int format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowMap;
}
// The device's default for Default (7) and DefaultHDR (9); any other format as it is.
int ResolveRenderTextureFormat(int format);
// At load and in the pool: sizes and slices at least 1, samples 1-32, no mip chain for depth
// formats, a cube's height its width.
void SanitizeRenderTextureDescriptor(RenderTextureDescriptor& desc);
// The creation checks in their order, with their errors and warnings (instanceID the context, 0
// without a texture); may shrink the size, force a 16-bit depth buffer, drop memoryless bits and
// set the shadow sampling mode. False, with its error logged, when the device cannot make it.
bool ValidateRenderTextureDescriptor(RenderTextureDescriptor& desc, int instanceID);

// A texture the engine renders into: a descriptor and up to three device surfaces (colour, the
// multisample resolve and depth). Not created (no colour and no depth surface) it takes any
// descriptor; created, the descriptor is frozen and every setter refuses with its own error.
// Every live render texture is in one global list, and its colour and depth surfaces, while they
// exist, in the surface map that the graphics device's start creates. A temporary of the pool
// keeps a link to its pool entry. Render targets change only through SetActive, SetActiveMRT and
// the setup records below. Main thread.
class RenderTexture : public Texture
{
    ZELKO_DECLARE_OBJECT_CLASS(RenderTexture, Texture)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    RenderTexture(MemLabelId label, ObjectCreationMode mode);
    ~RenderTexture() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    int64_t GetRuntimeMemorySize() const override;
    void ApplySamplerSettings() override;

    int GetWidth() const override { return m_Desc.width; }
    int GetHeight() const override { return m_Desc.height; }
    TextureDimension GetDimension() const override { return TextureDimension(m_Desc.dimension); }
    int GetShadowSamplingMode() const override { return m_Desc.shadowSamplingMode; }
    bool IsDepthTexture() const { return IsDepthRTFormat(m_Desc.colorFormat); }
    bool IsMemoryless() const { return m_Desc.memoryless != 0; }
    bool IsBindTextureMS() const { return (m_Desc.flags & kRTFlagBindTextureMS) != 0; }
    bool IsRandomWriteEnabled() const { return (m_Desc.flags & kRTFlagEnableRandomWrite) != 0; }
    // Volume depth for volumes and arrays, 6 for a cube, else 1.
    int GetImageCount() const;
    int GetVRUsage() const { return m_Desc.vrUsage; }
    bool GetDepthBoundMultisampled() const { return m_DepthBoundMultisampled; }

    // Creation: flags bit 0 skips the validation (the pool validated already). True at once when
    // created; a source surface is built on (its description copied under this texture's
    // identifier) unless its flag 0x40 is set.
    bool Create(uint32_t flags = 0);
    bool CreateSurfaces(RenderSurfaceBase* colorSource, RenderSurfaceBase* depthSource, uint32_t flags);
    // Creates a texture without surfaces; the texture when it then has one, else null.
    static RenderTexture* CreateIfNeeded(RenderTexture* texture);
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    // Release warns first when a surface is an active target and then makes the back buffer
    // active; ReleaseSurfaces only destroys.
    void Release();
    void ReleaseSurfaces();
    static void ReleaseAll();
    void DiscardContents(bool color, bool depth);
    // With no texture, the back buffer's surfaces are discarded.
    static void DiscardContents(RenderTexture* texture, bool color, bool depth);
    void ResolveAntiAliasedSurface();
    void GenerateMips();
    void GrabPixels(int x, int y, int width, int height);
    bool IsFlippedY() const;
    void CorrectTexelSizeY(bool positive);
    bool UsesDynamicScale() const;
    int GetScaledWidth() const;
    int GetScaledHeight() const;
    bool UsesSRGBReadWrite() const;
    static RenderTexture* FindBySurface(const RenderSurfaceBase* surface);
    void SetTextureProperty(ShaderPropertySheet& sheet, int nameID) const;
    static int64_t GetRenderTextureMemorySize(int width, int height, int volumeDepth, int colorFormat, int depthFormat, int dimension,
                                              bool mipmapped);
    // The grab pass's two helpers: the rectangle clamped into the texture (empty when nothing is
    // left), and the device grab with the grab counter.
    static void ClampRectToRenderTexture(const RenderTexture& texture, int& x, int& y, int& width, int& height);
    static void GrabIntoRenderTexture(RenderSurfaceBase* surface, RenderSurfaceBase* depth, int x, int y, int width, int height);

    // ---- Descriptor ----
    const RenderTextureDescriptor& GetDescriptor() const { return m_Desc; }
    int GetAntiAliasing() const { return m_Desc.antiAliasing; }
    int GetVolumeDepth() const { return m_Desc.volumeDepth; }
    int GetColorFormat() const { return m_Desc.colorFormat; }
    int GetResolvedColorFormat() const { return m_ResolvedColorFormat; }
    int GetDepthFormat() const { return m_Desc.depthFormat; }
    uint32_t GetFlags() const { return m_Desc.flags; }
    bool GetMipMap() const { return (m_Desc.flags & kRTFlagUseMipMap) != 0; }
    bool GetAutoGenerateMips() const { return (m_Desc.flags & kRTFlagAutoGenerateMips) != 0; }
    bool GetSRGB() const { return (m_Desc.flags & kRTFlagSRGB) != 0; }
    bool GetUseDynamicScale() const { return (m_Desc.flags & kRTFlagUseDynamicScale) != 0; }
    // Setters refuse on a created texture (with their error) and change nothing then.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetAntiAliasing(int samples);
    void SetVolumeDepth(int depth);
    void SetColorFormat(int format);
    void SetDepthFormat(int format);
    void SetDimension(int dimension);
    void SetMipMap(bool mipmap);
    void SetAutoGenerateMips(bool generate);
    void SetSRGBReadWrite(bool sRGB);
    void SetUseDynamicScale(bool scale);
    void SetBindTextureMS(bool bind);
    void SetShadowSamplingMode(int mode);
    // Bits outside the named setters (vertical flip, script creation, memoryless); refused once created.
    void SetFlag(uint32_t flag, bool value);
    void SetMemoryless(uint32_t memoryless);
    void SetVRUsage(int usage);
    // The whole record: copied, then passed through the setters. A value a range check refuses
    // refuses the whole record after its error, so the tables are never read out of range.
    bool SetRenderTextureDesc(const RenderTextureDescriptor& desc);
    bool SetDescriptorFromScript(const RenderTextureDescriptor& desc);

    RenderSurfaceBase* GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceBase* GetResolveSurface() const { return m_ResolveSurface; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthSurface; }
    uint32_t GetSecondaryTextureID() const { return m_SecondaryTexID; }
    bool HasDepthTexture() const { return m_HasDepthTexture; }
    int64_t GetCreatedMemorySize() const { return m_CreatedMemorySize; }
    RenderBufferTextureEntry* GetTemporaryEntry() const { return m_TemporaryEntry; }
    void SetTemporaryEntry(RenderBufferTextureEntry* entry) { m_TemporaryEntry = entry; }
    RenderTexture* GetNextInList() const { return m_NextInList; }

    // ---- Activation ----
    // Makes the texture (null: the back buffer) the one active target, creating it first; a
    // texture whose creation fails is replaced by the back buffer. Activation flags: 0x1 keeps
    // the viewport, 0x2 resolves outgoing targets that stay bound, 0x4 and 0x8 force the colour
    // and depth load actions to clear, 0x10 passes on, 0x20 resolves nothing.
    static bool SetActive(RenderTexture* texture = nullptr, int mipLevel = 0, int cubeFace = -1, int depthSlice = 0, uint32_t flags = 0);
    // count colour surfaces (1-8; null entries the back buffer's) and a depth surface; false with
    // an error and nothing changed for another count.
    static bool SetActiveMRT(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, RenderTexture* owner, int mipLevel,
                             int cubeFace, int depthSlice, uint32_t flags);
    // The texture owning the active colour surface of that index (the depth surface's owner when
    // there is none), null for the back buffer, an unowned surface or an index outside 0-7.
    static RenderTexture* GetActive(int index = 0);
    static void SetBackBufferActive();
    static bool GetRenderTargetSetupForTexture(RenderTargetSetup& setup, RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice,
                                               uint32_t flags);
    static bool MakeRenderTargetSetup(RenderTargetSetup& setup, int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                      int mipLevel, int cubeFace, int depthSlice, uint32_t flags);
    static void ApplyRenderTargetSetup(const RenderTargetSetup& setup, RenderTexture* owner, uint32_t flags);

private:
    void UpdateTexelSizeAndMipCount(bool mipChain);
    bool RefuseWhenCreated(const char* message);
    void ZeroAnisoForDepthOrNoAniso();
    void LinkToFront();
    void Unlink();
    // Registered textures with a resolve surface: while there are none, a switch of targets has
    // nothing to resolve and skips the scan of the outgoing ones.
    static int s_ResolvingTextureCount;
    friend void DestroyRenderTextureRegistry();
    static RenderTexture* FillSetupForTexture(GfxDevice& device, RenderTargetSetup& setup, RenderTexture* texture, int mipLevel, int cubeFace,
                                              int depthSlice, uint32_t flags);
    // SetActive through a setup built for the request: other levels, the back buffer, a texture
    // still to be created.
    static void ActivateBuilt(GfxDevice& device, RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, uint32_t flags);
    // The kept setup of this created texture's level 0 brought up to date for the request.
    const RenderTargetSetup& KeptActivationSetup(GfxDevice& device, int cubeFace, int depthSlice, uint32_t flags);
    // colorCount is the setup's, passed on where the caller knows it; targetViewport, when given,
    // is the render-texture target's viewport, already worked out.
    static void ApplySetup(GfxDevice& device, const RenderTargetSetup& setup, int colorCount, RenderTexture* owner, uint32_t flags,
                           const GfxDisplayRect* targetViewport);
    static void ResolveOutgoingTargets(GfxDevice& device, const RenderTargetSetup& setup);
    static GfxDisplayRect DisplayViewport();

    RenderTextureDescriptor m_Desc;
    int32_t m_ResolvedColorFormat = 0;
    uint32_t m_SecondaryTexID = 0;
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_ResolveSurface = nullptr;
    RenderSurfaceBase* m_DepthSurface = nullptr;
    int64_t m_CreatedMemorySize = 0;
    RenderBufferTextureEntry* m_TemporaryEntry = nullptr;
    bool m_HasDepthTexture = false;
    bool m_DepthBoundMultisampled = false;
    bool m_Listed = false;
    RenderTexture* m_PrevInList = nullptr;
    RenderTexture* m_NextInList = nullptr;
    // The setup of the plain activation (level 0 of the texture's own surfaces) and its viewport:
    // built at the first activation after the surfaces were made, dropped with them, and in
    // between changed in place only where a value differs, so that a steady switch stores nothing
    // that the device reads back at once (a wide read of fresh narrow stores stalls). The viewport
    // is kept only for a target that is no display surface and not dynamically scaled.
    RenderTargetSetup m_ActivationSetup = {};
    GfxDisplayRect m_ActivationViewport;
    bool m_ActivationSetupKept = false;
    bool m_ActivationViewportKept = false;
};

// The first render texture of the global list of live ones (the last loaded first), and the next.
RenderTexture* GetFirstRenderTexture();
RenderTexture* GetNextRenderTexture(const RenderTexture* texture);

// A surface record of the threaded device's client side stands for a device-side surface:
// those give that one, null gives null, every other surface itself.
RenderSurfaceBase* GetRealRenderSurface(RenderSurfaceBase* surface);

// The registry of render surfaces to their owning render textures, which device start-up creates
// and DestroyGfxDevice drops.
void CreateRenderTextureRegistry();
void DestroyRenderTextureRegistry();
bool IsRenderTextureRegistryCreated();

// What the renderer layer above the render textures does when a texture's surfaces go or the
// texture is destroyed, installed by that layer before main when it is linked, and skipped while
// null. Written before main, read afterwards.
struct RenderTextureHooks
{
    // The cameras drop what they hold of the released surface of the texture.
    void (*surfacesReleased)(const RenderSurfaceBase* surface, const RenderTexture* texture) = nullptr;
    // The cameras and the render buffers forget the destroyed texture.
    void (*textureDestroyed)(RenderTexture* texture) = nullptr;
};
RenderTextureHooks& GetRenderTextureHooks();
