#pragma once
// The panel that slides in from the side for looking up a typed name (at most 10 characters) for
// the list of named entries. A search answers, in this order: the list is full (20 entries), the
// name is the player's own (the settings' second string), the name is listed already, or the
// request for it was refused (which in this program is always so); the message stays until the
// next search replaces it, and the list is never extended from here. The panel lies its screen
// descriptor's x offset out of place while closed; the slide button moves it back and out again
// with a value tween. The form's backdrop is a box that answers no press, so the field and the
// search button under it take theirs. The back button, outside the sliding panel and drawn only while no hint is
// up, saves the list when it changed and returns to the menu scene. Main thread.
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct LoadingOverlay;
struct LocalizedTexts;
struct MenuState;
struct NamedEntryList;
struct ProgressFacade;
struct SceneRegistry;
struct SessionState;
struct SoundEffects;
struct TextTable;
struct ThemeAssets;

struct NameListScreen : ZelkoEngine::MonoBehaviour
{
    using Texture = ZelkoEngine::Texture;
    enum Slot
    {
        kScreen,
        kSlideButton, kSlideIcon,
        kForm, kFormCaption, kNameField, kSearchButton, kSearchIcon,
        kMessagePanel,
        kUndrawn0, kUndrawn1, kUndrawn2, kUndrawn3, kUndrawn4, kUndrawn5,
        kBackButton, kBackIcon,
        kSlotCount
    };
    enum LookupState { kIdle = 0, kMessageShown = 3 };
    static constexpr int32_t kNameLength = 10;
    // The list holds at most this many entries.
    static constexpr int32_t kListCapacity = 20;

    Texture* closedIcon;
    Texture* openIcon;
    Texture* searchIcon;
    Texture* extraTexture0; // scene data that this screen does not draw
    Texture* extraTexture1;
    Texture* backIcon;
    ScreenLayout::ByClass* layouts;
    ScreenLayout* layoutInUse;
    SceneRegistry* registry;
    ProgressFacade* progress;
    SessionState* sessionState;
    SoundEffects* soundEffects;
    LocalizedTexts* texts;
    MenuState* menuState;
    NamedEntryList* entryList;
    TextTable* textTable;
    ThemeAssets* themeAssets;
    ManagedString* enteredName;
    int32_t lookupState;
    LoadingOverlay* loadingOverlay;
    bool busy;
    ManagedString* message;
    int32_t panelOpen; // 0 closed, 1 open
    int32_t slideOffset; // pixels added to the screen rect's x

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void SetSlideOffset(int32_t value) { slideOffset = value; }
    // The answer to a search for the entered name, as the message panel shows it.
    void LookUp();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    bool BeginLeaving();
    ZELKO_MANAGED_CLASS();
};
