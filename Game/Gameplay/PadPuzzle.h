#pragma once
// A pad puzzle: PadGroup on the parent, a Pad on each child. Balls toggle pads; the final pad,
// rolled over while every other pad is lit, solves the group (the target gets the activation
// message and the pads ignore balls from then on); rolled over too early it fails the group,
// which lights its highlight pads and switches every pad off resetDelay later. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
struct Collider;
struct Material;
}

struct PadGroup : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* target;
    bool completed;
    bool resetting;
    float resetDelay;
    float timer;
    SceneRegistry* registry;
    SoundEffects* sound;

    void Ctor() { resetDelay = 1.0f; }
    void Start();
    void Update();
    bool CheckAllLit();
    bool IsCompleted() { return completed; }
    void Fail();
    void OnFail() { Fail(); }
    void ResetAll();
    void Idle1() {}
    void Idle2() {}
    void Idle3() {}
    ZELKO_MANAGED_CLASS();
};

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
