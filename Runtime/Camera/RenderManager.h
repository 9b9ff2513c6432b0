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

private:
    static constexpr size_t kMaxCameras = 64;
    Camera* m_Cameras[kMaxCameras] = {};
    size_t m_CameraCount = 0;
};

RenderManager& GetRenderManager();
