#pragma once
// The theme list's panel, which the level's zones show and hide; it also gives the services the
// count of named flags. Main thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ThemeEntryList;

inline constexpr int32_t kNamedFlagIdCount = 11;

// The theme list's panel: the services need its count of named flags, the level's zones show
// and hide its panel object.
struct ThemeList : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* panel;

    static int32_t EnumCount() { return kNamedFlagIdCount; }
    void Start();
    void Show();
    void Hide();
    // The position of the first entry with the id, 0 when none has it (a null list raises
    // NullReferenceException).
    static int32_t IndexOfId(ThemeEntryList* list, int32_t id);
    ZELKO_MANAGED_CLASS();
};
