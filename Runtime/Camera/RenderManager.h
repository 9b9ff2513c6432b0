#pragma once
// The render manager's list of enabled cameras, in the order they were enabled. Cameras add
// themselves (as the behaviours they are) when enabled and remove themselves when disabled or
// destroyed. Main thread.
#include <cstddef>

class Camera;

class RenderManager
{
public:
    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    int GetCameraCount() const { return static_cast<int>(m_CameraCount); }
    // Writes at most capacity cameras from the first entry of out on; the number written.
    int GetAllCameras(Camera** out, int capacity) const;
    // The camera being rendered (null between cameras) and whether its render loop runs now.
    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }
    bool IsRendering() const { return m_Rendering; }
    // The screen's size changed: every camera takes the new aspect. A camera's aspect follows the
    // screen viewport whenever it is asked for, so this only counts the changes.
    void UpdateCameraAspects() { ++m_AspectUpdates; }
    int GetAspectUpdateCount() const { return m_AspectUpdates; }
    void SetRendering(bool rendering) { m_Rendering = rendering; }

private:
    static constexpr size_t kMaxCameras = 64;
    Camera* m_Cameras[kMaxCameras] = {};
    size_t m_CameraCount = 0;
    Camera* m_CurrentCamera = nullptr;
    bool m_Rendering = false;
    int m_AspectUpdates = 0;
};

RenderManager& GetRenderManager();
