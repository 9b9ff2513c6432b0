#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Transform/Transform.h"

ZelkoScene::~ZelkoScene()
{
    while (!m_Roots.IsEmpty())
        RemoveRootTransform(*static_cast<ListNode<Transform>*>(m_Roots.First())->GetData());
}

void ZelkoScene::AddRootTransform(Transform& transform)
{
    if (transform.GetSceneRootNode().IsInList())
        return;
    m_Roots.PushFront(transform.GetSceneRootNode());
    transform.SetSceneInternal(this);
}

void ZelkoScene::RemoveRootTransform(Transform& transform)
{
    transform.GetSceneRootNode().RemoveFromList();
    transform.SetSceneInternal(nullptr);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    DestroyScene();
}

ZelkoScene* RuntimeSceneManager::GetActiveScene() const
{
    return m_ActiveScene != nullptr ? m_ActiveScene : m_Scene;
}

ZelkoScene& RuntimeSceneManager::CreateScene()
{
    DestroyScene();
    m_Scene = ZELKO_NEW(ZelkoScene, kMemBaseObject)(AllocateRuntimeInstanceID());
    return *m_Scene;
}

void RuntimeSceneManager::DestroyScene()
{
    if (m_ActiveScene == m_Scene)
        m_ActiveScene = nullptr;
    ZELKO_DELETE(m_Scene, kMemBaseObject);
}

RuntimeSceneManager& GetSceneManager()
{
    static RuntimeSceneManager s_SceneManager;
    return s_SceneManager;
}
