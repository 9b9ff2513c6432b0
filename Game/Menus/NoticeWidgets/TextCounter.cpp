/*
 * Writes a line with the screen's width and height, the device class and the frame rate into the
 * GUIText on the same object. Start asks for the digit glyphs once, and Update then rebuilds the
 * whole line each time it runs. Nothing is averaged, so the rate shown is that of the latest frame
 * alone.
 */
#include "Game/Menus/NoticeWidgets/TextCounter.h"
#include <algorithm>
#include <cmath>
#include <iterator>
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
#include "Game/Menus/NoticeWidgets/NoticePanelScreen.h"
#include "Game/Menus/NoticeWidgets/NoticeWidgets.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Services/StringList.h"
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
#include "Modules/TextRendering/Public/GUITextGlyphs.h"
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

void TextCounter::Start()
{
    static constexpr char16_t kDigits[] = u"0123456789";
    // The digits are requested up front because the numbers in the line change while it runs. The
    // array has 11 elements with its terminator, so 1 is taken off to pass 10 characters. The cast
    // changes just the pointer type, as both character types are 16 bits wide.
    TextRendering::RequestGUITextGlyphs(Needed(GetComponent<ZelkoEngine::GUIText>())->GetNativePointer(),
                                        reinterpret_cast<const uint16_t*>(kDigits), int(std::size(kDigits)) - 1);
}

void TextCounter::Update()
{
    // The rate is the rounded reciprocal of this time: 0.04 s gives 25, and 0.03 s gives 33.3 and
    // so 33.
    frameTime = ZelkoEngine::Time::get_deltaTime();
    // No time passes while the game is paused: the rate is 0 then, not the infinite quotient.
    fps = frameTime > 0.0f ? float(std::nearbyint(1.0 / double(frameTime))) : 0.0f;
    // Indexed directly by the device class, so the order has to follow its numbering and a fifth
    // class would need a name here.
    static constexpr const char* kDeviceClassNames[] = {"Small", "Medium", "Large", "ExtraLarge"};
    // Converting a float of 2^31 or more to int32_t is undefined, so such a rate becomes the
    // largest int instead: a frame time of 1e-10 s would give 1e10 and shows as 2147483647. The
    // limit is written as 2147483648 because a float cannot hold 2147483647 exactly.
    const int32_t rate = fps < 2147483648.0f ? int32_t(fps) : 2147483647;
    // Labels and values alternate, in the order in which they appear on screen.
    ManagedString* const parts[] = {
        NameText(GameNames::CounterLabelWidth), NumberText(ZelkoEngine::Screen::get_width()), NameText(GameNames::CounterLabelHeight),
        NumberText(ZelkoEngine::Screen::get_height()), NameText(GameNames::CounterLabelClass),
        NameText(kDeviceClassNames[ScreenSizeHelper::GetDeviceClass()]), NameText(GameNames::CounterLabelRate), NumberText(rate)};
    // Starting from the empty text lets the loop treat the first part like the others.
    ManagedString* line = EmptyText();
    for (ManagedString* part : parts)
        line = StringOperations::Concat(line, part);
    // The component is looked up on each update and not kept, so the object has to carry a GUIText
    // for as long as this runs.
    Needed(GetComponent<ZelkoEngine::GUIText>())->set_text(line);
}

// Both fields are private and are overwritten on each update, so a value put into them from
// outside would not last.
ZELKO_BEGIN_MANAGED_CLASS(TextCounter, GAME_ASSEMBLY, "", "TextCounter", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(fps, kManagedFieldPrivate)
    ZELKO_FIELD(frameTime, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
