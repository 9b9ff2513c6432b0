/*
 * Decides where a camera stack draws and hands out the textures for it. BeginStack or
 * BeginSingleCamera copies the flags and the target key, and a target mode is computed from them;
 * the target getters then switch on that mode together with the current camera and eye. The
 * intermediate is allocated on first request, and temporary built-in textures are kept by type
 * until ReleaseTextures. Cameras are held as instance IDs and resolved at each use, so a destroyed
 * one reads as null. SingleCameraRenderScope runs the same sequence for one camera and then
 * restores the render manager.
 */
#include "Runtime/Camera/CameraStackRenderingState.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
constexpr int kBuiltinTextureActiveTarget = 1;
constexpr uint32_t kIntermediateFlags = kRTFlagAutoGenerateMips | kRTFlagSRGB | kRTFlagVerticalFlip;
constexpr uint32_t kTempFlagDynamicScale = 0x40;

// An ID of 0 stands for no camera. The checked cast also gives null when the ID resolves to an
// object that is not a camera.
Camera* ResolveStackCamera(int32_t id)
{
    return id != 0 ? dynamic_pptr_cast<Camera>(Object::IDToPointer(id)) : nullptr;
}

int32_t IDOf(const Camera* camera)
{
    return camera != nullptr ? camera->GetInstanceID() : 0;
}

// The VR device's eye texture of an eye. No VR device interface exists on this platform, so the
// stereo modes find none and fall back to their intermediates.
RenderTexture* GetVREyeTexture(int eye)
{
    (void)eye;
    return nullptr;
}

// Tolerates rounding, unlike the exact comparison of target keys: an x of 0.0000005 still counts
// as full, a width of 0.999 does not.
bool IsFullViewport(const Rectf& r)
{
    constexpr float kEpsilon = 1e-6f;
    return std::fabs(r.x) <= kEpsilon && std::fabs(r.y) <= kEpsilon && std::fabs(r.width - 1.0f) <= kEpsilon &&
           std::fabs(r.height - 1.0f) <= kEpsilon;
}

// The HDR test of a stack target: the half and float formats, DefaultHDR, and the depth and
// shadow-map formats (which carry no colour to clip) need no intermediate.
bool TargetHoldsHDR(int format)
{
    return IsFloatRenderTextureFormat(format) || format == kRTFormatDefaultHDR || IsDepthRTFormat(format);
}

// Reads through the pointer unchecked, so callers test the surface for null first.
bool SurfaceScales(const RenderSurfaceBase* surface)
{
    return (surface->flags & kSurfaceCreateDynamicScale) != 0;
}
}

void CameraStackRenderingState::Reset()
{
    // The slots are only nulled and nothing goes back to the pool, so ReleaseTextures has to run
    // first if textures are still held.
    std::fill(m_BuiltinTextures, m_BuiltinTextures + kBuiltinTextureCount, nullptr);
    m_Intermediate.Clear();
    m_TargetMode = kTargetIntermediate;
    m_CurrentCamera = m_FirstCamera = m_LastCamera = 0;
    m_LeftEyeCamera = m_RightEyeCamera = 0;
    m_Key = CameraTargetKey();
    m_CurrentEye = 0;
    m_ForceIntoRenderTexture = m_HDR = m_Deferred = m_MSAA = m_DynamicResolution = m_FirstStack = m_HasCommandBuffers = false;
}

void CameraStackRenderingState::BeginStack(const CameraStack& stack, bool isFirstStack)
{
    m_ForceIntoRenderTexture = stack.forceIntoRenderTexture;
    m_HDR = stack.hdr;
    m_Deferred = stack.deferred;
    m_MSAA = stack.msaa;
    m_DynamicResolution = stack.dynamicResolution;
    m_HasCommandBuffers = stack.hasCommandBuffers;
    m_Key = stack.key;
    m_FirstStack = isFirstStack;
    AssignEyeCameras(stack);
    // The mode is derived from the flags, the key and m_FirstStack, so it has to follow their
    // assignment.
    m_TargetMode = ComputeTargetMode();
    // A camera that no longer resolves is stored as 0. The current camera is left alone here;
    // SetCurrentCamera sets it as rendering moves through the stack.
    m_FirstCamera = stack.cameras.empty() ? 0 : IDOf(ResolveStackCamera(stack.cameras.front()));
    m_LastCamera = stack.cameras.empty() ? 0 : IDOf(ResolveStackCamera(stack.cameras.back()));
    // A VR device would hear here whether the stack is forward; none exists on this platform.
}

// Derives from the camera itself the flags that BeginStack receives ready-made. The camera becomes
// current, first and last at once, so IsLastCamera holds from the start.
void CameraStackRenderingState::BeginSingleCamera(Camera& camera)
{
    m_FirstStack = true;
    // Image filters of either kind force an intermediate just as the camera's own setting does.
    m_ForceIntoRenderTexture = camera.GetForceIntoRenderTexture() || !camera.GetOpaqueImageFilters().empty() || !camera.GetImageFilters().empty();
    m_HDR = camera.GetHDR() && GetTierUsesHDR();
    m_Deferred = IsDeferredRenderingPath(camera.GetRenderingPath());
    // Deferred rendering rules out multisampling, so m_Deferred must already be set.
    m_MSAA = !m_Deferred && camera.GetAllowMSAA() && GetQualityMSAASampleCount() > 1;
    m_DynamicResolution = camera.GetAllowDynamicResolution() && GraphicsCaps::Instance().hasDynamicResolution;
    m_HasCommandBuffers = camera.GetCommandBufferCount() > 0;
    m_Key.Fill(camera);
    m_CurrentCamera = m_FirstCamera = m_LastCamera = camera.GetInstanceID();
    m_TargetMode = ComputeTargetMode();
    // Comes last because GetCurrentTarget may allocate the intermediate, whose descriptor depends
    // on everything set above.
    camera.SetCurrentTargetTexture(GetCurrentTarget());
}

// Only the last two cameras matter. If the last has ID 20 and targets eye 2, and the one before
// has ID 10 and is stereo, 20 becomes the right-eye camera and 10 the left.
void CameraStackRenderingState::AssignEyeCameras(const CameraStack& stack)
{
    m_LeftEyeCamera = m_RightEyeCamera = 0;
    if (stack.cameras.empty())
        return;
    const Camera* last = ResolveStackCamera(stack.cameras.back());
    if (last == nullptr)
        return;
    if (last->GetTargetEye() == 1)
        m_LeftEyeCamera = last->GetInstanceID();
    else if (last->GetTargetEye() == 2)
        m_RightEyeCamera = last->GetInstanceID();
    if (stack.cameras.size() < 2)
        return;
    const Camera* previous = ResolveStackCamera(stack.cameras[stack.cameras.size() - 2]);
    if (previous == nullptr || !previous->GetStereoEnabled())
        return;
    // The previous camera takes whichever eye the last one left free; its own target eye is not
    // consulted. If the last camera targets neither eye, both IDs stay 0.
    if (m_LeftEyeCamera == last->GetInstanceID())
        m_RightEyeCamera = previous->GetInstanceID();
    else if (m_RightEyeCamera == last->GetInstanceID())
        m_LeftEyeCamera = previous->GetInstanceID();
}

// The order of the tests sets their priority: stereo, then a target texture, then explicit colour
// buffers, and only then the flags that call for an intermediate.
int CameraStackRenderingState::ComputeTargetMode() const
{
    if (m_Key.stereo)
        return ComputeStereoTargetMode();
    if (const RenderTexture* target = m_Key.targetTexture)
    {
        // An HDR stack drawn straight into a format that cannot hold its range would be clipped,
        // so it goes through an intermediate first.
        if (m_HDR && !TargetHoldsHDR(target->GetColorFormat()))
            return kTargetIntermediate;
        // The intermediate of a deferred stack has one sample, because m_MSAA is cleared for it.
        if (m_Deferred && target->GetAntiAliasing() > 1)
            return kTargetIntermediate;
        // A target texture that passes both tests is drawn to directly, even when
        // m_ForceIntoRenderTexture is set.
        return kTargetStackTexture;
    }
    // Here the mode is the stack texture while the key's target texture is null, so
    // GetCurrentTarget returns null and GetSourceOrDestination looks the texture up from the
    // camera's buffer.
    if (!m_Deferred && m_Key.nonBackBufferColorCount > 0)
        return kTargetStackTexture;
    if (m_ForceIntoRenderTexture || m_HDR || m_Deferred)
        return kTargetIntermediate;
    // A forward LDR stack with nothing forced reaches this point: with dynamic resolution it still
    // needs an intermediate, without it the back buffer serves.
    return m_DynamicResolution ? kTargetIntermediate : kTargetBackBuffer;
}

int CameraStackRenderingState::ComputeStereoTargetMode() const
{
    const RenderTexture* eyeTexture = GetVREyeTexture(0);
    // Drawing straight into the eye texture requires all of these conditions to be clear. The null
    // test also guards the dereference further down, and since GetVREyeTexture returns null, every
    // stereo stack leaves here with the per-eye mode.
    if (!IsFullViewport(m_Key.viewport) || eyeTexture == nullptr || m_ForceIntoRenderTexture || m_HDR || m_Deferred || m_HasCommandBuffers ||
        !m_FirstStack)
        return kTargetStereoIntermediatePerEye;
    if (!m_MSAA)
        return kTargetVREyeTexture;
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    // A multisampled stack may use the eye texture directly only if the device supports that for
    // its dimension. A 2D eye texture without automatic resolve, for example, leads to the array
    // intermediate.
    switch (eyeTexture->GetDimension())
    {
        case kTexDim2DArray: return caps.hasMultiSample2DArray ? kTargetVREyeTexture : kTargetStereoIntermediateArray;
        case kTexDim2D: return caps.hasMultisampleAutoResolve ? kTargetVREyeTexture : kTargetStereoIntermediateArray;
        default: return kTargetVREyeTexture;
    }
}

void CameraStackRenderingState::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = IDOf(camera);
}

Camera* CameraStackRenderingState::GetCurrentCamera() const
{
    return ResolveStackCamera(m_CurrentCamera);
}

Camera* CameraStackRenderingState::GetFirstCamera() const
{
    return ResolveStackCamera(m_FirstCamera);
}

Camera* CameraStackRenderingState::GetLastCamera() const
{
    return ResolveStackCamera(m_LastCamera);
}

Camera* CameraStackRenderingState::GetLeftEyeCamera() const
{
    return ResolveStackCamera(m_LeftEyeCamera);
}

Camera* CameraStackRenderingState::GetRightEyeCamera() const
{
    return ResolveStackCamera(m_RightEyeCamera);
}

bool CameraStackRenderingState::IsLastCamera() const
{
    // The zero test keeps an unset current camera from matching an unset last one.
    return m_CurrentCamera != 0 && m_CurrentCamera == m_LastCamera;
}

void CameraStackRenderingState::EndStack()
{
    // With a VR device and a stereo mode the intermediate would be handed over here.
}

void CameraStackRenderingState::ReleaseTextures()
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    // Each slot is nulled after its release, so a second call cannot hand the same texture back
    // twice. Without a pool the pointers are simply dropped.
    for (RenderTexture*& texture : m_BuiltinTextures)
    {
        if (pool != nullptr)
            pool->ReleaseTempBuffer(texture);
        texture = nullptr;
    }
    if (m_Intermediate.IsAllocated())
        m_Intermediate.Release();
}

// Compares addresses and releases nothing. A slot left in place would make ReleaseTextures hand
// the forgotten pointer to the pool later. The target mode is not recomputed.
void CameraStackRenderingState::ForgetTexture(const RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (m_Key.targetTexture == texture)
        m_Key.targetTexture = nullptr;
    for (RenderTexture*& slot : m_BuiltinTextures)
        if (slot == texture)
            slot = nullptr;
    m_Intermediate.Forget(texture);
}

RenderTexture* CameraStackRenderingState::GetIntermediate()
{
    // The descriptor is fixed at the first request, so the mode and flags must be settled before
    // it; later changes do not reach a texture already allocated.
    if (!m_Intermediate.IsAllocated())
    {
        const bool stereo = m_TargetMode == kTargetStereoIntermediatePerEye || m_TargetMode == kTargetStereoIntermediateArray;
        m_Intermediate.Allocate(stereo ? GetStereoIntermediateDesc() : GetIntermediateDesc());
    }
    return m_Intermediate.Get(m_CurrentEye);
}

RenderTexture* CameraStackRenderingState::GetCurrentTarget()
{
    switch (m_TargetMode)
    {
        case kTargetStackTexture: return m_Key.targetTexture;
        // Null stands for the back buffer.
        case kTargetBackBuffer: return nullptr;
        case kTargetVREyeTexture: return GetVREyeTexture(m_CurrentEye);
        // Covers the mono intermediate and both stereo ones, and may allocate.
        default: return GetIntermediate();
    }
}

// In the mono intermediate mode with cameras A and B, A reads and writes the intermediate, while
// B, being last, reads the intermediate and writes to its own target texture, or null if it has
// none.
RenderTexture* CameraStackRenderingState::GetSourceOrDestination(bool source)
{
    switch (m_TargetMode)
    {
        case kTargetBackBuffer: return nullptr;
        case kTargetStackTexture:
            if (m_Key.targetTexture != nullptr)
                return m_Key.targetTexture;
            // Explicit colour buffers carry no texture in the key, so the one owning the current
            // camera's first buffer is looked up. The last camera gets null instead.
            if (!IsLastCamera())
                if (const Camera* camera = GetCurrentCamera())
                    return RenderTexture::FindBySurface(camera->GetTargetColorBuffer(0));
            return nullptr;
        case kTargetIntermediate:
            if (!source && IsLastCamera())
            {
                const Camera* camera = GetCurrentCamera();
                return camera != nullptr ? camera->GetTargetTexture() : nullptr;
            }
            return GetIntermediate();
        default: return GetStereoTexture(source);
    }
}

RenderTexture* CameraStackRenderingState::GetStereoTexture(bool source)
{
    switch (m_TargetMode)
    {
        case kTargetStereoIntermediateArray: return GetIntermediate();
        case kTargetVREyeTexture: return GetVREyeTexture(m_CurrentEye);
        case kTargetStereoIntermediatePerEye:
            // As a destination the intermediate serves until an eye camera or the last camera is
            // current; their output goes to the eye texture. Reads always come from the
            // intermediate.
            if (source || (m_CurrentCamera != m_LeftEyeCamera && m_CurrentCamera != m_RightEyeCamera && !IsLastCamera()))
                return GetIntermediate();
            return GetVREyeTexture(m_CurrentEye);
        // GetSourceOrDestination sends only the stereo modes here, so this catches a mode value
        // outside the known ones.
        default: ErrorString(Format("Unknown camera stack stereo target type: %d.", m_TargetMode).c_str()); return nullptr;
    }
}

// Answers where the result ends up, not where drawing happens now, and so never allocates the
// intermediate. In the non-stereo modes it asks the current camera, not the key.
RenderTexture* CameraStackRenderingState::GetFinalTargetTexture() const
{
    switch (m_TargetMode)
    {
        case kTargetBackBuffer: return nullptr;
        case kTargetStereoIntermediatePerEye:
        case kTargetVREyeTexture:
        case kTargetStereoIntermediateArray: return GetVREyeTexture(m_CurrentEye);
        default:
        {
            const Camera* camera = GetCurrentCamera();
            return camera != nullptr ? camera->GetTargetTexture() : nullptr;
        }
    }
}

// An explicit target outranks the stack's own flag: with m_DynamicResolution set but a target
// texture that does not scale, the result is false. Only the first colour buffer is looked at, and
// the depth buffer only if that is null.
bool CameraStackRenderingState::UsesDynamicResolution() const
{
    if (m_Key.targetTexture != nullptr)
        return m_Key.targetTexture->UsesDynamicScale();
    if (m_Key.colorBuffers[0] != nullptr)
        return SurfaceScales(m_Key.colorBuffers[0]);
    if (m_Key.depthBuffer != nullptr)
        return SurfaceScales(m_Key.depthBuffer);
    return m_DynamicResolution;
}

RenderTextureDescriptor CameraStackRenderingState::GetIntermediateDesc() const
{
    RenderTextureDescriptor desc;
    desc.width = -1;
    desc.height = -1;
    // The quality level counts only if the stack allows multisampling: at level 4 a deferred stack
    // still gets 1.
    desc.antiAliasing = m_MSAA ? GetQualityMSAASampleCount() : 1;
    desc.volumeDepth = 1;
    // Passing true keeps an LDR stack on the default format even where the packed 10-bit one could
    // be rendered.
    desc.colorFormat = GetCameraTargetColorFormat(m_HDR, m_Deferred, true);
    desc.depthFormat = 2;
    desc.dimension = kTexDim2D;
    desc.shadowSamplingMode = 2;
    desc.vrUsage = 0;
    desc.flags = kIntermediateFlags | (UsesDynamicResolution() ? kRTFlagUseDynamicScale : 0u);
    desc.memoryless = 0;
    return desc;
}

RenderTextureDescriptor CameraStackRenderingState::GetStereoIntermediateDesc() const
{
    // Without a VR device there is no eye-texture descriptor to scale by the viewport: the eyes
    // take the mono descriptor, with the flags of their mode.
    RenderTextureDescriptor desc = GetIntermediateDesc();
    // The per-eye mode keeps the mono flags unchanged.
    if (m_TargetMode == kTargetStereoIntermediateArray)
        desc.flags |= kRTFlagNoResolveSurface;
    return desc;
}

RenderTexture* CameraStackRenderingState::GetBuiltinTexture(int type) const
{
    // A type out of range reads as an empty slot, and SetBuiltinTexture ignores it in the same
    // way.
    return type >= 0 && type < kBuiltinTextureCount ? m_BuiltinTextures[type] : nullptr;
}

// Overwrites the slot without releasing what it held, so a caller checks that the slot is empty
// first.
void CameraStackRenderingState::SetBuiltinTexture(int type, RenderTexture* texture)
{
    if (type >= 0 && type < kBuiltinTextureCount)
        m_BuiltinTextures[type] = texture;
}

// ---- one camera outside the frame loop -------------------------------------------------------

SingleCameraRenderScope::SingleCameraRenderScope(Camera& camera)
{
    RenderManager& manager = GetRenderManager();
    // The previous camera is kept by ID because it may be destroyed while this scope is open. The
    // previous stack state is a plain pointer and has to outlive the scope.
    m_PreviousCamera = IDOf(manager.GetCurrentCamera());
    m_PreviousStack = manager.GetCurrentCameraStack();
    manager.SetCurrentCamera(&camera);
    manager.SetCurrentCameraStack(&m_State);
    m_State.BeginSingleCamera(camera);
}

SingleCameraRenderScope::~SingleCameraRenderScope()
{
    // The textures go back before the previous state is reinstated. Nested scopes unwind in
    // reverse order, each restoring what it found.
    m_State.ReleaseTextures();
    RenderManager& manager = GetRenderManager();
    manager.SetCurrentCamera(ResolveStackCamera(m_PreviousCamera));
    manager.SetCurrentCameraStack(m_PreviousStack);
}

// ---- temporary built-in textures -------------------------------------------------------------

RenderTexture* CreateTemporaryBuiltinRenderTexture(CameraStackRenderingState& state, int type, int width, int height, int depthFormat,
                                                   int colorFormat, int readWrite, uint32_t flags, int samples)
{
    // The active target belongs to whoever set it, so it is returned directly and never stored in
    // a slot for release.
    if (type == kBuiltinTextureActiveTarget)
        return RenderTexture::GetActive(0);
    ZELKO_FAIL_IF(type < 0 || type >= CameraStackRenderingState::kBuiltinTextureCount, nullptr,
                  "Invalid temporary builtin render texture type %i (it must lie in 0..19)", type);
    // Each type is created once per state: a second request returns the first texture, even if it
    // asks for another size or format.
    if (RenderTexture* texture = state.GetBuiltinTexture(type))
        return texture;
    // Temporaries follow the scaling of the stack's target, so the flag is added whatever the
    // caller passed.
    if (state.UsesDynamicResolution())
        flags |= kTempFlagDynamicScale;
    // The stereo per-eye mode would size and layer the texture after the VR device's eye texture;
    // without a VR device every mode takes one slice of the requested size.
    const int slices = 1;
    RenderTexture* texture = GetRenderBufferManager().GetTempBufferWithDimension(width, height, slices, depthFormat, colorFormat, readWrite,
                                                                                  flags, samples, 0);
    if (texture == nullptr)
        ErrorString(Format("Failed to create temporary builtin render texture (type %i size %ix%i color format %i depth format %i)", type, width,
                           height, colorFormat, depthFormat).c_str());
    // On failure null is stored, which leaves the slot empty and lets the next request try again.
    // On success the state holds the texture until ReleaseTextures returns it to the pool.
    state.SetBuiltinTexture(type, texture);
    return texture;
}
