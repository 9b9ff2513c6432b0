#pragma once
// The small props of a level: CollectionReward pays out
// once every counted pickup is taken; CollectibleGroup hands the effect spawner and points
// counter on to the pickups under it. And the level props designers place: KillZone removes pickups and debris,
// CollectibleSpawner drops weighted random pickups between two guards, ChildRevealer shows its
// children on demand, BallResetZone puts a ball back at the centre, CollisionIgnorer and
// ImpactSound, the empty MarkerBehaviour, and ProfileBadge, the player's figure and profile
// lines. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct EffectSpawner;
struct GoalCounter;
struct SceneRegistry;
namespace ZelkoEngine
{
struct AudioClip;
struct Collider;
struct Collision;
}

// Marks the first option flag (the reward was shown) when it is not set yet and counts grants.
struct CollectionReward : ZelkoEngine::MonoBehaviour
{
    int32_t grants;

    void Grant();
    ZELKO_MANAGED_CLASS();
};

struct CollectibleGroup : ZelkoEngine::MonoBehaviour
{
    EffectSpawner* effects;
    GoalCounter* counter;

    void SetEffects(EffectSpawner* value) { effects = value; }
    void SetCounter(GoalCounter* value) { counter = value; }
    // Passes both on to its children by the pickup and pickup-group tags, groups recursively.
    void Distribute();
    ZELKO_MANAGED_CLASS();
};

// Gives the pickups among the parent's children (by the pickup tag) the two services, and lets
// the pickup groups among them (by the group tag) scan their own children the same way.
void HandOutPickupServices(ZelkoEngine::Transform* parent, EffectSpawner* effects, GoalCounter* points);

// Destroys the pickups and the debris that enter it.
struct KillZone : ZelkoEngine::MonoBehaviour
{
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};

struct SpawnEntry : ManagedObject
{
    ZelkoEngine::GameObject* prefab;
    float weight;
    ZELKO_MANAGED_CLASS();
};

// The entry a draw r in [0, 1) picks: the first whose running weight sum passes r; -1 when r is
// not below the total.
int32_t PickSpawnEntry(ManagedArrayOf<SpawnEntry*>* entries, float r);

struct TagScanner;

struct CollectibleSpawner : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<SpawnEntry*>* entries;
    float interval;
    float firstDelay;
    ZelkoEngine::GameObject* guardA;
    ZelkoEngine::GameObject* guardB;
    float timer;
    bool started;
    TagScanner* root;
    SceneRegistry* registry;

    void Ctor();
    void Start();
    // The first spawn firstDelay seconds after start (with the guards' start clip), then one
    // every interval.
    void Update();
    ZELKO_MANAGED_CLASS();
};

struct ChildRevealer : ZelkoEngine::MonoBehaviour
{
    float targetY;
    float time;
    int32_t easing;

    void Ctor() { easing = 21; }
    void Start();
    // Shows the children and moves this object to targetY in time seconds.
    void Reveal();
    ZELKO_MANAGED_CLASS();
};

// Puts a ball that enters at (0, 0.5, 0), keeping its velocity.
struct BallResetZone : ZelkoEngine::MonoBehaviour
{
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};

struct CollisionIgnorer : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::Collider*>* colliders;

    void Start();
    ZELKO_MANAGED_CLASS();
};

// Plays its clip once when a ball hits it, unless muted.
struct ImpactSound : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::AudioClip* clip;
    bool muted;

    void OnCollisionEnter(ZelkoEngine::Collision* collision);
    ZELKO_MANAGED_CLASS();
};

struct MarkerBehaviour : ZelkoEngine::MonoBehaviour
{
    ZELKO_MANAGED_CLASS();
};

struct ProgressFacade;
struct ProfileDisplay;

// Stands the player's figure (prefab B when the settings choose the second variant) at its place
// and fills the profile display with three lines: the settings' popup text, the levels won, and
// the unlocked count against the fixed total.
struct ProfileBadge : ZelkoEngine::MonoBehaviour
{
    static constexpr int32_t kUnlockTotal = 36;

    ZelkoEngine::GameObject* prefabA;
    ZelkoEngine::GameObject* prefabB;
    ProfileDisplay* display;
    SceneRegistry* registry;
    ProgressFacade* progress;

    void Start();
    ZELKO_MANAGED_CLASS();
};

// ---- the bonus prize at a level's end: the leaving screens reveal it (outcome 1 for a lost
// level, 0 for a won one); the prize plays a sound, shows its object, turns the camera to its
// breaker (an exploding ball that pays out instead of making balls) and, 2 s later, readies,
// lights and throws the breaker. When the breaker detonates at the prize target it is awarded its
// count: count times the hint builder's reward for the outcome is credited, and the notify object
// is told. The look-ups of Start may find nothing; what Reveal and Award then need raises
// NullReferenceException there.
struct CameraRig;
struct ExplosiveBallVariant;
struct HintBuilder;
struct SoundEffects;

struct BonusPrize : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* prizeObject;
    ExplosiveBallVariant* breaker;
    ZelkoEngine::GameObject* notifyObject;
    SceneRegistry* registry;
    HintBuilder* points;
    SoundEffects* sounds;
    int32_t outcome; // 0 won, 1 lost
    CameraRig* cameraRig;
    bool revealed;

    void Start();
    void Update() {}
    void Reveal(int32_t revealedOutcome);
    void Award(int32_t count);
    int32_t GetOutcome() { return outcome; }
    ZELKO_MANAGED_CLASS();
};
