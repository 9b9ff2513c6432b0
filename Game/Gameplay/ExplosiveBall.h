#pragma once
// An explosive piece, made by the piece breaker: a parent object whose first child carries the
// ExplosiveBall, a rigid body and an audio source, with its ExplosiveFuseZone trigger partner.
// At start the piece blasts nearby props away and grows to full size; it stays on its vertical
// line. A hard hit by a boosted ball, or an actor, ignites it; once ignited, a key object that
// stays in its fuse zone for the fuse time detonates it: the piece goes and balls appear in its
// place. A fused piece stands for an entry of the ball sequence: used up (detonated, or off the
// field), it makes the spawner go on. A piece detonates at most once. Main thread.
#include "Game/Gameplay/GameRoutine.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
struct Collider;
}

struct BallBoundsBox;
struct BallSpawner;
struct BonusPrize;
struct ExplosiveFuseZone;
struct PieceBreaker;
struct PrefabSet;
struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
struct Collision;
struct ParticleSystem;
}

// The impact strength of a contact: with n the first contact's normal, r the relative velocity
// and m the other body's mass, |r.x m n.x| + |r.y m n.y| + |r.z m n.z|. IndexOutOfRangeException
// for a collision without contacts.
float ImpactStrength(ZelkoEngine::Collision* collision);

struct ExplosiveBall : ZelkoEngine::MonoBehaviour
{
    int32_t kind; // 0 made at a point, 1 made at the spawn point with a fuse
    ExplosiveFuseZone* fuseZone;
    int32_t breakImpact;
    SoundEffects* sounds;
    PieceBreaker* owner;
    BallSpawner* spawner;
    ZelkoEngine::Vector3 anchor;
    ZelkoEngine::Vector3 startPosition;
    ZelkoEngine::Vector3 fullScale;
    float fuseHeightOffset;
    int32_t spawnCount;
    float liftMin, liftMax;
    float spinMin, spinMax;
    float fullVolumeSpin;
    PrefabSet* prefabSet;
    bool lit;
    int32_t mark;
    SceneRegistry* registry;
    // The field's bounds (the balls' own box); none: the field ends 50 below the origin.
    BallBoundsBox* boundsBox;

    void Ctor();
    void Start();
    void Update() { FrameStep(); }
    void FrameStep();
    void OnCollisionEnter(ZelkoEngine::Collision* collision);
    void SetOwner(PieceBreaker* breaker) { owner = breaker; }
    void SetKind(int32_t value) { kind = value; }
    int32_t GetKind() { return kind; }
    void Ignite();
    bool IsLit() { return lit; }
    void SetMark(int32_t value) { mark = value; }
    int32_t GetMark() { return mark; }
    void SetSpawnCount(int32_t value) { spawnCount = value; }
    int32_t GetSpawnCount() { return spawnCount; }
    void SetSpawnCountAndDetonate(int32_t count);
    // Virtual: a variant pays out instead. Callers in C++ go through DetonateVirtual.
    void Detonate();
    void DetonateVirtual();
    // A piece of the breaker's that has left the field goes as if used up (see ReportUsed).
    void LeaveField();
    // Tells the spawner that a fused piece (kind 1) is used up: detonated or off the field.
    void ReportUsed();
    void Explode();
    void Kick();
    // An upward force drawn between liftLow and liftHigh and a torque of three draws between
    // spinLow and spinHigh, both in the default force mode.
    void KickWithin(float liftLow, float liftHigh, float spinLow, float spinHigh);

    // ---- what the exploding-ball HUD reads: the number shown (the balls the detonation
    // makes), whether the ball is shown, and its slot mode (0 any free slot, 1 slot 0: the fused
    // piece of the spawn point)
    bool hudHidden;
    int32_t GetHudValue() { return spawnCount; }
    bool IsHudVisible() { return !hudHidden; }
    int32_t GetHudSlotMode() { return kind; }
    ZELKO_MANAGED_CLASS();
};

// A piece whose detonation pays a reward instead of making balls: it blasts its particles, plays
// the blast and lets the reward (the level's bonus prize) pay for its spawn count, and it is
// thrown with ranges of its own when the prize launches it. Its owner is not told and no ball
// appears. The reward, the particles and the sounds are required at the detonation.
struct ExplosiveBallVariant : ExplosiveBall
{
    BonusPrize* reward;
    ZelkoEngine::ParticleSystem* blastParticles;
    float launchLiftMin, launchLiftMax;
    float launchSpinMin, launchSpinMax;

    void Ctor();
    void Detonate();
    void Launch();
    ZELKO_MANAGED_CLASS();
};

struct ExplosiveFuseZone : ZelkoEngine::MonoBehaviour
{
    float fuseTime;
    float fuseLeft;
    ExplosiveBall* ball;
    bool detonated;
    bool armed;

    void Ctor() { fuseTime = 3.0f; }
    void Start() { fuseLeft = fuseTime; }
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerStay(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider* other);
    void SetBall(ExplosiveBall* value) { ball = value; }
    void SetArmed(bool value) { armed = value; }

private:
    // The count of a key object two levels under this zone's piece; -1 when the collider is none.
    int32_t KeyCount(ZelkoEngine::Component* other);

public:
    ZELKO_MANAGED_CLASS();
};

// Rises and falls with its ball; a prop of the ignite tag touching it lights the ball.
struct ExplosiveFollower : ZelkoEngine::MonoBehaviour
{
    ExplosiveBall* ball;
    float followRate;
    float heightOffset;

    void Ctor();
    void Update();
    void SetBall(ExplosiveBall* value) { ball = value; }
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};

// The count a key object hands to the fuse zone it sits in: how many balls the detonation makes.
struct FuseKey : ZelkoEngine::MonoBehaviour
{
    int32_t count;
    ZELKO_MANAGED_CLASS();
};

// Makes the explosive pieces of a level, at its spawn point (a tie-break or a special entry of
// the ball sequence, with a fuse) or at a given point (for props, without one), keeps the list of
// the pieces it made until each is forgotten, and registers every piece with the explosive
// indicator. A fuse ignites its piece and throws it upwards after fuseDelay seconds, unless the
// piece is gone by then. One per level scene, on the registry's breaker object. Main thread.

struct ExplosiveBall;
struct ExplosiveBallHud;
struct MatchController;
struct PrefabPicker;
struct SceneRegistry;

struct PieceBreaker : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* spawnPoint;
    GameObjectList* pieces;
    float fuseDelay;
    float minLift;
    float maxLift;
    float minSpin;
    float maxSpin;
    SceneRegistry* registry;
    PrefabPicker* prefabs;
    MatchController* matchController;
    ExplosiveBallHud* indicator;

    void Ctor();
    void Start();
    void Update() {}
    void SpawnAt(float x, float y, float z);
    ZelkoEngine::GameObject* SpawnRandom();
    ZelkoEngine::GameObject* SpawnSpecial();
    System::Collections::IEnumerator* FuseRoutine(ZelkoEngine::GameObject* piece);
    bool AnyMarked();
    bool Forget(ZelkoEngine::GameObject* piece);
    bool IsMatchRunning();

private:
    ZelkoEngine::GameObject* SpawnFused(ZelkoEngine::GameObject* prefab);
    ZelkoEngine::GameObject* Place(ZelkoEngine::GameObject* prefab, ZelkoEngine::Vector3 position);
    void Adopt(ZelkoEngine::GameObject* piece, int32_t kind);

public:
    ZELKO_MANAGED_CLASS();
};

// The explosive ball of a piece: the component on its first child; raises when there is none.
ExplosiveBall* BallOfPiece(ZelkoEngine::GameObject* piece);
