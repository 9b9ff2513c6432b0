#pragma once
// FlagPickup over the unlock flags: a ball that touches it sets and saves its unlock flag, shows
// its hint and removes the pickup; at start it is removed when the flag is already set.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct HintPopup;
struct ProgressFacade;
struct SceneRegistry;
struct SoundEffects;
struct UnlockFlagsRecord;
namespace ZelkoEngine
{
    struct Collider;
}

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
