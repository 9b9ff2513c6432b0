#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// The analytics unit's global manager (manager-table slot 18, class 303): it carries no state of
// its own and stores only its game-manager part; the connect services live from the module's
// start-up to its shutdown instead.
class ZelkoAnalyticsManager : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(ZelkoAnalyticsManager, GlobalGameManager)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    ZelkoAnalyticsManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};
