#pragma once
// A gate with lights and spinners: opens or closes with its animation's clip, the light-prop sound
// and a turn of its spinners, the lights going green or red. Main thread, on messages.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
    struct Light;
}

struct SpinGate : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::GameObject*>* spinners;
    ManagedArrayOf<ZelkoEngine::Light*>* lights;
    SoundEffects* sounds;
    SceneRegistry* registry;

    void Start();
    void PlayClipA();
    void PlayClipB();
    void Open();
    void Close();
    void OpenGreen();
    void CloseRed();
    ZELKO_MANAGED_CLASS();
};
