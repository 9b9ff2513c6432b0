#pragma once
// The legacy animation components that update each step: those that animate physics in the fixed
// step's list, the others in the late step's. A component is linked while it is enabled, not
// culled, on an active GameObject and has states; the lists never own it. One global manager,
// made by the Animation class's set-up and freed by its clean-up. Main thread only.
#include "Runtime/Utilities/LinkedList.h"

class AnimationManager
{
public:
    AnimationManager() = default;
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    List& GetLateAnimations() { return m_LateAnimations; }
    List& GetFixedAnimations() { return m_FixedAnimations; }

    // Updates every component of one list at the time manager's time: the fixed list inside a
    // fixed step, else the late list. Components added meanwhile wait for the next step.
    void Update();
    // The update of both legacy player-loop steps.
    static void UpdateStep();

    static void StaticInitialize();
    static void StaticDestroy();

private:
    List m_LateAnimations;
    List m_FixedAnimations;
};

// Null before the Animation class's set-up and after its clean-up.
AnimationManager* GetAnimationManagerPtr();
