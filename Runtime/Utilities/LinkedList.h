#pragma once
#include <cstddef>

// The link an object carries to be in one intrusive list. Null links mean "in no list". Lists
// never own or allocate their elements; the owner of a list and its elements keeps them on one
// thread.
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
    // Puts this element just before the position, leaving a list it is in first.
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
    template<class T>
    friend class List;
    ListElement* m_Prev;
    ListElement* m_Next;
};

// A list link with a pointer to the object that owns it.
template<class T>
class ListNode : public ListElement
{
public:
    explicit ListNode(T* data = nullptr) : m_Data(data) {}
    T* GetData() const { return m_Data; }
    void SetData(T* data) { m_Data = data; }
    T& operator*() const { return *m_Data; }
    T* operator->() const { return m_Data; }

private:
    T* m_Data;
};

// A ring of elements through a head link. Element is ListElement or a type derived from it.
template<class Element>
class List
{
public:
    List() { MakeEmpty(); }
    ~List() = default;
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    bool IsEmpty() const { return m_Head.m_Next == &m_Head; }
    void PushBack(Element& element) { element.InsertInList(&m_Head); }
    void PushFront(Element& element) { element.InsertInList(m_Head.m_Next); }
    Element* Front() const { return IsEmpty() ? nullptr : static_cast<Element*>(m_Head.m_Next); }
    Element* Back() const { return IsEmpty() ? nullptr : static_cast<Element*>(m_Head.m_Prev); }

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
        other.MakeEmpty();
    }

    void Swap(List& other)
    {
        ListElement* prev = m_Head.m_Prev;
        ListElement* next = m_Head.m_Next;
        m_Head.m_Prev = other.m_Head.m_Prev;
        m_Head.m_Next = other.m_Head.m_Next;
        other.m_Head.m_Prev = prev;
        other.m_Head.m_Next = next;
        Relink(other);
        other.Relink(*this);
    }

    size_t Size() const
    {
        size_t n = 0;
        for (const ListElement* e = m_Head.m_Next; e != &m_Head; e = e->m_Next)
            ++n;
        return n;
    }

    class iterator
    {
    public:
        explicit iterator(ListElement* e) : m_Element(e) {}
        Element& operator*() const { return *static_cast<Element*>(m_Element); }
        Element* operator->() const { return static_cast<Element*>(m_Element); }
        iterator& operator++() { m_Element = m_Element->GetNext(); return *this; }
        bool operator==(const iterator& o) const { return m_Element == o.m_Element; }
        bool operator!=(const iterator& o) const { return m_Element != o.m_Element; }
    private:
        ListElement* m_Element;
    };
    iterator begin() { return iterator(m_Head.m_Next); }
    iterator end() { return iterator(&m_Head); }

private:
    void MakeEmpty() { m_Head.m_Prev = m_Head.m_Next = &m_Head; }
    // After a swap: links that point at the other head point back at this one, and the
    // neighbours point at this head.
    void Relink(List& other)
    {
        if (m_Head.m_Next == &other.m_Head)
            m_Head.m_Next = &m_Head;
        if (m_Head.m_Prev == &other.m_Head)
            m_Head.m_Prev = &m_Head;
        m_Head.m_Next->m_Prev = &m_Head;
        m_Head.m_Prev->m_Next = &m_Head;
    }

    ListElement m_Head;
};

// A pass over a list whose elements may leave or join it meanwhile: the iterator takes every
// element over at once and hands them back one by one to the end of the target list.
template<class Element>
class SafeListIterator
{
public:
    explicit SafeListIterator(List<Element>& target) : m_Target(target), m_Current(nullptr) { m_Ring.Swap(target); }
    SafeListIterator(const SafeListIterator&) = delete;
    SafeListIterator& operator=(const SafeListIterator&) = delete;

    Element* Next()
    {
        Element* element = m_Ring.Front();
        m_Current = element;
        if (element == nullptr)
            return nullptr;
        element->RemoveFromList();
        m_Target.PushBack(*element);
        return element;
    }
    Element* GetCurrent() const { return m_Current; }

private:
    List<Element> m_Ring;
    List<Element>& m_Target;
    Element* m_Current;
};
