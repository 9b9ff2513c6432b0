/*
 * Ties a numbered pad on the world map to the world card, the spotlight and the menu state. Start
 * finds those parts, settles the pad's number and deactivates a pad whose world is locked. The
 * trigger callbacks then show and hide the card as the ball comes and goes. An arrival during an
 * open menu is only noted in ballInside and pending, which Update reads each frame to catch up
 * later.
 */
#include "Game/Gameplay/SelectionPads/WorldPad.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/PropSupport.h"
#include "Game/Gameplay/SelectionPads/SelectionPadsHelpers.h"
#include "Game/Menus/EntryCards/WorldEntryCard.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/EntryListRecord.h"
#include "Game/Services/EntryRecord.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace SelectionPadsHelpers;

namespace
{
// The world map's spotlight rests aside.
constexpr float kWorldSpotlightHomeX = -16.5f;

constexpr float kWorldSpotlightHomeZ = 0.0f;
}

void WorldPad::Ctor()
{
    // -1 means that no number was given, and makes Start take one from the game object.
    padNumber = -1;
    normalIntensity = 0.5f;
}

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
    // A number below 1 has no entry, so the pad stays in the scene without a lock test. This also
    // keeps the index padNumber - 1 from going negative below.
    if (padNumber < 1)
        return;
    ManagedArrayOf<EntryRecord*>* list = Required(Required(entries)->Entries);
    // Pad numbers count from 1: with five entries, pad 5 reads element 4 and pad 6 raises.
    if (padNumber > list->length)
        RaiseIndex();
    if (!Required(list->At<EntryRecord*>(padNumber - 1))->Locked)
        return;
    // The companion is optional; a pad without one still takes itself out.
    if (Object::op_Implicit(companion))
        companion->SetActive(false);
    get_gameObject()->SetActive(false);
}

void WorldPad::Update()
{
    // ballInside is tested as well, so a ball that left before the menu closed gets no card.
    if (!ballInside || !pending || Required(menuState)->GetMode() != 0)
        return;
    Required(selectScreen)->ShowWorld(true, padNumber);
    Highlight();
    // Cleared so that a late arrival is shown once and not on every frame the ball rests here.
    pending = false;
}

void WorldPad::OnTriggerEnter(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    ballInside = true;
    if (Required(menuState)->GetMode() != 0)
    {
        pending = true;
        return;
    }
    Required(sounds)->PlayPopup();
    Required(selectScreen)->ShowWorld(true, padNumber);
    Highlight();
}

void WorldPad::OnTriggerExit(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    ballInside = false;
    // There is no menu check on leaving: the card is hidden and the light sent home even while a
    // menu is open.
    Required(selectScreen)->ShowWorld(false, padNumber);
    Unhighlight();
}

// Inside the class this name hides the helper template Highlight, so the calls above only move the
// light; the tag, menu and sound steps are written out in OnTriggerEnter.
void WorldPad::Highlight()
{
    LightPad(this);
}

void WorldPad::Unhighlight()
{
    Gameplay::MoveSpotlight(spotlight, spotlightMover, normalIntensity, kWorldSpotlightHomeX, kWorldSpotlightHomeZ);
}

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
