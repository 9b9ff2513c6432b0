/*
 * Gives the plain kind its defaults and hands its start and its collisions to the shared
 * templates, where the false flag leaves the boosted vertical speed whole.
 */
#include "Game/Gameplay/ImpactProps/Rebounder.h"
#include "Game/Gameplay/ImpactProps/ImpactPropsHelpers.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace ImpactPropsHelpers;

void Rebounder::Ctor()
{
    baseFactor = 2.0f;
    jolt = Vector3{10.0f, 0.0f, 10.0f};
}

void Rebounder::Start()
{
    StartRebounder(this);
}

void Rebounder::OnCollisionEnter(Collision* collision)
{
    Rebound(this, collision, false);
}
