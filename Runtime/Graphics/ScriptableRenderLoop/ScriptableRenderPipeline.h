#pragma once
// Whether a scriptable render pipeline takes the cameras over from the built-in loops. No
// pipeline hand-off exists in this system yet (and no custom pipeline is in the data), so the
// built-in loops always run. Main thread.
bool IsScriptableRenderPipelineActive();

class Camera;

// Hands the cameras to the active pipeline with a render callback and its data, then clears every
// camera's intermediate renderers. No pipeline hand-off exists yet, so only the clearing runs.
// Main thread.
void ExecuteScriptableRenderPipeline(Camera* const* cameras, int cameraCount, void* renderCallback, void* renderCallbackData);
