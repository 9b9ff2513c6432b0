/*
 * Holds the life of a render texture: a descriptor that loading and setters edit while nothing is
 * created, then device surfaces that CreateSurfaces builds from it and ReleaseSurfaces drops.
 * Creation validates and may lower the descriptor, decides which surface carries the ID shaders
 * sample, and registers the surfaces. Two shared structures tie textures together: an intrusive
 * list that ReleaseAll walks, and a map from surface to owner that activation uses to find what to
 * resolve. Setters that shape the surfaces refuse once these exist, so such a change needs Release
 * first.
 */
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/PowerOfTwo.h"
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/RenderTargetScaler.h"
#include <cmath>
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/TextFormatting.h"

// Warnings of render textures go out with log mode 2, which the log reports as its assert type.
#define RenderTextureWarning(message, instanceID) DebugStringToFile((message), __FILE__, __LINE__, kAssert, (instanceID))

RTTI RenderTexture::s_TypeRecord;

namespace
{
// Colour cost in bytes per pixel of each render-texture format.
constexpr int kColorBytesPerPixel[kRenderTextureFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4,
                                                                4, 2, 1, 16, 8, 4, 4, 4, 4, 4, 8, 2, 8, 4};
// By depth format: 0 is no depth buffer, 1 is 16 bits and 2 takes 4 bytes per pixel.
constexpr int kDepthBytesPerPixel[3] = {0, 2, 4};

// Surface creation flags this unit sets.
enum : uint32_t
{
    kSurfaceMipChain = 0x2,
    kSurfaceSRGBFlag = 0x4,
    kSurfaceShadowMap = 0x8,
    kSurfaceRandomWrite = 0x10,
    kSurfaceDepthOption = 0x20,
    // Marks a surface with no texture behind it. CreateSurfaces ignores an alias source carrying
    // this bit and makes a new surface instead.
    kSurfaceNotTexture = 0x40,
    kSurfaceAutoMipsFlag = 0x80,
    // Activation tests this bit on a surface to scale the viewport, under a constant of its own
    // with the same value. The two must change together, and so must the memoryless bit below and
    // its twin.
    kSurfaceDynamicScaleFlag = 0x100,
    kSurfaceVR = 0x200,
    kSurfaceNoDepth = 0x1000,
    kSurfaceMemorylessFlag = 0x2000,
    kSurfaceBindMS = 0x4000,
    kSurfaceNotFlipped = 0x8000
};

// Head of the list threaded through m_NextInList and m_PrevInList. A texture joins it in
// OnAfterLoad and leaves in CleanupBeforeDestroy, whether or not it has surfaces.
RenderTexture* s_FirstRenderTexture = nullptr;

// Colour and depth surfaces of the created render textures to their owners; made with the device.
typedef std::unordered_map<const RenderSurfaceBase*, RenderTexture*> SurfaceMap;
// Null until the registry is made and again after it is destroyed, so registration and lookup test
// it first. Resolve surfaces are not entered.
SurfaceMap* s_SurfaceMap = nullptr;

bool SupportsSamples(int32_t graphicsFormat, int samples)
{
    const int index = FindMSAASampleCountIndex(samples);
    const int usage = index != 0 ? GetMSAAFormatUsage(index).usage : GetMSAAFormatUsage(0).usage;
    return GraphicsCaps::Instance().IsFormatSupported(graphicsFormat, usage);
}

// Gives the handle back to the device, or to the plain ID allocator when there is none, the same
// choice NewTextureHandle makes. Zero stands for no handle and is skipped.
void FreeTextureHandle(uint32_t id)
{
    if (id == 0)
        return;
    if (IsGfxDevice())
        GetRealGfxDevice().FreeTextureID(TextureID(id));
    else
        GetTextureIdAllocator().Free(id);
}

uint32_t NewTextureHandle()
{
    return IsGfxDevice() ? uint32_t(GetRealGfxDevice().CreateTextureID()) : GetTextureIdAllocator().Create();
}

// Tells the optional hook that a surface is going away. It has to run before the surface is
// destroyed, while the pointer still identifies it.
void DetachFromCameras(RenderSurfaceBase* surface, const RenderTexture* texture)
{
    if (surface != nullptr)
        if (void (*released)(const RenderSurfaceBase*, const RenderTexture*) = GetRenderTextureHooks().surfacesReleased)
            released(surface, texture);
}
}

// Number of registered textures with a separate resolve surface. Activation skips its search for
// outgoing targets to resolve while this is zero, so a missed increment would leave multisampled
// images unresolved.
int RenderTexture::s_ResolvingTextureCount = 0;

// Equality is over the raw bytes. If a new member brought padding into the struct, those bytes
// would count too and could make equal descriptors differ.
bool RenderTextureDescriptor::operator==(const RenderTextureDescriptor& other) const
{
    return std::memcmp(this, &other, sizeof(*this)) == 0;
}

// Turns the two default formats into real ones by asking the device; other formats pass through.
// Without a device the HDR answer is 2, and UsesSRGBReadWrite assumes the same number, so the two
// fallbacks must agree.
int ResolveRenderTextureFormat(int format)
{
    if (format != kRTFormatDefault && format != kRTFormatDefaultHDR)
        return format;
    if (!IsGfxDevice())
        return format == kRTFormatDefault ? kRTFormatARGB32 : 2;
    GfxDevice& device = GetGfxDevice();
    return format == kRTFormatDefault ? device.GetDefaultRenderTextureFormat() : device.GetDefaultHDRRenderTextureFormat();
}

// Forces values into range without reporting anything: an antiAliasing of 0 becomes 1 and 64
// becomes 32, and a cube of 256x128 becomes 256x256 because the width wins.
void SanitizeRenderTextureDescriptor(RenderTextureDescriptor& d)
{
    d.width = std::max(d.width, 1);
    d.height = std::max(d.height, 1);
    d.volumeDepth = std::max(d.volumeDepth, 1);
    d.antiAliasing = std::clamp(d.antiAliasing, 1, 32);
    if (IsDepthRTFormat(d.colorFormat))
        d.flags &= ~kRTFlagUseMipMap;
    if (d.dimension == kTexDimCUBE)
        d.height = d.width;
}

// Checks a descriptor against the device before creation, and edits it where a lesser request will
// do. CreateSurfaces passes the texture's own m_Desc, so a reduced size, dropped memoryless bits
// or a raised depth format stay with the texture. Edits made before a refusal remain as well.
bool ValidateRenderTextureDescriptor(RenderTextureDescriptor& d, int instanceID)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    ZELKO_FAIL_IF_OBJECT(d.width < 1 || d.height < 1, false, instanceID,
                         "RenderTexture.Create failed: width & height must be larger than 0");
    ZELKO_FAIL_IF_OBJECT(d.dimension == kTexDimCUBE && (!IsPowerOfTwo(d.width) || !IsPowerOfTwo(d.height) || d.width != d.height), false,
                         instanceID, "RenderTexture.Create failed: cube maps must be power of two and width must match height");
    // Descriptors from outside may hold any value; the tables below are read only in range.
    ZELKO_FAIL_IF_OBJECT(d.colorFormat < 0 || d.colorFormat >= kRenderTextureFormatCount || d.depthFormat < 0 || d.depthFormat > 2, false,
                         instanceID, "RenderTexture.Create failed: format unsupported");
    if (IsGfxDevice() && !GetGfxDevice().IsRenderTextureSizeSupported(d.width, d.height, d.colorFormat, d.depthFormat))
    {
        ZELKO_FAIL_IF_OBJECT(!IsPowerOfTwo(d.width) || !IsPowerOfTwo(d.height), false, instanceID,
                             "RenderTexture.Create failed: requested size is too large.");
        // The halving below stops at 4 a side, so a device limit under 4 could not be met.
        ZELKO_FAIL_IF_OBJECT(caps.maxRenderTextureSize < 4, false, instanceID,
                             "RenderTexture.Create failed: maxRenderTextureSize(%d) is too small", caps.maxRenderTextureSize);
        GfxDevice& device = GetGfxDevice();
        // Halves both sides together, neither going below 4. If the device takes at most 4096 a
        // side, 8192x2048 becomes 4096x1024, while 16384x8 goes through 8192x4 to 4096x4 and so
        // changes its proportions. The loop also ends at 4x4, which guarantees it terminates even
        // if the device refuses every size.
        while (!device.IsRenderTextureSizeSupported(d.width, d.height, d.colorFormat, d.depthFormat) && (d.width > 4 || d.height > 4))
        {
            d.width = std::max(d.width / 2, 4);
            d.height = std::max(d.height / 2, 4);
        }
    }
    const int32_t linear = GetGraphicsFormatOfRenderTextureFormat(d.colorFormat, false);
    ZELKO_FAIL_IF_OBJECT(!caps.IsFormatSupported(linear, 3), false, instanceID,
                         "RenderTexture.Create failed: format unsupported - %s (%d).", GetGraphicsFormatName(linear).c_str(),
                         d.colorFormat);
    ZELKO_FAIL_IF_OBJECT((d.flags & kRTFlagEnableRandomWrite) != 0 && !caps.IsFormatSupported(linear, 8), false, instanceID,
                         "RenderTexture.Create failed: format unsupported for random writes - %s (%d).",
                         GetGraphicsFormatName(linear).c_str(), d.colorFormat);
    ZELKO_FAIL_IF_OBJECT((!IsPowerOfTwo(d.width) || !IsPowerOfTwo(d.height)) && caps.npotRenderTextureSupport == 0, false, instanceID,
                         "RenderTexture.Create failed: non-power-of-two sizes not supported.");
    // Each check below runs only for the descriptors it can refuse or change (a plain 2D colour
    // target without memoryless bits skips them all), in the same order.
    const bool depthFormat = IsDepthRTFormat(d.colorFormat);
    if (d.dimension != kTexDim2D)
    {
        ZELKO_FAIL_IF_OBJECT(d.dimension == 4 && (!caps.hasRenderToCubemap || (depthFormat && !caps.hasDepthCubemapRenderTexture)), false,
                             instanceID, "RenderTexture.Create failed: cubemap not supported.");
        ZELKO_FAIL_IF_OBJECT(d.dimension == 6 && !caps.hasCubemapArrayTexture, false, instanceID,
                             "RenderTexture.Create failed: CubeArray textures are not supported.");
        ZELKO_FAIL_IF_OBJECT(d.dimension == 5 && !caps.has2DArrayTexture, false, instanceID,
                             "RenderTexture.Create failed: 2DArray textures are not supported.");
        ZELKO_FAIL_IF_OBJECT(d.dimension == 3 &&
                             (!caps.has3DTextures || (!caps.hasRenderTo3DTexture && (d.flags & kRTFlagEnableRandomWrite) == 0)), false,
                             instanceID, "RenderTexture.Create failed: volume texture not supported.");
    }
    if (d.memoryless != 0)
    {
        if ((d.flags & kRTFlagEnableRandomWrite) != 0 && (d.memoryless & kRTMemorylessColor) != 0)
        {
            RenderTextureWarning("RenderTexture.Create: enableRandomWrite and RenderTextureMemoryless.Color are not compatible, excluding "
                                 "RenderTextureMemoryles.Color.",
                                 instanceID);
            d.memoryless &= ~kRTMemorylessColor;
        }
        // The sample count decides which bit may survive. With 4 samples the colour bit goes and
        // the MSAA bit stays if the device supports it; with 1 sample the MSAA bit goes and the
        // colour bit may stay. The two do not come out together.
        if (d.antiAliasing >= 2)
            d.memoryless &= ~kRTMemorylessColor;
        if (d.antiAliasing < 2 || !caps.hasMemorylessMSAA)
            d.memoryless &= ~kRTMemorylessMSAA;
    }
    if (depthFormat || d.dimension == 3)
    {
        // Native depth means the depth surface itself is the sampled texture; CreateSurfaces
        // applies the same test. Such a texture cannot do without a depth buffer, so depth format
        // 0 is raised to 1 below.
        const bool nativeDepth = (d.colorFormat == kRTFormatDepth && caps.hasNativeDepthTexture) ||
                                 (d.colorFormat == kRTFormatShadowMap && caps.hasNativeShadowMaps);
        ZELKO_FAIL_IF_OBJECT(d.dimension == 3 && (d.depthFormat != 0 || nativeDepth), false, instanceID,
                             "RenderTexture.Create failed: 3D textures with depth are not supported.");
        if (nativeDepth && d.depthFormat == 0)
        {
            RenderTextureWarning("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth buffer.",
                                 instanceID);
            d.depthFormat = 1;
        }
        // A sampling mode chosen before creation does not survive validation.
        // SetShadowSamplingMode also works on a created texture, so the mode can be set
        // afterwards.
        if (d.colorFormat == kRTFormatShadowMap)
            d.shadowSamplingMode = 0;
    }
    return true;
}

// ---- Object ----

RenderTexture::RenderTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode)
{
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
    // The second handle is for sampling the depth buffer beside a colour texture. It is made up
    // front, but CreateSurfaces registers it just when m_HasDepthTexture is set.
    m_SecondaryTexID = NewTextureHandle();
    m_ResolvedColorFormat = m_Desc.colorFormat;
}

RenderTexture::~RenderTexture()
{
    FreeTextureHandle(m_SecondaryTexID);
    m_SecondaryTexID = 0;
}

// Release runs first, so the textureDestroyed hook meets a texture that has given up its surfaces,
// and holders of the pointer can drop it. Unlink has to happen before the memory goes, or the list
// neighbours would keep pointers to it.
void RenderTexture::CleanupBeforeDestroy()
{
    Release();
    if (void (*destroyed)(RenderTexture*) = GetRenderTextureHooks().textureDestroyed)
        destroyed(this);
    Unlink();
    UnregisterTextureID(m_SecondaryTexID);
    Super::CleanupBeforeDestroy();
}

// Makes loaded fields usable in three steps: out-of-range values are replaced, the descriptor is
// sanitized, and the values derived from it are computed. No surface is made here; that waits for
// Create or the first activation.
void RenderTexture::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    // Stored values outside the tables would be read as indices by the resolution below.
    struct RangeRule
    {
        int32_t* value;
        int lowest, highest, fallback;
        const char* field;
    };
    const RangeRule rules[] = {{&m_Desc.colorFormat, 0, kRenderTextureFormatCount - 1, 0, "m_ColorFormat"},
                               {&m_Desc.depthFormat, 0, 2, 2, "m_DepthFormat"},
                               {&m_Desc.dimension, 2, 6, 2, "m_Dimension"}};
    // A stored depth format of 7, for example, lies outside 0-2, so an error is logged and 2 is
    // used. The fallback is written into the descriptor itself, so a later save stores it.
    for (const RangeRule& rule : rules)
        if (*rule.value < rule.lowest || *rule.value > rule.highest)
        {
            ErrorStringObject(Format("RenderTexture '%s': %s %d is outside %d-%d; using %d", GetName(), rule.field, *rule.value, rule.lowest,
                                     rule.highest, rule.fallback)
                                  .c_str(),
                              GetInstanceID());
            *rule.value = rule.fallback;
        }
    // Follows the range rules because the cube rule reads the dimension: a stored dimension of 9
    // has become 2 by now, so its height is left alone.
    SanitizeRenderTextureDescriptor(m_Desc);
    m_ResolvedColorFormat = ResolveRenderTextureFormat(m_Desc.colorFormat);
    if (IsDepthTexture())
        m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
    LinkToFront();
    UpdateTexelSizeAndMipCount(GetMipMap());
}

// Slices for a volume, layers for an array, six faces for a cube, otherwise one. A cube array
// gives its volumeDepth as it stands, not multiplied by six.
int RenderTexture::GetImageCount() const
{
    if (m_Desc.dimension == 3 || m_Desc.dimension == 5 || m_Desc.dimension == 6)
        return m_Desc.volumeDepth;
    return m_Desc.dimension == kTexDimCUBE ? 6 : 1;
}

// Unlinking first lets a second load move the texture to the front. Linking a listed texture again
// without that would corrupt the chain, and could make it point to itself.
void RenderTexture::LinkToFront()
{
    Unlink();
    m_NextInList = s_FirstRenderTexture;
    if (s_FirstRenderTexture != nullptr)
        s_FirstRenderTexture->m_PrevInList = this;
    s_FirstRenderTexture = this;
    m_Listed = true;
}

void RenderTexture::Unlink()
{
    // The flag is needed because the links cannot tell: the sole texture in the list has two null
    // links, just like one that was not added.
    if (!m_Listed)
        return;
    if (m_PrevInList != nullptr)
        m_PrevInList->m_NextInList = m_NextInList;
    else
        s_FirstRenderTexture = m_NextInList;
    if (m_NextInList != nullptr)
        m_NextInList->m_PrevInList = m_PrevInList;
    m_PrevInList = m_NextInList = nullptr;
    m_Listed = false;
}

RenderTexture* GetFirstRenderTexture()
{
    return s_FirstRenderTexture;
}

RenderTexture* GetNextRenderTexture(const RenderTexture* texture)
{
    return texture != nullptr ? texture->GetNextInList() : nullptr;
}

// A zero side would divide by zero, so the texel size then keeps its earlier value and the count
// stays at one. For 256x128 with a chain the texel size is 1/256 by 1/128 and there are nine
// levels. A negative texel height left by CorrectTexelSizeY becomes positive again here.
void RenderTexture::UpdateTexelSizeAndMipCount(bool mipChain)
{
    m_MipCount = 1;
    if (m_Desc.width == 0 || m_Desc.height == 0)
        return;
    m_TexelSizeX = 1.0f / float(m_Desc.width);
    m_TexelSizeY = 1.0f / float(m_Desc.height);
    if (mipChain)
        m_MipCount = MipLevelCount3D(m_Desc.width, m_Desc.height, 1);
}

// ---- Creation ----

bool RenderTexture::Create(uint32_t flags)
{
    return CreateSurfaces(nullptr, nullptr, flags);
}

// Returns the texture if it has surfaces or can get them now, otherwise null, which activation
// treats as a request for the back buffer.
RenderTexture* RenderTexture::CreateIfNeeded(RenderTexture* texture)
{
    if (texture == nullptr)
        return nullptr;
    if (!texture->IsCreated())
        texture->CreateSurfaces(nullptr, nullptr, 0);
    return texture->IsCreated() ? texture : nullptr;
}

// Builds the colour, depth and, where needed, resolve surface from the descriptor, then registers
// them; returns true at once when they exist. Bit 0 of flags skips validation, and with it the
// edits validation makes. A usable source surface is aliased instead of a new one being created.
bool RenderTexture::CreateSurfaces(RenderSurfaceBase* colorSource, RenderSurfaceBase* depthSource, uint32_t flags)
{
    if (IsCreated())
        return true;
    if (!IsGfxDevice())
        return false;
    if ((flags & 1) == 0 && !ValidateRenderTextureDescriptor(m_Desc, GetInstanceID()))
        return false;
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    GfxDevice& device = GetGfxDevice();
    if (colorSource != nullptr && (colorSource->flags & kSurfaceNotTexture) != 0)
        colorSource = nullptr;
    if (depthSource != nullptr && (depthSource->flags & kSurfaceNotTexture) != 0)
        depthSource = nullptr;
    const RenderTextureDescriptor& d = m_Desc;
    const uint32_t f = d.flags;
    const int dim = d.dimension;
    const bool npot = !IsPowerOfTwo(d.width) || !IsPowerOfTwo(d.height);
    // A chain needs the request, device support and, for sides that are not powers of two, support
    // level 2. Anything less drops the chain without a message.
    bool mipChain = (f & kRTFlagUseMipMap) != 0 && caps.hasMipmappedRenderTextures && (!npot || caps.npotRenderTextureSupport == 2);
    const bool sRGB = UsesSRGBReadWrite();
    const bool hasDepthBuffer = d.depthFormat != 0;
    const int depthGraphicsFormat = GetDepthGraphicsFormatFallback(d.depthFormat);

    int samples = std::clamp(d.antiAliasing, 1, 32);
    if (hasDepthBuffer)
    {
        // With a depth buffer, multisampling is limited to 2D and, where the device has it, 2D
        // arrays. Cubes and volumes drop to one sample.
        const bool multisampleOk = caps.hasMultiSample && (dim == 2 || (dim == 5 && caps.hasMultiSample2DArray));
        if (!multisampleOk)
            samples = 1;
        else
        {
            int32_t colorFormat = GetGraphicsFormatOfRenderTextureFormat(m_ResolvedColorFormat, sRGB);
            // The sRGB variant of a format may not exist, which shows as 0; the sample queries
            // then use the linear one.
            if (colorFormat == 0)
                colorFormat = GetGraphicsFormatOfRenderTextureFormat(m_ResolvedColorFormat, false);
            // Colour and depth are drawn together, so both formats must take the count. If they
            // manage 4 samples at most, a request for 8 halves once and stops at 4. One sample is
            // accepted without asking.
            while (samples > 1 && !(SupportsSamples(colorFormat, samples) && SupportsSamples(depthGraphicsFormat, samples)))
                samples /= 2;
        }
    }
    const bool multisampled = samples >= 2;
    if (multisampled)
        mipChain = false;
    const bool bindMS = (f & kRTFlagBindTextureMS) != 0;
    const bool autoResolve = (dim == 2 && caps.hasMultisampleAutoResolve) || (dim == 5 && caps.hasMultiSampleAutoResolve2DArray);
    // Decides who carries m_TexID, the ID shaders sample. A multisampled surface takes it when it
    // is bound as such or the device resolves it by itself. Otherwise a single-sampled resolve
    // surface takes it: a 4-sample 2D texture without automatic resolve keeps colorID 0 and is
    // sampled through m_ResolveSurface.
    const bool colorIsOwnTexture = multisampled && (bindMS || autoResolve);
    const bool needsResolve = multisampled && !colorIsOwnTexture;
    const bool nativeDepth = (d.colorFormat == kRTFormatDepth && caps.hasNativeDepthTexture) ||
                             (d.colorFormat == kRTFormatShadowMap && caps.hasNativeShadowMaps);

    TextureID colorID = 0, depthID = 0;
    m_HasDepthTexture = false;
    // With native depth the main ID goes to the depth surface and the colour surface gets none. A
    // multisampled depth surface goes without an ID too, unless it is bound multisampled or
    // kRTFlagMSAADepthTexture is set.
    if (nativeDepth)
        depthID = multisampled && !bindMS && (f & kRTFlagMSAADepthTexture) == 0 ? 0 : TextureID(m_TexID);
    else
    {
        if (!multisampled || colorIsOwnTexture)
            colorID = TextureID(m_TexID);
        // Beside a colour texture, depth can be sampled through the second handle: on request by
        // kRTFlagSampleDepth, or unasked when the device allows it for this dimension and sample
        // count. Setting m_HasDepthTexture also turns anisotropy off in ApplySamplerSettings.
        const bool sampleableDepth = hasDepthBuffer && caps.hasSampleableDepthBuffer &&
                                     ((dim == 2 && !multisampled) || (dim == 5 && (!multisampled || (colorIsOwnTexture && d.vrUsage != 0))));
        if ((f & kRTFlagSampleDepth) != 0 || sampleableDepth)
        {
            depthID = TextureID(m_SecondaryTexID);
            m_HasDepthTexture = true;
        }
    }

    uint32_t colorFlags = 0;
    if (mipChain)
        colorFlags |= kSurfaceMipChain;
    if ((f & kRTFlagAutoGenerateMips) != 0)
        colorFlags |= kSurfaceAutoMipsFlag;
    if (sRGB)
        colorFlags |= kSurfaceSRGBFlag;
    if ((f & kRTFlagEnableRandomWrite) != 0)
        colorFlags |= kSurfaceRandomWrite;
    // The two flags have opposite senses: the surface is marked as not flipped when the descriptor
    // does not ask for a flip.
    if ((f & kRTFlagVerticalFlip) == 0)
        colorFlags |= kSurfaceNotFlipped;
    if ((d.memoryless & (kRTMemorylessColor | kRTMemorylessMSAA)) != 0)
        colorFlags |= kSurfaceMemorylessFlag;
    const bool scaled = (f & kRTFlagUseDynamicScale) != 0 && caps.hasDynamicResolution;
    if (scaled)
        colorFlags |= kSurfaceDynamicScaleFlag;
    // With native depth the colour surface has no texture to offer. A multisampled colour surface
    // of another format is not marked here, even with colorID 0.
    if (nativeDepth || (colorID == 0 && !multisampled))
        colorFlags |= kSurfaceNotTexture;
    if (d.vrUsage != 0)
        colorFlags |= kSurfaceVR;
    if (bindMS)
        colorFlags |= kSurfaceBindMS;

    const int width = d.width, height = d.height;
    // The setup kept for activation holds the previous surface pointers, so the next switch must
    // rebuild it. ReleaseSurfaces clears the flag for the same reason.
    m_ActivationSetupKept = false;
    m_ColorSurface = colorSource != nullptr ? device.CreateAliasRenderSurface(colorID, colorSource)
                                            : device.CreateRenderColorSurface(colorID, width, height, samples, d.volumeDepth, m_ResolvedColorFormat, 0,
                                                                              colorFlags, dim);
    if (needsResolve && !bindMS && (f & kRTFlagNoResolveSurface) == 0)
    {
        // One sample and the main ID: this is the surface shaders read. The colour surface's
        // resolveSurface pointer ties the pair together for the device.
        m_ResolveSurface = device.CreateRenderColorSurface(TextureID(m_TexID), width, height, 1, d.volumeDepth, m_ResolvedColorFormat, 0,
                                                           colorFlags, dim);
        if (m_ColorSurface != nullptr)
            m_ColorSurface->resolveSurface = m_ResolveSurface;
    }

    uint32_t depthFlags = 0;
    if (d.colorFormat == kRTFormatShadowMap)
        depthFlags |= kSurfaceShadowMap;
    if ((f & kRTFlagDepthSurfaceOption) != 0)
        depthFlags |= kSurfaceDepthOption;
    if ((f & kRTFlagVerticalFlip) == 0)
        depthFlags |= kSurfaceNotFlipped;
    if ((d.memoryless & kRTMemorylessDepth) != 0)
        depthFlags |= kSurfaceMemorylessFlag;
    if (scaled)
        depthFlags |= kSurfaceDynamicScaleFlag;
    // A texture without a depth buffer still gets a depth surface, flagged as having none.
    // Creation fails without one, and the short path in SetActive requires both pointers before it
    // uses the kept setup.
    if (!hasDepthBuffer)
    {
        depthFlags |= kSurfaceNoDepth;
        if (depthID == 0)
            depthFlags |= kSurfaceNotTexture;
    }
    if (d.vrUsage != 0)
        depthFlags |= kSurfaceVR;
    // The depth surface can be bound multisampled even when the colour is resolved, because
    // sampling a multisampled depth buffer requires it.
    m_DepthBoundMultisampled = bindMS || (multisampled && (f & kRTFlagSampleDepth) != 0);
    if (m_DepthBoundMultisampled)
        depthFlags |= kSurfaceBindMS;
    // The device takes the depth buffer as its graphics format.
    m_DepthSurface = depthSource != nullptr ? device.CreateAliasRenderSurface(depthID, depthSource)
                                            : device.CreateRenderDepthSurface(depthID, width, height, samples, d.volumeDepth, depthGraphicsFormat, 0,
                                                                              depthFlags, dim);

    // Comes before registration and memory accounting, so a failure has neither to undo.
    if (m_ColorSurface == nullptr || m_DepthSurface == nullptr)
    {
        ErrorStringObject("RenderTexture.Create failed", GetInstanceID());
        ReleaseSurfaces();
        return false;
    }
    // The figure is stored so that ReleaseSurfaces takes back exactly the amount added here,
    // instead of computing it again.
    m_CreatedMemorySize = GetRuntimeMemorySize();
    device.AddRenderTextureMemory(m_CreatedMemorySize);
    RegisterTextureID(m_TexID);
    if (m_HasDepthTexture)
        RegisterTextureID(m_SecondaryTexID);
    device.SetRenderSurfaceName(m_ColorSurface, GetName());
    device.SetRenderSurfaceName(m_DepthSurface, GetName());
    if (s_SurfaceMap != nullptr)
    {
        (*s_SurfaceMap)[m_ColorSurface] = this;
        (*s_SurfaceMap)[m_DepthSurface] = this;
        // Raised inside the registry test because ReleaseSurfaces lowers the count after a
        // successful erase from the same map; the two stay in balance.
        if (m_ResolveSurface != nullptr)
            ++s_ResolvingTextureCount;
    }
    m_ColorSpace = sRGB ? 1 : 0;
    // Takes the chain the surfaces really have: a mipmap request dropped for multisampling gives
    // one level. The sampler settings come after it, since they read the colour space and
    // depth-texture state set above and stop early until the surfaces exist.
    UpdateTexelSizeAndMipCount(mipChain);
    ApplySamplerSettings();
    return true;
}

// Undoes registration, resolve count and memory accounting, then destroys the surfaces. Unlike
// Release it does not look at what the device has bound, so that has to be settled by the caller.
// Without a device the pointers are just cleared.
void RenderTexture::ReleaseSurfaces()
{
    if (!IsCreated())
        return;
    if (s_SurfaceMap != nullptr)
    {
        // A texture whose creation failed was never registered, nor counted.
        if (s_SurfaceMap->erase(m_ColorSurface) != 0 && m_ResolveSurface != nullptr)
            --s_ResolvingTextureCount;
        s_SurfaceMap->erase(m_DepthSurface);
    }
    const bool device = IsGfxDevice();
    if (device)
        GetGfxDevice().AddRenderTextureMemory(-m_CreatedMemorySize);
    m_CreatedMemorySize = 0;
    for (RenderSurfaceBase** surface : {&m_ColorSurface, &m_ResolveSurface, &m_DepthSurface})
    {
        if (*surface == nullptr)
            continue;
        DetachFromCameras(*surface, this);
        if (device)
            GetGfxDevice().DestroyRenderSurface(surface);
        *surface = nullptr;
    }
    m_ActivationSetupKept = false;
}

// Destroying a bound surface would leave the device pointing at it, so a texture still in use is
// reported and the back buffer is bound before the surfaces go. The descriptor and the place in
// the list stay, and the texture can be created again.
void RenderTexture::Release()
{
    if (!IsCreated())
        return;
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        // Starts true because three of the four outcomes below warn; the last one clears it.
        bool warned = true;
        if (GetActive(0) == this)
            RenderTextureWarning("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        else
        {
            // GetActive(0) looks no further than the first slot. With several targets bound, this
            // texture may sit in a later slot or be bound through its resolve surface, so the
            // surface pointers are compared directly.
            bool colorBound = false;
            const int count = std::min(device.GetActiveRenderTargetCount(), int(kMaxSupportedRenderTargets));
            for (int i = 0; i < count && !colorBound; ++i)
            {
                const RenderSurfaceBase* active = device.GetActiveRenderColorSurface(i);
                colorBound = active != nullptr && (active == m_ColorSurface || active == m_ResolveSurface || active == m_DepthSurface);
            }
            if (colorBound)
                RenderTextureWarning("Releasing render texture that has a target bound as an active color surface!", GetInstanceID());
            else if (m_DepthSurface != nullptr && device.GetActiveRenderDepthSurface() == m_DepthSurface)
                RenderTextureWarning("Releasing render texture that has a target bound as an active depth surface!", GetInstanceID());
            else
                warned = false;
        }
        if (warned)
            SetBackBufferActive();
    }
    ReleaseSurfaces();
}

// Binding the back buffer first means no texture finds itself active, which would warn and switch
// targets again for it. Release leaves the list links alone, so the walk can go on from the
// texture just released.
void RenderTexture::ReleaseAll()
{
    SetBackBufferActive();
    for (RenderTexture* texture = s_FirstRenderTexture; texture != nullptr; texture = texture->m_NextInList)
        texture->Release();
}

void RenderTexture::DiscardContents(bool color, bool depth)
{
    if (!IsCreated() || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (color)
    {
        device.DiscardContents(&m_ColorSurface);
        if (m_ResolveSurface != nullptr)
            device.DiscardContents(&m_ResolveSurface);
    }
    if (depth)
        device.DiscardContents(&m_DepthSurface);
}

// Null means the back buffer. The device call takes the address of a surface pointer, so the back
// buffer's surfaces go through local copies.
void RenderTexture::DiscardContents(RenderTexture* texture, bool color, bool depth)
{
    if (texture != nullptr)
    {
        texture->DiscardContents(color, depth);
        return;
    }
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (color)
    {
        RenderSurfaceBase* surface = device.GetBackBufferColorSurface();
        device.DiscardContents(&surface);
    }
    if (depth)
    {
        RenderSurfaceBase* surface = device.GetBackBufferDepthSurface();
        device.DiscardContents(&surface);
    }
}

// Does nothing for a texture without a resolve surface, such as one the device resolves by itself.
// Activation calls this when a multisampled target is switched away.
void RenderTexture::ResolveAntiAliasedSurface()
{
    if (m_ResolveSurface != nullptr && IsGfxDevice())
        GetGfxDevice().ResolveColorSurface(m_ColorSurface, m_ResolveSurface);
}

// Needs a colour surface and a mip chain that the device does not fill automatically; otherwise an
// error is logged and nothing is generated.
void RenderTexture::GenerateMips()
{
    ZELKO_FAIL_IF_OBJECT_VOID(m_ColorSurface == nullptr, GetInstanceID(),
                              "RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not have a color surface.");
    ZELKO_FAIL_IF_OBJECT_VOID(!GetMipMap(), GetInstanceID(),
                              "RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to true).");
    ZELKO_FAIL_IF_OBJECT_VOID(GetAutoGenerateMips(), GetInstanceID(),
                              "RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated automatically (set autoGenerateMips "
                              "to false to disable that behavior).");
    if (IsGfxDevice())
        GetGfxDevice().GenerateMips(m_ColorSurface->textureID);
}

// A negative origin is moved to 0 and the size shrinks by the same amount: x -10 with width 100
// gives x 0 and width 90. With x -50 and width 30 the width becomes -20, so callers must expect an
// empty or negative size; GrabIntoRenderTexture ignores those.
void RenderTexture::ClampRectToRenderTexture(const RenderTexture& texture, int& x, int& y, int& width, int& height)
{
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, texture.GetWidth());
    height = std::min(height, texture.GetHeight());
}

void RenderTexture::GrabIntoRenderTexture(RenderSurfaceBase* surface, RenderSurfaceBase*, int x, int y, int width, int height)
{
    // A rectangle clamped to nothing has no pixels to copy; the device never sees a negative size.
    if (surface == nullptr || width <= 0 || height <= 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.GrabIntoRenderTexture(surface, x, y, width, height);
    device.CountGrab();
}

// Creates the texture if needed, then has the device grab the clamped rectangle into it. With
// antialiasing the resolve surface is used, since that is the one shaders sample. If creation
// failed there is no surface and nothing is copied.
void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (!IsCreated())
        Create(0);
    RenderSurfaceBase* source = m_Desc.antiAliasing > 1 ? m_ResolveSurface : m_ColorSurface;
    if (source == nullptr)
        return;
    ClampRectToRenderTexture(*this, x, y, width, height);
    GrabIntoRenderTexture(source, m_DepthSurface, x, y, width, height);
}

// The same condition decides in ApplySetup whether the projection is inverted for an owner that is
// not the display, so the two must stay in step.
bool RenderTexture::IsFlippedY() const
{
    return (m_Desc.flags & kRTFlagVerticalFlip) != 0 && !GraphicsCaps::Instance().usesBottomLeftTextureOrigin;
}

// Changes the sign alone: a height of 128 gives 1/128 or -1/128. Devices with a bottom-left
// texture origin keep the value as it is.
void RenderTexture::CorrectTexelSizeY(bool positive)
{
    if (GraphicsCaps::Instance().usesBottomLeftTextureOrigin)
        return;
    const float size = m_TexelSizeY < 0.0f ? -m_TexelSizeY : m_TexelSizeY;
    m_TexelSizeY = positive ? size : -size;
}

// The flag alone is not enough; the device must support dynamic resolution too. CreateSurfaces
// marks the surfaces by the same pair of conditions, so the scaled sizes and the viewport scaling
// agree.
bool RenderTexture::UsesDynamicScale() const
{
    return GetUseDynamicScale() && GraphicsCaps::Instance().hasDynamicResolution;
}

int RenderTexture::GetScaledWidth() const
{
    return UsesDynamicScale() ? GetRenderTargetScaler().ScaleWidth(m_Desc.width) : m_Desc.width;
}

int RenderTexture::GetScaledHeight() const
{
    return UsesDynamicScale() ? GetRenderTargetScaler().ScaleHeight(m_Desc.height) : m_Desc.height;
}

// Conversion applies in linear colour space and not to the device's default HDR format.
// CreateSurfaces records the outcome in m_ColorSpace, which the sampler settings use later.
bool RenderTexture::UsesSRGBReadWrite() const
{
    if (!GetSRGB() || GetActiveColorSpace() != kLinearColorSpace)
        return false;
    const int defaultHDR = IsGfxDevice() ? GetGfxDevice().GetDefaultHDRRenderTextureFormat() : 2;
    return m_Desc.colorFormat != defaultHDR;
}

// Knows the colour and depth surfaces of created textures. A resolve surface, an unregistered
// surface or a missing registry gives null.
RenderTexture* RenderTexture::FindBySurface(const RenderSurfaceBase* surface)
{
    if (surface == nullptr || s_SurfaceMap == nullptr)
        return nullptr;
    auto found = s_SurfaceMap->find(surface);
    return found != s_SurfaceMap->end() ? found->second : nullptr;
}

void RenderTexture::SetTextureProperty(ShaderPropertySheet& sheet, int nameID) const
{
    sheet.SetTextureWithScaleOffset(TexturePropertyName(FastPropertyName(nameID)), this, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

// Estimates bytes for one sample. A 256x256 texture at 4 bytes per pixel takes 262144; a mip chain
// adds a third, 87381, making 349525; a 16-bit depth buffer adds 131072, making 480597. A colour
// format outside the table counts as 0 bytes, and so does the colour share of a native depth
// texture.
int64_t RenderTexture::GetRenderTextureMemorySize(int width, int height, int volumeDepth, int colorFormat, int depthFormat, int dimension,
                                                  bool mipmapped)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const bool nativeDepth = (colorFormat == kRTFormatDepth && caps.hasNativeDepthTexture) || (colorFormat == kRTFormatShadowMap && caps.hasNativeShadowMaps);
    const int colorBytes = colorFormat >= 0 && colorFormat < kRenderTextureFormatCount && !nativeDepth ? kColorBytesPerPixel[colorFormat] : 0;
    // Unsigned: stored sizes are anyone's, and the product must not overflow into undefined land.
    const uint64_t pixels = uint64_t(int64_t(width)) * uint64_t(int64_t(height));
    uint64_t size = uint64_t(colorBytes) * pixels;
    if (dimension == 3 || dimension == 5 || dimension == 6)
        size *= uint64_t(int64_t(volumeDepth));
    else if (dimension == kTexDimCUBE)
        size *= 6;
    // The levels below the first add 1/4 + 1/16 + 1/64 and so on, which approaches one third.
    if (mipmapped && caps.hasMipmappedRenderTextures)
        size += size / 3;
    const int depthBytes = depthFormat >= 0 && depthFormat <= 2 ? kDepthBytesPerPixel[depthFormat] : 0;
    return int64_t(size + uint64_t(depthBytes) * pixels);
}

// Scales the whole estimate, depth included, by the sample count: 480597 bytes become 1922388 at 4
// samples. The unsigned product wraps on extreme stored values, where a signed one would be
// undefined.
int64_t RenderTexture::GetRuntimeMemorySize() const
{
    const uint64_t one = uint64_t(GetRenderTextureMemorySize(m_Desc.width, m_Desc.height, m_Desc.volumeDepth, m_Desc.colorFormat,
                                                             m_Desc.depthFormat, m_Desc.dimension, GetMipMap()));
    return int64_t(one * uint64_t(int64_t(m_Desc.antiAliasing)));
}

// Corrects the stored settings first, then hands them to the device if the texture is created. The
// corrections overwrite m_TextureSettings, so an anisotropy or filter mode replaced here does not
// return by itself when the format changes later.
void RenderTexture::ApplySamplerSettings()
{
    if (IsDepthTexture() || m_HasDepthTexture || (m_Desc.flags & kRTFlagNoAnisotropy) != 0)
        m_TextureSettings.m_Aniso = 0;
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const int32_t format = GetGraphicsFormatOfRenderTextureFormat(m_ResolvedColorFormat, false);
    if (!caps.IsFormatSupported(caps.FindSupportedFallbackFormat(format, 3), 1))
        m_TextureSettings.m_FilterMode = kTexFilterNearest;
    if (!IsCreated())
        return;
    const bool npot = !IsPowerOfTwo(m_Desc.width) || !IsPowerOfTwo(m_Desc.height);
    // m_ColorSpace dates from creation. Outside linear colour space 0 is passed in its place.
    const int colorSpace = GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : 0;
    ApplyTextureSettings(m_TextureSettings, m_TexID, m_Desc.dimension, HasMipMap(), colorSpace, m_Desc.shadowSamplingMode, npot);
    if (m_HasDepthTexture)
        ApplyTextureSettings(m_TextureSettings, m_SecondaryTexID, m_Desc.dimension, HasMipMap(), colorSpace, m_Desc.shadowSamplingMode, npot);
}

// ---- Setters ----

bool RenderTexture::RefuseWhenCreated(const char* message)
{
    // A true result tells the setter to stop. Setters that compare the value first stay silent
    // when nothing changes; those for width, height, colour format and mipmaps do not compare, and
    // log an error on a created texture even for the same value.
    if (!IsCreated())
        return false;
    ErrorStringObject(message, GetInstanceID());
    return true;
}

// Applies the format and flag part of the rule in ApplySamplerSettings as soon as the format is
// set. Whether depth has its own texture is not known until creation.
void RenderTexture::ZeroAnisoForDepthOrNoAniso()
{
    if (IsDepthTexture() || (m_Desc.flags & kRTFlagNoAnisotropy) != 0)
        m_TextureSettings.m_Aniso = 0;
}

// Texel size and mip count follow from the size and are recomputed at once. The value is not
// range-checked here; a width below 1 is refused by validation at creation.
void RenderTexture::SetWidth(int width)
{
    if (RefuseWhenCreated("Setting width of already created render texture is not supported!"))
        return;
    m_Desc.width = width;
    UpdateTexelSizeAndMipCount(GetMipMap());
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhenCreated("Setting height of already created render texture is not supported!"))
        return;
    m_Desc.height = height;
    UpdateTexelSizeAndMipCount(GetMipMap());
}

void RenderTexture::SetAntiAliasing(int samples)
{
    ZELKO_FAIL_IF_OBJECT_VOID(samples < 1, GetInstanceID(), "Invalid antiAliasing value (must be at least 1)");
    if (samples == m_Desc.antiAliasing || RefuseWhenCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_Desc.antiAliasing = samples;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (depth == m_Desc.volumeDepth || RefuseWhenCreated("Setting volume depth of already created render texture is not supported!"))
        return;
    m_Desc.volumeDepth = depth;
}

void RenderTexture::SetColorFormat(int format)
{
    // Negative values from scripts would index the tables as surely as large ones.
    ZELKO_FAIL_IF_VOID(format < 0 || format >= kRenderTextureFormatCount, "Invalid RenderTextureFormat!");
    if (RefuseWhenCreated("Setting color format of already created render texture is not supported!"))
        return;
    m_Desc.colorFormat = format;
    // CreateSurfaces builds from the resolved format, so it must be kept in step with the
    // descriptor's.
    m_ResolvedColorFormat = ResolveRenderTextureFormat(format);
    ZeroAnisoForDepthOrNoAniso();
}

void RenderTexture::SetDepthFormat(int format)
{
    ZELKO_FAIL_IF_VOID(format < 0 || format >= 3, "Invalid DepthBufferFormat!");
    if (format == m_Desc.depthFormat || RefuseWhenCreated("Setting depth format of already created render texture is not supported!"))
        return;
    m_Desc.depthFormat = format;
}

// Cube sides are not compared here: a 256x128 texture may be turned into a cube, and validation
// refuses it at creation.
void RenderTexture::SetDimension(int dimension)
{
    ZELKO_FAIL_IF_OBJECT_VOID(dimension < 2 || dimension > 6, GetInstanceID(),
                              "Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are supported)",
                              dimension);
    if (dimension == m_Desc.dimension || RefuseWhenCreated("Setting dimension of already created render texture is not supported!"))
        return;
    m_Desc.dimension = dimension;
}

// If the device has no mipmapped render textures, the request is dropped without an error and the
// flag stays clear.
void RenderTexture::SetMipMap(bool mipmap)
{
    if (RefuseWhenCreated("Setting mipmap mode of already created render texture is not supported!"))
        return;
    if (mipmap && GraphicsCaps::Instance().hasMipmappedRenderTextures)
        m_Desc.flags |= kRTFlagUseMipMap;
    else
        m_Desc.flags &= ~kRTFlagUseMipMap;
    UpdateTexelSizeAndMipCount(GetMipMap());
}

namespace
{
// Returns whether the bit changed: on flags 0x1, setting bit 0x4 gives 0x5 and true, and setting
// it again leaves 0x5 and gives false.
bool SetBit(uint32_t& flags, uint32_t bit, bool value)
{
    if (((flags & bit) != 0) == value)
        return false;
    flags = value ? flags | bit : flags & ~bit;
    return true;
}
}

void RenderTexture::SetAutoGenerateMips(bool generate)
{
    if (GetAutoGenerateMips() == generate || RefuseWhenCreated("Setting mipmap generation of already created render texture is not supported!"))
        return;
    SetBit(m_Desc.flags, kRTFlagAutoGenerateMips, generate);
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    if (GetSRGB() == sRGB || RefuseWhenCreated("Setting sRGB mode of already created render texture is not supported!"))
        return;
    SetBit(m_Desc.flags, kRTFlagSRGB, sRGB);
}

void RenderTexture::SetUseDynamicScale(bool scale)
{
    if (GetUseDynamicScale() == scale || RefuseWhenCreated("Setting dynamic scaling of already created render texture is not supported!"))
        return;
    SetBit(m_Desc.flags, kRTFlagUseDynamicScale, scale);
}

void RenderTexture::SetBindTextureMS(bool bind)
{
    // The dimension matters just for turning the binding on, which needs 2D or a 2D array; it can
    // be turned off for any dimension.
    ZELKO_FAIL_IF_OBJECT_VOID(bind && m_Desc.dimension != 2 && m_Desc.dimension != 5, GetInstanceID(),
                              "Invalid operation for this texture type");
    if (IsBindTextureMS() == bind || RefuseWhenCreated("Setting bind as Texture2DMS of already created render texture is not supported!"))
        return;
    SetBit(m_Desc.flags, kRTFlagBindTextureMS, bind);
}

// Affects the sampler and not the surfaces, so it is allowed on a created texture and takes effect
// at once. Other colour formats ignore the call.
void RenderTexture::SetShadowSamplingMode(int mode)
{
    if (m_Desc.colorFormat != kRTFormatShadowMap)
        return;
    m_Desc.shadowSamplingMode = mode;
    ApplySamplerSettings();
}

// On a created texture the call is dropped without an error, as in SetMemoryless and SetVRUsage,
// unlike the setters that go through RefuseWhenCreated.
void RenderTexture::SetFlag(uint32_t flag, bool value)
{
    if (!IsCreated())
        SetBit(m_Desc.flags, flag, value);
}

void RenderTexture::SetMemoryless(uint32_t memoryless)
{
    if (!IsCreated())
        m_Desc.memoryless = memoryless;
}

void RenderTexture::SetVRUsage(int usage)
{
    if (!IsCreated())
        m_Desc.vrUsage = usage;
}

bool RenderTexture::SetRenderTextureDesc(const RenderTextureDescriptor& desc)
{
    if (RefuseWhenCreated("Setting render texture desc of already created render texture is not supported!"))
        return false;
    // The range checks come first, each with its error; a record that fails one is refused
    // whole, so nothing outside the tables is ever stored.
    bool inRange = true;
    if (desc.colorFormat < 0 || desc.colorFormat >= kRenderTextureFormatCount)
    {
        ErrorString("Invalid RenderTextureFormat!");
        inRange = false;
    }
    if (desc.depthFormat < 0 || desc.depthFormat >= 3)
    {
        ErrorString("Invalid DepthBufferFormat!");
        inRange = false;
    }
    if (desc.antiAliasing < 1)
    {
        ErrorStringObject("Invalid antiAliasing value (must be at least 1)", GetInstanceID());
        inRange = false;
    }
    if (desc.dimension < 2 || desc.dimension > 6)
    {
        ErrorStringObject(
            Format("Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are supported)", desc.dimension).c_str(),
            GetInstanceID());
        inRange = false;
    }
    if (!inRange)
        return false;
    // Copies the whole record, including fields without a setter call below, such as volumeDepth,
    // memoryless and vrUsage. The setters then refresh what depends on the fields: texel size, mip
    // count, resolved format and anisotropy. SetMipMap also clears the flag if the device cannot
    // honour it. Setters that compare first find their value unchanged and return.
    m_Desc = desc;
    SetWidth(desc.width);
    SetHeight(desc.height);
    SetColorFormat(desc.colorFormat);
    SetDepthFormat(desc.depthFormat);
    SetMipMap((desc.flags & kRTFlagUseMipMap) != 0);
    SetSRGBReadWrite((desc.flags & kRTFlagSRGB) != 0);
    SetAntiAliasing(desc.antiAliasing);
    SetBindTextureMS((desc.flags & kRTFlagBindTextureMS) != 0);
    SetDimension(desc.dimension);
    return true;
}

bool RenderTexture::SetDescriptorFromScript(const RenderTextureDescriptor& desc)
{
    if (!SetRenderTextureDesc(desc))
        return false;
    // Added after the copy, which would otherwise overwrite it with the caller's flags.
    m_Desc.flags |= kRTFlagScriptCreated;
    return true;
}

// ---- Stored form ----

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return; // a render texture holds no references of its own
    else
    {
        // These names and their order form the stored layout for reading and writing alike, so
        // renaming or moving one changes how existing data is read. The memoryless bits, VR usage
        // and shadow sampling mode are not stored here.
        transfer.Transfer(m_Desc.width, "m_Width");
        transfer.Transfer(m_Desc.height, "m_Height");
        transfer.Transfer(m_Desc.antiAliasing, "m_AntiAliasing");
        transfer.Transfer(m_Desc.depthFormat, "m_DepthFormat");
        transfer.Transfer(m_Desc.colorFormat, "m_ColorFormat");
        // Reading sets or clears exactly these five bits; the others keep their values.
        struct StoredBit
        {
            uint32_t bit;
            const char* name;
        };
        const StoredBit bits[] = {{kRTFlagUseMipMap, "m_MipMap"},
                                  {kRTFlagAutoGenerateMips, "m_GenerateMips"},
                                  {kRTFlagSRGB, "m_SRGB"},
                                  {kRTFlagUseDynamicScale, "m_UseDynamicScale"},
                                  {kRTFlagBindTextureMS, "m_BindMS"}};
        for (const StoredBit& b : bits)
        {
            // A single bit has no address to transfer into, so it passes through a local bool.
            // When writing, the value comes back unchanged and SetBit does nothing.
            bool value = (m_Desc.flags & b.bit) != 0;
            transfer.Transfer(value, b.name);
            SetBit(m_Desc.flags, b.bit, value);
        }
        transfer.Align();
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_Desc.dimension, "m_Dimension");
        transfer.Transfer(m_Desc.volumeDepth, "m_VolumeDepth");
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(RenderTexture)

void RenderTexture::RegisterClass()
{
    RegisterObjectClassOf<RenderTexture>("RenderTexture", "", "Core", 84, kClassFlagNone, ObjectClassCallbacks(), GetTrackedAssetAttribute(), 1);
}

// ---- Registry ----

void CreateRenderTextureRegistry()
{
    // A second call keeps the existing map, since a fresh one would lose the owners of textures
    // already created.
    if (s_SurfaceMap == nullptr)
        s_SurfaceMap = new SurfaceMap();
}

void DestroyRenderTextureRegistry()
{
    delete s_SurfaceMap;
    s_SurfaceMap = nullptr;
    // Textures released after this find no map and do not lower the count, so it is reset here.
    // Left above zero, it would make activation search for targets to resolve for nothing.
    RenderTexture::s_ResolvingTextureCount = 0;
}

namespace
{
// The device forgets the registry when it is destroyed, and releases the surfaces after a lost
// context, through its hooks, installed before main.
const RunBeforeMain s_DeviceHookInstaller([] {
    GfxDeviceResourceHooks& hooks = GetGfxDeviceResourceHooks();
    hooks.destroyRenderTextureRegistry = &DestroyRenderTextureRegistry;
    hooks.releaseAllRenderTextures = &RenderTexture::ReleaseAll;
});
}

RenderTextureHooks& GetRenderTextureHooks()
{
    // A function-local static is constructed on the first call, so hooks can be installed during
    // static initialization in any order. The code here tests a hook for null before calling it.
    static RenderTextureHooks hooks;
    return hooks;
}

bool IsRenderTextureRegistryCreated()
{
    return s_SurfaceMap != nullptr;
}
