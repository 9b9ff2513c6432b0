#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameNames.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

namespace CollectiblesHelpers
{
constexpr float kFallenHeight = -50.0f;

// A ball by its name, and its body; null for anything else.
inline BallBody* BallOf(Collision* collision)
{
    GameObject* other = collision->get_gameObject();
    if (!Gameplay::HasName(other, GameNames::BallName))
        return nullptr;
    return other->GetComponent<BallBody>();
}

inline void DestroyWhenFallen(Component* self)
{
    if (self->get_transform()->get_position().y <= kFallenHeight)
        Object::Destroy(self->get_gameObject(), 0.0f);
}

[[noreturn]] inline void RaiseIndex()
{
    RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
}
}
