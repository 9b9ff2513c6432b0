/*
 * Gives the two side chances their starting values and registers them as public fields with the
 * managed runtime.
 */
#include "Game/Gameplay/Actors/HitChanceSettings.h"
#include <cmath>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;

void HitChanceSettings::Ctor()
{
    chanceSide0 = 0.1f;
    chanceSide1 = 0.3f;
}

ZELKO_BEGIN_MANAGED_CLASS(HitChanceSettings, GAME_ASSEMBLY, "", "HitChanceSettings", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(chanceSide0, kManagedFieldPublic)
    ZELKO_FIELD(chanceSide1, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()
