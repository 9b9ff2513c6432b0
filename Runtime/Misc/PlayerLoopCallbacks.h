#pragma once

// Installs the engine core's own player-loop steps and frame hook 11 into the system table;
// called once by engine initialization, on the main thread.
void RegisterNativePlayerLoopCallbacks();

// What the player asks of the renderer scene, which lives with the cameras above this layer: the
// early-update notice of renderers that became invisible, the clearing of the frame's immediate
// renderers, and the removal of every node once the graphics capabilities are known. The scene
// installs them before main when it is linked; each is skipped while null.
struct RendererSceneHooks
{
    void (*notifyInvisible)() = nullptr;
    void (*clearImmediateRenderers)() = nullptr;
    void (*destroyAllNodes)() = nullptr;
};
RendererSceneHooks& GetRendererSceneHooks();
// Renders every active display once and marks a frame as waiting for its present; with presentNow
// it is presented at once (the shell's frames drawn without the loop). A device in an invalid state
// that cannot be brought back skips the frame with a log line. Main thread.
void PlayerRenderFrame(bool presentNow);
// Shows the rendered frame on every display and clears the waiting mark.
void PlayerPresentFrame();
// Frame hooks 1 then 2, for a camera rendering from a script.
void InvokeCanvasHooks();
