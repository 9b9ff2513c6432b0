#pragma once
// A gate with lights and spinners: opens and closes (green or red lights), turning its spinners,
// with its two clips on the scene's sound effects. Main thread, on messages.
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
