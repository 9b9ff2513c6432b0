#pragma once
// The screens' layout descriptors and the rule that turns one into a rectangle inside a parent: a
// size in pixels or as a fraction of the parent, shrunk by the margins, placed by an anchor point
// of the parent and a pivot point of its own, moved by the left and top margins and the offset. The
// result is relative to the parent's origin (screens draw children inside a group begun at the
// parent), so the parent's x and y never enter it. Descriptors are shared references: a screen's
// descriptors in use are the very objects of its device-class set. A missing margins, pivot or
// anchor reference raises NullReferenceException. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct GUIStyle;
}

// The custom styles every skin of the game lists, in the skins' order (Assets/Content/Skins).
enum class SkinStyle : int32_t
{
    Backdrop = 0,
    Panel = 1,
    Value = 2,
    Message = 3,
    Cost = 4,
    Score = 5,
    HudButton = 6,
    Notice = 7,
    Small = 8,
    Status = 9,
    DisabledButton = 10,
    Title = 11,
    CardTitle = 12,
    Caption = 13,
    NewRecord = 14,
    Choice = 15,
    MenuEntry = 16,
    MenuHighlight = 17,
    Name = 18,
};

// Custom style i of the current GUI skin; an index past the skin's list raises
// IndexOutOfRangeException, no skin or list NullReferenceException.
ZelkoEngine::GUIStyle* CustomStyleOf(int32_t index);
inline ZelkoEngine::GUIStyle* CustomStyleOf(SkinStyle style) { return CustomStyleOf(static_cast<int32_t>(style)); }
