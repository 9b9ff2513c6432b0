#pragma once
#include <initializer_list>
#include <type_traits>
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Tween/TweenSupport.h"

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
