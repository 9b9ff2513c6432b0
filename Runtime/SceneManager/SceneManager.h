#pragma once
#include <cstdint>
#include "Runtime/Utilities/LinkedList.h"

class Transform;

// A loaded scene as the object model sees it: its handle and the list of its root transforms.
// A transform is in at most one root list. Main thread only.
class ZelkoScene
{
public:
    explicit ZelkoScene(int32_t handle) : m_Handle(handle) {}
    ~ZelkoScene();
    ZelkoScene(const ZelkoScene&) = delete;
    ZelkoScene& operator=(const ZelkoScene&) = delete;

    int32_t GetHandle() const { return m_Handle; }
    // Links the transform at the front of the root list unless it is in a root list already.
    void AddRootTransform(Transform& transform);
    static void RemoveRootTransform(Transform& transform);
    List& GetRoots() { return m_Roots; }

private:
    int32_t m_Handle;
    List m_Roots;
};

// The scenes the player has loaded. Until scene loading exists this is the one scene made by
// CreateScene. Main thread only.
class RuntimeSceneManager
{
public:
    RuntimeSceneManager() = default;
    ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    // The explicitly set active scene, else the most recently added one, else null.
    ZelkoScene* GetActiveScene() const;
    void SetActiveScene(ZelkoScene* scene) { m_ActiveScene = scene; }
    // Makes the scene (with a fresh run-time handle) and adds it; it replaces the previous one.
    ZelkoScene& CreateScene();
    void DestroyScene();

private:
    ZelkoScene* m_Scene = nullptr;
    ZelkoScene* m_ActiveScene = nullptr;
};

RuntimeSceneManager& GetSceneManager();
