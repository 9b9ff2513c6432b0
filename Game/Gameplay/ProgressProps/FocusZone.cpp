/*
 * Start collects the popup, menu and camera components, and the two trigger callbacks use them to
 * set or clear the focus. All conditions are tested at the moment of entry and not again while the
 * ball stays inside. If one fails then, for example because a menu is open, the ball has to leave
 * and enter again to bring the screen up.
 */
#include "Game/Gameplay/ProgressProps/FocusZone.h"
#include "Game/Gameplay/Camera/CameraRig.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Menus/Overlays/ExitZonePopup.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void FocusZone::Start()
{
    registry = Gameplay::RequiredRegistry();
    focusScreen = Gameplay::RequiredComponentOf<ExitZonePopup>(GameObject::Find(Gameplay::Text(GameNames::ExitPopupObjectName)));
    hintPopup = Gameplay::RequiredComponentOf<HintPopup>(SceneRegistry::FindTaggedPopupObject());
    menuState = SceneRegistry::ComponentOf<MenuState>(registry->GetMenuStateObject());
    cameraRig = SceneRegistry::ComponentOf<CameraRig>(registry->GetCameraRigObject());
}

void FocusZone::OnTriggerEnter(Collider* other)
{
    // Colliders other than balls leave here, before the components are checked, so they never
    // cause the exception below.
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    if (cameraRig == nullptr || menuState == nullptr || hintPopup == nullptr || focusScreen == nullptr)
        RaiseManagedNullReference();
    Transform* followed = cameraRig->target;
    // The tag alone is not enough: the collider's transform must be the very one the camera
    // follows, so another ball rolling in is ignored.
    if (!Object::op_Implicit(followed) || followed != other->get_transform() || !Gameplay::HasTag(followed->get_gameObject(), GameNames::BallTag))
        return;
    // Zero is the value that lets the focus through for both the camera state and the menu mode.
    if (cameraRig->state != 0 || menuState->GetMode() != 0 || !hintPopup->wasShown)
        return;
    focusScreen->SetFocus(true);
}

// Leaving asks only for the ball tag. Camera, menu and hint state are not consulted, so the focus
// is cleared even if they changed while the ball was inside.
void FocusZone::OnTriggerExit(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    if (focusScreen == nullptr)
        RaiseManagedNullReference();
    focusScreen->SetFocus(false);
}

ZELKO_BEGIN_MANAGED_CLASS(FocusZone, GAME_ASSEMBLY, "", "FocusZone", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(focusScreen, kManagedFieldPrivate)
    ZELKO_FIELD(hintPopup, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(cameraRig, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerExit, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
