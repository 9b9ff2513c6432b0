#include "Game/Gameplay/Pickups/ActorBooster.h"
#include "Game/Gameplay/Actors/ActorController.h"
#include "Game/Names/GameAssembly.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void ActorBooster::BoostAll()
{
    for (int32_t i = 0; actors != nullptr && i < actors->length; ++i)
        if (ActorController* actor = actors->At<ActorController*>(i); Object::op_Implicit(actor))
            actor->OnBallState4();
}

ZELKO_BEGIN_MANAGED_CLASS(ActorBooster, GAME_ASSEMBLY, "", "ActorBooster", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(actors, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(BoostAll, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
