#pragma once
// And the level props designers place: KillZone removes pickups and debris, CollectibleSpawner
// drops weighted random pickups between two guards, ChildRevealer shows its children on demand,
// BallResetZone puts a ball back at the centre, CollisionIgnorer and ImpactSound, the empty
// MarkerBehaviour, and ProfileBadge, the player's figure and profile lines. Main thread.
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
