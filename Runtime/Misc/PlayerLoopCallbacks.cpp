/*
 * Supplies the engine core's own share of each frame as small functions that test whether their
 * manager, device or mode is there and then hand the work on. RegisterNativePlayerLoopCallbacks
 * stores them in the shared system table, and from then on the loop decides when each runs.
 * Drawing and showing are separate steps: PlayerRenderFrame draws, leaves the device frame open
 * and sets presentPending, then PresentAfterDraw ends the device frame and either presents it or
 * leaves that to PresentBeforeUpdate in the next frame. The steps share the flags of
 * GetPlayerLoopFrameFlags without locks, so they belong on the main thread.
 */
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "PlatformDependent/dEviruVuzido/DisplayManager.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/SendMessageQueue.h"
#include "PlatformDependent/dEviruVuzido/ZelkoShellRequests.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Graphics/TextureStreamingManager.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/JobSystem/BackgroundJobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EndOfFrameCallbacks.h"
#include "Runtime/Misc/FrameEndCheck.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/Argv.h"

namespace
{
// Frame hooks that take the display index share the table's slots with the argument-less ones.
typedef void (*DisplayFrameHook)(int displayIndex);

// Counterpart of InvokePlayerLoopFrameHook for hooks 5 and 6, which PlayerRenderFrame calls once
// for each display it draws.
void InvokeDisplayFrameHook(int hook, int displayIndex)
{
    // A function stored in such a slot must really take an int and have been cast to
    // PlayerLoopFunction when it was installed. Casting back to the true type makes the call
    // valid; calling an argument-less function this way is undefined behaviour.
    if (PlayerLoopFunction function = GetPlayerLoopSystemTable().frameHooks[hook])
        reinterpret_cast<DisplayFrameHook>(function)(displayIndex);
}

bool IsLinearColorSpace()
{
    // Without player settings the answer is false, so drawing goes on with sRGB writes off.
    PlayerSettings* settings = FindPlayerSettings();
    return settings != nullptr && settings->GetActiveColorSpace() == kLinearColorSpace;
}

// A managed method of the core class cache, once the script manager has built the cache; the
// frame never builds it itself, which would log every class the loaded assemblies lack.
void InvokeCoreMethod(ScriptingMethodPtr CoreScriptingClasses::*member, const int* intArgument = nullptr)
{
    // The method is passed as a pointer to a member, so a caller can name it before the cache
    // exists; the value is read only after the null test.
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfBuilt();
    if (core == nullptr || core->*member == nullptr)
        return;
    ScriptingInvocation invocation(core->*member);
    // A pointer rather than a plain int keeps "no argument" apart from an argument of 0.
    if (intArgument != nullptr)
        invocation.AddInt(*intArgument);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// Fills a slot whose step has nothing to do here. A non-null slot makes the runner call it and
// look no further for a managed method or descendants.
void NoStep() {}

// The shell's messages to named objects, once per frame.
void DeliverNamedMessages()
{
    SendMessage(GetSendMessageQueue());
}

// Time advances once per frame, before anything of the frame reads it.
void PlayerUpdateTime()
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->AdvanceFrame();
}

void AsyncUploadTimeSlicedUpdate()
{
    // Time slice and buffer size are read again every frame, so a changed quality setting applies
    // from the next upload step. IsGfxDevice is asked before GetGfxDevice is used.
    QualitySettings* quality = GetQualitySettingsPtr();
    if (quality != nullptr && IsGfxDevice())
        GetGfxDevice().AsyncResourceUpload(quality->GetAsyncUploadTimeSlice(), quality->GetAsyncUploadBufferSize());
}

namespace
{
// Mip streaming's frame: nothing until the manager exists (the Texture2D class makes it).
void PlayerLoopCallbacksUpdateTextureStreaming()
{
    if (TextureStreamingManager* streaming = GetTextureStreamingManagerPtr())
        streaming->Update();
}

// The streaming job's record of every camera the render manager knows, on screen and off.
void PlayerLoopCallbacksAddStreamingCameras(dynamic_array<StreamingCameraRecord>& out)
{
    // Records are appended to out, on-screen cameras first. The lists hold object ids, not
    // pointers, so each id is resolved here and may lead to nothing.
    const RenderManager& cameras = GetRenderManager();
    for (const RenderManager::CameraList* list : {&cameras.GetOnscreenCameras(), &cameras.GetOffscreenCameras()})
        for (int32_t id : *list)
        {
            Camera* camera = dynamic_pptr_cast<Camera>(Object::IDToPointer(id));
            GameObject* object = camera != nullptr ? camera->GetGameObjectPtr() : nullptr;
            Transform* transform = object != nullptr ? object->GetTransformPtr() : nullptr;
            // One null test covers the whole chain: an id that is no camera, a camera without a
            // game object, or an object without a transform is left out.
            if (transform == nullptr)
                continue;
            const Vector3f position = transform->GetPosition();
            out.push_back(StreamingCameraRecord{camera->GetOrthographic(), {position.x, position.y, position.z}, camera->GetFieldOfView(),
                                                camera->GetOrthographicSize(), camera->GetPixelHeight(), 0.0f});
        }
}
}

void ExecuteMainThreadJobs()
{
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ExecuteMainThreadJobs();
}

void ProcessMouseInWindow()
{
    InputManager* input = GetInputManagerPtr();
    ScreenManager* screen = GetScreenManagerPtr();
    if (IsBatchMode() || input == nullptr || screen == nullptr)
        return;
    // The window is half-open: 0 counts as inside, the width and height do not. At a width of 800,
    // x = 799.5 is inside and x = 800 is outside.
    const float x = input->m_MousePosition[0];
    const float y = input->m_MousePosition[1];
    screen->SetMouseInsideWindow(x >= 0 && y >= 0 && x < float(screen->GetWidth()) && y < float(screen->GetHeight()));
}

void PresentBeforeUpdate()
{
    if (IsBatchMode() || !IsGfxDevice())
        return;
    // Shows the frame drawn during the previous pass of the loop. Without presentPending nothing
    // was drawn since the last present, as after a frame with drawingSkipped, and there is nothing
    // to show.
    if (GetGfxDevice().GetPresentTiming() == kGfxPresentBeforeUpdate && GetPlayerLoopFrameFlags().presentPending)
        PlayerPresentFrame();
}

void ResetFrameStatsAfterPresent()
{
    // Pairs with ProfilerEndFrame, which does the same for kGfxPresentAfterDraw. The timing picks
    // one of the two, so the statistics are reset once a frame and after that timing's present,
    // not before it.
    if (IsGfxDevice() && GetGfxDevice().GetPresentTiming() == kGfxPresentBeforeUpdate)
        GetGfxDevice().ResetFrameStats();
}

void UpdatePreloading()
{
    GetPreloadManager().UpdatePreloading();
}

void RendererNotifyInvisible()
{
    // The hook is looked up on each call, so a scene may install or remove it at any time between
    // frames.
    if (IsPlayerLoopRenderingEnabled())
        if (void (*notify)() = GetRendererSceneHooks().notifyInvisible)
            notify();
}

void PlayerCleanupCachedData()
{
    InvokePlayerLoopFrameHook(13);
}

void UpdateInputManager()
{
    // Uses the playing state sampled at the start of the frame, so a change in mid-frame does not
    // split the input and script steps.
    if (InputManager* input = GetInputManagerPtr(); input != nullptr && IsGamePlayingThisFrame())
        input->UpdateInput();
}

// The mask is a template argument because a table slot holds a function without arguments: each
// mask gives its own function whose address fits the slot.
template<int ModeMask>
void RunDelayedCalls()
{
    if (IsManagerSet(kDelayedCallManagerSlot))
        GetDelayedCallManager().Update(ModeMask);
}

// The fixed pass uses this form; the startup, frame and end-of-frame passes run whether or not the
// world is playing.
template<int ModeMask>
void RunDelayedCallsWhilePlaying()
{
    if (IsGamePlayingThisFrame())
        RunDelayedCalls<ModeMask>();
}

void ScriptRunBehaviourFixedUpdate()
{
    if (IsGamePlayingThisFrame())
        GetFixedBehaviourManager().Update();
}

void CheckTexFieldInput()
{
    // Remembers whether a text field had the input before this frame's GUI events and scripts run;
    // ResetInputAxis compares against it late in the frame.
    if (InputManager* input = GetInputManagerPtr())
        GetPlayerLoopFrameFlags().textInputAtPreUpdate = input->m_TextFieldInput;
}

void SendMouseEvents()
{
    BuildSettings* build = FindBuildSettings();
    // The build flag saves a managed call every frame when the build does not use mouse event
    // methods.
    if (!IsGamePlayingThisFrame() || build == nullptr || !build->usesOnMouseEvents)
        return;
    const int mouseUsed = 1;
    InvokeCoreMethod(&CoreScriptingClasses::sendMouseEvents_DoSendMouseEvents, &mouseUsed);
}

// Unlike the fixed update, this and the late update do not test the playing state here.
void ScriptRunBehaviourUpdate() { GetBehaviourManager().Update(); }
void ScriptRunBehaviourLateUpdate() { GetLateBehaviourManager().Update(); }

// Tasks posted to the main thread's synchronization context, and the runtime's own main-thread
// work (finalizer releases).
void ScriptRunDelayedTasks()
{
    // Posted tasks go first, so main-thread work that they give rise to can still be done in the
    // same step.
    InvokeCoreMethod(&CoreScriptingClasses::zelkoSynchronizationContext_ExecuteTasks);
    RunScriptingMainThreadWork();
}

void InvokeOnBeforeRender()
{
    InvokeCoreMethod(&CoreScriptingClasses::application_InvokeOnBeforeRender);
}

void PlayerSendFrameStarted()
{
    // The order 7, 12, 10, 11 is fixed here and does not follow the numbers. Hook 11,
    // InvokeOnBeforeRender, comes last, so managed code runs after the native hooks and still
    // ahead of the canvas and render steps.
    InvokePlayerLoopFrameHook(7);
    InvokePlayerLoopFrameHook(12);
    InvokePlayerLoopFrameHook(10);
    InvokePlayerLoopFrameHook(11);
}

void PlayerEmitCanvasGeometry()
{
    // Hook 4 runs before hook 3; InvokeCanvasHooks has already run hooks 1 and 2 in an earlier
    // step of the default loop.
    InvokePlayerLoopFrameHook(4);
    InvokePlayerLoopFrameHook(3);
}

void FinishFrameRendering()
{
    // Passes false so that the device frame stays open for the steps up to PresentAfterDraw, which
    // ends it.
    if (IsPlayerLoopRenderingEnabled() && !IsBatchMode() && !GetPlayerLoopFrameFlags().drawingSkipped)
        PlayerRenderFrame(false);
}

void BatchModeUpdate()
{
    // The batch mode side of FinishFrameRendering: the two test IsBatchMode in opposite ways, so
    // at most one of them acts in a frame.
    if (IsPlayerLoopRenderingEnabled() && IsBatchMode())
        ClearAllIntermediateRenderersCallback();
}

void PlayerSendFrameComplete()
{
    if (!IsPlayerLoopRenderingEnabled())
        return;
    // Runs before PresentAfterDraw in the default loop, so end-of-frame calls find the frame drawn
    // but not yet presented. It does not test drawingSkipped, so these calls also come in frames
    // that are not drawn.
    RunDelayedCalls<kDelayedEndOfFrame>();
    InvokePlayerLoopFrameHook(8);
}

void PresentAfterDraw()
{
    if (!IsPlayerLoopRenderingEnabled() || IsBatchMode() || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const GfxPresentTiming timing = device.GetPresentTiming();
    // The device frame must be closed before a present. This happens even when drawing is skipped,
    // so an open frame does not run into the next one.
    if (device.IsInsideFrame())
        device.EndFrame();
    PlayerLoopFrameFlags& flags = GetPlayerLoopFrameFlags();
    // With kGfxPresentBeforeUpdate only the first frame is shown here. Frame 1 is presented at
    // once, which clears presentPending, so frame 2 has nothing to show early; frame 2 sets the
    // flag when it draws and is shown at the start of frame 3.
    if (!flags.drawingSkipped && (timing == kGfxPresentAfterDraw || (timing == kGfxPresentBeforeUpdate && flags.firstFramePresent)))
        PlayerPresentFrame();
    flags.firstFramePresent = false;
}

void ClearImmediateRenderers()
{
    if (void (*clear)() = GetRendererSceneHooks().clearImmediateRenderers)
        clear();
}

void PlayerSendFramePostPresent()
{
    if (IsPlayerLoopRenderingEnabled())
        InvokePlayerLoopFrameHook(9);
}

void UpdateResolution()
{
    // Comes after the draw and present steps in the default loop, so the size does not change
    // between rendering a frame and showing it.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->UpdateResolution();
}

void InputEndFrame()
{
    if (InputManager* input = GetInputManagerPtr())
        input->EndInputFrame();
}

void GUIClearEvents()
{
    GetGUIEventManager().Clear();
}

// Keys typed into a text field that gained focus this frame must not reach the game.
void ResetInputAxis()
{
    InputManager* input = GetInputManagerPtr();
    // Acts only on the change from no text input to text input within the frame. A field that
    // already had the input at CheckTexFieldInput gives true and true, and nothing is reset.
    if (input != nullptr && input->m_TextFieldInput && !GetPlayerLoopFrameFlags().textInputAtPreUpdate)
        input->ResetInputState();
}

void MemoryFrameMaintenance()
{
    GetMemoryManager().FrameMaintenance(false);
}

void ProfilerEndFrame()
{
    // Last step of the default loop; see ResetFrameStatsAfterPresent for the other timing.
    if (IsGfxDevice() && GetGfxDevice().GetPresentTiming() == kGfxPresentAfterDraw)
        GetGfxDevice().ResetFrameStats();
}
}

void InvokeCanvasHooks()
{
    InvokePlayerLoopFrameHook(1);
    InvokePlayerLoopFrameHook(2);
}

void PlayerPresentFrame()
{
    // Callers must know that a device exists and that its frame has ended; neither is tested here.
    GfxDevice& device = GetGfxDevice();
    device.SetInvertProjectionMatrix(false);
    // -1 is no display index: it asks for all displays in one call.
    device.PresentFrameOnDisplay(-1);
    GetPlayerLoopFrameFlags().presentPending = false;
}

void PlayerRenderFrame(bool presentNow)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Tries again until the device is valid or says it cannot be recovered. In the second case
    // presentPending keeps its value and the screen manager's EndFrame is not called.
    while (!device.IsValidState())
    {
        if (!device.HandleInvalidState())
        {
            LogString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
            return;
        }
    }
    device.SetSRGBWrite(IsLinearColorSpace());
    // Last frame's view-projections become the previous ones before any camera renders again.
    UpdateCameraMotionVectors();
    // Off-screen cameras draw first, so their textures are ready when the on-screen cameras use
    // them in the same frame.
    RenderManager* cameras = GetRenderManagerPtr();
    if (cameras != nullptr)
        cameras->RenderOffscreenCameras();
    RenderTexture::SetActive(nullptr);
    // The device frame may already be open, and a second BeginFrame would not be matched by the
    // single EndFrame that follows.
    if (!device.IsInsideFrame())
        device.BeginFrame();

    ScreenManager* screen = GetScreenManagerPtr();
    for (int display = 0; display < ZelkoDisplayCount(); ++display)
    {
        if (!ZelkoShouldRenderDisplay(display))
            continue;
        GfxDisplayRect rect;
        if (screen != nullptr)
            screen->GetDisplayRect(display, rect);
        device.SetDisplayTarget(display, rect);
        // Cameras draw to display 0 only; hooks 5 and 6 and the splash screen run for every
        // display that is rendered.
        if (display == 0 && cameras != nullptr)
            cameras->RenderOnscreenCameras(0, nullptr);
        InvokeDisplayFrameHook(5, display);
        // Hook 6 and the splash screen draw with sRGB writes off. The saved value is put back for
        // the next display: in linear colour space it goes from true to false and back to true
        // each time round.
        const bool sRGBWrite = device.GetSRGBWrite();
        device.SetSRGBWrite(false);
        InvokeDisplayFrameHook(6, display);
        DrawSplashScreenAfterRender();
        device.SetSRGBWrite(sRGBWrite);
    }

    // All displays have issued their draws by now, so one wait covers the geometry jobs of the
    // whole frame before the maintenance below.
    device.CompleteAllGeometryJobs();
    // Jobs, the dynamic buffer's next frame and passed fences, for devices that end frames here.
    GfxDeviceFrameMaintenance(true);
    device.SetBackBufferActive();
    // Set before the presentNow branch, because PlayerPresentFrame clears it again.
    GetPlayerLoopFrameFlags().presentPending = true;
    if (presentNow)
    {
        device.EndFrame();
        PlayerPresentFrame();
    }
    if (screen != nullptr)
        screen->EndFrame();
}

RendererSceneHooks& GetRendererSceneHooks()
{
    // A static inside the function is built on the first call, so code that installs hooks before
    // main finds it ready whatever the order of static initialization.
    static RendererSceneHooks hooks;
    return hooks;
}

namespace
{
// Every camera's intermediate renderers of the last frame go; temporary render textures and
// buffers not asked for during 15 frames are destroyed.
void ClearIntermediateRenderersAndSweep()
{
    // Early in the frame, before scripts add new ones; the last frame's renderers had to live
    // until its drawing was done.
    ClearAllIntermediateRenderersCallback();
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr(); pool != nullptr)
        pool->GarbageCollect(15);
}
}

void RegisterNativePlayerLoopCallbacks()
{
    // Each store is indexed by the step, so the order of these lines does not matter: the shader
    // step is installed before BatchModeUpdate but runs after it. Steps not named here keep what
    // their slots hold.
    InstallPlayerLoopStep(kPlayerLoopInitializationPlayerUpdateTime, &PlayerUpdateTime);
    InstallPlayerLoopStep(kPlayerLoopInitializationAsyncUploadTimeSlicedUpdate, &AsyncUploadTimeSlicedUpdate);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateGpuTimestamp, &NoStep);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateExecuteMainThreadJobs, &ExecuteMainThreadJobs);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateProcessMouseInWindow, &ProcessMouseInWindow);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateClearIntermediateRenderers, &ClearIntermediateRenderersAndSweep);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateClearLines, &NoStep);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdatePresentBeforeUpdate, &PresentBeforeUpdate);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateResetFrameStatsAfterPresent, &ResetFrameStatsAfterPresent);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateUpdateTextureStreamingManager, &PlayerLoopCallbacksUpdateTextureStreaming);
    // The streaming manager gets its cameras through this function, so it must be set before the
    // first update step runs.
    TextureStreamingManager::SetCameraSource(&PlayerLoopCallbacksAddStreamingCameras);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateUpdatePreloading, &UpdatePreloading);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateRendererNotifyInvisible, &RendererNotifyInvisible);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdatePlayerCleanupCachedData, &PlayerCleanupCachedData);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateUpdateInputManager, &UpdateInputManager);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateScriptRunDelayedStartupFrame, &RunDelayedCalls<kDelayedStartupPass>);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateDeliverIosPlatformEvents, &ZelkoProcessShellEvents);
    InstallPlayerLoopStep(kPlayerLoopFixedUpdateClearLines, &NoStep);
    InstallPlayerLoopStep(kPlayerLoopFixedUpdateScriptRunBehaviourFixedUpdate, &ScriptRunBehaviourFixedUpdate);
    InstallPlayerLoopStep(kPlayerLoopFixedUpdateScriptRunDelayedFixedFrameRate, &RunDelayedCallsWhilePlaying<kDelayedFixedPass>);
    InstallPlayerLoopStep(kPlayerLoopPreUpdateCheckTexFieldInput, &CheckTexFieldInput);
    InstallPlayerLoopStep(kPlayerLoopPreUpdateSendMouseEvents, &SendMouseEvents);
    InstallPlayerLoopStep(kPlayerLoopUpdateScriptRunBehaviourUpdate, &ScriptRunBehaviourUpdate);
    InstallPlayerLoopStep(kPlayerLoopUpdateScriptRunDelayedDynamicFrameRate, &RunDelayedCalls<kDelayedFramePass>);
    InstallPlayerLoopStep(kPlayerLoopUpdateScriptRunDelayedTasks, &ScriptRunDelayedTasks);
    InstallPlayerLoopStep(kPlayerLoopPreLateUpdateScriptRunBehaviourLateUpdate, &ScriptRunBehaviourLateUpdate);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdatePlayerSendFrameStarted, &PlayerSendFrameStarted);
    // The same function as in the Update phase, so the frame pass of delayed calls runs twice in
    // each default frame.
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateScriptRunDelayedDynamicFrameRate, &RunDelayedCalls<kDelayedFramePass>);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdatePlayerUpdateCanvases, &InvokeCanvasHooks);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateProcessWebSendMessages, &DeliverNamedMessages);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdatePlayerEmitCanvasGeometry, &PlayerEmitCanvasGeometry);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateFinishFrameRendering, &FinishFrameRendering);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateShaderHandleErrors, &Shader::ProcessQueuedShaders);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateBatchModeUpdate, &BatchModeUpdate);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdatePlayerSendFrameComplete, &PlayerSendFrameComplete);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdatePresentAfterDraw, &PresentAfterDraw);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateClearImmediateRenderers, &ClearImmediateRenderers);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdatePlayerSendFramePostPresent, &PlayerSendFramePostPresent);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateUpdateResolution, &UpdateResolution);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateInputEndFrame, &InputEndFrame);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateTriggerEndOfFrameCallbacks, &RunEndOfFrameCallbacks);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateGUIClearEvents, &GUIClearEvents);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateResetInputAxis, &ResetInputAxis);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateMemoryFrameMaintenance, &MemoryFrameMaintenance);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateProfilerEndFrame, &ProfilerEndFrame);
    InstallPlayerLoopFrameHook(11, &InvokeOnBeforeRender);
    GetPlayerLoopFrameEndHooks().check = &CheckFrameEnd;
}
