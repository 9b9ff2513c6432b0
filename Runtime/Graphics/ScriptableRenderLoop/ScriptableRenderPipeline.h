#pragma once
// The hand-off of the cameras to a render pipeline written in managed code: when the graphics
// settings name a pipeline asset that is loaded and the managed runtime runs, the render manager
// and the script-driven camera render give their cameras to the managed "RenderPipelineManager"
// instead of the built-in loops, with a context (ScriptableRenderContext) that lives for the
// call. Main thread.

class Camera;
struct CullResults;
class ScriptableRenderContext;

// Whether a pipeline takes the cameras over: the managed runtime exists and the settings' pipeline
// asset resolves to a loaded object.
bool IsScriptableRenderPipelineActive();

// Hands the cameras to the pipeline with a render callback and its data in a context made for the
// call (and destroyed after it), then clears every camera's intermediate renderers.
void ExecuteScriptableRenderPipeline(Camera* const* cameras, int cameraCount, void* renderCallback, void* renderCallbackData);

// Stores the callback in the context and calls "DoRenderLoop_Internal" with the pipeline asset's
// managed object (null when it does not resolve), a managed array of the cameras' wrappers and the
// context's address; the last culling results the context holds afterwards, or null (also without
// the managed runtime, when nothing is called).
CullResults* InvokeRenderPipeline(Camera* const* cameras, int cameraCount, ScriptableRenderContext& context, void* renderCallback,
                                  void* renderCallbackData);
