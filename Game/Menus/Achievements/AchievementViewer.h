#pragma once
// Shows the title and description of one of the 36 achievements, handed over by the achievement
// notices and paged by another screen. Main thread, in OnGUI.
#include "Game/Services/ScreenClasses.h"
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"

struct SceneRegistry;

struct AchievementViewer : ZelkoEngine::MonoBehaviour
{
    static constexpr int32_t kEntryCount = 36;
    enum Slots { kScreen, kTitleBox, kDescriptionBox };

    ScreenLayoutSets* sets;
    SceneRegistry* registry;
    ManagedArrayOf<ManagedString*>* entryTitles;
    ManagedArrayOf<ManagedString*>* entryDescriptions;
    int32_t index;

    void Start();
    void Update() {}
    void OnGUI();
    void SetEntry(ManagedString* title, ManagedString* description, int32_t id);
    void Previous();
    void Next();
    ZELKO_MANAGED_CLASS();
};

// The name the achievement notices know the viewer by.
using AchievementScreen = AchievementViewer;
