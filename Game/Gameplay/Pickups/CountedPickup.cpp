#include "Game/Gameplay/Pickups/CountedPickup.h"
#include "Game/Gameplay/LevelEffects/ChildCounter.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Pickups/PickupsHelpers.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace PickupsHelpers;

void CountedPickup::Start()
{
    if (!initialized)
        Init();
}

void CountedPickup::Init()
{
    initialized = true;
    registry = Gameplay::RequiredRegistry();
    counter = Gameplay::ComponentOf<ChildCounter>(registry->GetCounterObject());
    sounds = SoundsOf(registry);
}

void CountedPickup::OnTriggerEnter(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    Required(sounds)->PlayCoin();
    Tween::Stop(get_gameObject());
    if (counter == nullptr)
        RaiseManagedNullReference();
    counter->Collect();
    Object::Destroy(get_gameObject(), 0.0f);
}

ZELKO_BEGIN_MANAGED_CLASS(CountedPickup, GAME_ASSEMBLY, "", "CountedPickup", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(counter, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(initialized, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
