#pragma once
// The first level of a built Data folder loaded as a scene load reads it, for the tests that
// render a scene the data builder made: the folder mounted, its shared assets opened, the level's
// objects loaded as a scene file's (they belong to the world, not to the file; the managers are
// left out, the test keeps its own) and made active, its game objects found by name. Going, it
// destroys those game objects with their components, then closes the files and unmounts the
// folder. Main thread, one at a time.
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/OpenedFilesScope.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataBuilder/Tests/MountedDataFolder.h"

class BuiltLevel
{
public:
    BuiltLevel() = default;
    ~BuiltLevel() { Unload(); }
    BuiltLevel(const BuiltLevel&) = delete;
    BuiltLevel& operator=(const BuiltLevel&) = delete;

    // A test failure and false when the folder does not mount or its shared assets do not load.
    bool Load(const std::string& data)
    {
        m_Mounted = std::make_unique<MountedDataFolder>();
        if (!m_Mounted->Mount(data))
            return false;
        m_Opened = std::make_unique<OpenedFilesScope>();
        PersistentManager& persistent = GetPersistentManager();
        const int shared = persistent.LoadFileCompletely(core::string("sharedassets0.assets"));
        EXPECT_EQ(shared, 0);
        if (shared != 0)
            return false;
        dynamic_array<int64_t> localIDs(kMemTempAlloc);
        dynamic_array<const RTTI*> types(kMemTempAlloc);
        persistent.ListFileObjectsWithTypes(core::string("level0"), localIDs, types);
        dynamic_array<int64_t> sceneObjects(kMemTempAlloc);
        for (size_t i = 0; i < localIDs.size(); ++i)
            if (types[i] == nullptr || !types[i]->IsDerivedFrom(*GameManager::GetTypeStatic()))
                sceneObjects.push_back(localIDs[i]);
        m_IDs.assign(sceneObjects.size(), 0);
        LoadProgress progress;
        constexpr uint32_t kLoadAsSceneFile = 1;
        persistent.LoadWholeFileThreaded(core::string("level0"), sceneObjects.data(), m_IDs.data(), int(sceneObjects.size()), kLoadAsSceneFile,
                                         progress);
        persistent.FinishThreadedLoads();
        for (int32_t id : m_IDs)
            if (GameObject* object = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id)))
                m_ByName[object->GetName()] = object;
        for (const auto& [name, object] : m_ByName)
            if (!object->IsActive())
                object->Activate();
        return true;
    }
    // The level's game objects destroyed, its files closed and the folder unmounted. Each root
    // goes with the objects below it, so those are looked up again by their IDs (a child may share
    // its name with another object and never be in the name table).
    void Unload()
    {
        for (int32_t id : m_IDs)
        {
            GameObject* object = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id));
            Transform* transform = object != nullptr ? object->GetTransformPtr() : nullptr;
            if (object != nullptr && (transform == nullptr || transform->GetParent() == nullptr))
                DestroyObjectImmediately(object);
        }
        m_IDs.clear();
        m_ByName.clear();
        m_Opened.reset();
        m_Mounted.reset();
    }
    // The level's game object of that name, or null.
    GameObject* Find(const std::string& name) const
    {
        const auto found = m_ByName.find(name);
        return found != m_ByName.end() ? found->second : nullptr;
    }
    const std::map<std::string, GameObject*>& ByName() const { return m_ByName; }

private:
    std::unique_ptr<MountedDataFolder> m_Mounted;
    std::unique_ptr<OpenedFilesScope> m_Opened;
    std::map<std::string, GameObject*> m_ByName;
    std::vector<int32_t> m_IDs;
};
