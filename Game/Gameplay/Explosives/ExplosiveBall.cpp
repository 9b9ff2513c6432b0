/*
 * Runs one explosive ball from its appearance to its removal. Start fetches the services the other
 * methods rely on and links the fuse zone; while the ball is inside the bounds, FrameStep pins it
 * to its starting column and carries the zone along. Hard hits light the ball and throw it, and
 * lighting arms the zone. Removal goes through Detonate, which puts new balls in place of the
 * piece, or LeaveField, which puts none. Both ask the owner to forget the piece, and only a piece
 * the owner had listed is reported as used.
 */
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include <cmath>
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/Balls/BallBoundsBox.h"
#include "Game/Gameplay/Balls/BallSpawner.h"
#include "Game/Gameplay/Explosives/ExplosiveBreaker.h"
#include "Game/Gameplay/Explosives/ExplosiveFuseZone.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Balls/PrefabSet.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::HasTag;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

// With a body of mass 2 hitting at (0, -8, 0) against a normal of (0, 1, 0) this gives 16, enough
// for the default breakImpact of 15; the same speed along x gives 0, so a graze does not count.
// Absolute values are taken per axis, so axes of opposite sign add up instead of cancelling: mass
// 1, velocity (1, 1, 0) and normal (0.6, -0.8, 0) give 1.4, not 0.2.
float ImpactStrength(Collision* collision)
{
    if (collision == nullptr)
        RaiseManagedNullReference();
    ManagedArray* contacts = collision->get_contacts();
    if (contacts == nullptr || contacts->length == 0)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    const Vector3 n = contacts->At<ContactPoint>(0).get_normal();
    const Vector3 r = collision->get_relativeVelocity();
    Rigidbody* body = collision->get_rigidbody();
    // The mass comes from the other side's rigidbody, so a collision with something that has none
    // raises here.
    if (!Object::op_Implicit(body))
        RaiseManagedNullReference();
    const float m = body->get_mass();
    return std::fabs(r.x * m * n.x) + std::fabs(r.y * m * n.y) + std::fabs(r.z * m * n.z);
}

void ExplosiveBall::Ctor()
{
    breakImpact = 15;
    liftMin = 80.0f;
    liftMax = 150.0f;
    spinMin = 700.0f;
    spinMax = 900.0f;
    fullVolumeSpin = 5.0f;
}

// Everything fetched here is used later without being fetched again: Ignite needs sounds, and
// Detonate needs spawner and prefabSet, so none of them can do its work before Start has run.
void ExplosiveBall::Start()
{
    registry = Gameplay::RequiredRegistry();
    sounds = RequiredComponentOf<SoundEffects>(registry->GetSoundObject());
    RequiredComponentOf<AudioSource>(this)->set_clip(sounds->GetExplosionClip());
    spawner = ComponentOf<BallSpawner>(registry->GetSpawnerObject());
    prefabSet = ComponentOf<PrefabSet>(registry->GetPrefabSetObject());
    Transform* self = get_transform();
    // The position and scale must be read before the ball is shrunk below, because fullScale is
    // the size the tween grows back to.
    startPosition = self->get_position();
    fullScale = self->get_localScale();
    RequiredComponentOf<Rigidbody>(this)->set_maxAngularVelocity(100.0f);
    anchor = startPosition;
    // The fuse zone is required at this point, although the later methods accept that it is gone.
    if (!Object::op_Implicit(fuseZone))
        RaiseManagedNullReference();
    fuseZone->ball = this;
    // The bounds object is optional; without it boundsBox keeps its value and IsOutside is called
    // with that.
    if (GameObject* bounds = registry->GetBallBoundsObject())
        boundsBox = bounds->GetComponent<BallBoundsBox>();
    // The height of the zone above the ball is kept so that FrameStep can restore it. With the
    // zone at y 3 and the ball at y 1 the offset is 2, and a ball that has risen to y 4 puts the
    // zone at y 6.
    fuseHeightOffset = fuseZone->get_transform()->get_position().y - startPosition.y;
    Explode();
    self->set_localScale(Vector3{0.1f, 0.1f, 0.1f});
    // The ball grows from a scale of 0.1 to its full scale in 2 seconds with an elastic ending.
    Tween::ScaleTo(get_gameObject(), Tween::Hash({{TweenKeys::Scale, fullScale}, {TweenKeys::Time, 2.0f}, {TweenKeys::Loop, TweenLoop::None}, {TweenKeys::Easing, TweenEasing::OutElastic}}));
}

// Pushes away the loose props within 5 units of the ball. It does not light, destroy or spawn
// anything: Start uses it when the ball appears, and Detonate does not call it.
void ExplosiveBall::Explode()
{
    const Vector3 centre = get_transform()->get_position();
    ManagedArray* touching = Physics::OverlapSphere(centre, 5.0f);
    // A null result is treated as an empty one.
    for (int32_t i = 0; touching != nullptr && i < touching->length; ++i)
    {
        Collider* collider = touching->At<Collider*>(i);
        if (!Object::op_Implicit(collider))
            continue;
        // One of the four prop tags is enough; balls, actors and anything else nearby are left
        // alone.
        if (!HasTag(collider, GameNames::PropATag) && !HasTag(collider, GameNames::PropDTag) && !HasTag(collider, GameNames::PropBTag) &&
            !HasTag(collider, GameNames::PropCTag))
            continue;
        // A tagged collider without a rigidbody on its own object is passed over.
        if (Rigidbody* body = collider->GetComponent<Rigidbody>())
            body->AddExplosionForce(500.0f, centre, 5.0f, 3.0f);
    }
}

void ExplosiveBall::FrameStep()
{
    // The bounds check comes first, and the frame ends there, since LeaveField may have handed the
    // ball and its zone to Destroy.
    if (BallBoundsBox::IsOutside(boundsBox, get_transform()->get_position()))
    {
        LeaveField();
        return;
    }
    Rigidbody* body = RequiredComponentOf<Rigidbody>(this);
    const Vector3 w = body->get_angularVelocity();
    const float spin = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
    // The rolling volume follows the spin up to fullVolumeSpin and stays at 1 above it: with the
    // default of 5, a spin of 2.5 gives 0.5. fullVolumeSpin must therefore be above zero.
    RequiredComponentOf<AudioSource>(this)->set_volume(spin > fullVolumeSpin ? 1.0f : spin / fullVolumeSpin);
    Transform* self = get_transform();
    // Only the height is left to physics. x and z are put back to the starting position, so a push
    // sideways cannot carry the ball away.
    anchor.y = self->get_position().y;
    self->set_position(anchor);
    if (Object::op_Implicit(fuseZone))
    {
        Transform* zone = fuseZone->get_transform();
        const Vector3 at = zone->get_position();
        // The zone takes only its height from the ball and keeps its own x and z.
        zone->set_position(Vector3{at.x, anchor.y + fuseHeightOffset, at.z});
    }
}

void ExplosiveBall::OnCollisionEnter(Collision* collision)
{
    GameObject* other = collision->get_gameObject();
    // A ball is settled entirely in this branch: a weak hit or an unboosted ball returns without
    // the actor check below.
    if (Gameplay::HasName(other, GameNames::BallName))
    {
        BallBody* ball = other->GetComponent<BallBody>();
        if (ball == nullptr || !ball->IsBoosted())
            return;
        // A hit exactly equal to breakImpact counts.
        if (ImpactStrength(collision) >= float(breakImpact))
        {
            Ignite();
            Kick();
        }
        return;
    }
    // An actor's touch needs no minimum strength.
    if (HasTag(other, GameNames::ActorTag))
    {
        Ignite();
        Kick();
    }
}

void ExplosiveBall::Kick()
{
    KickWithin(liftMin, liftMax, spinMin, spinMax);
}

void ExplosiveBall::KickWithin(float liftLow, float liftHigh, float spinLow, float spinHigh)
{
    Rigidbody* body = RequiredComponentOf<Rigidbody>(this);
    body->AddForce(Vector3{0.0f, Random::Range(liftLow, liftHigh), 0.0f});
    // Each axis gets its own draw, so the ball tumbles about a different axis from one kick to the
    // next.
    const float x = Random::Range(spinLow, spinHigh);
    const float y = Random::Range(spinLow, spinHigh);
    const float z = Random::Range(spinLow, spinHigh);
    body->AddTorque(Vector3{x, y, z});
}

// Lights the ball without moving it; callers that want it thrown add the force themselves, as
// OnCollisionEnter does with Kick. There is no check of lit, so each call arms the zone and plays
// the sound again.
void ExplosiveBall::Ignite()
{
    lit = true;
    if (Object::op_Implicit(fuseZone))
        fuseZone->armed = true;
    if (sounds == nullptr)
        RaiseManagedNullReference();
    sounds->PlayExplosion();
}

void ExplosiveBall::SetSpawnCountAndDetonate(int32_t count)
{
    // The count must be stored first, because Detonate takes no argument and reads spawnCount.
    spawnCount = count;
    DetonateVirtual();
}

void ExplosiveBall::DetonateVirtual()
{
    // Detonate is not virtual in C++, so a direct call through an ExplosiveBall pointer would run
    // the base version even on a variant. The lookup by name and argument count dispatches on the
    // object's managed class instead.
    CallManagedVirtual<void>(this, FindManagedMethod(&ExplosiveBall::s_ManagedClass, "Detonate", 0));
}

void ExplosiveBall::Detonate()
{
    if (owner == nullptr || !Object::op_Implicit(owner))
        RaiseManagedNullReference();
    // State 2 is the one PieceBreaker::IsMatchRunning counts as not running. The ball then stays
    // as it is: nothing is destroyed, forgotten or spawned.
    if (owner->matchController != nullptr && owner->matchController->state == 2)
        return;
    Transform* parent = get_transform()->get_parent();
    if (!Object::op_Implicit(parent))
        RaiseManagedNullReference();
    // The new balls appear at the parent's position, not at the height the ball has reached. It is
    // read before the parent is handed to Destroy.
    const Vector3 p = parent->get_position();
    GameObject* piece = parent->get_gameObject();
    // The result is false for pieces placed in the scene, which have an owner but are not in its
    // list. They still detonate and make balls, but are not reported as used.
    const bool held = owner->Forget(piece);
    if (Object::op_Implicit(fuseZone))
        Object::Destroy(fuseZone->get_gameObject(), 0.0f);
    Object::Destroy(get_gameObject(), 0.0f);
    Object::Destroy(piece, 0.0f);
    if (prefabSet == nullptr || spawner == nullptr)
        RaiseManagedNullReference();
    const int32_t type = prefabSet->PickRandomType(true, 1);
    spawner->SpawnMany(spawnCount, type, p.x, p.y, p.z);
    // The report comes after SpawnMany, so the new balls have been requested by the time the
    // spawner checks what remains.
    if (held)
        ReportUsed();
}

void ExplosiveBall::LeaveField()
{
    Transform* parent = get_transform()->get_parent();
    // The owner lists pieces by their parent object, so that is what must be passed to Forget; the
    // ball's own object serves only when it has no parent.
    GameObject* piece = Object::op_Implicit(parent) ? parent->get_gameObject() : get_gameObject();
    // Only the breaker's own pieces go: a placed or paying piece is the scene's to keep.
    if (owner == nullptr || !Object::op_Implicit(owner) || !owner->Forget(piece))
        return;
    if (Object::op_Implicit(fuseZone))
        Object::Destroy(fuseZone->get_gameObject(), 0.0f);
    Object::Destroy(get_gameObject(), 0.0f);
    Object::Destroy(piece, 0.0f);
    ReportUsed();
}

void ExplosiveBall::ReportUsed()
{
    // A fused piece stands for an entry of the ball sequence (a special entry or the tie-break):
    // once it is used up, the spawner looks at what is left as it does after a goal, so the
    // sequence goes on after its balls have scored, or at once when it made none.
    if (kind != 1)
        return;
    if (spawner == nullptr || !Object::op_Implicit(spawner))
        RaiseManagedNullReference();
    // The coroutine is started on the spawner rather than on this ball, whose object both callers
    // have just handed to Destroy.
    spawner->StartCoroutine(Text(GameNames::CheckRemainingMessage));
}

// Detonate must stay registered as virtual, under this name and without parameters, because
// DetonateVirtual finds it by that string.
ZELKO_BEGIN_MANAGED_CLASS(ExplosiveBall, GAME_ASSEMBLY, "", "ExplosiveBall", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(kind, kManagedFieldPublic)
    ZELKO_FIELD(fuseZone, kManagedFieldPublic)
    ZELKO_FIELD(breakImpact, kManagedFieldPublic)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(owner, kManagedFieldPrivate)
    ZELKO_FIELD(spawner, kManagedFieldPrivate)
    ZELKO_FIELD(anchor, kManagedFieldPrivate)
    ZELKO_FIELD(startPosition, kManagedFieldPrivate)
    ZELKO_FIELD(fullScale, kManagedFieldPrivate)
    ZELKO_FIELD(fuseHeightOffset, kManagedFieldPrivate)
    ZELKO_FIELD(spawnCount, kManagedFieldPublic)
    ZELKO_FIELD(liftMin, kManagedFieldPublic)
    ZELKO_FIELD(liftMax, kManagedFieldPublic)
    ZELKO_FIELD(spinMin, kManagedFieldPublic)
    ZELKO_FIELD(spinMax, kManagedFieldPublic)
    ZELKO_FIELD(fullVolumeSpin, kManagedFieldPublic)
    ZELKO_FIELD(prefabSet, kManagedFieldPrivate)
    ZELKO_FIELD(lit, kManagedFieldPrivate)
    ZELKO_FIELD(mark, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(boundsBox, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnCollisionEnter, kManagedMethodPrivate)
    ZELKO_METHOD(SetOwner, kManagedMethodPublic)
    ZELKO_METHOD(SetKind, kManagedMethodPublic)
    ZELKO_METHOD(GetKind, kManagedMethodPublic)
    ZELKO_METHOD(Ignite, kManagedMethodPublic)
    ZELKO_METHOD(IsLit, kManagedMethodPublic)
    ZELKO_METHOD(SetMark, kManagedMethodPublic)
    ZELKO_METHOD(GetMark, kManagedMethodPublic)
    ZELKO_METHOD(SetSpawnCount, kManagedMethodPublic)
    ZELKO_METHOD(GetSpawnCount, kManagedMethodPublic)
    ZELKO_METHOD(SetSpawnCountAndDetonate, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Detonate, kManagedMethodPublic)
    ZELKO_METHOD(Explode, kManagedMethodPublic)
    ZELKO_METHOD(Kick, kManagedMethodPublic)
    ZELKO_FIELD(hudHidden, kManagedFieldPublic)
    ZELKO_METHOD(GetHudValue, kManagedMethodPublic)
    ZELKO_METHOD(IsHudVisible, kManagedMethodPublic)
    ZELKO_METHOD(GetHudSlotMode, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
