#pragma once
// The managed runtime's own interface: start and stop, metadata lookups and class services.
// Only the scripting backend and managed C++ code include it; engine code goes through the
// scripting backend. Lookups are valid between InitializeManagedRuntime and
// ShutdownManagedRuntime and may be called from any attached thread.
#include "Platform/ManagedRuntime/ManagedClass.h"
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Platform/ManagedRuntime/ManagedObject.h"

struct ManagedDomain
{
    const char* name;
    const char* configuration;
};

// Starts the collector on the calling thread (which becomes the main thread), builds every
// registered class record and creates the domain. A second call returns true and does nothing.
bool InitializeManagedRuntime(const char* rootDomainName, const char* configurationName);
bool IsManagedRuntimeInitialized();
ManagedDomain* GetManagedDomain();

// Assemblies exist for every assembly file name a registered class names.
ManagedAssembly* FindManagedAssembly(const char* assemblyFileName);
ManagedImage* GetManagedCorlibImage();
ManagedClass* FindManagedClass(const ManagedImage* image, const char* namespaze, const char* name);
ManagedClass* FindManagedNestedClass(const ManagedClass* outer, const char* name);
const ManagedField* FindManagedFieldInHierarchy(const ManagedClass* klass, const char* name);

bool ManagedClassHasParent(const ManagedClass* klass, const ManagedClass* parent);
bool ManagedClassIsSubclassOf(const ManagedClass* klass, const ManagedClass* other);
bool ManagedAttributesContain(const ManagedMetadataList<ManagedAttribute>& attributes, const ManagedClass* attributeClass);
bool ManagedParameterTypesEqual(const ManagedMethod* a, const ManagedMethod* b);

// The override of a virtual or interface method that the object's class uses; the method itself
// for non-virtual methods or a null object.
const ManagedMethod* GetManagedVirtualMethod(const ManagedObject* object, const ManagedMethod* method);

// Array classes are created on first request and live until the process ends.
ManagedClass* GetManagedArrayClass(ManagedClass* elementClass);
int32_t GetManagedArrayElementSizeOfClass(const ManagedClass* klass);

// The System.Type object of a class: one per class, never collected.
// Made once per class and kept, so that after the first request a typeof costs one load.
ManagedObject* CreateManagedSystemType(ManagedClass* klass);
inline ManagedObject* GetManagedSystemType(ManagedClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    if (ManagedObject* made = klass->systemType.load(std::memory_order_acquire))
        return made;
    return CreateManagedSystemType(klass);
}
// Null for null and for an object that is not a System.Type. Inline: the typed component queries
// ask it on every call.
inline ManagedClass* GetManagedClassFromSystemType(const ManagedObject* systemType)
{
    if (systemType == nullptr || systemType->klass != &System::Type::s_ManagedClass)
        return nullptr;
    return static_cast<const System::Type*>(systemType)->m_Class;
}

// Runs the class's static initialiser once; a racing thread waits for the first one to finish,
// and a recursive request from the initialising thread returns at once.
void EnsureManagedClassInitialized(ManagedClass* klass);

// The closed instance of a generic definition over one argument class: a registered instance,
// or, for a reference-type argument, a record made on first request from the instance over
// SharedGenericArgument (same C++ code and layout). Null when neither exists.
ManagedClass* MakeManagedGenericClass(ManagedClass* definition, ManagedClass* argument);

bool IsManagedGenericList(const ManagedClass* klass);
bool IsManagedGenericDictionary(const ManagedClass* klass);

// "Namespace.Outer/Inner" and so on, with "[]" and "&" suffixes; returned in a buffer the caller
// frees with FreeManagedRuntimeMemory.
char* GetManagedTypeFullName(const ManagedType* type);
void FreeManagedRuntimeMemory(void* memory);

// Appends "Namespace.Outer/Inner" of the class to the buffer.
void AppendManagedClassFullName(const ManagedClass* klass, char* buffer, size_t capacity);

[[noreturn]] void RaiseManagedNullReference();
[[noreturn]] void RaiseManagedExceptionByName(const char* namespaze, const char* name, const char* message);

// Calls a virtual method through the vtable from managed C++ code.
template<class R, class... A>
R CallManagedVirtual(ManagedObject* self, const ManagedMethod* method, A... arguments)
{
    if (self == nullptr)
        RaiseManagedNullReference();
    const ManagedMethod* target = GetManagedVirtualMethod(self, method);
    if (target->function == nullptr)
        RaiseManagedExceptionByName("System", "MissingMethodException", target->name); // abstract, not overridden
    return reinterpret_cast<R (*)(void*, A...)>(target->function)(self, arguments...);
}

// The registered method whose C++ code starts at the address, or null.
const ManagedMethod* FindManagedMethodByCode(const void* code);

// Every registered class (array classes excluded), newest registration first.
void ForEachManagedClass(void (*visit)(ManagedClass* klass, void* userData), void* userData);
