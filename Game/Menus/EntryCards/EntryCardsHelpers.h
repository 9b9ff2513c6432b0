/*
 * Gives the entry card sources their common includes and using directives, a bounds-checked lookup
 * for 1-based numbers, and two macros for the fields the cards have in common. A card's Show can
 * pass a marker's number straight to EntryAt and take null as "no such entry". The macros are used
 * inside a card's class table, with the card's own fields listed around them.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Gameplay/Themes/WorldThemeTable.h"
#include "Game/Menus/Layout/GuiAlignment.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiMargins.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/LoadingOverlay/AnimationFrame.h"
#include "Game/Menus/LoadingOverlay/AnimationFrameList.h"
#include "Game/Menus/LoadingOverlay/FrameAnimator.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/BackdropComponent.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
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
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenSlots;
using ZelkoEngine::GUI;

using Rect = ZelkoEngine::Rect;

namespace EntryCardsHelpers
{
// Element index - 1 of the array; null outside it (or without an array).
template<class T> T* EntryAt(ManagedArrayOf<T*>* array, int32_t index)
{
    // The array is tested before its length is read, and both ends of the range are checked, so 0,
    // negative numbers and length + 1 give null.
    if (array == nullptr || index < 1 || index > array->length)
        return nullptr;
    // Numbers start at 1 and elements at 0: in an array of three, index 3 reads element 2. A null
    // element comes back as null too, so the caller cannot tell it from an index outside the
    // array.
    return array->template At<T*>(index - 1);
}
}

// Registers the four skins only; the layouts come from ZELKO_CARD_LAYOUTS. LevelItemCard lists its
// textures between the two macros.
#define ZELKO_CARD_SKINS_AND_LAYOUTS()                                                                               \
    ZELKO_FIELD(skin0, kManagedFieldPublic)                                                                          \
    ZELKO_FIELD(skin1, kManagedFieldPublic)                                                                          \
    ZELKO_FIELD(skin2, kManagedFieldPublic)                                                                          \
    ZELKO_FIELD(skin3, kManagedFieldPublic)

// The four authored sets are public, while inUse is private because it is working state:
// LevelItemCard creates it in its constructor and draws from it in OnGUI.
#define ZELKO_CARD_LAYOUTS()                                                                                         \
    ZELKO_FIELD(layout0, kManagedFieldPublic)                                                                        \
    ZELKO_FIELD(layout1, kManagedFieldPublic)                                                                        \
    ZELKO_FIELD(layout2, kManagedFieldPublic)                                                                        \
    ZELKO_FIELD(layout3, kManagedFieldPublic)                                                                        \
    ZELKO_FIELD(inUse, kManagedFieldPrivate)
