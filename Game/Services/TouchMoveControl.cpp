/*
 * Turns raw touches into walking, jumping, camera turning and zooming through a small state
 * machine kept in the gesture field. Update first advances the state, then lets a decided
 * two-finger gesture act, and last moves the character, which happens in every state. Twists only
 * change yawTarget; LateUpdate eases the camera pivot towards it, so the turn goes on after the
 * fingers have lifted. Finger ids, not touch indexes, tie the touches of one frame to those of the
 * next.
 */
#include "Game/Services/TouchMoveControl.h"
#include <cmath>
#include <limits>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/CameraZoomer.h"
#include "Game/Services/CharacterControls.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/TouchStick.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using ScriptSupport::Needed;

namespace
{
using TouchPhases::kBegan;
using TouchPhases::kCanceled;
using TouchPhases::kEnded;
constexpr float kRadiansToDegrees = 57.29578f;

// The angle between two screen vectors in degrees; nothing (0) when they point the same way.
float AngleBetween(Vector2 a, Vector2 b)
{
    // Both vectors are scaled to length 1 so that their dot product is the cosine of the angle. A
    // zero-length vector skips the division and takes the dot as 0, which gives 90 degrees.
    const float la = a.get_magnitude();
    const float lb = b.get_magnitude();
    const float dot = la > 0.0f && lb > 0.0f ? Vector2::Dot(Vector2::op_Division(a, la), Vector2::op_Division(b, lb)) : 0.0f;
    // Rounding can push the dot product of parallel vectors slightly above 1, outside the domain
    // of Acos, so from 1 upwards the angle is 0.
    return dot < 1.0f ? Mathf::Acos(dot) * kRadiansToDegrees : 0.0f;
}
}

void TouchMoveControl::Ctor()
{
    airMultiplier = 0.25f;
    minMoveDistance = 1.0f;
    holdBeforeMove = 0.25f;
    rotateThreshold = 1.0f;
    // In all three arrays slot 0 belongs to the first finger of a gesture and slot 1 to the
    // second.
    fingerIds = static_cast<ManagedArrayOf<int32_t>*>(NewManagedArray(ManagedClassOf<int32_t>::Get(), 2));
    fingerStarts = static_cast<ManagedArrayOf<Vector2>*>(NewManagedArray(ManagedClassOf<Vector2>::Get(), 2));
    fingerFrames = static_cast<ManagedArrayOf<int32_t>*>(NewManagedArray(ManagedClassOf<int32_t>::Get(), 2));
}

void TouchMoveControl::Start()
{
    ownTransform = get_transform();
    zoomer = ScriptSupport::ComponentOf<CameraZoomer>(cameraObject);
    viewCamera = cameraObject->GetComponent<Camera>();
    character = get_gameObject()->GetComponent<CharacterController>();
    // Writes into fingerIds, so Ctor must have created the arrays before Start runs.
    ResetGesture();
    CharacterMotion::PlaceAtSpawn(ownTransform);
}

void TouchMoveControl::ResetGesture()
{
    gesture = kIdle;
    // -1 marks an empty slot.
    fingerIds->At<int32_t>(0) = -1;
    fingerIds->At<int32_t>(1) = -1;
}

void TouchMoveControl::Update()
{
    const int32_t count = Input::get_touchCount();
    // With no touches the state returns to idle, but moveTarget and moving stay as they are, so a
    // character already on its way keeps walking.
    if (count == 0)
        ResetGesture();
    if (gesture == kIdle)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            const Touch touch = Input::GetTouch(i);
            if (touch.get_phase() == kEnded || touch.get_phase() == kCanceled)
                continue;
            gesture = kOneFinger;
            firstTouchTime = Time::get_time();
            fingerIds->At<int32_t>(0) = touch.get_id();
            fingerStarts->At<Vector2>(0) = touch.get_position();
            fingerFrames->At<int32_t>(0) = Time::get_frameCount();
            break;
        }
    }
    // A separate if rather than an else, so a finger picked up by the idle step above is examined
    // in the same frame.
    if (gesture == kOneFinger)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            const Touch touch = Input::GetTouch(i);
            if (touch.get_phase() == kCanceled)
                continue;
            // Any second finger wins over the hold timer, because the move below needs exactly one
            // touch.
            if (count > 1 && touch.get_id() != fingerIds->At<int32_t>(0))
            {
                gesture = kTwoFingers;
                fingerIds->At<int32_t>(1) = touch.get_id();
                fingerStarts->At<Vector2>(1) = touch.get_position();
                fingerFrames->At<int32_t>(1) = Time::get_frameCount();
                break;
            }
            // A finger that went down at time 10 with holdBeforeMove 0.25 becomes a move after
            // 10.25, or as soon as it lifts. In the frame of the lift the touch is still reported,
            // so MoveCharacter can take its position before the next frame resets the gesture.
            if (count == 1 && touch.get_id() == fingerIds->At<int32_t>(0) &&
                (Time::get_time() > firstTouchTime + holdBeforeMove || touch.get_phase() == kEnded))
                gesture = kMoving;
        }
    }
    else if (gesture == kTwoFingers)
        TrackTwoFingers(count);
    // Tested after TrackTwoFingers, so a gesture decided in this frame already acts in it.
    if (gesture == kZooming || gesture == kRotating)
        FollowTwoFingerGesture(count);
    MoveCharacter();
}

// Compares the line between the two fingers with the line between their starting points and leaves
// the gesture undecided until one threshold is passed.
void TouchMoveControl::TrackTwoFingers(int32_t count)
{
    const Touch* first = nullptr;
    const Touch* second = nullptr;
    // Holds copies for the two pointers, since the touch inside the loop ends with each pass.
    Touch touches[2];
    for (int32_t i = 0; i < count; ++i)
    {
        const Touch touch = Input::GetTouch(i);
        const int32_t id = touch.get_id();
        if (touch.get_phase() == kBegan)
        {
            if (id == fingerIds->At<int32_t>(0) && fingerFrames->At<int32_t>(0) == Time::get_frameCount())
            {
                touches[0] = touch;
                first = &touches[0];
            }
            else if (id != fingerIds->At<int32_t>(0))
                fingerIds->At<int32_t>(1) = id;
            continue;
        }
        if (touch.get_phase() == kCanceled)
            continue;
        if (id == fingerIds->At<int32_t>(0))
        {
            touches[0] = touch;
            first = &touches[0];
        }
        else if (id == fingerIds->At<int32_t>(1))
        {
            touches[1] = touch;
            second = &touches[1];
        }
    }
    if (first == nullptr)
    {
        // No step of Update acts on kWaitRelease, so the remaining finger does nothing until all
        // touches are gone and the state goes back to idle.
        gesture = kWaitRelease;
        return;
    }
    if (second == nullptr)
        return;
    const Vector2 start = Vector2::op_Subtraction(fingerStarts->At<Vector2>(1), fingerStarts->At<Vector2>(0));
    const Vector2 current = Vector2::op_Subtraction(second->get_position(), first->get_position());
    // Rotation is tested first and wins when both thresholds are passed. With rotateThreshold 1, a
    // line going from (100, 0) to (100, 2) has turned about 1.15 degrees and becomes a rotation,
    // while (130, 0) has turned 0 degrees and is tested as a 30 pixel change of length.
    if (AngleBetween(start, current) > rotateThreshold)
        gesture = kRotating;
    else if (std::fabs(start.get_magnitude() - current.get_magnitude()) > zoomThreshold)
        gesture = kZooming;
}

// Losing the first finger ends the gesture; a frame without the second only passes with no effect,
// and the gesture resumes when that finger is reported again.
void TouchMoveControl::FollowTwoFingerGesture(int32_t count)
{
    bool haveFirst = false;
    bool haveSecond = false;
    Touch first{};
    Touch second{};
    for (int32_t i = 0; i < count; ++i)
    {
        const Touch touch = Input::GetTouch(i);
        if (touch.get_phase() == kBegan || touch.get_phase() == kCanceled)
            continue;
        if (touch.get_id() == fingerIds->At<int32_t>(0))
        {
            first = touch;
            haveFirst = true;
        }
        else if (touch.get_id() == fingerIds->At<int32_t>(1))
        {
            second = touch;
            haveSecond = true;
        }
    }
    if (!haveFirst)
        gesture = kWaitRelease;
    else if (haveSecond)
        OnTwoFingers(first, second);
}

void TouchMoveControl::OnTwoFingers(Touch first, Touch second)
{
    const Vector2 current = Vector2::op_Subtraction(second.get_position(), first.get_position());
    // Taking each finger's last step back off its position gives the line between the fingers one
    // step earlier, so no positions need to be stored between frames.
    const Vector2 previous = Vector2::op_Subtraction(Vector2::op_Subtraction(second.get_position(), second.get_positionDelta()),
                                                     Vector2::op_Subtraction(first.get_position(), first.get_positionDelta()));
    // With rotateOn or zoomOn off the gesture is still recognised but changes nothing.
    if (gesture == kRotating && rotateOn)
    {
        const float turn = AngleBetween(current, previous);
        if (turn == 0.0f)
            return;
        // The angle has no sign, so the z of the normalized cross product, 1 or -1, supplies the
        // direction. A line going from (1, 0) to (0, 1) gives 90 degrees and z -1: a yawTarget of
        // 30 drops to -60 and wraps to 300. One wrap is enough because a turn is at most 180
        // degrees.
        const Vector3 cross = Vector3::Cross(Vector3{current.x, current.y, 0.0f}, Vector3{previous.x, previous.y, 0.0f}).get_normalized();
        yawTarget += turn * cross.z;
        if (yawTarget > 360.0f)
            yawTarget -= 360.0f;
        else if (yawTarget < 0.0f)
            yawTarget += 360.0f;
    }
    else if (gesture == kZooming && zoomOn)
        Needed(zoomer)->zoom += (current.get_magnitude() - previous.get_magnitude()) * zoomRate * Time::get_deltaTime();
}

void TouchMoveControl::MoveCharacter()
{
    // Read before any jump or move, so the frame that starts a jump still counts as grounded and
    // skips ApplyAir below.
    const bool groundedBefore = Needed(character)->get_isGrounded();
    if (Input::get_touchCount() == 1 && gesture == kMoving)
    {
        const Touch touch = Input::GetTouch(0);
        const bool onJumpButton = Needed(jumpButton)->HitTest(touch.get_position());
        if (groundedBefore && onJumpButton)
        {
            CharacterMotion::Jump(character, velocity, jumpSpeed);
        }
        else if (!onJumpButton && touch.get_phase() != kBegan)
        {
            const Ray ray = Needed(viewCamera)->ScreenPointToRay(Vector3::op_Implicit(touch.get_position()));
            RaycastHit hit{};
            if (Physics::Raycast(ray, hit))
            {
                if (Vector3::Distance(hit.get_point(), Needed(ownTransform)->get_position()) > minMoveDistance)
                    moveTarget = hit.get_point();
                moving = true;
            }
        }
    }
    Vector3 movement = Vector3::get_zero();
    if (moving)
    {
        movement = Vector3::op_Subtraction(moveTarget, Needed(ownTransform)->get_position());
        // Height is dropped so that the distance and the direction are measured along the ground.
        movement.y = 0.0f;
        // An offset of (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8) times speed. Closer than 1
        // unit the target counts as reached: the short remainder serves as this frame's movement
        // and walking ends.
        if (movement.get_magnitude() >= 1.0f)
            movement = Vector3::op_Multiply(movement.get_normalized(), speed);
        else
            moving = false;
    }
    if (!groundedBefore)
        CharacterMotion::ApplyAir(movement, velocity, airMultiplier, false);
    // Called in every frame, also with zero movement, so that a jump or fall continues without
    // input.
    CharacterMotion::MoveAndSettle(character, movement, velocity);
    FaceMovement();
}

void TouchMoveControl::FaceMovement()
{
    CharacterMotion::FaceMovement(ownTransform, character);
}

void TouchMoveControl::LateUpdate()
{
    Vector3 euler = Needed(cameraPivot)->get_eulerDegrees();
    // Eases along the shorter way round, so a yawTarget that wraps from 359 to 1 moves the pivot 2
    // degrees, not 358. The 0.3 is the approximate smoothing time in seconds, and yawVelocity must
    // persist between frames for the motion to stay smooth.
    euler.y = Mathf::SmoothDampAngle(euler.y, yawTarget, yawVelocity, 0.3f, std::numeric_limits<float>::infinity(), Time::get_deltaTime());
    cameraPivot->set_eulerDegrees(euler);
}

ZELKO_BEGIN_MANAGED_CLASS(TouchMoveControl, GAME_ASSEMBLY, "", "TouchMoveControl", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(cameraObject, kManagedFieldPublic)
    ZELKO_FIELD(cameraPivot, kManagedFieldPublic)
    ZELKO_FIELD(jumpButton, kManagedFieldPublic)
    ZELKO_FIELD(speed, kManagedFieldPublic)
    ZELKO_FIELD(jumpSpeed, kManagedFieldPublic)
    ZELKO_FIELD(airMultiplier, kManagedFieldPublic)
    ZELKO_FIELD(minMoveDistance, kManagedFieldPublic)
    ZELKO_FIELD(holdBeforeMove, kManagedFieldPublic)
    ZELKO_FIELD(zoomOn, kManagedFieldPublic)
    ZELKO_FIELD(zoomThreshold, kManagedFieldPublic)
    ZELKO_FIELD(zoomRate, kManagedFieldPublic)
    ZELKO_FIELD(rotateOn, kManagedFieldPublic)
    ZELKO_FIELD(rotateThreshold, kManagedFieldPublic)
    ZELKO_FIELD(zoomer, kManagedFieldPrivate)
    ZELKO_FIELD(viewCamera, kManagedFieldPrivate)
    ZELKO_FIELD(ownTransform, kManagedFieldPrivate)
    ZELKO_FIELD(character, kManagedFieldPrivate)
    ZELKO_FIELD(moveTarget, kManagedFieldPrivate)
    ZELKO_FIELD(moving, kManagedFieldPrivate)
    ZELKO_FIELD(yawTarget, kManagedFieldPrivate)
    ZELKO_FIELD(yawVelocity, kManagedFieldPrivate)
    ZELKO_FIELD(velocity, kManagedFieldPrivate)
    ZELKO_FIELD(gesture, kManagedFieldPrivate)
    ZELKO_FIELD(fingerIds, kManagedFieldPrivate)
    ZELKO_FIELD(fingerStarts, kManagedFieldPrivate)
    ZELKO_FIELD(fingerFrames, kManagedFieldPrivate)
    ZELKO_FIELD(firstTouchTime, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(LateUpdate, kManagedMethodPrivate)
    ZELKO_METHOD(Shutdown, kManagedMethodPublic)
    ZELKO_METHOD(Placeholder, kManagedMethodPrivate)
    ZELKO_VIRTUAL_METHOD(FaceMovement, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(OnTwoFingers, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(MoveCharacter, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(ResetGesture, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
