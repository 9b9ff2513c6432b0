/*
 * Moves whole rings between two heads by rewriting only the links at their ends, so the cost does
 * not depend on length.
 */
#include "Runtime/Utilities/LinkedList.h"

void ListHead::Append(ListHead& other)
{
    // An empty ring's links name its own head, which would otherwise be spliced in as an element.
    if (other.IsEmpty())
        return;
    ListElement* first = other.head.next;
    ListElement* last = other.head.prev;
    first->prev = head.prev;
    head.prev->next = first;
    last->next = &head;
    head.prev = last;
    other.Reset();
}

void ListHead::Swap(ListHead& other)
{
    ListElement* prev = head.prev;
    ListElement* next = head.next;
    head.prev = other.head.prev;
    head.next = other.head.next;
    other.head.prev = prev;
    other.head.next = next;
    // A side that was empty now points at the other head.
    if (head.prev == &other.head)
        head.prev = &head;
    if (head.next == &other.head)
        head.next = &head;
    if (other.head.prev == &head)
        other.head.prev = &other.head;
    if (other.head.next == &head)
        other.head.next = &other.head;
    // The end elements still point at their former head; on an empty side these writes just repeat
    // its self-links.
    head.next->prev = &head;
    head.prev->next = &head;
    other.head.next->prev = &other.head;
    other.head.prev->next = &other.head;
}
