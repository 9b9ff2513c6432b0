#include "Game/Gameplay/Balls/LaunchingSlotSpawnerList.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Balls/LaunchingSlotSpawner.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

ZELKO_BEGIN_MANAGED_CLASS(LaunchingSlotSpawnerList, "mscorlib.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&LaunchingSlotSpawner::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()
