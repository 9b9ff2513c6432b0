/*
 * Connects the player loop to the XR callback lists. Free functions are installed as loop steps
 * and frame hooks, and each one fetches the single XRFrameCallbacks object and invokes the lists
 * that belong to its moment. Creating that object also installs the functions and registers for
 * pause changes. An init/cleanup registration creates it early, though an earlier call to the
 * getter does so too.
 */
#include "Runtime/XR/XRFrameCallbacks.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxFrameInterface.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSteps.h"

namespace
{
XRFrameCallbacks* s_FrameCallbacks = nullptr;

// The frame hooks the post-late-update steps call for XR support.
constexpr int kFrameStartedHook = 7;
constexpr int kFrameCompleteHook = 8;
constexpr int kFramePostPresentHook = 9;

void XREarlyUpdate()
{
    XRFrameCallbacks& callbacks = GetXRFrameCallbacks();
    callbacks.earlyUpdate.Invoke();
    callbacks.lateEarlyUpdate.Invoke();
}

void XRUpdate()
{
    GetXRFrameCallbacks().update.Invoke();
}

void XRFixedUpdate()
{
    GetXRFrameCallbacks().fixedUpdate.Invoke();
}

void XRBeforeRender()
{
    XRFrameCallbacks& callbacks = GetXRFrameCallbacks();
    if (!callbacks.beforeRenderOnDeviceThread.IsEmpty())
    {
        // The render worker hands the device over for the time the list runs.
        const bool threaded = GetGfxThreadingMode() == kGfxThreadingModeThreaded && IsGfxDevice();
        if (threaded)
            GetGfxFrameInterface().AcquireThreadOwnership();
        callbacks.beforeRenderOnDeviceThread.Invoke(0);
        if (threaded)
            GetGfxFrameInterface().ReleaseThreadOwnership();
    }
    // Runs after ownership has been released, so in threaded mode these callbacks must not count
    // on holding the graphics device.
    callbacks.beforeRender.Invoke();
}

void XRFrameComplete()
{
    GetXRFrameCallbacks().frameComplete.Invoke();
}

void XRFramePostPresent()
{
    GetXRFrameCallbacks().postPresent.Invoke();
}

void XRApplicationPause(bool paused)
{
    GetXRFrameCallbacks().applicationPause.Invoke(paused);
}

void CreateFrameCallbacks(void*)
{
    GetXRFrameCallbacks();
}

void DestroyFrameCallbacks(void*)
{
    ZELKO_DELETE(s_FrameCallbacks, kMemVR);
    // Cleared so that the getter does not return the deleted object.
    s_FrameCallbacks = nullptr;
}

// Before every other XR static, which may register on the lists while being created, and torn
// down after them.
InitCleanupRegistry::Node s_FrameCallbacksNode;
// The order -100 puts this ahead of the input hub, which registers at -1 and adds its updates to
// these lists in its constructor.
RegisterInitCleanup s_FrameCallbacksRegistration(s_FrameCallbacksNode, &CreateFrameCallbacks, &DestroyFrameCallbacks, -100);
}

XRFrameCallbacks::XRFrameCallbacks()
{
    InstallIntoPlayerLoop();
    GetGlobalCallbacks().pauseChanged.Register(&XRApplicationPause);
}

XRFrameCallbacks::~XRFrameCallbacks()
{
    GetGlobalCallbacks().pauseChanged.Unregister(&XRApplicationPause);
}

// The installed functions hold no object pointer and look the lists up on each run, so installing
// them again leaves registered callbacks in place.
void XRFrameCallbacks::InstallIntoPlayerLoop()
{
    InstallPlayerLoopStep(kPlayerLoopInitializationXREarlyUpdate, &XREarlyUpdate);
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateXRUpdate, &XRUpdate);
    InstallPlayerLoopStep(kPlayerLoopFixedUpdateXRFixedUpdate, &XRFixedUpdate);
    InstallPlayerLoopFrameHook(kFrameStartedHook, &XRBeforeRender);
    InstallPlayerLoopFrameHook(kFrameCompleteHook, &XRFrameComplete);
    InstallPlayerLoopFrameHook(kFramePostPresentHook, &XRFramePostPresent);
}

XRFrameCallbacks& GetXRFrameCallbacks()
{
    // The pointer is set only once the constructor has returned, so nothing the constructor calls
    // may come back here: it would find null and construct again.
    if (s_FrameCallbacks == nullptr)
        s_FrameCallbacks = ZELKO_NEW(XRFrameCallbacks, kMemVR)();
    return *s_FrameCallbacks;
}
