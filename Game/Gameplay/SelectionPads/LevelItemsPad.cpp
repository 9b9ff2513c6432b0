/*
 * Lets a ball pick a level's items card and shows on the pad how many of those items were found.
 * Start settles the pad number, finds the card and the progress data, and takes this pad's record
 * from the world that the active scene belongs to. The trigger callbacks then show or hide the
 * card and move the light, using what Start stored.
 */
#include "Game/Gameplay/SelectionPads/LevelItemsPad.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/SelectionPads/ItemsDisplay.h"
#include "Game/Gameplay/PropSupport.h"
#include "Game/Gameplay/SelectionPads/SelectionPadsHelpers.h"
#include "Game/Menus/EntryCards/LevelItemCard.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Services/WorldRecord.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace SelectionPadsHelpers;

void LevelItemsPad::Ctor()
{
    // -1 means that no number was set; Start then takes it from the game object, while a preset
    // number is kept.
    padNumber = -1;
    normalIntensity = 1.0f;
}

void LevelItemsPad::Start()
{
    if (padNumber == -1)
        padNumber = Gameplay::NumberAfterDash(get_gameObject());
    FindSceneParts(this);
    itemsScreen = FoundByName<LevelItemCard>(GameNames::ItemCardObjectName);
    progress = FoundByName<ProgressFacade>(GameNames::ProgressObjectName);
    // The scene's name selects the world, so the same pad number stands for different levels in
    // different worlds.
    WorldRecord* world = Required(progress->GetWorld(SaveManager::WorldOfScene(Application::get_activeSceneName())));
    ManagedArrayOf<LevelItemsRecord*>* stages = Required(world->Stages);
    // Pad 3 reads stage 2, so a world needs at least as many stages as its highest pad number.
    if (padNumber < 1 || padNumber > stages->length)
        RaiseIndex();
    levelItems = stages->At<LevelItemsRecord*>(padNumber - 1);
    const int32_t found = SaveManager::CountCollected(Required(levelItems));
    // A count of zero hides the display instead of showing a material for it.
    if (found <= 0)
        Required(itemsDisplay)->Hide();
    else
        Required(itemsDisplay)->ShowCount(found);
}

void LevelItemsPad::OnTriggerEnter(Collider* other)
{
    // When Highlight turns the collider down, neither the card nor the light changes.
    if (!Highlight(this, other))
        return;
    Required(itemsScreen)->ShowLevelItems(1, padNumber);
    LightPad(this);
}

void LevelItemsPad::OnTriggerExit(Collider* other)
{
    // Only the tag is tested on the way out, not the menu, so a card that was shown does not stay
    // up after the ball leaves.
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    Required(itemsScreen)->ShowLevelItems(0, padNumber);
    LightHome(this);
}

// Ctor is registered under the managed constructor name, which gives padNumber its -1 before Start
// tests it.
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
