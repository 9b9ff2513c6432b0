#pragma once
// ProgressDeposit asks for a grant at start and polls the session state each frame until it holds
// one, then merges it into the saved progress flags through the hint builder once. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct HintBuilder;
struct ProgressFlagsRecord;
struct SceneRegistry;
struct SessionState;

struct ProgressDeposit : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    SessionState* sessionState;
    HintBuilder* hints;
    bool done;
    ProgressFlagsRecord* record;

    void Ctor() { done = true; }
    void Start();
    void Update();
    ZELKO_MANAGED_CLASS();
};
