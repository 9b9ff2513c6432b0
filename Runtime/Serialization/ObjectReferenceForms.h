#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialization/TransferFlags.h"

// The stored pair of a reference being written: converted through the persistent manager under
// kTransferPersistentIDs, else the instance ID itself with path ID 0.
inline LocalSerializedObjectIdentifier StoredFormOfReference(int32_t instanceID, uint32_t transferFlags)
{
    LocalSerializedObjectIdentifier identifier;
    if (transferFlags & kTransferPersistentIDs)
        InstanceIDToFileAndPathID(instanceID, identifier);
    else
        identifier.localSerializedFileIndex = instanceID;
    return identifier;
}

// The instance ID of a stored pair being read: converted under kTransferPersistentIDs, else the
// file ID taken as the instance ID.
inline int32_t InstanceIDOfStoredReference(const LocalSerializedObjectIdentifier& identifier, uint32_t transferFlags)
{
    int32_t instanceID = identifier.localSerializedFileIndex;
    if (transferFlags & kTransferPersistentIDs)
        FileAndPathIDToInstanceID(identifier, instanceID);
    return instanceID;
}
