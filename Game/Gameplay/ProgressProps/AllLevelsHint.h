#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct HintPopup;
struct LevelSelectScreen;
struct SceneRegistry;

// Shows its hint 1 s after start when levels 1 to 9 of the world are won and level 10 is not.
struct AllLevelsHint : ZelkoEngine::MonoBehaviour
{
    static constexpr float kHintWait = 1.0f;

    HintPopup* hintPopup;
    SceneRegistry* registry;
    LevelSelectScreen* levelScreen;

    void Start();
    System::Collections::IEnumerator* ShowHintLater();
    ZELKO_MANAGED_CLASS();
};
