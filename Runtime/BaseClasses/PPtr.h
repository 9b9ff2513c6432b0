#pragma once
#include <cstdint>

// A persistent reference to an engine object: its instance ID in memory (0 = none); in files the
// pair (m_FileID, m_PathID). Resolving the ID to an object belongs to the object registry.
// A plain value: copy freely, any thread.
template<class T>
class PPtr
{
public:
    static constexpr bool kIsObjectReference = true;
    typedef T ObjectType;

    PPtr() = default;
    explicit PPtr(int32_t instanceID) : m_InstanceID(instanceID) {}

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }

private:
    int32_t m_InstanceID = 0;
};

// The stored form of a reference, relative to the file being read or written.
struct LocalSerializedObjectIdentifier
{
    int32_t localSerializedFileIndex = 0;
    int64_t localIdentifierInFile = 0;
};

// The instance ID of a reference read from the file being read, through the persistent manager
// (allocated on first mention); 0 without a persistent manager.
void FileAndPathIDToInstanceID(const LocalSerializedObjectIdentifier& identifier, int32_t& instanceID);
// The pair under which the object is stored relative to the file being written; the zero pair
// when it has no stored location.
void InstanceIDToFileAndPathID(int32_t instanceID, LocalSerializedObjectIdentifier& identifier);
