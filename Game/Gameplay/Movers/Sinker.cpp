/*
 * Remembers where the object stood at start and, once armed, eases it towards a height 3 units
 * lower. Start has to run before the other methods, as both the sinking and the reset rely on the
 * stored position.
 */
#include "Game/Gameplay/Movers/Sinker.h"
#include <cmath>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

using namespace ZelkoEngine;
using Gameplay::Text;

void Sinker::Start()
{
    startPosition = get_transform()->get_position();
}

void Sinker::Update()
{
    // The target is measured from the stored height, not the current one, so repeating the call
    // each frame does not push it lower: a start at y 5 always aims at 2.
    if (armed)
        Tween::MoveUpdate(get_gameObject(), Tween::Hash({{TweenKeys::Y, startPosition.y - 3.0f}, {TweenKeys::Time, 8.0f}}));
}

void Sinker::ResetPosition()
{
    // The armed flag is left as it is, so an armed object starts sinking again with the next
    // Update.
    get_transform()->set_position(startPosition);
}

ZELKO_BEGIN_MANAGED_CLASS(Sinker, GAME_ASSEMBLY, "", "Sinker", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(startPosition, kManagedFieldPrivate)
    ZELKO_FIELD(armed, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Arm, kManagedMethodPublic)
    ZELKO_METHOD(ResetPosition, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
