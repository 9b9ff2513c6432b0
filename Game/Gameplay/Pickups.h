#pragma once
// The pickups and small props designers place in a level: LevelCollectible (an item of the level
// whose found state is saved: counted again and gone at start once found), CountedPickup (one of
// the counted pickups), FlagPickup and UnlockFlagPickup (one-time discoveries with a hint; the
// flag is saved before the pickup goes, so it never comes back), ActorBooster, TimedLift (lifts
// and turns objects, again `delay` after each lift ends), and the one-liners GizmoMarker,
// StartPulse, AudioOnStart and RegistryProbe. The camera zone is CameraRig.h's. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ActorController;
struct ChildCounter;
struct ChildCounterA;
struct Collectible;
struct HintPopup;
struct NamedFlagsRecord;
struct ProgressFacade;
struct SceneRegistry;
struct SoundEffects;
struct UnlockFlagsRecord;
namespace ZelkoEngine
{
struct Collider;
}

struct ActorBooster : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ActorController*>* actors;

    void Start() {}
    void Update() {}
    void BoostAll();
    ZELKO_MANAGED_CLASS();
};

struct LevelCollectible : ZelkoEngine::MonoBehaviour
{
    Collectible* linkedCollectible;
    SceneRegistry* registry;
    ChildCounterA* tracker;
    SoundEffects* sounds;
    int32_t itemNumber;
    bool initialized;

    void Start();
    void Init();
    void Hide();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void Collect();
    ZELKO_MANAGED_CLASS();
};

struct CountedPickup : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    ChildCounter* counter;
    SoundEffects* sounds;
    bool initialized;

    void Start();
    void Init();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};

// The named-flags member; UnlockFlagPickup is the same over the unlock flags.
struct FlagPickup : ZelkoEngine::MonoBehaviour
{
    int32_t flagIndex;
    HintPopup* hintPopup;
    SceneRegistry* registry;
    SoundEffects* sounds;
    ProgressFacade* progress;
    NamedFlagsRecord* flags;
    int32_t flagSlot;

    void Start();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};

struct UnlockFlagPickup : ZelkoEngine::MonoBehaviour
{
    int32_t flagIndex;
    HintPopup* hintPopup;
    SceneRegistry* registry;
    SoundEffects* sounds;
    ProgressFacade* progress;
    UnlockFlagsRecord* flags;
    int32_t flagSlot;

    void Start();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};

struct TimedLift : ZelkoEngine::MonoBehaviour
{
    float liftAmount;
    float liftTime;
    float delay;
    bool invert;
    int32_t easing;
    int32_t loopMode;
    ManagedArrayOf<ZelkoEngine::GameObject*>* turnForwardList;
    ManagedArrayOf<ZelkoEngine::GameObject*>* turnBackList;
    float timer;
    bool done;
    float amount;
    SoundEffects* sounds;
    SceneRegistry* registry;

    void Ctor();
    void Start();
    void Update();
    void Arm();
    void Fire();
    ZELKO_MANAGED_CLASS();
};

struct GizmoMarker : ZelkoEngine::MonoBehaviour
{
    void OnDrawGizmos();
    ZELKO_MANAGED_CLASS();
};

struct StartPulse : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    void Start();
    ZELKO_MANAGED_CLASS();
};

struct AudioOnStart : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    void Start();
    void Update() {}
    ZELKO_MANAGED_CLASS();
};

struct RegistryProbe : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    ZelkoEngine::GameObject* cameraRigObject;
    void Start();
    ZELKO_MANAGED_CLASS();
};
