/*
 * Resolves a once-flag by its enum member name and asks the flag store for its state.
 */
#include "Game/Gameplay/ProgressProps/ProgressProps.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Services/OnceFlags.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

bool IsOnceFlagSet(OnceFlags* flags, ManagedString* memberName)
{
    // The name is parsed before flags is tested, so an unknown name raises its own exception even
    // when flags is null.
    const int64_t member = ParseManagedEnumName(ManagedClassOf<OnceFlagId>::Get(), memberName, false);
    if (flags == nullptr)
        RaiseManagedNullReference();
    return flags->IsSet(int32_t(member));
}
