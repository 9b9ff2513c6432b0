/*
 * Runs a level's ball sequence as coroutines around one list, balls. Start builds the list, looks
 * up the collaborators and starts the first spawn. After that, each CheckRemainingRoutine
 * refocuses the camera while balls remain, or else moves to the next sequence entry or, past the
 * last one, to DecideOutcome. Every ball is made in Spawn, which also enters it in the list and
 * points the camera at entry 0. Start has to run before the spawning methods, because they use the
 * list and the camera rig it sets.
 */
#include "Game/Gameplay/Balls/BallSpawner.h"
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/Camera/CameraRig.h"
#include "Game/Gameplay/Explosives/ExplosiveBreaker.h"
#include "Game/Gameplay/GameObjectList.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Balls/PrefabSet.h"
#include "Game/Gameplay/Balls/RandomActivator.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Match/ScoreKeeper.h"
#include "Game/Gameplay/VisualEffects/LightPulse.h"
#include "Game/Menus/LevelHud/LevelHud.h"
#include "Game/Menus/NoticeWidgets/TimedNoticeScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::Text;
using IEnumerator = System::Collections::IEnumerator;

void BallSpawner::Ctor()
{
    // Starting values in seconds. Start replaces firstSpawnDelay, so this 3 does not last; the
    // other three are public fields that this class only reads afterwards.
    firstSpawnDelay = 3.0f;
    nextBallDelay = 3.0f;
    tieBreakDelay = 3.0f;
    tieBreakFollowDelay = 3.0f;
}

void BallSpawner::Start()
{
    registry = Gameplay::RequiredRegistry();
    cameraRig = ComponentOf<CameraRig>(registry->GetCameraRigObject());
    pieceBreaker = ComponentOf<PieceBreaker>(registry->GetBreakerObject());
    sounds = ComponentOf<SoundEffects>(registry->GetSoundObject());
    lightPulse = ComponentOf<LightPulse>(registry->GetMarkerObjectA());
    prefabSet = ComponentOf<PrefabSet>(registry->GetPrefabSetObject());
    GameObject* activator = registry->GetActivatorObject();
    // The activator object is optional: without it randomActivator stays null and
    // CheckRemainingRoutine adds no extra wait between balls.
    randomActivator = Object::op_Implicit(activator) ? activator->GetComponent<RandomActivator>() : nullptr;
    balls = GameObjectList::New();
    sequenceIndex = 0;
    hud = ComponentOf<LevelHud>(SceneRegistry::FindHudObject());
    if (hud == nullptr)
        RaiseManagedNullReference();
    // The count shown at first is the whole sequence, special entries included; Spawn takes one
    // off when it meets such an entry.
    hud->SetBallCount(GetSequenceLength());
    tieNotice = ComponentOf<TimedNoticeScreen>(SceneRegistry::FindSpawnerDisplayObject());
    GameObject* match = registry->GetMatchObject();
    matchController = ComponentOf<MatchController>(match);
    scoreKeeper = ComponentOf<ScoreKeeper>(match);
    if (cameraRig == nullptr)
        RaiseManagedNullReference();
    // The first ball waits for the camera's intro flight plus 3.5 seconds, so a flight of 4
    // seconds gives 7.5. This must be set before FirstSpawnRoutine is created below, since the
    // delay is passed to the routine at that moment.
    firstSpawnDelay = cameraRig->GetIntroFlightTime() + 3.5f;
    // A spawn point set on the component wins; the registry's start point is the fallback.
    if (!Object::op_Implicit(spawnPoint))
        spawnPoint = registry->GetStartPointObject();
    StartCoroutine(FirstSpawnRoutine());
}

int32_t BallSpawner::GetSequenceLength()
{
    if (ballSequence == nullptr)
        RaiseManagedNullReference();
    return ballSequence->length;
}

// Spawns the current sequence entry at the spawn point. The index is the place in the balls list,
// not in the sequence: the entry comes from sequenceIndex, which this call does not advance.
void BallSpawner::SpawnNext(int32_t index)
{
    if (!Object::op_Implicit(spawnPoint))
        RaiseManagedNullReference();
    Transform* at = spawnPoint->get_transform();
    SpawnNextAt(index, at->get_position(), at->get_rotation());
}

void BallSpawner::SpawnNextAt(int32_t index, Vector3 position, Quaternion rotation)
{
    if (ballSequence == nullptr)
        RaiseManagedNullReference();
    // Also catches an empty sequence, where even entry 0 is out of range.
    if (sequenceIndex < 0 || sequenceIndex >= ballSequence->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    Spawn(index, Item(ballSequence, sequenceIndex), position, rotation);
}

// Makes one ball of a type and puts it in the list at index, or at the end when index is negative.
// The type is a position in the prefab set, except for kRandomType and kSpecialType, which are
// handled before the prefab lookup.
void BallSpawner::Spawn(int32_t index, int32_t type, Vector3 position, Quaternion rotation)
{
    // A special entry puts no ball in the list: it starts a coroutine by name and lowers the
    // displayed count. For a sequence of 0, 6, 1 the display starts at 3 and this step takes one
    // away.
    if (type == kSpecialType)
    {
        StartCoroutine(Text(GameNames::SpecialBallMessage));
        hud->SubtractFromBallCount(1);
        return;
    }
    if (sounds != nullptr)
        sounds->PlaySpawn();
    if (prefabSet == nullptr)
        RaiseManagedNullReference();
    // The random type is swapped for a real one before the range check, so the picked value is
    // checked as well.
    if (type == kRandomType)
        type = prefabSet->PickRandomType(false, 2);
    ManagedArrayOf<GameObject*>* prefabs = prefabSet->GetPrefabs();
    if (prefabs == nullptr)
        RaiseManagedNullReference();
    if (type < 0 || type >= prefabs->length)
        RaiseManagedExceptionByName("System", "ArgumentOutOfRangeException", "Index was out of range. Must be non-negative and less than the size of the collection.");
    GameObject* ball = Object::Instantiate<GameObject>(Item(prefabs, type), position, rotation);
    ball->set_name(Text(GameNames::BallName));
    ball->set_tag(Text(GameNames::BallTag));
    // The ball needs its spawner to be able to hand itself back, so this is set before the ball is
    // listed.
    Gameplay::RequiredComponentOf<BallBody>(ball)->SetSpawner(this);
    // Replacements pass the old ball's index to keep its place; a ball put back at 0 is again the
    // one the camera follows.
    if (index < 0)
        balls->Add(ball);
    else
        balls->Insert(index, ball);
    FocusFirstBall();
}

// Returns the camera to state 0 and aims it at entry 0. It reads that entry without checking the
// count, so the callers make sure a ball is listed.
void BallSpawner::FocusFirstBall()
{
    if (cameraRig == nullptr)
        RaiseManagedNullReference();
    cameraRig->SetState(0);
    cameraRig->SetTarget(balls->Get(0));
}

void BallSpawner::Remove(GameObject* ball)
{
    // The entry goes first, so the list does not keep a ball that is being destroyed.
    balls->RemoveAt(balls->IndexOf(ball));
    Object::Destroy(ball, 0.0f);
}

// Replaces a ball by a new one of the same kind at the spawn point. Neither sequenceIndex nor the
// displayed count changes, so a replacement uses up no entry of the sequence.
void BallSpawner::Respawn(GameObject* ball)
{
    if (balls->Count() == 1)
        cameraRig->SetState(2);
    const int32_t index = balls->IndexOf(ball);
    GameObject* old = balls->Get(index);
    BallBody* body = Gameplay::RequiredComponentOf<BallBody>(old);
    body->ClearMeter();
    // The kind is read from the ball itself, not from the sequence, so a ball that came from a
    // random entry is not drawn again. It must be read before Remove destroys the ball.
    const int32_t type = Gameplay::RequiredComponentOf<BallBody>(ball)->GetKind();
    Remove(ball);
    if (!Object::op_Implicit(spawnPoint))
        RaiseManagedNullReference();
    Transform* at = spawnPoint->get_transform();
    Spawn(index, type, at->get_position(), at->get_rotation());
}

// Works like Respawn but at a given pose, and can carry the timed state and its remaining time
// over to the new ball.
void BallSpawner::RespawnKeepingState(bool keepState, GameObject* ball, Vector3 position, Quaternion rotation)
{
    const int32_t index = balls->IndexOf(ball);
    BallBody* old = Gameplay::RequiredComponentOf<BallBody>(balls->Get(index));
    const int32_t type = Gameplay::RequiredComponentOf<BallBody>(ball)->GetKind();
    int32_t state = 0;
    float timer = 0.0f;
    if (keepState)
    {
        state = old->GetState();
        timer = old->GetStateTimeLeft();
    }
    Remove(ball);
    Spawn(index, type, position, rotation);
    // Spawn returns nothing, so the new ball is fetched through the index it was inserted at.
    BallBody* fresh = Gameplay::RequiredComponentOf<BallBody>(balls->Get(index));
    fresh->ResetState();
    // The carried state is handed over after ResetState, so the reset cannot come after it and
    // undo it.
    if (keepState)
        fresh->SetPendingState(state, timer);
}

GameObject* BallSpawner::GetFirstBall()
{
    return balls == nullptr || balls->Count() == 0 ? nullptr : balls->Get(0);
}

int32_t BallSpawner::GetBallCount()
{
    if (balls == nullptr)
        RaiseManagedNullReference();
    return balls->Count();
}

// Adds count balls at the end of the list, at the first ball's pose or, when none is in play, at
// x, y, z. Because they are appended, an existing first ball keeps entry 0 and the camera;
// otherwise the first new ball takes it. With kRandomType each ball gets its own draw.
void BallSpawner::SpawnMany(int32_t count, int32_t type, float x, float y, float z)
{
    if (sounds != nullptr)
        sounds->PlayBlastSpawn();
    if (GameObject* first = GetFirstBall())
    {
        for (int32_t i = 0; i < count; ++i)
        {
            // The reference ball's pose is read again for each: the new balls join the list.
            Transform* at = first->get_transform();
            Spawn(-1, type, at->get_position(), at->get_rotation());
        }
    }
    else
    {
        for (int32_t i = 0; i < count; ++i)
            Spawn(-1, type, Vector3{x, y, z}, Quaternion{0.0f, 0.0f, 0.0f, 0.0f});
    }
    hud->AddToBallCount(count);
}

void BallSpawner::DecideOutcome()
{
    // Two overlapping checks may both reach here when two balls score within one wait; the
    // level ends once, so its results and counters are stored once.
    if (outcomeDecided)
        return;
    outcomeDecided = true;
    if (scoreKeeper == nullptr)
        RaiseManagedNullReference();
    // Scores of 3 to 5 fail the level, 5 to 3 finish it and 4 to 4 start the tie-break. The fail
    // and finish routines then wait kOutcomeDelay, 7 seconds, before telling the match controller.
    if (scoreKeeper->GetScoreA() < scoreKeeper->GetScoreB())
        StartCoroutine(FailRoutine());
    else if (scoreKeeper->GetScoreA() > scoreKeeper->GetScoreB())
        StartCoroutine(FinishRoutine());
    else
        StartCoroutine(TieBreakRoutine());
}

namespace
{
// Aims the camera at the piece's first child instead of its root, so a piece passed here must have
// a child.
void FollowPiece(BallSpawner& spawner, GameObject* piece)
{
    spawner.cameraRig->SetState(0);
    if (!Object::op_Implicit(piece))
        RaiseManagedNullReference();
    spawner.cameraRig->SetTarget(piece->get_transform()->GetChild(0)->get_gameObject());
}
}

IEnumerator* BallSpawner::FirstSpawnRoutine()
{
    return MakeDelayedRoutine(this, firstSpawnDelay, [](GameRoutine& r) {
        BallSpawner* self = r.Owner<BallSpawner>();
        if (self->sounds != nullptr)
            self->sounds->PlaySpawnStepA();
        self->SpawnNext(-1);
        return false;
    });
}

// Meant to run after a ball has left the list. The body runs once at state 0, and a second time
// after the wait if a next ball is due; returning false ends the routine.
IEnumerator* BallSpawner::CheckRemainingRoutine()
{
    return GameRoutine::Make(this, [](GameRoutine& r) {
        BallSpawner* self = r.Owner<BallSpawner>();
        if (r.m_State == 0)
        {
            if (self->GetBallCount() != 0)
            {
                // Entry 0 may be the ball that left, so the camera is aimed at whichever ball is
                // first now.
                self->FocusFirstBall();
                return false;
            }
            // With three entries, index 2 is the last: 2 + 1 reaches 3 and the level is decided.
            // At index 1 the index becomes 2 and that entry is spawned after the wait.
            if (self->sequenceIndex + 1 >= self->GetSequenceLength())
            {
                self->DecideOutcome();
                return false;
            }
            self->sequenceIndex += 1;
            float extra = 0.0f;
            if (self->randomActivator != nullptr && Object::op_Implicit(self->randomActivator))
                extra = self->randomActivator->TryActivate();
            return r.Wait(self->nextBallDelay + extra);
        }
        self->SpawnNext(-1);
        return false;
    });
}

IEnumerator* BallSpawner::FailRoutine()
{
    return MakeDelayedRoutine(this, kOutcomeDelay, [](GameRoutine& r) {
        Gameplay::RequiredComponentOf<MatchController>(r.Owner<BallSpawner>()->matchController)->FailLevel();
        return false;
    });
}

IEnumerator* BallSpawner::FinishRoutine()
{
    return MakeDelayedRoutine(this, kOutcomeDelay, [](GameRoutine& r) {
        Gameplay::RequiredComponentOf<MatchController>(r.Owner<BallSpawner>()->matchController)->FinishLevel();
        return false;
    });
}

// Waits, shows the tie notice with sound and light, waits again, then brings in a special piece.
// Each Wait makes the next call arrive with the following state, so the cases run in order.
IEnumerator* BallSpawner::TieBreakRoutine()
{
    return GameRoutine::Make(this, [](GameRoutine& r) {
        BallSpawner* self = r.Owner<BallSpawner>();
        switch (r.m_State)
        {
        case 0:
            return r.Wait(self->tieBreakDelay);
        case 1:
            if (self->sounds != nullptr)
                self->sounds->PlaySpawnStepB();
            if (self->tieNotice == nullptr || self->lightPulse == nullptr)
                RaiseManagedNullReference();
            self->tieNotice->Show();
            self->lightPulse->Alarm();
            return r.Wait(self->tieBreakFollowDelay);
        default:
            // The tie-break's piece plays on: once it is used up and its balls have left, the
            // level is decided again.
            self->outcomeDecided = false;
            // sequenceIndex still stands at the last entry, so the next check that finds no balls
            // goes straight back to DecideOutcome, which the cleared flag lets through.
            if (self->pieceBreaker == nullptr)
                RaiseManagedNullReference();
            FollowPiece(*self, self->pieceBreaker->SpawnSpecial());
            return false;
        }
    });
}

// Brings in a random piece after tieBreakFollowDelay, a delay shared with the tie-break, and moves
// the camera to it. Nothing is added to the balls list here.
IEnumerator* BallSpawner::SpecialBallRoutine()
{
    return MakeDelayedRoutine(this, tieBreakFollowDelay, [](GameRoutine& r) {
        BallSpawner* self = r.Owner<BallSpawner>();
        if (self->pieceBreaker == nullptr)
            RaiseManagedNullReference();
        FollowPiece(*self, self->pieceBreaker->SpawnRandom());
        return false;
    });
}

// Spawn, SpawnNextAt and RespawnKeepingState have no entry in this table, so a lookup by name
// through it does not find them.
ZELKO_BEGIN_MANAGED_CLASS(BallSpawner, GAME_ASSEMBLY, "", "BallSpawner", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(spawnPoint, kManagedFieldPublic)
    ZELKO_FIELD(ballSequence, kManagedFieldPublic)
    ZELKO_FIELD(balls, kManagedFieldPrivate)
    ZELKO_FIELD(firstSpawnDelay, kManagedFieldPublic)
    ZELKO_FIELD(nextBallDelay, kManagedFieldPublic)
    ZELKO_FIELD(tieBreakDelay, kManagedFieldPublic)
    ZELKO_FIELD(tieBreakFollowDelay, kManagedFieldPublic)
    ZELKO_FIELD(cameraRig, kManagedFieldPrivate)
    ZELKO_FIELD(scoreKeeper, kManagedFieldPrivate)
    ZELKO_FIELD(pieceBreaker, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(sequenceIndex, kManagedFieldPrivate)
    ZELKO_FIELD(hud, kManagedFieldPrivate)
    ZELKO_FIELD(tieNotice, kManagedFieldPrivate)
    ZELKO_FIELD(lightPulse, kManagedFieldPrivate)
    ZELKO_FIELD(prefabSet, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(matchController, kManagedFieldPrivate)
    ZELKO_FIELD(randomActivator, kManagedFieldPrivate)
    ZELKO_FIELD(outcomeDecided, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(SpawnNext, kManagedMethodPublic)
    ZELKO_METHOD(Remove, kManagedMethodPublic)
    ZELKO_METHOD(Respawn, kManagedMethodPublic)
    ZELKO_METHOD(GetFirstBall, kManagedMethodPublic)
    ZELKO_METHOD(GetBallCount, kManagedMethodPublic)
    ZELKO_METHOD(SpawnMany, kManagedMethodPublic)
    ZELKO_METHOD(GetHud, kManagedMethodPublic)
    ZELKO_METHOD(GetSequenceLength, kManagedMethodPublic)
    ZELKO_METHOD(FocusFirstBall, kManagedMethodPublic)
    ZELKO_METHOD(DecideOutcome, kManagedMethodPublic)
    ZELKO_METHOD(CheckRemainingRoutine, kManagedMethodPublic)
    ZELKO_METHOD(SpecialBallRoutine, kManagedMethodPublic)
    ZELKO_METHOD(FirstSpawnRoutine, kManagedMethodPrivate)
    ZELKO_METHOD(FailRoutine, kManagedMethodPrivate)
    ZELKO_METHOD(FinishRoutine, kManagedMethodPrivate)
    ZELKO_METHOD(TieBreakRoutine, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
