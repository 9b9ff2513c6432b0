/*
 * Keeps a camera's lens, viewport and target settings and derives the aspect, projection and view
 * matrices from them when asked, so the setters mostly store a value and mark the projection
 * dirty. The projection has three modes: implicit from the field of view, physical from sensor and
 * focal length, or an explicit matrix handed in. The screen, viewport, world and ray conversions
 * build on those matrices and on the pixel rect, which follows the current target's size. A change
 * of depth or target takes a registered camera out of the render manager and adds it again. A
 * static list of the cameras lets the render texture hooks clear targets whose surfaces or texture
 * go away.
 */
#include "Runtime/Camera/Camera.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/CameraLightingData.h"
#include "Runtime/Camera/CameraStackRenderingState.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPasses.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderingPath.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/GfxDevice/GfxRenderStateInterface.h"
#include "Runtime/GfxDevice/GfxRenderTargetInterface.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ImageFilterHooks.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Interfaces/RaycastHit.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/TextFormatting.h"
#include <algorithm>
#include <cmath>

RTTI Camera::s_TypeRecord;

namespace
{
constexpr float kDegreesPerHalfRadian = 114.59156f; // 360 / pi: 2 * atan(x) in degrees
constexpr uint32_t kMetaHideInEditor = 0x800000;
constexpr int kCameraBindingKind = 37;
const ColorRGBAf kDefaultBackground(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);

// Under the "Managers" root, released by the clean-up pass; a camera that goes after it has no
// list to leave.
LazyStaticObject<std::vector<Camera*> > s_AllCameras(kMemRenderer, "Managers", "AllCameras", false);

// Creates the list when there is none yet, so code that has to cope without a list tests
// s_AllCameras.Get() first instead of calling this.
std::vector<Camera*>& AllCameras()
{
    return s_AllCameras.GetOrCreate();
}
}

// Takes the camera out of the list, its place taken by the last one. Only a listed camera reads
// the list: the destructor of a camera whose clean-up step took it out runs on the batch
// deleter's thread while the main thread changes the list.
void Camera::LeaveAllCameras()
{
    if (!m_ListedInAllCameras)
        return;
    // Cleared before the list is looked at, so a second call, from the destructor after the
    // clean-up step, returns at the test above even when the list itself is already gone.
    m_ListedInAllCameras = false;
    if (s_AllCameras.Get() == nullptr)
        return;
    std::vector<Camera*>& cameras = *s_AllCameras.Get();
    // The order of the list isn't kept: taking B out of A, B, C, D leaves A, D, C. When the camera
    // is the last entry it is assigned to itself and then popped.
    if (auto it = std::find(cameras.begin(), cameras.end(), this); it != cameras.end())
    {
        *it = cameras.back();
        cameras.pop_back();
    }
}

namespace
{
// Made and registered by InitializeClass and freed by CleanupClass. A non-null value means the
// binding is registered, which stops a second registration.
IAnimationBinding* s_PropertyBinding = nullptr;

float ReadFieldOfView(Object& target, const BoundCurve&)
{
    return static_cast<Camera&>(target).GetFieldOfView();
}

void WriteFieldOfView(Object& target, const BoundCurve&, float value)
{
    Camera& camera = static_cast<Camera&>(target);
    // In physical mode the field of view follows from the sensor and the focal length.
    // SetFieldOfView would write m_FocalLength there and so fight a curve that animates the focal
    // length, so the value is dropped.
    if (camera.GetProjectionMatrixMode() != Camera::kProjectionPhysical)
        camera.SetFieldOfView(value);
}

float ReadFocalLength(Object& target, const BoundCurve&)
{
    return static_cast<Camera&>(target).GetFocalLength();
}

void WriteFocalLength(Object& target, const BoundCurve&, float value)
{
    static_cast<Camera&>(target).SetFocalLength(value);
}

// The first name is the key the field has in Transfer, not the member's name, and the second is
// both. A curve finds its property by these strings, so they have to stay in step with the stored
// keys.
const AnimatedFloatProperty kCameraProperties[] = {
    {"field of view", &ReadFieldOfView, &WriteFieldOfView},
    {"m_FocalLength", &ReadFocalLength, &WriteFocalLength},
};

// A zero vector has no direction, so it gives the fallback instead of a division by zero. A NaN
// length fails the comparison as well and takes the same way out.
Vector3f NormalizedOr(const Vector3f& v, const Vector3f& fallback)
{
    const float length = Magnitude(v);
    return length > 1e-20f ? v / length : fallback;
}

// Treats p as a point with w = 1, which is why row.w is added whole. Called once per matrix row it
// gives one component of the transformed point; row 3 gives the w to divide by.
float Dot4(const Vector4f& row, const Vector3f& p)
{
    return row.x * p.x + row.y * p.y + row.z * p.z + row.w;
}

// The camera on a script's game object, or null.
Camera* CameraOfComponent(Object& component)
{
    Zelko::Component* owner = dynamic_pptr_cast<Zelko::Component>(&component);
    return owner != nullptr && owner->GetGameObjectPtr() != nullptr ? owner->GetGameObject().QueryComponent<Camera>() : nullptr;
}

void AddScriptImageFilter(Object& component, const void* callback, bool transformsToLDR, int32_t orderClass)
{
    if (Camera* camera = CameraOfComponent(component))
        camera->AddImageFilter(Camera::ImageFilter{&component, callback, transformsToLDR, orderClass});
}

void RemoveScriptImageFilter(Object& component, const void* callback)
{
    if (Camera* camera = CameraOfComponent(component))
        camera->RemoveImageFilter(Camera::ImageFilter{&component, callback, false, 1});
}

// A bottom row of 0, 0, 0, 1 leaves w at 1 for every point, so there is no perspective divide. The
// comparison is exact: the smallest perspective term makes the matrix count as perspective.
bool IsOrthographicMatrix(const Matrix4x4f& m)
{
    return m.Get(3, 0) == 0.0f && m.Get(3, 1) == 0.0f && m.Get(3, 2) == 0.0f && m.Get(3, 3) == 1.0f;
}
}

Camera::Camera(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_ClearFlags(kClearSkybox), m_BackGroundColor(kDefaultBackground), m_ProjectionMatrixMode(kProjectionImplicit),
      m_SensorSize(36.0f, 24.0f), m_LensShift(0.0f, 0.0f), m_FocalLength(50.0f), m_NormalizedViewPortRect(0, 0, 1, 1), m_NearClip(0.3f),
      m_FarClip(1000.0f), m_FieldOfView(60.0f), m_Orthographic(false), m_OrthographicSize(5.0f), m_Depth(0.0f), m_CullingMask{0xFFFFFFFFu},
      m_RenderingPath(kRenderingPathUsePlayerSettings), m_TargetDisplay(0), m_TargetEye(3), m_HDR(true), m_AllowMSAA(true), m_AllowDynamicResolution(false),
      m_ForceIntoRT(false), m_OcclusionCulling(true), m_StereoConvergence(10.0f), m_StereoSeparation(0.022f), m_EventMask(0xFFFFFFFFu),
      m_CameraType(1), m_DepthTextureMode(0), m_RenderFlags(0), m_TransparencySortMode(0), m_TransparencySortAxis(0.0f, 0.0f, 1.0f),
      m_LayerCullDistances(), m_LayerCullSpherical(false), m_IsRendering(false), m_ImplicitWorldToCameraMatrix(true),
      m_ImplicitNonJitteredProjection(true), m_LastPosition(0.0f, 0.0f, 0.0f), m_Velocity(0.0f, 0.0f, 0.0f), m_TargetColorBuffers(),
      m_TargetOriginatingTextures(), m_TargetColorBufferCount(0), m_TargetDepthBuffer(nullptr), m_CurrentTargetTexture(nullptr), m_Aspect(1.0f),
      m_ImplicitAspect(true), m_DirtyProjectionMatrix(true), m_DirtyWorldToClipMatrix(true), m_PhysicalFieldOfView(60.0f),
      m_PhysicalLensShift(0.0f, 0.0f)
{
    // The render loop owns the two image filter lists, so it has to exist before a filter can be
    // added to the camera. The destructor releases its context and deletes it.
    m_RenderLoop = new CameraRenderLoop(*this);
    m_ShadowMapCache = ShadowMapCache::Create();
    m_WorldToCameraMatrix.SetIdentity();
    m_PreviousViewProjection.SetIdentity();
    m_CurrentViewProjection.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_NonJitteredProjectionMatrix.SetIdentity();
    m_WorldToClipMatrix.SetIdentity();
    // The sort mode and axis are copied once. Without graphics settings the values from the
    // initialiser list, mode 0 and the z axis, stay in force.
    if (const GraphicsSettings* settings = GetGraphicsSettingsPtr())
    {
        m_TransparencySortMode = settings->GetTransparencySortMode();
        m_TransparencySortAxis = settings->GetTransparencySortAxis();
    }
    AllCameras().push_back(this);
    // Set only once the camera is in the list, since LeaveAllCameras searches the list on the
    // strength of this flag alone.
    m_ListedInAllCameras = true;
}

Camera::~Camera()
{
    // A camera destroyed without its clean-up step still leaves the list of cameras.
    LeaveAllCameras();
    ReleaseCameraLightingData(*this);
    // Has to come before the delete below, because releasing the context still reads the render
    // loop.
    ReleaseRenderLoopContext(*m_RenderLoop);
    delete m_RenderLoop;
    // A map still held goes back to the pool rather than staying taken for good.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        m_ShadowMapCache->Clear(*pool);
    // Comes last, since handing the maps back to the pool above still goes through the cache
    // object.
    ShadowMapCache::Destroy(m_ShadowMapCache);
}

const std::vector<Camera*>& Camera::GetAllCameras()
{
    return AllCameras();
}

// Puts the lens, viewport, clear, sorting and display settings back to the constructor's values.
// The target texture, culling mask, occlusion culling and stereo values aren't touched here.
void Camera::Reset()
{
    Super::Reset();
    m_ClearFlags = kClearSkybox;
    m_BackGroundColor = kDefaultBackground;
    m_NormalizedViewPortRect = Rectf(0, 0, 1, 1);
    m_ProjectionMatrixMode = kProjectionImplicit;
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = kRenderingPathUsePlayerSettings;
    m_Aspect = 1.0f;
    m_ImplicitAspect = true;
    m_Orthographic = false;
    m_HDR = true;
    m_AllowMSAA = true;
    m_ForceIntoRT = false;
    m_TransparencySortMode = 0;
    m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    m_TransparencySortUsesDefaults = true;
    if (const GraphicsSettings* settings = GetGraphicsSettingsPtr())
    {
        m_TransparencySortMode = settings->GetTransparencySortMode();
        m_TransparencySortAxis = settings->GetTransparencySortAxis();
    }
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_SensorSize = Vector2f(36.0f, 24.0f);
    m_LensShift = Vector2f(0.0f, 0.0f);
    m_FocalLength = 50.0f;
    m_PhysicalFieldOfView = 60.0f;
    m_PhysicalLensShift = Vector2f(0.0f, 0.0f);
    m_TargetDisplay = 0;
    m_TargetEye = 3;
    // One call at the end covers every lens value written above, so the projection is rebuilt once
    // at its next use rather than per field.
    MarkProjectionDirty();
}

// Brings values written without the setters back into range. The steps build on each other: the
// far plane is checked against the corrected near plane, and orthographic forces the implicit mode
// before the physical branch is tested, so that branch never runs for an orthographic camera.
void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, int32_t(kRenderingPathUsePlayerSettings), int32_t(kRenderingPathDeferredShading));
    // A perspective projection needs a near plane in front of the camera; an orthographic one may
    // have it at zero or behind. With near 0 and far 0, a perspective camera ends up with 0.01 and
    // 0.02.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
    if (m_Orthographic)
        m_ProjectionMatrixMode = kProjectionImplicit;
    if (m_ProjectionMatrixMode == kProjectionPhysical)
    {
        // The floor of 0.1 on both sides keeps the physical formulas away from a zero sensor: the
        // lens shift divides by the width, and the focal length limits are multiples of half the
        // height.
        m_SensorSize.x = std::max(m_SensorSize.x, 0.1f);
        m_SensorSize.y = std::max(m_SensorSize.y, 0.1f);
        if (m_ImplicitAspect)
            ResetAspect();
        UpdatePhysicalFieldOfView();
    }
    if (m_ProjectionMatrixMode != kProjectionExplicit)
        m_ImplicitNonJitteredProjection = true;
    m_FieldOfView = std::clamp(m_FieldOfView, 1.0f, 179.0f);
    MarkProjectionDirty();
}

// The order of these calls, the alignment points and the key strings make up the stored layout, so
// moving or renaming one changes how existing data is read. Several keys are plain phrases that
// differ from the member's name.
template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    // This key starts with a small p, unlike the member, and has to be spelled so to match stored
    // data.
    transfer.Transfer(m_ProjectionMatrixMode, "m_projectionMatrixMode");
    transfer.Align();
    transfer.Transfer(m_SensorSize, "m_SensorSize");
    transfer.Transfer(m_LensShift, "m_LensShift");
    transfer.Transfer(m_FocalLength, "m_FocalLength", kMetaHideInEditor);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", kMetaHideInEditor);
    // InitializeClass registers "is ortho graphic" as an allowed former name of this key, so data
    // saved under that name still finds the field.
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath", kMetaHideInEditor);
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", kMetaHideInEditor);
    transfer.Transfer(m_TargetEye, "m_TargetEye");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_AllowMSAA, "m_AllowMSAA");
    transfer.Transfer(m_AllowDynamicResolution, "m_AllowDynamicResolution", kMetaHideInEditor);
    transfer.Transfer(m_ForceIntoRT, "m_ForceIntoRT");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    // Five flags stand in a row before this point, so the stream is padded here to bring the
    // following floats back to their alignment.
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Camera)

void Camera::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    // The values may have been replaced without going through SetDepth or SetTargetTexture, which
    // re-register on their own, so a camera already in the manager is added afresh with its new
    // values.
    if ((mode & kLoadedFromFileAwakeFromLoad) == 0 && IsAddedToManager())
        ReRegister();
    // A camera made from code after its scripts were enabled takes their filters now.
    if ((mode & kInstantiateOrCreateFromCodeAwakeFromLoad) != 0 && GetGameObjectPtr() != nullptr)
        for (int i = 0; i < GetGameObject().GetComponentCount(); ++i)
        {
            // The cast gives null for a component that isn't a script, which the test below skips
            // along with scripts that are disabled or not yet registered.
            MonoBehaviour* script = dynamic_pptr_cast<MonoBehaviour>(GetGameObject().GetComponentAtIndex(i));
            if (script != nullptr && script->GetEnabled() && script->IsAddedToManager())
                script->AddImageFilterToCamera();
        }
    MarkProjectionDirty();
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::CleanupBeforeDestroy()
{
    if (RenderTexture* target = GetTargetTexture())
        target->Release();
    LeaveAllCameras();
    IntermediateRendererManager::RemoveCameraEntry(GetInstanceID());
    ReleaseTemporaryTextures();
    Super::CleanupBeforeDestroy();
}

// ---- lens ------------------------------------------------------------------------------------

void Camera::SetNear(float value)
{
    // The value is stored as given. CheckConsistency is what clamps the planes, and
    // IsValidToRender refuses a camera whose far plane isn't beyond its near plane.
    m_NearClip = value;
    MarkProjectionDirty();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool value)
{
    // Setting the value it already has must not go further, since the lines below would throw away
    // an explicit or physical projection.
    if (value == m_Orthographic)
        return;
    // A real switch in either direction drops an explicit matrix and the physical mode, so the new
    // projection comes from the lens fields.
    m_ProjectionMatrixMode = kProjectionImplicit;
    m_Orthographic = value;
    MarkProjectionDirty();
    if (value)
        m_ImplicitNonJitteredProjection = true;
}

float Camera::GetFieldOfView() const
{
    // Computed from the live sensor and focal length instead of the stored field. With a sensor
    // height of 24 and a focal length of 50, half the height over the focal length is 0.24, which
    // gives about 27 degrees.
    if (m_ProjectionMatrixMode == kProjectionPhysical)
        return kDegreesPerHalfRadian * std::atan(m_SensorSize.y * 0.5f / m_FocalLength);
    return m_FieldOfView;
}

void Camera::SetFieldOfView(float degrees)
{
    // No VR device exists on this platform, so no device ever locks the field of view; the refusal
    // stays for a camera that a VR device drives.
    ZELKO_FAIL_IF_OBJECT_VOID(GetVRDeviceInterface() != nullptr && (m_CameraType == 8 || m_CameraType == 1), GetInstanceID(),
                              "Cannot set field of view on camera with name '%s' while VR is enabled.", GetName());
    m_FieldOfView = std::clamp(degrees, 1.0f, 179.0f);
    MarkProjectionDirty();
    // The sensor stays as it is and the focal length is solved for instead, the inverse of the
    // formula in GetFieldOfView. For 60 degrees and a sensor height of 24 that is 12 / tan(30°),
    // about 20.8.
    if (m_ProjectionMatrixMode == kProjectionPhysical)
        m_FocalLength = m_SensorSize.y * 0.5f / std::tan(m_FieldOfView * 0.017453292f * 0.5f);
}

void Camera::SetProjectionMatrixMode(int32_t mode)
{
    // Out-of-range modes are pulled to the nearest valid one. Leaving the explicit mode also makes
    // the non-jittered matrix follow the projection again, as no separately supplied one applies
    // any more.
    m_ProjectionMatrixMode = std::clamp(mode, int32_t(kProjectionExplicit), int32_t(kProjectionPhysical));
    if (m_ProjectionMatrixMode != kProjectionExplicit)
        m_ImplicitNonJitteredProjection = true;
    if (m_ProjectionMatrixMode == kProjectionPhysical)
        UpdatePhysicalFieldOfView();
    MarkProjectionDirty();
}

void Camera::SetSensorSize(const Vector2f& size)
{
    m_SensorSize = size;
    if (m_ProjectionMatrixMode == kProjectionPhysical)
        UpdatePhysicalFieldOfView();
    MarkProjectionDirty();
}

void Camera::SetLensShift(const Vector2f& shift)
{
    m_LensShift = shift;
    MarkProjectionDirty();
    // The shift feeds m_PhysicalLensShift, so the derived values are recomputed here in whichever
    // mode the camera is. The field of view doesn't depend on the shift, so it isn't touched.
    UpdatePhysicalDerivedValues();
}

void Camera::SetFocalLength(float millimetres)
{
    m_FocalLength = millimetres;
    // In the other modes the focal length doesn't enter the projection, so it is only remembered.
    // In physical mode the call clamps it and marks the projection dirty.
    if (m_ProjectionMatrixMode == kProjectionPhysical)
        UpdatePhysicalFieldOfView();
}

void Camera::UpdatePhysicalFieldOfView()
{
    const float halfHeight = m_SensorSize.y * 0.5f;
    // The limits are the focal lengths at which the field of view reaches 179 and 1 degrees, the
    // same range SetFieldOfView allows. For a sensor height of 24 they are about 0.105 and 1375,
    // so a focal length of 0 becomes 0.105 and the division below is defined.
    m_FocalLength = std::clamp(m_FocalLength, halfHeight / 114.58831f, halfHeight / 0.008726868f);
    // Keeps the stored field of view equal to what the lens gives, so code that reads
    // m_FieldOfView directly sees a matching value after the mode changes.
    m_FieldOfView = kDegreesPerHalfRadian * std::atan(halfHeight / m_FocalLength);
    MarkProjectionDirty();
    UpdatePhysicalDerivedValues();
}

void Camera::UpdatePhysicalDerivedValues() const
{
    // The sensor's width is fitted to the view, and its usable height is width / aspect. A 36 by
    // 24 sensor at 16:9 uses a height of 20.25, which at focal length 50 gives about 22.9 degrees,
    // less than the 27 of the full height.
    m_PhysicalFieldOfView = kDegreesPerHalfRadian * std::atan(m_SensorSize.x / m_Aspect * 0.5f / m_FocalLength);
    // Rescales the vertical shift from a fraction of the full sensor height to one of the height
    // in use. In the 36 by 24 case at 16:9, a shift of 0.1 is 2.4 of 24, and 2.4 of 20.25 is about
    // 0.119.
    m_PhysicalLensShift = Vector2f(m_LensShift.x, m_LensShift.y * m_Aspect * m_SensorSize.y / m_SensorSize.x);
}

// ---- viewport, aspect, depth ---------------------------------------------------------------

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    MarkProjectionDirty();
    // The aspect has to be renewed before the physical values below, because they divide by it.
    if (m_ImplicitAspect)
        ResetAspect();
    if (m_ProjectionMatrixMode == kProjectionPhysical)
        UpdatePhysicalFieldOfView();
}

void Camera::SetDepth(float depth)
{
    // An unchanged depth skips the removal and insertion, so setting the same value each frame
    // costs nothing and leaves the camera's place in the manager alone.
    if (depth == m_Depth)
        return;
    m_Depth = depth;
    if (IsAddedToManager())
        ReRegister();
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    // From here on a change of screen or target size leaves the aspect alone, until ResetAspect
    // sets the flag again.
    m_ImplicitAspect = false;
    MarkProjectionDirty();
    if (m_ProjectionMatrixMode == kProjectionPhysical)
        UpdatePhysicalDerivedValues();
}

void Camera::ResetAspect()
{
    const Rectf r = GetScreenViewportRect();
    // A target or viewport without height gives 1 instead of a division by zero. A 1920 by 1080
    // rect gives about 1.78, and the same target with a viewport of half the height about 3.56.
    m_Aspect = r.height != 0.0f ? r.width / r.height : 1.0f;
    m_ImplicitAspect = true;
    MarkProjectionDirty();
    if (m_ProjectionMatrixMode == kProjectionPhysical)
        UpdatePhysicalDerivedValues();
}

void Camera::UpdateImplicitAspect() const
{
    // An implicit aspect follows the pixel rect wherever the screen or target size changed.
    if (!m_ImplicitAspect)
        return;
    const Rectf r = GetScreenViewportRect();
    const float aspect = r.height != 0.0f ? r.width / r.height : 1.0f;
    // This runs at each read of the aspect or the projection, so an unchanged value has to return
    // here; otherwise the cached projection would be rebuilt every time.
    if (aspect == m_Aspect)
        return;
    m_Aspect = aspect;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    if (m_ProjectionMatrixMode == kProjectionPhysical)
        UpdatePhysicalDerivedValues();
}

float Camera::GetAspect() const
{
    UpdateImplicitAspect();
    return m_Aspect;
}

// Resolves the path the camera really uses. The player settings choice is replaced by the current
// tier's path, or forward without graphics settings, and a deferred path then falls back to
// forward where it can't be used.
int32_t Camera::GetRenderingPath() const
{
    int32_t path = m_RenderingPath;
    if (path == kRenderingPathUsePlayerSettings)
    {
        const GraphicsSettings* settings = GetGraphicsSettingsPtr();
        path = settings != nullptr ? settings->GetTierSettings(GraphicsCaps::Instance().graphicsTier).renderingPath : kRenderingPathForward;
    }
    if (path == kRenderingPathDeferredLighting || path == kRenderingPathDeferredShading)
    {
        const GraphicsCaps& caps = GraphicsCaps::Instance();
        const bool supported = path == kRenderingPathDeferredShading ? caps.hasDeferredShading : caps.hasPrePassRenderLoop;
        const Matrix4x4f projection = GetProjectionMatrix();
        // Elements 2 and 6 are the x and y terms of the projection's depth row, which an oblique
        // near plane makes non-zero. Deferred paths are kept only with device support, a
        // perspective camera and both terms at zero.
        if (!supported || m_Orthographic || projection[2] != 0.0f || projection[6] != 0.0f)
            path = kRenderingPathForward;
    }
    return path;
}

Shader* Camera::GetReplacementShader() const
{
    return dynamic_pptr_cast<Shader>(Object::IDToPointer(m_ReplacementShader.GetInstanceID()));
}

// ---- matrices --------------------------------------------------------------------------------

Matrix4x4f Camera::CalculateProjection(float zNear, float zFar, float fieldOfView, float aspect) const
{
    Matrix4x4f projection;
    // The orthographic size is half the view's height, and the field of view plays no part. A size
    // of 5 with an aspect of 2 covers 20 units across and 10 down.
    if (m_Orthographic)
        projection.SetOrtho(-m_OrthographicSize * aspect, m_OrthographicSize * aspect, -m_OrthographicSize, m_OrthographicSize, zNear, zFar);
    else
        projection.SetPerspective(fieldOfView, aspect, zNear, zFar);
    return projection;
}

Matrix4x4f Camera::GetProjectionMatrix() const
{
    // Has to run before the dirty test, since a changed screen or target size shows up only here
    // and sets the flag.
    UpdateImplicitAspect();
    if (!m_DirtyProjectionMatrix)
        return m_ProjectionMatrix;
    // An explicit projection matches neither branch, so m_ProjectionMatrix keeps the matrix it was
    // given even when something such as a near plane change has marked it dirty.
    if (m_ProjectionMatrixMode == kProjectionPhysical)
    {
        const float fieldOfView = kDegreesPerHalfRadian * std::atan(m_SensorSize.x / m_Aspect * 0.5f / m_FocalLength);
        m_ProjectionMatrix.SetPerspective(fieldOfView, m_Aspect, m_NearClip, m_FarClip);
        // Elements 8 and 9 are the x and y rows of the third column, which move the picture in
        // proportion to depth and so by a constant amount after the divide. Clip space is 2 wide,
        // hence the factor: a shift of 0.5 moves the picture by half its width. The writes must
        // follow SetPerspective, which fills the whole matrix.
        m_ProjectionMatrix[8] = 2.0f * m_LensShift.x;
        m_ProjectionMatrix[9] = 2.0f * m_LensShift.y * m_Aspect * m_SensorSize.y / m_SensorSize.x;
    }
    else if (m_ProjectionMatrixMode == kProjectionImplicit)
        m_ProjectionMatrix = CalculateProjection(m_NearClip, m_FarClip, m_FieldOfView, m_Aspect);
    if (m_ImplicitNonJitteredProjection)
        m_NonJitteredProjectionMatrix = m_ProjectionMatrix;
    m_DirtyProjectionMatrix = false;
    return m_ProjectionMatrix;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& projection)
{
    m_ProjectionMatrix = projection;
    m_ProjectionMatrixMode = kProjectionExplicit;
    // The matrix is final as given, so there is nothing to rebuild; only the combined
    // world-to-clip matrix goes out of date.
    m_DirtyProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
    // A matrix with x or y terms in its depth row, such as one with an oblique near plane, doesn't
    // replace the non-jittered matrix. The earlier one and its flag then stay as they were.
    if (projection[2] == 0.0f && projection[6] == 0.0f)
    {
        m_NonJitteredProjectionMatrix = projection;
        m_ImplicitNonJitteredProjection = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    m_ProjectionMatrixMode = kProjectionImplicit;
    m_ImplicitNonJitteredProjection = true;
    MarkProjectionDirty();
}

Matrix4x4f Camera::GetNonJitteredProjectionMatrix() const
{
    // Calling the getter first also refreshes the stored non-jittered copy. While the flag is set
    // both matrices are the same; otherwise the one kept by SetProjectionMatrix or put back by
    // RestoreMatrices is returned.
    const Matrix4x4f projection = GetProjectionMatrix();
    return m_ImplicitNonJitteredProjection ? projection : m_NonJitteredProjectionMatrix;
}

Matrix4x4f Camera::ComputeWorldToCamera() const
{
    Matrix4x4f view;
    // The transform looks along +z while view space looks along -z, so z is flipped: a point 5
    // units ahead of the camera gets z = -5. The flip is the left factor, so it applies after the
    // world-to-local step.
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f worldToLocal;
    worldToLocal.SetIdentity();
    // The variant without scale keeps a scaled game object from stretching the view. A camera
    // without a transform views from the origin with no rotation.
    if (GetGameObjectPtr() != nullptr && GetGameObject().GetTransformPtr() != nullptr)
        worldToLocal = GetGameObject().GetTransformPtr()->GetWorldToLocalMatrixNoScale();
    view *= worldToLocal;
    return view;
}

Matrix4x4f Camera::GetWorldToCameraMatrix() const
{
    // The implicit matrix is computed at every call and never cached, so a moved transform needs
    // no notification to be seen here.
    return m_ImplicitWorldToCameraMatrix ? ComputeWorldToCamera() : m_WorldToCameraMatrix;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCameraMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f::Invert(GetWorldToCameraMatrix(), cameraToWorld);
    return cameraToWorld;
}

// Rebuilt at every call as projection times view, so it is current even if only the transform
// moved. The reference points at a member that the next call overwrites; copy the matrix to keep
// it.
const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    m_WorldToClipMatrix = GetProjectionMatrix();
    m_WorldToClipMatrix *= GetWorldToCameraMatrix();
    m_DirtyWorldToClipMatrix = false;
    return m_WorldToClipMatrix;
}

// Gives the camera's projection with another near plane and the same far plane. Implicit and
// physical projections are built fresh from the lens fields, so the cached matrix isn't changed;
// an explicit one starts from its non-jittered matrix.
Matrix4x4f Camera::GetProjectionWithNear(float zNear) const
{
    Matrix4x4f projection;
    if (m_ProjectionMatrixMode == kProjectionPhysical)
    {
        UpdateImplicitAspect();
        projection.SetPerspective(kDegreesPerHalfRadian * std::atan(m_SensorSize.x / m_Aspect * 0.5f / m_FocalLength), m_Aspect, m_NearClip,
                                  m_FarClip);
        projection.Get(0, 2) = 2.0f * m_LensShift.x;
        projection.Get(1, 2) = 2.0f * m_LensShift.y * m_Aspect * m_SensorSize.y / m_SensorSize.x;
    }
    else if (m_ProjectionMatrixMode == kProjectionImplicit)
        projection = CalculateProjection(m_NearClip, m_FarClip, m_FieldOfView, GetAspect());
    else
        projection = GetNonJitteredProjectionMatrix();
    projection.AdjustDepthRange(zNear, m_FarClip);
    return projection;
}

float Camera::GetProjectionNear() const
{
    const Matrix4x4f m = GetProjectionMatrix();
    if (m_ProjectionMatrixMode != kProjectionExplicit || IsOrthographicMatrix(m))
        return m_NearClip;
    // The near plane of a projection matrix is row 3 plus row 2, with its offset in the last
    // column. For near 1 and far 3 the depth row holds -2 and -3 and the bottom row -1 and 0, so
    // the normal's length is 3, the offset -3 and the distance 3 / 3 = 1.
    const Vector3f normal(m.Get(3, 0) + m.Get(2, 0), m.Get(3, 1) + m.Get(2, 1), m.Get(3, 2) + m.Get(2, 2));
    const float length = Magnitude(normal);
    return length > 0.0f ? -(m.Get(3, 3) + m.Get(2, 3)) / length : m_NearClip;
}

float Camera::GetProjectionFar() const
{
    const Matrix4x4f m = GetProjectionMatrix();
    if (m_ProjectionMatrixMode != kProjectionExplicit || IsOrthographicMatrix(m))
        return m_FarClip;
    // The far plane is row 3 minus row 2. With near 1 and far 3 this leaves a normal of length 1
    // and an offset of 3, so the distance is 3. A zero normal falls back to the stored plane.
    const Vector3f normal(m.Get(3, 0) - m.Get(2, 0), m.Get(3, 1) - m.Get(2, 1), m.Get(3, 2) - m.Get(2, 2));
    const float length = Magnitude(normal);
    return length > 0.0f ? (m.Get(3, 3) - m.Get(2, 3)) / length : m_FarClip;
}

Vector2f Camera::GetFrustumSizeAtDistance(float distance) const
{
    float fieldOfView = m_FieldOfView;
    if (m_ProjectionMatrixMode == kProjectionPhysical)
    {
        UpdateImplicitAspect();
        // The aspect may just have changed, and the physical field of view depends on it, so the
        // derived values are refreshed before being read.
        UpdatePhysicalDerivedValues();
        fieldOfView = m_PhysicalFieldOfView;
    }
    // Orthographic views have the same size at every distance. In perspective, 60 degrees at
    // distance 10 gives 2 * 10 * tan(30°), about 11.5 high.
    const float height = m_Orthographic ? 2.0f * m_OrthographicSize : 2.0f * distance * std::tan(fieldOfView * 0.5f * 0.017453292f);
    return Vector2f(height * GetAspect(), height);
}

// The getters are used so that dirty matrices are brought up to date before being copied; the mode
// and flags go along so that RestoreMatrices can tell given matrices from computed ones. Clip
// planes, field of view and aspect aren't part of the copy.
Camera::SavedMatrices Camera::SaveMatrices() const
{
    return SavedMatrices{GetWorldToCameraMatrix(), GetProjectionMatrix(), GetNonJitteredProjectionMatrix(), m_ImplicitWorldToCameraMatrix,
                         m_ProjectionMatrixMode, m_ImplicitNonJitteredProjection};
}

void Camera::RestoreMatrices(const SavedMatrices& saved)
{
    m_WorldToCameraMatrix = saved.worldToCamera;
    m_ProjectionMatrix = saved.projection;
    m_NonJitteredProjectionMatrix = saved.nonJitteredProjection;
    m_ImplicitWorldToCameraMatrix = saved.implicitWorldToCamera;
    m_ProjectionMatrixMode = saved.projectionMode;
    m_ImplicitNonJitteredProjection = saved.implicitNonJitteredProjection;
    // An explicit projection is the restored matrix itself; the implicit ones are recomputed.
    m_DirtyProjectionMatrix = saved.projectionMode != kProjectionExplicit;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::UpdateMatricesAfterEnable()
{
    Matrix4x4f viewProjection = GetNonJitteredProjectionMatrix();
    // The conversion to the device's conventions applies to the projection alone, so it has to
    // happen before the view is multiplied in.
    if (IsGfxDevice())
        GetGfxRenderStateInterface().CalculateDeviceProjection(viewProjection, GraphicsCaps::Instance().clipDepthMinusOneToOne, false);
    viewProjection *= GetWorldToCameraMatrix();
    // Both frames start equal, so a camera that was just enabled shows no motion. Otherwise its
    // first frame would be compared with the matrix of an earlier time, or the identity.
    m_PreviousViewProjection = m_CurrentViewProjection = viewProjection;
}

void Camera::UpdateVelocity()
{
    const Vector3f position = GetGameObjectPtr() != nullptr && GetGameObject().GetTransformPtr() != nullptr
                                  ? GetGameObject().GetTransformPtr()->GetPosition()
                                  : Vector3f(0.0f, 0.0f, 0.0f);
    const TimeManager* time = GetTimeManagerPtr();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // No elapsed time, as when paused, or no time manager gives zero rather than a division by
    // zero. Moving 2 units in 0.5 seconds gives 4 units per second. The position is remembered in
    // either case.
    m_Velocity = deltaTime > 0.0f ? (position - m_LastPosition) * (1.0f / deltaTime) : Vector3f(0.0f, 0.0f, 0.0f);
    m_LastPosition = position;
}

bool Camera::IsValidToRender() const
{
    const Rectf& r = m_NormalizedViewPortRect;
    if (r.width <= 0.00001f || r.height <= 0.00001f)
        return false;
    // Refuses only a viewport that lies wholly outside the target. One with x = -0.5 and width 1
    // is half visible and passes; one starting at x = 1 doesn't.
    if (r.x >= 1.0f || r.x + r.width <= 0.0f || r.y >= 1.0f || r.y + r.height <= 0.0f)
        return false;
    if (m_FarClip <= m_NearClip)
        return false;
    // An orthographic camera may have its near plane at or behind its position, and a negative
    // size passes too; only a size of practically zero is refused. Perspective needs a near plane
    // in front and a field of view that isn't zero.
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 0.000001f;
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 0.000001f;
}

// ---- target ----------------------------------------------------------------------------------

RenderTexture* Camera::GetTargetTexture() const
{
    return dynamic_pptr_cast<RenderTexture>(Object::IDToPointer(m_TargetTexture.GetInstanceID()));
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (texture != nullptr)
    {
        // Has to come before the surfaces are asked for below, so that a texture that wasn't
        // created yet has them.
        texture->Create();
        color = texture->GetColorSurface();
        depth = texture->GetDepthSurface();
    }
    else if (IsGfxDevice())
    {
        color = GetGfxRenderTargetInterface().GetBackBufferColorSurface();
        depth = GetGfxRenderTargetInterface().GetBackBufferDepthSurface();
    }
    RenderTexture* originating = texture;
    SetTargetBuffers(texture, 1, &color, depth, &originating);
}

void Camera::SetTargetBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    SetTargetBuffers(nullptr, 1, &color, depth, nullptr);
}

void Camera::SetTargetBuffers(RenderTexture* texture, int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                              RenderTexture* const* originating)
{
    ZELKO_FAIL_IF_OBJECT_VOID(count < 0 || count > kMaxTargetBuffers, GetInstanceID(),
                              "Camera.SetTargetBuffers takes 0 to %d colour buffers, not %d", kMaxTargetBuffers, count);
    const int32_t textureID = texture != nullptr ? texture->GetInstanceID() : 0;
    if (textureID == m_TargetTexture.GetInstanceID())
    {
        // For a texture, the same ID is enough to return early. Without one, both IDs are 0, so
        // the buffer count, the depth buffer and each colour buffer have to match before the call
        // counts as no change.
        bool same = texture != nullptr || (count == m_TargetColorBufferCount && depth == m_TargetDepthBuffer);
        for (int i = 0; same && texture == nullptr && i < count; ++i)
            same = colors[i] == m_TargetColorBuffers[i];
        if (same)
            return;
    }
    m_TargetTexture.SetInstanceID(textureID);
    m_CurrentTargetTexture = texture;
    // Runs over the whole array, not just count entries, so no pointer from an earlier, larger set
    // of buffers stays behind.
    for (int i = 0; i < kMaxTargetBuffers; ++i)
    {
        m_TargetColorBuffers[i] = i < count ? colors[i] : nullptr;
        m_TargetOriginatingTextures[i] = i < count && originating != nullptr ? originating[i] : nullptr;
    }
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;
    // Comes after the new target is stored, because the aspect is taken from the new target's
    // size.
    if (m_ImplicitAspect)
        ResetAspect();
    // No camera stack renders yet, so a registered camera always moves between the lists here.
    if (IsAddedToManager())
        ReRegister();
}

Vector2f Camera::GetRenderTargetSize() const
{
    if (const RenderTexture* target = GetTargetTexture())
        return Vector2f(float(target->GetWidth()), float(target->GetHeight()));
    // A back buffer's own size isn't used; it falls through to the screen manager below. Without a
    // screen manager the size is 0 by 0, which the callers have to handle as an empty rect.
    if (m_TargetColorBufferCount > 0 && m_TargetColorBuffers[0] != nullptr && m_TargetColorBuffers[0]->isBackBuffer == 0)
        return Vector2f(float(m_TargetColorBuffers[0]->width), float(m_TargetColorBuffers[0]->height));
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? Vector2f(float(screen->GetWidth()), float(screen->GetHeight())) : Vector2f(0.0f, 0.0f);
}

// The viewport in pixels, cut to the target. On a target 1000 wide, x = -0.25 with width 0.5 gives
// 0 to 250. A viewport starting at 1.2 would end at the clamped 1000, and the negative width
// becomes 0.
Rectf Camera::GetScreenViewportRect() const
{
    const Vector2f size = GetRenderTargetSize();
    const Rectf& n = m_NormalizedViewPortRect;
    const float x0 = std::max(n.x * size.x, 0.0f), y0 = std::max(n.y * size.y, 0.0f);
    const float x1 = std::min((n.x + n.width) * size.x, size.x), y1 = std::min((n.y + n.height) * size.y, size.y);
    return Rectf(x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f));
}

int Camera::GetPixelWidth() const
{
    return int(RoundRectToPixels(GetPixelRect()).width);
}

int Camera::GetPixelHeight() const
{
    return int(RoundRectToPixels(GetPixelRect()).height);
}

namespace
{
// A destroyed render texture leaves the cameras (the current one's target among them), then the
// render buffers.
void ForgetDestroyedRenderTexture(RenderTexture* texture)
{
    Camera::OnRenderTextureDestroyed(texture);
    if (Camera* current = GetRenderManager().GetCurrentCamera(); current != nullptr && current->GetTargetTexture() == texture)
        current->SetTargetTexture(nullptr);
    RenderBufferManager::ForgetDestroyedTexture(texture);
}

// Render textures reach the cameras through their hooks, installed before main.
const RunBeforeMain s_RenderTextureHookInstaller([] {
    RenderTextureHooks& hooks = GetRenderTextureHooks();
    hooks.surfacesReleased = &Camera::OnRenderTextureSurfacesReleased;
    hooks.textureDestroyed = &ForgetDestroyedRenderTexture;
});
}

void Camera::OnRenderTextureSurfacesReleased(const RenderSurfaceBase* surface, const RenderTexture* texture)
{
    if (s_AllCameras.Get() == nullptr)
        return;
    for (Camera* camera : *s_AllCameras.Get())
    {
        // The texture is matched by its ID and the surfaces by pointer, because SetTargetBuffers
        // can take bare surfaces with no texture set. Either argument may be null, and a null
        // never matches.
        const bool t = texture != nullptr && camera->m_TargetTexture.GetInstanceID() == texture->GetInstanceID();
        const bool c = texture != nullptr && camera->m_CurrentTargetTexture == texture;
        bool b = false;
        for (int i = 0; i < camera->m_TargetColorBufferCount; ++i)
            b = b || (surface != nullptr && camera->m_TargetColorBuffers[i] == surface);
        const bool d = surface != nullptr && camera->m_TargetDepthBuffer == surface;
        // One released surface drops the whole set of buffers, as the rest is no complete target.
        // The count goes back to 1 with a null entry, so a camera without a target texture takes
        // its size from the screen.
        if (d || t || b)
        {
            std::fill(std::begin(camera->m_TargetColorBuffers), std::end(camera->m_TargetColorBuffers), nullptr);
            camera->m_TargetDepthBuffer = nullptr;
            camera->m_TargetColorBufferCount = 1;
        }
        if (c)
            camera->m_CurrentTargetTexture = nullptr;
        // Reports only an enabled camera whose buffers were given directly, with no target texture
        // set, matching the message.
        if ((b || d) && camera->m_TargetTexture.GetInstanceID() == 0 && camera->GetEnabled())
            DebugStringToFile(Format("Releasing a render texture which is being used as a camera target (via Camera.SetTargetBuffers) for "
                                     "camera with name '%s'.",
                                     camera->GetName())
                                  .c_str(),
                              __FILE__, __LINE__, kAssert, camera->GetInstanceID());
    }
}

void Camera::OnRenderTextureDestroyed(const RenderTexture* texture)
{
    if (texture == nullptr || s_AllCameras.Get() == nullptr)
        return;
    // The stack being rendered lets go of it first.
    if (RenderManager* manager = GetRenderManagerPtr(); manager != nullptr && manager->GetCurrentCameraStack() != nullptr)
        manager->GetCurrentCameraStack()->ForgetTexture(texture);
    const int32_t id = texture->GetInstanceID();
    // Re-registering moves cameras between the render manager's lists, never this list.
    for (Camera* camera : std::vector<Camera*>(AllCameras()))
    {
        if (camera->m_TargetTexture.GetInstanceID() != id)
            continue;
        // Cleared before re-registering, so that the manager adds the camera as one without this
        // texture.
        camera->m_TargetTexture.SetInstanceID(0);
        if (camera->m_CurrentTargetTexture == texture)
            camera->m_CurrentTargetTexture = nullptr;
        if (camera->IsAddedToManager())
            camera->ReRegister();
        if (camera->GetEnabled())
            ErrorStringObject("Releasing render texture that is set as Camera.targetTexture!", camera->GetInstanceID());
    }
}

// ---- image filters ---------------------------------------------------------------------------

void Camera::AddImageFilter(const ImageFilter& filter)
{
    // Removing first keeps the same filter from being listed twice and puts it in its present
    // place. It also has to precede the search below, whose position would be invalid after an
    // erase.
    RemoveImageFilter(filter);
    auto componentIndex = [](const ImageFilter& f) {
        const Zelko::Component* component = dynamic_pptr_cast<Zelko::Component>(f.component);
        return component != nullptr && component->GetGameObjectPtr() != nullptr ? component->GetGameObject().GetComponentIndex(component) : -1;
    };
    // Order class 0 marks the filters that run in the opaque stage; the other classes share the
    // second list.
    std::vector<ImageFilter>& list = filter.orderClass == 0 ? m_RenderLoop->opaqueImageFilters : m_RenderLoop->imageFilters;
    const int index = componentIndex(filter);
    auto position = list.begin();
    for (auto it = list.begin(); it != list.end(); ++it)
    {
        const int otherIndex = componentIndex(*it);
        // Ends up behind the last filter of a lower class, or of the same class with a component
        // index not above this one. With indices 2 and 5 listed in one class, index 3 goes between
        // them. If none qualifies, the filter goes to the front.
        if (it->orderClass < filter.orderClass || (it->orderClass == filter.orderClass && otherIndex <= index))
            position = it + 1;
    }
    list.insert(position, filter);
}

void Camera::RemoveImageFilter(const ImageFilter& filter)
{
    // Searches both lists, so the order class carried by the passed filter doesn't decide where it
    // is looked for.
    for (std::vector<ImageFilter>* list : {&m_RenderLoop->opaqueImageFilters, &m_RenderLoop->imageFilters})
        list->erase(std::remove(list->begin(), list->end(), filter), list->end());
}

void Camera::DefaultPerformEyeRenderFunction::Perform(Camera* camera, CullResults* results, uint32_t renderFlags)
{
    if (camera == nullptr || results == nullptr)
        return;
    const RenderMatrices matrices = camera->GetRenderMatrices();
    camera->RenderInternal(*results, GetGlobalShaderContext(), &matrices, renderFlags, GetDefaultPerformRenderFunction(), nullptr);
}

Camera::PerformEyeRenderFunction& Camera::GetDefaultPerformEyeRenderFunction()
{
    // Stateless, so one instance serves every eye render for the process's life.
    static DefaultPerformEyeRenderFunction s_Default;
    return s_Default;
}

RenderTexture* Camera::RunImageFilters(bool opaqueStage)
{
    return opaqueStage ? ImageFilters::RenderOpaqueImageFilters(*m_RenderLoop) : ImageFilters::RenderImageFilters(*m_RenderLoop);
}

void Camera::RunEvent(int cameraEvent, ShaderContext&, RenderNodeQueue*)
{
    InvokeCommandBuffers(cameraEvent);
    NotifyRenderLoopStep(kRenderLoopStepCameraEvent, cameraEvent);
}

void Camera::RenderSkybox(ShaderContext& context)
{
    // The events before and after the skybox run whatever the clear flags are, so command buffers
    // attached to them still execute on a camera that draws no sky.
    RunEvent(kCameraEventBeforeSkybox, context, nullptr);
    if (m_ClearFlags == kClearSkybox)
    {
        NotifyRenderLoopStep(kRenderLoopStepSkybox, 0);
        if (Material* sky = GetSkyboxMaterial())
            RenderSkyboxMaterial(*sky, *this, context);
    }
    RunEvent(kCameraEventAfterSkybox, context, nullptr);
}

Material* Camera::GetSkyboxMaterial() const
{
    // A sky on the camera's own game object wins over the scene-wide one from the render settings.
    // With neither the result is null and RenderSkybox draws nothing.
    if (Material* own = GetSkyboxComponentMaterial(GetGameObjectPtr()))
        return own;
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? dynamic_pptr_cast<Material>(Object::IDToPointer(settings->GetSkyboxMaterial().GetInstanceID())) : nullptr;
}

Matrix4x4f Camera::GetStereoViewMatrix(int eye) const
{
    // The left eye sits half the separation to the camera's left, so the world moves right in
    // its view.
    Matrix4x4f shift;
    shift.SetIdentity();
    // With the default separation of 0.022 the left eye's view is shifted by +0.011 and the right
    // eye's by -0.011. The shift is the left factor, so it acts along the camera's own x axis, not
    // the world's.
    shift.Get(0, 3) = (eye == kLeftEye ? 0.5f : -0.5f) * m_StereoSeparation;
    return shift *= GetWorldToCameraMatrix();
}

Matrix4x4f Camera::GetStereoProjectionMatrix(int) const
{
    return GetProjectionMatrix();
}

Matrix4x4f Camera::GetStereoNonJitteredProjectionMatrix(int) const
{
    return GetNonJitteredProjectionMatrix();
}

const std::vector<Camera::ImageFilter>& Camera::GetOpaqueImageFilters() const
{
    return m_RenderLoop->opaqueImageFilters;
}

const std::vector<Camera::ImageFilter>& Camera::GetImageFilters() const
{
    return m_RenderLoop->imageFilters;
}

// ---- conversions and rays ----------------------------------------------------------------------

Matrix4x4f Camera::GetClipToWorld(int /*eye*/) const
{
    // No camera renders in stereo here, so every eye is the mono eye.
    Matrix4x4f clipToWorld;
    // A matrix that can't be inverted becomes all zero. Unproject then computes w = 0 and reports
    // failure, so no separate error path is needed.
    if (!Matrix4x4f::Invert(GetWorldToClipMatrix(), clipToWorld))
        clipToWorld.SetZero();
    return clipToWorld;
}

bool Camera::Unproject(const Vector3f& screen, int eye, Vector3f& out) const
{
    // Set up front, so every failing return below leaves the caller with the origin rather than an
    // undefined point.
    out = Vector3f(0.0f, 0.0f, 0.0f);
    const Rectf r = GetPixelRect();
    // A minimized or zero-size view has no point to unproject (and no division by its size).
    if (r.width <= 0.0f || r.height <= 0.0f)
        return false;
    const Matrix4x4f m = GetClipToWorld(eye);
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    // Pixels are mapped to -1..1 within the rect: with x = 0 and width 800, pixel 400 becomes 0.
    // The fixed clip depth only picks some point on the pixel's line of sight; the end of the
    // method moves it to the depth in screen.z.
    const Vector3f clip((screen.x - r.x) * 2.0f / r.width - 1.0f, (screen.y - r.y) * 2.0f / r.height - 1.0f, 0.95f);
    const float w = Dot4(m.GetRow(3), clip);
    if (std::fabs(w) <= 1e-7f)
        return false;
    const Vector3f p = Vector3f(Dot4(m.GetRow(0), clip), Dot4(m.GetRow(1), clip), Dot4(m.GetRow(2), clip)) / w;
    const Vector3f position = cameraToWorld.GetPosition();
    // The camera's z axis points backwards, so its negative is the viewing direction, and d is the
    // point's depth in front of the camera.
    const Vector3f view = -cameraToWorld.GetAxisZ();
    const float d = Dot(p - position, view);
    if (std::fabs(d) < 1e-6f)
        return false;
    // Orthographic lines of sight are parallel, so the point slides along the view direction by
    // the missing depth. In perspective they meet at the camera, so the offset from it is scaled:
    // a point at depth 20 wanted at 5 is multiplied by 0.25.
    if (IsOrthographicMatrix(m))
        out = p + view * (screen.z - d);
    else
        out = position + (p - position) * (screen.z / d);
    return true;
}

Vector3f Camera::ScreenToWorld(const Vector3f& screen, int eye) const
{
    Vector3f world;
    // On failure the error is logged and the origin is returned, so a caller can't tell it from a
    // real hit at the origin; Unproject returns the result as a flag.
    if (!Unproject(screen, eye, world))
    {
        const RectInt r = [](const Rectf& f) { return RectInt{int32_t(f.x), int32_t(f.y), int32_t(f.width), int32_t(f.height)}; }(GetPixelRect());
        ErrorStringObject(Format("Screen position out of view frustum (screen pos %f, %f, %f) (Camera rect %d %d %d %d)", screen.x, screen.y,
                                 screen.z, r.x, r.y, r.width, r.height)
                              .c_str(),
                          GetInstanceID());
    }
    return world;
}

Vector3f Camera::ViewportToWorld(const Vector3f& viewport, int eye) const
{
    const Rectf s = GetScreenViewportRect();
    return ScreenToWorld(Vector3f(s.x + viewport.x * s.width, s.y + viewport.y * s.height, viewport.z), eye);
}

Vector3f Camera::WorldToScreen(const Vector3f& world, int /*eye*/, bool* ok) const
{
    if (ok != nullptr)
        *ok = false;
    const Matrix4x4f& w2c = GetWorldToClipMatrix();
    const float w = Dot4(w2c.GetRow(3), world);
    // A point in the camera's own plane has no projection. It gives zero with ok left false, and
    // the division below never sees a w near zero.
    if (std::fabs(w) <= 1e-7f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const Rectf r = GetPixelRect();
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const float x = r.x + (Dot4(w2c.GetRow(0), world) / w + 1.0f) * r.width * 0.5f;
    const float y = r.y + (Dot4(w2c.GetRow(1), world) / w + 1.0f) * r.height * 0.5f;
    // The distance along the viewing direction, not clip depth, so Unproject can take the result
    // back. It is negative for a point behind the camera, for which ok is still true; test z to
    // tell the two apart.
    const float z = -Dot(world - cameraToWorld.GetPosition(), cameraToWorld.GetAxisZ());
    if (ok != nullptr)
        *ok = true;
    return Vector3f(x, y, z);
}

Vector3f Camera::ScreenToViewport(const Vector3f& screen) const
{
    const Rectf s = GetScreenViewportRect();
    // An empty viewport has no inner coordinates, so only the depth is passed through.
    if (s.width <= 0.0f || s.height <= 0.0f)
        return Vector3f(0.0f, 0.0f, screen.z);
    return Vector3f((screen.x - s.x) / s.width, (screen.y - s.y) / s.height, screen.z);
}

Vector3f Camera::WorldToViewport(const Vector3f& world, int eye) const
{
    return ScreenToViewport(WorldToScreen(world, eye));
}

Vector3f Camera::ViewportToCameraSpace(const Vector3f& viewport, int /*eye*/) const
{
    Matrix4x4f inverse;
    if (!Matrix4x4f::Invert(GetProjectionMatrix(), inverse))
        return Vector3f(0.0f, 0.0f, viewport.z);
    const float depth = (viewport.z - m_NearClip) / m_FarClip;
    const Vector4f p = inverse.MultiplyVector4(Vector4f(2.0f * viewport.x - 1.0f, 2.0f * viewport.y - 1.0f, 2.0f * depth - 1.0f, 1.0f));
    if (std::fabs(p.w) <= 1e-7f)
        return Vector3f(0.0f, 0.0f, viewport.z);
    return Vector3f(p.x / p.w, p.y / p.w, viewport.z);
}

void Camera::ComputeFrustumCorners(const Rectf& viewport, int /*eye*/, float distance, Vector3f outCorners[4]) const
{
    Matrix4x4f inverse;
    const bool invertible = Matrix4x4f::Invert(GetProjectionMatrix(), inverse);
    const float x0 = 2.0f * viewport.x - 1.0f, y0 = 2.0f * viewport.y - 1.0f;
    const float x1 = 2.0f * (viewport.x + viewport.width) - 1.0f, y1 = 2.0f * (viewport.y + viewport.height) - 1.0f;
    // The corners go bottom left, top left, top right, bottom right, and outCorners keeps that
    // order.
    const Vector2f clip[4] = {Vector2f(x0, y0), Vector2f(x0, y1), Vector2f(x1, y1), Vector2f(x1, y0)};
    for (int i = 0; i < 4; ++i)
    {
        const Vector4f p = invertible ? inverse.MultiplyVector4(Vector4f(clip[i].x, clip[i].y, 0.95f, 1.0f)) : Vector4f(0, 0, 0, 0);
        if (std::fabs(p.w) <= 1e-7f)
        {
            outCorners[i] = Vector3f(0.0f, 0.0f, 0.0f);
            continue;
        }
        // View space looks along -z, so z is turned round to make depth positive. The corner is
        // then scaled from the camera's position until its depth equals distance: a corner at
        // depth 2 wanted at 10 is multiplied by 5.
        Vector3f corner(p.x / p.w, p.y / p.w, -(p.z / p.w));
        if (corner.z != 0.0f)
            corner = corner * (distance / corner.z);
        outCorners[i] = corner;
    }
}

float Camera::GetFarPlaneWidth() const
{
    // The lens fields describe the view only while the projection is made from them. For an
    // explicit matrix the width is measured instead, between the two lower viewport corners
    // unprojected at the far plane.
    if (m_ProjectionMatrixMode != kProjectionExplicit)
        return GetFrustumSizeAtDistance(m_FarClip).x;
    const Rectf s = GetScreenViewportRect();
    return Magnitude(ScreenToWorld(Vector3f(s.x + s.width, s.y, m_FarClip)) - ScreenToWorld(Vector3f(s.x, s.y, m_FarClip)));
}

Ray Camera::ScreenPointToRay(const Vector2f& screenPoint, int eye) const
{
    Vector3f nearPoint;
    if (Unproject(Vector3f(screenPoint.x, screenPoint.y, m_NearClip), eye, nearPoint))
    {
        const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
        // Orthographic rays are parallel and differ only in origin, so the camera's viewing
        // direction serves for each. In perspective a second point, 1000 units deeper on the same
        // pixel, gives the direction.
        if (m_Orthographic)
            return Ray(nearPoint, NormalizedOr(-cameraToWorld.GetAxisZ(), Vector3f(0.0f, 0.0f, 1.0f)));
        Vector3f farPoint;
        if (Unproject(Vector3f(screenPoint.x, screenPoint.y, m_NearClip + 1000.0f), eye, farPoint))
            return Ray(nearPoint, NormalizedOr(farPoint - nearPoint, Vector3f(0.0f, 0.0f, 1.0f)));
    }
    const Rectf r = GetPixelRect();
    // An all-zero pixel rect, as for a view without size, fails silently; otherwise each pick in
    // such a view would log an error. The result is then a ray from the camera's position along
    // the world's z axis.
    if (r.x > 0.0f || r.y > 0.0f || r.width > 0.0f || r.height > 0.0f)
        ErrorStringObject(Format("Screen position out of view frustum (screen pos %f, %f) (Camera rect %d %d %d %d)", screenPoint.x, screenPoint.y,
                                 int(r.x), int(r.y), int(r.width), int(r.height))
                              .c_str(),
                          GetInstanceID());
    const Vector3f origin = GetGameObjectPtr() != nullptr && GetGameObject().GetTransformPtr() != nullptr
                                ? GetGameObject().GetTransformPtr()->GetPosition()
                                : Vector3f(0.0f, 0.0f, 0.0f);
    return Ray(origin, Vector3f(0.0f, 0.0f, 1.0f));
}

GameObject* Camera::RaycastTry(const Ray& ray, float distance, int32_t /*layerMask*/) const
{
    IRaycast* raycast = GetIRaycast();
    if (distance < 1.1920929e-7f || raycast == nullptr)
        return nullptr;
    const float length = Magnitude(ray.direction);
    if (length <= 1e-5f)
        return nullptr;
    const Ray normalized(ray.origin, ray.direction / length);
    // A layer is hit only if the camera both draws it and takes events from it, and layer 2 is
    // left out in any case. With a culling mask of 0xF and an event mask of 0x7 the result is 0x3,
    // layers 0 and 1.
    const int32_t mask = int32_t(m_CullingMask.m_Bits & m_EventMask & ~(1u << 2));
    RaycastHit hit;
    if (!raycast->Raycast(normalized, mask, 0, hit, distance))
        return nullptr;
    return raycast->GetHitGameObject(hit);
}

GameObject* Camera::RaycastTry2D(const Ray&, float, int32_t) const
{
    // No 2D physics module exists, so no 2D raycast interface is ever installed.
    return nullptr;
}

// ---- life cycle --------------------------------------------------------------------------------

void Camera::ReRegister()
{
    RenderManager& manager = GetRenderManager();
    // Removal comes first, so the camera isn't entered twice and the manager places it by its
    // present settings.
    manager.RemoveCamera(this);
    manager.AddCamera(this);
}

void Camera::AddToManager()
{
    GetRenderManager().AddCamera(this);
    if (m_ImplicitAspect)
        ResetAspect();
    // Starts the velocity from where the camera is now. Otherwise the first UpdateVelocity would
    // take the whole way from an old position, or the origin, as one frame's movement.
    m_LastPosition = GetGameObjectPtr() != nullptr && GetGameObject().GetTransformPtr() != nullptr
                         ? GetGameObject().GetTransformPtr()->GetPosition()
                         : Vector3f(0.0f, 0.0f, 0.0f);
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    // Has to follow the aspect reset, since the matrices stored here contain the projection.
    UpdateMatricesAfterEnable();
}

void Camera::RemoveFromManager()
{
    IntermediateRendererManager::ClearIntermediateRenderers(GetInstanceID(), 0);
    // After the render manager's clean-up there are no lists to leave.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
}

void Camera::InitializeClass()
{
    RegisterAllowedFieldRename("Camera", "is ortho graphic", "orthographic");
    GetImageFilterHooks().add = &AddScriptImageFilter;
    GetImageFilterHooks().remove = &RemoveScriptImageFilter;
    IAnimation* animation = GetIAnimation();
    const AnimatedPropertyBindingFactory& factory = GetAnimatedPropertyBindingFactory();
    // The image filter hooks above are set before this return, so they work without an animation
    // module too. An existing binding also returns here, so a second call registers nothing twice.
    if (animation == nullptr || s_PropertyBinding != nullptr || factory.make == nullptr)
        return;
    s_PropertyBinding = factory.make(kCameraProperties, int(sizeof(kCameraProperties) / sizeof(kCameraProperties[0])));
    animation->RegisterAnimationBinding(*GetTypeStatic(), kCameraBindingKind, s_PropertyBinding);
}

void Camera::CleanupClass()
{
    // The hooks are emptied so that scripts no longer reach this class's functions after clean-up.
    // The binding pointer is nulled below so that a later InitializeClass can make a new one.
    GetImageFilterHooks() = ImageFilterHooks();
    if (s_PropertyBinding != nullptr)
        GetAnimatedPropertyBindingFactory().free(s_PropertyBinding);
    s_PropertyBinding = nullptr;
}

void Camera::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &Camera::InitializeClass;
    callbacks.cleanup = &Camera::CleanupClass;
    RegisterObjectClassOf<Camera>("Camera", "", "Core", 20, kClassFlagSealed, callbacks);
}

// Looks only at the upper 3x3 part and compares exactly with zero. A pure scale with any
// translation gives false, while a 90 degree rotation about an axis gives true.
bool HasOffDiagonal3x3(const Matrix4x4f& m)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i != j && m.Get(i, j) != 0.0f)
                return true;
    return false;
}

int ChooseDefaultRenderTextureFormat(bool hdr)
{
    // Without a graphics device there is nothing to ask for its default formats, so fixed ones are
    // returned.
    if (!IsGfxDevice())
        return hdr ? 2 : 0;
    return hdr ? GetGfxRenderTargetInterface().GetDefaultHDRRenderTextureFormat() : GetGfxRenderTargetInterface().GetDefaultRenderTextureFormat();
}
