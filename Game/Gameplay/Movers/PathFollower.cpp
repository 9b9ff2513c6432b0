/*
 * Walks the two path lists once at start and begins one move tween for each usable entry.
 * StartPath finds the actor carried by the entry's mover, marks it as on a path, works out a time
 * if the entry has none, and then moves the mover, not the actor itself. The two lists differ only
 * in the extra time they pass.
 */
#include "Game/Gameplay/Movers/PathFollower.h"
#include <cmath>
#include "Game/Gameplay/Actors/ActorController.h"
#include "Game/Gameplay/Collectibles/ActorTypeTable.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Movers/PathEntry.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "Game/Tween/TweenSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

using namespace ZelkoEngine;
using Gameplay::Text;

void PathFollower::Start()
{
    // Either list may be null, and null or unnamed entries are skipped. StartPath checks the entry
    // again because it is public and can be called without this loop.
    for (int32_t i = 0; pathsA != nullptr && i < pathsA->length; ++i)
        if (Item(pathsA, i) != nullptr && !System::StringOperations::IsNullOrEmpty(Item(pathsA, i)->pathName))
            StartPath(Item(pathsA, i), extraTimeA);
    for (int32_t i = 0; pathsB != nullptr && i < pathsB->length; ++i)
        if (Item(pathsB, i) != nullptr && !System::StringOperations::IsNullOrEmpty(Item(pathsB, i)->pathName))
            StartPath(Item(pathsB, i), extraTimeB);
}

void PathFollower::StartPath(PathEntry* entry, float extra)
{
    if (entry == nullptr || System::StringOperations::IsNullOrEmpty(entry->pathName) || !Object::op_Implicit(entry->mover))
        return;
    Transform* moverTransform = entry->mover->get_transform();
    if (moverTransform->get_childCount() == 0)
        return;
    // The actor is searched for from the mover's first child downwards, so an actor under a later
    // child is not found and the entry is then skipped.
    ActorController* actor = moverTransform->GetChild(0)->GetComponentInChildren<ActorController>();
    if (actor == nullptr)
        return;
    actor->SetOnPath(true);
    ManagedArray* points = Tween::GetPath(entry->pathName);
    // Only a time of exactly 0 is worked out; a given time is used as it is, without extra. The
    // result is stored in the entry, so a later call with the same entry finds a time above 0 and
    // reuses it.
    if (entry->time == 0.0f && points != nullptr)
    {
        float length = 0.0f;
        // Adds up the straight segments between neighbouring points, from the second point on.
        // With fewer than two points the length stays 0.
        for (int32_t i = 1; i < points->length; ++i)
        {
            const Vector3 a = points->At<Vector3>(i - 1), b = points->At<Vector3>(i);
            length += std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
        }
        // Points (0,0,0), (3,0,4) and (3,0,10) give 5 + 6 = 11 units; at a walking speed of 2 with
        // 1.5 extra the time is 5.5 + 1.5 = 7 s.
        entry->time = length / ActorTypeTable::GetWalkSpeed(actor->GetActorType()) + extra;
    }
    TweenArgs* args = Tween::Hash({{TweenKeys::Path, points},
                                   {TweenKeys::Time, entry->time},
                                   {TweenKeys::Loop, entry->loopKind},
                                   {TweenKeys::OrientToPath, entry->flag},
                                   {TweenKeys::Easing, entry->easeKind}});
    // The arguments are built anew with the completion target, so that the key is present only
    // when that object exists.
    if (Object::op_Implicit(entry->completionTarget))
        args = Tween::Hash({{TweenKeys::Path, points},
                            {TweenKeys::Time, entry->time},
                            {TweenKeys::Loop, entry->loopKind},
                            {TweenKeys::OrientToPath, entry->flag},
                            {TweenKeys::Easing, entry->easeKind},
                            {TweenKeys::OnCompleteTarget, entry->completionTarget}});
    Tween::MoveTo(entry->mover, args);
}

ZELKO_BEGIN_MANAGED_CLASS(PathFollower, GAME_ASSEMBLY, "", "PathFollower", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(extraTimeA, kManagedFieldPublic)
    ZELKO_FIELD(extraTimeB, kManagedFieldPublic)
    ZELKO_FIELD(pathsA, kManagedFieldPublic)
    ZELKO_FIELD(pathsB, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(StartPath, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
