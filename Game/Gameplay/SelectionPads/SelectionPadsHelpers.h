#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Puzzles/Pad.h"
#include "Game/Gameplay/PropSupport.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

namespace SelectionPadsHelpers
{
// Where the spotlight rests while no ball is on a pad.
constexpr float kSpotlightHomeX = -3.5f;

constexpr float kSpotlightHomeZ = -8.5f;

inline void RaiseIndex()
{
    RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
}

using Gameplay::Required;

template<class T> T* FoundByName(const char* name)
{
    return Gameplay::RequiredComponentOf<T>(GameObject::Find(Gameplay::Text(name)));
}

// The set-up the two pads share: the registry, the menu state, the sounds and the spotlight.
template<class Pad> void FindSceneParts(Pad* pad)
{
    pad->registry = Gameplay::RequiredRegistry();
    pad->menuState = SceneRegistry::ComponentOf<MenuState>(pad->registry->GetMenuStateObject());
    pad->sounds = SceneRegistry::ComponentOf<SoundEffects>(pad->registry->GetSoundObject());
    pad->spotlight = pad->registry->GetSpotlightObject();
    pad->spotlightMover = pad->registry->GetSpotlightMoverObject();
}

// The ball arriving: false (nothing done) while a menu is open.
template<class Pad> bool Highlight(Pad* pad, Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return false;
    if (Required(pad->menuState)->GetMode() != 0)
        return false;
    Required(pad->sounds)->PlayPopup();
    return true;
}

template<class Pad> void LightPad(Pad* pad)
{
    const Vector3 at = pad->get_transform()->get_position();
    Gameplay::MoveSpotlight(pad->spotlight, pad->spotlightMover, pad->highlightIntensity, at.x, at.z);
}

template<class Pad> void LightHome(Pad* pad)
{
    Gameplay::MoveSpotlight(pad->spotlight, pad->spotlightMover, pad->normalIntensity, kSpotlightHomeX, kSpotlightHomeZ);
}
}
