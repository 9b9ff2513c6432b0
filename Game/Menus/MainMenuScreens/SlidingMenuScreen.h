#pragma once
// The title menu's sliding variant: its five entries in a panel that slides in and highlights one
// entry after the other; the first click wins and leaves through the shared load. Main thread.
#include "Game/Menus/Layout/ScreenLayout.h"
#include "Game/Menus/Navigation/ScreenLoadCoroutine.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct LoadingOverlay;
struct OnceFlags;
struct SceneRegistry;
struct SoundEffects;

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
