/*
 * Gives the notice screens one way to turn layout slots into rectangles, one way to raise an index
 * error, and macros for the registration entries they have in common. A screen resolves its
 * outermost slot with OnScreen and the nested ones with At, passing the enclosing rectangle down.
 * The using lines stand outside the namespace, so they reach into whatever includes this header.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include <algorithm>
#include <cmath>
#include "Game/Gameplay/LevelProps/BonusPrize.h"
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/EntryList/NamedEntryList.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/HintPopup/HintPopupScreen.h"
#include "Game/Menus/NoticeWidgets/NoticeWidgets.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Services/StringList.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/CountersRecord.h"
#include "Game/Services/EntryListRecord.h"
#include "Game/Services/EntryRecord.h"
#include "Game/Services/HintNotice.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/NamedFlagsRecord.h"
#include "Game/Services/OptionFlagsRecord.h"
#include "Game/Services/ProfileListRecord.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/ProgressFlagsRecord.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/TextSlotsRecord.h"
#include "Game/Services/UnlockFlagsRecord.h"
#include "Game/Services/WorldRecord.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/PendingItemRecord.h"
#include "Game/Services/ProgressGate.h"
#include "Game/Services/SessionState.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"

using namespace ScriptSupport;
using namespace InLevelScreens;
using System::StringOperations;
using ZelkoEngine::GUI;

using Rect = ZelkoEngine::Rect;

namespace NoticeWidgetsHelpers
{
// Marked noreturn, so a caller can put it in a bounds check and go straight on to the access
// without a return or an else.
[[noreturn]] inline void RaiseIndex()
{
    RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
}

// Resolves a slot against the rectangle of the part that encloses it, so parent should be the
// group being drawn into. Slot numbers belong to one screen's enum: 1 is kOfferButton in
// ItemConfirmScreen but kInner in NoticePanelScreen, so layout and slot have to come from the same
// screen.
inline Rect At(ScreenLayout* layout, int32_t slot, const Rect& parent)
{
    return GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layout, slot), parent);
}

// For the outermost slot, which has no enclosing part; the result then serves as the parent for
// At.
inline Rect OnScreen(ScreenLayout* layout, int32_t slot)
{
    return GuiLayoutHelper::ScreenRect(ScreenLayout::Descriptor(layout, slot));
}
}

// Registers a layout type under its own C++ name, through #NAME, with ScreenLayout as the base. It
// lists no fields because the types add none.
#define ZELKO_NOTICE_LAYOUT_REGISTRATION(NAME)                                                                         \
    ZELKO_BEGIN_MANAGED_CLASS(NAME, GAME_ASSEMBLY, "", #NAME, ScreenLayout)                                             \
    ZELKO_END_MANAGED_CLASS()

// Goes between the begin and end lines of a screen's registration. The class has to have all four
// methods, which is why screens with nothing to update still declare an empty Update.
#define ZELKO_WIDGET_BASICS()                                                                                          \
    ZELKO_METHOD(Start, kManagedMethodPrivate)                                                                         \
    ZELKO_METHOD(Update, kManagedMethodPrivate)                                                                        \
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)                                                                         \
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)

// Needs members with exactly these three names in the class. A screen that uses it should not list
// them again among its own fields.
#define ZELKO_LAYOUT_COMPONENT_FIELDS()                                                                                \
    ZELKO_FIELD(layouts, kManagedFieldPrivate)                                                                         \
    ZELKO_FIELD(layoutInUse, kManagedFieldPrivate)                                                                     \
    ZELKO_FIELD(registry, kManagedFieldPrivate)

// Registers what a coroutine class needs to be stepped as an IEnumerator: its screen, the current
// value, the state number it resumes from, and the three interface methods. These are registered
// as virtual since they are called through the interface. get_Current carries the special-name
// flag because it is the getter of the Current property.
#define ZELKO_TIP_COROUTINE_MEMBERS()                                                                                  \
    ZELKO_INTERFACE(System::Collections::IEnumerator)                                                                  \
    ZELKO_FIELD(screen, kManagedFieldPrivate)                                                                          \
    ZELKO_FIELD(current, kManagedFieldPrivate)                                                                         \
    ZELKO_FIELD(state, kManagedFieldPrivate)                                                                           \
    ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)                                                               \
    ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic | kManagedMethodSpecialName)                                \
    ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)
