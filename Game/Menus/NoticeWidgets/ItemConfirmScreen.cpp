/*
 * Runs a two-step offer on top of the hint popup: a button that appears with the popup, then a
 * yes/no question whose Yes adds the offered entry to the entry list. Open stores the entry and
 * the finished question; OnGUI then works from two members, armed for whether the button may
 * appear and state for whether the question is up. Taking the offer sets the menu mode to 1, and
 * either answer sets it back to 0. Start has to run before Open, because Open reads the text table
 * that Start finds.
 */
#include "Game/Menus/NoticeWidgets/ItemConfirmScreen.h"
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
#include "Game/Menus/NoticeWidgets/NoticePanelScreen.h"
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
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/ScriptSupport.h"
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

void ItemConfirmScreen::Ctor()
{
    // Open searches the question text for this token, so it has to be set before the first Open.
    placeholder = NameText(GameNames::HintPlaceholderToken);
}

void ItemConfirmScreen::Start()
{
    registry = FindRegistry();
    progress = ServiceOf<ProgressFacade>(registry, &SceneRegistry::GetProgressObject);
    ZelkoEngine::GameObject* session = registry->GetSessionStateObject();
    // The object is tested before GetComponent is called on it, so a scene without a session
    // object leaves the member null.
    sessionState = ZelkoEngine::Object::op_Implicit(session) ? session->GetComponent<SessionState>() : nullptr;
    soundEffects = ServiceOf<SoundEffects>(registry, &SceneRegistry::GetSoundObject);
    texts = ServiceOf<LocalizedTexts>(registry, &SceneRegistry::GetTextsObject);
    // Has to follow the line that finds texts, since the table is taken from it.
    table = Needed(texts)->GetTable();
    menuState = ServiceOf<MenuState>(registry, &SceneRegistry::GetMenuStateObject);
    entryList = ServiceOf<NamedEntryList>(registry, &SceneRegistry::GetEntryListObject);
    hintScreen = ComponentOf<HintPopupScreen>(SceneRegistry::FindHintScreenObject());
    layouts = ScreenLayout::CollectOf<ItemConfirmLayout>(this);
}

void ItemConfirmScreen::ApplyLayout()
{
    layoutInUse = ScreenLayout::Select(layouts);
}

// Any nonzero flag arms the offer, 0 disarms it. State is left alone, so nothing appears until
// OnGUI finds the popup shown. An OnGUI pass that finds the popup hidden clears armed again, so
// the popup has to be up by the next pass.
void ItemConfirmScreen::Open(int32_t armedFlag, ProfileRecord* offered)
{
    armed = armedFlag != 0;
    entry = offered;
    // Text1 is put in once, here; a later change to the record or the table does not reach the
    // question until Open runs again.
    question = StringOperations::Replace(Needed(table)->GetField(kQuestionText), placeholder, Needed(offered)->Text1);
}

void ItemConfirmScreen::OnGUI()
{
    GUI::set_depth(0);
    // Has to come first, because every rectangle below is looked up in layoutInUse.
    ApplyLayout();
    const Rect screen = OnScreen(layoutInUse, kScreen);
    GUI::PushGroup(screen);
    if (Needed(hintScreen)->IsShown() && armed)
    {
        state = kOfferShown;
        const Rect offer = At(layoutInUse, kOfferButton, screen);
        // The button has no caption of its own: the icon is drawn after it, in the same rectangle,
        // and so lies on top.
        if (GUI::Button(offer, EmptyText()))
        {
            Needed(soundEffects)->PlayClick();
            state = kAsking;
            // With the popup hidden, the next pass takes the other branch and clears armed. The
            // question survives that because it depends on state alone.
            hintScreen->SetShown(false);
            Needed(menuState)->SetMode(1);
        }
        GUI::PushGroup(offer);
        GUI::DrawTexture(At(layoutInUse, kOfferIcon, offer), icon, 2);
        GUI::PopGroup();
    }
    else if (!hintScreen->IsShown())
        armed = false; // the popup closed without the offer taken: it does not come back by itself
    // Tested after the offer branch, so a click there (state goes from 1 to 2) brings up the
    // question in the same pass.
    if (state == kAsking)
    {
        const Rect dialog = At(layoutInUse, kDialog, screen);
        GUI::PushGroup(dialog);
        // Coordinates inside a group start at its corner: a 300 by 200 dialog at (50, 40) gives
        // {0, 0, 300, 200} here.
        const Rect whole{0.0f, 0.0f, dialog.m_Width, dialog.m_Height};
        PanelBackdrop(whole, CustomStyleOf(SkinStyle::Panel), true);
        GUI::Label(At(layoutInUse, kQuestion, dialog), question, CustomStyleOf(SkinStyle::Value));
        const Rect buttons = At(layoutInUse, kButtons, dialog);
        GUI::PushGroup(buttons);
        // Neither answer returns early: the pass runs on so that each PushGroup still meets its
        // PopGroup, and the dialog is gone from the next pass on.
        if (GUI::Button(At(layoutInUse, kYesButton, buttons), Needed(table)->GetField(kYesText)))
        {
            Needed(soundEffects)->PlayClick();
            state = kIdle;
            Needed(menuState)->SetMode(0);
            // Adds the very record that Open was given; No differs only in skipping this step.
            Needed(entryList)->Add(entry);
        }
        else if (GUI::Button(At(layoutInUse, kNoButton, buttons), table->GetField(kNoText)))
        {
            Needed(soundEffects)->PlayClick();
            state = kIdle;
            Needed(menuState)->SetMode(0);
        }
        GUI::PopGroup();
        // Matches the call with true above and uses the same group-local rectangle, so it has to
        // stay ahead of the dialog's PopGroup.
        PanelBackdrop(whole, CustomStyleOf(SkinStyle::Panel), false);
        GUI::PopGroup();
    }
    GUI::PopGroup();
}

ZELKO_BEGIN_MANAGED_CLASS(ItemConfirmScreen, GAME_ASSEMBLY, "", "ItemConfirmScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(icon, kManagedFieldPublic)
    ZELKO_FIELD(state, kManagedFieldPrivate)
    ZELKO_FIELD(armed, kManagedFieldPrivate)
    ZELKO_FIELD(entry, kManagedFieldPrivate)
    ZELKO_FIELD(question, kManagedFieldPrivate)
    ZELKO_FIELD(placeholder, kManagedFieldPrivate)
    ZELKO_LAYOUT_COMPONENT_FIELDS()
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(sessionState, kManagedFieldPrivate)
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(entryList, kManagedFieldPrivate)
    ZELKO_FIELD(hintScreen, kManagedFieldPrivate)
    ZELKO_FIELD(table, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_WIDGET_BASICS()
    ZELKO_METHOD(Open, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
