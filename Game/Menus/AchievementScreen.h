#pragma once
// The achievement screen's texts: one title and one description per achievement id (0 to 35),
// handed over by the achievement list entries. The two arrays are made on first use; an id
// outside them raises IndexOutOfRangeException and stores nothing. On the object
// SceneRegistry::GetNoticeScreenObject finds. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct AchievementScreen : ZelkoEngine::MonoBehaviour
{
    static constexpr int32_t kEntryCount = 36;

    ManagedArrayOf<ManagedString*>* entryTitles;
    ManagedArrayOf<ManagedString*>* entryDescriptions;

    void Start() {}
    void Update() {}
    void SetEntry(ManagedString* title, ManagedString* description, int32_t id);
    ZELKO_MANAGED_CLASS();
};
