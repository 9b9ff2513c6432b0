#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct CameraRig;
struct ExitZonePopup;
struct HintPopup;
struct MenuState;
struct SceneRegistry;
namespace ZelkoEngine
{
    struct Collider;
}

// Brings up the focus screen while the followed ball is in the zone, the camera idle, no menu open
// and the tagged hint already shown; leaving takes it down.
struct FocusZone : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    ExitZonePopup* focusScreen;
    HintPopup* hintPopup;
    MenuState* menuState;
    CameraRig* cameraRig;

    void Start();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};
