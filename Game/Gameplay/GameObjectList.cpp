/*
 * Adds creation, insertion and search by identity to the managed list of game objects, registered
 * under the runtime's List`1 name.
 */
#include "Game/Gameplay/GameObjectList.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

using ZelkoEngine::GameObject;

GameObjectList* GameObjectList::New()
{
    return static_cast<GameObjectList*>(AllocateManagedObject(&s_ManagedClass));
}

void GameObjectList::Insert(int32_t index, GameObject* object)
{
    // An index equal to m_Size is allowed and appends.
    if (index < 0 || index > m_Size)
        RaiseManagedExceptionByName("System", "ArgumentOutOfRangeException", "Index must be within the bounds of the List.");
    Add(object);
    // Add has already made room at the end. Inserting X at 1 in A, B, C gives A, B, C, X, then A,
    // B, B, C, and finally A, X, B, C.
    for (int32_t i = m_Size - 1; i > index; --i)
        m_Items->At<GameObject*>(i) = m_Items->At<GameObject*>(i - 1);
    m_Items->At<GameObject*>(index) = object;
}

int32_t GameObjectList::IndexOf(GameObject* object)
{
    for (int32_t i = 0; i < m_Size; ++i)
        if (m_Items->At<GameObject*>(i) == object)
            return i;
    return -1;
}

ZELKO_BEGIN_MANAGED_CLASS(GameObjectList, "mscorlib.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&ZelkoEngine::GameObject::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()
