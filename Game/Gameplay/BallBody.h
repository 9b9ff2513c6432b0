#pragma once
// The behaviours every ball carries beside its rigid body and collider: BallBody keeps the
// ball's kind, its normal or timed state with the time left, the boost and marker shows, and
// hands the ball back to its spawner when it leaves the level's box or sits stuck while the
// device is shaken; TiltRoller turns the device tilt into a force each frame. The light and
// material looks of the states wait for the light and material components. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct BallSpawner;
struct LevelHud;
struct SceneRegistry;
struct SoundEffects;

// The level's box for balls, on the registry's ball-bounds object.
struct BallBoundsBox : ZelkoEngine::MonoBehaviour
{
    float maxX, minX, maxY, minY, maxZ, minZ;
    ZELKO_MANAGED_CLASS();
};

struct BallBody : ZelkoEngine::MonoBehaviour
{
    bool boosted;
    float boostTime;
    int32_t kind;
    float boostDuration;
    int32_t state; // 0 normal, 1 to 5 the timed states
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
    ZelkoEngine::Vector3 previousPosition;
    ZelkoEngine::Vector3 samplePosition;
    float sampleDistance;
    float scoreSum;
    float windowAverage;
    int32_t sampleCount;
    ZelkoEngine::Vector2 tiltXY;

    void Ctor();
    void Start();
    void Update();
    void FixedUpdate();

    void SetSpawner(BallSpawner* owner);
    void ResetState();
    void SetNormalState();
    void SetState1() { EnterTimedState(1, 0); }
    void SetState2() { EnterTimedState(2, 1); }
    void SetState3() { EnterTimedState(3, 2); }
    void SetState4() { EnterTimedState(4, 3); }
    void SetState5() { EnterTimedState(5, 4); }
    void SetPendingState(int32_t id, float timeLeft);
    int32_t GetState() { return state; }
    float GetStateTimeLeft() { return stateTimeLeft; }
    int32_t GetKind() { return kind; }
    bool IsBoosted() { return boosted; }
    BallSpawner* GetSpawner() { return spawner; }
    void RestartStateTimer() { stateTimeLeft = stateDuration; }
    void ShowBoost();
    void HideBoost() { boosted = false; }
    void ShowMarker();
    void HideMarker();
    void ClearMeter();
    void RequestRespawn();
    void RemoveSelf();
    void Replace(bool keepState, ZelkoEngine::Vector3 position, ZelkoEngine::Quaternion rotation);

private:
    void EnterTimedState(int32_t id, int32_t icon);
    bool IsFirstBall();
    bool HasSpawner();

public:
    ZELKO_MANAGED_CLASS();
};

struct TiltRoller : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Vector3 tilt;
    float baseFactor;
    float circumference;
    ZelkoEngine::Vector3 lastPosition;
    float factor;

    void Ctor() { baseFactor = 1000.0f; }
    void Start();
    void Update();
    void RollVisual();
    void SetFactor(float value) { factor = value; }
    ZELKO_MANAGED_CLASS();
};
