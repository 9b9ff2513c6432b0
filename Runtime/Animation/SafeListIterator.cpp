/*
 * Each step moves the ring's first element to the back of m_Target before returning it, and null
 * marks an empty ring.
 */
#include "Runtime/Utilities/LinkedList.h"

ListElement* SafeListIterator::Next()
{
    if (m_Ring.IsEmpty())
    {
        m_Current = nullptr;
        return nullptr;
    }
    ListElement* element = m_Ring.First();
    element->RemoveFromList();
    m_Target->PushBack(*element);
    m_Current = element;
    return element;
}
