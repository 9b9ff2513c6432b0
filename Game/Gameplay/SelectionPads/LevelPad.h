#pragma once
// A selection pad: a ball resting on it tells the level card which level it stands for and lights
// the pad with the scene's spotlight. Main thread, in trigger callbacks.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/SelectionPads/RatingDisplay.h"

struct LevelRecord;
struct LevelSelectScreen;
struct MaterialList;
struct MenuState;
struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
    struct Collider;
}

struct LevelPad : ZelkoEngine::MonoBehaviour
{
    RatingDisplay* ratingDisplay;
    int32_t levelId;
    int32_t padNumber;
    LevelSelectScreen* selectScreen;
    MaterialList* materialList;
    LevelRecord* levelRecord;
    SceneRegistry* registry;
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
    int32_t GetPadNumber();
    int32_t GetLevelId();
    ZELKO_MANAGED_CLASS();
};
