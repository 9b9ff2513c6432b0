/*
 * Moves scene objects by handing hashes of named settings to the tweening kit. SwingMover,
 * AxisMover and PathFollower start a tween and leave the motion to it, while Sinker renews its
 * move in every Update while armed. RailMover works in two halves: a tween feeds percent through a
 * message, and Update turns percent into a place on the rail. TextureScroller needs no tween and
 * advances its own offset. RailMover and Sinker rely on Start, which builds the rail or saves the
 * start position.
 */
#include "Game/Gameplay/Movers.h"
#include <cmath>
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/ActorController.h"
#include "Game/Gameplay/LevelProps.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/Tween.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

using namespace ZelkoEngine;
using Gameplay::Text;

// ---- SwingMover

void SwingMover::SwingNegative()
{
    // The target is an angle about z, not a step from the present one: with swingAmount 40 the
    // object turns to -40 in half a second, and SwingCenter brings it back to 0.
    Tween::RotateTo(get_gameObject(), Tween::Hash({{TweenKeys::Z, -swingAmount}, {TweenKeys::Time, 0.5f}, {TweenKeys::Loop, 0}, {TweenKeys::Easing, 21}}));
}

void SwingMover::SwingPositive()
{
    Tween::RotateTo(get_gameObject(), Tween::Hash({{TweenKeys::Z, swingAmount}, {TweenKeys::Time, 0.5f}, {TweenKeys::Loop, 0}, {TweenKeys::Easing, 21}}));
}

void SwingMover::SwingCenter()
{
    Tween::RotateTo(get_gameObject(), Tween::Hash({{TweenKeys::Z, 0}, {TweenKeys::Time, 0.5f}, {TweenKeys::Loop, 0}, {TweenKeys::Easing, 21}}));
}

// ---- QueuedAnimationPlayer and TextureScroller

void QueuedAnimationPlayer::Play()
{
    Gameplay::RequiredComponentOf<Animation>(get_gameObject())->PlayQueued(clipName);
}

void TextureScroller::Ctor()
{
    scrollSpeed = Vector2{1.0f, 0.0f};
    textureProperty = Text(GameNames::ScrolledTextureProperty);
}

void TextureScroller::Update()
{
    const float dt = Time::get_deltaTime();
    // Scaled by the frame's time, so the speed does not depend on the frame rate: at scrollSpeed.x
    // 1 and 0.02 s a frame, x grows by 0.02 each frame and by 1 in a second. The sum is not
    // wrapped. It comes before the renderer checks, which is why it runs on while the renderer is
    // disabled.
    textureOffset = Vector2{textureOffset.x + scrollSpeed.x * dt, textureOffset.y + scrollSpeed.y * dt};
    Renderer* renderer = get_gameObject()->GetComponent<Renderer>();
    if (!Object::op_Implicit(renderer))
        RaiseManagedNullReference();
    if (!renderer->get_enabled())
        return;
    ManagedArrayOf<Material*>* materials = renderer->get_materials();
    // Checked before Item reads the slot, so a wrong materialIndex ends in the managed exception;
    // with no materials even index 0 raises.
    if (materialIndex < 0 || materialIndex >= materials->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    Material* material = Item(materials, materialIndex);
    if (!Object::op_Implicit(material))
        RaiseManagedNullReference();
    material->SetTextureOffset(textureProperty, textureOffset);
}

// ---- RailMover

void RailMover::Ctor()
{
    // loopKind is used by GoToStop alone; SlideTo passes a fixed 2, so changing the field does not
    // alter slides.
    slideTime = 2.0f;
    loopKind = 2;
}

void RailMover::Start()
{
    if (!Object::op_Implicit(pathRoot))
        RaiseManagedNullReference();
    Transform* root = pathRoot->get_transform();
    const int32_t children = root->get_childCount();
    // Sized by all children, so one that the loop skips leaves a slot unfilled and still counts in
    // step.
    railPoints = static_cast<ManagedArrayOf<Transform*>*>(NewManagedArray(&Transform::s_ManagedClass, children));
    ManagedArray* dash = NewManagedArray(ManagedClassOf<char16_t>::Get(), 1);
    dash->At<char16_t>(0) = u'-';
    for (int32_t i = 0; i < children; ++i)
    {
        Transform* child = root->GetChild(i);
        ManagedArray* parts = System::StringOperations::Split(child->get_name(), dash);
        // A name without a dash gives one part and is passed over. Otherwise the second part must
        // be a number, so the text before it may hold no dash of its own: "Point-3" gives 3, but
        // "a-b-3" would have "b" parsed.
        if (parts->length < 2)
            continue;
        const int32_t n = System::Int32Operations::Parse(parts->At<ManagedString*>(1));
        // Names count from 1, slots from 0: with 5 children, "Point-3" lands in slot 2 and
        // "Point-6" raises. If two children share a number, the later one takes the slot.
        if (n < 1 || n > children)
            RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
        Item(railPoints, n - 1) = child;
    }
    // One point or none has no stops to spread: 1 / 0 and 1 / -1 would be no distance at all.
    step = children >= 2 ? 1.0f / float(children - 1) : 0.0f;
}

void RailMover::Update()
{
    if (railPoints == nullptr || railPoints->length == 0)
        return;
    // The mover is optional; this object itself is not moved here, only turned to face the rail's
    // point at percent.
    if (Object::op_Implicit(mover))
        Tween::PutOnPath(mover, railPoints, percent);
    get_transform()->LookAt(Tween::PointOnPath(railPoints, percent));
}

void RailMover::SlideTo(float fraction)
{
    // Stops this object's tweens first, so that an earlier slide does not go on writing percent.
    // The new slide starts from 0, wherever percent stands.
    Tween::Stop(get_gameObject());
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::From, 0},
                                                   {TweenKeys::To, fraction},
                                                   {TweenKeys::Time, slideTime},
                                                   {TweenKeys::Easing, easeKind},
                                                   {TweenKeys::Loop, 2},
                                                   {TweenKeys::OnUpdate, GameNames::SetPercentMessage}}));
}

void RailMover::GoToStop(int32_t stop)
{
    if (tweenName != nullptr)
        Tween::StopByName(tweenName);
    // A stop without its own entry in stopTimes takes 2 s. The range test guards the time alone;
    // the target is not clamped, so callers keep stop between 0 and the number of points less 1.
    // With 5 points step is 0.25, and stop 3 aims at 0.75, starting from the present percent.
    const float time = stopTimes != nullptr && stop >= 0 && stop < stopTimes->length ? Item(stopTimes, stop) : 2.0f;
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::Name, tweenName},
                                                   {TweenKeys::From, percent},
                                                   {TweenKeys::To, step * float(stop)},
                                                   {TweenKeys::Time, time},
                                                   {TweenKeys::Easing, easeKind},
                                                   {TweenKeys::Loop, loopKind},
                                                   {TweenKeys::OnUpdate, GameNames::SetPercentMessage}}));
}

// ---- AxisMover and Sinker

void AxisMover::MoveTo(float value)
{
    if (!Object::op_Implicit(target))
        RaiseManagedNullReference();
    // Clears a move still under way, so MoveToA followed by MoveToB does not leave two tweens
    // pulling at y.
    Tween::Stop(target);
    Tween::MoveTo(target, Tween::Hash({{TweenKeys::Y, value}, {TweenKeys::Time, moveTime}, {TweenKeys::Loop, 0}, {TweenKeys::Easing, 21}}));
}

void Sinker::Start()
{
    startPosition = get_transform()->get_position();
}

void Sinker::Update()
{
    // The goal is measured from the saved start, not the present height, so it stays put from
    // frame to frame: from a start at y 5 the object heads for 2 throughout.
    if (armed)
        Tween::MoveUpdate(get_gameObject(), Tween::Hash({{TweenKeys::Y, startPosition.y - 3.0f}, {TweenKeys::Time, 8.0f}}));
}

void Sinker::ResetPosition()
{
    // armed is left as it is: an armed Sinker heads down again at its next Update.
    get_transform()->set_position(startPosition);
}

// ---- PathFollower

void PathFollower::Start()
{
    for (int32_t i = 0; pathsA != nullptr && i < pathsA->length; ++i)
        if (Item(pathsA, i) != nullptr && !System::StringOperations::IsNullOrEmpty(Item(pathsA, i)->pathName))
            StartPath(Item(pathsA, i), extraTimeA);
    for (int32_t i = 0; pathsB != nullptr && i < pathsB->length; ++i)
        if (Item(pathsB, i) != nullptr && !System::StringOperations::IsNullOrEmpty(Item(pathsB, i)->pathName))
            StartPath(Item(pathsB, i), extraTimeB);
}

void PathFollower::StartPath(PathEntry* entry, float extra)
{
    // StartPath is registered as public and can be called without Start, so it checks the entry
    // again. A missing mover is skipped silently.
    if (entry == nullptr || System::StringOperations::IsNullOrEmpty(entry->pathName) || !Object::op_Implicit(entry->mover))
        return;
    Transform* moverTransform = entry->mover->get_transform();
    if (moverTransform->get_childCount() == 0)
        return;
    // The actor must sit on the mover's first child or below it; other children are not searched.
    // Without one the path is not started.
    ActorController* actor = moverTransform->GetChild(0)->GetComponentInChildren<ActorController>();
    if (actor == nullptr)
        return;
    actor->SetOnPath(true);
    ManagedArray* points = Tween::GetPath(entry->pathName);
    // A time given in the entry is used as it is and extra is ignored. Otherwise the straight legs
    // between points are summed: (0,0,0), (3,4,0), (3,4,5) make 5 + 5 = 10, which at walking speed
    // 2 takes 5 s, and an extra of 1 makes it 6 s.
    if (entry->time == 0.0f && points != nullptr)
    {
        float length = 0.0f;
        for (int32_t i = 1; i < points->length; ++i)
        {
            const Vector3 a = points->At<Vector3>(i - 1), b = points->At<Vector3>(i);
            length += std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
        }
        // Written back to the entry, so a later StartPath that finds it non-zero neither measures
        // again nor adds extra twice.
        entry->time = length / ActorTypeTable::GetWalkSpeed(actor->GetActorType()) + extra;
    }
    TweenArgs* args = Tween::Hash({{TweenKeys::Path, points},
                                   {TweenKeys::Time, entry->time},
                                   {TweenKeys::Loop, entry->loopKind},
                                   {TweenKeys::OrientToPath, entry->flag},
                                   {TweenKeys::Easing, entry->easeKind}});
    // Built anew with one more key, so the hash names a completion target only when the entry has
    // one.
    if (Object::op_Implicit(entry->completionTarget))
        args = Tween::Hash({{TweenKeys::Path, points},
                            {TweenKeys::Time, entry->time},
                            {TweenKeys::Loop, entry->loopKind},
                            {TweenKeys::OrientToPath, entry->flag},
                            {TweenKeys::Easing, entry->easeKind},
                            {TweenKeys::OnCompleteTarget, entry->completionTarget}});
    Tween::MoveTo(entry->mover, args);
}

// The methods listed here can be reached by name. SetPercent has no direct caller in this code and
// is there for the message RailMover's tweens send, while AxisMover::MoveTo is left out and
// reached through MoveToA and MoveToB. PathEntry is marked serializable so that a PathFollower's
// lists can be filled in the scene.
ZELKO_BEGIN_MANAGED_CLASS(SwingMover, GAME_ASSEMBLY, "", "SwingMover", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(swingAmount, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(SwingNegative, kManagedMethodPublic)
    ZELKO_METHOD(SwingPositive, kManagedMethodPublic)
    ZELKO_METHOD(SwingCenter, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(QueuedAnimationPlayer, GAME_ASSEMBLY, "", "QueuedAnimationPlayer", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(clipName, kManagedFieldPublic)
    ZELKO_METHOD(Play, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TextureScroller, GAME_ASSEMBLY, "", "TextureScroller", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(materialIndex, kManagedFieldPublic)
    ZELKO_FIELD(scrollSpeed, kManagedFieldPublic)
    ZELKO_FIELD(textureProperty, kManagedFieldPublic)
    ZELKO_FIELD(textureOffset, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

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

ZELKO_BEGIN_MANAGED_CLASS(AxisMover, GAME_ASSEMBLY, "", "AxisMover", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(target, kManagedFieldPublic)
    ZELKO_FIELD(valueB, kManagedFieldPublic)
    ZELKO_FIELD(valueA, kManagedFieldPublic)
    ZELKO_FIELD(moveTime, kManagedFieldPublic)
    ZELKO_METHOD(MoveToA, kManagedMethodPublic)
    ZELKO_METHOD(MoveToB, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Sinker, GAME_ASSEMBLY, "", "Sinker", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(startPosition, kManagedFieldPrivate)
    ZELKO_FIELD(armed, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Arm, kManagedMethodPublic)
    ZELKO_METHOD(ResetPosition, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PathEntry, GAME_ASSEMBLY, "", "PathEntry", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(pathName, kManagedFieldPublic)
    ZELKO_FIELD(time, kManagedFieldPublic)
    ZELKO_FIELD(loopKind, kManagedFieldPublic)
    ZELKO_FIELD(easeKind, kManagedFieldPublic)
    ZELKO_FIELD(flag, kManagedFieldPublic)
    ZELKO_FIELD(mover, kManagedFieldPublic)
    ZELKO_FIELD(completionTarget, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PathFollower, GAME_ASSEMBLY, "", "PathFollower", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(extraTimeA, kManagedFieldPublic)
    ZELKO_FIELD(extraTimeB, kManagedFieldPublic)
    ZELKO_FIELD(pathsA, kManagedFieldPublic)
    ZELKO_FIELD(pathsB, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(StartPath, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
