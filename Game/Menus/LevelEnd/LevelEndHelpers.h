/*
 * Draws the common frame of the lost and result screens, finds the services both need and
 * completes their leaving coroutine. A screen's Start calls FindLeavingServices; its OnGUI then
 * gives DrawLeavingPanel a match state, a title and a callback for its own content, so the choice
 * to show or hide is made in one place. A click inside the callback starts the screen's
 * LeaveLevelCoroutine, which sets busy on the screen and so takes the panel away from the next
 * pass on.
 */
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
// The parent is the rectangle of the group the element is drawn in: the panel is laid out against
// the screen, a button against its button group.
inline Rect RectIn(Layout* inUse, int32_t slot, const Rect& parent)
{
    return GuiLayoutHelper::LayoutRect(SlotOf(inUse, slot), parent);
}

// The services both leaving screens find at their start, in this order.
template<class Screen> void FindLeavingServices(Screen* screen)
{
    // The registry has to come first because the three lookups below go through it.
    screen->registry = FindRegistry();
    screen->soundEffects = ServiceOf<SoundEffects>(screen->registry, &SceneRegistry::GetSoundObject);
    screen->texts = TextTableOf(screen->registry);
    screen->loadingOverlay = ServiceOf<LoadingOverlay>(screen->registry, &SceneRegistry::GetLoadingOverlayObject);
}

// What both leaving screens draw: the layout in use, and only while the match is in the screen's
// state and no click of it is leaving, the panel over its backdrop with the title text at the
// title slot, the screen's own content (drawContent with the panel's rectangle, inside its group)
// and the decoration with the theme's over it.
template<class Screen, class Content>
void DrawLeavingPanel(Screen* screen, int32_t shownState, int32_t titleSlot, int32_t titleText, Content drawContent)
{
    // The layout in use must be refreshed before the first slot is read, as all the rectangles
    // below come from it.
    screen->ApplyLayout();
    const Rect screenRect = GuiLayoutHelper::ScreenRect(SlotOf(screen->inUse, Screen::kScreen));
    GUI::PushGroup(screenRect);
    // Without a bonus prize, leaving does not change the match state, so busy is what hides the
    // panel then; with a prize the state moves on as well.
    if (Needed(screen->match)->state != shownState || screen->busy)
    {
        // The screen's group is already open here, so the early return has to close it to keep
        // pushes and pops paired.
        GUI::PopGroup();
        return;
    }
    const Rect panel = RectIn(screen->inUse, Screen::kPanel, screenRect);
    PanelBackdrop(panel, CustomStyleOf(SkinStyle::Backdrop), true);
    GUI::PushGroup(panel);
    GUI::Label(RectIn(screen->inUse, titleSlot, panel), Needed(screen->texts)->GetField(titleText), CustomStyleOf(SkinStyle::Title));
    // The callback runs with the panel's group open and must close each group it opens, or the
    // PopGroup below would end the wrong one.
    drawContent(panel);
    GUI::PopGroup();
    PanelBackdrop(panel, CustomStyleOf(SkinStyle::Backdrop), false);
    const Rect decoration = RectIn(screen->inUse, Screen::kDecoration, screenRect);
    // Drawn after the panel and outside its group, so the decoration lies on top and is not
    // clipped to the panel.
    GUI::DrawTexture(decoration, screen->decorationTexture, 0);
    GUI::DrawTexture(decoration, screen->themeDecoration, 0);
    GUI::PopGroup();
}
}

template<class Screen, int32_t Outcome>
void LeaveLevelCoroutine<Screen, Outcome>::Reset()
{
    // A used coroutine cannot be rewound; each start gets a new object from New.
    RaiseManagedExceptionByName("System", "NotSupportedException", "Specified method is not supported.");
}

// Describes one instantiation of LeaveLevelCoroutine to the managed runtime. TYPEDEF has to be a
// plain alias, because the comma between two template arguments would split it into two macro
// arguments. A field added to the template needs its own line here to be registered.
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
// Without an initialiser these two lines only declare the specialised members. They must be seen
// before New takes the address of s_ManagedClass, so that both uses refer to the specialised
// objects.
template<> ManagedClass ResultLeaveLevelCoroutine::s_ManagedClass;
