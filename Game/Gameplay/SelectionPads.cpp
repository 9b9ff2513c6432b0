/*
 * Runs the pads a ball rolls onto to pick a level, a level's items or a world. Each pad's Start
 * finds its scene objects, settles the pad number and decides what the pad shows; the trigger
 * callbacks then switch the matching card on or off and move the spotlight between the pad and its
 * home. Pad numbers count from 1 and the arrays behind them from 0, so those lookups subtract one.
 * The callbacks read fields that Start fills, so Start has to finish first. Only WorldPad
 * remembers a ball that came while a menu was open.
 */
#include "Game/Gameplay/SelectionPads.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/PadPuzzle.h"
#include "Game/Gameplay/PropSupport.h"
#include "Game/Gameplay/VisualEffects.h"
#include "Game/Menus/EntryCards.h"
#include "Game/Menus/LevelSelectScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

namespace
{
// Where the spotlight rests while no ball is on a pad.
constexpr float kSpotlightHomeX = -3.5f;
// LightHome uses this pair for LevelPad and LevelItemsPad.
constexpr float kSpotlightHomeZ = -8.5f;
// The world map's spotlight rests aside.
constexpr float kWorldSpotlightHomeX = -16.5f;
// Used by WorldPad::Unhighlight in place of LightHome.
constexpr float kWorldSpotlightHomeZ = 0.0f;

// Callers go straight on to the array access after this call, so it must not return to them.
void RaiseIndex()
{
    RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
}

// Passes a pointer through unchanged so that a call can be chained onto it; null raises a managed
// null reference at that point.
template<class T> T* Needed(T* value)
{
    if (value == nullptr)
        RaiseManagedNullReference();
    return value;
}

// Finds a game object by its name in the scene and takes its T component, so the object names in
// GameNames must match the scene.
template<class T> T* FoundByName(const char* name)
{
    return Gameplay::RequiredComponentOf<T>(GameObject::Find(Gameplay::Text(name)));
}

// The set-up the two pads share: the registry, the menu state, the sounds and the spotlight.
template<class Pad> void FindSceneParts(Pad* pad)
{
    // The registry comes first, since the menu state, the sounds and both spotlight objects are
    // asked from it.
    pad->registry = Gameplay::RequiredRegistry();
    pad->menuState = SceneRegistry::ComponentOf<MenuState>(pad->registry->GetMenuStateObject());
    pad->sounds = SceneRegistry::ComponentOf<SoundEffects>(pad->registry->GetSoundObject());
    pad->spotlight = pad->registry->GetSpotlightObject();
    pad->spotlightMover = pad->registry->GetSpotlightMoverObject();
}

// The ball arriving: false (nothing done) while a menu is open.
template<class Pad> bool Highlight(Pad* pad, Collider* other)
{
    // The tag is tested first, so other colliders neither touch the menu state nor make a sound.
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return false;
    if (Needed(pad->menuState)->GetMode() != 0)
        return false;
    // Reached only when the ball has arrived and no menu is open; the caller shows its card and
    // lights the pad after a true result.
    Needed(pad->sounds)->PlayPopup();
    return true;
}

// Sends the spotlight to the pad's x and z with the highlight intensity; the pad's height is not
// passed on.
template<class Pad> void LightPad(Pad* pad)
{
    const Vector3 at = pad->get_transform()->get_position();
    Gameplay::MoveSpotlight(pad->spotlight, pad->spotlightMover, pad->highlightIntensity, at.x, at.z);
}

// Undoes LightPad: back to the home position with the pad's normal intensity.
template<class Pad> void LightHome(Pad* pad)
{
    Gameplay::MoveSpotlight(pad->spotlight, pad->spotlightMover, pad->normalIntensity, kSpotlightHomeX, kSpotlightHomeZ);
}
}

// ---- the displays and the id table

void RatingDisplay::ShowRating(int32_t rating)
{
    // Ratings outside 1 to 3 keep this default, and then ratingMaterials is not read at all.
    Material* shown = defaultMaterial;
    if (rating >= 1 && rating <= 3)
    {
        // The array must reach as far as the rating asked for: with two entries, rating 2 works
        // and rating 3 raises.
        if (Needed(ratingMaterials)->length < rating)
            RaiseIndex();
        // Rating 1 is entry 0, rating 3 is entry 2.
        shown = ratingMaterials->At<Material*>(rating - 1);
    }
    // Hide switches the whole object off, so showing has to switch it on again. This comes after
    // the range check, so a failed call leaves the display as it was.
    get_gameObject()->SetActive(true);
    ShowOnlyMaterial(this, shown);
}

void RatingDisplay::Hide()
{
    get_gameObject()->SetActive(false);
}

// The count is the index itself, with nothing subtracted: four materials cover the counts 0 to 3,
// and 4 raises.
void ItemsDisplay::ShowCount(int32_t count)
{
    if (count < 0 || count >= Needed(countMaterials)->length)
        RaiseIndex();
    get_gameObject()->SetActive(true);
    ShowOnlyMaterial(this, countMaterials->At<Material*>(count));
}

void ItemsDisplay::Hide()
{
    get_gameObject()->SetActive(false);
}

// With levelIds holding 7, 8 and 9, pad 2 gives 8, while pads 0 and 4 raise.
int32_t LevelIdTable::GetLevelId(int32_t pad)
{
    if (pad < 1 || pad > Needed(levelIds)->length)
        RaiseIndex();
    return levelIds->At<int32_t>(pad - 1);
}

// ---- the level pad

void LevelPad::Ctor()
{
    // -1 marks a level id or pad number as not yet known; GetPadNumber and GetLevelId replace it
    // on first use.
    levelId = -1;
    padNumber = -1;
    normalIntensity = 1.0f;
}

// Works the number out from the game object once and keeps it. A number already set on the field
// is used as it is.
int32_t LevelPad::GetPadNumber()
{
    if (padNumber == -1)
        padNumber = Gameplay::NumberAfterDash(get_gameObject());
    return padNumber;
}

// Looks the id up in the scene's LevelIdTable once, going through GetPadNumber so that it works
// whichever of the two is called first. A preset id skips the table.
int32_t LevelPad::GetLevelId()
{
    if (levelId == -1)
        levelId = FoundByName<LevelIdTable>(GameNames::LevelIdTableObjectName)->GetLevelId(GetPadNumber());
    return levelId;
}

void LevelPad::Start()
{
    FindSceneParts(this);
    // These two calls are made for their effect: they fill padNumber and levelId, which the code
    // below and the trigger callbacks read straight from the fields.
    GetPadNumber();
    GetLevelId();
    materialList = FoundByName<MaterialList>(GameNames::LevelMaterialsObjectName);
    selectScreen = FoundByName<LevelSelectScreen>(GameNames::LevelSelectObjectName);
    levelRecord = selectScreen->GetLevelRecord(padNumber);
    // Three outcomes: an unplayed level hides the rating and gets its own material, a won level
    // shows its stars, and a level played but not won only hides the rating.
    if (Needed(levelRecord)->IsDefault)
    {
        // A level not played yet shows its own material on the pad's top.
        Transform* top = get_transform()->Find(Gameplay::Text(GameNames::PadTopChildName));
        // A pad without this child skips the material and still hides its rating.
        if (Object::op_Implicit(top))
            ShowOnlyMaterial(top, materialList->GetMaterial(levelId));
        Needed(ratingDisplay)->Hide();
    }
    else if (SaveManager::IsWin(levelRecord))
        Needed(ratingDisplay)->ShowRating(SaveManager::Stars(levelRecord->Points, levelRecord->PlayerGoals, levelRecord->OpponentGoals));
    else
        Needed(ratingDisplay)->Hide();
}

void LevelPad::OnTriggerEnter(Collider* other)
{
    // A ball turned away here because of an open menu is not picked up later, as OnTriggerStay is
    // empty; it has to leave and come in again.
    if (!Highlight(this, other))
        return;
    Needed(selectScreen)->ShowLevelInfo(1, padNumber, levelId);
    LightPad(this);
}

// Does not look at the menu state, so the card and the light are reset even when the ball leaves
// while a menu is open.
void LevelPad::OnTriggerExit(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    Needed(selectScreen)->ShowLevelInfo(0, padNumber, levelId);
    LightHome(this);
}

// ---- the level-items pad

void LevelItemsPad::Ctor()
{
    padNumber = -1;
    normalIntensity = 1.0f;
}

// Finds the items record of this pad's level in the world of the active scene and shows how many
// items were collected.
void LevelItemsPad::Start()
{
    if (padNumber == -1)
        padNumber = Gameplay::NumberAfterDash(get_gameObject());
    FindSceneParts(this);
    itemsScreen = FoundByName<LevelItemCard>(GameNames::ItemCardObjectName);
    progress = FoundByName<ProgressFacade>(GameNames::ProgressObjectName);
    WorldRecord* world = Needed(progress->GetWorld(SaveManager::WorldOfScene(Application::get_activeSceneName())));
    ManagedArrayOf<LevelItemsRecord*>* stages = Needed(world->Stages);
    // Checked before the access because pad 1 reads stage 0; with five stages, pads 1 to 5 are
    // valid.
    if (padNumber < 1 || padNumber > stages->length)
        RaiseIndex();
    levelItems = stages->At<LevelItemsRecord*>(padNumber - 1);
    const int32_t found = SaveManager::CountCollected(Needed(levelItems));
    // Nothing found hides the display, so ShowCount is only called from here with 1 or more.
    if (found <= 0)
        Needed(itemsDisplay)->Hide();
    else
        Needed(itemsDisplay)->ShowCount(found);
}

// The first argument 1 shows the card and the 0 in OnTriggerExit takes it away.
void LevelItemsPad::OnTriggerEnter(Collider* other)
{
    if (!Highlight(this, other))
        return;
    Needed(itemsScreen)->ShowLevelItems(1, padNumber);
    LightPad(this);
}

void LevelItemsPad::OnTriggerExit(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    Needed(itemsScreen)->ShowLevelItems(0, padNumber);
    LightHome(this);
}

// ---- the world pad

void WorldPad::Ctor()
{
    // The resting light is half as strong as the 1.0 of the other two pads.
    padNumber = -1;
    normalIntensity = 0.5f;
}

// Collects the pad's references, then takes the pad out of the scene if its world is locked.
void WorldPad::Start()
{
    registry = Gameplay::RequiredRegistry();
    progress = FoundByName<ProgressFacade>(GameNames::ProgressObjectName);
    entries = progress->GetEntries();
    menuState = SceneRegistry::ComponentOf<MenuState>(registry->GetMenuStateObject());
    sounds = SceneRegistry::ComponentOf<SoundEffects>(registry->GetSoundObject());
    spotlight = registry->GetSpotlightObject();
    spotlightMover = registry->GetSpotlightMoverObject();
    if (padNumber == -1)
        padNumber = Gameplay::NumberAfterDash(get_gameObject());
    selectScreen = FoundByName<WorldEntryCard>(GameNames::EntryCardObjectName);
    // A pad numbered below 1 has no entry to check and stays in the scene. The references are set
    // before this return, so its callbacks can still use them.
    if (padNumber < 1)
        return;
    ManagedArrayOf<EntryRecord*>* list = Needed(Needed(entries)->Entries);
    if (padNumber > list->length)
        RaiseIndex();
    // Pad 2 reads entry 1. An open world ends the set-up here.
    if (!Needed(list->At<EntryRecord*>(padNumber - 1))->Locked)
        return;
    // The companion is optional, and goes away together with the pad.
    if (Object::op_Implicit(companion))
        companion->SetActive(false);
    get_gameObject()->SetActive(false);
}

// Shows the card for a ball that came in during a menu, once the mode is back to 0. The menu state
// is only asked while such a ball is waiting.
void WorldPad::Update()
{
    if (!ballInside || !pending || Needed(menuState)->GetMode() != 0)
        return;
    Needed(selectScreen)->ShowWorld(true, padNumber);
    Highlight();
    // Cleared last, so the card is shown once and not again on each later update.
    pending = false;
}

void WorldPad::OnTriggerEnter(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    // Set before the menu test, because Update needs it to know that the waiting ball is still
    // there.
    ballInside = true;
    if (Needed(menuState)->GetMode() != 0)
    {
        pending = true;
        return;
    }
    Needed(sounds)->PlayPopup();
    Needed(selectScreen)->ShowWorld(true, padNumber);
    Highlight();
}

void WorldPad::OnTriggerExit(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    // Stops Update from showing the card for a ball that left before the menu closed.
    ballInside = false;
    Needed(selectScreen)->ShowWorld(false, padNumber);
    Unhighlight();
}

// Separate from the Highlight template above: it only moves the light, and tests neither the tag
// nor the menu.
void WorldPad::Highlight()
{
    LightPad(this);
}

void WorldPad::Unhighlight()
{
    Gameplay::MoveSpotlight(spotlight, spotlightMover, normalIntensity, kWorldSpotlightHomeX, kWorldSpotlightHomeZ);
}

// ---- managed classes

ZELKO_BEGIN_MANAGED_CLASS(RatingDisplay, GAME_ASSEMBLY, "", "RatingDisplay", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(ratingMaterials, kManagedFieldPublic)
    ZELKO_FIELD(defaultMaterial, kManagedFieldPublic)
    ZELKO_METHOD(ShowRating, kManagedMethodPublic)
    ZELKO_METHOD(Hide, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ItemsDisplay, GAME_ASSEMBLY, "", "ItemsDisplay", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(countMaterials, kManagedFieldPublic)
    ZELKO_METHOD(ShowCount, kManagedMethodPublic)
    ZELKO_METHOD(Hide, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LevelIdTable, GAME_ASSEMBLY, "", "LevelIdTable", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(levelIds, kManagedFieldPublic)
    ZELKO_METHOD(GetLevelId, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LevelPad, GAME_ASSEMBLY, "", "LevelPad", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(ratingDisplay, kManagedFieldPublic)
    ZELKO_FIELD(levelId, kManagedFieldPublic)
    ZELKO_FIELD(padNumber, kManagedFieldPublic)
    ZELKO_FIELD(selectScreen, kManagedFieldPrivate)
    ZELKO_FIELD(materialList, kManagedFieldPrivate)
    ZELKO_FIELD(levelRecord, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(spotlight, kManagedFieldPrivate)
    ZELKO_FIELD(spotlightMover, kManagedFieldPrivate)
    ZELKO_FIELD(highlightIntensity, kManagedFieldPublic)
    ZELKO_FIELD(normalIntensity, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerExit, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerStay, kManagedMethodPrivate)
    ZELKO_METHOD(GetPadNumber, kManagedMethodPublic)
    ZELKO_METHOD(GetLevelId, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LevelItemsPad, GAME_ASSEMBLY, "", "LevelItemsPad", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(padNumber, kManagedFieldPublic)
    ZELKO_FIELD(itemsDisplay, kManagedFieldPublic)
    ZELKO_FIELD(itemsScreen, kManagedFieldPrivate)
    ZELKO_FIELD(levelItems, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(spotlight, kManagedFieldPrivate)
    ZELKO_FIELD(spotlightMover, kManagedFieldPrivate)
    ZELKO_FIELD(highlightIntensity, kManagedFieldPublic)
    ZELKO_FIELD(normalIntensity, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerExit, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerStay, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(WorldPad, GAME_ASSEMBLY, "", "WorldPad", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(companion, kManagedFieldPublic)
    ZELKO_FIELD(padNumber, kManagedFieldPublic)
    ZELKO_FIELD(selectScreen, kManagedFieldPrivate)
    ZELKO_FIELD(entries, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(ballInside, kManagedFieldPrivate)
    ZELKO_FIELD(pending, kManagedFieldPrivate)
    ZELKO_FIELD(spotlight, kManagedFieldPrivate)
    ZELKO_FIELD(spotlightMover, kManagedFieldPrivate)
    ZELKO_FIELD(highlightIntensity, kManagedFieldPublic)
    ZELKO_FIELD(normalIntensity, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerExit, kManagedMethodPrivate)
    ZELKO_METHOD(Highlight, kManagedMethodPublic)
    ZELKO_METHOD(Unhighlight, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
