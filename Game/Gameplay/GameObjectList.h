#pragma once
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// List<GameObject>.
struct GameObjectList : ManagedList<ZelkoEngine::GameObject*>
{
    static GameObjectList* New();
    int32_t Count() const { return m_Size; }
    ZelkoEngine::GameObject* Get(int32_t index) { return ManagedListGet<ZelkoEngine::GameObject*>(this, index); }
    void Add(ZelkoEngine::GameObject* object) { ManagedListAdd<ZelkoEngine::GameObject*>(this, object); }
    // Index 0 to Count; others raise ArgumentOutOfRangeException.
    void Insert(int32_t index, ZelkoEngine::GameObject* object);
    void RemoveAt(int32_t index) { ManagedListRemoveAt<ZelkoEngine::GameObject*>(this, index); }
    // The first index of the very object; -1 when absent.
    int32_t IndexOf(ZelkoEngine::GameObject* object);
    ZELKO_MANAGED_CLASS();
};
