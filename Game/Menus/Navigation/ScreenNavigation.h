#pragma once
// What the game's screens share: the layout step (the device class's skin and descriptors made
// current), the scene names the buttons build and the descriptor slot lookup. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "Game/Services/ScriptSupport.h"
#include <initializer_list>

enum class SkinStyle : int32_t;
enum class TextField : int32_t;

namespace ZelkoEngine
{
    struct GUISkin;
    struct GUIStyle;
}
struct GuiRectSpec;
struct TextTable;

namespace ScreenSlots
{
using Layout = ManagedArrayOf<GuiRectSpec*>;
// Descriptor slot of a set; a missing set raises NullReferenceException, a slot past it
// IndexOutOfRangeException.
GuiRectSpec* Slot(Layout* layout, int32_t slot);
// The layout step of an inline screen with one skin and one descriptor set per entry of the
// arrays (count of them): set index = the device class, classes past the last set share it
// when shareLast is set; another class, or a class without a set, changes nothing and answers
// false. The set in use is made (of slotCount empty slots) when the screen has none yet.
bool Apply(ZelkoEngine::GUISkin* const* skins, Layout* const* layouts, int32_t count, bool shareLast, Layout*& inUse,
           int32_t slotCount);
// The authoring copy: the source's descriptors over every slot of the targets.
void CopyOver(Layout* source, std::initializer_list<Layout*> targets);
// Every slot of the set holds a descriptor.
bool Filled(Layout* layout);
// The layout step and the authoring copy of a screen with the inline fields skin0 to skin3,
// layout0 to layout3 and inUse.
template<class Screen> bool ApplyInline(Screen* screen, int32_t slotCount)
{
    ZelkoEngine::GUISkin* const skins[4] = {screen->skin0, screen->skin1, screen->skin2, screen->skin3};
    Layout* const layouts[4] = {screen->layout0, screen->layout1, screen->layout2, screen->layout3};
    return Apply(skins, layouts, 4, false, screen->inUse, slotCount);
}
template<class Screen> void CopyInline(Screen* screen)
{
    CopyOver(screen->inUse, {screen->layout0, screen->layout1, screen->layout2});
}
// A new set of that many empty slots.
Layout* NewSet(int32_t slots);
// The custom style of the current skin by its fixed index.
ZelkoEngine::GUIStyle* Style(int32_t index);
ZelkoEngine::GUIStyle* Style(SkinStyle style);
using ScriptSupport::Empty;
// Prefix entry of the scene-name table, "-", number (and "-", second number).
ManagedString* SceneName(int32_t prefixEntry, int32_t number);
ManagedString* SceneName(int32_t prefixEntry, int32_t number, int32_t second);
// The number as the screens show it (plain decimal, managed formatting).
ManagedString* Number(int32_t value);
ManagedString* Concat(std::initializer_list<ManagedString*> parts);
}

namespace ScreenNavigation
{
// A navigation's reset: NotSupportedException.
[[noreturn]] void RefuseReset();
// The last step every navigation shares: finished, and the target loaded (or the game quit).
bool LoadStep(int32_t& state, ManagedObject*& current, ManagedString* target);
}

namespace ScreenSlots
{
// Text n of the table, counted from 1 as the screens name them.
ManagedString* Text(TextTable* table, int32_t n);
// The text of the field.
ManagedString* Text(TextTable* table, TextField field);
// The rectangle of a slot in the parent (the current group).
ZelkoEngine::Rect Place(Layout* layout, int32_t slot, ZelkoEngine::Rect parent);
// The whole of a group's own rectangle.
ZelkoEngine::Rect Whole(ZelkoEngine::Rect group);
}

namespace ScreenSlots
{
ZelkoEngine::GameObject* FindObject(const char* name);
// The T of the object of that name; null when the scene has no such object or it no T.
template<class T> T* ComponentNamed(const char* name)
{
    ZelkoEngine::GameObject* holder = FindObject(name);
    return ZelkoEngine::Object::op_Implicit(holder) ? holder->GetComponent<T>() : nullptr;
}
// A registry object's T; null without the object.
template<class T> T* ComponentOn(ZelkoEngine::GameObject* holder)
{
    return ZelkoEngine::Object::op_Implicit(holder) ? holder->GetComponent<T>() : nullptr;
}
}
