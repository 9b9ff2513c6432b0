/*
 * Switches the direct children of its object off at start and on again at Reveal, which also
 * starts a vertical tween of the object itself. The object stays active throughout, so it can be
 * called and moved while its children are hidden.
 */
#include "Game/Gameplay/LevelProps/ChildRevealer.h"
#include <string>
#include "Game/Names/GameAssembly.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void ChildRevealer::Start()
{
    Transform* self = get_transform();
    // Only direct children are switched; deeper objects keep their own active flag and disappear
    // along with their parent.
    for (int32_t i = 0; i < self->get_childCount(); ++i)
        self->GetChild(i)->get_gameObject()->SetActive(false);
}

void ChildRevealer::Reveal()
{
    Transform* self = get_transform();
    for (int32_t i = 0; i < self->get_childCount(); ++i)
        self->GetChild(i)->get_gameObject()->SetActive(true);
    // The children are already visible when the move begins, so they are seen travelling with
    // their parent. The hash names a Y target and none for X or Z.
    Tween::MoveTo(get_gameObject(), Tween::Hash({{TweenKeys::Y, targetY}, {TweenKeys::Time, time}, {TweenKeys::Loop, TweenLoop::None}, {TweenKeys::Easing, easing}}));
}

ZELKO_BEGIN_MANAGED_CLASS(ChildRevealer, GAME_ASSEMBLY, "", "ChildRevealer", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(targetY, kManagedFieldPublic)
    ZELKO_FIELD(time, kManagedFieldPublic)
    ZELKO_FIELD(easing, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Reveal, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
