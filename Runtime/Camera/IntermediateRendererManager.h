#pragma once
// The renderers queued for one camera's render only, one node set per camera (made on first
// request), which culling reads as its fourth source. Nothing queues renderers yet, so every
// set stays empty; clearing releases a set's renderers from an index on, and a camera that goes
// removes its entry. Main thread only.
#include <cstdint>

struct IntermediateRenderers;

class IntermediateRendererManager
{
public:
    // The camera's set, made empty on first request.
    static IntermediateRenderers& GetIntermediateRenderers(int32_t cameraInstanceID);
    // Releases the camera's intermediate renderers from index start on.
    static void ClearIntermediateRenderers(int32_t cameraInstanceID, int start);
    static void ClearAllIntermediateRenderers();
    // Forgets the camera's set (the camera is going).
    static void RemoveCameraEntry(int32_t cameraInstanceID);
    // How many cameras have a set.
    static int GetCameraEntryCount();
};
