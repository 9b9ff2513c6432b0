#pragma once
// The scene component that views the world from its game object's transform. It keeps the
// stored lens and target settings (clear, viewport, clip planes, field of view or orthographic
// size, physical sensor and focal length, depth, culling mask, target texture), the matrices
// derived from them as caches marked dirty by every change of their inputs, the explicit target
// buffers, the script image filters, and it converts points between world, screen and viewport
// space and casts picking rays. An enabled camera on an active game object is in the render
// manager's lists (by depth); every camera is in the process-wide list of cameras from its
// construction to its destruction. Main thread only.
#include <algorithm>
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Serialization/BitField.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"

struct CullResults;
class GameObject;
class Cubemap;
class RenderTexture;
class Texture;
class Shader;
class ShaderContext;
class ShadowMapCache;
struct CameraCullingRequest;
struct CameraRenderLoop;
class RenderNodeQueue;
struct SceneCullingParameters;
struct RenderSurfaceBase;

class Camera : public Behaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(Camera, Behaviour)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    // Render flags that make the GUI elements use the device's current viewport.
    static constexpr uint32_t kRenderFlagsUseDeviceViewport = 0x302;
    // Render flags of the render entries: 0x1 render a disabled camera too (script and cube-map
    // renders), 0x4 apply the camera's viewport with its matrices, 0x10 a script render keeps the
    // device state as the render leaves it, 0x40 no script messages and no GUI layer (a
    // replacement-shader render).
    static constexpr uint32_t kRenderFlagExplicitRender = 0x1;
    static constexpr uint32_t kRenderFlagSetViewport = 0x4;
    static constexpr uint32_t kRenderFlagDontRestoreState = 0x10;
    static constexpr uint32_t kRenderFlagNoScriptMessages = 0x40;
    // The stereo render flags (single pass, single pass instanced, multiview); no VR device sets
    // them on this platform.
    static constexpr uint32_t kRenderFlagStereoSinglePass = 0x2;
    static constexpr uint32_t kRenderFlagStereoInstancing = 0x100;
    static constexpr uint32_t kRenderFlagStereoMultiview = 0x200;
    // The numbered rendering events that command buffers attach to. The numbers are what scripts
    // and stored buffers name; 4-9, 21 and 22 belong to the steps of the deferred loops.
    static constexpr int kCameraEventCount = 25;
    enum CameraEvent : int
    {
        kCameraEventBeforeDepthTexture = 0,
        kCameraEventAfterDepthTexture = 1,
        kCameraEventBeforeDepthNormalsTexture = 2,
        kCameraEventAfterDepthNormalsTexture = 3,
        kCameraEventBeforeOpaqueObjects = 10,
        kCameraEventAfterOpaqueObjects = 11,
        kCameraEventBeforeOpaqueImageFilters = 12,
        kCameraEventAfterOpaqueImageFilters = 13,
        kCameraEventBeforeSkybox = 14,
        kCameraEventAfterSkybox = 15,
        kCameraEventBeforeTransparentObjects = 16,
        kCameraEventAfterTransparentObjects = 17,
        kCameraEventBeforeImageFilters = 18,
        kCameraEventAfterImageFilters = 19,
        kCameraEventAfterEverything = 20,
        kCameraEventBeforeHalosAndFlares = 23,
        kCameraEventAfterHalosAndFlares = 24
    };
    // Hide flag a camera carries while its "OnPreRender" runs.
    static constexpr uint32_t kHideFlagRendering = 0x40;
    static constexpr int kMaxTargetBuffers = 8;
    // The eye of a conversion: 0 left, 1 right (the stereo matrices), 2 the camera's own.
    enum Eye { kLeftEye = 0, kRightEye = 1, kMonoEye = 2 };
    enum ProjectionMatrixMode { kProjectionExplicit = 0, kProjectionImplicit = 1, kProjectionPhysical = 2 };
    enum ClearFlags { kClearSkybox = 1, kClearSolidColor = 2, kClearDepth = 3, kClearNothing = 4 };

    // A script's "OnRenderImage" callback as the camera runs it: order class 0 after the opaque
    // geometry, 1 the ordinary effects, 2 after the resolution scale.
    struct ImageFilter
    {
        Object* component = nullptr;
        const void* callback = nullptr;
        bool transformsToLDR = false;
        int32_t orderClass = 1;
        bool operator==(const ImageFilter& o) const { return component == o.component && callback == o.callback; }
    };

    // What SetupRender loads: the view, the projection, the camera's position and its stereo
    // separation.
    struct RenderMatrices
    {
        Matrix4x4f worldToCamera;
        Matrix4x4f projection;
        Vector3f position;
        float stereoSeparation;
    };

    // A render's loop run: Perform draws the camera's view of the culling result.
    class PerformRenderFunction
    {
    public:
        virtual void Perform(Camera& camera, int renderingPath, CullResults& results) = 0;
        virtual ~PerformRenderFunction() = default;
    };
    // Runs the camera's render loop for its path; does nothing for a result without a camera.
    class DefaultPerformRenderFunction : public PerformRenderFunction
    {
    public:
        void Perform(Camera& camera, int renderingPath, CullResults& results) override;
    };
    static PerformRenderFunction& GetDefaultPerformRenderFunction();
    // One eye's render of stereo camera rendering.
    class PerformEyeRenderFunction
    {
    public:
        virtual void Perform(Camera* camera, CullResults* results, uint32_t renderFlags) = 0;
        virtual ~PerformEyeRenderFunction() = default;
    };
    // Renders the camera with the global shader context, a snapshot of its matrices and the
    // flags, without the per-camera callback; nothing unless both camera and results are given.
    class DefaultPerformEyeRenderFunction : public PerformEyeRenderFunction
    {
    public:
        void Perform(Camera* camera, CullResults* results, uint32_t renderFlags) override;
    };
    static PerformEyeRenderFunction& GetDefaultPerformEyeRenderFunction();
    // Called after the post layers of each camera a loop renders (may be null).
    typedef void (*PerCameraCallback)(Camera& camera);
    // A render callback: kind 0 runs at camera event 16, kind 1 at event 10, kind 2 at event 17,
    // each before that event's command buffers, in the order they were added.
    typedef void (*RenderCallback)(Camera& camera, void* userData);

    // The matrices and projection state SaveMatrices keeps and RestoreMatrices puts back.
    struct SavedMatrices
    {
        Matrix4x4f worldToCamera;
        Matrix4x4f projection;
        Matrix4x4f nonJitteredProjection;
        bool implicitWorldToCamera;
        int32_t projectionMode;
        bool implicitNonJitteredProjection;
    };

    Camera(MemLabelId label, ObjectCreationMode mode);
    ~Camera() override;

    void Reset() override;
    void CheckConsistency() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDestroy() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static void InitializeClass();
    static void CleanupClass();

    // ---- lens and clip planes (each change marks the projection dirty) ----
    float GetNear() const { return m_NearClip; }
    void SetNear(float value);
    float GetFar() const { return m_FarClip; }
    void SetFar(float value);
    // The vertical field of view in degrees; a physical camera's follows its sensor and focal length.
    float GetFieldOfView() const;
    // Clamped to 1..179; a physical camera's focal length follows. Refused (logged) while a VR
    // device locks the field of view.
    void SetFieldOfView(float degrees);
    bool GetOrthographic() const { return m_Orthographic; }
    // A change makes the projection implicit again; the same value changes nothing.
    void SetOrthographic(bool value);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value);
    int32_t GetProjectionMatrixMode() const { return m_ProjectionMatrixMode; }
    void SetProjectionMatrixMode(int32_t mode);
    Vector2f GetSensorSize() const { return m_SensorSize; }
    void SetSensorSize(const Vector2f& size);
    Vector2f GetLensShift() const { return m_LensShift; }
    void SetLensShift(const Vector2f& shift);
    float GetFocalLength() const { return m_FocalLength; }
    // Stores the focal length; a physical camera's field of view follows.
    void SetFocalLength(float millimetres);
    // The physical camera's field of view from its focal length (clamped to give 1..179 degrees).
    void UpdatePhysicalFieldOfView();

    // ---- viewport, clear and layers ----
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(int32_t flags) { m_ClearFlags = uint32_t(flags); }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    float GetDepth() const { return m_Depth; }
    // Re-registers an enabled camera so the render manager's lists stay in depth order.
    void SetDepth(float depth);
    int32_t GetTargetDisplay() const { return 0; }
    int32_t GetTargetEye() const { return m_TargetEye; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool value) { m_HDR = value; }
    bool GetAllowMSAA() const { return m_AllowMSAA; }
    void SetAllowMSAA(bool value) { m_AllowMSAA = value; }
    // Whether the deferred paths clear the target's stencil once the lights are drawn (a later
    // pass of the camera then finds no G-buffer marks); set from script, not stored.
    bool GetClearStencilAfterLightingPass() const { return m_ClearStencilAfterLightingPass; }
    void SetClearStencilAfterLightingPass(bool value) { m_ClearStencilAfterLightingPass = value; }
    bool GetAllowDynamicResolution() const { return m_AllowDynamicResolution; }
    void SetAllowDynamicResolution(bool value) { m_AllowDynamicResolution = value; }
    bool GetForceIntoRenderTexture() const { return m_ForceIntoRT; }
    void SetForceIntoRenderTexture(bool value) { m_ForceIntoRT = value; }
    // No camera of this platform renders in stereo by itself (there is no VR device); the render
    // loops' stereo steps read these, which only a caller that drives stereo (and tests) sets.
    // Single-pass mode: 0 none, else the single-pass kind.
    bool GetStereoEnabled() const { return m_StereoEnabled; }
    int32_t GetSinglePassStereo() const { return m_StereoEnabled ? m_SinglePassStereo : 0; }
    void SetStereoRendering(bool enabled, int32_t singlePassMode)
    {
        m_StereoEnabled = enabled;
        m_SinglePassStereo = singlePassMode;
    }
    // An eye's (0 left, 1 right) view: the camera's view moved half the stereo separation along
    // its x axis; its projection and non-jittered projection are the camera's.
    Matrix4x4f GetStereoViewMatrix(int eye) const;
    Matrix4x4f GetStereoProjectionMatrix(int eye) const;
    Matrix4x4f GetStereoNonJitteredProjectionMatrix(int eye) const;
    // How many command buffers the camera's events hold in all.
    int GetCommandBufferCount() const { return m_RenderEvents.GetCommandBufferCount(); }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    void SetOcclusionCulling(bool value) { m_OcclusionCulling = value; }
    // Per-layer far distances (0: the far clip plane), spheres around the camera when spherical.
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[32]) { std::copy(distances, distances + 32, m_LayerCullDistances); }
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    int32_t GetTransparencySortMode() const { return m_TransparencySortMode; }
    const Vector3f& GetTransparencySortAxis() const { return m_TransparencySortAxis; }
    // Set at creation: the render loops sort by the graphics settings' mode and axis. Setting the
    // camera's own mode or axis clears it.
    bool GetUsesDefaultTransparencySort() const { return m_TransparencySortUsesDefaults; }
    void SetTransparencySortMode(int32_t mode)
    {
        m_TransparencySortMode = mode;
        m_TransparencySortUsesDefaults = false;
    }
    void SetTransparencySortAxis(const Vector3f& axis)
    {
        m_TransparencySortAxis = axis;
        m_TransparencySortUsesDefaults = false;
    }
    // Set (the default): transparent objects are drawn with the jittered projection too.
    bool GetUseJitteredProjectionForTransparent() const { return m_UseJitteredProjectionForTransparent; }
    void SetUseJitteredProjectionForTransparent(bool value) { m_UseJitteredProjectionForTransparent = value; }
    int32_t GetCameraType() const { return m_CameraType; }
    void SetCameraType(int32_t type) { m_CameraType = type; }
    // -1 the graphics settings' path of the device tier; deferred paths fall back to forward where
    // the device or the projection cannot take them.
    int32_t GetRenderingPath() const;
    int32_t GetStoredRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int32_t path) { m_RenderingPath = path; }
    uint32_t GetRenderFlags() const { return m_RenderFlags; }
    void SetRenderFlags(uint32_t flags) { m_RenderFlags = flags; }
    bool IsRendering() const { return m_IsRendering; }
    void SetIsRendering(bool rendering) { m_IsRendering = rendering; }
    Shader* GetReplacementShader() const;

    // ---- aspect ----
    // Width over height; an implicit aspect follows the pixel rect (1 for a zero height).
    float GetAspect() const;
    void SetAspect(float aspect);
    void ResetAspect();
    bool IsImplicitAspect() const { return m_ImplicitAspect; }

    // ---- matrices ----
    Matrix4x4f GetProjectionMatrix() const;
    // An explicit projection (mode 0) kept until ResetProjectionMatrix; without jitter terms
    // (elements 2 and 6 zero) it is also the non-jittered projection.
    void SetProjectionMatrix(const Matrix4x4f& projection);
    void ResetProjectionMatrix();
    bool IsProjectionMatrixImplicit() const { return m_ProjectionMatrixMode != kProjectionExplicit; }
    Matrix4x4f GetNonJitteredProjectionMatrix() const;
    // Scale (1, 1, -1) times the transform's inverse position and rotation while implicit.
    Matrix4x4f GetWorldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    Matrix4x4f GetCameraToWorldMatrix() const;
    // Projection times world-to-camera.
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f ComputeWorldToCamera() const;
    // The projection of the given lens values over the camera's orthographic setting.
    Matrix4x4f CalculateProjection(float zNear, float zFar, float fieldOfView, float aspect) const;
    // The non-jittered implicit projection with its depth range moved to (zNear, far).
    Matrix4x4f GetProjectionWithNear(float zNear) const;
    // The distances of the projection's near and far planes (the clip distances unless an
    // explicit perspective projection says otherwise).
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    // Frustum width and height at a distance from the camera.
    Vector2f GetFrustumSizeAtDistance(float distance) const;
    SavedMatrices SaveMatrices() const;
    void RestoreMatrices(const SavedMatrices& saved);
    void UpdateMatricesAfterEnable();
    void StorePreviousViewProjection() { m_PreviousViewProjection = m_CurrentViewProjection; }
    void SetViewProjection(const Matrix4x4f& matrix) { m_CurrentViewProjection = matrix; }
    const Matrix4x4f& GetPreviousViewProjection() const { return m_PreviousViewProjection; }
    const Matrix4x4f& GetCurrentViewProjection() const { return m_CurrentViewProjection; }
    uint32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(uint32_t mode) { m_DepthTextureMode = mode; }
    // Velocity = moved distance over the frame time; called before each render.
    void UpdateVelocity();
    const Vector3f& GetVelocity() const { return m_Velocity; }
    // False for a degenerate viewport, clip range, orthographic size or field of view.
    bool IsValidToRender() const;

    // ---- culling (CameraCulling.cpp) ----
    // Culls with the flags extraFlags | 0xC (| 0x2 with occlusion culling), sending "OnPreCull".
    void Cull(CullResults& results, uint32_t extraFlags = 0);
    // The same with a replacement shader (may be null) and its tag: flags 0xD (0xF with
    // occlusion culling).
    void CullWithReplacement(Shader* replacementShader, int32_t replacementTag, CullResults& results);
    // The culling sequence: refuses recursion on this camera (logged) and an invalid camera; a
    // camera disabled in "OnPreCull" is culled only with flag 0x1; sets the results' culling done.
    void CustomCull(const CameraCullingRequest& request, CullResults& results, bool sendOnPreCull);
    // Planes, LOD parameters and layer distances of this camera.
    void CalculateCullingParameters(SceneCullingParameters& parameters) const;
    bool IsCulling() const { return m_IsCulling; }

    // ---- target ----
    RenderTexture* GetTargetTexture() const;
    // A texture is created and gives its surfaces; null gives the device's back buffer.
    void SetTargetTexture(RenderTexture* texture);
    // The explicit colour and depth surfaces (count 0-8; another count is refused, logged).
    void SetTargetBuffers(RenderTexture* texture, int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                          RenderTexture* const* originating);
    void SetTargetBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    RenderSurfaceBase* GetTargetColorBuffer(int index = 0) const { return index >= 0 && index < m_TargetColorBufferCount ? m_TargetColorBuffers[index] : nullptr; }
    int GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    RenderSurfaceBase* GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    // The render target's size: the target texture's, else the explicit buffers', else the screen's.
    Vector2f GetRenderTargetSize() const;
    // The normalized rect over the render target, clipped to it.
    Rectf GetScreenViewportRect() const;
    Rectf GetPixelRect() const { return GetScreenViewportRect(); }
    int GetPixelWidth() const;
    int GetPixelHeight() const;
    // A render texture's surface released / a render texture destroyed: the cameras that use it
    // go back to the back buffer (see the messages in the source).
    static void OnRenderTextureSurfacesReleased(const RenderSurfaceBase* surface, const RenderTexture* texture);
    static void OnRenderTextureDestroyed(const RenderTexture* texture);

    // ---- image filters ----
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    const std::vector<ImageFilter>& GetOpaqueImageFilters() const;
    const std::vector<ImageFilter>& GetImageFilters() const;
    CameraRenderLoop& GetRenderLoop() { return *m_RenderLoop; }
    // The shadow maps this camera's render loops rendered in the current render, by light; made
    // and destroyed with the render loop, emptied (its maps back to the pool) with the render's
    // other temporary textures.
    ShadowMapCache* GetShadowMapCache() const { return m_ShadowMapCache; }

    // ---- conversions and rays (eye: kMonoEye on this platform) ----
    Vector3f WorldToScreen(const Vector3f& world, int eye = kMonoEye, bool* ok = nullptr) const;
    Vector3f WorldToViewport(const Vector3f& world, int eye = kMonoEye) const;
    Vector3f ScreenToViewport(const Vector3f& screen) const;
    Vector3f ScreenToViewportPoint(const Vector3f& screen) const { return ScreenToViewport(screen); }
    Vector3f ScreenToWorld(const Vector3f& screen, int eye = kMonoEye) const;
    Vector3f ViewportToWorld(const Vector3f& viewport, int eye = kMonoEye) const;
    Vector3f ViewportToCameraSpace(const Vector3f& viewport, int eye = kMonoEye) const;
    void ComputeFrustumCorners(const Rectf& viewport, int eye, float distance, Vector3f outCorners[4]) const;
    float GetFarPlaneWidth() const;
    // The picking ray through a screen point; the fallback ray (transform position, +z) when the
    // point cannot be unprojected.
    Ray ScreenPointToRay(const Vector2f& screenPoint, int eye = kMonoEye) const;
    // The closest collider's game object along the ray on the culling and event layers (never
    // layer 2), or null.
    GameObject* RaycastTry(const Ray& ray, float distance, int32_t layerMask) const;
    GameObject* RaycastTry2D(const Ray& ray, float distance, int32_t layerMask) const;

    // ---- rendering (culled first; see the render manager's loops) ----
    // Renders a culled camera with the default loop run; nothing for an invalid camera or a
    // result whose culling was not done, an error while the camera already renders.
    void Render(CullResults& results, ShaderContext& context, uint32_t renderFlags, PerCameraCallback callback);
    void RenderInternal(CullResults& results, ShaderContext& context, const RenderMatrices* matrices, uint32_t renderFlags,
                        PerformRenderFunction& perform, PerCameraCallback callback);
    void RenderWithPerformFunction(CullResults& results, uint32_t renderFlags, PerformRenderFunction& perform);
    void SetupRenderLoopContext(CullResults& results, uint32_t renderFlags);
    // The first camera of a stack that keeps what its final target holds: the final target's
    // pixels under the camera's rect copied into the stack's intermediate texture, directly or
    // through a temporary texture and a blit.
    void CopyTargetIntoIntermediate(RenderTexture& intermediate, RenderTexture* finalTarget);
    // "OnPostRender" and the managed post-render delegates (unless flag 0x40), the rendered-camera
    // hook (render flag 1 or an enabled camera), then the queued shaders' errors.
    void FinishRender(uint32_t renderFlags);
    // Called after each camera's render loop while installed (the GI system visualiser's step,
    // which lies above this layer); null removes it.
    typedef void (*RenderedHook)(Camera& camera);
    static void SetRenderedHook(RenderedHook hook);
    // A script's render of this camera now: culled and rendered inside a one-camera stack, the
    // device state saved around it unless flag 0x10.
    void RenderFromScript(uint32_t renderFlags, Shader* replacementShader, const char* replacementTag, PerformRenderFunction& perform);
    // Renders the faces the mask selects (bit i: face i of +X, -X, +Y, -Y, +Z, -Z) as 90-degree
    // square views from the camera into a readable Cubemap or a cube render texture, through a
    // temporary texture supersampling times the face size; eye mode 0 or 1 captures one eye of an
    // omni-directional stereo pair with the camera's full transform, 2 mono from its position. The
    // camera's lens, path, target and transform come back as they were. False, with an error for
    // an unfit target or no temporary texture, and silently where the device cannot render cubes.
    // The face callback, when given, gets each face's culling output between its culling and its
    // render (the built-in pipeline's faces; a scriptable pipeline culls inside its own callback).
    typedef void (*CubemapFaceCullCallback)(int face, CullResults& results, void* userData);
    bool RenderToCubemap(Texture* target, int faceMask, void* pipelineCallback = nullptr, void* pipelineCallbackData = nullptr,
                         int supersampling = 1, int eyeMode = 2, CubemapFaceCullCallback faceCallback = nullptr, void* faceCallbackData = nullptr);
    // The managed "Camera.Render()".
    void RenderFromManagedCall();
    // A script's render while a scriptable render pipeline is active: the camera goes to the
    // pipeline with the callback and its data, then the GUI layer and event 20 follow.
    void StandaloneRender(ShaderContext& context, uint32_t renderFlags, void* pipelineCallback, void* pipelineCallbackData);
    // The image-effect step of the camera's render loop: events 18 and 19 around the ordinary
    // filters (12 and 13 around the opaque-only ones, which the render loops call); the chain's
    // output becomes the current target and the matrices and viewport are set again.
    void RenderImageEffects(ShaderContext& context, bool opaqueOnly);
    // With a stereo render flag: the device's single-pass stereo mode and its keyword on (off
    // again at the end); without one (always on this platform) nothing.
    void BeginStereoRendering(ShaderContext& context, uint32_t renderFlags);
    void EndStereoRendering(ShaderContext& context, uint32_t renderFlags);
    void AddRenderCallback(RenderCallback callback, void* userData, int32_t kind);
    // Removes every entry of the callback with that user data.
    void RemoveRenderCallback(RenderCallback callback, void* userData);
    // Targets (with flag 0x4) and viewport, device matrices and the per-camera built-in constants.
    void SetupRender(ShaderContext& context, const RenderMatrices& matrices, uint32_t renderFlags);
    RenderMatrices GetRenderMatrices() const;
    // Clears the current target by the clear flags, within the camera's viewport; with colorOnly
    // no depth or stencil.
    void ClearTarget(bool colorOnly);
    // The depth and depth-normals textures the mode, the path and the lights ask for.
    void RenderDepthTextures(CullResults& results, uint32_t renderFlags);
    void RenderPostLayers(ShaderContext& context, uint32_t renderFlags, PerCameraCallback callback);
    // Draws the lens flares when the game object carries an enabled flare layer (per eye in single-pass stereo).
    void RenderFlaresOfLayer();
    // Draws the GUI elements for this camera when its game object has an enabled GUI layer.
    void RenderGUILayer(ShaderContext& context, uint32_t renderFlags);
    // Runs the command buffers attached to one camera event (none can be attached yet).
    void InvokeCommandBuffers(int cameraEvent);
    // A render loop's camera event: its command buffers, with the shader context and the node
    // queue they draw with.
    void RunEvent(int cameraEvent, ShaderContext& context, RenderNodeQueue* queue);
    // Camera events 14 and 15, with the sky drawn between them for a camera that clears with the
    // skybox and finds a skybox material.
    void RenderSkybox(ShaderContext& context);
    // The sky this camera draws: its game object's skybox component's material, else the render
    // settings' skybox material; null when neither gives one.
    Material* GetSkyboxMaterial() const;
    // The filters of one stage (opaque: those after the opaque objects, in place) run over the
    // current stack's textures; the texture the rest of the render draws into. The ordinary
    // stage of a stack's last camera ends with the stack's final target.
    RenderTexture* RunImageFilters(bool opaqueStage);
    // The command buffers attached to the camera's events.
    CommandBufferEventArray& GetCommandBufferEvents() { return m_RenderEvents; }
    const CommandBufferEventArray& GetCommandBufferEvents() const { return m_RenderEvents; }
    // The current render target's surfaces, else the explicit target buffers, else the back buffer.
    void SetActiveTargets();
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    // The render texture a command stream names by built-in type (0-19): 1 the active render
    // texture, 2 the texture the camera draws into (null: the back buffer), 3 and 4 its depth and
    // depth-normals textures, the others the current camera stack's temporary ones; null for none.
    RenderTexture* GetBuiltinRenderTexture(int type) const;
    bool IsRenderingFromScript() const { return m_IsRenderingFromScript; }
    // Gives the render's temporary depth textures and its cached shadow maps back to the pool.
    void ReleaseTemporaryTextures();

    void AddToManager() override;
    void RemoveFromManager() override;

    // Every camera that exists, in construction order (a removed one's place takes the last).
    static const std::vector<Camera*>& GetAllCameras();

private:
    // One rendered face copied into the target: blitted into the cube texture's face, or read
    // back into the cube map's (downsampled first for a factor of 2 or more).
    void CopyIntoCubeFace(RenderTexture* rendered, Cubemap* cubemap, RenderTexture* cubeTexture, int face, int factor, int faceSize,
                          int renderFormat, const char* cameraName);
    // The start of a render: with the rendering guard up, the busy message (a format naming the
    // camera) logged and false; else a device frame opened when none is, the guard set and the
    // global before-render callbacks called.
    bool EnterRender(const char* busyMessageFormat);
    // The world-position texture of an omni-directional stereo capture, when the keyword
    // "STEREO_CUBEMAP_RENDER_ON" is set.
    void RenderODSWorldTexture(ShaderContext& context, CullResults& results);
    // One texture of the visible objects drawn with a replacement shader's "RenderType"
    // sub-shaders: cleared with the colour, the matrices set, the events before and after around
    // the draw, bound globally under name and (when not null) lastName. A null shader draws nothing.
    void RenderWithReplacement(ShaderContext& context, CullResults& results, RenderTexture& texture, Shader* shader, const ColorRGBAf& clearColor,
                               int beforeEvent, int afterEvent, const char* name, const char* lastName);
    void MarkProjectionDirty() { m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true; }
    void UpdateImplicitAspect() const;
    void UpdatePhysicalDerivedValues() const;
    void ReRegister();
    void LeaveAllCameras();
    // Screen point to world point through the unproject rule; false for a degenerate point.
    bool Unproject(const Vector3f& screen, int eye, Vector3f& out) const;
    Matrix4x4f GetClipToWorld(int eye) const;

    // Stored, in their stored order.
    uint32_t m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    int32_t m_ProjectionMatrixMode;
    Vector2f m_SensorSize;
    Vector2f m_LensShift;
    float m_FocalLength;
    Rectf m_NormalizedViewPortRect;
    float m_NearClip;
    float m_FarClip;
    float m_FieldOfView;
    bool m_Orthographic;
    float m_OrthographicSize;
    float m_Depth;
    BitField m_CullingMask;
    int32_t m_RenderingPath;
    PPtr<RenderTexture> m_TargetTexture;
    int32_t m_TargetDisplay;
    int32_t m_TargetEye;
    bool m_HDR;
    bool m_ClearStencilAfterLightingPass = false;
    bool m_AllowMSAA;
    bool m_AllowDynamicResolution;
    bool m_ForceIntoRT;
    bool m_OcclusionCulling;
    float m_StereoConvergence;
    float m_StereoSeparation;

    // Run-time state.
    uint32_t m_EventMask;
    int32_t m_CameraType;
    uint32_t m_DepthTextureMode;
    uint32_t m_RenderFlags;
    int32_t m_TransparencySortMode;
    Vector3f m_TransparencySortAxis;
    float m_LayerCullDistances[32];
    bool m_LayerCullSpherical;
    bool m_IsRendering;
    bool m_IsCulling = false;
    bool m_ImplicitWorldToCameraMatrix;
    bool m_ImplicitNonJitteredProjection;
    PPtr<Shader> m_ReplacementShader;
    Vector3f m_LastPosition;
    Vector3f m_Velocity;
    Matrix4x4f m_WorldToCameraMatrix;
    Matrix4x4f m_PreviousViewProjection;
    Matrix4x4f m_CurrentViewProjection;
    RenderSurfaceBase* m_TargetColorBuffers[kMaxTargetBuffers];
    RenderTexture* m_TargetOriginatingTextures[kMaxTargetBuffers];
    int32_t m_TargetColorBufferCount;
    RenderSurfaceBase* m_TargetDepthBuffer;
    RenderTexture* m_CurrentTargetTexture;
    // Owned; made with the camera.
    // Holds the context of the render in progress.
    CameraRenderLoop* m_RenderLoop;
    // Owned; made and destroyed with m_RenderLoop.
    ShadowMapCache* m_ShadowMapCache;
    CommandBufferEventArray m_RenderEvents{kCameraEventCount};
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    RenderTexture* m_ODSWorldTexture = nullptr;
    struct RenderCallbackEntry
    {
        RenderCallback callback;
        void* userData;
        int32_t kind;
    };
    std::vector<RenderCallbackEntry> m_RenderCallbacks;
    bool m_IsRenderingFromScript = false;
    bool m_TransparencySortUsesDefaults = true;
    bool m_UseJitteredProjectionForTransparent = true;
    bool m_StereoEnabled = false;
    int32_t m_SinglePassStereo = 0;
    // In the process-wide list of cameras (main thread only).
    bool m_ListedInAllCameras = false;

    // Caches, recomputed on reads.
    mutable float m_Aspect;
    mutable bool m_ImplicitAspect;
    mutable bool m_DirtyProjectionMatrix;
    mutable bool m_DirtyWorldToClipMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_NonJitteredProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable float m_PhysicalFieldOfView;
    mutable Vector2f m_PhysicalLensShift;
};

// True when any element (i, j), i != j, of the upper 3x3 is non-zero.
bool HasOffDiagonal3x3(const Matrix4x4f& matrix);
// The render-texture format a camera target takes by default: the device's HDR default with
// hdr, else its plain default.
int ChooseDefaultRenderTextureFormat(bool hdr);
