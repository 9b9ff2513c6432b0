#pragma once
// The small screens of the menu scenes: a banner shown for the first 2 s of game time; a pager
// whose arrows step the rail camera and the paged screens one page, with a back button while no
// hint is up; a one-button screen that clicks on its own audio source (twice per click, with no
// busy flag) and one that leaves through the shared load coroutine; a card with the player's name
// from the settings; and a statistics panel of the counters as they were at start. Main thread.
#include "Game/Menus/ScreenLayout.h"
#include "Game/Menus/ScreenLoadCoroutine.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine { struct AudioClip; struct GUISkin; }
struct CountersRecord;
struct GuiRectSpec;
struct LoadingOverlay;
struct MenuState;
struct NoticePanelScreen;
struct ProgressFacade;
struct RailCamera;
struct SceneRegistry;
struct SoundEffects;
struct TextPagesScreen;
struct TextTable;
struct TimedBannerScreen;

// Hides the banner after its 2 s.
struct BannerHideCoroutine : ManagedObject
{
    static constexpr float kShownSeconds = 2.0f;

    TimedBannerScreen* screen;
    ManagedObject* current;
    int32_t state;

    bool MoveNext();
    ManagedObject* get_Current() { return current; }
    void Reset() {}
    ZELKO_MANAGED_CLASS();
};

struct TimedBannerScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kCaption, kSlotCount };

    ScreenLayout::ByClass* layouts;
    ScreenLayout* layoutInUse;
    SceneRegistry* registry;
    TextTable* textTable;
    bool shown;

    void Ctor() { shown = true; }
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    System::Collections::IEnumerator* HideLater();
    ZELKO_MANAGED_CLASS();
};

struct PagerScreen : ZelkoEngine::MonoBehaviour
{
    using Layout = ManagedArrayOf<GuiRectSpec*>;
    enum Slot { kScreen, kPreviousButton, kPreviousIcon, kNextButton, kNextIcon, kBackButton, kBackIcon, kSlotCount };

    ZelkoEngine::GUISkin* skin0;
    ZelkoEngine::GUISkin* skin1;
    ZelkoEngine::GUISkin* skin2;
    ZelkoEngine::GUISkin* skin3;
    Layout* layout0;
    Layout* layout1;
    Layout* layout2;
    Layout* layout3;
    Layout* inUse;
    ZelkoEngine::Texture* previousIcon;
    ZelkoEngine::Texture* nextIcon;
    ZelkoEngine::Texture* backIcon;
    RailCamera* railCamera;
    SceneRegistry* registry;
    SoundEffects* soundEffects;
    MenuState* menuState;
    LoadingOverlay* loadingOverlay;
    TextPagesScreen* textPages;     // null when the scene has none
    NoticePanelScreen* noticePanel; // null when the scene has none
    bool busy;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    bool BeginLeaving();
    ZELKO_MANAGED_CLASS();
};

struct SoundButtonScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kButton, kSlotCount };

    ZelkoEngine::GUISkin* skin;
    ManagedArrayOf<GuiRectSpec*>* layout;
    ZelkoEngine::AudioClip* clickClip;

    void Start() {}
    void Update() {}
    void OnGUI();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    // Clicks once more on the screen's own audio source; no busy flag, no overlay.
    bool BeginLeaving();
    ZELKO_MANAGED_CLASS();
};

struct SingleButtonScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kButton, kIcon, kSlotCount };

    ZelkoEngine::Texture* icon;
    ScreenLayout::ByClass* layouts;
    ScreenLayout* layoutInUse;
    SceneRegistry* registry;
    SoundEffects* soundEffects;
    LoadingOverlay* loadingOverlay;
    bool busy;

    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    bool BeginLeaving();
    ZELKO_MANAGED_CLASS();
};

struct PlayerNameCard : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kCaption, kName, kSlotCount };

    ScreenLayout::ByClass* layouts;
    ScreenLayout* layoutInUse;
    SceneRegistry* registry;
    ProgressFacade* progress;
    MenuState* menuState;
    TextTable* textTable;
    ManagedString* playerName;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    ZELKO_MANAGED_CLASS();
};

struct StatisticsScreen : ZelkoEngine::MonoBehaviour
{
    using Layout = ManagedArrayOf<GuiRectSpec*>;
    enum Slot { kScreen, kNumber1, kLevelTime = kNumber1 + 5, kStageTime, kSlotCount };

    ZelkoEngine::GUISkin* skin0;
    ZelkoEngine::GUISkin* skin1;
    ZelkoEngine::GUISkin* skin2; // device class 3 too
    Layout* layout0;
    Layout* layout1;
    Layout* layout2; // device class 3 too
    Layout* inUse;
    SceneRegistry* registry;
    ProgressFacade* progress;
    CountersRecord* counters; // as it was at start

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    // Hours, the separator, minutes and the separator, seconds with their fraction (both in the
    // time format). Whole hours and minutes saturate at the int range; no number gives 0.
    static ManagedString* FormatTime(float seconds);
    ZELKO_MANAGED_CLASS();
};
