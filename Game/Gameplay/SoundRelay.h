#pragma once
// Small behaviours of the scenes, each a thin layer over one engine or game service: SpinGate (a
// gate with lights and spinners), SoundRelay, SceneSound, KeepAwake, Recenter, GuiTextLog (an
// on-screen log that grows without a limit), LinkOpener and SaveResetter. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct SoundEffects;

struct SoundRelay : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    SoundEffects* sounds;

    void Start();
    void PlayFirst();
    void PlaySecond();
    void PlaySideAGoal();
    ZELKO_MANAGED_CLASS();
};
