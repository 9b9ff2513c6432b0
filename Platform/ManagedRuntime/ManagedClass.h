#pragma once
// Metadata records of the managed runtime. Each managed class has one ManagedClass, described by
// its registration table (ManagedClassRegistration.h) when the runtime starts; afterwards the
// records are read-only except for the run-once static initialiser state, and any thread may
// read them. They are the single source for every lookup by name.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

struct ManagedClass;
struct ManagedObject;

// The runtime's long-lived containers (the records' lists, its work queue) take their memory
// from the system allocator, as the runtime's heap does. The runtime has no shutdown: its records
// are statics read until the process ends (the finalizer thread runs until exit), so they are
// destroyed with the program's statics, after the engine's memory manager has shut down; memory
// of the manager released then would never be returned.
template<class T>
struct ManagedRuntimeAllocator
{
    typedef T value_type;

    ManagedRuntimeAllocator() = default;
    template<class U>
    ManagedRuntimeAllocator(const ManagedRuntimeAllocator<U>&) {}

    T* allocate(size_t count)
    {
        if (count > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void* memory = std::malloc(count * sizeof(T));
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* pointer, size_t) { std::free(pointer); }

    template<class U>
    bool operator==(const ManagedRuntimeAllocator<U>&) const { return true; }
};

template<class T>
using ManagedMetadataList = std::vector<T, ManagedRuntimeAllocator<T>>;

// Element-type codes of the managed type system.
enum ManagedTypeCode : uint8_t
{
    kManagedTypeEnd = 0,
    kManagedTypeVoid = 1,
    kManagedTypeBoolean = 2,
    kManagedTypeChar = 3,
    kManagedTypeI1 = 4,
    kManagedTypeU1 = 5,
    kManagedTypeI2 = 6,
    kManagedTypeU2 = 7,
    kManagedTypeI4 = 8,
    kManagedTypeU4 = 9,
    kManagedTypeI8 = 10,
    kManagedTypeU8 = 11,
    kManagedTypeR4 = 12,
    kManagedTypeR8 = 13,
    kManagedTypeString = 14,
    kManagedTypePtr = 15,
    kManagedTypeValueType = 17,
    kManagedTypeClass = 18,
    kManagedTypeVar = 19,
    kManagedTypeArray = 20,
    kManagedTypeGenericInst = 21,
    kManagedTypeI = 24,
    kManagedTypeU = 25,
    kManagedTypeObject = 28,
    kManagedTypeSZArray = 29,
    kManagedTypeMVar = 30
};

// Type attributes of a class.
enum ManagedTypeAttributes : uint32_t
{
    kManagedTypeAttrPublic = 0x1,
    kManagedTypeAttrNestedPublic = 0x2,
    kManagedTypeAttrInterface = 0x20,
    kManagedTypeAttrAbstract = 0x80,
    kManagedTypeAttrSealed = 0x100,
    kManagedTypeAttrSerializable = 0x2000,
    kManagedTypeAttrBeforeFieldInit = 0x100000
};

// Field attributes.
enum ManagedFieldAttributes : uint16_t
{
    kManagedFieldPrivate = 0x1,
    kManagedFieldFamily = 0x4,
    kManagedFieldPublic = 0x6,
    kManagedFieldStatic = 0x10,
    kManagedFieldInitOnly = 0x20,
    kManagedFieldLiteral = 0x40,
    kManagedFieldNotSerialized = 0x80
};

// Method attributes; kManagedMethodGenericDefinition and kManagedMethodInflated are the runtime's own.
enum ManagedMethodAttributes : uint32_t
{
    kManagedMethodPrivate = 0x1,
    kManagedMethodFamily = 0x4,
    kManagedMethodPublic = 0x6,
    kManagedMethodStatic = 0x10,
    kManagedMethodVirtual = 0x40,
    kManagedMethodAbstract = 0x400,
    kManagedMethodSpecialName = 0x800,
    kManagedMethodGenericDefinition = 0x10000,
    kManagedMethodInflated = 0x20000
};

// A type reference: the type of a field, parameter or return value. Identity is pointer
// identity: every class owns its by-value and by-reference type.
struct ManagedType
{
    uint8_t kind = kManagedTypeEnd;
    bool byReference = false;
    ManagedClass* klass = nullptr;
};

// An applied custom attribute: its class, and optional constant data the attribute class defines.
struct ManagedAttribute
{
    ManagedClass* klass = nullptr;
    const void* data = nullptr;
};

struct ManagedField
{
    const char* name = nullptr;
    const ManagedType* type = nullptr;
    ManagedClass* declaringClass = nullptr;
    int32_t offset = 0;          // byte offset within the object, header included; -1 for statics
    uint16_t flags = 0;
    void* staticAddress = nullptr; // static fields only: where the value lives
    ManagedMetadataList<ManagedAttribute> attributes;
};

struct ManagedMethod;

// Calls a method with the argument-pointer array. When rawResult is non-null and the method
// returns a value type, the value is stored there and null returned; otherwise the result is
// boxed. Managed exceptions leave the invoker as ManagedExceptionThrow.
typedef ManagedObject* (*ManagedInvoker)(const ManagedMethod* method, void* target, void** arguments, void* rawResult);

struct ManagedMethod
{
    const char* name = nullptr;
    ManagedClass* declaringClass = nullptr;
    uint32_t flags = 0;
    ManagedMetadataList<const ManagedType*> parameterTypes;
    const ManagedType* returnType = nullptr;
    int32_t vtableSlot = -1;
    void* function = nullptr;      // plain function: (self, arguments...) for instance methods
    const void* codeAddress = nullptr; // the C++ function's code, for stack traces
    ManagedInvoker invoker = nullptr;
    ManagedMetadataList<ManagedAttribute> attributes;

    int ParameterCount() const { return static_cast<int>(parameterTypes.size()); }
    bool IsStatic() const { return (flags & kManagedMethodStatic) != 0; }
    bool IsVirtual() const { return (flags & kManagedMethodVirtual) != 0; }
};

struct ManagedImage
{
    const char* assemblyFileName = nullptr; // "mscorlib.dll"
    char name[64] = {};                     // file name without extension
};

struct ManagedAssembly
{
    ManagedImage image;
};

struct ManagedEnumValue
{
    const char* name;
    int64_t value;
};

typedef void (*ManagedClassDescribeFunction)(ManagedClass& klass);
typedef void (*ManagedStaticInitializer)();

struct ManagedClass
{
    // Filled by the registration table.
    const char* assemblyFileName = nullptr;
    const char* namespaze = "";
    const char* name = nullptr;
    ManagedClass* parent = nullptr;
    ManagedClass* declaringClass = nullptr;
    uint32_t typeAttributes = 0;
    uint8_t typeCode = kManagedTypeClass;
    bool isValueType = false;
    bool isEnum = false;
    bool isInterface = false;
    bool isGenericDefinition = false;
    ManagedClass* enumUnderlyingClass = nullptr;
    ManagedMetadataList<ManagedEnumValue> enumValues;
    int32_t instanceSize = 0;   // bytes including the header (boxed size for value types)
    int32_t elementSize = 0;    // array classes: element width; value types: unboxed size
    ManagedMetadataList<ManagedField> fields;
    ManagedMetadataList<ManagedMethod> methods;
    ManagedMetadataList<ManagedClass*> nestedClasses;
    ManagedMetadataList<ManagedClass*> interfaces;
    ManagedMetadataList<ManagedAttribute> attributes;
    ManagedStaticInitializer staticInitializer = nullptr;
    ManagedClass* elementClass = nullptr;      // array classes
    ManagedClass* genericDefinition = nullptr; // closed generic instances
    ManagedMetadataList<ManagedClass*> genericArguments;

    // Filled when the runtime starts.
    ManagedImage* image = nullptr;
    ManagedType byValueType;
    ManagedType byReferenceType;
    ManagedMetadataList<const ManagedMethod*> vtable;
    const ManagedMethod* finalizer = nullptr;
    bool hasReferences = false;
    // Made on first request (under the metadata lock), read without it.
    std::atomic<ManagedObject*> systemType{nullptr};
    std::atomic<int> staticInitState{0};
    // One word the embedding engine may attach to the class; the runtime never reads it.
    std::atomic<const void*> engineData{nullptr};

    // Registration bookkeeping.
    ManagedClassDescribeFunction describe = nullptr;
    ManagedClass* nextRegistered = nullptr;
    bool described = false;
};
