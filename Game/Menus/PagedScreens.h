#pragma once
// The paged screens that the pager steps along with its rail camera, as far as the pager needs
// them: the titled-text pages keep the number of the entry they show (0-35), the notice panel
// its page (0-2); each step moves the number by one, clamped to its range. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct TextPagesScreen : ZelkoEngine::MonoBehaviour
{
    static constexpr int32_t kEntryCount = 36;

    int32_t entryIndex;

    void Start() {}
    void Update() {}
    void Previous();
    void Next();
    ZELKO_MANAGED_CLASS();
};

struct NoticePanelScreen : ZelkoEngine::MonoBehaviour
{
    static constexpr int32_t kPageCount = 3;

    int32_t page;

    void Start() {}
    void Update() {}
    void PreviousPage();
    void NextPage();
    ZELKO_MANAGED_CLASS();
};
