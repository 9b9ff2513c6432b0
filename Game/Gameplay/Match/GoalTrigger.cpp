/*
 * Handles a ball that reaches a goal: it plays the sound, starts a light sequence by name, reports
 * the point to the match object and takes the ball out of play. Start has to run first, because it
 * fetches the sound, HUD, spawner, theme and match object that OnTriggerEnter uses. Blink and
 * Chase are step routines that share the goal's light list and leave the lights switched on when
 * they finish.
 */
#include "Game/Gameplay/Match/GoalTrigger.h"
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/Balls/BallSpawner.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Match/LightList.h"
#include "Game/Gameplay/Match/MatchHelpers.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Menus/LevelHud/LevelHud.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using System::Collections::IEnumerator;
using Gameplay::ComponentOf;
using Gameplay::Text;
using ScriptSupport::Needed;
using namespace MatchHelpers;

void GoalTrigger::Start()
{
    registry = Gameplay::RequiredRegistry();
    sound = Required<SoundEffects>(registry->GetSoundObject());
    spawner = Required<BallSpawner>(registry->GetSpawnerObject());
    theme = Required<ThemeAssets>(registry->GetThemeObject());
    matchObject = registry->GetMatchObject();
    hud = Required<LevelHud>(SceneRegistry::FindHudObject());
    // The theme must be fetched by now. Side 1 gets its GetColor, any other side its
    // GetWorldColor.
    SetLightsColor(side == 1 ? theme->GetColor() : theme->GetWorldColor());
}

int32_t GoalTrigger::LightCount()
{
    return Needed(lights)->m_Size;
}

Light* GoalTrigger::LightAt(int32_t index)
{
    return ManagedListGet<Light*>(lights, index);
}

void GoalTrigger::SetLightsColor(Color color)
{
    for (int32_t i = 0; i < LightCount(); ++i)
        Needed(LightAt(i))->set_color(color);
}

void GoalTrigger::SetLightsEnabled(bool enabled)
{
    for (int32_t i = 0; i < LightCount(); ++i)
        Needed(LightAt(i))->set_enabled(enabled);
}

// Objects without the ball tag are ignored. A side other than 0 or 1 sends no point message, yet
// its ball is still removed and counted off.
void GoalTrigger::OnTriggerEnter(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    // The goal's own sound, by role the free effect slot.
    Needed(sound)->PlayExtraB();
    StartCoroutine(Text(GameNames::GoalLightSequenceName));
    // Sent before the ball is cleared and removed below, so the receivers run while that ball
    // still exists.
    if (side == 1 || side == 0)
        Needed(matchObject)->SendMessage(Text(side == 1 ? GameNames::PointAMessage : GameNames::PointBMessage));
    BallBody* body = Needed(Needed(other)->GetComponent<BallBody>());
    body->ClearMeter();
    body->RemoveSelf();
    Needed(hud)->SubtractFromBallCount(1);
    Needed(spawner)->SendMessage(Text(GameNames::CheckRemainingMessage));
}

// Even steps switch the lights off and odd ones on. Steps 0 to 7 at 0.2 s each take 1.6 s, and
// step 7 leaves the lights on.
IEnumerator* GoalTrigger::Blink()
{
    return GameRoutine::Make(this, [](GameRoutine& r) {
        GoalTrigger* self = r.Owner<GoalTrigger>();
        if (r.m_State >= kBlinkSteps)
            return false;
        self->SetLightsEnabled(r.m_State % 2 == 1);
        return r.Wait(kLightStep);
    });
}

// One light is lit at a time. With 4 lights, step 5 puts out light 0 and lights light 1 in the
// second pass; step 12 ends the chase after 2.4 s.
IEnumerator* GoalTrigger::Chase()
{
    // The step counter walks the lights of all passes: light k of pass p is step p * n + k.
    return GameRoutine::Make(this, [](GameRoutine& r) {
        GoalTrigger* self = r.Owner<GoalTrigger>();
        const int32_t count = self->LightCount();
        if (r.m_State == 0)
            self->SetLightsEnabled(false);
        else
            Needed(self->LightAt((r.m_State - 1) % count))->set_enabled(false);
        // Tested before the remainder below is taken: with no lights, 0 >= 3 * 0 ends the routine
        // at step 0, so nothing is divided by zero.
        if (r.m_State >= kChasePasses * count)
        {
            self->SetLightsEnabled(true);
            return false;
        }
        Needed(self->LightAt(r.m_State % count))->set_enabled(true);
        return r.Wait(kLightStep);
    });
}

ZELKO_BEGIN_MANAGED_CLASS(GoalTrigger, GAME_ASSEMBLY, "", "GoalTrigger", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(lights, kManagedFieldPublic)
    ZELKO_FIELD(sound, kManagedFieldPrivate)
    ZELKO_FIELD(hud, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(spawner, kManagedFieldPrivate)
    ZELKO_FIELD(theme, kManagedFieldPrivate)
    ZELKO_FIELD(side, kManagedFieldPublic)
    ZELKO_FIELD(matchObject, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(SetLightsColor, kManagedMethodPublic)
    ZELKO_METHOD(Blink, kManagedMethodPrivate)
    ZELKO_METHOD(Chase, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
