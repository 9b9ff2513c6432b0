/*
 * Turns the object by tween and uses swinging to keep a new swing from starting over a running
 * one. StartSwing saves the rotation and asks for a completion message, which leads through
 * OnSwingDone to ResetRotation; that puts the saved rotation back and clears the flag.
 */
#include "Game/Gameplay/Movers/SwingBase.h"
#include <string>
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"

using namespace ZelkoEngine;

// Saved here too, so that ResetRotation has a rotation to return to before any swing was made.
void SwingBase::Start()
{
    storedRotation = get_transform()->get_rotation();
}

void SwingBase::StartSwing(float time)
{
    if (swinging)
        return;
    swinging = true;
    // Taken anew for each swing, so the base returns to how it stood just before this one.
    storedRotation = get_transform()->get_rotation();
    Tween::RotateBy(get_gameObject(), Tween::Hash({{TweenKeys::X, -1.0f},
                                                   {TweenKeys::Time, time},
                                                   {TweenKeys::Loop, TweenLoop::None},
                                                   {TweenKeys::Easing, TweenEasing::Linear},
                                                   {TweenKeys::OnComplete, GameNames::SwingDoneMessage}}));
}

// Unlike StartSwing this takes a target angle, not a number of turns, and does not check the flag.
// It asks for no completion message, so swinging stays set after the turn ends, and StartSwing
// does nothing until ResetRotation is called.
void SwingBase::TurnTo(float angle, float time)
{
    Tween::RotateTo(get_gameObject(), Tween::Hash({{TweenKeys::X, angle}, {TweenKeys::Time, time}, {TweenKeys::Loop, TweenLoop::None}, {TweenKeys::Easing, TweenEasing::Linear}}));
    swinging = true;
}

void SwingBase::ResetRotation()
{
    get_transform()->set_rotation(storedRotation);
    swinging = false;
}

ZELKO_BEGIN_MANAGED_CLASS(SwingBase, GAME_ASSEMBLY, "", "SwingBase", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(storedRotation, kManagedFieldPrivate)
    ZELKO_FIELD(swinging, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(StartSwing, kManagedMethodPublic)
    ZELKO_METHOD(TurnTo, kManagedMethodPublic)
    ZELKO_METHOD(ResetRotation, kManagedMethodPublic)
    ZELKO_METHOD(OnSwingDone, kManagedMethodPrivate)
    ZELKO_METHOD(IsSwinging, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
