#pragma once
// At start picks the tip of the last of its three pairs whose once-flag is set and shows it from
// 3 s to 7 s, with a link button where its key has one. Main thread, in coroutines and OnGUI.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct LocalizedTexts;
struct OnceFlags;
struct ProgressFacade;
struct SceneRegistry;
struct SoundEffects;
struct StringList;
struct TextTable;

struct TipNoticeScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot { kPanel, kText, kLinkButton, kSlotCount };
    static constexpr int32_t kLinkText = 104;
    static constexpr float kShowAt = 3.0f;
    static constexpr float kHideAt = 7.0f;

    ManagedString* flagName1; // a once-flag member name, or empty
    StringList* keys1;
    ManagedString* flagName2;
    StringList* keys2;
    ManagedString* flagName3;
    StringList* keys3;
    ManagedString* text;
    ManagedString* link;
    bool shown;
    ScreenLayout::ByClass* layouts;
    ScreenLayout* layoutInUse;
    SceneRegistry* registry;
    SoundEffects* soundEffects;
    ProgressFacade* progress;
    OnceFlags* onceFlags;
    LocalizedTexts* texts;
    TextTable* table;

    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void ShowTip(StringList* keys);
    System::Collections::IEnumerator* ShowAfter(float seconds);
    System::Collections::IEnumerator* HideAfter(float seconds);
    System::Collections::IEnumerator* OpenLinkAfterClick(ManagedString* url);
    ZELKO_MANAGED_CLASS();
};
