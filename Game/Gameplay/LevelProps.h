#pragma once
// The small props of a level that the level's play calls, as far as it needs them: LightPulse
// flashes the tie-break light; CollectionReward pays out once every counted pickup is taken;
// TagGroup hands the effect spawner and points counter on to the pickups under it; and
// ActorController, the actor's state as the zones and path followers touch it. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct EffectSpawner;
struct GoalCounter;
struct SceneRegistry;

// Counts its pulses; the light's colour tween waits for the light component.
struct LightPulse : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Color color;
    int32_t pulses;

    void Pulse() { pulses += 1; }
    ZELKO_MANAGED_CLASS();
};

// Marks the first option flag (the reward was shown) when it is not set yet and counts grants.
struct CollectionReward : ZelkoEngine::MonoBehaviour
{
    int32_t grants;

    void Grant();
    ZELKO_MANAGED_CLASS();
};

struct TagGroup : ZelkoEngine::MonoBehaviour
{
    EffectSpawner* effects;
    GoalCounter* points;

    void SetEffects(EffectSpawner* value) { effects = value; }
    void SetPoints(GoalCounter* value) { points = value; }
    // Passes both on to its children by the pickup and pickup-group tags.
    void Scan();
    ZELKO_MANAGED_CLASS();
};

// Gives the pickups among the parent's children (by the pickup tag) the two services, and lets
// the pickup groups among them (by the group tag) scan their own children the same way.
void HandOutPickupServices(ZelkoEngine::Transform* parent, EffectSpawner* effects, GoalCounter* points);

// An actor's side, type and state: 0 idle, 3 the timed state the bumpers give (stateTime
// seconds).
struct ActorController : ZelkoEngine::MonoBehaviour
{
    int32_t side;
    int32_t actorType; // 0 to 6
    int32_t state;
    float stateTimeLeft;
    float timedStateDuration;
    bool blocked;
    int32_t onPath;

    void Ctor() { timedStateDuration = 5.0f; }
    void Update();
    // Ignored unless idle and not blocked.
    void EnterTimedState3();
    void SetOnPath(int32_t value) { onPath = value; }
    int32_t GetActorType() { return actorType; }
    ZELKO_MANAGED_CLASS();
};
