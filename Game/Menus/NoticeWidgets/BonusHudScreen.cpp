/*
 * Draws a panel that multiplies a ball's value by the prize's reward, and adds a collect caption
 * once the ball is gone. Start finds the services and layouts; each OnGUI pass then refreshes the
 * value from the ball, selects the layout and draws. The value field outlives the ball: it keeps
 * the last reading, which is what lets the total stay on screen afterwards. Start has to run
 * before the first drawn pass, because OnGUI needs the hints service.
 */
#include "Game/Menus/NoticeWidgets/BonusHudScreen.h"
#include <algorithm>
#include <cmath>
#include "Game/Gameplay/LevelProps/BonusPrize.h"
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/EntryList/NamedEntryList.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/NoticeWidgets/CollectCounterScreen.h"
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
// The texture for a value of 1-6 among the six value icons; none for other values.
ZelkoEngine::Texture* ValueIcon(ManagedArrayOf<ZelkoEngine::Texture*>* icons, int32_t value)
{
    // Values outside 1-6 are an ordinary case answered with null, which OnGUI turns into the
    // fallback icon.
    if (value < 1 || value > 6)
        return nullptr;
    // A value in range with too few icons is a setup error and raises: value 4 needs at least four
    // icons and reads index 3.
    if (Needed(icons)->length < value)
        RaiseIndex();
    return icons->At<ZelkoEngine::Texture*>(value - 1);
}
}

void BonusHudScreen::Start()
{
    // The registry comes first because the hints service is looked up through it.
    registry = FindRegistry();
    hints = ServiceOf<HintBuilder>(registry, &SceneRegistry::GetHintsObject);
    layouts = ScreenLayout::CollectOf<BonusHudLayout>(this);
}

void BonusHudScreen::ApplyLayout()
{
    // Runs on each drawn pass, before any slot is read, because the rectangles below all come from
    // layoutInUse.
    layoutInUse = ScreenLayout::Select(layouts);
}

void BonusHudScreen::OnGUI()
{
    // Asks the engine whether the ball exists instead of testing the pointer, and keeps the answer
    // so that the whole pass agrees on it.
    const bool ballExists = ZelkoEngine::Object::op_Implicit(ball);
    // Without a ball and without a positive last value there is nothing to show, so a scene whose
    // ball has not appeared yet draws nothing.
    if (!ballExists && value <= 0)
        return;
    // Read anew while the ball exists; once it is gone this step is skipped and the last value
    // stays.
    if (ballExists)
        value = ball->GetHudValue();
    ApplyLayout();
    // The reward depends on the prize's outcome. Both objects are required, and a missing one
    // raises here, before the panel is drawn.
    const int32_t bonus = Needed(hints)->RewardFor(Needed(prize)->GetOutcome());
    // Made once and used for both the panel and the collect caption, so the two agree: value 3
    // with a bonus of 50 gives 150 in each.
    ManagedString* const total = NumberText(value * bonus);
    const Rect screen = OnScreen(layoutInUse, kScreen);
    GUI::Button(screen, EmptyText(), CustomStyleOf(SkinStyle::Panel)); // nothing on it takes a press
    // From here to PopGroup positions are relative to the panel, so the slots are laid out with it
    // as their parent.
    GUI::PushGroup(screen);
    GUI::DrawTexture(At(layoutInUse, kIconA, screen), iconA, 2);
    GUI::Button(At(layoutInUse, kBonusButton, screen), StringOperations::Concat(NumberText(bonus), NameText(GameNames::BonusValueSuffix)),
                CustomStyleOf(SkinStyle::Value));
    ZelkoEngine::Texture* const valueIcon = ValueIcon(valueIcons, value);
    // iconB stands in when the value is 0 or above 6, and also when the array entry for a value in
    // range is empty.
    GUI::DrawTexture(At(layoutInUse, kIconB, screen), valueIcon != nullptr ? valueIcon : iconB, 2);
    GUI::Button(At(layoutInUse, kCaptionButton, screen), NameText(GameNames::BonusTotalCaption), CustomStyleOf(SkinStyle::Value));
    GUI::DrawTexture(At(layoutInUse, kIconA2, screen), iconA, 2);
    GUI::Button(At(layoutInUse, kTotalButton, screen), total, CustomStyleOf(SkinStyle::Value));
    GUI::PopGroup();
    // Drawn after PopGroup because its rectangle is laid out on the screen, not inside the panel.
    // It appears only after the ball has gone, when the total can no longer change.
    if (!ballExists)
        GUI::Button(OnScreen(layoutInUse, kCollectButton), StringOperations::Concat(NameText(GameNames::BonusCollectPrefix), total),
                    CustomStyleOf(SkinStyle::Notice));
}

// The code here only reads the icons, prize and ball, which are registered public to be filled
// from outside; value and hints are private because the screen sets them itself.
ZELKO_BEGIN_MANAGED_CLASS(BonusHudScreen, GAME_ASSEMBLY, "", "BonusHudScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(iconA, kManagedFieldPublic)
    ZELKO_FIELD(iconB, kManagedFieldPublic)
    ZELKO_FIELD(valueIcons, kManagedFieldPublic)
    ZELKO_FIELD(prize, kManagedFieldPublic)
    ZELKO_FIELD(ball, kManagedFieldPublic)
    ZELKO_FIELD(value, kManagedFieldPrivate)
    ZELKO_LAYOUT_COMPONENT_FIELDS()
    ZELKO_FIELD(hints, kManagedFieldPrivate)
    ZELKO_WIDGET_BASICS()
ZELKO_END_MANAGED_CLASS()
