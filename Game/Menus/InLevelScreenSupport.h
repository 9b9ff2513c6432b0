#pragma once
// What the in-level screens share: the inline per-device-class sets (four skins, four sets of
// descriptors and the set in use; a screen with three skins uses its third for class 3 too),
// the descriptor slots raising as an array index does, the copy of chosen slots into the sets of
// classes 0-2, numbers as texts in the game's number format, and the scene names the screens
// rebuild from the world and level numbers. Main thread.
#include <initializer_list>
#include "Game/Menus/MenuScreenParts.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine { struct GUISkin; struct GUIStyle; struct Texture; }
struct GuiRectSpec;

namespace InLevelScreens
{
using Layout = ManagedArrayOf<GuiRectSpec*>;

// A set of that many empty slots, for a screen's descriptors in use.
Layout* NewLayout(int32_t slots);
// The slot's descriptor; a missing set raises NullReferenceException, a slot past it
// IndexOutOfRangeException.
using MenuScreenParts::SlotOf;
// Makes the device class's skin the GUI skin and its set's descriptors the ones in use.
void ApplyInlineSet(ZelkoEngine::GUISkin* const (&skins)[4], Layout* const (&layouts)[4], Layout* inUse);
// Makes the descriptors in use of the slots given those of the sets of classes 0, 1 and 2.
void CopyToClasses(Layout* const (&layouts)[4], Layout* inUse, std::initializer_list<int32_t> slots);

// The number in the game's number format for numbers in texts and scene names.
ManagedString* NumberText(int32_t value);
// Scene-name entry 2, the separator and the world: the world's menu scene.
ManagedString* WorldMenuSceneName(int32_t world);
// The level-scene prefix, the separator, the world, the separator and the level.
ManagedString* LevelSceneName(int32_t world, int32_t level);
ManagedString* EmptyText();

// The button that takes the touches on a panel, under the buttons drawn on it. It is drawn
// first; but a button asked first for a press keeps it, so for input it is asked after the
// panel's content (call with before = true ahead of the content, with false after it).
void PanelBackdrop(const ZelkoEngine::Rect& panel, ZelkoEngine::GUIStyle* style, bool before);
// A button with the empty caption at the button slot's rectangle inside the parent, with the
// texture in a group at it, at the icon slot's rectangle (scale mode 2).
bool IconButton(Layout* inUse, int32_t button, int32_t icon, const ZelkoEngine::Rect& parent, ZelkoEngine::Texture* texture);
}

