/*
 * Steps through a list of timed textures, with currentFrame and timeLeft as the whole playback
 * position. Update counts timeLeft down and calls NextFrame once it is used up; SetPlaying and
 * NextFrame both reload it from the current frame. The list must not be empty, because these
 * reloads and GetCurrentTexture index it directly.
 */
#include "Game/Menus/LoadingOverlay/FrameAnimator.h"
#include "Game/Menus/LoadingOverlay/AnimationFrame.h"
#include "Game/Menus/LoadingOverlay/AnimationFrameList.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using ZelkoEngine::GUI;

void FrameAnimator::Update()
{
    if (!isPlaying)
        return;
    // A frame is left on the update after its time ran out: at 0.05 with updates of 0.03, timeLeft
    // becomes 0.02, then -0.01, and the third update switches.
    if (timeLeft > 0.0f)
    {
        timeLeft -= ZelkoEngine::Time::get_deltaTime();
        return;
    }
    NextFrame(); // the overshoot below 0 is dropped
}

void FrameAnimator::SetPlaying(bool playing)
{
    isPlaying = playing;
    timeLeft = Needed(ManagedListGet(frames, currentFrame))->duration;
}

void FrameAnimator::NextFrame()
{
    ++currentFrame;
    // Modes 1 and 2 loop; any other mode plays once, so no mode runs past the last frame.
    if (currentFrame >= Needed(frames)->m_Size)
    {
        // Stopping only clears the flag; the wrap and the reload below still run, leaving the
        // first frame ready for another SetPlaying(true).
        if (loopMode != 1 && loopMode != 2)
            isPlaying = false;
        currentFrame = 0;
    }
    timeLeft = Needed(ManagedListGet(frames, currentFrame))->duration;
}

ZelkoEngine::Texture* FrameAnimator::GetCurrentTexture()
{
    // Works while stopped as well, since currentFrame stays inside the list.
    return Needed(ManagedListGet(frames, currentFrame))->texture;
}

ZELKO_BEGIN_MANAGED_CLASS(FrameAnimator, GAME_ASSEMBLY, "", "FrameAnimator", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(frames, kManagedFieldPublic)
    ZELKO_FIELD(loopMode, kManagedFieldPublic)
    ZELKO_FIELD(isPlaying, kManagedFieldPrivate)
    ZELKO_FIELD(timeLeft, kManagedFieldPrivate)
    ZELKO_FIELD(currentFrame, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(SetPlaying, kManagedMethodPublic)
    ZELKO_METHOD(IsPlaying, kManagedMethodPublic)
    ZELKO_METHOD(NextFrame, kManagedMethodPublic)
    ZELKO_METHOD(GetCurrentTexture, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
