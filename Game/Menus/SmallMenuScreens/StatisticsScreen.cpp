/*
 * Draws the statistics panel in OnGUI: five saved counters and two play times, each as one label
 * inside a group the size of the screen rectangle. Ctor allocates the array of layout slots in
 * use, Start fetches the counters through the registry and the progress facade, and OnGUI then
 * reads them through that kept reference. Each drawing first runs ApplyLayout, which fills the
 * slots the labels are placed by. FormatTime works on its argument alone and can be called without
 * a screen.
 */
#include "Game/Menus/SmallMenuScreens/StatisticsScreen.h"
#include <string>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/PathRiders/RailCamera.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/SmallMenuScreens/BannerHideCoroutine.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/MenuScreenParts.h"
#include "Game/Menus/NoticeWidgets/NoticePanelScreen.h"
#include "Game/Menus/SmallMenuScreens/TextPagesScreen.h"
#include "Game/Menus/SmallMenuScreens/PagerScreen.h"
#include "Game/Menus/SmallMenuScreens/PlayerNameCard.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Menus/SmallMenuScreens/SingleButtonScreen.h"
#include "Game/Menus/SmallMenuScreens/SmallMenuScreensHelpers.h"
#include "Game/Menus/SmallMenuScreens/SoundButtonScreen.h"
#include "Game/Menus/SmallMenuScreens/TimedBannerScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/CountersRecord.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace MenuScreenParts;
using ZelkoEngine::GUI;

namespace
{
// Wraps the argument in a one-element object array, the form in which Format takes its values. The
// argument has to be an object already, so the caller boxes its number first.
ManagedString* Composite(const char* format, ManagedObject* argument)
{
    ManagedArray* arguments = NewManagedArray(&ManagedCore::g_Object, 1);
    arguments->At<ManagedObject*>(0) = argument;
    return System::StringOperations::Format(NameText(format), arguments);
}
}

// Allocates one element per slot: the screen, five numbers and two times make 8. ApplyLayout and
// CopyLayoutToClasses pass this array on as it is, so it has to exist before either runs.
void StatisticsScreen::Ctor()
{
    inUse = static_cast<Layout*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, kSlotCount));
}

// Each step needs the one before: the registry gives the progress object, and that gives the
// counters. OnGUI does not ask the facade again, so a different counters record handed out later
// would not reach the panel.
void StatisticsScreen::Start()
{
    registry = FindRegistry();
    progress = ServiceOf<ProgressFacade>(registry, &SceneRegistry::GetProgressObject);
    counters = Needed(progress)->GetCounters();
}

// Four sets go in, one per device class, and the third is passed twice because class 3 has no skin
// or layout fields of its own.
void StatisticsScreen::ApplyLayout()
{
    ApplyInlineSets({skin0, skin1, skin2, skin2}, {layout0, layout1, layout2, layout2}, inUse, kSlotCount);
}

// The slot list is written out in full, from kScreen (0) over the numbers (1 to 5) to kStageTime
// (7). A slot added to the enum must be added here too. layout2 is listed once, as classes 2 and 3
// share that one array.
void StatisticsScreen::CopyLayoutToClasses()
{
    CopyInUse({layout0, layout1, layout2}, inUse, {kScreen, kNumber1, kNumber1 + 1, kNumber1 + 2, kNumber1 + 3, kNumber1 + 4, kLevelTime, kStageTime});
}

// Takes off whole hours, then whole minutes, and leaves the rest as seconds. 3725.5 gives 1 hour
// and a rest of 125.5, then 2 minutes and 5.5 seconds.
ManagedString* StatisticsScreen::FormatTime(float seconds)
{
    // Saved seconds come from the preferences file: a huge value or no number must not reach an
    // undefined conversion.
    const int32_t hours = ZelkoEngine::Mathf::SaturateToInt(seconds) / 3600;
    // Subtracts in float to keep the fraction. For input far above the int range the hours stop at
    // 2147483647 / 3600 = 596523, so the rest can still be huge.
    const float rest = seconds - float(hours) * 3600.0f;
    // The rest is not bound to be below 3600 when the hours were saturated, so this conversion
    // needs the saturation as well.
    const int32_t minutes = ZelkoEngine::Mathf::SaturateToInt(rest) / 60;
    const float secondsLeft = rest - float(minutes) * 60.0f;
    ManagedString* separator = NameText(GameNames::StatisticsTimeSeparator);
    // The inner call joins hours, separator and minutes; the outer one adds the second separator
    // and the seconds. The hours are not given the time format, and the seconds are boxed as a
    // float so that the format still sees their fraction.
    return System::StringOperations::Concat3(
        System::StringOperations::Concat3(FormatValue(BoxManagedValue(ManagedClassOf<int32_t>::Get(), &hours), ""), separator,
                                          FormatValue(BoxManagedValue(ManagedClassOf<int32_t>::Get(), &minutes),
                                                      GameNames::StatisticsTimeFormat)),
        separator, FormatValue(BoxManagedValue(ManagedClassOf<float>::Get(), &secondsLeft), GameNames::StatisticsTimeFormat));
}

void StatisticsScreen::OnGUI()
{
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    Needed(counters);
    // Keeps each format next to its counter, so that one index in the loop picks the text, the
    // value and the slot together.
    struct Shown
    {
        const char* format;
        int32_t value;
    };
    const Shown numbers[] = {{GameNames::StatisticsFormat1, counters->LevelsFinished},
                             {GameNames::StatisticsFormat2, counters->LevelsWon},
                             {GameNames::StatisticsFormat3, counters->LevelsLost},
                             {GameNames::StatisticsFormat4, counters->GoalsScored},
                             {GameNames::StatisticsFormat5, counters->TaggedTotal}};
    // Index 0 uses slot 1 and index 4 uses slot 5, just before kLevelTime, which the enum sets to
    // kNumber1 + 5. A sixth number needs the enum, this bound and the list in CopyLayoutToClasses
    // changed together.
    for (int32_t i = 0; i < 5; ++i)
        GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kNumber1 + i), screen),
                   Composite(numbers[i].format, BoxManagedValue(ManagedClassOf<int32_t>::Get(), &numbers[i].value)), CustomStyleOf(SkinStyle::Value));
    GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kLevelTime), screen),
               System::StringOperations::Concat(NameText(GameNames::StatisticsLevelTimePrefix), FormatTime(counters->LevelPlayTime)),
               CustomStyleOf(SkinStyle::Value));
    GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kStageTime), screen),
               System::StringOperations::Concat(NameText(GameNames::StatisticsStageTimePrefix), FormatTime(counters->StagePlayTime)),
               CustomStyleOf(SkinStyle::Value));
    GUI::PopGroup();
}

// The constructor is registered as ".ctor", the name .NET gives to instance constructors; the
// other methods go by their C++ names.
ZELKO_BEGIN_MANAGED_CLASS(StatisticsScreen, GAME_ASSEMBLY, "", "StatisticsScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(skin0, kManagedFieldPublic)
    ZELKO_FIELD(skin1, kManagedFieldPublic)
    ZELKO_FIELD(skin2, kManagedFieldPublic)
    ZELKO_FIELD(layout0, kManagedFieldPublic)
    ZELKO_FIELD(layout1, kManagedFieldPublic)
    ZELKO_FIELD(layout2, kManagedFieldPublic)
    ZELKO_FIELD(inUse, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(counters, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(FormatTime, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
