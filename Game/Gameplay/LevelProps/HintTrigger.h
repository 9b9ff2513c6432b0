#pragma once
// HintTrigger offers its entry when a ball enters its trigger while its hint is showing: the
// level's item confirmation screen (on the popup screen object) is opened, armed, with the entry,
// and asks whether to take it once the player presses its offer. Main thread.
#include "Game/Services/ScreenClasses.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
struct Collider;
}
struct ProfileRecord;
struct SceneRegistry;

struct HintTrigger : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    ItemConfirmScreen* popupScreen;
    HintPopup* hintPopup; // among the object's children
    int32_t value;
    ProfileRecord* entry; // the offered entry, its name first

    void Start();
    // NullReferenceException when the scene has no popup screen or the object no hint.
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    int32_t GetValue() { return value; }
    void SetValue(int32_t number) { value = number; }
    ProfileRecord* GetEntry() { return entry; }
    void SetEntry(ProfileRecord* offered) { entry = offered; }
    ZELKO_MANAGED_CLASS();
};
