#include "Modules/CloudWebServices/CloudWebServicesManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI CloudWebServicesManager::s_TypeRecord;

CloudWebServicesManager::CloudWebServicesManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateCloudWebServicesUpdate, &CloudWebServicesManager::UpdateStep);
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    ShutdownAll();
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(CloudWebServicesManager)

void CloudWebServicesManager::RegisterClass()
{
    RegisterObjectClassOf<CloudWebServicesManager>("CloudWebServicesManager", "", "CloudWebServices", 301, kClassFlagNone);
}

CloudServiceHandler* CloudWebServicesManager::GetServiceHandler(uint32_t type)
{
    const auto found = m_Handlers.find(int(type));
    if (found != m_Handlers.end())
        return found->second;
    if (type != kCloudServiceAnalytics && type != kCloudServiceEditor)
        return nullptr;
    CloudServiceHandler* handler = ZELKO_NEW(CloudServiceHandler, kMemCloudService)(CloudServiceType(type));
    m_Handlers[int(type)] = handler;
    return handler;
}

void CloudWebServicesManager::Update()
{
    for (auto it = m_UpdateList.begin(); it != m_UpdateList.end();)
    {
        if ((*it)->Update())
            it = m_UpdateList.erase(it);
        else
            ++it;
    }
}

void CloudWebServicesManager::ShutdownAll()
{
    // A handler that goes with its release erases itself from the map: the walk is over a copy.
    const std::map<int, CloudServiceHandler*> handlers(m_Handlers);
    for (const auto& entry : handlers)
        entry.second->Release();
    m_Handlers.clear();
}

void CloudWebServicesManager::RemoveHandler(CloudServiceHandler& handler)
{
    const auto found = m_Handlers.find(int(handler.GetType()));
    if (found != m_Handlers.end() && found->second == &handler)
        m_Handlers.erase(found);
}

void CloudWebServicesManager::UpdateStep()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->Update();
}

CloudWebServicesManager* GetCloudWebServicesManager()
{
    return static_cast<CloudWebServicesManager*>(GetManagerFromTable(kCloudWebServicesManagerSlot));
}
