#pragma once
// A WorldPad does it for the world card, and a ball that arrived while a menu was open is shown
// (without the sound) once the menu closes; a world whose entry is flagged takes its pad out of the
// scene. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct EntryListRecord;
struct WorldEntryCard;
struct MenuState;
struct ProgressFacade;
struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
    struct Collider;
}

struct WorldPad : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* companion;
    int32_t padNumber;
    WorldEntryCard* selectScreen;
    EntryListRecord* entries;
    SceneRegistry* registry;
    ProgressFacade* progress;
    MenuState* menuState;
    SoundEffects* sounds;
    bool ballInside;
    bool pending;
    ZelkoEngine::GameObject* spotlight;
    ZelkoEngine::GameObject* spotlightMover;
    float highlightIntensity;
    float normalIntensity;

    void Ctor();
    void Start();
    void Update();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider* other);
    void Highlight();
    void Unhighlight();
    ZELKO_MANAGED_CLASS();
};
