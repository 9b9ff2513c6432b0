#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Scripting/RegisterNativeClasses.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/SerializedFile.h"

void InitializeEngineNoGraphics()
{
    CreateBatchDeleter();
    CreateAsyncReadManager();
    CreatePersistentManager();
    RegisterNativeClasses();
    TypeRegistry::InitializeAllTypes();
    BuildClassIDRemap();
    GetMessageDispatchTable().Init(Object::GetTypeStatic());
    GameManagerTable::InitTypes();
    GetModuleRegistry().InitializeModules();
    GetModuleRegistry().createCallbacks.Invoke();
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
    GetModuleRegistry().destroyCallbacks.Invoke();
    ClearClassIDRemap();
    DestroyBatchDeleter();
    DestroyPersistentManager();
}
