/*
 * Draws a small "found / total" counter with a panel and an icon, hidden while a match is in a run
 * state other than 0. Ctor makes the working layout set, Start looks up the optional match, and
 * each OnGUI pass applies the device class's set before drawing from it. The two counts arrive
 * through SetTotal and SetFound, which just store them, so a change shows on the next drawn pass.
 */
#include "Game/Menus/NoticeWidgets/CollectCounterScreen.h"
#include <algorithm>
#include <cmath>
#include "Game/Gameplay/LevelProps/BonusPrize.h"
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/EntryList/NamedEntryList.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/NoticeWidgets/BonusHudScreen.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/HintPopup/HintPopupScreen.h"
#include "Game/Menus/NoticeWidgets/ItemConfirmScreen.h"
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
#include "Game/Menus/Layout/SkinLayoutFields.h"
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
using namespace NoticeWidgetsHelpers;

namespace
{
// The registry is required and raises when missing, but the match is optional: without a match
// object the answer is null, which OnGUI takes as leave to show the counter.
MatchController* OptionalMatch(SceneRegistry* registry)
{
    ZelkoEngine::GameObject* object = Needed(registry)->GetMatchObject();
    return ZelkoEngine::Object::op_Implicit(object) ? object->GetComponent<MatchController>() : nullptr;
}
}

void CollectCounterScreen::Ctor()
{
    // One slot per entry of the Slot enum, four in all. The set exists before the first layout
    // step, which fills it.
    inUse = NewLayout(kSlotCount);
}

void CollectCounterScreen::Start()
{
    registry = FindRegistry();
    // Looked up once, so a match object that appears after Start is not noticed.
    match = OptionalMatch(registry);
}

namespace
{
// Any two counts with the separator (" / ") between them.
constexpr const char* kCollectCounterGlyphs = "-0123456789 /";
}

void CollectCounterScreen::ApplyLayout()
{
    // Skins and sets are paired by position, skin2 with layout2, so both lists have to keep the
    // same order.
    ApplyInlineSet({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse);
}

void CollectCounterScreen::CopyLayoutToClasses()
{
    // The slots are listed by hand: a new entry in the Slot enum has to be added here too, or it
    // is left out of the copy. All four class sets are passed, whereas ScreenSlots::CopyInline
    // stops at layout2.
    CopyToClasses({layout0, layout1, layout2, layout3}, inUse, {kScreen, kButton, kLabel, kIcon});
}

void CollectCounterScreen::OnGUI()
{
    ApplyLayout();
    // Has to follow ApplyLayout, since the style is taken from the skin that is current. The
    // requested characters cover whatever the label can show, minus sign included; a different
    // separator would need its characters added to that string.
    RequestStyleGlyphs(CustomStyleOf(SkinStyle::Value), kCollectCounterGlyphs);
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    // Pushed and popped outside the condition, so the group stays balanced whether or not the
    // counter is drawn.
    GUI::PushGroup(screen);
    // The null test guards the read of runState, and makes a scene without a match show the
    // counter all the time.
    if (match == nullptr || match->runState == 0)
    {
        // An empty styled button serves as the background. It is drawn first so that the label and
        // icon lie on top of it.
        GUI::Button(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kButton), screen), EmptyText(), CustomStyleOf(SkinStyle::Panel));
        // Found 3 of 10 reads "3 / 10". The counts are shown as stored, with no clamping, so a
        // found above the total appears as it is.
        GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kLabel), screen),
                   StringOperations::Concat3(NumberText(found), NameText(GameNames::EntryLabelSeparator), NumberText(total)),
                   CustomStyleOf(SkinStyle::Value));
        GUI::DrawTexture(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kIcon), screen), icon, 0);
    }
    GUI::PopGroup();
}

// Ctor is registered as ".ctor", the name managed code knows constructors by, so creating the
// object from there makes its working set. The counts are private fields, with SetTotal and
// SetFound as the public way to change them.
ZELKO_BEGIN_MANAGED_CLASS(CollectCounterScreen, GAME_ASSEMBLY, "", "CollectCounterScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_SKIN_AND_LAYOUT_FIELDS()
    ZELKO_FIELD(icon, kManagedFieldPublic)
    ZELKO_FIELD(total, kManagedFieldPrivate)
    ZELKO_FIELD(found, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(match, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_WIDGET_BASICS()
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(SetTotal, kManagedMethodPublic)
    ZELKO_METHOD(SetFound, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
