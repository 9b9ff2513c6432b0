#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

class Object;

struct SerializedObjectIdentifier
{
    int32_t serializedFileIndex = 0;
    int64_t localIdentifierInFile = 0;
};

// The owner of objects that live in serialized files: it maps (file, local ID) to instance IDs and
// refuses loads while a load runs on the calling path. This is the mapping part only; reading
// files arrives with the serialized-file reader. The maps are guarded by the manager's file lock,
// so any thread may ask for IDs; loading runs on the main thread.
class PersistentManager
{
public:
    PersistentManager();
    ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    int32_t GetInstanceIDForPathAndLocalID(const core::string& path, int64_t localID);
    Object* LoadObjectGuarded(int32_t instanceID, int lockFlags = -1);
    Object* LoadObject(int32_t instanceID, int lockFlags = 0);
    Object* FindObjectReadByLoadingThread(int32_t instanceID);
    bool CanLoadObject(int32_t instanceID);
    void InstanceIDToFileLocal(int32_t instanceID, SerializedObjectIdentifier& out);
    void FileLocalToInstanceID(int32_t fileID, int64_t pathID, int32_t& outInstanceID, int32_t fileIndex = -1);
    void ForgetObjectLocation(int32_t instanceID, int mode = 1);

    // The path of a file index, or null when the index names no file.
    const char* GetPathForFileIndex(int32_t fileIndex) const;
    bool IsLoading() const { return m_LoadingDepth > 0; }

private:
    struct Data;
    Data* m_Data;
    int m_LoadingDepth;
};

PersistentManager& GetPersistentManager();
bool IsPersistentManagerCreated();
void CreatePersistentManager();
void DestroyPersistentManager();
