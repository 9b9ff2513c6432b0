#include "Game/Gameplay/PathRiders/PathMover.h"
#include <algorithm>
#include "Game/Gameplay/PathRiders/PathNodeList.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

using namespace ScriptSupport;
using ZelkoEngine::Transform;

void PathMover::Ctor()
{
    tweenTime = 2.0f;
    loopMode = int32_t(TweenLoop::PingPong);
}

void PathMover::Start()
{
    nodes = PathNodeList::Build(path);
    get_transform()->set_rotation(path->get_transform()->get_rotation());
    Tween::MoveTo(get_gameObject(), Tween::Hash({{TweenKeys::Path, nodes},
                                                 {TweenKeys::Time, tweenTime},
                                                 {TweenKeys::Easing, easing},
                                                 {TweenKeys::Loop, loopMode},
                                                 {TweenKeys::OrientToPath, false},
                                                 {TweenKeys::FromCurrent, pathOption}}));
}

void PathMover::TweenValue(float target)
{
    Tween::Stop(get_gameObject());
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::From, 0.0f},
                                                  {TweenKeys::To, target},
                                                  {TweenKeys::Time, tweenTime},
                                                  {TweenKeys::Easing, easing},
                                                  {TweenKeys::Loop, TweenLoop::PingPong},
                                                  {TweenKeys::OnUpdate, GameNames::PathValueMethodName}}));
}

ZELKO_BEGIN_MANAGED_CLASS(PathMover, GAME_ASSEMBLY, "", "PathMover", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(path, kManagedFieldPublic)
    ZELKO_FIELD(tweenTime, kManagedFieldPublic)
    ZELKO_FIELD(easing, kManagedFieldPublic)
    ZELKO_FIELD(loopMode, kManagedFieldPublic)
    ZELKO_FIELD(pathOption, kManagedFieldPublic)
    ZELKO_FIELD(nodes, kManagedFieldPrivate)
    ZELKO_FIELD(lastValue, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(TweenValue, kManagedMethodPublic)
    ZELKO_METHOD(SetValue, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
