#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Gameplay/LevelProps/BonusPrize.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Gameplay/Match/ScoreKeeper.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/LevelEnd/LeaveLevelCoroutine.h"
#include "Game/Menus/LevelEnd/LevelLostScreen.h"
#include "Game/Menus/LevelEnd/LevelResultScreen.h"
#include "Game/Menus/LoadingOverlay/AnimationFrame.h"
#include "Game/Menus/LoadingOverlay/AnimationFrameList.h"
#include "Game/Menus/LoadingOverlay/FrameAnimator.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Names/GameAssembly.h"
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
#include "Game/Services/PendingItemRecord.h"
#include "Game/Services/ProgressGate.h"
#include "Game/Services/SessionState.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace InLevelScreens;
using ZelkoEngine::GUI;

using Rect = ZelkoEngine::Rect;

namespace LevelEndHelpers
{
inline Rect RectIn(Layout* inUse, int32_t slot, const Rect& parent)
{
    return GuiLayoutHelper::LayoutRect(SlotOf(inUse, slot), parent);
}

// A button with the empty caption in the skin's button style at the slot, with the icon in a
// group at it.
inline bool IconButton(Layout* inUse, int32_t button, int32_t icon, const Rect& parent, ZelkoEngine::Texture* texture)
{
    const Rect at = RectIn(inUse, button, parent);
    const bool clicked = GUI::Button(at, EmptyText());
    GUI::PushGroup(at);
    GUI::DrawTexture(RectIn(inUse, icon, at), texture, 2);
    GUI::PopGroup();
    return clicked;
}
}

template<class Screen, int32_t Outcome>
void LeaveLevelCoroutine<Screen, Outcome>::Reset()
{
    RaiseManagedExceptionByName("System", "NotSupportedException", "Specified method is not supported.");
}

#define ZELKO_LEAVE_LEVEL_COROUTINE(TYPEDEF, NAME)                                                                     \
    ZELKO_BEGIN_MANAGED_TEMPLATE_CLASS(TYPEDEF, GAME_ASSEMBLY, "", NAME, ManagedObject)                                \
        ZELKO_INTERFACE(System::Collections::IEnumerator)                                                              \
        ZELKO_FIELD(target, kManagedFieldPrivate)                                                                      \
        ZELKO_FIELD(screen, kManagedFieldPrivate)                                                                      \
        ZELKO_FIELD(prizeObject, kManagedFieldPrivate)                                                                 \
        ZELKO_FIELD(prize, kManagedFieldPrivate)                                                                       \
        ZELKO_FIELD(current, kManagedFieldPrivate)                                                                     \
        ZELKO_FIELD(disposing, kManagedFieldPrivate)                                                                   \
        ZELKO_FIELD(state, kManagedFieldPrivate)                                                                       \
        ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)                                                           \
        ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic | kManagedMethodSpecialName)                            \
        ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)                                                              \
    ZELKO_END_MANAGED_CLASS()

using LostLeaveLevelCoroutine = LeaveLevelCoroutine<LevelLostScreen, LevelLostScreen::kPrizeOutcome>;

using ResultLeaveLevelCoroutine = LeaveLevelCoroutine<LevelResultScreen, LevelResultScreen::kPrizeOutcome>;

// Registered in the family's own source.
template<> ManagedClass LostLeaveLevelCoroutine::s_ManagedClass;
template<> ManagedClass ResultLeaveLevelCoroutine::s_ManagedClass;
