#pragma once
// Behaviours of the two-scene process test. SceneFlowProbe, in the first scene, finds the object
// tagged "Player", moves it, then waits 0.35 seconds in a coroutine, writes the preference
// "SceneFlow" and loads the scene "Second" by name; SceneNameProbe, in that scene, logs the
// active scene's name. Each step logs a "SceneFlowProbe"/"SceneNameProbe" line. Managed classes of
// the game's scripts assembly; main thread only.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneFlowProbe : ZelkoEngine::MonoBehaviour
{
    void Start();
    ZELKO_MANAGED_CLASS();
};

// The coroutine: a wait of 0.35 seconds, then the preference and the scene load.
struct SceneFlowSteps : ManagedObject
{
    int32_t m_Step;
    ManagedObject* m_Current;
    bool MoveNext();
    ManagedObject* get_Current() { return m_Current; }
    void Reset() { m_Step = 0; }
    ZELKO_MANAGED_CLASS();
};

struct SceneNameProbe : ZelkoEngine::MonoBehaviour
{
    void Start();
    ZELKO_MANAGED_CLASS();
};
