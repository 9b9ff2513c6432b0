/*
 * Binds the shared flag pickup steps to the unlock flags record. Start keeps the record it gets
 * from the progress object, and the trigger changes and stores that same record.
 */
#include "Game/Gameplay/Pickups/UnlockFlagPickup.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Pickups/PickupsHelpers.h"
#include "Game/Services/ScreenClasses.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Services/UnlockFlagsRecord.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace PickupsHelpers;

void UnlockFlagPickup::Start()
{
    registry = Gameplay::RequiredRegistry();
    sounds = SoundsOf(registry);
    progress = Gameplay::ComponentOf<ProgressFacade>(registry->GetProgressObject());
    if (progress == nullptr)
        RaiseManagedNullReference();
    flags = progress->GetUnlockFlags();
    // Comes last because the helper may destroy the pickup at once, and it needs the flags just
    // fetched.
    StartFlagPickup(this, flags->Flags, registry->GetScreenPopupObjectB());
}

void UnlockFlagPickup::OnTriggerEnter(Collider* other)
{
    if (flags == nullptr)
        RaiseManagedNullReference();
    // The lambda runs only for a ball, after the flag is set in this record's array, and hands the
    // whole record back to progress.
    TakeFlagPickup(this, other, flags->Flags, [this] { progress->SetUnlockFlags(flags); });
}
