#pragma once
// The base of screens whose buttons leave with form B: the screen's own click clip on its audio
// source, a wait and the load, with no busy flag and no overlay. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include <initializer_list>

namespace ZelkoEngine
{
    struct AudioClip;
}

// A screen whose buttons leave with form B, playing its own click clip.
struct ClipMenuScreen : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::AudioClip* clickClip;

    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    void StartLoad(ManagedString* target);
    // The click clip once on the audio source of the screen's object.
    void PlayClick();
    ZELKO_MANAGED_CLASS();
};
