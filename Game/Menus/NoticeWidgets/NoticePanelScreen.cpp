/*
 * Draws one page of the notice panel and handles buying from it. The page number picks a slot, the
 * slot holds a notice kind, and the hint builder supplies that kind's texts, availability and
 * price. SetSlot fills the slots, the two pager methods move the page, and OnGUI reads both afresh
 * on each pass. The panel stays hidden while the menu mode is not 0, which includes the time
 * ItemConfirmScreen has its question up.
 */
#include "Game/Menus/NoticeWidgets/NoticePanelScreen.h"
#include <algorithm>
#include <cmath>
#include "Game/Gameplay/LevelProps/BonusPrize.h"
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/EntryList/NamedEntryList.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/NoticeWidgets/BonusHudScreen.h"
#include "Game/Menus/NoticeWidgets/CollectCounterScreen.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/HintPopup/HintPopupScreen.h"
#include "Game/Menus/NoticeWidgets/ItemConfirmScreen.h"
#include "Game/Menus/NoticeWidgets/NoticeWidgets.h"
#include "Game/Menus/NoticeWidgets/NoticeWidgetsHelpers.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Services/StringList.h"
#include "Game/Menus/NoticeWidgets/TextCounter.h"
#include "Game/Menus/NoticeWidgets/TimedNoticeScreen.h"
#include "Game/Menus/NoticeWidgets/TipLinkCoroutine.h"
#include "Game/Menus/NoticeWidgets/TipNoticeDelay.h"
#include "Game/Menus/NoticeWidgets/TipNoticeScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/HintNotice.h"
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
using namespace NoticeWidgetsHelpers;

void NoticePanelScreen::Start()
{
    registry = FindRegistry();
    soundEffects = ServiceOf<SoundEffects>(registry, &SceneRegistry::GetSoundObject);
    hints = ServiceOf<HintBuilder>(registry, &SceneRegistry::GetHintsObject);
    menuState = ServiceOf<MenuState>(registry, &SceneRegistry::GetMenuStateObject);
    texts = ServiceOf<LocalizedTexts>(registry, &SceneRegistry::GetTextsObject);
    table = Needed(texts)->GetTable();
    // SetSlot may have run before Start and made the array already; replacing it here would lose
    // the kinds stored so far.
    if (slots == nullptr)
        slots = static_cast<ManagedArrayOf<int32_t>*>(NewManagedArray(ManagedClassOf<int32_t>::Get(), kSlotsLength));
    layouts = ScreenLayout::CollectOf<NoticePanelLayout>(this);
}

void NoticePanelScreen::ApplyLayout()
{
    layoutInUse = ScreenLayout::Select(layouts);
}

// Usable before Start, since it makes the array itself when there is none. The index is checked
// before the write, so a bad one changes no slot.
void NoticePanelScreen::SetSlot(int32_t index, int32_t kind)
{
    if (slots == nullptr)
        slots = static_cast<ManagedArrayOf<int32_t>*>(NewManagedArray(ManagedClassOf<int32_t>::Get(), kSlotsLength));
    if (index < 0 || index >= slots->length)
        RaiseIndex();
    slots->At<int32_t>(index) = kind;
}

// Stops at the first page instead of wrapping round. From -1, where the panel is hidden, -2 is
// clamped to 0, so this opens the first page too.
void NoticePanelScreen::PreviousPage()
{
    page = std::clamp(page - 1, 0, kPageCount - 1);
}

// Stops at the last page: from 2, 3 is clamped back to 2. From -1 it goes to 0, which shows the
// panel.
void NoticePanelScreen::NextPage()
{
    page = std::clamp(page + 1, 0, kPageCount - 1);
}

void NoticePanelScreen::OnGUI()
{
    ApplyLayout();
    // Returns before any group is pushed, so there is nothing to pop. It also rules out negative
    // indexes for the slot read below.
    if (Needed(menuState)->GetMode() != 0 || page < 0)
        return;
    const Rect screen = OnScreen(layoutInUse, kScreen);
    PanelBackdrop(screen, CustomStyleOf(SkinStyle::Panel), true);
    GUI::PushGroup(screen);
    const Rect inner = At(layoutInUse, kInner, screen);
    GUI::PushGroup(inner);
    // Only the upper bound is left to check. The pager stays within 0 to 2, but page is a public
    // field and can be set to something else.
    if (page >= Needed(slots)->length)
        RaiseIndex();
    // The page number is itself the slot index: with page 1 and slot 1 holding 7, the texts,
    // availability, price and purchase below are all those of kind 7. Paging alone therefore
    // reaches just the first three slots.
    const int32_t kind = slots->At<int32_t>(page);
    HintNotice* notice = Needed(Needed(hints)->GetItemTexts(kind));
    GUI::Label(At(layoutInUse, kTitle, inner), notice->Title, CustomStyleOf(SkinStyle::Status));
    GUI::Label(At(layoutInUse, kText, inner), StringOperations::Concat(NameText(GameNames::NoticeTextPrefix), notice->Description),
               CustomStyleOf(SkinStyle::Status));
    // The inner group ends here because the icon, cost and button are laid out against the whole
    // panel.
    GUI::PopGroup();
    // Title and text above are drawn either way; a kind that is not available just loses its icon,
    // cost and button.
    if (hints->IsAvailable(kind))
    {
        GUI::DrawTexture(At(layoutInUse, kIcon, screen), icon, 2);
        GUI::Label(At(layoutInUse, kCost, screen),
                   StringOperations::Concat(NameText(GameNames::NoticeCostPrefix), NumberText(hints->GetPrice(kind))), CustomStyleOf(SkinStyle::Cost));
        if (GUI::Button(At(layoutInUse, kUseButton, screen), Needed(table)->GetField(kUseText)))
        {
            Needed(soundEffects)->PlayClick();
            // Buy runs once per click, and its result picks the popup to show.
            Needed(hints->Buy(kind) ? successPopup : failurePopup)->Show(true);
        }
    }
    GUI::PopGroup();
    // Comes after the PopGroup because screen is given in the coordinates outside the panel's
    // group, as in the matching call with true above.
    PanelBackdrop(screen, CustomStyleOf(SkinStyle::Panel), false);
}

// Start sets neither the icon, the two popups nor the page; they are registered as public so that
// they can be set from outside.
ZELKO_BEGIN_MANAGED_CLASS(NoticePanelScreen, GAME_ASSEMBLY, "", "NoticePanelScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(slots, kManagedFieldPrivate)
    ZELKO_FIELD(page, kManagedFieldPublic)
    ZELKO_FIELD(successPopup, kManagedFieldPublic)
    ZELKO_FIELD(failurePopup, kManagedFieldPublic)
    ZELKO_FIELD(icon, kManagedFieldPublic)
    ZELKO_LAYOUT_COMPONENT_FIELDS()
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(hints, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(table, kManagedFieldPrivate)
    ZELKO_WIDGET_BASICS()
    ZELKO_METHOD(SetSlot, kManagedMethodPublic)
    ZELKO_METHOD(PreviousPage, kManagedMethodPublic)
    ZELKO_METHOD(NextPage, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
