#pragma once
#include <list>
#include <map>
#include "Modules/CloudWebServices/CloudServiceHandler.h"
#include "Runtime/BaseClasses/GameManager.h"

// The owner of the cloud service handlers (manager-table slot 17): it makes one handler per
// service type on demand (types 1 and 2) and runs the per-frame work of the initialized ones from
// "EarlyUpdate/CloudWebServicesUpdate", in the order they were initialized. It stores no field of
// its own. Main thread only.
class CloudWebServicesManager : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(CloudWebServicesManager, GlobalGameManager)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    CloudWebServicesManager(MemLabelId label, ObjectCreationMode mode);
    ~CloudWebServicesManager() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    // The map's handler of the type, made when missing; null for any type but 1 and 2.
    CloudServiceHandler* GetServiceHandler(uint32_t type);
    void Update();
    // Releases the map's references in ascending type order.
    void ShutdownAll();
    void RemoveHandler(CloudServiceHandler& handler);
    void AddToUpdateList(CloudServiceHandler& handler) { m_UpdateList.push_back(&handler); }
    void RemoveFromUpdateList(CloudServiceHandler& handler) { m_UpdateList.remove(&handler); }
    size_t GetUpdateListSize() const { return m_UpdateList.size(); }

    // The player-loop step's function: the manager's Update when there is one.
    static void UpdateStep();

private:
    std::map<int, CloudServiceHandler*> m_Handlers;
    std::list<CloudServiceHandler*> m_UpdateList;
};

// The manager in slot 17, null when there is none.
CloudWebServicesManager* GetCloudWebServicesManager();
