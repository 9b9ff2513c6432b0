/*
 * Gives the flat kind its defaults and hands its start and its collisions to the shared templates,
 * where the true flag halves the vertical speed.
 */
#include "Game/Gameplay/ImpactProps/FlatRebounder.h"
#include "Game/Gameplay/ImpactProps/ImpactPropsHelpers.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace ImpactPropsHelpers;

void FlatRebounder::Ctor()
{
    baseFactor = 2.0f;
    jolt = Vector3{10.0f, 0.0f, 10.0f};
}

void FlatRebounder::Start()
{
    StartRebounder(this);
}

void FlatRebounder::OnCollisionEnter(Collision* collision)
{
    Rebound(this, collision, true);
}
