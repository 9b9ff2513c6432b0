#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialization/PersistentManager.h"

void FileAndPathIDToInstanceID(const LocalSerializedObjectIdentifier& identifier, int32_t& instanceID)
{
    instanceID = 0;
    if (IsPersistentManagerCreated())
        GetPersistentManager().FileLocalToInstanceIDInActiveFile(identifier.localSerializedFileIndex, identifier.localIdentifierInFile, instanceID);
}

void InstanceIDToFileAndPathID(int32_t instanceID, LocalSerializedObjectIdentifier& identifier)
{
    identifier = LocalSerializedObjectIdentifier();
    if (IsPersistentManagerCreated())
        GetPersistentManager().InstanceIDToFileLocal(instanceID, identifier.localSerializedFileIndex, identifier.localIdentifierInFile);
}
