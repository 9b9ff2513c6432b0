/*
 * Registers the records of several class library collection types and implements the parts that
 * need no template: storage growth for lists, the non-generic stack, and the raising of their
 * errors. List growth takes its element class from the generic arguments of the list's own class
 * record, so the record an object was allocated with decides what its array holds. The stack grows
 * its own array of object references instead. Both replace the array only after the larger one
 * exists and has been filled.
 */
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include <cstring>

#define CORLIB "mscorlib.dll"

// Each BEGIN macro opens the body of a describe function that the END macro closes, so the lines
// between them are statements run on this class's record.
ZELKO_BEGIN_MANAGED_CLASS(System::SharedGenericArgument, CORLIB, "System", "__Canon", ManagedObject)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Runtime::CompilerServices::FixedBufferAttribute, CORLIB,
                          "System.Runtime.CompilerServices", "FixedBufferAttribute", System::Attribute)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Collections::Generic::ListDefinition, CORLIB, "System.Collections.Generic", "List`1",
                          ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_GENERIC_DEFINITION()
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Collections::Generic::DictionaryDefinition, CORLIB, "System.Collections.Generic",
                          "Dictionary`2", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_GENERIC_DEFINITION()
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Collections::Generic::QueueDefinition, CORLIB, "System.Collections.Generic", "Queue`1",
                          ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_GENERIC_DEFINITION()
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Collections::Stack, CORLIB, "System.Collections", "Stack", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_Array, kManagedFieldPrivate)
    ZELKO_FIELD(m_Size, kManagedFieldPrivate)
    ZELKO_FIELD(m_Version, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Push, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Pop, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Peek, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(get_Count, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Clear, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ManagedClass* GetManagedGenericArgumentClass(const ManagedObject* object)
{
    const ManagedClass* klass = object->klass;
    // A class derived from a closed generic has no arguments of its own, so the nearest ancestor
    // that has some supplies the first one; System.Object stands in when none does.
    while (klass != nullptr && klass->genericArguments.empty())
        klass = klass->parent;
    return klass != nullptr ? klass->genericArguments[0] : &ManagedCore::g_Object;
}

ManagedClass* GetManagedListElementClass(const ManagedObject* list)
{
    return GetManagedGenericArgumentClass(list);
}

void RaiseManagedListIndex()
{
    RaiseManagedException(CreateManagedException(&System::ArgumentOutOfRangeException::s_ManagedClass,
                                                 "Index was out of range. Must be non-negative and less than the size of the collection."));
}

// Also raised when storage cannot grow, so the message alone tells an empty collection from a full
// or failed one.
void RaiseManagedEmptyCollection(const char* what)
{
    RaiseManagedException(CreateManagedException(&System::InvalidOperationException::s_ManagedClass, what));
}

// `elementSize` must match the list's element class: the class sizes the new array, but this
// number sizes the copy.
void GrowManagedListStorage(ManagedObject* list, void** items, int32_t elementSize, int32_t needed)
{
    ManagedArray* current = static_cast<ManagedArray*>(*items);
    // Doubling in 64 bits cannot overflow. No array or an empty one gives 4, and a length of 8
    // gives 16, unless `needed` is 20, which then wins.
    int64_t capacity = current != nullptr && current->length > 0 ? int64_t(current->length) * 2 : 4;
    if (capacity < needed)
        capacity = needed;
    // The limit applies after doubling, so an array longer than 2^27 elements cannot grow even by
    // one.
    if (capacity > (1 << 28))
        RaiseManagedEmptyCollection("The list cannot grow any further.");
    ManagedArray* grown = NewManagedArray(GetManagedListElementClass(list), int32_t(capacity));
    if (grown == nullptr)
        RaiseManagedEmptyCollection("Out of memory for the list.");
    // The whole old array is copied, because the list's element count is not known here. `*items`
    // changes last, so a raised error leaves the old storage in place.
    if (current != nullptr)
        std::memcpy(grown->Elements(), current->Elements(), size_t(current->length) * size_t(elementSize));
    *items = grown;
}

namespace System { namespace Collections {
    void Stack::Push(ManagedObject* value)
    {
        // `m_Size` is both the count and the index of the next free slot. With no array the first
        // push makes 10 slots, and the eleventh moves to 20.
        if (m_Array == nullptr || m_Size == m_Array->length)
        {
            int32_t capacity = m_Array != nullptr ? m_Array->length * 2 : 10;
            ManagedArray* grown = NewManagedArray(&ManagedCore::g_Object, capacity);
            if (grown == nullptr)
                RaiseManagedEmptyCollection("Out of memory for the stack.");
            if (m_Array != nullptr)
                std::memcpy(grown->Elements(), m_Array->Elements(), sizeof(void*) * size_t(m_Size));
            m_Array = grown;
        }
        m_Array->At<ManagedObject*>(m_Size++) = value;
        ++m_Version;
    }

    ManagedObject* Stack::Pop()
    {
        if (m_Size == 0)
            RaiseManagedEmptyCollection("Stack empty.");
        ManagedObject* value = m_Array->At<ManagedObject*>(--m_Size);
        // The vacated slot is nulled so that the array does not keep the popped object reachable
        // for the collector.
        m_Array->At<ManagedObject*>(m_Size) = nullptr;
        ++m_Version;
        return value;
    }

    ManagedObject* Stack::Peek()
    {
        if (m_Size == 0)
            RaiseManagedEmptyCollection("Stack empty.");
        return m_Array->At<ManagedObject*>(m_Size - 1);
    }

    void Stack::Clear()
    {
        // Only slots below `m_Size` need clearing, since Pop nulls those it vacates. The array
        // itself stays for reuse.
        for (int32_t i = 0; i < m_Size; ++i)
            m_Array->At<ManagedObject*>(i) = nullptr;
        m_Size = 0;
        ++m_Version;
    }
} }

namespace System { namespace Collections { namespace Generic {
    ObjectList* ObjectList::New()
    {
        return static_cast<ObjectList*>(AllocateManagedObject(&s_ManagedClass));
    }

    Int32List* Int32List::New()
    {
        return static_cast<Int32List*>(AllocateManagedObject(&s_ManagedClass));
    }
} } }

// The closed lists share the name of their open definition, so a name does not tell them apart;
// the element class given to the members macro does.
ZELKO_BEGIN_MANAGED_CLASS(System::Collections::Generic::ObjectList, CORLIB, "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&ManagedCore::g_Object)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Collections::Generic::Int32List, CORLIB, "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&ManagedCore::g_Int32)
ZELKO_END_MANAGED_CLASS()
