/*
 * Shows a sliding panel where a player types a name and searches for it, with a back button to the
 * main menu. Start gathers the services through the registry, and OnGUI then draws and handles the
 * presses in one pass. A search goes through LookUp, which picks a text from the table and stores
 * it in message for the same pass to draw. The slide button starts a tween whose steps change
 * slideOffset, which shifts the whole panel. Leaving saves the entry list first and then starts a
 * coroutine that loads the menu scene.
 */
#include "Game/Menus/CodeEntry/NameListScreen.h"
#include "Game/Gameplay/EntryList/NamedEntryList.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/MenuScreenParts.h"
#include "Game/Menus/Navigation/ScreenLoadCoroutine.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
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
#include "Game/Services/SessionState.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenSupport.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace MenuScreenParts;
using ZelkoEngine::GUI;
using Rect = ZelkoEngine::Rect;

namespace
{
// The text table entries of the search's four answers and of the form's caption.
constexpr int32_t kListFullText = 88;
constexpr int32_t kOwnNameText = 87;
constexpr int32_t kListedText = 86;
// The starting answer, kept when none of the other three cases applies.
constexpr int32_t kRefusedText = 85;
constexpr int32_t kFormCaptionText = 82;
}

void NameListScreen::Ctor()
{
    enteredName = Empty();
    message = Empty();
}

void NameListScreen::Start()
{
    layouts = ScreenLayout::CollectOf<NameListLayout>(this);
    // The registry comes first because the services below are looked up through it, and texts must
    // be set before its table can be read.
    registry = FindRegistry();
    texts = ServiceOf<LocalizedTexts>(registry, &SceneRegistry::GetTextsObject);
    textTable = Needed(texts)->GetTable();
    loadingOverlay = ServiceOf<LoadingOverlay>(registry, &SceneRegistry::GetLoadingOverlayObject);
    soundEffects = ServiceOf<SoundEffects>(registry, &SceneRegistry::GetSoundObject);
    progress = ServiceOf<ProgressFacade>(registry, &SceneRegistry::GetProgressObject);
    sessionState = ServiceOf<SessionState>(registry, &SceneRegistry::GetSessionStateObject);
    menuState = ServiceOf<MenuState>(registry, &SceneRegistry::GetMenuStateObject);
    entryList = ServiceOf<NamedEntryList>(registry, &SceneRegistry::GetEntryListObject);
    themeAssets = ServiceOf<ThemeAssets>(registry, &SceneRegistry::GetThemeObject);
    lookupState = kIdle;
}

void NameListScreen::ApplyLayout()
{
    layoutInUse = ScreenLayout::Select(layouts);
}

// The tests run in a fixed order and the first match decides the answer. A full list wins over the
// rest, so searching for one's own name then still gives 88 instead of 87.
void NameListScreen::LookUp()
{
    int32_t answer = kRefusedText;
    // The same as a count of at least kListCapacity: with a capacity of 50, 49 entries pass and 50
    // do not. Needed here also covers the plain entryList use further down, since this test runs
    // in every search.
    if (Needed(entryList)->Count() > kListCapacity - 1)
        answer = kListFullText;
    else if (System::StringOperations::Equals(enteredName, Needed(Needed(progress)->GetSettings())->ExtraText))
        answer = kOwnNameText;
    else if (entryList->Contains(enteredName))
        answer = kListedText;
    else
        Needed(sessionState)->RequestEntry(enteredName); // refused: nothing here grants an entry
    // The text is fetched once per search and kept, and the next search overwrites it.
    message = Needed(textTable)->GetField(answer);
    lookupState = kMessageShown;
}

void NameListScreen::OnGUI()
{
    ApplyLayout();
    GuiRectSpec* screenSpec = ScreenLayout::Descriptor(layoutInUse, kScreen);
    Rect screen = GuiLayoutHelper::ScreenRect(screenSpec);
    // Shifts the group before it is pushed, so the form, the slide button and the message all move
    // with the offset.
    screen.m_XMin += float(slideOffset);
    GUI::PushGroup(screen);

    const Rect slide = GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, kSlideButton), screen);
    if (GUI::Button(slide, Empty()))
    {
        Needed(soundEffects)->PlayClick();
        // Closed, the panel lies the screen descriptor's x offset out of place; opening slides it
        // back by that much. An earlier click's tween is left running.
        const float to = panelOpen == 1 ? 0.0f : -screenSpec->offsetX;
        // Starting from the current offset lets a click in mid-slide turn back without a jump.
        // With an x offset of -300, opening goes from 0 to 300; a click at 120 then heads from 120
        // back to 0.
        Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::From, float(slideOffset)},
                                                      {TweenKeys::To, to},
                                                      {TweenKeys::OnUpdate, GameNames::SlideOffsetMethodName},
                                                      {TweenKeys::Easing, TweenEasing::InOutQuadratic}}));
        // Flipped only after the target is chosen, as that choice depends on the old state.
        panelOpen = panelOpen == 1 ? 0 : 1;
    }
    // Drawn after the click is handled, so the icon already matches the new state in the pass that
    // took the press.
    DrawIconInside(slide, ScreenLayout::Descriptor(layoutInUse, kSlideIcon), panelOpen == 1 ? openIcon : closedIcon);

    const Rect form = GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, kForm), screen);
    GUI::PushGroup(form);
    // The form's backdrop is a box: a button there, drawn before the field and the search button,
    // would take every press inside the form, and neither could ever be used.
    GUI::Box(Rect{0.0f, 0.0f, form.m_Width, form.m_Height}, Empty(), CustomStyleOf(SkinStyle::Panel));
    GUI::Label(GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, kFormCaption), form), Needed(textTable)->GetField(kFormCaptionText),
               CustomStyleOf(SkinStyle::Value));
    // The field returns the edited text, so the result must be stored on every pass; kNameLength
    // caps its length. Being drawn before the search button, it gives LookUp the newest text.
    enteredName = GUI::TextField(GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, kNameField), form), enteredName, kNameLength);
    const Rect search = GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, kSearchButton), form);
    if (GUI::Button(search, Empty()))
    {
        Needed(soundEffects)->PlayClick();
        LookUp();
    }
    DrawIconInside(search, ScreenLayout::Descriptor(layoutInUse, kSearchIcon), searchIcon);
    GUI::PopGroup();

    if (lookupState == kMessageShown)
    {
        // Inside the screen group but outside the form, so its rectangle is measured against the
        // whole panel.
        const Rect panel = GuiLayoutHelper::LayoutRect(ScreenLayout::Descriptor(layoutInUse, kMessagePanel), screen);
        GUI::PushGroup(panel);
        const Rect whole{0.0f, 0.0f, panel.m_Width, panel.m_Height};
        GUI::Button(whole, Empty(), CustomStyleOf(SkinStyle::Panel));
        GUI::Label(whole, message, CustomStyleOf(SkinStyle::Message));
        GUI::PopGroup();
    }
    GUI::PopGroup();

    // The back button stays in place while the panel slides.
    if (Needed(menuState)->GetMode() == 0)
    {
        const Rect back = GuiLayoutHelper::ScreenRect(ScreenLayout::Descriptor(layoutInUse, kBackButton));
        if (GUI::Button(back, Empty()))
        {
            // Saved before the coroutine starts, so the save is requested while this screen is
            // still in place.
            Needed(entryList)->Save();
            StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(SceneNameTable::kMainMenu));
        }
        DrawIconInside(back, ScreenLayout::Descriptor(layoutInUse, kBackIcon), backIcon);
    }
}

// Started by name from OnGUI, so it has to stay registered. It only creates the coroutine object;
// the loading happens as the engine steps through it.
System::Collections::IEnumerator* NameListScreen::LoadSceneAfterClick(ManagedString* target)
{
    return ScreenLoadCoroutine<NameListScreen>::New(this, target);
}

// Passes the busy flag with the overlay and the sounds to the shared helper and returns its
// answer; Start has to have looked up both services by then.
bool NameListScreen::BeginLeaving()
{
    return BeginLeavingOnce(busy, loadingOverlay, soundEffects);
}

// ---- registration ------------------------------------------------------------------------------

using NameListLoadCoroutine = ScreenLoadCoroutine<NameListScreen>;
// Each instantiation of the coroutine template is a type of its own, so this screen's version is
// registered under its own managed name.
ZELKO_SCREEN_LOAD_COROUTINE(NameListLoadCoroutine, GAME_ASSEMBLY, "NameListLoadCoroutine")

ZELKO_BEGIN_MANAGED_CLASS(NameListScreen, GAME_ASSEMBLY, "", "NameListScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(closedIcon, kManagedFieldPublic)
    ZELKO_FIELD(openIcon, kManagedFieldPublic)
    ZELKO_FIELD(searchIcon, kManagedFieldPublic)
    ZELKO_FIELD(extraTexture0, kManagedFieldPublic)
    ZELKO_FIELD(extraTexture1, kManagedFieldPublic)
    ZELKO_FIELD(backIcon, kManagedFieldPublic)
    ZELKO_FIELD(layouts, kManagedFieldPrivate)
    ZELKO_FIELD(layoutInUse, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(sessionState, kManagedFieldPrivate)
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(entryList, kManagedFieldPrivate)
    ZELKO_FIELD(textTable, kManagedFieldPrivate)
    ZELKO_FIELD(themeAssets, kManagedFieldPrivate)
    ZELKO_FIELD(enteredName, kManagedFieldPrivate)
    ZELKO_FIELD(lookupState, kManagedFieldPrivate)
    ZELKO_FIELD(loadingOverlay, kManagedFieldPrivate)
    ZELKO_FIELD(busy, kManagedFieldPrivate)
    ZELKO_FIELD(message, kManagedFieldPrivate)
    ZELKO_FIELD(panelOpen, kManagedFieldPrivate)
    ZELKO_FIELD(slideOffset, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(SetSlideOffset, kManagedMethodPublic)
    ZELKO_METHOD(LookUp, kManagedMethodPublic)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
