#pragma once
// What the GUI's controls share: the current event and skin (a null-reference exception when
// there is none), a style that must not be null, and the controls' point-in-rectangle rule (the
// left and top edges inside, the right and bottom ones outside). Main thread only.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Event;
    struct GUISkin;
    struct GUIStyle;

    namespace GUIControlSupport
    {
        Event& CurrentEvent();
        GUIStyle& NonNull(GUIStyle* style);
        GUISkin& Skin();
        bool Contains(const Rect& r, const Vector2& p);
    }
}
