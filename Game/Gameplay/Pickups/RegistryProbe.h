#pragma once
// Looks up the scene registry and its camera-rig object at start and keeps both; nothing else.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;

struct RegistryProbe : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    ZelkoEngine::GameObject* cameraRigObject;
    void Start();
    ZELKO_MANAGED_CLASS();
};
