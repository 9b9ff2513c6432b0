/*
 * Gives a ball its states with their light, materials and HUD icon, and handles its boost trail,
 * impact sound and stuck detection. SetState calls and pending requests meet in EnterTimedState,
 * Update runs the time down, and SetNormalState restores the plain look. FixedUpdate watches the
 * bounds and the stuck detector, and both end in RequestRespawn, which passes on one request until
 * ResetState clears the flag. Start must have run before a timed state is entered, because it
 * fetches the sounds that EnterTimedState requires.
 */
#include "Game/Gameplay/Balls/BallBody.h"
#include <cmath>
#include "Game/Gameplay/Balls/BallBoundsBox.h"
#include "Game/Gameplay/Balls/BallSpawner.h"
#include "Game/Menus/LevelHud/LevelHud.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

namespace
{
// One row per timed state, read with the state id minus 1. The normal state has no row, since its
// colour depends on the ball's kind.
struct StateLook
{
    Color light;
    int32_t icon;
};

// By state 1 to 5: the light colour and the HUD icon.
const StateLook kStateLooks[] = {{{1.0f, 0.0f, 0.0f, 1.0f}, 0},
                                 {{0.0f, 0.0f, 1.0f, 1.0f}, 1},
                                 {{1.0f, 1.0f, 0.8f, 1.0f}, 2},
                                 {{0.0f, 1.0f, 0.0f, 1.0f}, 3},
                                 {{0.22f, 0.0f, 1.0f, 1.0f}, 4}};

// The normal state's light colour by kind 0 to 4.
const Color kKindColours[] = {{0.95f, 0.03f, 1.0f, 1.0f},
                              {0.18f, 0.33f, 1.0f, 1.0f},
                              {0.03f, 1.0f, 0.07f, 1.0f},
                              {1.0f, 0.45f, 0.03f, 1.0f},
                              {1.0f, 0.97f, 0.03f, 1.0f}};

[[noreturn]] void RaiseIndex()
{
    RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
}
}

void BallBody::Ctor()
{
    // The impact strength at which OnCollisionEnter reaches full volume.
    impactDivisor = 30.0f;
    boostDuration = 2.0f;
    stateDuration = 10.0f;
    stateTimeLeft = 1.0f;
    windowsNeeded = 4;
    windowTimeLeft = 1.0f;
}

void BallBody::Start()
{
    tiltXY = Vector2{0.0f, 0.0f};
    registry = SceneRegistry::Find();
    if (registry == nullptr)
        RaiseManagedNullReference();
    Rigidbody* body = GetComponent<Rigidbody>();
    if (body == nullptr)
        RaiseManagedNullReference();
    body->set_maxAngularVelocity(100.0f);
    if (GameObject* bounds = registry->GetBallBoundsObject())
        boundsBox = bounds->GetComponent<BallBoundsBox>();
    // ResetState ends in SetNormalState, so a MeshRenderer with at least one material and a
    // stateLight must already be in place, or Start raises here. The sounds are not needed yet.
    ResetState();
    GameObject* soundObject = registry->GetSoundObject();
    if (soundObject == nullptr)
        RaiseManagedNullReference();
    sounds = soundObject->GetComponent<SoundEffects>();
    if (AudioSource* source = GetComponent<AudioSource>())
        source->set_clip(sounds != nullptr ? sounds->GetRollClip() : nullptr);
}

// The second test covers a spawner that has been destroyed while this pointer is still set.
bool BallBody::HasSpawner()
{
    return spawner != nullptr && Object::op_Implicit(spawner);
}

// Guards the HUD, which is shared by all balls of the spawner, so that only one ball writes its
// icon and meter.
bool BallBody::IsFirstBall()
{
    return HasSpawner() && spawner->GetFirstBall() == get_gameObject();
}

void BallBody::SetSpawner(BallSpawner* owner)
{
    spawner = owner;
    hud = owner != nullptr ? owner->GetHud() : nullptr;
}

void BallBody::ResetState()
{
    boostTime = 0.0f;
    // Fetched before HideBoost, which needs the renderer to switch the trail off.
    boostRenderer = GetComponent<TrailRenderer>();
    HideBoost();
    // Lets the ball ask for a respawn again; without this, a ball that had asked once would stay
    // silent for good.
    respawnRequested = false;
    state = 0;
    if (Object::op_Implicit(stateObject))
        stateObject->SetActive(false);
    if (Object::op_Implicit(markerObject))
        markerObject->SetActive(false);
    stateTimeLeft = stateDuration;
    windowTimeLeft = 1.0f;
    SetNormalState();
}

// Rebuilds the renderer's material list as the ball's own first material plus an optional state
// material. Since only slot 0 is carried over, going from state 2 to state 3 swaps the second
// material and does not pile up a third. A null extra leaves the first material alone, which is
// how the normal look returns.
void BallBody::ShowMaterials(Material* extra)
{
    MeshRenderer* renderer = GetComponent<MeshRenderer>();
    if (renderer == nullptr)
        RaiseManagedNullReference();
    ManagedArrayOf<Material*>* current = renderer->get_materials();
    if (current == nullptr || current->length == 0)
        RaiseIndex();
    const int32_t count = extra != nullptr ? 2 : 1;
    auto* shown = static_cast<ManagedArrayOf<Material*>*>(NewManagedArray(&Material::s_ManagedClass, count));
    shown->At<Material*>(0) = current->At<Material*>(0);
    if (extra != nullptr)
        shown->At<Material*>(1) = extra;
    renderer->set_materials(shown);
}

void BallBody::SetLight(Color colour, float intensity, float range)
{
    if (!Object::op_Implicit(stateLight))
        RaiseManagedNullReference();
    stateLight->set_enabled(true);
    stateLight->set_intensity(intensity);
    stateLight->set_range(range);
    stateLight->set_color(colour);
}

void BallBody::SetNormalState()
{
    state = 0;
    ShowMaterials(nullptr);
    if (!Object::op_Implicit(stateLight))
        RaiseManagedNullReference();
    stateLight->set_enabled(true);
    stateLight->set_intensity(2.0f);
    stateLight->set_range(2.0f);
    // A kind outside 0 to 4 has no colour in the table, so the light keeps the one it last had.
    if (kind >= 0 && kind < 5)
        stateLight->set_color(kKindColours[kind]);
    if (Object::op_Implicit(stateObject))
        stateObject->SetActive(false);
    if (IsFirstBall() && hud != nullptr)
        hud->SetIconVisible(false);
}

// The id must be 1 to 5, because it indexes both the material list and kStateLooks without a
// check. The missing-sounds test comes before any change, so the ball keeps its old state when it
// raises.
void BallBody::EnterTimedState(int32_t id)
{
    if (sounds == nullptr)
        RaiseManagedNullReference();
    sounds->PlayBallState();
    state = id;
    stateTimeLeft = stateDuration;
    Material* const extras[] = {stateMaterial1, stateMaterial2, stateMaterial3, stateMaterial4, stateMaterial5};
    // A state whose material is not assigned passes null here and shows just the ball's first
    // material, while light and icon still change.
    ShowMaterials(extras[id - 1]);
    SetLight(kStateLooks[id - 1].light, 4.0f, 3.0f);
    if (Object::op_Implicit(stateObject))
        stateObject->SetActive(id == 3);
    if (IsFirstBall())
    {
        if (hud == nullptr)
            RaiseManagedNullReference();
        hud->SelectIcon(kStateLooks[id - 1].icon);
        hud->SetIconVisible(true);
    }
}

// The request waits for Update, so it survives Start: ResetState clears the state but not the
// pending fields. A state can therefore be handed to a ball that has only just been created.
void BallBody::SetPendingState(int32_t id, float timeLeft)
{
    pendingStateId = id;
    pendingTimeLeft = timeLeft;
    pendingState = true;
}

void BallBody::Update()
{
    if (pendingState)
    {
        if (pendingStateId == 1)
            SetState1();
        else if (pendingStateId == 2)
            SetState2();
        else if (pendingStateId == 3)
            SetState3();
        // Applied after the state is entered, as EnterTimedState has just set the timer to the
        // full stateDuration. A request for state 1 with 4 left shows a meter of about 0.4 at the
        // default duration of 10.
        if (pendingStateId != 0)
            stateTimeLeft = pendingTimeLeft;
        pendingState = false;
    }
    const float dt = Time::get_deltaTime();
    if (boosted)
    {
        boostTime += dt;
        if (boostTime > boostDuration)
        {
            HideBoost();
            boostTime = 0.0f;
        }
    }
    if (state != 0)
    {
        if (stateTimeLeft > 0.0f)
            stateTimeLeft -= dt;
        else
            SetNormalState();
        // Keeps the meter from going negative. The state itself ends one frame later, when the
        // branch above finds no time left.
        if (stateTimeLeft < 0.0f)
            stateTimeLeft = 0.0f;
        if (IsFirstBall() && hud != nullptr)
        {
            // States 1 to 4 show their icon again (state 4 the icon it was given); state 5 none.
            if (!hud->IsIconVisible() && state >= 1 && state <= 4)
            {
                hud->SetIconVisible(true);
                hud->SelectIcon(kStateLooks[state - 1].icon);
            }
            hud->SetMeter(stateTimeLeft / stateDuration);
        }
    }
    // Moves the reference point once per frame, not per fixed step, so the detector measures the
    // movement since the last frame's sample.
    previousPosition = samplePosition;
}

void BallBody::FixedUpdate()
{
    const Vector3 at = get_transform()->get_position();
    if (BallBoundsBox::IsOutside(boundsBox, at))
        RequestRespawn();
    // Samples are gathered for one second of fixed time, and the step after that evaluates them.
    // At a fixed step of 0.02 a window holds about 50 samples.
    if (windowTimeLeft > 0.0f)
    {
        samplePosition = at;
        const float dx = samplePosition.x - previousPosition.x, dy = samplePosition.y - previousPosition.y,
                    dz = samplePosition.z - previousPosition.z;
        sampleDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (sampleDistance < 0.04f)
        {
            const Vector3 acceleration = Input::get_acceleration();
            tiltXY = Vector2{acceleration.x, acceleration.y};
            // Both conditions must hold for a sample to score: the ball moved less than 0.04 and
            // the device's x and y reading is longer than 0.5. A ball resting on a device held
            // flat and still thus does not count as stuck.
            if (std::sqrt(tiltXY.x * tiltXY.x + tiltXY.y * tiltXY.y) > 0.5f)
                scoreSum += 100.0f;
        }
        sampleCount += 1;
        windowTimeLeft -= Time::get_fixedDeltaTime();
        return;
    }
    // The result is the share of stuck samples in percent, since each scores 100 or nothing. The
    // count is checked to avoid dividing by zero.
    windowAverage = sampleCount > 0 ? scoreSum / float(sampleCount) : 0.0f;
    scoreSum = 0.0f;
    sampleCount = 0;
    if (windowAverage > 90.0f)
    {
        // Four failed windows in a row are needed by default, so a short stop against a wall does
        // not cost the player the ball. The count restarts after a request.
        if (++windowsInARow >= windowsNeeded)
        {
            windowsInARow = 0;
            RequestRespawn();
        }
    }
    else
        windowsInARow = 0;
    windowTimeLeft = 1.0f;
}

void BallBody::ShowBoost()
{
    if (!Object::op_Implicit(get_gameObject()))
        return;
    boostTime = 0.0f;
    // Without a trail renderer the boost is not marked as active, so IsBoosted stays false and
    // Update has no timer to run.
    if (Object::op_Implicit(boostRenderer))
    {
        boostRenderer->set_enabled(true);
        boosted = true;
    }
}

void BallBody::HideBoost()
{
    if (Object::op_Implicit(boostRenderer))
        boostRenderer->set_enabled(false);
    boosted = false;
}

// Plays the ball's clip at a volume that follows the strength of the hit. Needs a Rigidbody and at
// least one contact point, and raises otherwise, even when the hit would have been too weak to
// hear.
void BallBody::OnCollisionEnter(Collision* collision)
{
    if (collision == nullptr)
        RaiseManagedNullReference();
    const Vector3 rv = collision->get_relativeVelocity();
    Rigidbody* body = GetComponent<Rigidbody>();
    if (body == nullptr)
        RaiseManagedNullReference();
    const float m = body->get_mass();
    ManagedArray* contacts = collision->get_contacts();
    if (contacts == nullptr || contacts->length == 0)
        RaiseIndex();
    const Vector3 n = contacts->At<ContactPoint>(0).get_normal();
    // Weighs the velocity by the first contact's normal, so sliding along a surface adds little.
    // For a mass of 2 hitting flat ground at 6, with a normal of (0, 1, 0), s is 12 and the volume
    // 12 / 30 = 0.4.
    const float s = std::fabs(rv.x * m * n.x) + std::fabs(rv.y * m * n.y) + std::fabs(rv.z * m * n.z);
    const float volume = s > impactDivisor ? 1.0f : s / impactDivisor;
    // Hits below a volume of 0.2 are silent, which with the default divisor means a strength under
    // 6. The AudioSource is looked up only after this test.
    if (sounds == nullptr || !Object::op_Implicit(sounds) || volume < 0.2f || !sounds->IsSoundOn())
        return;
    AudioSource* source = GetComponent<AudioSource>();
    if (source == nullptr)
        RaiseManagedNullReference();
    // A clip still playing is left to finish, so quick repeated bounces do not restart it.
    if (source->get_isPlaying())
        return;
    source->set_volume(volume);
    source->Play();
}

void BallBody::ShowMarker()
{
    if (Object::op_Implicit(markerObject))
        markerObject->SetActive(true);
}

void BallBody::HideMarker()
{
    if (Object::op_Implicit(markerObject))
        markerObject->SetActive(false);
}

void BallBody::ClearMeter()
{
    if (hud == nullptr)
        RaiseManagedNullReference();
    hud->SetMeter(0.0f);
}

// The bounds check and the detector run at every fixed step, and a frame may hold several before
// the spawner's removal takes effect at its end: the first request is the only one.
void BallBody::RequestRespawn()
{
    // A ball without a spawner returns before the flag is set, so it can still ask once it has
    // been given one.
    if (respawnRequested || !HasSpawner())
        return;
    // Set before the call, so a request made again from within Respawn is ignored.
    respawnRequested = true;
    spawner->Respawn(get_gameObject());
}

// Does not look at respawnRequested, so a ball can still be removed after it has asked for a
// respawn.
void BallBody::RemoveSelf()
{
    if (HasSpawner())
        spawner->Remove(get_gameObject());
}

// Position and rotation are handed to the spawner, and this ball's own transform is not touched
// here.
void BallBody::Replace(bool keepState, Vector3 position, Quaternion rotation)
{
    if (HasSpawner())
        spawner->RespawnKeepingState(keepState, get_gameObject(), position, rotation);
}

// ShowMaterials, SetLight and EnterTimedState are not registered, so managed callers change the
// state through the SetState methods, SetPendingState, SetNormalState or ResetState, which keep
// look and state together.
ZELKO_BEGIN_MANAGED_CLASS(BallBody, GAME_ASSEMBLY, "", "BallBody", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(boosted, kManagedFieldPrivate)
    ZELKO_FIELD(boostTime, kManagedFieldPrivate)
    ZELKO_FIELD(kind, kManagedFieldPublic)
    ZELKO_FIELD(boostDuration, kManagedFieldPublic)
    ZELKO_FIELD(boostRenderer, kManagedFieldPrivate)
    ZELKO_FIELD(stateLight, kManagedFieldPublic)
    ZELKO_FIELD(state, kManagedFieldPrivate)
    ZELKO_FIELD(stateMaterial1, kManagedFieldPublic)
    ZELKO_FIELD(stateMaterial2, kManagedFieldPublic)
    ZELKO_FIELD(stateMaterial3, kManagedFieldPublic)
    ZELKO_FIELD(stateMaterial4, kManagedFieldPublic)
    ZELKO_FIELD(stateMaterial5, kManagedFieldPublic)
    ZELKO_FIELD(pendingState, kManagedFieldPrivate)
    ZELKO_FIELD(pendingStateId, kManagedFieldPrivate)
    ZELKO_FIELD(pendingTimeLeft, kManagedFieldPrivate)
    ZELKO_FIELD(stateObject, kManagedFieldPublic)
    ZELKO_FIELD(markerObject, kManagedFieldPublic)
    ZELKO_FIELD(stateDuration, kManagedFieldPublic)
    ZELKO_FIELD(stateTimeLeft, kManagedFieldPrivate)
    ZELKO_FIELD(hud, kManagedFieldPrivate)
    ZELKO_FIELD(windowsNeeded, kManagedFieldPublic)
    ZELKO_FIELD(windowsInARow, kManagedFieldPrivate)
    ZELKO_FIELD(windowTimeLeft, kManagedFieldPrivate)
    ZELKO_FIELD(spawner, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(boundsBox, kManagedFieldPrivate)
    ZELKO_FIELD(impactDivisor, kManagedFieldPrivate)
    ZELKO_FIELD(previousPosition, kManagedFieldPrivate)
    ZELKO_FIELD(samplePosition, kManagedFieldPrivate)
    ZELKO_FIELD(sampleDistance, kManagedFieldPrivate)
    ZELKO_FIELD(scoreSum, kManagedFieldPrivate)
    ZELKO_FIELD(windowAverage, kManagedFieldPrivate)
    ZELKO_FIELD(sampleCount, kManagedFieldPrivate)
    ZELKO_FIELD(tiltXY, kManagedFieldPrivate)
    ZELKO_FIELD(respawnRequested, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(FixedUpdate, kManagedMethodPrivate)
    ZELKO_METHOD(OnCollisionEnter, kManagedMethodPrivate)
    ZELKO_METHOD(SetSpawner, kManagedMethodPublic)
    ZELKO_METHOD(ResetState, kManagedMethodPublic)
    ZELKO_METHOD(SetNormalState, kManagedMethodPublic)
    ZELKO_METHOD(SetState1, kManagedMethodPublic)
    ZELKO_METHOD(SetState2, kManagedMethodPublic)
    ZELKO_METHOD(SetState3, kManagedMethodPublic)
    ZELKO_METHOD(SetState4, kManagedMethodPublic)
    ZELKO_METHOD(SetState5, kManagedMethodPublic)
    ZELKO_METHOD(SetPendingState, kManagedMethodPublic)
    ZELKO_METHOD(GetState, kManagedMethodPublic)
    ZELKO_METHOD(GetStateTimeLeft, kManagedMethodPublic)
    ZELKO_METHOD(GetKind, kManagedMethodPublic)
    ZELKO_METHOD(IsBoosted, kManagedMethodPublic)
    ZELKO_METHOD(GetSpawner, kManagedMethodPublic)
    ZELKO_METHOD(RestartStateTimer, kManagedMethodPublic)
    ZELKO_METHOD(ShowBoost, kManagedMethodPublic)
    ZELKO_METHOD(HideBoost, kManagedMethodPublic)
    ZELKO_METHOD(ShowMarker, kManagedMethodPublic)
    ZELKO_METHOD(HideMarker, kManagedMethodPublic)
    ZELKO_METHOD(ClearMeter, kManagedMethodPublic)
    ZELKO_METHOD(RequestRespawn, kManagedMethodPublic)
    ZELKO_METHOD(RemoveSelf, kManagedMethodPublic)
    ZELKO_METHOD(Replace, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
