#pragma once
// The generic collection classes of the class library that serialized script fields use, and the
// fixed-buffer attribute the serializer recognises. A closed List<T> is a C++
// struct derived from ManagedList<T> that registers itself with ZELKO_GENERIC_INSTANCE_OF.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

namespace System
{
    namespace Runtime { namespace CompilerServices {
        struct FixedBufferAttribute : System::Attribute
        {
            ZELKO_MANAGED_CLASS();
        };
    } }

    // The argument of the one C++ instantiation that every instance of a generic class over a
    // reference type shares; each such instance gets its own class record on first request.
    struct SharedGenericArgument : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };

    namespace Collections { namespace Generic {
        // The open definitions "List`1" and "Dictionary`2"; only their closed instances have objects.
        struct ListDefinition : ManagedObject
        {
            ZELKO_MANAGED_CLASS();
        };
        struct DictionaryDefinition : ManagedObject
        {
            ZELKO_MANAGED_CLASS();
        };
    } }
}

// The layout of every closed List<T>: items array at 16, element count at 24. The items array's
// length is the capacity; only the first m_Size elements are the list's.
template<class Element>
struct ManagedList : ManagedObject
{
    ManagedArrayOf<Element>* m_Items;
    int32_t m_Size;
    int32_t m_Version;

    void Ctor() {}
};

static_assert(sizeof(ManagedList<int32_t>) == 32, "List<T>: items at 16, size at 24");

// Registers the items, size and version fields and the constructor of a closed List<T> struct
// whose element class is ELEMENT_CLASS.
#define ZELKO_MANAGED_LIST_MEMBERS(ELEMENT_CLASS)                                                                     \
    ZELKO_GENERIC_INSTANCE_OF(System::Collections::Generic::ListDefinition, (ELEMENT_CLASS))                         \
    ZELKO_FIELD(m_Items, kManagedFieldPrivate)                                                                        \
    ZELKO_FIELD(m_Size, kManagedFieldPrivate)                                                                         \
    ZELKO_FIELD(m_Version, kManagedFieldPrivate)                                                                      \
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)

// ---- operations of List<T> over its layout ----------------------------------------------------
// The element class comes from the list's own class record, so one C++ body serves every
// instance. Changing operations bump m_Version.
[[noreturn]] void RaiseManagedNullReference();
ManagedArray* NewManagedArray(ManagedClass* elementClass, int32_t length);
ManagedClass* GetManagedListElementClass(const ManagedObject* list);
void GrowManagedListStorage(ManagedObject* list, void** items, int32_t elementSize, int32_t needed);
[[noreturn]] void RaiseManagedListIndex();

template<class Element>
void ManagedListAdd(ManagedList<Element>* list, Element value)
{
    if (list == nullptr)
        RaiseManagedNullReference();
    if (list->m_Items == nullptr || list->m_Size == list->m_Items->length)
        GrowManagedListStorage(list, reinterpret_cast<void**>(&list->m_Items), int32_t(sizeof(Element)), list->m_Size + 1);
    list->m_Items->template At<Element>(list->m_Size++) = value;
    ++list->m_Version;
}

template<class Element>
Element ManagedListGet(ManagedList<Element>* list, int32_t index)
{
    if (list == nullptr)
        RaiseManagedNullReference();
    if (index < 0 || index >= list->m_Size)
        RaiseManagedListIndex();
    return list->m_Items->template At<Element>(index);
}

template<class Element>
void ManagedListRemoveAt(ManagedList<Element>* list, int32_t index)
{
    if (list == nullptr)
        RaiseManagedNullReference();
    if (index < 0 || index >= list->m_Size)
        RaiseManagedListIndex();
    for (int32_t i = index; i + 1 < list->m_Size; ++i)
        list->m_Items->template At<Element>(i) = list->m_Items->template At<Element>(i + 1);
    list->m_Items->template At<Element>(--list->m_Size) = Element();
    ++list->m_Version;
}

template<class Element>
void ManagedListClear(ManagedList<Element>* list)
{
    if (list == nullptr)
        RaiseManagedNullReference();
    for (int32_t i = 0; i < list->m_Size; ++i)
        list->m_Items->template At<Element>(i) = Element(); // let the collector have them
    list->m_Size = 0;
    ++list->m_Version;
}

// Removes every element the predicate picks, keeping the order of the rest; returns how many.
template<class Element, class Predicate>
int32_t ManagedListRemoveAll(ManagedList<Element>* list, Predicate pick)
{
    if (list == nullptr)
        RaiseManagedNullReference();
    int32_t kept = 0;
    for (int32_t i = 0; i < list->m_Size; ++i)
    {
        Element value = list->m_Items->template At<Element>(i);
        if (!pick(value))
            list->m_Items->template At<Element>(kept++) = value;
    }
    const int32_t removed = list->m_Size - kept;
    for (int32_t i = kept; i < list->m_Size; ++i)
        list->m_Items->template At<Element>(i) = Element();
    list->m_Size = kept;
    ++list->m_Version;
    return removed;
}

// ---- Queue<T> and the non-generic Stack -----------------------------------------------------------

namespace System { namespace Collections {
    namespace Generic {
        struct QueueDefinition : ManagedObject
        {
            ZELKO_MANAGED_CLASS();
        };
    }

    // Objects last in, first out; Pop and Peek of an empty stack raise InvalidOperationException.
    struct Stack : ManagedObject
    {
        ManagedArray* m_Array;
        int32_t m_Size;
        int32_t m_Version;

        void Ctor() {}
        void Push(ManagedObject* value);
        ManagedObject* Pop();
        ManagedObject* Peek();
        int32_t get_Count() { return m_Size; }
        void Clear();
        ZELKO_MANAGED_CLASS();
    };
} }

[[noreturn]] void RaiseManagedEmptyCollection(const char* what);

// The layout of every closed Queue<T>: a ring of m_Size elements from m_Head.
template<class Element>
struct ManagedQueue : ManagedObject
{
    ManagedArrayOf<Element>* m_Array;
    int32_t m_Head;
    int32_t m_Size;
    int32_t m_Version;

    void Ctor() {}
    int32_t get_Count() { return m_Size; }

    void Enqueue(Element value)
    {
        if (m_Array == nullptr || m_Size == m_Array->length)
            Grow(m_Size + 1);
        m_Array->template At<Element>((m_Head + m_Size) % m_Array->length) = value;
        ++m_Size;
        ++m_Version;
    }

    Element Dequeue()
    {
        if (m_Size == 0)
            RaiseManagedEmptyCollection("Queue empty.");
        Element value = m_Array->template At<Element>(m_Head);
        m_Array->template At<Element>(m_Head) = Element();
        m_Head = (m_Head + 1) % m_Array->length;
        --m_Size;
        ++m_Version;
        return value;
    }

    // Puts the elements back at the front, the first of them first in line.
    void RequeueAtFront(const Element* values, int32_t count)
    {
        if (count <= 0)
            return;
        if (m_Array == nullptr || m_Size + count > m_Array->length)
            Grow(m_Size + count);
        for (int32_t i = count - 1; i >= 0; --i)
        {
            m_Head = (m_Head + m_Array->length - 1) % m_Array->length;
            m_Array->template At<Element>(m_Head) = values[i];
        }
        m_Size += count;
        ++m_Version;
    }

    // Makes room for at least the given capacity (at least 4), keeping the order.
    void Grow(int32_t needed)
    {
        int32_t capacity = m_Array != nullptr ? m_Array->length * 2 : 4;
        if (capacity < needed)
            capacity = needed;
        auto* grown = static_cast<ManagedArrayOf<Element>*>(NewManagedArray(GetManagedQueueElementClass(this), capacity));
        if (grown == nullptr)
            RaiseManagedEmptyCollection("Out of memory for the queue.");
        for (int32_t i = 0; i < m_Size; ++i)
            grown->template At<Element>(i) = m_Array->template At<Element>((m_Head + i) % m_Array->length);
        m_Array = grown;
        m_Head = 0;
    }

    static ManagedClass* GetManagedQueueElementClass(const ManagedObject* queue);
};

ManagedClass* GetManagedGenericArgumentClass(const ManagedObject* object);
template<class Element>
ManagedClass* ManagedQueue<Element>::GetManagedQueueElementClass(const ManagedObject* queue)
{
    return GetManagedGenericArgumentClass(queue);
}

#define ZELKO_MANAGED_QUEUE_MEMBERS(ELEMENT_CLASS)                                                                    \
    ZELKO_GENERIC_INSTANCE_OF(System::Collections::Generic::QueueDefinition, (ELEMENT_CLASS))                        \
    ZELKO_FIELD(m_Array, kManagedFieldPrivate)                                                                        \
    ZELKO_FIELD(m_Head, kManagedFieldPrivate)                                                                         \
    ZELKO_FIELD(m_Size, kManagedFieldPrivate)                                                                         \
    ZELKO_FIELD(m_Version, kManagedFieldPrivate)                                                                      \
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)                       \
    ZELKO_METHOD(Enqueue, kManagedMethodPublic)                                                                       \
    ZELKO_METHOD(Dequeue, kManagedMethodPublic)                                                                       \
    ZELKO_METHOD(get_Count, kManagedMethodPublic | kManagedMethodSpecialName)

namespace System { namespace Collections { namespace Generic {
    // List<object>: the untyped list that decoded documents use.
    struct ObjectList : ManagedList<ManagedObject*>
    {
        static ObjectList* New();
        ZELKO_MANAGED_CLASS();
    };

    // List<int>: the list of numbers that scripts keep in serialized fields.
    struct Int32List : ManagedList<int32_t>
    {
        static Int32List* New();
        ZELKO_MANAGED_CLASS();
    };
} } }
