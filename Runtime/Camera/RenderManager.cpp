#include "Runtime/Camera/RenderManager.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
LazyStaticObject<RenderManager> s_RenderManager(kMemRenderer, "Managers", "RenderManager", false);
}

void RenderManager::AddCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    for (size_t i = 0; i < m_CameraCount; ++i)
        if (m_Cameras[i] == camera)
            return;
    if (m_CameraCount == kMaxCameras)
    {
        ErrorString("Too many enabled cameras: the camera is not rendered");
        return;
    }
    m_Cameras[m_CameraCount++] = camera;
}

void RenderManager::RemoveCamera(Camera* camera)
{
    for (size_t i = 0; i < m_CameraCount; ++i)
        if (m_Cameras[i] == camera)
        {
            for (size_t j = i + 1; j < m_CameraCount; ++j)
                m_Cameras[j - 1] = m_Cameras[j];
            m_Cameras[--m_CameraCount] = nullptr;
            if (m_CurrentCamera == camera)
                m_CurrentCamera = nullptr;
            return;
        }
}

int RenderManager::GetAllCameras(Camera** out, int capacity) const
{
    int written = 0;
    for (size_t i = 0; i < m_CameraCount && written < capacity; ++i)
        out[written++] = m_Cameras[i];
    return written;
}

RenderManager& GetRenderManager()
{
    return s_RenderManager.GetOrCreate();
}
