#pragma once
// The explosive ball on a piece's first child: ignited by a hard hit of a boosted ball or an
// actor, detonated by its fuse zone, after which balls appear in its place. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"

struct BallBoundsBox;
struct BallSpawner;
struct PrefabSet;
struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
    struct Collision;
}
struct SceneRegistry;
struct ExplosiveFuseZone;
struct PieceBreaker;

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
