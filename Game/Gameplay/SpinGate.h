#pragma once
// Small behaviours of the scenes, each a thin layer over one engine or game service: SpinGate (a
// gate with lights and spinners), SoundRelay, SceneSound, KeepAwake, Recenter, GuiTextLog (an
// on-screen log that grows without a limit), LinkOpener and SaveResetter. Main thread.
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
