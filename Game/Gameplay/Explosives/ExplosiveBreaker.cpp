/*
 * Creates explosive pieces and keeps the list that decides which of them count as its own. Both
 * ways of spawning go through Place, which instantiates the piece, and Adopt, which lists it and
 * sets its ball's owner and kind; fused pieces also get a delayed routine that lights and throws
 * them. A ball calls Forget on its way out, and the answer tells it whether it came from this
 * list. Start must run before any spawn, since it makes the list and finds the prefab source and
 * the indicator.
 */
#include "Game/Gameplay/Explosives/ExplosiveBreaker.h"
#include <cmath>
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Explosives/ExplosivesHelpers.h"
#include "Game/Gameplay/Explosives/ExplosiveBallSupport.h"
#include "Game/Gameplay/GameObjectList.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Balls/PrefabPicker.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Menus/InLevelHud/ExplosiveBallHud.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::HasTag;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;
using namespace ExplosivesHelpers;

// The fuse throws much harder than a collision does: a lift of 500 to 600 against the ball's own
// default of 80 to 150.
void PieceBreaker::Ctor()
{
    fuseDelay = 3.0f;
    minLift = 500.0f;
    maxLift = 600.0f;
    minSpin = 400.0f;
    maxSpin = 500.0f;
}

void PieceBreaker::Start()
{
    registry = Gameplay::RequiredRegistry();
    matchController = ComponentOf<MatchController>(registry->GetMatchObject());
    prefabs = ComponentOf<PrefabPicker>(registry->GetPieceSourceObject());
    indicator = ComponentOf<ExplosiveBallHud>(SceneRegistry::FindBreakerScreenObject());
    // The list is made before the early return below, so a level without placed pieces can still
    // spawn.
    pieces = GameObjectList::New();
    GameObject* placed = registry->GetBreakablePartsObject();
    if (!Object::op_Implicit(placed))
        return;
    Transform* parent = placed->get_transform();
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        // Placed pieces get an owner and an indicator entry but are not added to pieces, so Forget
        // returns false for them. Each child must have a ball on its first child, or BallOfPiece
        // raises.
        ExplosiveBall* ball = BallOfPiece(parent->GetChild(i)->get_gameObject());
        ball->SetOwner(this);
        if (indicator == nullptr)
            RaiseManagedNullReference();
        indicator->Register(ball);
    }
}

GameObject* PieceBreaker::Place(GameObject* prefab, Vector3 position)
{
    if (!Object::op_Implicit(spawnPoint))
        RaiseManagedNullReference();
    // The rotation comes from the spawn point even when the position does not, so SpawnAt needs a
    // spawn point too.
    GameObject* piece = Object::Instantiate<GameObject>(prefab, position, spawnPoint->get_transform()->get_rotation());
    piece->set_name(Text(GameNames::PieceName));
    piece->get_transform()->set_parent(get_transform());
    return piece;
}

// Kind 1 makes the ball report to the spawner once it is used up; kind 0 does not. The indicator
// is given the ball only after its kind is set, since the HUD slot mode is read from it.
void PieceBreaker::Adopt(GameObject* piece, int32_t kind)
{
    pieces->Add(piece);
    ExplosiveBall* ball = BallOfPiece(piece);
    ball->SetOwner(this);
    ball->SetKind(kind);
    if (indicator == nullptr)
        RaiseManagedNullReference();
    indicator->Register(ball);
}

void PieceBreaker::SpawnAt(float x, float y, float z)
{
    if (prefabs == nullptr)
        RaiseManagedNullReference();
    GameObject* piece = Place(prefabs->PickRandom(), Vector3{x, y, z});
    // The push goes to the first child, which carries the rigidbody, not to the piece itself.
    RequiredComponentOf<Rigidbody>(FirstChild(piece))->AddForce(Vector3{0.0f, 200.0f, 0.0f});
    Adopt(piece, 0);
}

GameObject* PieceBreaker::SpawnFused(GameObject* prefab)
{
    if (!Object::op_Implicit(spawnPoint))
        RaiseManagedNullReference();
    GameObject* piece = Place(prefab, spawnPoint->get_transform()->get_position());
    Adopt(piece, 1);
    // The routine is started by name with the piece as its argument, after Adopt has given the
    // ball its owner and kind.
    StartCoroutine(Text(GameNames::FuseMessage), piece);
    return piece;
}

GameObject* PieceBreaker::SpawnRandom()
{
    if (prefabs == nullptr)
        RaiseManagedNullReference();
    return SpawnFused(prefabs->PickRandom());
}

GameObject* PieceBreaker::SpawnSpecial()
{
    if (prefabs == nullptr)
        RaiseManagedNullReference();
    return SpawnFused(prefabs->GetSpecial());
}

System::Collections::IEnumerator* PieceBreaker::FuseRoutine(GameObject* piece)
{
    return MakeDelayedRoutine(
        this, fuseDelay,
        [](GameRoutine& r) {
            // The lambda captures nothing, so the breaker and the piece are taken from the routine
            // object.
            PieceBreaker* self = r.Owner<PieceBreaker>();
            auto* piece = static_cast<GameObject*>(r.m_Value);
            // The piece may have detonated or been destroyed during the wait.
            if (!Object::op_Implicit(piece) || piece->get_transform()->get_childCount() == 0)
                return false;
            GameObject* first = FirstChild(piece);
            // The components are looked up directly rather than with BallOfPiece, so a first child
            // that lacks one ends the fuse quietly instead of raising.
            ExplosiveBall* ball = first->GetComponent<ExplosiveBall>();
            Rigidbody* body = first->GetComponent<Rigidbody>();
            if (ball == nullptr || body == nullptr)
                return false;
            ball->Ignite();
            body->AddForce(Vector3{0.0f, Random::Range(self->minLift, self->maxLift), 0.0f});
            // Two rounds of torque are added, so with the default range of 400 to 500 each axis
            // receives 800 to 1000 in total.
            for (int turn = 0; turn < 2; ++turn)
            {
                const float a = Random::Range(self->minSpin, self->maxSpin);
                const float b = Random::Range(self->minSpin, self->maxSpin);
                const float c = Random::Range(self->minSpin, self->maxSpin);
                body->AddTorque(Vector3{a, b, c});
            }
            return false;
        },
        piece);
}

// Only a mark of exactly 1 counts, and only listed pieces are looked at, not those placed in the
// scene. A missing or empty list gives false.
bool PieceBreaker::AnyMarked()
{
    for (int32_t i = 0; pieces != nullptr && i < pieces->Count(); ++i)
        if (BallOfPiece(pieces->Get(i))->GetMark() == 1)
            return true;
    return false;
}

// True only the first time for a listed piece, which lets ExplosiveBall::LeaveField act once even
// if it is called again. Unknown pieces and a missing list give false.
bool PieceBreaker::Forget(GameObject* piece)
{
    const int32_t at = pieces != nullptr ? pieces->IndexOf(piece) : -1;
    if (at < 0)
        return false;
    pieces->RemoveAt(at);
    return true;
}

// Every state other than 2 counts as running. The controller is required here, whereas
// ExplosiveBall::Detonate goes on without one.
bool PieceBreaker::IsMatchRunning()
{
    if (matchController == nullptr)
        RaiseManagedNullReference();
    return matchController->state != 2;
}

ZELKO_BEGIN_MANAGED_CLASS(PieceBreaker, GAME_ASSEMBLY, "", "PieceBreaker", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(spawnPoint, kManagedFieldPublic)
    ZELKO_FIELD(pieces, kManagedFieldPrivate)
    ZELKO_FIELD(fuseDelay, kManagedFieldPublic)
    ZELKO_FIELD(minLift, kManagedFieldPublic)
    ZELKO_FIELD(maxLift, kManagedFieldPublic)
    ZELKO_FIELD(minSpin, kManagedFieldPublic)
    ZELKO_FIELD(maxSpin, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(prefabs, kManagedFieldPrivate)
    ZELKO_FIELD(matchController, kManagedFieldPrivate)
    ZELKO_FIELD(indicator, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(SpawnAt, kManagedMethodPublic)
    ZELKO_METHOD(SpawnRandom, kManagedMethodPublic)
    ZELKO_METHOD(SpawnSpecial, kManagedMethodPublic)
    ZELKO_METHOD(FuseRoutine, kManagedMethodPublic)
    ZELKO_METHOD(AnyMarked, kManagedMethodPublic)
    ZELKO_METHOD(Forget, kManagedMethodPublic)
    ZELKO_METHOD(IsMatchRunning, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
