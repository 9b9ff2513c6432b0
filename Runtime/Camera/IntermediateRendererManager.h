#pragma once
// The renderers queued for one camera's render only, kept per camera. Nothing queues them yet,
// so every camera's set is empty: clearing a camera's renderers or removing its entry does
// nothing. Main thread only.
#include <cstdint>

class IntermediateRendererManager
{
public:
    // Releases the camera's intermediate renderers from index start on.
    static void ClearIntermediateRenderers(int32_t cameraInstanceID, int start);
    static void ClearAllIntermediateRenderers();
    // Forgets the camera's set (the camera is going).
    static void RemoveCameraEntry(int32_t cameraInstanceID);
};
