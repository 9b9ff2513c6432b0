#include "Game/Gameplay/PathRiders.h"
#include <algorithm>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Tween/Tween.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

using namespace ScriptSupport;
using ZelkoEngine::Transform;

namespace
{
ManagedArrayOf<Transform*>* NewNodes(int32_t count)
{
    return static_cast<ManagedArrayOf<Transform*>*>(NewManagedArray(&Transform::s_ManagedClass, count));
}

}

ManagedArrayOf<Transform*>* PathNodeList::Build(ZelkoEngine::GameObject* path)
{
    Transform* parent = Needed(path)->get_transform();
    const int32_t count = parent->get_childCount();
    ManagedArrayOf<Transform*>* nodes = NewNodes(count);
    for (int32_t i = 0; i < count; ++i)
    {
        Transform* child = parent->GetChild(i);
        ManagedString* name = child->get_name();
        const int32_t dash = System::StringOperations::IndexOfChar(name, u'-');
        if (dash < 0)
            RaiseManagedExceptionByName("System", "FormatException", "Input string was not in a correct format.");
        const int32_t number = System::Int32Operations::Parse(
            System::StringOperations::Substring(name, dash + 1, name->length - dash - 1));
        if (number < 1 || number > count)
            RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
        nodes->At<Transform*>(number - 1) = child;
    }
    return nodes;
}

float PathNodeList::NodeFraction(int32_t nodes)
{
    // One node (or none) has no step between nodes: stay at the start rather than divide by 0.
    return nodes < 2 ? 0.0f : 1.0f / float(nodes - 1);
}

// ---- the rail camera ---------------------------------------------------------------------------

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
                                                  {TweenKeys::Easing, 5},
                                                  {TweenKeys::OnUpdate, GameNames::RailFractionMethodName}}));
}

// ---- the path mover ----------------------------------------------------------------------------

void PathMover::Ctor()
{
    tweenTime = 2.0f;
    loopMode = 2;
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
                                                  {TweenKeys::Loop, 2},
                                                  {TweenKeys::OnUpdate, GameNames::PathValueMethodName}}));
}

// ---- the path slider ---------------------------------------------------------------------------

void PathSlider::Ctor()
{
    tweenName = NewManagedString("", 0);
    tweenTime = 2.0f;
    loopMode = 2;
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

// ---- registration ------------------------------------------------------------------------------

ZELKO_BEGIN_MANAGED_CLASS(PathNodeList, GAME_ASSEMBLY, "", "PathNodeList", ManagedObject)
ZELKO_END_MANAGED_CLASS()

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
