#pragma once
#include <cstddef>

// The link an object carries to be in a list: prev and next are both null when the object is in
// no list, and both set while it is in one. Lists never own or allocate their elements.
// No lock: each list belongs to one thread or to its owner's lock.
class ListElement
{
public:
    ListElement() : prev(nullptr), next(nullptr) {}
    // A copy of a listed object is in no list; assignment leaves the links alone.
    ListElement(const ListElement&) : prev(nullptr), next(nullptr) {}
    ListElement& operator=(const ListElement&) { return *this; }

    bool IsInList() const { return prev != nullptr; }
    void RemoveFromList()
    {
        if (prev == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = nullptr;
        next = nullptr;
    }
    // Puts the element just before position, taking it out of its list first.
    void InsertInList(ListElement* position)
    {
        if (position == this)
            return;
        RemoveFromList();
        prev = position->prev;
        next = position;
        position->prev->next = this;
        position->prev = this;
    }
    ListElement* GetPrev() const { return prev; }
    ListElement* GetNext() const { return next; }

protected:
    friend class ListHead;
    ListElement* prev;
    ListElement* next;
};

// A link owned by an object that may be in several lists at once, one node per list; data points
// at the owner whether or not the node is linked.
template<class T>
class ListNode : public ListElement
{
public:
    explicit ListNode(T* owner = nullptr) : data(owner) {}
    T* GetData() const { return data; }
    void SetData(T* owner) { data = owner; }
    T& operator*() const { return *data; }
    T* operator->() const { return data; }

private:
    T* data;
};

// The head of a ring of links: empty when it points to itself both ways. Heads are not copied or
// moved, since the ring points at them; destroying a head leaves its elements pointing at it.
class ListHead
{
public:
    ListHead() { Reset(); }
    ListHead(const ListHead&) = delete;
    ListHead& operator=(const ListHead&) = delete;

    bool IsEmpty() const { return head.next == &head; }
    // Moves all elements of other, in order, behind the last element of this list.
    void Append(ListHead& other);
    // Exchanges the elements of the two lists.
    void Swap(ListHead& other);

protected:
    void Reset()
    {
        head.prev = &head;
        head.next = &head;
    }
    ListElement head;
};

// A list of objects of type T, which derives from ListElement (often a ListNode<Owner>).
template<class T>
class List : public ListHead
{
public:
    class iterator
    {
    public:
        explicit iterator(ListElement* element) : m_element(element) {}
        T& operator*() const { return static_cast<T&>(*m_element); }
        T* operator->() const { return static_cast<T*>(m_element); }
        iterator& operator++()
        {
            m_element = m_element->GetNext();
            return *this;
        }
        iterator& operator--()
        {
            m_element = m_element->GetPrev();
            return *this;
        }
        bool operator==(const iterator& other) const { return m_element == other.m_element; }
        bool operator!=(const iterator& other) const { return m_element != other.m_element; }

    private:
        ListElement* m_element;
    };

    void PushBack(T& element) { element.InsertInList(&head); }
    void PushFront(T& element) { element.InsertInList(head.GetNext()); }
    T& front() const { return static_cast<T&>(*head.GetNext()); }
    T& back() const { return static_cast<T&>(*head.GetPrev()); }
    iterator begin() { return iterator(head.GetNext()); }
    iterator end() { return iterator(&head); }
    void Append(List& other) { ListHead::Append(other); }
    void Swap(List& other) { ListHead::Swap(other); }
};

// Walks a list whose elements may leave it or join it meanwhile: construction takes over all
// elements of the target, and each Next puts the element it hands out back at the end of the
// target. Elements removed before their turn are not handed out; elements pushed onto the target
// during the pass are not handed out by it. Ending the pass early returns the elements not yet
// handed out to the end of the target, in order. Same thread rule as the list.
template<class T>
class SafeListIterator
{
public:
    explicit SafeListIterator(List<T>& list) : target(&list), current(nullptr) { head.Swap(list); }
    ~SafeListIterator() { target->Append(head); }
    SafeListIterator(const SafeListIterator&) = delete;
    SafeListIterator& operator=(const SafeListIterator&) = delete;

    T* Next()
    {
        if (head.IsEmpty())
        {
            current = nullptr;
            return nullptr;
        }
        T& element = head.front();
        element.RemoveFromList();
        target->PushBack(element);
        current = &element;
        return current;
    }
    T* GetCurrent() const { return current; }

private:
    List<T> head;
    List<T>* target;
    T* current;
};
