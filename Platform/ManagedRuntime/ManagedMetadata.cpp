// Class records: registration, the build at start-up, and every lookup by name.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedHeapInternal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace
{
    // Registrars run during static initialisation: a plain pointer, constant-initialised, is the
    // only state they touch.
    ManagedClass* s_RegisteredClasses = nullptr;

    // The class and method indexes are written only by InitializeManagedRuntime and are read
    // without the mutex afterwards; adding to them later would need a lock in their readers too.
    struct MetadataState
    {
        std::mutex mutex; // guards array classes and assemblies created after start-up
        std::map<std::string, std::unique_ptr<ManagedAssembly>> assemblies;
        std::unordered_map<std::string, ManagedClass*> classesByName; // image name '|' namespace '|' name
        // Keyed by element class, so an element class has one array record and array classes can
        // be compared by address.
        std::map<ManagedClass*, std::unique_ptr<ManagedClass>> arrayClasses;
        // Each string sits behind its own pointer, so the character pointers stored in records
        // stay valid when the vector grows.
        std::vector<std::unique_ptr<std::string>> ownedNames;
        std::unordered_map<const void*, const ManagedMethod*> methodsByCode;
        ManagedDomain domain{nullptr, nullptr};
        // Set last by the start (main thread), with release order: a thread that reads it set
        // sees the complete class records, vtables and indexes.
        std::atomic<bool> initialized{false};
    };

    MetadataState& GetState()
    {
        static MetadataState* state = new MetadataState(); // lives until the process ends
        return *state;
    }

    // Builds keys such as "A.dll|N|C", or "A.dll||C" for the empty namespace. The separators keep
    // the parts apart, so namespace "AB" with name "C" differs from "A" with "BC".
    std::string ClassKey(const ManagedImage* image, const char* namespaze, const char* name)
    {
        std::string key(image->assemblyFileName);
        key += '|';
        key += namespaze;
        key += '|';
        key += name;
        return key;
    }

    // The image's short name is the file name up to its last dot: "System.Core.dll" gives
    // "System.Core". A longer name is cut to leave one byte of the buffer free. Takes no lock
    // itself; DescribeClass calls it during the start.
    ManagedAssembly* GetOrCreateAssembly(const char* fileName)
    {
        MetadataState& state = GetState();
        auto found = state.assemblies.find(fileName);
        if (found != state.assemblies.end())
            return found->second.get();
        auto assembly = std::make_unique<ManagedAssembly>();
        auto stored = std::make_unique<std::string>(fileName);
        assembly->image.assemblyFileName = stored->c_str();
        const char* dot = std::strrchr(fileName, '.');
        size_t length = dot != nullptr ? static_cast<size_t>(dot - fileName) : std::strlen(fileName);
        if (length >= sizeof(assembly->image.name))
            length = sizeof(assembly->image.name) - 1;
        std::memcpy(assembly->image.name, fileName, length);
        state.ownedNames.push_back(std::move(stored));
        ManagedAssembly* result = assembly.get();
        state.assemblies.emplace(fileName, std::move(assembly));
        return result;
    }

    // Completes one record, parent and outer class first, because a nested class copies its
    // assembly and namespace from the outer one. The flag is set before the recursion, so a class
    // already begun or finished returns at once, whatever order the classes come in.
    void DescribeClass(ManagedClass* klass)
    {
        if (klass->described)
            return;
        klass->described = true;
        if (klass->parent != nullptr)
            DescribeClass(klass->parent);
        if (klass->declaringClass != nullptr)
        {
            DescribeClass(klass->declaringClass);
            // Replaces what the registrar stored: a nested class takes its place from its outer
            // class.
            klass->assemblyFileName = klass->declaringClass->assemblyFileName;
            klass->namespaze = klass->declaringClass->namespaze;
            klass->typeAttributes |= kManagedTypeAttrNestedPublic;
            klass->declaringClass->nestedClasses.push_back(klass);
        }
        // The type references exist before the table runs (a class may name itself), and take
        // the kind the table settles on.
        klass->byValueType.klass = klass;
        klass->byReferenceType.klass = klass;
        klass->byReferenceType.byReference = true;
        if (klass->describe != nullptr)
            klass->describe(*klass);
        klass->byValueType.kind = klass->typeCode;
        klass->byReferenceType.kind = klass->typeCode;
        klass->image = &GetOrCreateAssembly(klass->assemblyFileName)->image;
    }

    bool IsReferenceType(const ManagedType* type)
    {
        if (type->byReference)
            return false;
        const ManagedClass* klass = type->klass;
        return klass != nullptr && !klass->isValueType && klass->typeCode != kManagedTypeVoid;
    }

    // Tells whether an instance holds a reference anywhere, inherited fields and nested value
    // types included. It works from the fields instead of reading hasReferences of the field's
    // class, which may come later in the start's loop and not have its flag yet.
    bool ComputeHasReferences(ManagedClass* klass)
    {
        for (const ManagedClass* c = klass; c != nullptr; c = c->parent)
            for (const ManagedField& field : c->fields)
            {
                if (field.flags & kManagedFieldStatic)
                    continue;
                if (IsReferenceType(field.type))
                    return true;
                // The test against klass stops a value type with an instance field of its own
                // type, as a primitive can have, from recursing without end.
                if (field.type->klass->isValueType && field.type->klass != klass && !field.type->byReference &&
                    ComputeHasReferences(field.type->klass))
                    return true;
            }
        return false;
    }

    // Types are compared by address, which works because a class has exactly one by-value and one
    // by-reference type record. The return type counts too, so a method that differs only there
    // gets a slot of its own.
    bool SameSignature(const ManagedMethod* a, const ManagedMethod* b)
    {
        return std::strcmp(a->name, b->name) == 0 && a->returnType == b->returnType && ManagedParameterTypesEqual(a, b);
    }

    // Starts from a copy of the parent's table, so a slot number keeps its meaning down the
    // hierarchy. With four inherited slots, an override of slot 2 replaces that entry and a new
    // virtual method becomes slot 4. A table that is not empty counts as built; the recursion
    // makes the order of the calls irrelevant.
    void BuildVtable(ManagedClass* klass)
    {
        if (!klass->vtable.empty() || klass->isInterface)
            return;
        if (klass->parent != nullptr)
        {
            BuildVtable(klass->parent);
            klass->vtable = klass->parent->vtable;
            klass->finalizer = klass->parent->finalizer;
        }
        for (ManagedMethod& method : klass->methods)
        {
            if (!method.IsVirtual())
                continue;
            for (size_t slot = 0; slot < klass->vtable.size(); ++slot)
                if (SameSignature(klass->vtable[slot], &method))
                {
                    method.vtableSlot = static_cast<int32_t>(slot);
                    break;
                }
            // Still negative means that no inherited or earlier method has this signature.
            if (method.vtableSlot < 0)
            {
                method.vtableSlot = static_cast<int32_t>(klass->vtable.size());
                // The table holds addresses of entries in klass->methods, so that list must not
                // change once the tables are built.
                klass->vtable.push_back(&method);
            }
            else
                klass->vtable[method.vtableSlot] = &method;
            // Object's own Finalize is left out, so a class has a finalizer only when it or an
            // ancestor below Object declares one.
            if (std::strcmp(method.name, "Finalize") == 0 && klass != &ManagedCore::g_Object && method.ParameterCount() == 0)
                klass->finalizer = &method;
        }
    }

    // If two top-level classes share a key, the one registered later wins, which agrees with
    // FindRegisteredManagedClass and its newest-first walk.
    void IndexClass(ManagedClass* klass)
    {
        if (klass->declaringClass != nullptr)
            return; // nested classes are reached through their outer class
        GetState().classesByName[ClassKey(klass->image, klass->namespaze, klass->name)] = klass;
    }

    // A class goes from NotRun to Running and then to Done or Failed, which are final.
    // InvokeManagedMethod compares with the number 2 directly, so the value of kStaticInitDone
    // must not change on its own.
    enum StaticInitState
    {
        kStaticInitNotRun = 0,
        kStaticInitRunning = 1,
        kStaticInitDone = 2,
        kStaticInitFailed = 3
    };

    // The buffer starts out zeroed because AppendManagedClassFullName appends to the string
    // already in it.
    [[noreturn]] void RaiseTypeInitializationFailure(const ManagedClass* klass)
    {
        char name[512] = {};
        AppendManagedClassFullName(klass, name, sizeof(name));
        std::string message = std::string("The type initializer for '") + name + "' threw an exception.";
        RaiseManagedExceptionByName("System", "TypeInitializationException", message.c_str());
    }

    // One mutex and one condition serve all classes. The mutex guards the state changes and the
    // owner map and is not held while an initialiser runs.
    std::mutex s_StaticInitMutex;
    std::condition_variable s_StaticInitDone;
    // The thread running each initialiser; an entry exists only while its class is in the Running
    // state.
    std::map<ManagedClass*, std::thread::id> s_StaticInitOwners;

    const char* TypeSuffix(const ManagedType* type) { return type->byReference ? "&" : ""; }

    // True for an instance whose single type argument is the shared placeholder class. An instance
    // with two arguments never counts.
    bool IsSharedInstance(const ManagedClass* klass)
    {
        return klass->genericDefinition != nullptr && klass->genericArguments.size() == 1 &&
               klass->genericArguments[0] == &System::SharedGenericArgument::s_ManagedClass;
    }

    // A class whose base chain holds an instance of the shared instance's definition made from
    // it: the shared record's vtable slots are that instance's.
    bool SharesGenericLayout(const ManagedClass* klass, const ManagedClass* shared)
    {
        if (!IsSharedInstance(shared))
            return false;
        // Instances over a value type do not count, because MakeManagedGenericClass clones the
        // shared record for reference arguments only.
        for (; klass != nullptr; klass = klass->parent)
            if (klass->genericDefinition == shared->genericDefinition && klass->genericArguments.size() == 1 &&
                !klass->genericArguments[0]->isValueType)
                return true;
        return false;
    }

    struct GenericInstances
    {
        // Recursive, because filling a clone can ask for further instances on the same thread:
        // FillSharedClone leads through SubstituteClass back to MakeManagedGenericClass.
        std::recursive_mutex mutex;
        // Maps definition and argument to the instance, or to null when none could be made.
        std::map<std::pair<ManagedClass*, ManagedClass*>, ManagedClass*> found;
        std::vector<std::unique_ptr<ManagedClass>> made;
    };

    GenericInstances& GetGenericInstances()
    {
        static GenericInstances* instances = new GenericInstances(); // lives until the process ends
        return *instances;
    }

    // Walks the registered classes, so clones made at run time are not found here; the caller
    // looks those up in its map first.
    ManagedClass* FindRegisteredInstance(ManagedClass* definition, ManagedClass* argument)
    {
        for (ManagedClass* klass = s_RegisteredClasses; klass != nullptr; klass = klass->nextRegistered)
            if (klass->genericDefinition == definition && klass->genericArguments.size() == 1 &&
                klass->genericArguments[0] == argument)
                return klass;
        return nullptr;
    }

    // Maps one class of the shared record to its counterpart for the argument. For an argument
    // Foo, the placeholder becomes Foo, the shared record becomes the clone, another definition's
    // shared instance becomes that definition over Foo, and an array of the placeholder becomes
    // Foo[]. Other classes come back unchanged, as does a shared instance for which no counterpart
    // can be made.
    ManagedClass* SubstituteClass(ManagedClass* klass, ManagedClass* shared, ManagedClass* clone, ManagedClass* argument)
    {
        ManagedClass* canon = &System::SharedGenericArgument::s_ManagedClass;
        if (klass == nullptr)
            return nullptr;
        if (klass == canon)
            return argument;
        if (klass == shared)
            return clone;
        if (IsSharedInstance(klass))
        {
            ManagedClass* made = MakeManagedGenericClass(klass->genericDefinition, argument);
            return made != nullptr ? made : klass;
        }
        if (klass->elementClass == canon)
            return GetManagedArrayClass(argument);
        return klass;
    }

    // Returns a type record owned by the mapped class instead of building a new one, so that
    // comparing types by address, as ManagedParameterTypesEqual does, still works for clones.
    const ManagedType* SubstituteType(const ManagedType* type, ManagedClass* shared, ManagedClass* clone, ManagedClass* argument)
    {
        if (type == nullptr)
            return nullptr;
        ManagedClass* mapped = SubstituteClass(type->klass, shared, clone, argument);
        if (mapped == type->klass)
            return type;
        return type->byReference ? &mapped->byReferenceType : &mapped->byValueType;
    }

    // The record of the shared instance's definition over the argument: same code, fields and
    // methods, with the shared argument replaced in every type.
    void FillSharedClone(ManagedClass* clone, ManagedClass* shared, ManagedClass* argument)
    {
        clone->assemblyFileName = shared->assemblyFileName;
        clone->namespaze = shared->namespaze;
        clone->name = shared->name;
        clone->declaringClass = shared->declaringClass;
        clone->typeAttributes = shared->typeAttributes;
        clone->typeCode = shared->typeCode;
        clone->isValueType = shared->isValueType;
        // The sizes carry over because only reference arguments reach this function, and
        // references are all the same size.
        clone->instanceSize = shared->instanceSize;
        clone->elementSize = shared->elementSize;
        clone->interfaces = shared->interfaces;
        clone->attributes = shared->attributes;
        clone->staticInitializer = shared->staticInitializer;
        clone->genericDefinition = shared->genericDefinition;
        clone->genericArguments.push_back(argument);
        clone->image = shared->image;
        clone->hasReferences = shared->hasReferences;
        clone->byValueType.klass = clone;
        clone->byValueType.kind = clone->typeCode;
        clone->byReferenceType = clone->byValueType;
        clone->byReferenceType.byReference = true;
        clone->described = true;
        // Comes before the table is built below, which starts from the substituted parent's slots
        // and finalizer.
        clone->parent = SubstituteClass(shared->parent, shared, clone, argument);
        for (const ManagedField& field : shared->fields)
        {
            ManagedField copy = field;
            copy.declaringClass = clone;
            copy.type = SubstituteType(field.type, shared, clone, argument);
            clone->fields.push_back(std::move(copy));
        }
        // The copies keep the vtableSlot of the shared methods, which the last loop uses to place
        // them.
        for (const ManagedMethod& method : shared->methods)
        {
            ManagedMethod copy = method;
            copy.declaringClass = clone;
            copy.returnType = SubstituteType(method.returnType, shared, clone, argument);
            for (const ManagedType*& parameter : copy.parameterTypes)
                parameter = SubstituteType(parameter, shared, clone, argument);
            clone->methods.push_back(std::move(copy));
        }
        if (clone->parent != nullptr)
        {
            clone->vtable = clone->parent->vtable;
            clone->finalizer = clone->parent->finalizer;
        }
        // The table is layered: the parent's slots first, then the shared record's where nothing
        // is set, then the clone's own methods. With 4 parent slots and 6 shared ones, slots 4 and
        // 5 come from the shared table, and the clone's methods then overwrite their own. Taking
        // the maximum keeps a longer parent table whole.
        clone->vtable.resize(std::max(clone->vtable.size(), shared->vtable.size()), nullptr);
        for (size_t slot = 0; slot < shared->vtable.size(); ++slot)
            if (clone->vtable[slot] == nullptr)
                clone->vtable[slot] = shared->vtable[slot];
        for (const ManagedMethod& method : clone->methods)
        {
            // Addresses are taken in a second loop, once the clone's method list has stopped
            // growing.
            if (method.vtableSlot >= 0)
                clone->vtable[size_t(method.vtableSlot)] = &method;
            // The clone's own Finalize is used only when the shared class declares the finalizer
            // itself; otherwise the one inherited from the parent stays.
            if (shared->finalizer != nullptr && shared->finalizer->declaringClass == shared &&
                std::strcmp(method.name, "Finalize") == 0)
                clone->finalizer = &method;
        }
    }
}

// Finds or makes the instance of a one-argument generic definition. It tries the earlier results,
// then the registered instances, and last, for a reference argument, a clone of the shared
// instance. A value-type argument therefore works only when its instance is registered; otherwise
// the result is null, as it is for a null argument or a class that is not a generic definition.
ManagedClass* MakeManagedGenericClass(ManagedClass* definition, ManagedClass* argument)
{
    if (definition == nullptr || argument == nullptr || !definition->isGenericDefinition)
        return nullptr;
    GenericInstances& instances = GetGenericInstances();
    std::lock_guard<std::recursive_mutex> lock(instances.mutex);
    auto key = std::make_pair(definition, argument);
    auto found = instances.found.find(key);
    if (found != instances.found.end())
        return found->second;
    ManagedClass* result = FindRegisteredInstance(definition, argument);
    if (result == nullptr && !argument->isValueType)
    {
        ManagedClass* shared = FindRegisteredInstance(definition, &System::SharedGenericArgument::s_ManagedClass);
        if (shared != nullptr)
        {
            // The record has its own allocation, so its address survives when nested calls make
            // the vector grow.
            instances.made.push_back(std::make_unique<ManagedClass>());
            result = instances.made.back().get();
            instances.found[key] = result; // the clone's own types may name it
            FillSharedClone(result, shared, argument);
        }
    }
    // A null result is stored as well, so a pair that cannot be made is searched for only once.
    instances.found[key] = result;
    return result;
}

// Links the record into the list and stores the plain facts. The describe function is kept and not
// run, since the classes it refers to may not be registered yet; DescribeClass runs it at the
// start. The name pointers are stored as they are, so the strings must outlive the record.
ManagedClassRegistrar::ManagedClassRegistrar(ManagedClass* klass, const char* assemblyFileName, const char* namespaze,
                                             const char* name, ManagedClass* parent, ManagedClass* declaringClass,
                                             uint8_t typeCode, int32_t instanceSize, int32_t valueSize,
                                             ManagedClassDescribeFunction describe)
{
    klass->assemblyFileName = assemblyFileName;
    klass->namespaze = namespaze != nullptr ? namespaze : "";
    klass->name = name;
    klass->parent = parent;
    klass->declaringClass = declaringClass;
    klass->typeCode = typeCode;
    klass->isValueType = typeCode == kManagedTypeValueType || (typeCode >= kManagedTypeVoid && typeCode <= kManagedTypeR8) ||
                         typeCode == kManagedTypeI || typeCode == kManagedTypeU;
    klass->instanceSize = instanceSize;
    klass->elementSize = valueSize;
    klass->describe = describe;
    // New records go to the front, which is why the start reverses the list.
    klass->nextRegistered = s_RegisteredClasses;
    s_RegisteredClasses = klass;
}

// Never returns null: a miss is logged as fatal and ends the process. None of the three names may
// be null, as they go straight into strcmp.
ManagedClass* FindRegisteredManagedClass(const char* assemblyFileName, const char* namespaze, const char* name)
{
    // Registration ends before main, so the list is read without a lock; it is short enough to
    // walk, and the callers (field types at start-up, component lookups in set-up code) are few.
    for (ManagedClass* klass = s_RegisteredClasses; klass != nullptr; klass = klass->nextRegistered)
        if (std::strcmp(klass->name, name) == 0 && std::strcmp(klass->namespaze, namespaze) == 0 &&
            klass->assemblyFileName != nullptr && std::strcmp(klass->assemblyFileName, assemblyFileName) == 0)
            return klass;
    DebugStringToFile(Format("The managed class %s.%s of %s, named without its definition, is not registered",
                             namespaze, name, assemblyFileName).c_str(),
                      __FILE__, __LINE__, kFatal);
    std::abort();
}

// The flags decide which location counts: the walks read staticAddress for a static field and
// offset for an instance field.
void AddManagedField(ManagedClass& klass, const char* name, int32_t offset, const ManagedType* type, uint16_t flags,
                     void* staticAddress)
{
    ManagedField field;
    field.name = name;
    field.type = type;
    field.declaringClass = &klass;
    field.offset = offset;
    field.flags = flags;
    field.staticAddress = staticAddress;
    klass.fields.push_back(std::move(field));
}

// The parameter list ends with a null entry, so a method without parameters passes an array
// holding just that null, not a null pointer. The vtable slot is not set here; BuildVtable assigns
// it.
void AddManagedMethod(ManagedClass& klass, const char* name, uint32_t flags, const ManagedType* const* parameterTypes,
                      const ManagedType* returnType, void* function, const void* code, ManagedInvoker invoker)
{
    ManagedMethod method;
    method.name = name;
    method.declaringClass = &klass;
    method.flags = flags;
    for (; *parameterTypes != nullptr; ++parameterTypes)
        method.parameterTypes.push_back(*parameterTypes);
    method.returnType = returnType;
    method.function = function;
    method.codeAddress = code;
    method.invoker = invoker;
    klass.methods.push_back(std::move(method));
}

void AddManagedAttribute(ManagedMetadataList<ManagedAttribute>& attributes, ManagedClass* attributeClass, const void* data)
{
    attributes.push_back(ManagedAttribute{attributeClass, data});
}

// Brings the runtime up in phases. Describing finishes for all classes before the second loop,
// because reference flags and vtables read the fields and methods of other classes. A repeated
// call returns true at once and leaves the domain's names as the first call set them.
bool InitializeManagedRuntime(const char* rootDomainName, const char* configurationName)
{
    MetadataState& state = GetState();
    if (state.initialized.load(std::memory_order_acquire))
        return true;
    ManagedHeapDetail::InitializeHeap();
    // The list holds the classes newest first; describe them in registration order.
    std::vector<ManagedClass*> classes;
    for (ManagedClass* klass = s_RegisteredClasses; klass != nullptr; klass = klass->nextRegistered)
        classes.push_back(klass);
    std::reverse(classes.begin(), classes.end());
    for (ManagedClass* klass : classes)
        DescribeClass(klass);
    for (ManagedClass* klass : classes)
    {
        klass->hasReferences = ComputeHasReferences(klass);
        BuildVtable(klass);
        IndexClass(klass);
        // When two methods share one code address, emplace keeps the one that was entered first.
        for (const ManagedMethod& method : klass->methods)
            if (method.codeAddress != nullptr)
                state.methodsByCode.emplace(method.codeAddress, &method);
    }
    state.domain.name = rootDomainName;
    state.domain.configuration = configurationName;
    state.initialized.store(true, std::memory_order_release);
    AttachManagedThread();
    // Starting the thread publishes everything written above to it.
    ManagedHeapDetail::StartFinalizerThread();
    return true;
}

// Turns true before the starting thread is attached and the finalizer thread is started.
bool IsManagedRuntimeInitialized()
{
    return GetState().initialized.load(std::memory_order_acquire);
}

ManagedDomain* GetManagedDomain()
{
    return &GetState().domain;
}

// Matches the full file name with its extension, not the image's short name.
ManagedAssembly* FindManagedAssembly(const char* assemblyFileName)
{
    if (assemblyFileName == nullptr)
        return nullptr;
    MetadataState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto found = state.assemblies.find(assemblyFileName);
    return found != state.assemblies.end() ? found->second.get() : nullptr;
}

ManagedImage* GetManagedCorlibImage()
{
    return ManagedCore::g_Object.image;
}

// Finds top-level registered classes; nested classes, array classes and clones of generic
// instances are not in this index. A null namespace means the empty one.
ManagedClass* FindManagedClass(const ManagedImage* image, const char* namespaze, const char* name)
{
    if (image == nullptr || name == nullptr)
        return nullptr;
    MetadataState& state = GetState();
    auto found = state.classesByName.find(ClassKey(image, namespaze != nullptr ? namespaze : "", name));
    return found != state.classesByName.end() ? found->second : nullptr;
}

// The list is filled by DescribeClass, so nothing is found before the start has described the
// nested classes.
ManagedClass* FindManagedNestedClass(const ManagedClass* outer, const char* name)
{
    if (outer == nullptr || name == nullptr)
        return nullptr;
    for (ManagedClass* nested : outer->nestedClasses)
        if (std::strcmp(nested->name, name) == 0)
            return nested;
    return nullptr;
}

// Starts at the class itself, so a field that hides an inherited one of the same name is the one
// returned. Static and instance fields are both considered.
const ManagedField* FindManagedFieldInHierarchy(const ManagedClass* klass, const char* name)
{
    for (; klass != nullptr; klass = klass->parent)
        for (const ManagedField& field : klass->fields)
            if (std::strcmp(field.name, name) == 0)
                return &field;
    return nullptr;
}

// A class counts as its own parent, interfaces are ignored, and a null parent gives false.
bool ManagedClassHasParent(const ManagedClass* klass, const ManagedClass* parent)
{
    for (; klass != nullptr; klass = klass->parent)
        if (klass == parent)
            return true;
    return false;
}

// Unlike ManagedClassHasParent this also follows interfaces, including those an interface itself
// lists, at each level of the base chain. A class counts as its own subclass; a null on either
// side gives false.
bool ManagedClassIsSubclassOf(const ManagedClass* klass, const ManagedClass* other)
{
    if (klass == nullptr || other == nullptr)
        return false;
    for (const ManagedClass* c = klass; c != nullptr; c = c->parent)
    {
        if (c == other)
            return true;
        for (const ManagedClass* implemented : c->interfaces)
            if (ManagedClassIsSubclassOf(implemented, other))
                return true;
    }
    return false;
}

// An attribute of a class derived from the one asked for counts as well.
bool ManagedAttributesContain(const ManagedMetadataList<ManagedAttribute>& attributes, const ManagedClass* attributeClass)
{
    for (const ManagedAttribute& attribute : attributes)
        if (ManagedClassHasParent(attribute.klass, attributeClass))
            return true;
    return false;
}

bool ManagedParameterTypesEqual(const ManagedMethod* a, const ManagedMethod* b)
{
    if (a->parameterTypes.size() != b->parameterTypes.size())
        return false;
    for (size_t i = 0; i < a->parameterTypes.size(); ++i)
        if (a->parameterTypes[i] != b->parameterTypes[i])
            return false;
    return true;
}

// Picks the method that a virtual call on this object would run. An interface method is first
// matched to a method of the object's class or its ancestors, and that match is then resolved
// through the vtable; a class method goes there directly. Where nothing fits, the method passed in
// comes back, so a caller that needs something to run must still check its invoker.
const ManagedMethod* GetManagedVirtualMethod(const ManagedObject* object, const ManagedMethod* method)
{
    if (object == nullptr || method == nullptr || !method->IsVirtual())
        return method;
    const ManagedClass* klass = object->klass;
    if (method->declaringClass->isInterface)
    {
        // Interface methods are matched by signature, also in their explicit "Interface.Method" form.
        for (const ManagedClass* c = klass; c != nullptr; c = c->parent)
            for (const ManagedMethod& candidate : c->methods)
            {
                if (candidate.IsStatic() || !ManagedParameterTypesEqual(&candidate, method))
                    continue;
                const char* name = candidate.name;
                const char* dot = std::strrchr(name, '.');
                // A method named "IShape.Draw" matches "Draw" through the part after its last dot.
                // A name whose last dot comes first, such as ".ctor", is compared only as a whole.
                // The recursion lets a derived class's override of the match win.
                if (std::strcmp(name, method->name) == 0 || (dot != nullptr && dot != name && std::strcmp(dot + 1, method->name) == 0))
                    return GetManagedVirtualMethod(object, &candidate);
            }
        return method;
    }
    if (method->vtableSlot >= 0 && static_cast<size_t>(method->vtableSlot) < klass->vtable.size())
    {
        const ManagedMethod* override = klass->vtable[method->vtableSlot];
        // A slot number means something only in the layout it was assigned in, so the object's
        // class must descend from the declaring class or share its generic layout. Otherwise the
        // same slot could hold an unrelated method.
        if (ManagedClassHasParent(klass, method->declaringClass) || SharesGenericLayout(klass, method->declaringClass))
            return override;
    }
    return method;
}

// Creates the array record on first request and returns the same one from then on. The mutex
// covers both lookup and creation, so two threads asking at once get one record.
ManagedClass* GetManagedArrayClass(ManagedClass* elementClass)
{
    if (elementClass == nullptr)
        return nullptr;
    MetadataState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::unique_ptr<ManagedClass>& entry = state.arrayClasses[elementClass];
    if (entry == nullptr)
    {
        entry = std::make_unique<ManagedClass>();
        ManagedClass* array = entry.get();
        auto name = std::make_unique<std::string>(elementClass->name);
        *name += "[]";
        array->name = name->c_str();
        state.ownedNames.push_back(std::move(name));
        array->assemblyFileName = elementClass->assemblyFileName;
        array->namespaze = elementClass->namespaze;
        array->parent = &ManagedCore::g_Array;
        array->typeCode = kManagedTypeSZArray;
        array->typeAttributes = kManagedTypeAttrPublic | kManagedTypeAttrSealed | kManagedTypeAttrSerializable;
        array->elementClass = elementClass;
        array->instanceSize = kManagedArrayElementsOffset;
        // On an array record this is the distance between elements, while instanceSize is the
        // offset at which the elements begin.
        array->elementSize = GetManagedArrayElementSizeOfClass(elementClass);
        array->hasReferences = !elementClass->isValueType || elementClass->hasReferences;
        array->image = elementClass->image;
        array->byValueType.kind = kManagedTypeSZArray;
        array->byValueType.klass = array;
        array->byReferenceType = array->byValueType;
        array->byReferenceType.byReference = true;
        // Array records have no methods of their own, so the table of the common array class is
        // taken over unchanged.
        array->vtable = ManagedCore::g_Array.vtable;
        array->described = true;
    }
    return entry.get();
}

// The room one element takes in an array: 8 bytes for a reference, the underlying type's size for
// an enum, so 1 for an enum over a byte, and the value's own size otherwise. Null gives 0.
int32_t GetManagedArrayElementSizeOfClass(const ManagedClass* klass)
{
    if (klass == nullptr)
        return 0;
    if (!klass->isValueType)
        return 8;
    if (klass->isEnum && klass->enumUnderlyingClass != nullptr)
        return klass->enumUnderlyingClass->elementSize;
    return klass->elementSize;
}

ManagedObject* CreateManagedSystemType(ManagedClass* klass)
{
    MetadataState& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Checked again under the mutex: when two threads both ask for the first time, the second
    // finds the object the first one stored. The mutex makes the relaxed loads sufficient.
    if (klass->systemType.load(std::memory_order_relaxed) == nullptr)
    {
        auto* type = static_cast<System::Type*>(ManagedHeapDetail::AllocateUncollectable(sizeof(System::Type)));
        type->klass = &System::Type::s_ManagedClass;
        type->m_Class = klass;
        type->m_EngineWord.store(0, std::memory_order_relaxed);
        // Stored last and with release order, so a thread that loads the pointer with acquire
        // order sees the fields filled in.
        klass->systemType.store(type, std::memory_order_release);
    }
    return klass->systemType.load(std::memory_order_relaxed);
}


// Runs a class's static initialiser once, after those of its parents. The first load is a shortcut
// without the lock for classes that are done. Other threads wait until the running initialiser
// finishes, then return or raise according to its result.
void EnsureManagedClassInitialized(ManagedClass* klass)
{
    if (klass == nullptr || klass->staticInitState.load(std::memory_order_acquire) == kStaticInitDone)
        return;
    if (klass->parent != nullptr)
        EnsureManagedClassInitialized(klass->parent);
    std::unique_lock<std::mutex> lock(s_StaticInitMutex);
    // The condition is shared by all classes, so a wake-up may concern another one; the state is
    // read again on each pass.
    for (;;)
    {
        int state = klass->staticInitState.load(std::memory_order_acquire);
        if (state == kStaticInitDone)
            return;
        if (state == kStaticInitFailed)
        {
            // Released first, so that building the exception does not happen under the mutex.
            lock.unlock();
            RaiseTypeInitializationFailure(klass);
        }
        if (state == kStaticInitNotRun)
            break;
        if (s_StaticInitOwners[klass] == std::this_thread::get_id())
            return; // recursive use from inside the initialiser
        s_StaticInitDone.wait(lock);
    }
    klass->staticInitState.store(kStaticInitRunning, std::memory_order_release);
    s_StaticInitOwners[klass] = std::this_thread::get_id();
    // The initialiser must run without the mutex: it may use other classes that need initialising,
    // and the mutex is not recursive.
    lock.unlock();
    // A failed initialiser leaves the class unusable: every later use raises again.
    struct Finish
    {
        ManagedClass* klass;
        int result;
        // Runs whether the initialiser returns or throws. The result starts as Failed and changes
        // to Done only after a normal return, so an exception marks the class and still wakes the
        // waiting threads. The first caller gets the initialiser's own exception, later ones the
        // TypeInitializationException.
        ~Finish()
        {
            std::lock_guard<std::mutex> guard(s_StaticInitMutex);
            s_StaticInitOwners.erase(klass);
            klass->staticInitState.store(result, std::memory_order_release);
            s_StaticInitDone.notify_all();
        }
    } finish{klass, kStaticInitFailed};
    if (klass->staticInitializer != nullptr)
        klass->staticInitializer();
    finish.result = kStaticInitDone;
}

// Compares the definition's namespace and name, not its assembly. The digit after the backquote in
// such names is the number of type arguments.
static bool IsGenericInstanceOf(const ManagedClass* klass, const char* namespaze, const char* name)
{
    if (klass == nullptr || klass->genericDefinition == nullptr)
        return false;
    const ManagedClass* definition = klass->genericDefinition;
    return std::strcmp(definition->namespaze, namespaze) == 0 && std::strcmp(definition->name, name) == 0;
}

bool IsManagedGenericList(const ManagedClass* klass)
{
    return IsGenericInstanceOf(klass, "System.Collections.Generic", "List`1");
}

bool IsManagedGenericDictionary(const ManagedClass* klass)
{
    return IsGenericInstanceOf(klass, "System.Collections.Generic", "Dictionary`2");
}

// Appends to the string already in the buffer, which must be terminated, and cuts what does not
// fit. An array of class Inner nested in N.Outer gives "N.Outer/Inner[]". With 500 of 512 bytes
// used, 11 characters can still be added, as strncat writes a terminator after them.
void AppendManagedClassFullName(const ManagedClass* klass, char* buffer, size_t capacity)
{
    if (klass == nullptr || capacity == 0)
        return;
    if (klass->elementClass != nullptr)
    {
        AppendManagedClassFullName(klass->elementClass, buffer, capacity);
        strncat(buffer, "[]", capacity - std::strlen(buffer) - 1);
        return;
    }
    if (klass->declaringClass != nullptr)
    {
        AppendManagedClassFullName(klass->declaringClass, buffer, capacity);
        strncat(buffer, "/", capacity - std::strlen(buffer) - 1);
    }
    else if (klass->namespaze[0] != '\0')
    {
        strncat(buffer, klass->namespaze, capacity - std::strlen(buffer) - 1);
        strncat(buffer, ".", capacity - std::strlen(buffer) - 1);
    }
    strncat(buffer, klass->name, capacity - std::strlen(buffer) - 1);
}

// Returns a copy that the caller releases with FreeManagedRuntimeMemory. A by-reference type ends
// in "&", as in "System.Int32&", and a null type gives an empty string.
char* GetManagedTypeFullName(const ManagedType* type)
{
    char buffer[512] = {};
    if (type != nullptr)
    {
        AppendManagedClassFullName(type->klass, buffer, sizeof(buffer));
        strncat(buffer, TypeSuffix(type), sizeof(buffer) - std::strlen(buffer) - 1);
    }
    return strdup(buffer);
}

// Uses free to match the strdup in GetManagedTypeFullName.
void FreeManagedRuntimeMemory(void* memory)
{
    free(memory);
}

// Finds exact entry addresses only; an address further inside a method's code gives null.
const ManagedMethod* FindManagedMethodByCode(const void* code)
{
    MetadataState& state = GetState();
    auto found = state.methodsByCode.find(code);
    return found != state.methodsByCode.end() ? found->second : nullptr;
}

// Visits the registered classes, newest first. Array classes and clones of generic instances are
// not on this list. No lock is held during the visits.
void ForEachManagedClass(void (*visit)(ManagedClass* klass, void* userData), void* userData)
{
    for (ManagedClass* klass = s_RegisteredClasses; klass != nullptr; klass = klass->nextRegistered)
        visit(klass, userData);
}
