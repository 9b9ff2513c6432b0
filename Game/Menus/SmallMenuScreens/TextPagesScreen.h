#pragma once
// The titled-text pages that the pager steps along with its rail camera: the screen keeps the
// number of the entry it shows (0-35), one of the 36 keyed "title|description" texts the
// achievements also show, and draws that entry's title over its description on a panel, laid out
// per device class. Each step moves the number by one, clamped to its range; the entry's texts
// are looked up again only when the number changes (a keyed lookup parses the table). A class
// without a layout set draws nothing. The pager's other paged screen, the notice panel, is in
// NoticeWidgets.h. Main thread, in OnGUI.
#include "Game/Menus/SkinnedScreen.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct LocalizedTexts;
struct SceneRegistry;

struct TextPagesScreen : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    static constexpr int32_t kEntryCount = 36;
    enum Slot { kScreen, kPanel, kTitle, kText, kSlotCount };

    int32_t entryIndex;
    SceneRegistry* registry;
    LocalizedTexts* texts;
    ManagedString* title;
    ManagedString* description;
    // The entry whose texts title and description hold; -1 before the first lookup.
    int32_t shownIndex;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void Previous();
    void Next();
    // Looks the entry's texts up when they are not the shown entry's yet.
    void RefreshTexts();
    ZELKO_MANAGED_CLASS();
};
