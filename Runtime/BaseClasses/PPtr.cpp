#include "Runtime/BaseClasses/PPtr.h"

void FileAndPathIDToInstanceID(const LocalSerializedObjectIdentifier&, int32_t& instanceID)
{
    instanceID = 0;
}

void InstanceIDToFileAndPathID(int32_t, LocalSerializedObjectIdentifier& identifier)
{
    identifier = LocalSerializedObjectIdentifier();
}
