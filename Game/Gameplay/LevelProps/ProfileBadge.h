#pragma once
// The player's figure and profile lines on the selection scenes, set once at start. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct ProgressFacade;
struct ProfileDisplay;

// Stands the player's figure (prefab B when the settings choose the second variant) at its place
// and fills the profile display with three lines: the settings' popup text, the levels won, and
// the unlocked count against the fixed total.
struct ProfileBadge : ZelkoEngine::MonoBehaviour
{
    static constexpr int32_t kUnlockTotal = 36;

    ZelkoEngine::GameObject* prefabA;
    ZelkoEngine::GameObject* prefabB;
    ProfileDisplay* display;
    SceneRegistry* registry;
    ProgressFacade* progress;

    void Start();
    ZELKO_MANAGED_CLASS();
};
