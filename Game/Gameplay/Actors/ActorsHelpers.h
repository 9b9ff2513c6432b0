/*
 * Holds the small steps the actor behaviours have in common: testing for a ball, walking set-up
 * rows, keeping lists of objects tidy and editing renderer materials. The list helpers work on the
 * caller's own list in place. For materials, MaterialsOf fetches the array and Put fills its
 * slots; the caller must then assign the array to the renderer itself.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include <cmath>
#include "Game/Gameplay/GameObjectList.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameNames.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;

namespace ActorsHelpers
{
using Gameplay::Required;

// Length in seconds of the pause in which a ball and an actor pass through each other.
constexpr float kCollisionPause = 1.5f;

// Pauses and restores with the same pair of colliders; both objects need one, or the call raises.
inline void SetIgnored(GameObject* ball, Transform* actor, bool ignore)
{
    Collider* ballCollider = Required(ball->GetComponent<Collider>());
    Collider* actorCollider = Required(Required(actor)->GetComponent<Collider>());
    Physics::IgnoreCollision(ballCollider, actorCollider, ignore);
}

[[noreturn]] inline void RaiseIndex()
{
    RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
}

inline bool IsBall(Collider* other)
{
    return Gameplay::HasTag(other, GameNames::BallTag);
}

// Null arrays and null rows are passed over, so apply gets a real entry each time; checking the
// entry's own fields is left to apply.
template<class Entry, class Apply> void ForEachEntry(ManagedArrayOf<Entry*>* entries, const Apply& apply)
{
    if (entries == nullptr)
        return;
    for (int32_t i = 0; i < entries->length; ++i)
        if (Entry* entry = Item(entries, i))
            apply(*entry);
}

// Drops destroyed objects; the index moves on only past live ones. True when one was dropped.
inline bool RemoveDestroyed(GameObjectList* list)
{
    bool removed = false;
    // Removal shifts the next object into the current index, so i stays put. With two destroyed
    // objects before a live one, i remains 0 for both removals and then moves to 1.
    for (int32_t i = 0; i < Required(list)->Count();)
    {
        if (Object::op_Implicit(list->Get(i)))
            ++i;
        else
        {
            list->RemoveAt(i);
            removed = true;
        }
    }
    return removed;
}

// An object that isn't listed is ignored. One call removes one occurrence, so an object added
// twice stays listed once.
inline void RemoveObject(GameObjectList* list, GameObject* object)
{
    const int32_t at = Required(list)->IndexOf(object);
    if (at >= 0)
        list->RemoveAt(at);
}

inline ManagedArrayOf<Material*>* MaterialsOf(GameObject* holder)
{
    if (!Object::op_Implicit(holder))
        RaiseManagedNullReference();
    return Required(holder->GetComponent<Renderer>())->get_materials();
}

inline void Put(ManagedArrayOf<Material*>* materials, int32_t slot, Material* material)
{
    if (materials == nullptr)
        RaiseManagedNullReference();
    // The last valid slot is length - 1: slot 4 of a four-slot array raises.
    if (slot >= materials->length)
        RaiseIndex();
    Item(materials, slot) = material;
}
}
