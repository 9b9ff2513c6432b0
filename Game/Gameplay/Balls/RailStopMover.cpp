#include "Game/Gameplay/Balls/RailStopMover.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

void RailStopMover::Update()
{
    if (System::StringOperations::IsNullOrEmpty(pathName))
        return;
    if (ManagedArray* path = Tween::GetPath(pathName))
        Tween::PutOnPath(get_gameObject(), path, percent);
}

void RailStopMover::GoToStop(int32_t stop)
{
    if (tweenName != nullptr)
        Tween::StopByName(tweenName);
    const float time = stopTimes != nullptr && stop - 1 >= 0 && stop - 1 < stopTimes->length ? Item(stopTimes, stop - 1) : 2.0f;
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::Name, tweenName},
                                                   {TweenKeys::From, percent},
                                                   {TweenKeys::To, step * float(stop)},
                                                   {TweenKeys::Time, time},
                                                   {TweenKeys::OnUpdate, GameNames::SetPercentMessage}}));
}

ZELKO_BEGIN_MANAGED_CLASS(RailStopMover, GAME_ASSEMBLY, "", "RailStopMover", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(pathName, kManagedFieldPublic)
    ZELKO_FIELD(tweenName, kManagedFieldPublic)
    ZELKO_FIELD(stopTimes, kManagedFieldPublic)
    ZELKO_FIELD(step, kManagedFieldPublic)
    ZELKO_FIELD(percent, kManagedFieldPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(GoToStop, kManagedMethodPublic)
    ZELKO_METHOD(SetPercent, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
