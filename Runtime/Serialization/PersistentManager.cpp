#include "Runtime/Serialization/PersistentManager.h"
#include <map>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StlAllocator.h"
#include "Runtime/Threading/Mutex.h"

namespace
{
PersistentManager* s_PersistentManager = nullptr;

struct FileLocal
{
    int32_t fileIndex;
    int64_t localID;
    bool operator<(const FileLocal& o) const { return fileIndex != o.fileIndex ? fileIndex < o.fileIndex : localID < o.localID; }
};
}

struct PersistentManager::Data
{
    Mutex fileLock;
    dynamic_array<core::string> paths{kMemSerialization};
    std::map<FileLocal, int32_t, std::less<FileLocal>, StlAllocator<std::pair<const FileLocal, int32_t>, kMemSerializationId> > localToInstance;
    std::map<int32_t, FileLocal, std::less<int32_t>, StlAllocator<std::pair<const int32_t, FileLocal>, kMemSerializationId> > instanceToLocal;
    int32_t nextInstanceID = 0;
};

PersistentManager::PersistentManager()
    : m_Data(ZELKO_NEW(Data, kMemSerialization)()), m_LoadingDepth(0)
{
}

PersistentManager::~PersistentManager()
{
    ZELKO_DELETE(m_Data, kMemSerialization);
}

int32_t PersistentManager::GetInstanceIDForPathAndLocalID(const core::string& path, int64_t localID)
{
    MutexLock lock(m_Data->fileLock);
    int32_t fileIndex = -1;
    for (size_t i = 0; i < m_Data->paths.size(); ++i)
        if (m_Data->paths[i] == path)
            fileIndex = int32_t(i);
    if (fileIndex == -1)
    {
        fileIndex = int32_t(m_Data->paths.size());
        m_Data->paths.push_back(path);
    }
    FileLocal key{fileIndex, localID};
    auto it = m_Data->localToInstance.find(key);
    if (it != m_Data->localToInstance.end())
        return it->second;
    m_Data->nextInstanceID += 2;
    int32_t id = m_Data->nextInstanceID;
    m_Data->localToInstance[key] = id;
    m_Data->instanceToLocal[id] = key;
    return id;
}

Object* PersistentManager::LoadObjectGuarded(int32_t instanceID, int lockFlags)
{
    if (m_LoadingDepth > 0)
    {
        ErrorString("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# classes may not load objects either. See stacktrace.)");
        return nullptr;
    }
    ++m_LoadingDepth;
    Object* object = LoadObject(instanceID, lockFlags);
    --m_LoadingDepth;
    return object;
}

Object* PersistentManager::LoadObject(int32_t instanceID, int)
{
    // Without a file reader an object can only be produced when it is already in memory.
    if (Object* object = Object::FindObjectInMemory(instanceID))
        return object;
    return FindObjectReadByLoadingThread(instanceID);
}

Object* PersistentManager::FindObjectReadByLoadingThread(int32_t)
{
    return nullptr;
}

bool PersistentManager::CanLoadObject(int32_t instanceID)
{
    MutexLock lock(m_Data->fileLock);
    return m_Data->instanceToLocal.find(instanceID) != m_Data->instanceToLocal.end();
}

void PersistentManager::InstanceIDToFileLocal(int32_t instanceID, SerializedObjectIdentifier& out)
{
    MutexLock lock(m_Data->fileLock);
    auto it = m_Data->instanceToLocal.find(instanceID);
    if (it == m_Data->instanceToLocal.end())
        return;
    out.serializedFileIndex = it->second.fileIndex;
    out.localIdentifierInFile = it->second.localID;
}

void PersistentManager::FileLocalToInstanceID(int32_t fileID, int64_t pathID, int32_t& outInstanceID, int32_t fileIndex)
{
    // With no external-file lists yet, a file ID names a file index directly.
    int32_t index = fileIndex >= 0 && fileID == 0 ? fileIndex : fileID;
    const char* path = GetPathForFileIndex(index);
    outInstanceID = path != nullptr ? GetInstanceIDForPathAndLocalID(core::string(path), pathID) : 0;
}

void PersistentManager::ForgetObjectLocation(int32_t instanceID, int)
{
    MutexLock lock(m_Data->fileLock);
    auto it = m_Data->instanceToLocal.find(instanceID);
    if (it == m_Data->instanceToLocal.end())
        return;
    m_Data->localToInstance.erase(it->second);
    m_Data->instanceToLocal.erase(it);
}

const char* PersistentManager::GetPathForFileIndex(int32_t fileIndex) const
{
    MutexLock lock(m_Data->fileLock);
    if (fileIndex < 0 || size_t(fileIndex) >= m_Data->paths.size())
        return nullptr;
    return m_Data->paths[fileIndex].c_str();
}

PersistentManager& GetPersistentManager()
{
    return *s_PersistentManager;
}

bool IsPersistentManagerCreated()
{
    return s_PersistentManager != nullptr;
}

void CreatePersistentManager()
{
    if (s_PersistentManager == nullptr)
        s_PersistentManager = ZELKO_NEW(PersistentManager, kMemSerialization)();
}

void DestroyPersistentManager()
{
    ZELKO_DELETE(s_PersistentManager, kMemSerialization);
}
