/*
 * Looks up a path by name, puts the object at its start and hands the points to one move tween.
 * Time, loop, easing and delay pass through from the caller unchanged, and nothing is kept between
 * calls.
 */
#include "Game/Gameplay/Movers/NamedPathMover.h"
#include <string>
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"

using namespace ZelkoEngine;

void NamedPathMover::MoveAlong(ManagedString* pathName, int32_t loop, int32_t easing, bool flag, float time, float delay)
{
    if (pathName == nullptr || pathName->length == 0)
        return;
    ManagedArray* path = Tween::GetPath(pathName);
    if (path == nullptr)
        RaiseManagedNullReference();
    // A path without points has no start to stand on, so the call ends here, before the object has
    // been moved.
    if (path->length == 0)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    // The placing comes before the tween because of delay: with a delay of 2 the object waits
    // those 2 s at the path's start, not where it stood before.
    Tween::PutOnPath(get_gameObject(), path, 0.0f);
    Tween::MoveTo(get_gameObject(), Tween::Hash({{TweenKeys::Path, path},
                                                 {TweenKeys::Time, time},
                                                 {TweenKeys::Loop, loop},
                                                 {TweenKeys::Easing, easing},
                                                 {TweenKeys::Delay, delay},
                                                 {GameNames::PathMoverFlagKey, flag}}));
}

ZELKO_BEGIN_MANAGED_CLASS(NamedPathMover, GAME_ASSEMBLY, "", "NamedPathMover", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(MoveAlong, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
