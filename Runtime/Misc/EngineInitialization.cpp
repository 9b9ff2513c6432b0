#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Scripting/RegisterNativeClasses.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/SerializedFile.h"

void InitializeEngineNoGraphics()
{
    CreateAsyncReadManager();
    CreatePersistentManager();
    RegisterNativeClasses();
    TypeRegistry::InitializeAllTypes();
    BuildClassIDRemap();
    GetMessageDispatchTable().Init(Object::GetTypeStatic());
    GameManagerTable::InitTypes();
    TypeRegistry::CallInitializeCallbacks();
    RegisterNativePlayerLoopCallbacks();
}

void InitializeEngineGraphics()
{
    TypeRegistry::CallPostInitializeCallbacks();
    GetMessageDispatchTable().Build();
    GetBuiltinResourceManager().InitializeResources();
}

void CleanupEngine()
{
    GetBuiltinResourceManager().UnloadAllResources();
    TypeRegistry::CallCleanupCallbacks();
    ClearClassIDRemap();
    DestroyPersistentManager();
}
