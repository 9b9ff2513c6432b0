#pragma once
// A behaviour of the process tests: every frame it logs what the scripts see of the touches and
// the acceleration, one line a frame. A managed class of the game's scripts assembly; main
// thread only.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct InputProbe : ZelkoEngine::MonoBehaviour
{
    void Update();
    ZELKO_MANAGED_CLASS();
};

namespace ZelkoEngine
{
struct TouchScreenKeyboard;
}

// A behaviour of the process tests: opens the on-screen keyboard (empty, limit 5) in its first
// update and logs "KeyboardProbe <frame>: <status> <text>" every frame.
struct KeyboardProbe : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::TouchScreenKeyboard* m_Keyboard;
    void Update();
    ZELKO_MANAGED_CLASS();
};

// A behaviour of the process tests: logs "MouseDownProbe <frame>: <message>" for each mouse
// message its game object's collider receives through the cameras' mouse dispatch.
struct MouseDownProbe : ZelkoEngine::MonoBehaviour
{
    void OnMouseDown();
    void OnMouseUpAsButton();
    ZELKO_MANAGED_CLASS();
};
