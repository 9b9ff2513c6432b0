#pragma once
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct BonusPrize;
namespace ZelkoEngine
{
    struct ParticleSystem;
}

// A piece whose detonation pays a reward instead of making balls: it blasts its particles, plays
// the blast and lets the reward (the level's bonus prize) pay for its spawn count, and it is
// thrown with ranges of its own when the prize launches it. Its owner is not told and no ball
// appears. The reward, the particles and the sounds are required at the detonation.
struct ExplosiveBallVariant : ExplosiveBall
{
    BonusPrize* reward;
    ZelkoEngine::ParticleSystem* blastParticles;
    float launchLiftMin, launchLiftMax;
    float launchSpinMin, launchSpinMax;

    void Ctor();
    void Detonate();
    void Launch();
    ZELKO_MANAGED_CLASS();
};
