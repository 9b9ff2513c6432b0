#pragma once
// The titled-text pages that the pager steps along with its rail camera, as far as the pager needs
// them: they keep the number of the entry they show (0-35); each step moves the number by one,
// clamped to its range. The pager's other paged screen, the notice panel, is in NoticeWidgets.h.
// Main thread.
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
