#pragma once
// Small behaviours of the scenes, each a thin layer over one engine or game service: SpinGate
// (a gate with lights and spinners), SoundRelay, SceneSound, KeepAwake, Recenter, GuiTextLog
// (an on-screen log that grows without a limit), LinkOpener and SaveResetter. Main thread.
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

struct SceneSound : ZelkoEngine::MonoBehaviour
{
    SoundEffects* sounds;
    SceneRegistry* registry;
    void Start();
    ZELKO_MANAGED_CLASS();
};

struct KeepAwake : ZelkoEngine::MonoBehaviour
{
    void Start();
    ZELKO_MANAGED_CLASS();
};

struct Recenter : ZelkoEngine::MonoBehaviour
{
    void MoveToOrigin();
    ZELKO_MANAGED_CLASS();
};

struct GuiTextLog : ZelkoEngine::MonoBehaviour
{
    void Append(ManagedString* line);
    ZELKO_MANAGED_CLASS();
};

struct LinkOpener : ZelkoEngine::MonoBehaviour
{
    void OnGUI();
    ZELKO_MANAGED_CLASS();
};

struct SaveResetter : ZelkoEngine::MonoBehaviour
{
    void MarkAllNamedFlags();
    void ResetOnceFlags();
    void DeleteSavedKey();
    void DeleteAllSaved();
    ZELKO_MANAGED_CLASS();
};
