#pragma once
// A short localized hint in a themed frame. HintPopup (one per hint, in a scene) decides when its
// hint shows (by itself after an optional delay, on a ball entering its trigger, or on Show),
// fills the text's placeholder tokens, picks the frame texture and hides the hint after its
// display time of scaled game time; a once-only popup destroys its object after it hid.
// HintPopupScreen (one per scene, found by name) draws the hint that is shown and keeps the
// shared menu mode at 1 meanwhile, so no second hint and no back button shows. Every public
// operation of HintPopup initialises it first. Main thread.
#include "Game/Gameplay/GameRoutine.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    struct Collider;
    struct GUISkin;
}
struct GuiRectSpec;
struct LocalizedTexts;
struct MenuState;
struct OnceFlags;
struct SceneRegistry;
struct SoundEffects;
struct ThemeAssets;
struct ThemeEntryList;
struct HintPopupScreen;

struct StringList : ManagedList<ManagedString*>
{
    ZELKO_MANAGED_CLASS();
};

struct HintPopup : ZelkoEngine::MonoBehaviour
{
    using Texture = ZelkoEngine::Texture;

    // scene data
    ManagedString* textKey;
    int32_t displayTime; // seconds
    bool onlyOnce;
    int32_t iconThemeId;
    int32_t styleKind; // 0 the selected theme's frame, 1 the world's
    bool armedAtStart;
    GameObjectList* notifyObjects;
    ManagedString* onceFlagName; // a OnceFlagId member name, or empty
    bool triggerMode;
    float delay; // seconds before the automatic showing
    ManagedString* replacement;
    StringList* replacementList;
    bool useThemeEntry;
    int32_t themeEntryId;
    bool useOwnTexture;
    Texture* ownTexture;
    // state
    float timeLeft;
    bool showing;
    bool wasShown;
    SceneRegistry* registry;
    SoundEffects* soundEffects;
    MenuState* menuState;
    LocalizedTexts* texts;
    OnceFlags* onceFlags;
    ThemeAssets* themeAssets;
    HintPopupScreen* popupScreen;
    bool armed;
    bool alreadyDone;
    ManagedString* placeholderToken;
    Texture* frameTexture;
    bool initialised;

    void Ctor();
    void Start() { Init(); }
    void Init();
    void Update();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void Show(bool flag);
    void SetStyle(int32_t themeId);
    void Display();
    void Hide();
    bool IsShowing() { return showing; }
    bool WasShown() { return wasShown; }
    float GetDisplayTime() { return float(displayTime); }
    System::Collections::IEnumerator* DelayedShow();

private:
    // The frame texture of the style: the theme entry's, the selected theme's or the world's.
    void ChooseFrame();

public:
    ZELKO_MANAGED_CLASS();
};

// The wait before an automatic showing: marks the popup shown at once, waits its delay, shows it.
struct HintDelayCoroutine : ManagedObject
{
    HintPopup* popup;
    ManagedObject* current;
    int32_t step;

    bool MoveNext();
    ManagedObject* get_Current() { return current; }
    void Reset() {}
    ZELKO_MANAGED_CLASS();
};

struct HintPopupScreen : ZelkoEngine::MonoBehaviour
{
    using Texture = ZelkoEngine::Texture;
    static constexpr int32_t kSlots = 4; // screen, panel, label, picture

    Texture* defaultIcon;
    Texture* defaultFrame;
    ZelkoEngine::GUISkin* skin0;
    ZelkoEngine::GUISkin* skin1;
    ZelkoEngine::GUISkin* skin2; // also device class 3
#define ZELKO_HINT_LAYOUT_SET(CLASS) GuiRectSpec* screen##CLASS; GuiRectSpec* panel##CLASS; GuiRectSpec* label##CLASS; GuiRectSpec* picture##CLASS;
    ZELKO_HINT_LAYOUT_SET(0)
    ZELKO_HINT_LAYOUT_SET(1)
    ZELKO_HINT_LAYOUT_SET(2)
    ZELKO_HINT_LAYOUT_SET(3)
    ZELKO_HINT_LAYOUT_SET(InUse)
#undef ZELKO_HINT_LAYOUT_SET
    bool shown;
    ManagedString* text;
    Texture* frameTexture;
    Texture* iconTexture;
    int32_t themeId;
    ThemeEntryList* themeEntries;
    SceneRegistry* registry;
    MenuState* menuState;

    void Ctor();
    void Start();
    void Update() {}
    void SetPopup(bool show, ManagedString* text, int32_t themeId, Texture* frame);
    void SetShown(bool show);
    bool IsShown() { return shown; }
    void RefreshIcon();
    void ApplyLayout();
    void CopyLayoutToClasses();
    void OnGUI();
    ZELKO_MANAGED_CLASS();
};
