/*
 * Keeps the place on the rail as one fraction, percent, where 0 is the first point and 1 the last.
 * Start collects the points and the stop spacing. SlideTo and GoToStop move nothing themselves:
 * they start value tweens that report through the percent message, and Update turns the current
 * percent into the mover's position and this object's facing.
 */
#include "Game/Gameplay/Movers/RailMover.h"
#include <cmath>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

using namespace ZelkoEngine;
using Gameplay::Text;

void RailMover::Ctor()
{
    slideTime = 2.0f;
    // This is the loop for GoToStop; SlideTo has its own fixed one.
    loopKind = int32_t(TweenLoop::PingPong);
}

void RailMover::Start()
{
    if (!Object::op_Implicit(pathRoot))
        RaiseManagedNullReference();
    Transform* root = pathRoot->get_transform();
    const int32_t children = root->get_childCount();
    railPoints = static_cast<ManagedArrayOf<Transform*>*>(NewManagedArray(&Transform::s_ManagedClass, children));
    ManagedArray* dash = NewManagedArray(ManagedClassOf<char16_t>::Get(), 1);
    dash->At<char16_t>(0) = u'-';
    for (int32_t i = 0; i < children; ++i)
    {
        Transform* child = root->GetChild(i);
        ManagedArray* parts = System::StringOperations::Split(child->get_name(), dash);
        // A child without a dash in its name fills no slot, yet it still counts towards the array
        // length and step.
        if (parts->length < 2)
            continue;
        // The number is the piece right after the first dash, and it counts from 1: with 4
        // children, "rail-3" fills slot 2. Text that is no number makes Parse raise.
        const int32_t n = System::Int32Operations::Parse(parts->At<ManagedString*>(1));
        if (n < 1 || n > children)
            RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
        // The order of the children does not matter, only their numbers; of two children with the
        // same number the later one stays.
        Item(railPoints, n - 1) = child;
    }
    // One point or none has no stops to spread: 1 / 0 and 1 / -1 would be no distance at all.
    step = children >= 2 ? 1.0f / float(children - 1) : 0.0f;
}

void RailMover::Update()
{
    // Without points there is no place on the rail to work out, as when the root has no children
    // or Start raised for want of a root.
    if (railPoints == nullptr || railPoints->length == 0)
        return;
    if (Object::op_Implicit(mover))
        Tween::PutOnPath(mover, railPoints, percent);
    // This stands outside the mover check, so the object keeps facing the rail position even with
    // no mover.
    get_transform()->LookAt(Tween::PointOnPath(railPoints, percent));
}

void RailMover::SlideTo(float fraction)
{
    // Both kinds of slide write percent, so a tween already running on this object must end first
    // or the two would fight over it.
    Tween::Stop(get_gameObject());
    // The slide begins at 0 whatever percent was, and goes back and forth: a fraction of 0.5 runs
    // from 0 to 0.5 in slideTime seconds and then returns.
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::From, 0},
                                                   {TweenKeys::To, fraction},
                                                   {TweenKeys::Time, slideTime},
                                                   {TweenKeys::Easing, easeKind},
                                                   {TweenKeys::Loop, TweenLoop::PingPong},
                                                   {TweenKeys::OnUpdate, GameNames::SetPercentMessage}}));
}

void RailMover::GoToStop(int32_t stop)
{
    // The new tween below carries the same name, so with a tweenName set each call replaces the
    // one before.
    if (tweenName != nullptr)
        Tween::StopByName(tweenName);
    // The range check guards only the lookup of the time: a stop without an entry takes 2 s, and
    // the stop number itself is not clamped.
    const float time = stopTimes != nullptr && stop >= 0 && stop < stopTimes->length ? Item(stopTimes, stop) : 2.0f;
    // Runs from the current percent, so there is no jump. With 5 points step is 0.25, and stop 3
    // aims at 0.75. Under the default ping-pong loop it then travels between the two values.
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::Name, tweenName},
                                                   {TweenKeys::From, percent},
                                                   {TweenKeys::To, step * float(stop)},
                                                   {TweenKeys::Time, time},
                                                   {TweenKeys::Easing, easeKind},
                                                   {TweenKeys::Loop, loopKind},
                                                   {TweenKeys::OnUpdate, GameNames::SetPercentMessage}}));
}

ZELKO_BEGIN_MANAGED_CLASS(RailMover, GAME_ASSEMBLY, "", "RailMover", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(pathRoot, kManagedFieldPublic)
    ZELKO_FIELD(tweenName, kManagedFieldPublic)
    ZELKO_FIELD(mover, kManagedFieldPublic)
    ZELKO_FIELD(slideTime, kManagedFieldPublic)
    ZELKO_FIELD(easeKind, kManagedFieldPublic)
    ZELKO_FIELD(loopKind, kManagedFieldPublic)
    ZELKO_FIELD(stopTimes, kManagedFieldPublic)
    ZELKO_FIELD(railPoints, kManagedFieldPublic)
    ZELKO_FIELD(percent, kManagedFieldPublic)
    ZELKO_FIELD(step, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(SlideTo, kManagedMethodPublic)
    ZELKO_METHOD(SetPercent, kManagedMethodPublic)
    ZELKO_METHOD(GoToStop, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
