/*
 * Compares the persistent manager's streams with a snapshot taken at construction, by stream
 * index, to find those opened since. For such a stream it destroys the loaded objects, then
 * unloads the stream, and at the end takes the open counts again for the next call; the destructor
 * makes the last pass.
 */
#include "Runtime/Misc/Tests/Support/OpenedFilesScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialization/PersistentManager.h"

namespace
{
bool IsOpen(PersistentManager& manager, size_t index)
{
    return manager.IsStreamOpen(int32_t(index));
}
}

OpenedFilesScope::OpenedFilesScope()
{
    if (PersistentManager* manager = GetPersistentManagerPtr())
        for (size_t i = 0; i < manager->GetStreamCount(); ++i)
        {
            m_OpenBefore.push_back(IsOpen(*manager, i));
            m_OpenCounts.push_back(manager->GetStreamOpenCount(int32_t(i)));
        }
}

OpenedFilesScope::~OpenedFilesScope()
{
    CloseOpenedFiles();
}

void OpenedFilesScope::CloseOpenedFiles()
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return;
    for (size_t i = 0; i < manager->GetStreamCount(); ++i)
    {
        // A stream open at construction stays exempt for the scope's whole life: these flags are
        // not taken again.
        if (i < m_OpenBefore.size() && m_OpenBefore[i])
            continue;
        // A stream past the snapshot counts as seen 0 times, so one opened and closed since (count
        // 1) is still handled.
        const uint32_t seen = i < m_OpenCounts.size() ? m_OpenCounts[i] : 0;
        if (!IsOpen(*manager, i) && manager->GetStreamOpenCount(int32_t(i)) == seen)
            continue;
        const core::string path = manager->FileIndexToPathName(int32_t(i));
        dynamic_array<int64_t> localIDs(kMemTempAlloc);
        manager->ListFileObjects(path, localIDs);
        // IDs, not pointers: destroying a game object takes components listed here along, and
        // their later lookup must find nothing.
        std::vector<InstanceID> ids;
        for (int64_t localID : localIDs)
            ids.push_back(manager->GetInstanceIDForPathAndLocalID(path, localID));
        // Game objects first: each takes its components along.
        for (bool gameObjects : {true, false})
            for (InstanceID id : ids)
                if (Object* object = Object::FindObjectInMemory(id))
                    if ((dynamic_pptr_cast<GameObject>(object) != nullptr) == gameObjects)
                        DestroyObjectImmediately(object, true);
        manager->UnloadStream(path, true);
    }
    m_OpenCounts.resize(manager->GetStreamCount(), 0);
    for (size_t i = 0; i < m_OpenCounts.size(); ++i)
        m_OpenCounts[i] = manager->GetStreamOpenCount(int32_t(i));
}
