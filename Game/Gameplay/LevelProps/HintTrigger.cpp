/*
 * Opens the confirmation screen for an entry when a ball arrives while the hint is showing. Start
 * caches the screen and the hint; the trigger callback then narrows down step by step, from tag to
 * hint to screen, and checks each reference only when it is about to be used.
 */
#include "Game/Gameplay/LevelProps/HintTrigger.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/NoticeWidgets/ItemConfirmScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void HintTrigger::Start()
{
    registry = Gameplay::RequiredRegistry();
    popupScreen = Gameplay::ComponentOf<ItemConfirmScreen>(registry->GetPopupScreenObject());
    // The final false leaves inactive children out of the search, so the hint must be active when
    // Start runs.
    hintPopup = ManagedReferenceCast<HintPopup>(
        get_gameObject()->GetComponentInChildren(TypedLookup::TypeOf(ManagedClassOf<HintPopup>::Get()), false));
}

void HintTrigger::OnTriggerEnter(Collider* other)
{
    // Other colliders leave before the reference checks, so they cannot raise even where the hint
    // is missing.
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    if (hintPopup == nullptr)
        RaiseManagedNullReference();
    // The hint may not have started yet: asking it sets it up first.
    hintPopup->Init();
    if (!hintPopup->IsShowing())
        return;
    // A missing screen matters only once the hint is showing; until then a ball passes without an
    // exception.
    if (popupScreen == nullptr)
        RaiseManagedNullReference();
    // The entry is read at this moment, so the latest SetEntry counts. The value field plays no
    // part in the offer.
    popupScreen->Open(1, entry);
}

ZELKO_BEGIN_MANAGED_CLASS(HintTrigger, GAME_ASSEMBLY, "", "HintTrigger", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(popupScreen, kManagedFieldPrivate)
    ZELKO_FIELD(hintPopup, kManagedFieldPrivate)
    ZELKO_FIELD(value, kManagedFieldPublic)
    ZELKO_FIELD(entry, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(GetValue, kManagedMethodPublic)
    ZELKO_METHOD(SetValue, kManagedMethodPublic)
    ZELKO_METHOD(GetEntry, kManagedMethodPublic)
    ZELKO_METHOD(SetEntry, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
