#pragma once
// The pickups and small props designers place in a level: LevelCollectible (an item of the level
// whose found state is saved: counted again and gone at start once found), CountedPickup (one of
// the counted pickups), FlagPickup and UnlockFlagPickup (one-time discoveries with a hint; the flag
// is saved before the pickup goes, so it never comes back), ActorBooster, TimedLift (lifts and
// turns objects, again `delay` after each lift ends), and the one-liners GizmoMarker, StartPulse,
// AudioOnStart and RegistryProbe. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct HintPopup;
struct NamedFlagsRecord;
struct ProgressFacade;
struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
    struct Collider;
}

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
