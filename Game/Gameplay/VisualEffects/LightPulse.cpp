/*
 * Drives a light's colour through tweens on its game object. Alarm sets a colour, starts an
 * endless ping-pong tween and schedules Restore through a coroutine; Restore stops the tweens and
 * fades to white. PulseDim starts a similar loop but schedules no end to it, so it runs until
 * Restore is called or something else stops it.
 */
#include "Game/Gameplay/VisualEffects/LightPulse.h"
#include <string>
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"

using namespace ZelkoEngine;

namespace
{
Light* RequiredLight(Component* self)
{
    return Gameplay::RequiredComponentOf<Light>(self);
}
}

void LightPulse::Start()
{
    // The colours are assigned here, so values given to these public fields before Start are
    // replaced; delay is left as it was.
    dimColour = Color{0.3f, 0.3f, 0.3f, 1.0f};
    alarmColour = Color{1.0f, 0.1f, 0.1f, 1.0f};
    alarmLightColour = Color{1.0f, 0.4f, 0.4f, 1.0f};
}

void LightPulse::Alarm()
{
    RequiredLight(this)->set_color(alarmLightColour);
    Tween::ColorTo(get_gameObject(), Tween::Hash({{TweenKeys::Color, alarmColour}, {TweenKeys::Time, 0.5f}, {TweenKeys::Loop, TweenLoop::PingPong}}));
    // Each alarm starts its own wait and cancels no earlier one: with a delay of 3, alarms at 0 s
    // and 2 s restore at 3 s and 5 s. The routine is started by name, so the text must match the
    // registered method.
    StartCoroutine(Gameplay::Text(GameNames::LightRestoreMethod));
}

System::Collections::IEnumerator* LightPulse::RestoreLater()
{
    return MakeDelayedRoutine(this, delay, [](GameRoutine& r) {
        r.Owner<LightPulse>()->Restore();
        return false;
    });
}

void LightPulse::Restore()
{
    // The looping tween has no end of its own, so it must be stopped before the fade, or both
    // would drive the same colour.
    Tween::Stop(get_gameObject());
    // No loop is given, so this runs once, reaching white in 1 s.
    Tween::ColorTo(get_gameObject(), Tween::Hash({{TweenKeys::Color, Color{1.0f, 1.0f, 1.0f, 1.0f}}, {TweenKeys::Time, 1.0f}}));
}

void LightPulse::PulseDim(float seconds)
{
    // The tween is given only a target colour, so black is set first as the other end of the swing
    // towards dimColour.
    RequiredLight(this)->set_color(Color{0.0f, 0.0f, 0.0f, 1.0f});
    Tween::ColorTo(get_gameObject(), Tween::Hash({{TweenKeys::Color, dimColour}, {TweenKeys::Time, seconds}, {TweenKeys::Loop, TweenLoop::PingPong}}));
}

ZELKO_BEGIN_MANAGED_CLASS(LightPulse, GAME_ASSEMBLY, "", "LightPulse", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(dimColour, kManagedFieldPublic)
    ZELKO_FIELD(alarmColour, kManagedFieldPublic)
    ZELKO_FIELD(alarmLightColour, kManagedFieldPublic)
    ZELKO_FIELD(delay, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Alarm, kManagedMethodPublic)
    ZELKO_METHOD(PulseDim, kManagedMethodPublic)
    ZELKO_METHOD(Restore, kManagedMethodPublic)
    ZELKO_METHOD(RestoreLater, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
