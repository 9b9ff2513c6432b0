#pragma once
// HintPopup (one per hint, in a scene) decides when its hint shows (by itself after an optional
// delay, on a ball entering its trigger, or on Show), fills the text's placeholder tokens, picks
// the frame texture and hides the hint after its display time of scaled game time; a once-only
// popup destroys its object after it hid. Every public operation of HintPopup initialises it first.
// Main thread.
#include "Game/Services/ScreenClasses.h"
#include "Game/Gameplay/GameObjectList.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "Game/Services/StringList.h"

namespace ZelkoEngine
{
    struct Collider;
}
struct LocalizedTexts;
struct MenuState;
struct OnceFlags;
struct SceneRegistry;
struct SoundEffects;
struct ThemeAssets;
struct HintPopupScreen;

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
