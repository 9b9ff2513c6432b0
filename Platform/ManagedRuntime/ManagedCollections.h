#pragma once
// The generic collection classes of the class library that serialized script fields use, and the
// delegate root and fixed-buffer attribute the serializer recognises. A closed List<T> is a C++
// struct derived from ManagedList<T> that registers itself with ZELKO_GENERIC_INSTANCE_OF.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

namespace System
{
    struct MulticastDelegate : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };

    namespace Runtime { namespace CompilerServices {
        struct FixedBufferAttribute : System::Attribute
        {
            ZELKO_MANAGED_CLASS();
        };
    } }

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
