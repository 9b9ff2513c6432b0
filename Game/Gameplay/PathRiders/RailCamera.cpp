#include "Game/Gameplay/PathRiders/RailCamera.h"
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

void RailCamera::Start()
{
    cameraNodes = PathNodeList::Build(cameraPath);
    lookNodes = PathNodeList::Build(lookPath);
    nodeFraction = PathNodeList::NodeFraction(cameraNodes->length);
    nodeIndex = 0;
}

void RailCamera::Update()
{
    Tween::PutOnPath(get_gameObject(), cameraNodes, fraction);
    Tween::PutOnPath(lookMarker, lookNodes, fraction);
    get_transform()->LookAt(Tween::PointOnPath(lookNodes, fraction));
}

void RailCamera::Next()
{
    nodeIndex = std::clamp(nodeIndex + 1, 0, std::max(Needed(cameraNodes)->length - 1, 0));
    TweenTo(std::clamp(nodeFraction * float(nodeIndex), 0.0f, 1.0f));
}

void RailCamera::Previous()
{
    nodeIndex = std::clamp(nodeIndex - 1, 0, std::max(Needed(cameraNodes)->length - 1, 0));
    TweenTo(std::clamp(nodeFraction * float(nodeIndex), 0.0f, 1.0f));
}

void RailCamera::TweenTo(float target)
{
    Tween::Stop(get_gameObject());
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::From, fraction},
                                                  {TweenKeys::To, target},
                                                  {TweenKeys::Time, tweenTime},
                                                  {TweenKeys::Easing, TweenEasing::InOutCubic},
                                                  {TweenKeys::OnUpdate, GameNames::RailFractionMethodName}}));
}

ZELKO_BEGIN_MANAGED_CLASS(RailCamera, GAME_ASSEMBLY, "", "RailCamera", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(cameraPath, kManagedFieldPublic)
    ZELKO_FIELD(lookPath, kManagedFieldPublic)
    ZELKO_FIELD(lookMarker, kManagedFieldPublic)
    ZELKO_FIELD(tweenTime, kManagedFieldPublic)
    ZELKO_FIELD(cameraNodes, kManagedFieldPrivate)
    ZELKO_FIELD(lookNodes, kManagedFieldPrivate)
    ZELKO_FIELD(fraction, kManagedFieldPrivate)
    ZELKO_FIELD(nodeFraction, kManagedFieldPrivate)
    ZELKO_FIELD(nodeIndex, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Next, kManagedMethodPublic)
    ZELKO_METHOD(Previous, kManagedMethodPublic)
    ZELKO_METHOD(TweenTo, kManagedMethodPublic)
    ZELKO_METHOD(SetFraction, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
