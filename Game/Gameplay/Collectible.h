#pragma once
// The pickups and small props that dress a level: Collectible is knocked away for points by a
// hard or lit hit (and may leave an explosive piece or a drop behind); ImpactSoundProp sounds on
// a ball's hit; ShrinkOnContact shrinks away when a lit ball touches it; OnOffCycler switches a
// device on and off with its spinners; LevelValueList is a per-level list of numbers;
// ActorTypeTable holds the per-actor-type constants. Balls are told by their tag in trigger
// messages and by their name in collision messages. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct EffectSpawner;
struct GoalCounter;
struct PieceBreaker;
struct SceneDecorations;
struct SceneRegistry;
struct SoundEffects;
struct TagScanner;
namespace ZelkoEngine
{
struct AudioClip;
struct Collision;
}

struct Collectible : ZelkoEngine::MonoBehaviour
{
    bool spawnsExplosive;
    int32_t impactThreshold;
    int32_t bigEffectThreshold;
    EffectSpawner* effects;
    GoalCounter* points;
    SoundEffects* sounds;
    PieceBreaker* breaker;
    TagScanner* scanner;
    SceneDecorations* decorations;
    ZelkoEngine::GameObject* linked;
    SceneRegistry* registry;

    void Ctor();
    void Start();
    void Update();
    void OnCollisionEnter(ZelkoEngine::Collision* collision);
    void Collect(float impact);
    void SetEffectSpawner(EffectSpawner* value) { effects = value; }
    void SetGoalCounter(GoalCounter* value) { points = value; }
    void SetLinked(ZelkoEngine::GameObject* value) { linked = value; }
    ZELKO_MANAGED_CLASS();
};

struct ImpactSoundProp : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::AudioClip* hitClip;

    void Update();
    void OnCollisionEnter(ZelkoEngine::Collision* collision);
    ZELKO_MANAGED_CLASS();
};

struct ShrinkOnContact : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::GameObject*>* ignoreList;

    void Start();
    void OnCollisionEnter(ZelkoEngine::Collision* collision);
    void ShrinkAway();
    void DestroySelf();
    ZELKO_MANAGED_CLASS();
};

// Spins its object with a looping whole-turn tween while asked to.
struct TweenSpinner : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Vector3 amount;
    bool spinning;

    void StartSpin();
    void StopSpin();
    ZELKO_MANAGED_CLASS();
};

struct OnOffCycler : ZelkoEngine::MonoBehaviour
{
    float onTime;
    float offTime;
    float timer;
    bool isOn;
    ZelkoEngine::GameObject* device;
    TweenSpinner* spinnerA;
    TweenSpinner* spinnerB;
    ManagedArrayOf<ZelkoEngine::GameObject*>* extras;
    SoundEffects* sounds;
    SceneRegistry* registry;

    void Ctor();
    void Start();
    void Update();

private:
    void SwitchOff();
    void SwitchOn();

public:
    ZELKO_MANAGED_CLASS();
};

struct LevelValueList : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<int32_t>* values;
    // Level n from 1; IndexOutOfRangeException outside the list.
    int32_t GetValue(int32_t level);
    ZELKO_MANAGED_CLASS();
};

struct EmptyBehaviour : ZelkoEngine::MonoBehaviour
{
    void Start() {}
    void Update() {}
    ZELKO_MANAGED_CLASS();
};

// Seven values per table, one per actor type; IndexOutOfRangeException outside 0 to 6.
struct ActorTypeTable : ManagedObject
{
    static float GetHitForce(int32_t type);
    static float GetWalkSpeed(int32_t type);
    static float GetAimSpread(int32_t type);
    ZELKO_MANAGED_CLASS();
};
