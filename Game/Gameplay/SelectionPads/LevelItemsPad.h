#pragma once
// A selection pad: a ball resting on it tells the level-item card which level it stands for and
// lights the pad with the scene's spotlight. Main thread, in trigger callbacks.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/SelectionPads/ItemsDisplay.h"

struct LevelItemCard;
struct LevelItemsRecord;
struct MenuState;
struct ProgressFacade;
struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
    struct Collider;
}

struct LevelItemsPad : ZelkoEngine::MonoBehaviour
{
    int32_t padNumber;
    ItemsDisplay* itemsDisplay;
    LevelItemCard* itemsScreen;
    LevelItemsRecord* levelItems;
    SceneRegistry* registry;
    ProgressFacade* progress;
    SoundEffects* sounds;
    MenuState* menuState;
    ZelkoEngine::GameObject* spotlight;
    ZelkoEngine::GameObject* spotlightMover;
    float highlightIntensity;
    float normalIntensity;

    void Ctor();
    void Start();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider* other);
    void OnTriggerStay(ZelkoEngine::Collider*) {}
    ZELKO_MANAGED_CLASS();
};
