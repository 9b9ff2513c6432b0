#pragma once
// A spot of a level that puts its notice kind into the notice panel's slot numbered by its name
// (the integer after the first "-") at start. The removal message destroys the spot's object. A
// name without a number, a number outside the panel's slots or a scene without a notice panel
// ends the start with the error where it arises. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct NoticePanelScreen;
struct SceneRegistry;

struct NoticeSpot : ZelkoEngine::MonoBehaviour
{
    int32_t kind; // a notice kind of the hint builder
    SceneRegistry* registry;
    NoticePanelScreen* panel;

    void Start();
    void OnRemoveSpot();
    ZELKO_MANAGED_CLASS();
};
