#pragma once
// The props that wait for a result the session state hands over. ProgressDeposit asks for a grant
// at start and polls the session state each frame until it holds one, then merges it into the
// saved progress flags through the hint builder once. CollectedItemSpawner removes its placeholder
// when the collected item's named flag is set; otherwise it asks for the item and polls each frame
// until the session state holds one, then spawns the item at its point when the item was granted,
// once. The session state of this program never hands anything over, so both keep polling.
// Missing look-ups raise NullReferenceException where they are used. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct HintBuilder;
struct ProgressFacade;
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

struct CollectedItemSpawner : ZelkoEngine::MonoBehaviour
{
    // The named flag that says the item was collected.
    static constexpr int32_t kCollectedFlag = 10;

    ZelkoEngine::GameObject* itemPrefab;
    ZelkoEngine::Transform* spawnPoint;
    ZelkoEngine::GameObject* placeholder;
    SceneRegistry* registry;
    ProgressFacade* progress;
    SessionState* sessionState;
    bool done;

    void Start();
    void Update();
    ZELKO_MANAGED_CLASS();
};
