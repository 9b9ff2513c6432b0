#pragma once
// The tweening kit of the game's scripts: a static facade that starts timed moves, turns, looks,
// scales, punches, volume and colour fades and value tweens on game objects, advanced once per
// frame in scaled game time by one hidden driver behaviour (time scale 0 freezes them all). Callers
// pass an argument table (TweenArgs: keys of TweenKeys.inc, compared without case; integer, double
// and enumeration values read as floats). Completion and update methods are sent by name without
// requiring a receiver. The kit never raises: tweens of destroyed objects are dropped silently,
// unusable arguments are ignored. Main thread only.
#include <initializer_list>
#include <type_traits>
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenSupport.h"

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
