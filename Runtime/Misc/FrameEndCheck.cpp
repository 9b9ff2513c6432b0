/*
 * Checks at the end of a frame that nothing opened during it is still open. OfEngine copies the
 * engine's state into a plain view, ValidateFrameEnd judges that view alone, and CheckFrameEnd
 * joins the two and raises an assertion.
 */
#include "Runtime/Misc/FrameEndCheck.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/JobSystem/JobBatchDispatcher.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/TextFormatting.h"

FrameEndView FrameEndView::OfEngine()
{
    // A subsystem that does not exist keeps the view's default values, which pass the check.
    FrameEndView view;
    if (IsGfxDevice())
    {
        view.deviceFrameEndedByLoop = IsPlayerLoopRenderingEnabled() && !IsBatchMode();
        view.deviceInsideFrame = GetGfxDevice().IsInsideFrame();
    }
    if (const RenderManager* manager = GetRenderManagerPtr())
    {
        view.insideCameraLoop = manager->IsInsideRenderOrCull();
        view.cameraStackInProgress = manager->GetCurrentCameraStack() != nullptr;
        // The slots start as null and GetAllCameras reports how many it filled, so the loop reads
        // that many and skips empty ones.
        dynamic_array<Camera*> cameras(size_t(manager->GetCameraCount()), nullptr, kMemTempAlloc);
        const int count = manager->GetAllCameras(cameras.data(), int(cameras.size()));
        for (int i = 0; i < count; ++i)
            if (cameras[size_t(i)] != nullptr && cameras[size_t(i)]->IsRendering())
                ++view.renderingCameras;
    }
    if (const RendererScene* scene = GetRendererSceneIfCreated())
        view.rendererSceneWalked = scene->IsAddRemovePrevented();
    if (const JobBatchDispatcher* batch = GetGlobalJobBatchDispatcher())
        view.unkickedBatchedGroups = batch->GetPendingJobCount();
    return view;
}

// The first broken rule wins: with two cameras rendering inside an open camera loop, the text is
// "2 cameras are still rendering". A device inside its frame counts only where the loop is the one
// to end that frame.
bool ValidateFrameEnd(const FrameEndView& view, core::string& problem)
{
    // The result is read from the text's emptiness, so text left by an earlier call must go first.
    problem.clear();
    if (view.deviceFrameEndedByLoop && view.deviceInsideFrame)
        problem = "the graphics device is still inside its frame";
    else if (view.renderingCameras != 0)
        problem = Format("%d cameras are still rendering", view.renderingCameras);
    else if (view.insideCameraLoop)
        problem = "the render manager's camera loop is still running";
    else if (view.cameraStackInProgress)
        problem = "a camera stack is still in progress";
    else if (view.rendererSceneWalked)
        problem = "the renderer scene is still walked (additions and removals are held back)";
    else if (view.unkickedBatchedGroups != 0)
        problem = Format("%d batched job groups were never handed to the job queue, so their fences cannot finish", view.unkickedBatchedGroups);
    return problem.empty();
}

void CheckFrameEnd()
{
#if ZELKO_ENABLE_ASSERTS
    core::string problem;
    if (!ValidateFrameEnd(FrameEndView::OfEngine(), problem))
        AssertString(Format("The frame ended unsound: %s.", problem.c_str()).c_str());
#endif
}
