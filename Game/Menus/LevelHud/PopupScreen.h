#pragma once
// The level's popup screen that hint triggers feed: ShowEntry keeps the mode and the entry and
// makes the message from the template text, the placeholder token replaced by the entry's text.
// It keeps its state for the drawing code; it draws nothing itself. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ProfileRecord;

struct PopupScreen : ZelkoEngine::MonoBehaviour
{
    ManagedString* templateText; // scene data
    int32_t mode;
    ProfileRecord* entry;
    ManagedString* message;

    // NullReferenceException for a null entry or a screen without a template.
    void ShowEntry(int32_t shownMode, ProfileRecord* shownEntry);
    ManagedString* GetMessage() { return message; }
    int32_t GetMode() { return mode; }
    ZELKO_MANAGED_CLASS();
};
