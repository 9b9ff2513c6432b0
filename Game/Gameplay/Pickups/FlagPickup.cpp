#include "Game/Gameplay/Pickups/FlagPickup.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Pickups/PickupsHelpers.h"
#include "Game/Services/ScreenClasses.h"
#include "Game/Services/NamedFlagsRecord.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace PickupsHelpers;

void FlagPickup::Start()
{
    registry = Gameplay::RequiredRegistry();
    sounds = SoundsOf(registry);
    progress = Gameplay::ComponentOf<ProgressFacade>(registry->GetProgressObject());
    if (progress == nullptr)
        RaiseManagedNullReference();
    flags = progress->GetNamedFlags();
    StartFlagPickup(this, flags->Flags, registry->GetScreenPopupObjectA());
}

void FlagPickup::OnTriggerEnter(Collider* other)
{
    if (flags == nullptr)
        RaiseManagedNullReference();
    TakeFlagPickup(this, other, flags->Flags, [this] { progress->SetNamedFlags(flags); });
}
