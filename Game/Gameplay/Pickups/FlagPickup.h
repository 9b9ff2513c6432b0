#pragma once
// A one-time discovery over the named flags: the first ball to touch it sets and saves its flag,
// shows its hint and removes the pickup; at start it is removed when the flag is already set.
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
