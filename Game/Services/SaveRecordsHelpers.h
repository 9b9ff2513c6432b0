#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Names/GameAssembly.h"
#include "Game/Services/SaveRecords.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

template<class Record> Record* NewRecord()
{
    return static_cast<Record*>(AllocateManagedObject(&Record::s_ManagedClass));
}
