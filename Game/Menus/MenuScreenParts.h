#pragma once
// What the menu screens share beyond the screen framework: descriptor slots read with the
// managed array rules, the inline-sets layout selection, the empty caption and clicks on the
// screen's own audio source. Main thread.
#include "Game/Menus/Layout/GuiAlignment.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiMargins.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Services/ScriptSupport.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine { struct AudioClip; struct GUISkin; }
struct GuiRectSpec;
struct LoadingOverlay;
struct SoundEffects;

namespace MenuScreenParts
{
using Layout = ManagedArrayOf<GuiRectSpec*>;

// A missing layout raises NullReferenceException, a slot past it IndexOutOfRangeException.
GuiRectSpec* SlotOf(Layout* layout, int32_t slot);
using ScriptSupport::Empty;
// The current class's skin becomes the GUI skin and its descriptors the ones in use.
void ApplyInlineSets(ZelkoEngine::GUISkin* const (&skins)[4], Layout* const (&layouts)[4], Layout* inUse, int32_t slots);
// Makes the descriptors in use the descriptors of those slots in each of the layouts given.
void CopyInUse(std::initializer_list<Layout*> layouts, Layout* inUse, std::initializer_list<int32_t> slots);
// One shot of the clip on the screen's own audio source (NullReferenceException without one).
void PlayOnOwnSource(ZelkoEngine::MonoBehaviour* screen, ZelkoEngine::AudioClip* clip);
// The icon at its descriptor inside the button, in a group at the button, scale mode 2.
void DrawIconInside(const ZelkoEngine::Rect& button, GuiRectSpec* icon, ZelkoEngine::Texture* texture);
// The first step of a screen's load coroutine for screens with a busy flag: false when an earlier
// click already leaves, else the flag set, the overlay shown and the sound effects' click.
bool BeginLeavingOnce(bool& busy, LoadingOverlay* overlay, SoundEffects* soundEffects);
// The value's invariant text in the number format.
ManagedString* FormatValue(ManagedObject* boxed, const char* format);
}
