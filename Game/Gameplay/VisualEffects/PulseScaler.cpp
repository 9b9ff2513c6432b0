/*
 * Flickers an object's scale by alternating between a small and a big phase. Update derives the
 * scale from the game time and counts timer down; when it runs out, the small phase hands over to
 * the big one, and the big one goes back through Reset, which draws a new random length.
 */
#include "Game/Gameplay/VisualEffects/PulseScaler.h"
#include <string>
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"

using namespace ZelkoEngine;

void PulseScaler::Ctor()
{
    bigTime = 0.5f;
    smallBase = 0.2f;
}

void PulseScaler::Reset()
{
    get_transform()->set_localScale(Vector3{0.3f, 0.3f, 0.3f});
    isBig = false;
    float draw = Random::get_value();
    if (draw >= 1.0f)
        draw = 0.0f; // the draw is taken in [0, 1)
    // With smallBase at 0.2 the small phase lasts from 0.2 s to about 1.2 s; a draw of exactly 1
    // is folded to 0 and gives 0.2 s.
    timer = smallBase + draw;
}

void PulseScaler::Update()
{
    // The factor makes the flicker fast: the big swing repeats every 2 units of phase, or 0.04 s,
    // and the small one every 1 unit, or 0.02 s. At time 0.015 the phase is 0.75, giving a scale
    // of 0.75 when big and 0.25 when small.
    const float phase = Time::get_time() * 50.0f;
    const float dt = Time::get_deltaTime();
    if (isBig)
    {
        const float s = Mathf::PingPong(phase, 1.0f);
        get_transform()->set_localScale(Vector3{s, s, s});
        // Tested after the scale is set, so on the frame the big phase ends, Reset's 0.3 replaces
        // the value just written.
        if (timer <= 0.0f)
            Reset();
        else
            timer -= dt;
    }
    else
    {
        const float s = Mathf::PingPong(phase, 0.5f);
        get_transform()->set_localScale(Vector3{s, s, s});
        if (timer <= 0.0f)
        {
            isBig = true;
            timer = bigTime;
        }
        else
            timer -= dt;
    }
}

// Changes only the state; the scale follows at the next Update. A call during a big phase starts
// its full bigTime again.
void PulseScaler::Flash()
{
    isBig = true;
    timer = bigTime;
}

ZELKO_BEGIN_MANAGED_CLASS(PulseScaler, GAME_ASSEMBLY, "", "PulseScaler", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(bigTime, kManagedFieldPublic)
    ZELKO_FIELD(smallBase, kManagedFieldPublic)
    ZELKO_FIELD(timer, kManagedFieldPrivate)
    ZELKO_FIELD(isBig, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Flash, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
