#pragma once
// The pads of the selection scenes: a ball resting on a LevelPad tells the level card which level
// it stands for and lights the pad with the scene's spotlight; a LevelItemsPad does the same for
// the level-item card. The pads show the level's rating (RatingDisplay), the material of a level
// not yet played, or the number of found items (ItemsDisplay); LevelIdTable maps pad numbers to
// level ids. While a menu is open a ball arriving changes nothing; leaving always resets the
// light. A WorldPad does it for the world card, and a ball that arrived while a menu was open is
// shown (without the sound) once the menu closes; a world whose entry is flagged takes its pad out
// of the scene. A pad whose set-up fails stays inert. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct EntryListRecord;
struct LevelItemCard;
struct WorldEntryCard;
struct LevelItemsRecord;
struct LevelRecord;
struct LevelSelectScreen;
struct MaterialList;
struct MenuState;
struct ProgressFacade;
struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
struct Collider;
struct Material;
}

// Shows one of three rating materials on its renderer (other ratings: the default material).
struct RatingDisplay : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::Material*>* ratingMaterials; // ratings 1, 2, 3
    ZelkoEngine::Material* defaultMaterial;
    void ShowRating(int32_t rating);
    void Hide();
    ZELKO_MANAGED_CLASS();
};

// Shows the material of a count on its renderer.
struct ItemsDisplay : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::Material*>* countMaterials;
    void ShowCount(int32_t count);
    void Hide();
    ZELKO_MANAGED_CLASS();
};

struct LevelIdTable : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<int32_t>* levelIds;
    // Entry pad - 1; IndexOutOfRangeException outside the list.
    int32_t GetLevelId(int32_t pad);
    ZELKO_MANAGED_CLASS();
};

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
