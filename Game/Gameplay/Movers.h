#pragma once
// Scene behaviours that move level objects through the tweening kit: SwingMover swings its object
// between two angles, RailMover slides a mover along the points of a rail (its stops evenly
// spaced), AxisMover moves a target on one axis between two values, Sinker sinks its object
// while armed, and PathFollower sends actors along named paths (timed from the path's length and
// the actor type's walking speed when no time is given); TextureScroller scrolls a texture of its
// renderer and QueuedAnimationPlayer queues a clip on its legacy animation. Each is configured in
// the scene and driven by the engine's messages or by messages sent by name. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SwingMover : ZelkoEngine::MonoBehaviour
{
    float swingAmount;

    void Ctor() { swingAmount = 40.0f; }
    void SwingNegative();
    void SwingPositive();
    void SwingCenter();
    ZELKO_MANAGED_CLASS();
};

// Queues its clip after the clips that play, when told to by message or animation event.
struct QueuedAnimationPlayer : ZelkoEngine::MonoBehaviour
{
    ManagedString* clipName;

    // NullReferenceException without an Animation on the object.
    void Play();
    ZELKO_MANAGED_CLASS();
};

// Moves one texture of one of its renderer's materials by scrollSpeed per second of game time.
// The offset keeps growing while the renderer is disabled and is handed on once it is enabled
// again. NullReferenceException without a renderer, IndexOutOfRangeException when materialIndex
// is beyond the renderer's materials.
struct TextureScroller : ZelkoEngine::MonoBehaviour
{
    int32_t materialIndex;
    ZelkoEngine::Vector2 scrollSpeed;
    ManagedString* textureProperty;
    ZelkoEngine::Vector2 textureOffset;

    void Ctor();
    void Update();
    ZELKO_MANAGED_CLASS();
};

struct RailMover : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* pathRoot;
    ManagedString* tweenName;
    ZelkoEngine::GameObject* mover;
    float slideTime;
    int32_t easeKind;
    int32_t loopKind;
    ManagedArrayOf<float>* stopTimes;
    ManagedArrayOf<ZelkoEngine::Transform*>* railPoints;
    float percent;
    float step;

    void Ctor();
    // The rail points from the children named "<anything>-<n>" (point n); the stops are
    // 1 / (points - 1) apart, and 0 with fewer than two points.
    void Start();
    void Update();
    void SlideTo(float fraction);
    void SetPercent(float value) { percent = value; }
    void GoToStop(int32_t stop);
    ZELKO_MANAGED_CLASS();
};

struct AxisMover : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* target;
    float valueB;
    float valueA;
    float moveTime;

    void MoveToA() { MoveTo(valueA); }
    void MoveToB() { MoveTo(valueB); }

private:
    void MoveTo(float value);

public:
    ZELKO_MANAGED_CLASS();
};

struct Sinker : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Vector3 startPosition;
    bool armed;

    void Start();
    void Update();
    void Arm() { armed = true; }
    void ResetPosition();
    ZELKO_MANAGED_CLASS();
};

struct PathEntry : ManagedObject
{
    ManagedString* pathName;
    float time; // 0: worked out from the path and the walking speed
    int32_t loopKind;
    int32_t easeKind;
    bool flag;
    ZelkoEngine::GameObject* mover;
    ZelkoEngine::GameObject* completionTarget;
    ZELKO_MANAGED_CLASS();
};

struct PathFollower : ZelkoEngine::MonoBehaviour
{
    float extraTimeA;
    float extraTimeB;
    ManagedArrayOf<PathEntry*>* pathsA;
    ManagedArrayOf<PathEntry*>* pathsB;

    void Start();
    void StartPath(PathEntry* entry, float extra);
    ZELKO_MANAGED_CLASS();
};
