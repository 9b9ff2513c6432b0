#include "Runtime/Transform/Transform.h"
#include "Runtime/SceneManager/SceneManager.h"

RTTI Transform::s_TypeRecord;

Transform::Transform(MemLabelId label, ObjectCreationMode mode)
    : Zelko::Component(label, mode), m_Father(nullptr), m_Children(label), m_Scene(nullptr), m_SceneRootNode(this)
{
}

Transform::~Transform()
{
    // Dying transforms leave the hierarchy and their scene so that nobody keeps a link to them.
    ZelkoScene::RemoveRootTransform(*this);
    SetParent(nullptr);
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->m_Father = nullptr;
}

int Transform::GetSiblingIndex() const
{
    if (m_Father == nullptr)
        return -1;
    for (size_t i = 0; i < m_Father->m_Children.size(); ++i)
        if (m_Father->m_Children[i] == this)
            return int(i);
    return -1;
}

bool Transform::SetParent(Transform* parent)
{
    if (parent == m_Father)
        return true;
    for (Transform* p = parent; p != nullptr; p = p->m_Father)
        if (p == this)
            return false;
    if (m_Father != nullptr)
    {
        int index = GetSiblingIndex();
        m_Father->m_Children.erase(m_Father->m_Children.begin() + index);
    }
    m_Father = parent;
    if (parent != nullptr)
    {
        ZelkoScene::RemoveRootTransform(*this);
        parent->m_Children.push_back(this);
    }
    return true;
}

Transform& Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return *t;
}

ZelkoScene* Transform::GetScene()
{
    return GetRoot().m_Scene;
}

void Transform::ReplaceInParent(Transform& replacement)
{
    if (m_Father == nullptr)
        return;
    // A replacement above this transform cannot take its place: this one only leaves its parent.
    for (Transform* p = m_Father; p != nullptr; p = p->m_Father)
    {
        if (p == &replacement)
        {
            SetParent(nullptr);
            return;
        }
    }
    replacement.SetParent(nullptr);
    ZelkoScene::RemoveRootTransform(replacement);
    m_Father->m_Children[GetSiblingIndex()] = &replacement;
    replacement.m_Father = m_Father;
    m_Father = nullptr;
}

void Transform::MoveChildrenTo(Transform& destination)
{
    // A child that is the destination or above it cannot move under it; it becomes a root.
    while (!m_Children.empty())
        if (!m_Children.front()->SetParent(&destination))
            m_Children.front()->SetParent(nullptr);
}

void Transform::RegisterClass()
{
    RegisterObjectClassOf<Transform>("Transform", "", "Core", 4, kClassFlagNone);
}
