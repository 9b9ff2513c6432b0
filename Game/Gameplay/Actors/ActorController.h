#pragma once
// One actor of a level: a figure of side A (0) or side B that stands on a turning base (its
// parent), idles or walks, reacts to the special states of the balls that reach it (thrown up
// and down by a tween chain, slowed, stunned, given a raised or lowered hit mode), takes an
// alert stance in which it may push props, and celebrates its side's deciding goal. Its hit
// resolver (a child trigger) reads its side, state, types, mode and rotations. Reactions and the
// celebration start only from the idle state. Main thread: engine messages, tween callbacks by
// name and calls of the zones, path movers and the match.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
struct AudioClip;
struct Collision;
}
struct SceneRegistry;
struct SoundEffects;

struct ActorController : ZelkoEngine::MonoBehaviour
{
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kThrown = 1;
    static constexpr int32_t kSlowed = 2;
    static constexpr int32_t kStunned = 3;
    static constexpr int32_t kCelebrating = 4;

    int32_t side;
    int32_t outfitVariant;
    int32_t walkMode; // 0 never walks, 1 walks keeping its aim, other values walk facing their way
    int32_t actorType;
    int32_t walkType;
    int32_t aimType;
    bool aimsAtTarget;
    ZelkoEngine::Object* target;
    ZelkoEngine::GameObject* state2Effect;
    ZelkoEngine::GameObject* state3Effect;
    ZelkoEngine::GameObject* modeEffect;
    bool givesState2;
    bool givesState3;
    bool immuneState1;
    bool givesState1;
    ZelkoEngine::Quaternion aimRotation;
    float startHeight;
    int32_t state;
    float state3Duration;
    float state2Duration;
    float celebrationDuration;
    float timer;
    bool alert;
    bool followTarget;
    ZelkoEngine::Vector3 walkGoal;
    ZelkoEngine::GameObject* followObject;
    ZelkoEngine::Vector3 startPosition;
    bool atHome;
    SoundEffects* sounds;
    SceneRegistry* registry;
    bool onPath;
    bool canPushProps;
    int32_t mode; // 0 none, 1 and 2 raise the hit force, 3 and 4 lower it

    void Ctor();
    void Start();
    void Update();
    void OnCollisionEnter(ZelkoEngine::Collision* collision);

    void OnBallState1();
    void OnBallState2();
    void OnBallState3();
    void OnBallState4();
    void OnBallState5();
    void Celebrate();
    void EnterAlert();
    void LeaveAlert();
    void ReturnHome();
    void LaunchFall();
    void LaunchRecover();
    void EndTimedState();

    int32_t GetSide() { return side; }
    int32_t GetState() { return state; }
    int32_t GetMode() { return mode; }
    ZelkoEngine::Quaternion GetAimRotation() { return aimRotation; }
    ZelkoEngine::Quaternion GetBaseRotation();
    int32_t GetActorType() { return actorType; }
    int32_t GetWalkType() { return walkType; }
    int32_t GetAimType() { return aimType; }
    bool CanPushProps() { return canPushProps; }
    void SetFollowTarget(bool value) { followTarget = value; }
    void SetFollowObject(ZelkoEngine::GameObject* value) { followObject = value; }
    void SetAtHome(bool value) { atHome = value; }
    void SetOnPath(bool value) { onPath = value; }
    void SetAimType(int32_t value);
    void SetTarget(ZelkoEngine::Object* value) { target = value; }
    void SetActorType(int32_t value) { actorType = value; }
    void SetWalkType(int32_t value) { walkType = value; }

private:
    ZelkoEngine::Transform* Base();
    ZelkoEngine::GameObject* PathMover();
    // Pauses the path the actor is moved along, stops the base's own tweens and turns it back to
    // its aim: the common start of the slowed and stunned reactions.
    void Hold();
    void PlayOwnClip(ZelkoEngine::AudioClip* clip);
    void StopOwnSound();
    void PlayClip(const char* clip);
    void QueueClips(const char* first, const char* second);
    void StopAnimation();
    void ShowModeEffect(float speed, ZelkoEngine::Color colour, float size);
    void WalkToward(ZelkoEngine::Vector3 goal, bool keepAim);

public:
    ZELKO_MANAGED_CLASS();
};
