#pragma once
#include <cstddef>

// The link an object carries to be in an intrusive list. In a list exactly when prev is set.
// Lists never own or allocate their elements; each list belongs to one thread or to its owner's
// lock, and no operation locks.
class ListElement
{
public:
    ListElement() : m_Prev(nullptr), m_Next(nullptr) {}
    ListElement(const ListElement&) = delete;
    ListElement& operator=(const ListElement&) = delete;

    bool IsInList() const { return m_Prev != nullptr; }
    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }
    // Puts this element just before position (moving it when it is in a list already).
    void InsertInList(ListElement* position)
    {
        if (position == this)
            return;
        RemoveFromList();
        m_Prev = position->m_Prev;
        m_Next = position;
        m_Prev->m_Next = this;
        position->m_Prev = this;
    }

    ListElement* GetPrev() const { return m_Prev; }
    ListElement* GetNext() const { return m_Next; }

private:
    friend class List;
    ListElement* m_Prev;
    ListElement* m_Next;
};

// A ring of elements through a head link that its owner embeds. Empty: the head points to itself.
class List
{
public:
    List() { m_Head.m_Prev = m_Head.m_Next = &m_Head; }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    bool IsEmpty() const { return m_Head.m_Next == &m_Head; }
    ListElement* GetHead() { return &m_Head; }
    ListElement* First() { return m_Head.m_Next; }
    ListElement* Last() { return m_Head.m_Prev; }
    void PushBack(ListElement& element) { element.InsertInList(&m_Head); }
    void PushFront(ListElement& element) { element.InsertInList(m_Head.m_Next); }
    // Moves every element of other, in order, behind the last one of this list.
    void Append(List& other)
    {
        if (other.IsEmpty())
            return;
        ListElement* first = other.m_Head.m_Next;
        ListElement* last = other.m_Head.m_Prev;
        first->m_Prev = m_Head.m_Prev;
        m_Head.m_Prev->m_Next = first;
        last->m_Next = &m_Head;
        m_Head.m_Prev = last;
        other.m_Head.m_Prev = other.m_Head.m_Next = &other.m_Head;
    }
    void Swap(List& other)
    {
        ListElement* const mine = &m_Head;
        ListElement* const theirs = &other.m_Head;
        ListElement* prev = mine->m_Prev;
        ListElement* next = mine->m_Next;
        mine->m_Prev = theirs->m_Prev;
        mine->m_Next = theirs->m_Next;
        theirs->m_Prev = prev;
        theirs->m_Next = next;
        if (mine->m_Prev == theirs) mine->m_Prev = mine;
        if (mine->m_Next == theirs) mine->m_Next = mine;
        if (theirs->m_Prev == mine) theirs->m_Prev = theirs;
        if (theirs->m_Next == mine) theirs->m_Next = theirs;
        mine->m_Prev->m_Next = mine;
        mine->m_Next->m_Prev = mine;
        theirs->m_Prev->m_Next = theirs;
        theirs->m_Next->m_Prev = theirs;
    }

private:
    friend class SafeListIterator;
    ListElement m_Head;
};

// Walks a list whose elements may leave or join it meanwhile: it takes all elements over and
// hands each back to the end of the target as it is handed out. Elements removed before their
// turn are never handed out; elements pushed onto the target meanwhile are not handed out either.
class SafeListIterator
{
public:
    explicit SafeListIterator(List& target) : m_Target(&target), m_Current(nullptr) { m_Ring.Swap(target); }
    SafeListIterator(const SafeListIterator&) = delete;
    SafeListIterator& operator=(const SafeListIterator&) = delete;

    ListElement* Next();
    ListElement* Current() const { return m_Current; }

private:
    List m_Ring;
    List* m_Target;
    ListElement* m_Current;
};
