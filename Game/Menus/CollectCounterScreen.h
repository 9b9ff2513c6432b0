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
#include "Game/Menus/SkinnedScreen.h"
#include "Game/Services/ScreenClasses.h"
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct MatchController;
struct SceneRegistry;

struct CollectCounterScreen : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    enum Slot { kScreen, kButton, kLabel, kIcon, kSlotCount };

    ZelkoEngine::Texture* icon;
    int32_t total;
    int32_t found;
    SceneRegistry* registry;
    MatchController* match; // null in a scene without a match

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    void SetTotal(int32_t value) { total = value; }
    void SetFound(int32_t value) { found = value; }
    ZELKO_MANAGED_CLASS();
};
