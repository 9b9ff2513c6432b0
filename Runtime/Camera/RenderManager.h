#pragma once
// The owner of the cameras that take part in frame rendering: the enabled cameras without a
// target texture (on-screen) and those with one (off-screen), each list in ascending depth with
// cameras of equal depth in the order they were added, kept as instance IDs so a destroyed camera
// is skipped, never reached. While a camera loop runs (the inside-render flag) additions and
// removals wait in their own lists until ApplyPendingCameraChanges. It also knows the camera being
// rendered (kept after the loop) and the camera stack in progress. Created by the graphics
// settings' class initialisation (or by its first user) and destroyed by its class clean-up.
// Main thread only.
#include <cstdint>
#include <vector>
#include "Runtime/Utilities/LinkedList.h"

class BehaviourListNode;
class Camera;
class CameraStackRenderingState;
struct CameraStack;

class RenderManager
{
public:
    typedef std::vector<int32_t> CameraList;

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    // Applies the additions and removals queued while the loop ran.
    void ApplyPendingCameraChanges();
    // Every registered camera with an implicit aspect takes its pixel rect's aspect again (the
    // screen size changed).
    void UpdateCameraAspects();
    bool AnyCameraNeedsMotionVectors() const;
    // Each registered camera's previous view-projection becomes its current one.
    void UpdatePreviousViewProjections();

    // Cameras in both lists.
    int GetCameraCount() const { return int(m_Cameras.size() + m_OffscreenCameras.size()); }
    // Writes the on-screen cameras, then the off-screen ones (null for one that is gone) into out,
    // which holds at most capacity entries; the number written.
    int GetAllCameras(Camera** out, int capacity) const;
    const CameraList& GetOnscreenCameras() const { return m_Cameras; }
    const CameraList& GetOffscreenCameras() const { return m_OffscreenCameras; }
    // Cuts a depth-sorted list into stacks: consecutive runs of enabled cameras with equal target
    // keys, in list order (empty when no camera of the list is enabled).
    static void BuildCameraStacks(const CameraList& cameras, std::vector<CameraStack>& stacks);

    // Once per frame from the render step: the cameras with a target texture, stack by stack in
    // depth order, each culled and rendered; list changes made meanwhile apply at the end.
    void RenderOffscreenCameras();
    // The same for the on-screen cameras of a display (-1: all; every camera shows on display 0
    // here), each rendered with the per-camera callback (may be null).
    void RenderOnscreenCameras(int displayIndex, void (*callback)(Camera& camera));
    // "OnRenderObject" on every linked script whose game object is active; scripts may link or
    // unlink themselves meanwhile.
    void InvokeOnRenderObject();
    // Links a script that has "OnRenderObject" (it unlinks its own node when it goes).
    void AddOnRenderObjectScript(BehaviourListNode& node);
    bool HasOnRenderObjectScripts() const { return !m_OnRenderObjectScripts.IsEmpty(); }

    // The camera being rendered, or the last one rendered (null when none or gone).
    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);
    CameraStackRenderingState* GetCurrentCameraStack() const { return m_CurrentCameraStack; }
    void SetCurrentCameraStack(CameraStackRenderingState* stack) { m_CurrentCameraStack = stack; }
    // Set for the whole of a camera loop; list changes are deferred meanwhile.
    bool IsInsideRenderOrCull() const { return m_InsideRenderOrCull; }
    void SetInsideRenderOrCull(bool inside) { m_InsideRenderOrCull = inside; }

    // The once-per-frame renderer update: each renderer type's frame callback, then the transform
    // data of every renderer that moved (the renderer type registry's UpdateAll).
    static void UpdateAllRenderers();
    // The player loop's renderer step: a new render frame, then UpdateAllRenderers, while the
    // loop renders.
    static void UpdateAllRenderersStep();

private:
    int32_t m_CurrentCamera = 0;
    CameraStackRenderingState* m_CurrentCameraStack = nullptr;
    CameraList m_Cameras;
    CameraList m_OffscreenCameras;
    CameraList m_CamerasToAdd;
    CameraList m_CamerasToRemove;
    bool m_InsideRenderOrCull = false;
    List m_OnRenderObjectScripts;
};

RenderManager& GetRenderManager();
RenderManager* GetRenderManagerPtr();
// The graphics settings' class callbacks: make and destroy the render manager with the halo and
// flare managers.
void InitializeRenderManager();
void CleanupRenderManager();
// Before a camera renders: the renderers' transform data brought up to date with the scene.
void PrepareSceneForRendering();
// The player-loop step that empties every camera's intermediate renderers.
void ClearAllIntermediateRenderersCallback();
// The player-loop step of the cameras' motion vectors: when a camera wants them, a new renderer
// frame and every camera's previous view-projection.
void UpdateCameraMotionVectors();
// Shadows are built (the build setting), the device draws them and the current quality level
// draws them to a distance above 0.
bool AreShadowsRenderedWithDistance();
