#pragma once
// The behaviours every ball carries beside its rigid body and collider: BallBody keeps the ball's
// kind, its normal or timed state with the time left (each with its light colour and an extra
// material), the boost marker and the marker child, plays its impact sound, and hands the ball back
// to its spawner when it leaves the level's box or sits stuck while the device is shaken (once:
// until the spawner resets it). Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/Balls/BallBoundsBox.h"

namespace ZelkoEngine
{
    struct Collision;
    struct Light;
    struct Material;
    struct Renderer;
}
struct BallSpawner;
struct LevelHud;
struct SceneRegistry;
struct SoundEffects;

struct BallBody : ZelkoEngine::MonoBehaviour
{
    bool boosted;
    float boostTime;
    int32_t kind;
    float boostDuration;
    ZelkoEngine::Renderer* boostRenderer;
    ZelkoEngine::Light* stateLight;
    int32_t state; // 0 normal, 1 to 5 the timed states
    ZelkoEngine::Material* stateMaterial1;
    ZelkoEngine::Material* stateMaterial2;
    ZelkoEngine::Material* stateMaterial3;
    ZelkoEngine::Material* stateMaterial4;
    ZelkoEngine::Material* stateMaterial5;
    bool pendingState;
    int32_t pendingStateId;
    float pendingTimeLeft;
    ZelkoEngine::GameObject* stateObject;
    ZelkoEngine::GameObject* markerObject;
    float stateDuration;
    float stateTimeLeft;
    LevelHud* hud;
    int32_t windowsNeeded;
    int32_t windowsInARow;
    float windowTimeLeft;
    BallSpawner* spawner;
    SoundEffects* sounds;
    SceneRegistry* registry;
    BallBoundsBox* boundsBox;
    float impactDivisor;
    ZelkoEngine::Vector3 previousPosition;
    ZelkoEngine::Vector3 samplePosition;
    float sampleDistance;
    float scoreSum;
    float windowAverage;
    int32_t sampleCount;
    ZelkoEngine::Vector2 tiltXY;
    // Set by the first respawn request; a ball is handed back once (ResetState clears it).
    bool respawnRequested;

    void Ctor();
    void Start();
    void Update();
    void FixedUpdate();
    void OnCollisionEnter(ZelkoEngine::Collision* collision);

    void SetSpawner(BallSpawner* owner);
    void ResetState();
    void SetNormalState();
    void SetState1() { EnterTimedState(1); }
    void SetState2() { EnterTimedState(2); }
    void SetState3() { EnterTimedState(3); }
    void SetState4() { EnterTimedState(4); }
    void SetState5() { EnterTimedState(5); }
    void SetPendingState(int32_t id, float timeLeft);
    int32_t GetState() { return state; }
    float GetStateTimeLeft() { return stateTimeLeft; }
    int32_t GetKind() { return kind; }
    bool IsBoosted() { return boosted; }
    BallSpawner* GetSpawner() { return spawner; }
    void RestartStateTimer() { stateTimeLeft = stateDuration; }
    void ShowBoost();
    void HideBoost();
    void ShowMarker();
    void HideMarker();
    void ClearMeter();
    void RequestRespawn();
    void RemoveSelf();
    void Replace(bool keepState, ZelkoEngine::Vector3 position, ZelkoEngine::Quaternion rotation);

private:
    void EnterTimedState(int32_t id);
    // The ball's main renderer gets its first material and, for a timed state, the extra one.
    void ShowMaterials(ZelkoEngine::Material* extra);
    void SetLight(ZelkoEngine::Color colour, float intensity, float range);
    bool IsFirstBall();
    bool HasSpawner();

public:
    ZELKO_MANAGED_CLASS();
};
