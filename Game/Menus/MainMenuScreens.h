#pragma once
// The screens of the title scene: the title menu (play, up to three more entries, quit and a
// corner button, the later entries once the first-run flag is set), its sliding variant (the
// entries in a panel that slides in and highlights one entry after the other), the board of two
// empty rows with a back button, and the unlock counter beside its icon. Each lays itself out per
// device class and leaves the scene through its own load coroutine; the first click of the two
// menus wins until the scene ends. Main thread.
#include "Game/Menus/ScreenLayout.h"
#include "Game/Menus/ScreenLoadCoroutine.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine { struct AudioClip; struct GUISkin; }
struct GuiRectSpec;
struct LevelSelectScreen;
struct LoadingOverlay;
struct OnceFlags;
struct SceneRegistry;
struct SoundEffects;
struct TextTable;

struct MainMenuScreen : ZelkoEngine::MonoBehaviour
{
    using Texture = ZelkoEngine::Texture;
    using Layout = ManagedArrayOf<GuiRectSpec*>;
    enum Slot
    {
        kScreen,
        kPanel,
        kPlay,
        kFirstRunPlay,
        kPlayIcon,
        kEntry2, // entry n's button at kEntry2 + 2 (n - 2), its icon in the slot after it
        kEntry2Icon,
        kEntry3,
        kEntry3Icon,
        kEntry4,
        kEntry4Icon,
        kQuit,
        kQuitIcon,
        kSlotCount
    };

    ZelkoEngine::GUISkin* skin0;
    ZelkoEngine::GUISkin* skin1;
    ZelkoEngine::GUISkin* skin2;
    ZelkoEngine::GUISkin* skin3;
    Layout* layout0; // thirteen descriptors per device class
    Layout* layout1;
    Layout* layout2;
    Layout* layout3;
    Layout* inUse;
    ZelkoEngine::AudioClip* clickClip; // played on the screen's own audio source
    Texture* playIcon;
    Texture* entry2Icon;
    Texture* entry3Icon;
    Texture* entry4Icon;
    Texture* quitIcon;
    Texture* shadowTexture;
    SceneRegistry* registry;
    OnceFlags* onceFlags;
    LoadingOverlay* loadingOverlay;
    ManagedString* menuName; // the menu is drawn only while it keeps its default
    int32_t shadowOffset;
    bool busy;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    // The load coroutine's first step: false while an earlier click already leaves.
    bool BeginLeaving();
    void PlayClick();
    ZELKO_MANAGED_CLASS();
};

struct SlidingMenuScreen : ZelkoEngine::MonoBehaviour
{
    using Texture = ZelkoEngine::Texture;
    enum Slot
    {
        kScreen,
        kPanel,
        kEntry0, // entry i's button at kEntry0 + 2 i, its icon in the slot after it
        kSlotCount = kEntry0 + 10
    };
    static constexpr int32_t kEntryCount = 5;
    static constexpr int32_t kPlainStyle = 16;
    static constexpr int32_t kHighlightStyle = 17;

    Texture* entry0Icon;
    Texture* entry1Icon;
    Texture* entry2Icon;
    Texture* entry3Icon;
    Texture* entry4Icon;
    Texture* shadowTexture;
    ScreenLayout::ByClass* layouts; // by device class, null where none came
    ScreenLayout* layoutInUse;
    SceneRegistry* registry;
    SoundEffects* soundEffects;
    OnceFlags* onceFlags;
    LoadingOverlay* loadingOverlay;
    int32_t shadowOffset;
    float highlightTimer;
    float fastInterval;
    float highlightInterval;
    int32_t highlightStep;
    int32_t highlightCount;
    ManagedArrayOf<int32_t>* entryStyles; // the custom style index of each entry
    float panelOffset;
    bool shown;
    bool busy;

    void Ctor();
    void Start();
    void Update();
    void OnGUI();
    void ApplyLayout();
    void Show();
    void SetPanelOffset(int32_t value);
    void UseFastHighlight();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    bool BeginLeaving();
    ZELKO_MANAGED_CLASS();
};

struct BoardScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot
    {
        kScreen,
        kRow1Panel,
        kRow1Caption,
        kRow2Panel,
        kRow2Caption,
        kUnused,
        kBackButton,
        kSlotCount
    };
    static constexpr int32_t kSlotsPerRow = 7;

    ZelkoEngine::GUISkin* skin;
    ManagedArrayOf<GuiRectSpec*>* layout;
    ZelkoEngine::AudioClip* clickClip;
    SceneRegistry* registry;
    TextTable* textTable;

    void Start();
    void Update() {}
    void OnGUI();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    // Clicks on the screen's own audio source; the board has no busy flag and no overlay.
    bool BeginLeaving();
    void PlayClick();
    ZELKO_MANAGED_CLASS();
};

struct UnlockCounterScreen : ZelkoEngine::MonoBehaviour
{
    using Layout = ManagedArrayOf<GuiRectSpec*>;
    enum Slot
    {
        kScreen,
        kIcon,
        kBackdrop,
        kNumber,
        kSlotCount
    };

    ZelkoEngine::GUISkin* skin0;
    ZelkoEngine::GUISkin* skin1;
    ZelkoEngine::GUISkin* skin2;
    ZelkoEngine::GUISkin* skin3;
    Layout* layout0;
    Layout* layout1;
    Layout* layout2;
    Layout* layout3;
    Layout* inUse;
    ZelkoEngine::Texture* iconTexture;
    LevelSelectScreen* levelSelect;
    int32_t number;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    void SetNumber(int32_t value) { number = value; }
    ZELKO_MANAGED_CLASS();
};
