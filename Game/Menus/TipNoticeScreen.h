#pragma once
// The small screens other objects feed. NoticePanelScreen shows one of three pages of notice offers
// (the notice of the page's slot, and while it can be had its cost and a use button that shows the
// success or the failure popup). ItemConfirmScreen offers, while the hint popup is up and it was
// armed, a button that asks whether to take the offered entry. BonusHudScreen shows the exploding
// ball's bonus while the ball lives and the collected total after it. The collect counter shows
// found / total while the match runs; the timed notice shows its two lines for duration seconds of
// game time after each Show while the match runs; the tip notice picks, at start, the tip of the
// last of its three pairs whose once-flag is set and shows it from 3 s to 7 s, with a link button
// where its key has one. TextCounter writes the screen size, the device class and the frame rate
// into its GUI text every frame (0 while no time passes). Main thread.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/ScreenLayout.h"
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
