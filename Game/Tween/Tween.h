#pragma once
// The tweening kit of the game's scripts: a static facade that starts timed moves, turns, looks,
// scales, punches, volume and colour fades and value tweens on game objects, advanced once per
// frame in scaled game time by one hidden driver behaviour (time scale 0 freezes them all).
// Callers pass an argument table (TweenArgs: keys of TweenKeys.inc, compared without case;
// integer, double and enumeration values read as floats). Completion and update methods are sent
// by name without requiring a receiver. The kit never raises: tweens of destroyed objects are
// dropped silently, unusable arguments are ignored. Main thread only.
#include <initializer_list>
#include <type_traits>
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

using TweenArgs = System::Collections::Generic::StringObjectDictionary;

// One entry of an argument table as the game's C++ scripts write it: a key and a boxed value.
struct TweenArgument
{
    const char* key;
    ManagedObject* value;

    TweenArgument(const char* k, float v);
    TweenArgument(const char* k, double v);
    TweenArgument(const char* k, int32_t v);
    TweenArgument(const char* k, bool v);
    TweenArgument(const char* k, const char* text);
    TweenArgument(const char* k, ZelkoEngine::Vector3 v);
    TweenArgument(const char* k, ZelkoEngine::Color v);
    template<class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
    TweenArgument(const char* k, E v) : key(k), value(BoxManagedValue(ManagedClassOf<E>::Get(), &v)) {}
    template<class T, std::enable_if_t<std::is_base_of_v<ManagedObject, T>, int> = 0>
    TweenArgument(const char* k, T* object) : key(k), value(object) {}
};

enum class TweenKind : int32_t
{
    Move,
    MovePath,
    Rotate,
    Look,
    Scale,
    Punch,
    Audio,
    Color,
    Value
};

// One running tween: the target, what it changes, its timing and its callbacks. Values are taken
// from the target when the delay has passed.
struct TweenRecord : ManagedObject
{
    ZelkoEngine::GameObject* m_Target;
    ZelkoEngine::Transform* m_Transform;
    ManagedString* m_Name;
    ManagedString* m_OnComplete;
    ZelkoEngine::GameObject* m_OnCompleteTarget;
    ManagedString* m_OnUpdate;
    ZelkoEngine::GameObject* m_OnUpdateTarget;
    ManagedArray* m_Path;               // Vector3 elements
    ZelkoEngine::Transform* m_LookTransform;
    ZelkoEngine::Component* m_Component; // the audio source, light or GUI texture of the target
    ManagedArray* m_Materials;           // the renderer materials a colour tween changes
    int32_t m_Kind;
    int32_t m_Easing;
    int32_t m_Loop;
    float m_Time;
    float m_DelayLeft;
    float m_Elapsed;
    ZelkoEngine::Vector3 m_From;
    ZelkoEngine::Vector3 m_To;
    ZelkoEngine::Vector3 m_LookPoint;
    ZelkoEngine::Color m_FromColor;
    ZelkoEngine::Color m_ToColor;
    float m_FromValue;
    float m_ToValue;
    int32_t m_Axes;     // bit 0 x, 1 y, 2 z: the axes a move, turn or scale changes
    bool m_Local;
    bool m_Orient;
    bool m_FromCurrent;
    bool m_HasLook;
    bool m_RelativeTurn; // a turn by whole turns: no shortest-way wrapping
    bool m_Started;
    bool m_Paused;
    bool m_Reverse;
    bool m_Stopped;
    ZELKO_MANAGED_CLASS();
};

struct Tween : ManagedObject
{
    static constexpr float kDefaultTime = 1.0f;

    // ---- argument tables
    static TweenArgs* Hash(std::initializer_list<TweenArgument> entries);

    // ---- starting tweens
    // To "position", or to the "x", "y", "z" values given (world space, or the parent's with
    // "local"); along "path" when it is given (points, or transforms whose positions are taken).
    static void MoveTo(ZelkoEngine::GameObject* target, TweenArgs* args);
    // One step of a per-frame move toward "position" or the axis values: the object covers the
    // frame's share (delta time / "time") of the remaining distance. Call it every frame.
    static void MoveUpdate(ZelkoEngine::GameObject* target, TweenArgs* args);
    // To the Euler degrees of "rotation" or the axis values, the shortest way round each axis.
    static void RotateTo(ZelkoEngine::GameObject* target, TweenArgs* args);
    // By "amount" (or "x", "y", "z") whole turns: 1 is 360 degrees.
    static void RotateBy(ZelkoEngine::GameObject* target, TweenArgs* args);
    // Turns to face "looktarget" over the time.
    static void LookTo(ZelkoEngine::GameObject* target, TweenArgs* args);
    static void ScaleTo(ZelkoEngine::GameObject* target, TweenArgs* args);
    // Adds "amount" (or "x", "y", "z") to the local scale.
    static void ScaleAdd(ZelkoEngine::GameObject* target, TweenArgs* args);
    // A rotation jolt of "amount" (or "x", "y", "z") degrees that swings back and dies out.
    static void PunchRotation(ZelkoEngine::GameObject* target, TweenArgs* args);
    // The volume of the object's audio source to "volume".
    static void AudioTo(ZelkoEngine::GameObject* target, TweenArgs* args);
    // The colour of the object's light, GUI texture, GUI text's material or renderer materials
    // (the first of these it has) to "color"; the materials all start from the first one's.
    static void ColorTo(ZelkoEngine::GameObject* target, TweenArgs* args);
    // From "from" to "to", sending "onupdate" with the current value at every step.
    static void ValueTo(ZelkoEngine::GameObject* target, TweenArgs* args);

    // ---- controlling tweens
    static void Stop(ZelkoEngine::GameObject* target);
    static void Stop();
    static void StopByName(ManagedString* name);
    static void Pause(ZelkoEngine::GameObject* target);
    static void Resume(ZelkoEngine::GameObject* target);
    static int32_t Count(ZelkoEngine::GameObject* target);
    // Moves every running tween on by the seconds given; the driver calls it with the frame's
    // scaled delta time.
    static void Advance(float seconds);

    // ---- paths
    // The nodes of the enabled path component registered under the name (compared lower-cased);
    // null, with the path-not-found error logged, when there is none.
    static ManagedArray* GetPath(ManagedString* name);
    // Puts the object at the point of the path (points, or transforms) at the fraction.
    static void PutOnPath(ZelkoEngine::GameObject* target, ManagedArray* path, float fraction);
    static ZelkoEngine::Vector3 PointOnPath(ManagedArray* path, float fraction);

    // ---- the screen fade
    // The full-screen black overlay (a GUI texture, clear at first), made once; later calls
    // answer the same one. Null, with the failure logged, when it cannot be made.
    static ZelkoEngine::GameObject* CameraFadeAdd();
    // Fades the overlay to "amount" (1 opaque) over the time; logs and does nothing without one.
    static void CameraFadeTo(TweenArgs* args);

    static ManagedArray* s_Records; // TweenRecord elements, s_RecordCount in use
    static int32_t s_RecordCount;
    static ZelkoEngine::MonoBehaviour* s_Driver;
    static ZelkoEngine::GameObject* s_FadeOverlay;
    static System::Collections::Generic::StringObjectDictionary* s_Paths;
    ZELKO_MANAGED_CLASS();
};

// The hidden behaviour that advances the kit once per frame; made on the first tween and kept
// across scene loads.
struct TweenDriver : ZelkoEngine::MonoBehaviour
{
    void Update();
    ZELKO_MANAGED_CLASS();
};

// A named path of points for the kit: registered under its lower-cased name while enabled.
struct TweenPath : ZelkoEngine::MonoBehaviour
{
    ManagedString* pathName;
    ManagedArrayOf<ZelkoEngine::Vector3>* nodes;
    void OnEnable();
    void OnDisable();
    ZELKO_MANAGED_CLASS();
};
