#include "Game/Gameplay/PathRiders/PathSlider.h"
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

void PathSlider::Ctor()
{
    tweenName = NewManagedString("", 0);
    tweenTime = 2.0f;
    loopMode = int32_t(TweenLoop::PingPong);
}

void PathSlider::Init()
{
    nodes = PathNodeList::Build(path);
    nodeFraction = PathNodeList::NodeFraction(nodes->length);
    get_transform()->set_rotation(path->get_transform()->get_rotation());
    initialized = true;
}

void PathSlider::Update()
{
    Tween::PutOnPath(get_gameObject(), nodes, fraction);
}

void PathSlider::MoveToNode(int32_t node)
{
    Init();
    Tween::StopByName(tweenName); // the kit never raises here, so there is nothing to ignore
    float length = 2.0f;
    if (node - 1 >= 0 && node - 1 < Needed(stepTimes)->length)
        length = stepTimes->At<float>(node - 1);
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::Name, tweenName},
                                                  {TweenKeys::From, fraction},
                                                  {TweenKeys::To, nodeFraction * float(node)},
                                                  {TweenKeys::Time, length},
                                                  {TweenKeys::Easing, easing},
                                                  {TweenKeys::Loop, loopMode},
                                                  {TweenKeys::OnUpdate, GameNames::RailFractionMethodName}}));
}

ZELKO_BEGIN_MANAGED_CLASS(PathSlider, GAME_ASSEMBLY, "", "PathSlider", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(path, kManagedFieldPublic)
    ZELKO_FIELD(tweenName, kManagedFieldPublic)
    ZELKO_FIELD(tweenTime, kManagedFieldPublic)
    ZELKO_FIELD(easing, kManagedFieldPublic)
    ZELKO_FIELD(loopMode, kManagedFieldPublic)
    ZELKO_FIELD(stepTimes, kManagedFieldPublic)
    ZELKO_FIELD(nodes, kManagedFieldPrivate)
    ZELKO_FIELD(fraction, kManagedFieldPrivate)
    ZELKO_FIELD(nodeFraction, kManagedFieldPrivate)
    ZELKO_FIELD(initialized, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(SetFraction, kManagedMethodPublic)
    ZELKO_METHOD(MoveToNode, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
