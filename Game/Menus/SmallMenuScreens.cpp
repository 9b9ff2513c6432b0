/*
 * Implements a handful of small menu screens that share one pattern. Start gathers the registry,
 * the services and, for some screens, the layouts; OnGUI then draws with rectangles taken from the
 * layout in use, which most screens choose afresh on each pass. Buttons that leave a screen start
 * LoadSceneAfterClick by its registered name, and that returns a ScreenLoadCoroutine made for the
 * screen's own class. The banner instead runs a small hand-written coroutine that hides it after a
 * wait.
 */
#include "Game/Menus/SmallMenuScreens.h"
#include <string>
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/PathRiders.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/LoadingOverlay.h"
#include "Game/Menus/MenuScreenParts.h"
#include "Game/Menus/NoticeWidgets.h"
#include "Game/Menus/PagedScreens.h"
#include "Game/Menus/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace MenuScreenParts;
using ZelkoEngine::GUI;
using Rect = ZelkoEngine::Rect;

namespace
{
// Goes from the registry to the texts object, to its LocalizedTexts component and on to the table.
// Screens call it in Start once FindRegistry has filled their registry field.
TextTable* TextTableOf(SceneRegistry* registry)
{
    return Needed(ComponentOf<LocalizedTexts>(Needed(registry)->GetTextsObject()))->GetTable();
}

// The component of the registry object when the scene has that object, else null.
template<class T>
T* OptionalComponentOf(ZelkoEngine::GameObject* holder)
{
    // The holder is tested before GetComponent is called on it, so a scene without the object
    // gives null here. Callers must therefore test the result before each use, as the pager does.
    return ZelkoEngine::Object::op_Implicit(holder) ? holder->GetComponent<T>() : nullptr;
}

// Fills a format that takes a single value. The argument has to be a managed object already, so
// numbers are boxed by the caller before they get here.
ManagedString* Composite(const char* format, ManagedObject* argument)
{
    ManagedArray* arguments = NewManagedArray(&ManagedCore::g_Object, 1);
    arguments->At<ManagedObject*>(0) = argument;
    return System::StringOperations::Format(NameText(format), arguments);
}
}

// ---- the banner --------------------------------------------------------------------------------

bool BannerHideCoroutine::MoveNext()
{
    // Each call runs one step. The first, in state 0, hands out the wait and returns true; the
    // next, in state 1, hides the banner and returns false. State -1 then falls to the default
    // branch, so further calls change nothing.
    switch (state)
    {
        case 0:
            current = WaitSeconds(kShownSeconds);
            state = 1;
            return true;
        case 1:
            state = -1;
            // Dropping the wait object leaves the finished coroutine with nothing in current.
            current = nullptr;
            Needed(screen)->shown = false;
            return false;
        default:
            return false;
    }
}

void TimedBannerScreen::Start()
{
    // Everything OnGUI uses is fetched before the hide timer starts, and the text table needs the
    // registry from the line above it.
    layouts = ScreenLayout::CollectOf<TimedBannerLayout>(this);
    registry = FindRegistry();
    textTable = TextTableOf(registry);
    StartCoroutine(HideLater());
}

void TimedBannerScreen::ApplyLayout()
{
    layoutInUse = ScreenLayout::Select(layouts);
}

void TimedBannerScreen::OnGUI()
{
    // Tested before anything else, so a hidden banner does not even select a layout.
    if (!shown)
        return;
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(ScreenLayout::Descriptor(layoutInUse, kScreen));
    // The box is drawn before the group opens, so it takes the screen rectangle as it stands; the
    // caption after it is placed relative to the group.
    GUI::Box(screen, Empty(), Needed(GUI::get_skin())->get_box());
    GUI::PushGroup(screen);
    // The caption is drawn as a button, but the result is dropped, so pressing it does nothing
    // here.
    GUI::Button(GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, kCaption), screen), Needed(textTable)->GetField(23),
                CustomStyleOf(7));
    GUI::PopGroup();
}

System::Collections::IEnumerator* TimedBannerScreen::HideLater()
{
    // No state is set here: the coroutine relies on a newly allocated object holding zero, which
    // is the first step of MoveNext. The screen must be set before the object is returned, since
    // the last step writes to it.
    auto* routine = static_cast<BannerHideCoroutine*>(AllocateManagedObject(&BannerHideCoroutine::s_ManagedClass));
    routine->screen = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// ---- the pager ---------------------------------------------------------------------------------

void PagerScreen::Ctor()
{
    // Made in the constructor so that ApplyLayout has an array of full length to fill on the first
    // pass.
    inUse = static_cast<Layout*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, kSlotCount));
}

void PagerScreen::Start()
{
    registry = FindRegistry();
    // Only the first use of the registry goes through Needed; the lines after it rely on that
    // check.
    soundEffects = ComponentOf<SoundEffects>(Needed(registry)->GetSoundObject());
    menuState = ComponentOf<MenuState>(registry->GetMenuStateObject());
    loadingOverlay = ComponentOf<LoadingOverlay>(registry->GetLoadingOverlayObject());
    // These two screens need not be in the scene, so their fields may stay null while the pager
    // still moves the camera.
    textPages = OptionalComponentOf<TextPagesScreen>(registry->GetTextPagesObject());
    noticePanel = OptionalComponentOf<NoticePanelScreen>(registry->GetNoticePanelObject());
}

void PagerScreen::ApplyLayout()
{
    // Hands over one skin and one rectangle set per device class, in the same order, along with
    // the array that receives the chosen set. The two lists must stay in step, or a class would
    // get another class's rectangles.
    ApplyInlineSets({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse, kSlotCount);
}

void PagerScreen::CopyLayoutToClasses()
{
    // Names the screen and the three buttons only. The icon slots and layout3 are not part of this
    // copy, so they have to be kept up separately.
    CopyInUse({layout0, layout1, layout2}, inUse, {kScreen, kPreviousButton, kNextButton, kBackButton});
}

void PagerScreen::OnGUI()
{
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    const Rect previous = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kPreviousButton), screen);
    if (GUI::Button(previous, Empty()))
    {
        // A press steps the camera and then whichever paged screens exist, so that all of them
        // move by one page together. The next button below mirrors this.
        Needed(soundEffects)->PlayClick();
        Needed(railCamera)->Previous();
        if (ZelkoEngine::Object::op_Implicit(textPages))
            textPages->Previous();
        if (ZelkoEngine::Object::op_Implicit(noticePanel))
            noticePanel->PreviousPage();
    }
    // Drawn after its button so that the icon lies on top of it.
    DrawIconInside(previous, SlotOf(inUse, kPreviousIcon), previousIcon);
    const Rect next = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kNextButton), screen);
    if (GUI::Button(next, Empty()))
    {
        Needed(soundEffects)->PlayClick();
        Needed(railCamera)->Next();
        if (ZelkoEngine::Object::op_Implicit(textPages))
            textPages->Next();
        if (ZelkoEngine::Object::op_Implicit(noticePanel))
            noticePanel->NextPage();
    }
    DrawIconInside(next, SlotOf(inUse, kNextIcon), nextIcon);
    GUI::PopGroup();
    // The menu mode is read on each pass, so the back button comes and goes with it, while the two
    // arrows stay.
    if (Needed(menuState)->GetMode() == 0)
    {
        // Drawn outside the screen's group: the rectangle counts from the screen's origin.
        const Rect back = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kBackButton), screen);
        // The coroutine is started by name, so LoadSceneAfterClick has to stay registered below
        // under the name this constant holds. No click sound is played here; BeginLeaving is given
        // the sound effects instead.
        if (GUI::Button(back, Empty()))
            StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(0));
        DrawIconInside(back, SlotOf(inUse, kBackIcon), backIcon);
    }
}

System::Collections::IEnumerator* PagerScreen::LoadSceneAfterClick(ManagedString* target)
{
    return ScreenLoadCoroutine<PagerScreen>::New(this, target);
}

bool PagerScreen::BeginLeaving()
{
    // The busy flag belongs to this screen and is handed to the shared step together with the
    // overlay and the sounds; SingleButtonScreen leaves in the same way.
    return BeginLeavingOnce(busy, loadingOverlay, soundEffects);
}

// ---- the two one-button screens ----------------------------------------------------------------

void SoundButtonScreen::OnGUI()
{
    // This screen has one fixed skin and one fixed layout, so there is no ApplyLayout step and
    // nothing depends on the device class.
    GUI::set_skin(skin);
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(layout, kScreen));
    GUI::PushGroup(screen);
    if (GUI::Button(GuiLayoutHelper::LayoutRect(SlotOf(layout, kButton), screen), Empty()))
    {
        // The first of the two click sounds; BeginLeaving plays the clip again.
        PlayOnOwnSource(this, clickClip);
        StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(1));
    }
    GUI::PopGroup();
}

System::Collections::IEnumerator* SoundButtonScreen::LoadSceneAfterClick(ManagedString* target)
{
    return ScreenLoadCoroutine<SoundButtonScreen>::New(this, target);
}

bool SoundButtonScreen::BeginLeaving()
{
    PlayOnOwnSource(this, clickClip);
    // With no busy flag to consult, leaving is never refused, unlike on the screens that use
    // BeginLeavingOnce.
    return true;
}

void SingleButtonScreen::Start()
{
    // The layouts are collected once, while the choice among them is made again on each OnGUI pass
    // by ApplyLayout.
    layouts = ScreenLayout::CollectOf<SingleButtonLayout>(this);
    registry = FindRegistry();
    soundEffects = ComponentOf<SoundEffects>(Needed(registry)->GetSoundObject());
    loadingOverlay = ComponentOf<LoadingOverlay>(registry->GetLoadingOverlayObject());
}

void SingleButtonScreen::ApplyLayout()
{
    layoutInUse = ScreenLayout::Select(layouts);
}

void SingleButtonScreen::OnGUI()
{
    ApplyLayout();
    // Descriptors are read from layoutInUse, so ApplyLayout has to run before this line.
    const Rect screen = GuiLayoutHelper::ScreenRect(ScreenLayout::Descriptor(layoutInUse, kScreen));
    GUI::PushGroup(screen);
    const Rect button = GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, kButton), screen);
    // The press only starts the coroutine; the icon is still drawn and the group still closed in
    // the same pass.
    if (GUI::Button(button, Empty()))
        StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(13));
    DrawIconInside(button, ScreenLayout::Descriptor(layoutInUse, kIcon), icon);
    GUI::PopGroup();
}

System::Collections::IEnumerator* SingleButtonScreen::LoadSceneAfterClick(ManagedString* target)
{
    return ScreenLoadCoroutine<SingleButtonScreen>::New(this, target);
}

bool SingleButtonScreen::BeginLeaving()
{
    return BeginLeavingOnce(busy, loadingOverlay, soundEffects);
}

// ---- the name card -----------------------------------------------------------------------------

void PlayerNameCard::Ctor()
{
    // An empty name keeps the card hidden until Start has read the real one.
    playerName = Empty();
}

void PlayerNameCard::Start()
{
    layouts = ScreenLayout::CollectOf<PlayerNameCardLayout>(this);
    registry = FindRegistry();
    progress = ComponentOf<ProgressFacade>(Needed(registry)->GetProgressObject());
    menuState = ComponentOf<MenuState>(registry->GetMenuStateObject());
    textTable = TextTableOf(registry);
    // The name is read once, so a change to the settings does not show until this screen is
    // started again.
    playerName = Needed(Needed(progress)->GetSettings())->ExtraText;
}

void PlayerNameCard::ApplyLayout()
{
    layoutInUse = ScreenLayout::Select(layouts);
}

void PlayerNameCard::OnGUI()
{
    ApplyLayout();
    // The card is left out when the menu is in another mode or the player has no name. Returning
    // here is fine for the GUI state, because no group has been opened yet.
    if (Needed(menuState)->GetMode() != 0 || System::StringOperations::IsNullOrEmpty(playerName))
        return;
    const Rect screen = GuiLayoutHelper::ScreenRect(ScreenLayout::Descriptor(layoutInUse, kScreen));
    GUI::PushGroup(screen);
    // Inside the group the origin is the screen rectangle's corner, so the box starts at 0, 0 to
    // cover the whole group.
    GUI::Box(Rect{0.0f, 0.0f, screen.m_Width, screen.m_Height}, Empty());
    GUI::Label(GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, kCaption), screen), Needed(textTable)->GetField(6),
               CustomStyleOf(2));
    GUI::Label(GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, kName), screen), playerName, CustomStyleOf(18));
    GUI::PopGroup();
}

// ---- the statistics ----------------------------------------------------------------------------

void StatisticsScreen::Ctor()
{
    inUse = static_cast<Layout*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, kSlotCount));
}

void StatisticsScreen::Start()
{
    registry = FindRegistry();
    progress = ComponentOf<ProgressFacade>(Needed(registry)->GetProgressObject());
    // The counters are fetched once; OnGUI reads all its figures through this pointer and never
    // asks the progress service again.
    counters = Needed(progress)->GetCounters();
}

void StatisticsScreen::ApplyLayout()
{
    // There are only three sets here, so the third is passed twice and serves the fourth device
    // class as well.
    ApplyInlineSets({skin0, skin1, skin2, skin2}, {layout0, layout1, layout2, layout2}, inUse, kSlotCount);
}

void StatisticsScreen::CopyLayoutToClasses()
{
    // Lists all the slots the drawing uses, the five numbers by offset from kNumber1. A new slot
    // has to be added here too if it is to be copied.
    CopyInUse({layout0, layout1, layout2}, inUse, {kScreen, kNumber1, kNumber1 + 1, kNumber1 + 2, kNumber1 + 3, kNumber1 + 4, kLevelTime, kStageTime});
}

// Splits seconds into hours, minutes and a remainder. For 3725.5 the hours are 1, leaving 125.5;
// the minutes are 2, leaving 5.5, which stays a float, so the formatter receives the fraction.
ManagedString* StatisticsScreen::FormatTime(float seconds)
{
    // Saved seconds come from the preferences file: a huge value or no number must not reach an
    // undefined conversion.
    const int32_t hours = ZelkoEngine::Mathf::SaturateToInt(seconds) / 3600;
    const float rest = seconds - float(hours) * 3600.0f;
    const int32_t minutes = ZelkoEngine::Mathf::SaturateToInt(rest) / 60;
    const float secondsLeft = rest - float(minutes) * 60.0f;
    ManagedString* separator = NameText(GameNames::StatisticsTimeSeparator);
    // Joined from the inside out: hours, separator and minutes first, then the separator again and
    // the seconds.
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
    // Checked before the table below reads the first counter through the pointer.
    Needed(counters);
    struct Shown
    {
        const char* format;
        int32_t value;
    };
    // Row order decides the place on screen: row i goes to slot kNumber1 + i, so GoalsScored, in
    // row 3, lands in kNumber1 + 3. The slots must therefore be consecutive in the enum.
    const Shown numbers[] = {{GameNames::StatisticsFormat1, counters->LevelsFinished},
                             {GameNames::StatisticsFormat2, counters->LevelsWon},
                             {GameNames::StatisticsFormat3, counters->LevelsLost},
                             {GameNames::StatisticsFormat4, counters->GoalsScored},
                             {GameNames::StatisticsFormat5, counters->TaggedTotal}};
    // The bound is written out, so a row added to the table needs a new bound and a new slot as
    // well.
    for (int32_t i = 0; i < 5; ++i)
        GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kNumber1 + i), screen),
                   Composite(numbers[i].format, BoxManagedValue(ManagedClassOf<int32_t>::Get(), &numbers[i].value)), CustomStyleOf(2));
    // The two play times are drawn apart from the loop, because they go through FormatTime and get
    // a prefix instead of a format.
    GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kLevelTime), screen),
               System::StringOperations::Concat(NameText(GameNames::StatisticsLevelTimePrefix), FormatTime(counters->LevelPlayTime)),
               CustomStyleOf(2));
    GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kStageTime), screen),
               System::StringOperations::Concat(NameText(GameNames::StatisticsStageTimePrefix), FormatTime(counters->StagePlayTime)),
               CustomStyleOf(2));
    GUI::PopGroup();
}

// ---- registration ------------------------------------------------------------------------------

using PagerLoadCoroutine = ScreenLoadCoroutine<PagerScreen>;
using SoundButtonLoadCoroutine = ScreenLoadCoroutine<SoundButtonScreen>;
using SingleButtonLoadCoroutine = ScreenLoadCoroutine<SingleButtonScreen>;
// Each screen's load coroutine is a separate class made from the template, so each needs its own
// registration and managed name. A further screen that leaves this way needs another alias and
// another line here.
ZELKO_SCREEN_LOAD_COROUTINE(PagerLoadCoroutine, GAME_ASSEMBLY, "PagerLoadCoroutine")
ZELKO_SCREEN_LOAD_COROUTINE(SoundButtonLoadCoroutine, GAME_ASSEMBLY, "SoundButtonLoadCoroutine")
ZELKO_SCREEN_LOAD_COROUTINE(SingleButtonLoadCoroutine, GAME_ASSEMBLY, "SingleButtonLoadCoroutine")

ZELKO_BEGIN_MANAGED_CLASS(BannerHideCoroutine, GAME_ASSEMBLY, "", "BannerHideCoroutine", ManagedObject)
    ZELKO_INTERFACE(System::Collections::IEnumerator)
    ZELKO_FIELD(screen, kManagedFieldPrivate)
    ZELKO_FIELD(current, kManagedFieldPrivate)
    ZELKO_FIELD(state, kManagedFieldPrivate)
    ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TimedBannerScreen, GAME_ASSEMBLY, "", "TimedBannerScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(layouts, kManagedFieldPrivate)
    ZELKO_FIELD(layoutInUse, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(textTable, kManagedFieldPrivate)
    ZELKO_FIELD(shown, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(HideLater, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PagerScreen, GAME_ASSEMBLY, "", "PagerScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(skin0, kManagedFieldPublic)
    ZELKO_FIELD(skin1, kManagedFieldPublic)
    ZELKO_FIELD(skin2, kManagedFieldPublic)
    ZELKO_FIELD(skin3, kManagedFieldPublic)
    ZELKO_FIELD(layout0, kManagedFieldPublic)
    ZELKO_FIELD(layout1, kManagedFieldPublic)
    ZELKO_FIELD(layout2, kManagedFieldPublic)
    ZELKO_FIELD(layout3, kManagedFieldPublic)
    ZELKO_FIELD(inUse, kManagedFieldPrivate)
    ZELKO_FIELD(previousIcon, kManagedFieldPublic)
    ZELKO_FIELD(nextIcon, kManagedFieldPublic)
    ZELKO_FIELD(backIcon, kManagedFieldPublic)
    ZELKO_FIELD(railCamera, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(loadingOverlay, kManagedFieldPrivate)
    ZELKO_FIELD(textPages, kManagedFieldPrivate)
    ZELKO_FIELD(noticePanel, kManagedFieldPrivate)
    ZELKO_FIELD(busy, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SoundButtonScreen, GAME_ASSEMBLY, "", "SoundButtonScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(skin, kManagedFieldPublic)
    ZELKO_FIELD(layout, kManagedFieldPublic)
    ZELKO_FIELD(clickClip, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SingleButtonScreen, GAME_ASSEMBLY, "", "SingleButtonScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(icon, kManagedFieldPublic)
    ZELKO_FIELD(layouts, kManagedFieldPrivate)
    ZELKO_FIELD(layoutInUse, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(loadingOverlay, kManagedFieldPrivate)
    ZELKO_FIELD(busy, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PlayerNameCard, GAME_ASSEMBLY, "", "PlayerNameCard", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(layouts, kManagedFieldPrivate)
    ZELKO_FIELD(layoutInUse, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(textTable, kManagedFieldPrivate)
    ZELKO_FIELD(playerName, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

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
