// The scripting backend over the managed runtime layer: mostly one call each.
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingSystemTypeEngineData.h"
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedInvoke.h"
#include "Platform/ManagedRuntime/ManagedLiveness.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/UnicodeConversion.h"

#include <cstdlib>
#include <cstring>
#include <pthread.h>

// The header's accessors use the bare numbers 16, 20, 24 and 32, so a change in the runtime's
// object layout has to stop the build here instead of making them read the wrong bytes. For
// example, a string's characters begin at 20, right after its 4-byte length at 16, and element 2
// of a reference array lies at 32 + 2 * 8 = 48.
static_assert(kManagedBoxedValueOffset == 16 && kManagedStringLengthOffset == 16 && kManagedStringCharsOffset == 20 &&
                  kManagedArrayLengthOffset == 24 && kManagedArrayElementsOffset == 32,
              "the inline accessors in ScriptingBackend.h read these offsets");

// ---- start and stop ----------------------------------------------------------------------------

bool StartScriptingBackend(int, const char**, const char*, const char*, const char*, const char* rootDomainName,
                           const char* configurationName)
{
    // Of all the parameters, the domain name and the configuration name are the two passed on.
    return InitializeManagedRuntime(rootDomainName, configurationName);
}

void StopScriptingBackend()
{
    // Managed work still waiting for the main thread is run here, so this has to be called on that
    // thread; the count of items run is dropped.
    RunManagedMainThreadWork();
}

int RunScriptingMainThreadWork()
{
    return RunManagedMainThreadWork();
}

// ---- domain, assemblies, images --------------------------------------------------------------

ScriptingDomainPtr GetScriptingDomain()
{
    if (!IsManagedRuntimeInitialized())
    {
        // The runtime starts on the main thread only; another thread that asks first (the
        // batch deleter's worker) has no domain to attach to yet.
        if (!IsMainThread())
            return nullptr;
        // These names apply when the domain is requested before StartScriptingBackend has run.
        // Start-up code that wants its own names must therefore start the backend before anything
        // asks for the domain.
        InitializeManagedRuntime("KELTO Root Domain", "unused_application_configuration");
    }
    return GetManagedDomain();
}

ScriptingImagePtr GetScriptingCorlibImage() { return GetManagedCorlibImage(); }
ScriptingAssemblyPtr OpenScriptingAssembly(const char* assemblyFileName) { return FindManagedAssembly(assemblyFileName); }
// The image is a member of the assembly record, so the pointer is valid for as long as the
// assembly is.
ScriptingImagePtr GetScriptingAssemblyImage(ScriptingAssemblyPtr assembly) { return assembly != nullptr ? &assembly->image : nullptr; }
const char* GetScriptingImageName(ScriptingImagePtr image) { return image != nullptr ? image->name : ""; }

ScriptingClassPtr GetScriptingClassFromImage(ScriptingImagePtr image, const char* namespaze, const char* name)
{
    return FindManagedClass(image, namespaze, name);
}

// ---- classes ---------------------------------------------------------------------------------

const char* GetScriptingClassName(ScriptingClassPtr klass) { return klass->name; }
const char* GetScriptingClassNamespace(ScriptingClassPtr klass) { return klass->namespaze; }
ScriptingClassPtr GetScriptingClassParent(ScriptingClassPtr klass) { return klass->parent; }
ScriptingClassPtr GetScriptingClassDeclaringClass(ScriptingClassPtr klass) { return klass->declaringClass; }
ScriptingImagePtr GetScriptingClassImage(ScriptingClassPtr klass) { return klass->image; }
const char* GetScriptingClassAssemblyName(ScriptingClassPtr klass) { return klass->image != nullptr ? klass->image->name : ""; }
int32_t GetScriptingClassInstanceSize(ScriptingClassPtr klass) { return klass->instanceSize; }
int32_t GetScriptingClassElementSize(ScriptingClassPtr klass) { return klass->elementSize; }
int32_t GetScriptingArrayElementSizeOfClass(ScriptingClassPtr klass) { return GetManagedArrayElementSizeOfClass(klass); }
bool IsScriptingClassValueType(ScriptingClassPtr klass) { return klass->isValueType; }
bool IsScriptingClassEnum(ScriptingClassPtr klass) { return klass->isEnum; }
bool IsScriptingClassAbstract(ScriptingClassPtr klass) { return (klass->typeAttributes & kManagedTypeAttrAbstract) != 0; }
bool IsScriptingClassGenericDefinition(ScriptingClassPtr klass) { return klass->isGenericDefinition; }
// A closed generic class is recognised by its link to the open definition. List<int> answers true
// here, while the open List`1 answers true to IsScriptingClassGenericDefinition instead.
bool IsScriptingClassGenericInstance(ScriptingClassPtr klass) { return klass->genericDefinition != nullptr; }
bool IsScriptingClassGenericList(ScriptingClassPtr klass) { return IsManagedGenericList(klass); }
bool IsScriptingClassGenericDictionary(ScriptingClassPtr klass) { return IsManagedGenericDictionary(klass); }
int32_t GetScriptingClassFlags(ScriptingClassPtr klass) { return static_cast<int32_t>(klass->typeAttributes); }
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr other) { return ManagedClassIsSubclassOf(klass, other); }
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr other) { return ManagedClassHasParent(klass, other); }

bool IsScriptingClassInterface(ScriptingClassPtr klass)
{
    // Generic parameters, of a type (Var) or of a method (MVar), also answer true, so a true
    // result does not prove that the class was declared as an interface.
    return klass->isInterface || klass->typeCode == kManagedTypeVar || klass->typeCode == kManagedTypeMVar;
}

bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    return klass != nullptr && ManagedAttributesContain(klass->attributes, attributeClass);
}

void GetScriptingClassMethods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& methods)
{
    // Appends without clearing, so a caller can gather several classes into one array. The
    // pointers lead into the class's own method storage, and methods of parent classes are not
    // included.
    for (const ManagedMethod& method : klass->methods)
        methods.push_back(&method);
}

void GetScriptingClassFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& fields)
{
    // Declared fields only: for inherited ones, call again for each class up the parent chain.
    // FindScriptingFieldByName, by contrast, searches the hierarchy itself.
    for (const ManagedField& field : klass->fields)
        fields.push_back(&field);
}

void GetScriptingClassNestedClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& classes)
{
    for (ManagedClass* nested : klass->nestedClasses)
        classes.push_back(nested);
}

ScriptingFieldPtr FindScriptingFieldByName(ScriptingClassPtr klass, const char* name) { return FindManagedFieldInHierarchy(klass, name); }
// Gives the address of the type record inside the class, so repeated calls return the same
// pointer, which suits the address comparison in ScriptingTypeEquals.
ScriptingTypePtr GetScriptingTypeOfClass(ScriptingClassPtr klass) { return &klass->byValueType; }
ScriptingObjectPtr GetScriptingSystemTypeOfClass(ScriptingClassPtr klass) { return GetManagedSystemType(klass); }
ScriptingClassPtr GetScriptingClassFromSystemType(ScriptingObjectPtr systemType) { return GetManagedClassFromSystemType(systemType); }

void SetScriptingClassEngineType(ScriptingClassPtr klass, const RTTI* type)
{
    if (klass == nullptr)
        return;
    // The engine type is kept in two places, as a pointer on the class and as a packed index range
    // on its System.Type object. Both have to be written together, or queries by class and by
    // System.Type would disagree.
    klass->engineData.store(type, std::memory_order_relaxed);
    // The System.Type object is made here if it does not exist yet (it lives as long as the class
    // anyway), so the range is always on it when a query holds it.
    auto* systemType = static_cast<System::Type*>(GetManagedSystemType(klass));
    // A count of 0 would pack an empty range, so the type's subtree count has to be filled in
    // before the type is attached to a class.
    Assert(type == nullptr || type->subtreeCount != 0);
    // The range is packed from the type's index and its subtree count, for example (5, 3). Passing
    // a null type detaches: the class pointer becomes null and this word becomes 0.
    systemType->m_EngineWord.store(type != nullptr ? PackScriptingEngineRange(type->typeIndex, type->subtreeCount) : 0,
                                   std::memory_order_relaxed);
}

const void* GetScriptingClassEngineData(ScriptingClassPtr klass)
{
    return klass != nullptr ? klass->engineData.load(std::memory_order_relaxed) : nullptr;
}

const void* GetScriptingSystemTypeEngineData(ScriptingObjectPtr systemType)
{
    return GetScriptingSystemTypeEngineDataInline(systemType);
}

ScriptingClassPtr GetScriptingArrayClass(ScriptingClassPtr elementClass, int rank)
{
    // Only one-dimensional arrays exist in this program.
    return rank == 1 ? GetManagedArrayClass(elementClass) : nullptr;
}

ScriptingTypePtr GetScriptingArrayElementType(ScriptingClassPtr klass)
{
    // Goes down one level: for int[][] the answer is the type of int[], not of int.
    return klass != nullptr && klass->elementClass != nullptr ? &klass->elementClass->byValueType : nullptr;
}

ScriptingTypePtr GetScriptingClassElementType(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    // The enum test comes first so that an enum yields its integer type. An array of enums is not
    // an enum itself, so it falls through and yields the enum's type; a second call on that class
    // gives the integer.
    if (klass->isEnum && klass->enumUnderlyingClass != nullptr)
        return &klass->enumUnderlyingClass->byValueType;
    return GetScriptingArrayElementType(klass);
}

ScriptingClassPtr GetScriptingGenericClassDefinition(ScriptingClassPtr klass)
{
    return klass != nullptr ? klass->genericDefinition : nullptr;
}

// ---- methods ---------------------------------------------------------------------------------

const char* GetScriptingMethodName(ScriptingMethodPtr method) { return method->name; }
ScriptingClassPtr GetScriptingMethodClass(ScriptingMethodPtr method) { return method->declaringClass; }
int32_t GetScriptingMethodParamCount(ScriptingMethodPtr method) { return method->ParameterCount(); }
ScriptingTypePtr GetScriptingMethodReturnType(ScriptingMethodPtr method) { return method->returnType; }
bool IsScriptingMethodInstance(ScriptingMethodPtr method) { return !method->IsStatic(); }
bool IsScriptingMethodGeneric(ScriptingMethodPtr method) { return (method->flags & kManagedMethodGenericDefinition) != 0; }
bool IsScriptingMethodInflated(ScriptingMethodPtr method) { return (method->flags & kManagedMethodInflated) != 0; }

ScriptingTypePtr GetScriptingMethodParamType(ScriptingMethodPtr method, int index)
{
    // For a method with 2 parameters, indices 0 and 1 are valid; 2 and -1 both return null instead
    // of reading outside the parameter list.
    return index >= 0 && index < method->ParameterCount() ? method->parameterTypes[index] : nullptr;
}

bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass)
{
    return method != nullptr && ManagedAttributesContain(method->attributes, attributeClass);
}

ScriptingMethodPtr GetScriptingVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    return GetManagedVirtualMethod(object, method);
}

ScriptingObjectPtr InvokeScriptingMethodRaw(ScriptingMethodPtr method, void* target, void** arguments,
                                            ScriptingExceptionPtr* exception, void* rawResult)
{
    if (method == nullptr)
    {
        // The slot is cleared so that a caller testing it after the call does not read a stale
        // value. A null method thus looks like a call that returned null without raising; the log
        // line is what tells them apart.
        if (exception != nullptr)
            *exception = nullptr;
        ErrorString("Failed to call function because it was null");
        return nullptr;
    }
    return InvokeManagedMethod(method, target, arguments, exception, rawResult);
}

ScriptingObjectPtr InvokeScriptingMethod(ScriptingMethodPtr method, void* target, void** arguments,
                                         ScriptingExceptionPtr* exception)
{
    // Without a raw buffer, a value-type result comes back boxed, and the caller reads it through
    // UnboxScriptingObject.
    return InvokeScriptingMethodRaw(method, target, arguments, exception, nullptr);
}

// ---- fields and types ------------------------------------------------------------------------

const char* GetScriptingFieldName(ScriptingFieldPtr field) { return field->name; }
ScriptingTypePtr GetScriptingFieldType(ScriptingFieldPtr field) { return field->type; }
ScriptingClassPtr GetScriptingFieldClass(ScriptingFieldPtr field) { return field->declaringClass; }
int32_t GetScriptingFieldOffset(ScriptingFieldPtr field)
{
    // The runtime keeps a value type's field offsets within its unboxed data; engine code counts
    // the object header for every field, as in the value's boxed form.
    const bool inValueType = field->offset >= 0 && field->declaringClass != nullptr && field->declaringClass->isValueType;
    // Value-type fields stored at 0, 4 and 8 are reported as 16, 20 and 24, while a class field at
    // 16 already counts the header and stays 16. Negative offsets pass through unchanged. Code
    // that addresses unboxed data must subtract the 16 again.
    return inValueType ? field->offset + 16 : field->offset;
}
uint16_t GetScriptingFieldFlags(ScriptingFieldPtr field) { return field->flags; }

bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass)
{
    return field != nullptr && ManagedAttributesContain(field->attributes, attributeClass);
}

void ForEachScriptingFieldAttributeText(ScriptingClassPtr attributeClass, ScriptingFieldAttributeTextVisitor visit, void* userData)
{
    // The class walk takes a plain function and one data pointer, so its lambda cannot capture
    // anything. The arguments travel in this stack record, which the walk may use only until this
    // function returns.
    struct Walk
    {
        ScriptingClassPtr attributeClass;
        ScriptingFieldAttributeTextVisitor visit;
        void* userData;
    } walk{attributeClass, visit, userData};
    if (attributeClass == nullptr || visit == nullptr)
        return;
    ForEachManagedClass(
        [](ManagedClass* klass, void* data) {
            // The visitor can see one field several times: if a base class declares a marked field
            // and two classes derive from it, it is called three times, each time under a
            // different class name. The text is the attribute's own pointer, not a copy.
            const Walk& w = *static_cast<const Walk*>(data);
            // Inherited fields too: a nested object is read under its own class's name.
            for (const ManagedClass* declaring = klass; declaring != nullptr; declaring = declaring->parent)
                for (const ManagedField& field : declaring->fields)
                    for (const ManagedAttribute& attribute : field.attributes)
                        if (attribute.klass == w.attributeClass && attribute.data != nullptr)
                            w.visit(klass->name, field.name, static_cast<const char*>(attribute.data), w.userData);
        },
        &walk);
}

uint8_t GetScriptingTypeKind(ScriptingTypePtr type) { return type->kind; }
ScriptingClassPtr GetScriptingClassFromType(ScriptingTypePtr type) { return type->klass; }
// Compares addresses, not contents: two separate records describing the same type count as
// different.
bool ScriptingTypeEquals(ScriptingTypePtr a, ScriptingTypePtr b) { return a == b; }
char* GetScriptingTypeName(ScriptingTypePtr type) { return GetManagedTypeFullName(type); }
void FreeScriptingMemory(void* memory) { FreeManagedRuntimeMemory(memory); }

ScriptingClassPtr GetScriptingElementClassFromType(ScriptingTypePtr type)
{
    // For the type of int[] this gives the class int, and for the type of int it also gives int.
    // The result does not show whether the type was an array, so callers that care must check the
    // kind as well.
    if ((type->kind == kManagedTypeSZArray || type->kind == kManagedTypeArray) && type->klass->elementClass != nullptr)
        return type->klass->elementClass;
    return type->klass;
}

// ---- objects, strings, arrays ----------------------------------------------------------------

ScriptingObjectPtr NewScriptingObject(ScriptingClassPtr klass)
{
    // Managed exceptions stop here and become a null result; other C++ exceptions still pass
    // through. This function makes no instance constructor call of its own: that is the separate
    // step in RunScriptingDefaultConstructor.
    try
    {
        return AllocateManagedObject(klass);
    }
    catch (const ManagedExceptionThrow&)
    {
        return nullptr; // a raised static initialiser; the caller sees only the failed allocation
    }
}

void RunScriptingDefaultConstructor(ScriptingObjectPtr object, ScriptingExceptionPtr* exception)
{
    // Cleared before the early return, so a null object reports no exception.
    if (exception != nullptr)
        *exception = nullptr;
    if (object == nullptr)
        return;
    ManagedClass* klass = object->klass;
    // Parent classes are not searched, because constructors are not inherited. A class without a
    // parameterless instance constructor is left as allocated and no exception is reported, so the
    // caller cannot tell from the slot whether a constructor ran.
    for (const ManagedMethod& method : klass->methods)
        if (std::strcmp(method.name, ".ctor") == 0 && method.ParameterCount() == 0 && !method.IsStatic())
        {
            // A value type's constructor works on the bare data, which starts 16 bytes into the
            // boxed object; a class's constructor takes the object itself.
            void* target = klass->isValueType ? UnboxScriptingObject(object) : object;
            InvokeManagedMethod(&method, target, nullptr, exception);
            return;
        }
}

ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object) { return object->klass; }

ScriptingStringPtr CreateScriptingString(const char* utf8)
{
    // strlen must not be given null, so a null text is handed on with a length of 0. Text that
    // contains a zero byte is cut there; use CreateScriptingStringWithLength to keep the rest.
    return NewManagedString(utf8, utf8 != nullptr ? std::strlen(utf8) : 0);
}

ScriptingStringPtr CreateScriptingStringWithLength(const char* utf8, size_t byteCount)
{
    // The length counts UTF-8 bytes, not characters: "é" needs 2. The text does not have to end in
    // a zero byte.
    return NewManagedString(utf8, byteCount);
}

core::string ScriptingStringToUtf8(ScriptingStringPtr string)
{
    // A null string and an empty one give the same result, so callers that need the difference
    // must test the pointer first.
    if (string == nullptr)
        return core::string(kMemString);
    size_t length = static_cast<size_t>(GetScriptingStringLength(string));
    // Four bytes per UTF-16 unit is always enough: a single unit needs at most 3 bytes, and a
    // surrogate pair turns 2 units into 4 bytes. A string of 499 units fits the 1996 bytes here,
    // while one of 500 takes 2000 bytes from the temporary allocator.
    char stackBuffer[4 * 499];
    char* buffer = length <= 499 ? stackBuffer : static_cast<char*>(ZELKO_MALLOC(kMemTempAlloc, 4 * length));
    size_t written = 0;
    UTF16ToUTF8(GetScriptingStringChars(string), length, buffer, &written);
    // Built from the written byte count, so no terminator is needed. The result has to hold its
    // own copy before the temporary buffer is freed below.
    core::string result(buffer, written, kMemString);
    if (buffer != stackBuffer)
        ZELKO_FREE(kMemTempAlloc, buffer);
    return result;
}

core::string ScriptingStringRefToUtf8(const ScriptingStringPtr* stringSlot)
{
    // A null slot is treated like a slot that holds a null string: both give an empty result.
    return ScriptingStringToUtf8(stringSlot != nullptr ? *stringSlot : nullptr);
}

ScriptingArrayPtr NewScriptingArray(ScriptingClassPtr elementClass, int32_t elementSize, int32_t length)
{
    (void)elementSize; // the element class decides
    return NewManagedArray(elementClass, length);
}

// ---- exceptions, GC, threads -----------------------------------------------------------------

void RaiseScriptingException(ScriptingExceptionPtr exception)
{
    // Control does not come back from here, so anything the caller releases by hand must be
    // released before the call.
    RaiseManagedException(exception);
}

ScriptingExceptionPtr CreateScriptingExceptionFromName(ScriptingImagePtr image, const char* namespaze,
                                                       const char* name, const char* message)
{
    return CreateManagedException(FindManagedClass(image, namespaze, name), message);
}

ScriptingExceptionPtr CreateArgumentNullException(const char* parameterName)
{
    // Uses the class record directly, so no image or name lookup is needed. The exception is only
    // created here; the caller still has to pass it to RaiseScriptingException.
    ManagedObject* exception = CreateManagedException(&System::ArgumentNullException::s_ManagedClass,
                                                      "Value cannot be null.");
    // The parameter name goes into its own field and the message text stays the same for every
    // parameter. The check on exception covers a creation that failed.
    if (exception != nullptr && parameterName != nullptr)
        static_cast<System::ArgumentException*>(exception)->m_ParamName =
            NewManagedString(parameterName, std::strlen(parameterName));
    return exception;
}

uint32_t NewScriptingGCHandle(ScriptingObjectPtr object, bool pinned)
{
    (void)pinned; // objects never move: every strong handle is pinned
    return NewManagedGCHandle(object);
}

// Unlike NewScriptingGCHandle, this does not keep the object alive, so the target has to be
// checked for null on each use.
uint32_t NewScriptingWeakGCHandle(ScriptingObjectPtr object) { return NewManagedWeakGCHandle(object); }
ScriptingObjectPtr GetScriptingGCHandleTarget(uint32_t handle) { return GetManagedGCHandleTarget(handle); }
void FreeScriptingGCHandle(uint32_t handle) { FreeManagedGCHandle(handle); }

namespace
{
// The handle records every object holds reach the runtime's handle table through these calls.
const RunBeforeMain s_GCHandleHooksInstaller([] {
    // The hooks are filled in before main, so handle records can be used from the start of the
    // program. All four belong to one handle table: a handle made by either creation hook must be
    // read and freed through the other two.
    ScriptingGCHandleHooks& hooks = GetScriptingGCHandleHooks();
    hooks.newHandle = &NewScriptingGCHandle;
    hooks.newWeakHandle = &NewScriptingWeakGCHandle;
    hooks.getTarget = &GetScriptingGCHandleTarget;
    hooks.freeHandle = &FreeScriptingGCHandle;
});
}
void CollectScriptingGarbage() { CollectManagedGarbage(); }
ScriptingObjectPtr GetCurrentScriptingThread() { return GetManagedThreadObject(); }

ScriptingObjectPtr AttachScriptingThread(ScriptingDomainPtr domain)
{
    (void)domain; // there is one domain
    return AttachManagedThread();
}

core::string GetScriptingStackTraceOfCurrentThread()
{
    // The runtime layer returns a std::string, while the engine uses core::string. The text is
    // copied by size, so the result does not depend on the local; the two exception getters below
    // do the same.
    std::string trace = CaptureManagedStackTrace();
    return core::string(trace.data(), trace.size(), kMemString);
}

core::string GetScriptingExceptionMessage(ScriptingExceptionPtr exception)
{
    std::string text = GetManagedExceptionMessage(exception);
    return core::string(text.data(), text.size(), kMemString);
}

core::string GetScriptingExceptionStackTrace(ScriptingExceptionPtr exception)
{
    std::string text = GetManagedExceptionStackTrace(exception);
    return core::string(text.data(), text.size(), kMemString);
}

// ScriptingLivenessState is the runtime's walk state under the backend's name.
ScriptingLivenessState* BeginScriptingLivenessCalculation(ScriptingClassPtr filter, int maxCount,
                                                          ScriptingLivenessResultCallback callback, void* userData,
                                                          ScriptingWorldCallback stopWorld,
                                                          ScriptingWorldCallback startWorld)
{
    // The cast changes only the name of the type, and each later call casts back before handing
    // the state to the runtime. Begin comes first, then the walks from roots and statics on the
    // same state, and End is the last call to use it.
    return reinterpret_cast<ScriptingLivenessState*>(
        BeginManagedLiveness(filter, maxCount, callback, userData, stopWorld, startWorld));
}

void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState* state)
{
    ManagedLivenessFromRoot(root, reinterpret_cast<ManagedLivenessState*>(state));
}

void ScriptingLivenessFromStatics(ScriptingLivenessState* state)
{
    ManagedLivenessFromStatics(reinterpret_cast<ManagedLivenessState*>(state));
}

void EndScriptingLivenessCalculation(ScriptingLivenessState* state)
{
    // Call this once for each Begin and do not use the state pointer afterwards.
    EndManagedLiveness(reinterpret_cast<ManagedLivenessState*>(state));
}

// ---- scripting thread slot -------------------------------------------------------------------

namespace
{
    pthread_key_t s_ThreadSlotKey;

    // Deleting and re-creating the key makes every thread's slot read null again.
    void RecreateThreadSlotKey(void*)
    {
        // pthread_setspecific reaches only the calling thread's value, so replacing the key is how
        // the other threads' slots are reset. No thread may use the slot between these two calls,
        // and the key must be read from the variable each time because its value can change.
        // Deleting a key runs no destructor, so whatever the slots pointed to stays with its
        // owner.
        pthread_key_delete(s_ThreadSlotKey);
        pthread_key_create(&s_ThreadSlotKey, nullptr);
    }

    struct ThreadSlotKeyOwner
    {
        // Created with a null destructor, so a thread that ends does not free what its slot points
        // to.
        ThreadSlotKeyOwner() { pthread_key_create(&s_ThreadSlotKey, nullptr); }
        ~ThreadSlotKeyOwner() { pthread_key_delete(s_ThreadSlotKey); }
    };
    // Objects in one source file are constructed in order of definition, so the key exists before
    // the cleanup below is registered. They are destroyed in reverse, so the key goes last of the
    // three.
    ThreadSlotKeyOwner s_ThreadSlotKeyOwner;
    InitCleanupRegistry::Node s_ThreadSlotNode;
    // The first callback is null because the owner above has already created the key; only the
    // reset is registered.
    RegisterInitCleanup s_ThreadSlotRegistration(s_ThreadSlotNode, nullptr, &RecreateThreadSlotKey, 0);
}

// Affects the calling thread alone and takes no ownership of the pointer. A thread that has not
// set its slot reads null.
void SetScriptingThreadSlot(void* pointer) { pthread_setspecific(s_ThreadSlotKey, pointer); }
void* GetScriptingThreadSlot() { return pthread_getspecific(s_ThreadSlotKey); }
