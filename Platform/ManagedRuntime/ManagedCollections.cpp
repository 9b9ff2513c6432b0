#include "Platform/ManagedRuntime/ManagedCollections.h"

#define CORLIB "mscorlib.dll"

ZELKO_BEGIN_MANAGED_CLASS(System::MulticastDelegate, CORLIB, "System", "MulticastDelegate", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract)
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
