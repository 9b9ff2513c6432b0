#pragma once
// One pad of a pad puzzle, on a child of the PadGroup: a ball toggles it lit; lighting the final
// pad asks the group whether all are lit and fails it if not. Main thread, in the trigger callback.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/Puzzles/PadGroup.h"

struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
    struct Collider;
    struct Material;
}

struct Pad : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Material* litMaterial;
    ZelkoEngine::Material* unlitMaterial;
    bool lit;
    PadGroup* group;
    SceneRegistry* registry;
    SoundEffects* sound;

    void Start();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void Press();
    void TurnOff();
    bool IsLit() { return lit; }
    ZELKO_MANAGED_CLASS();
};

// The renderer of the object shows only that material.
void ShowOnlyMaterial(ZelkoEngine::Component* holder, ZelkoEngine::Material* material);
