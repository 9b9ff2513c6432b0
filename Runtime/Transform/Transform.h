#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/ListNode.h"

class ZelkoScene;

// The position of a game object in its hierarchy: the parent link and the ordered children. This
// is the hierarchy part only; poses and the shared tree storage come with the transform system.
// Main thread only.
class Transform : public Zelko::Component
{
    ZELKO_DECLARE_OBJECT_CLASS(Transform, Zelko::Component)
public:
    Transform(MemLabelId label, ObjectCreationMode mode);
    ~Transform() override;

    Transform* GetParent() const { return m_Father; }
    int GetChildrenCount() const { return int(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[index]; }
    int GetSiblingIndex() const;
    // Links this transform under the parent (null: a root), last among its children. False, and
    // nothing changes, when the parent is this transform or one of its descendants.
    bool SetParent(Transform* parent);
    // Moves this transform's place in its parent's child list to another transform.
    void ReplaceInParent(Transform& replacement);
    // Hands every child over to another transform, appended to its children.
    void MoveChildrenTo(Transform& destination);

    Transform& GetRoot();
    // The scene of this transform's tree: the scene whose root list holds the tree's root.
    ZelkoScene* GetScene();
    ListNode<Transform>& GetSceneRootNode() { return m_SceneRootNode; }
    void SetSceneInternal(ZelkoScene* scene) { m_Scene = scene; }

private:
    Transform* m_Father;
    dynamic_array<Transform*> m_Children;
    ZelkoScene* m_Scene;
    ListNode<Transform> m_SceneRootNode;
};
