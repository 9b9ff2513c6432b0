#pragma once
// The achievement viewer: the title and description of one of the 36 achievements, handed over by
// the achievement notices (an id outside 0 to 35 is ignored) and paged by another screen (previous
// and next stay within 0 to 35). The two arrays are made on first use, also before the viewer
// starts; an entry never set shows empty texts. Laid out by layout-set components (skin, screen
// group, title box, description box). On the object SceneRegistry::GetNoticeScreenObject finds.
// Main thread.
#include "Game/Services/ScreenClasses.h"
#include "Game/Menus/ButtonLoadCoroutine.h"
#include "Game/Menus/ClipMenuScreen.h"
#include "Game/Menus/MenuScreen.h"
#include "Game/Menus/PlainLoadCoroutine.h"
#include "Game/Menus/ScreenLayoutSet.h"
#include "Game/Menus/ScreenLayoutSets.h"
#include "Game/Menus/ScreenNavigation.h"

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
