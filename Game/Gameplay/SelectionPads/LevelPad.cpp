/*
 * Lets a ball pick a level and shows on the pad how that level stands. Start settles the pad
 * number and the level id, fetches the level's record by pad number and chooses between the
 * level's material, a star rating and no rating. The trigger callbacks pass the stored pad number
 * and level id to the select screen and move the light. They read the fields directly, so they
 * depend on Start having filled them.
 */
#include "Game/Gameplay/SelectionPads/LevelPad.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/SelectionPads/LevelIdTable.h"
#include "Game/Gameplay/VisualEffects/MaterialList.h"
#include "Game/Gameplay/Puzzles/Pad.h"
#include "Game/Gameplay/PropSupport.h"
#include "Game/Gameplay/SelectionPads/RatingDisplay.h"
#include "Game/Gameplay/SelectionPads/SelectionPadsHelpers.h"
#include "Game/Menus/EntryCards/LevelSelectScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace SelectionPadsHelpers;

void LevelPad::Ctor()
{
    // Both use -1 for not yet known, the value that the two getters test for.
    levelId = -1;
    padNumber = -1;
    normalIntensity = 1.0f;
}

// Asks the game object for its number only while the field is -1, so later calls return the stored
// value.
int32_t LevelPad::GetPadNumber()
{
    if (padNumber == -1)
        padNumber = Gameplay::NumberAfterDash(get_gameObject());
    return padNumber;
}

int32_t LevelPad::GetLevelId()
{
    // The table is searched for by name only on the first call. GetPadNumber supplies the pad, so
    // the id does not depend on an earlier call having set it.
    if (levelId == -1)
        levelId = FoundByName<LevelIdTable>(GameNames::LevelIdTableObjectName)->GetLevelId(GetPadNumber());
    return levelId;
}

void LevelPad::Start()
{
    FindSceneParts(this);
    // The results are dropped on purpose: the calls fill the fields used for the record, the
    // material and the callbacks.
    GetPadNumber();
    GetLevelId();
    materialList = FoundByName<MaterialList>(GameNames::LevelMaterialsObjectName);
    selectScreen = FoundByName<LevelSelectScreen>(GameNames::LevelSelectObjectName);
    levelRecord = selectScreen->GetLevelRecord(padNumber);
    // The record is tested for default first, so the win test and the stars are worked out only
    // for a level with a result of its own.
    if (Required(levelRecord)->IsDefault)
    {
        // A level not played yet shows its own material on the pad's top.
        Transform* top = get_transform()->Find(Gameplay::Text(GameNames::PadTopChildName));
        // The child is optional; without it the pad keeps its look and only the rating is hidden.
        if (Object::op_Implicit(top))
            ShowOnlyMaterial(top, materialList->GetMaterial(levelId));
        Required(ratingDisplay)->Hide();
    }
    else if (SaveManager::IsWin(levelRecord))
        Required(ratingDisplay)->ShowRating(SaveManager::Stars(levelRecord->Points, levelRecord->PlayerGoals, levelRecord->OpponentGoals));
    else
        Required(ratingDisplay)->Hide();
}

void LevelPad::OnTriggerEnter(Collider* other)
{
    if (!Highlight(this, other))
        return;
    // 1 shows the level's information and the 0 in OnTriggerExit withdraws it, both for the same
    // pad and level.
    Required(selectScreen)->ShowLevelInfo(1, padNumber, levelId);
    LightPad(this);
}

void LevelPad::OnTriggerExit(Collider* other)
{
    // Other colliders leaving must not put out the light while the ball is still on the pad.
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    Required(selectScreen)->ShowLevelInfo(0, padNumber, levelId);
    LightHome(this);
}

// levelId and padNumber are public fields here, and a value other than -1 in them takes the place
// of the lookup.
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
