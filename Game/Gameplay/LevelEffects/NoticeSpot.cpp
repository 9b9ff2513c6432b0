/*
 * Start ties the spot to the notice panel by writing its kind into one slot, and the removal
 * message later destroys the spot's own object.
 */
#include "Game/Gameplay/LevelEffects/NoticeSpot.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/PropSupport.h"
#include "Game/Menus/NoticeWidgets/NoticePanelScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/SceneRegistry.h"

using namespace ZelkoEngine;

void NoticeSpot::Start()
{
    registry = Gameplay::RequiredRegistry();
    // The number is read from this object's name, so renaming the object in the scene changes the
    // slot it fills.
    const int32_t slot = Gameplay::NumberAfterDash(get_gameObject());
    panel = Gameplay::RequiredComponentOf<NoticePanelScreen>(registry->GetNoticePanelObject());
    panel->SetSlot(slot, kind);
}

void NoticeSpot::OnRemoveSpot()
{
    // Only the spot's object is destroyed; the panel's slot is not touched here.
    Object::Destroy(get_gameObject(), 0.0f);
}

ZELKO_BEGIN_MANAGED_CLASS(NoticeSpot, GAME_ASSEMBLY, "", "NoticeSpot", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(kind, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(panel, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(OnRemoveSpot, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
