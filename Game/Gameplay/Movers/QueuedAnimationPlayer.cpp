/*
 * Passes its clip name to the queue of the Animation found on the same object.
 */
#include "Game/Gameplay/Movers/QueuedAnimationPlayer.h"
#include <cmath>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

using namespace ZelkoEngine;
using Gameplay::Text;

void QueuedAnimationPlayer::Play()
{
    // The component is looked up at each call and not cached, so one added later is found too.
    // Queuing lets the playing clip finish first, and a second call queues the clip a second time.
    Gameplay::RequiredComponentOf<Animation>(get_gameObject())->PlayQueued(clipName);
}

ZELKO_BEGIN_MANAGED_CLASS(QueuedAnimationPlayer, GAME_ASSEMBLY, "", "QueuedAnimationPlayer", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(clipName, kManagedFieldPublic)
    ZELKO_METHOD(Play, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
