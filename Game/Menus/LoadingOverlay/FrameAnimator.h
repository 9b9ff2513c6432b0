#pragma once
// FrameAnimator plays a flip-book of textures, each for its own duration, advanced by the per-frame
// update in scaled game time (it stands still while the time scale is 0): loop modes 1 and 2 start
// again at the first frame after the last, any other mode plays the list once and stops on its
// first frame. Main thread.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "Game/Menus/LoadingOverlay/AnimationFrameList.h"

struct FrameAnimator : ZelkoEngine::MonoBehaviour
{
    AnimationFrameList* frames;
    int32_t loopMode;
    bool isPlaying;
    float timeLeft;
    int32_t currentFrame;

    void Start() {}
    void Update();
    // Starts or stops at the current frame, with that frame's full duration again.
    void SetPlaying(bool playing);
    bool IsPlaying() { return isPlaying; }
    void NextFrame();
    ZelkoEngine::Texture* GetCurrentTexture();
    ZELKO_MANAGED_CLASS();
};
