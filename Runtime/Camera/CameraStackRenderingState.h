#pragma once
// What the render loops, image effects and the temporary built-in textures ask while one camera
// stack renders: which texture the current camera draws into, where its image effects read and
// write, where the stack ends up, and the stack's per-type temporary textures. One at a time, the
// render manager's current stack. Life: Reset, BeginStack (or BeginSingleCamera), SetCurrentCamera
// per camera, EndStack, ReleaseTextures; the intermediate target is taken from the render-buffer
// pool on its first request and, like every built-in texture, returned by ReleaseTextures. Cameras
// are kept by instance ID, so one destroyed during the stack reads as null. Main thread.
#include <cstdint>
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Graphics/RenderBufferManager.h"

class Camera;
class RenderTexture;

class CameraStackRenderingState
{
public:
    static constexpr int kBuiltinTextureCount = 20;
    enum TargetMode
    {
        kTargetIntermediate = 0,
        kTargetStackTexture = 1,
        kTargetBackBuffer = 2,
        kTargetStereoIntermediatePerEye = 3,
        kTargetVREyeTexture = 4,
        kTargetStereoIntermediateArray = 5
    };

    CameraStackRenderingState() { Reset(); }
    ~CameraStackRenderingState() { ReleaseTextures(); }
    CameraStackRenderingState(const CameraStackRenderingState&) = delete;
    CameraStackRenderingState& operator=(const CameraStackRenderingState&) = delete;

    // Every field zero; the intermediate unallocated (call ReleaseTextures first to give it back).
    void Reset();
    void BeginStack(const CameraStack& stack, bool isFirstStack);
    // A one-camera stack for a camera rendered outside the frame loop; the camera's current target
    // becomes the state's current target.
    void BeginSingleCamera(Camera& camera);
    void SetCurrentCamera(Camera* camera);
    Camera* GetCurrentCamera() const;
    Camera* GetFirstCamera() const;
    Camera* GetLastCamera() const;
    Camera* GetLeftEyeCamera() const;
    Camera* GetRightEyeCamera() const;
    bool IsLastCamera() const;
    // Hands a stereo intermediate to the VR device; nothing without one (always on this platform).
    void EndStack();
    // Gives every built-in texture and the intermediate back to the pool and clears the slots.
    void ReleaseTextures();

    // Where the current camera's image effects read and write (null: the back buffer).
    RenderTexture* GetSourceTexture() { return GetSourceOrDestination(true); }
    RenderTexture* GetDestinationTexture() { return GetSourceOrDestination(false); }
    // Where the stack ends up (null: the back buffer).
    RenderTexture* GetFinalTargetTexture() const;
    // The texture the current camera draws into (null: the back buffer or the explicit buffers).
    RenderTexture* GetCurrentTarget();
    // The target texture changed while the stack renders (null: none).
    void SetTargetTexture(RenderTexture* texture) { m_Key.targetTexture = texture; }
    // A render texture is being destroyed: the state lets go of every reference to it.
    void ForgetTexture(const RenderTexture* texture);

    bool UsesDynamicResolution() const;
    RenderTextureDescriptor GetIntermediateDesc() const;
    RenderTextureDescriptor GetStereoIntermediateDesc() const;

    int GetTargetMode() const { return m_TargetMode; }
    const CameraTargetKey& GetKey() const { return m_Key; }
    int GetCurrentEye() const { return m_CurrentEye; }
    bool IsIntermediateAllocated() const { return m_Intermediate.IsAllocated(); }
    bool GetForceIntoRenderTexture() const { return m_ForceIntoRenderTexture; }
    bool GetHDR() const { return m_HDR; }
    bool GetDeferred() const { return m_Deferred; }
    bool GetMSAA() const { return m_MSAA; }
    bool GetDynamicResolution() const { return m_DynamicResolution; }
    bool IsFirstStack() const { return m_FirstStack; }
    bool HasCommandBuffers() const { return m_HasCommandBuffers; }

    // The temporary built-in texture of a type 0..19 in this stack (null: none yet).
    RenderTexture* GetBuiltinTexture(int type) const;
    void SetBuiltinTexture(int type, RenderTexture* texture);

private:
    int ComputeTargetMode() const;
    int ComputeStereoTargetMode() const;
    void AssignEyeCameras(const CameraStack& stack);
    RenderTexture* GetSourceOrDestination(bool source);
    RenderTexture* GetStereoTexture(bool source);
    // The current eye's intermediate, taken from the pool on first request.
    RenderTexture* GetIntermediate();

    RenderTexture* m_BuiltinTextures[kBuiltinTextureCount];
    StereoRenderTexture m_Intermediate;
    int32_t m_TargetMode;
    int32_t m_CurrentCamera;
    int32_t m_FirstCamera;
    int32_t m_LastCamera;
    int32_t m_LeftEyeCamera;
    int32_t m_RightEyeCamera;
    CameraTargetKey m_Key;
    int32_t m_CurrentEye;
    bool m_ForceIntoRenderTexture;
    bool m_HDR;
    bool m_Deferred;
    bool m_MSAA;
    bool m_DynamicResolution;
    bool m_FirstStack;
    bool m_HasCommandBuffers;
};

// The render manager's current camera and stack replaced, for its lifetime, by one camera in a
// one-camera stack of its own (a camera rendered by a script or into a cube map).
class SingleCameraRenderScope
{
public:
    explicit SingleCameraRenderScope(Camera& camera);
    ~SingleCameraRenderScope();
    SingleCameraRenderScope(const SingleCameraRenderScope&) = delete;
    SingleCameraRenderScope& operator=(const SingleCameraRenderScope&) = delete;
    CameraStackRenderingState& GetState() { return m_State; }

private:
    CameraStackRenderingState m_State;
    int32_t m_PreviousCamera;
    CameraStackRenderingState* m_PreviousStack;
};

// The stack's temporary texture of a built-in type: type 1 the render texture of the active
// colour (or depth) surface, null for the back buffer; types 0 and 2..19 one pooled texture per
// stack, made by the first request (its size and formats; later requests return it as it is) and
// returned by ReleaseTextures. Width and height -1 take the current camera's pixel size. Any other
// type, or a request the pool refuses, logs an error and gives null.
RenderTexture* CreateTemporaryBuiltinRenderTexture(CameraStackRenderingState& state, int type, int width, int height, int depthFormat,
                                                   int colorFormat, int readWrite, uint32_t flags, int samples);
