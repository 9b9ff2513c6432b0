/*
 * Draws the sliding title menu from state that several separate calls fill in. Start fetches the
 * layouts and services and prepares the highlight; until Show sets shown, OnGUI pushes and pops an
 * empty screen group. After that the tween moves panelOffset through SetPanelOffset, Update passes
 * the highlight on by rewriting entryStyles, and OnGUI reads both to draw the panel and its
 * buttons. A click starts the load coroutine by name, with the target scene as its argument. Start
 * has to come first, since it supplies the services, layouts and plain styles that the other
 * methods read.
 */
#include "Game/Menus/MainMenuScreens/SlidingMenuScreen.h"
#include <cstring>
#include <string>
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/MainMenuScreens/BoardScreen.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/EntryCards/LevelSelectScreen.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/MainMenuScreens/MainMenuScreen.h"
#include "Game/Menus/MainMenuScreens/MainMenuScreensHelpers.h"
#include "Game/Menus/MenuScreenParts.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Menus/MainMenuScreens/UnlockCounterScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenSupport.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace MenuScreenParts;
using ZelkoEngine::GUI;
using namespace MainMenuScreensHelpers;

void SlidingMenuScreen::Ctor()
{
    fastInterval = 13.5f;
    highlightInterval = 0.5f;
    highlightCount = 6;
    panelOffset = -500.0f;
    // A new managed array holds zeros, which is neither of the two styles used here, so Start
    // fills it before the entries are drawn.
    entryStyles = static_cast<ManagedArrayOf<int32_t>*>(NewManagedArray(ManagedClassOf<int32_t>::Get(), kEntryCount));
}

void SlidingMenuScreen::Start()
{
    layouts = ScreenLayout::CollectOf<SlidingMenuLayout>(this);
    registry = FindRegistry();
    soundEffects = ServiceOf<SoundEffects>(registry, &SceneRegistry::GetSoundObject);
    onceFlags = ServiceOf<OnceFlags>(registry, &SceneRegistry::GetOnceFlagsObject);
    loadingOverlay = ServiceOf<LoadingOverlay>(registry, &SceneRegistry::GetLoadingOverlayObject);
    shadowOffset = ScreenSizeHelper::GetClassSize();
    // Until the first run is over OnGUI draws entry 0 alone. A count of 2 makes the highlight
    // alternate between step 1 (entry 1, not drawn) and step 0 (entry 0), so the play button
    // blinks instead of waiting through six steps.
    if (!Needed(onceFlags)->IsSet(kFirstRunFlag))
        highlightCount = 2;
    // Update leaves the timer alone until shown is set, so the highlight first moves one full
    // interval after Show.
    highlightTimer = highlightInterval;
    for (int32_t i = 0; i < kEntryCount; ++i)
        entryStyles->At<int32_t>(i) = kPlainStyle;
}

void SlidingMenuScreen::ApplyLayout()
{
    layoutInUse = ScreenLayout::Select(layouts);
}

// The slide's range comes from layoutInUse, which only ApplyLayout sets. If Show runs before the
// first ApplyLayout or OnGUI, the panel slides from -500 to 0 instead.
void SlidingMenuScreen::Show()
{
    float start = -500.0f;
    float end = 0.0f;
    if (ZelkoEngine::Object::op_Implicit(layoutInUse))
    {
        GuiRectSpec* panel = ScreenLayout::Descriptor(layoutInUse, kPanel);
        // One panel width to the left: a width of 640 gives a start of -640, which puts the
        // panel's right edge at 0.
        start = -panel->width;
        end = panel->offsetX;
    }
    // Set here as well as in the tween, so that a draw before the tween's first update doesn't
    // show the panel at an old offset.
    panelOffset = start;
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::From, start},
                                                  {TweenKeys::To, end},
                                                  {TweenKeys::OnUpdate, GameNames::SlidePanelMethodName},
                                                  {TweenKeys::Easing, TweenEasing::InOutQuadratic}}));
    shown = true;
}

// Receives the tween's progress. The parameter is an integer, so the stored offset is always a
// whole number.
void SlidingMenuScreen::SetPanelOffset(int32_t value)
{
    panelOffset = float(value);
}

// Changes the interval only. A countdown already running ends at its old length, and the shorter
// one applies once Update reloads the timer.
void SlidingMenuScreen::UseFastHighlight()
{
    highlightInterval = 0.1f;
}

// Runs the highlight's clock. While the timer is positive a frame only counts it down; the first
// frame that finds it at zero or below makes the move and reloads it, so a move comes one frame
// after the timer runs out.
void SlidingMenuScreen::Update()
{
    if (!shown)
        return;
    if (highlightTimer > 0.0f)
    {
        highlightTimer -= ZelkoEngine::Time::get_deltaTime();
        return;
    }
    // Play, entry 1, entry 2, play again, entries 3 and 4; then play with the count restarted.
    static constexpr int32_t kEntryOfStep[] = {0, 1, 2, 0, 3, 4};
    int32_t step = highlightStep + 1;
    int32_t highlighted = 0;
    // The step is raised before it is used, so from step 0 a count of 6 gives steps 1, 2, 3, 4, 5,
    // 0 and lights entries 1, 2, 0, 3, 4, 0. If highlightCount is set above 6, the steps beyond
    // the table give -1 and light nothing.
    if (step > highlightCount - 1)
        step = 0;
    else
        highlighted = step < int32_t(std::size(kEntryOfStep)) ? kEntryOfStep[step] : -1;
    highlightStep = step;
    // Every style is rewritten, which also clears the previous highlight.
    for (int32_t i = 0; i < kEntryCount; ++i)
        entryStyles->At<int32_t>(i) = i == highlighted ? kHighlightStyle : kPlainStyle;
    highlightTimer = highlightInterval;
}

void SlidingMenuScreen::OnGUI()
{
    ApplyLayout();
    ManagedArrayOf<GuiRectSpec*>* descriptors = layoutInUse->descriptors;
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(descriptors, kScreen));
    GUI::PushGroup(screen);
    if (shown)
    {
        Rect panel = GuiLayoutHelper::LayoutRect(SlotOf(descriptors, kPanel), screen);
        // The slide replaces the left edge only; top, width and height stay as laid out. It must
        // be set before the group is pushed, because that is what carries the entries along.
        panel.m_XMin = panelOffset;
        GUI::PushGroup(panel);
        const bool firstRunOver = Needed(onceFlags)->IsSet(kFirstRunFlag);
        Texture* const icons[kEntryCount] = {entry0Icon, entry1Icon, entry2Icon, entry3Icon, entry4Icon};
        // entry 0 plays (PlayTarget), so its row is never read
        static constexpr int32_t kTargets[kEntryCount] = {-1, SceneNameTable::kIntroduction, SceneNameTable::kShop,
                                                          SceneNameTable::kAchievements, SceneNameTable::kInformation};
        // Entry 0 gets a deeper shadow than the rest: with an offset of 4 its shadow moves by 5,
        // the others' by 4.
        const float offset = float(shadowOffset);
        for (int32_t entry = 0; entry < kEntryCount; ++entry)
        {
            // This leaves only the loop, so the panel group is still popped below.
            if (entry > 0 && !firstRunOver)
                break;
            // Buttons and icons alternate from slot 2 on: entry 3 has its button in slot 8 and its
            // icon in slot 9.
            const Rect button = GuiLayoutHelper::LayoutRect(SlotOf(descriptors, kEntry0 + 2 * entry), panel);
            if (DrawEntry(button, entry == 0 ? 1.25f * offset : offset, shadowTexture, entryStyles->At<int32_t>(entry),
                          SlotOf(descriptors, kEntry0 + 2 * entry + 1), icons[entry]))
                StartCoroutine(NameText(GameNames::LoadSceneMethodName),
                               entry == 0 ? PlayTarget(onceFlags) : SceneNameTable::Get(kTargets[entry]));
        }
        GUI::PopGroup();
    }
    GUI::PopGroup();
}

// Only creates the coroutine object for this screen and target; the steps of the load are in
// ScreenLoadCoroutine.
System::Collections::IEnumerator* SlidingMenuScreen::LoadSceneAfterClick(ManagedString* target)
{
    return ScreenLoadCoroutine<SlidingMenuScreen>::New(this, target);
}

// Keeps the busy latch per screen and hands it to the shared helper with the overlay and sound. It
// is not in the managed method list below, so it can be called from C++ but not by name.
bool SlidingMenuScreen::BeginLeaving()
{
    return BeginLeavingOnce(busy, loadingOverlay, soundEffects);
}

using SlidingMenuLoadCoroutine = ScreenLoadCoroutine<SlidingMenuScreen>;

// The alias above gives this template instance a plain name to register under.
ZELKO_SCREEN_LOAD_COROUTINE(SlidingMenuLoadCoroutine, GAME_ASSEMBLY, "SlidingMenuLoadCoroutine")

ZELKO_BEGIN_MANAGED_CLASS(SlidingMenuScreen, GAME_ASSEMBLY, "", "SlidingMenuScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(entry0Icon, kManagedFieldPublic)
    ZELKO_FIELD(entry1Icon, kManagedFieldPublic)
    ZELKO_FIELD(entry2Icon, kManagedFieldPublic)
    ZELKO_FIELD(entry3Icon, kManagedFieldPublic)
    ZELKO_FIELD(entry4Icon, kManagedFieldPublic)
    ZELKO_FIELD(shadowTexture, kManagedFieldPublic)
    ZELKO_FIELD(layouts, kManagedFieldPrivate)
    ZELKO_FIELD(layoutInUse, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(onceFlags, kManagedFieldPrivate)
    ZELKO_FIELD(loadingOverlay, kManagedFieldPrivate)
    ZELKO_FIELD(shadowOffset, kManagedFieldPrivate)
    ZELKO_FIELD(highlightTimer, kManagedFieldPrivate)
    ZELKO_FIELD(fastInterval, kManagedFieldPublic)
    ZELKO_FIELD(highlightInterval, kManagedFieldPublic)
    ZELKO_FIELD(highlightStep, kManagedFieldPrivate)
    ZELKO_FIELD(highlightCount, kManagedFieldPublic)
    ZELKO_FIELD(entryStyles, kManagedFieldPrivate)
    ZELKO_FIELD(panelOffset, kManagedFieldPrivate)
    ZELKO_FIELD(shown, kManagedFieldPrivate)
    ZELKO_FIELD(busy, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(Show, kManagedMethodPublic)
    ZELKO_METHOD(SetPanelOffset, kManagedMethodPublic)
    ZELKO_METHOD(UseFastHighlight, kManagedMethodPublic)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
