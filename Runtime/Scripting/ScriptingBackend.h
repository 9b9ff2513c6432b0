#pragma once
// The scripting backend: the only functions through which the engine reaches the managed
// runtime. Callable from any thread attached to the domain (ScopedThreadAttach) once the runtime
// has started; handles stay valid until it stops.
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct RTTI;

// Start and stop, once each, on the main thread. The command line, folders and debugger option
// are handed over for the runtime's own use; the root domain is created with the given name. False
// when the runtime could not start.
bool StartScriptingBackend(int argc, const char** argv, const char* dataFolder, const char* configurationFolder,
                           const char* debuggerAgentOptions, const char* rootDomainName, const char* configurationName);
// The runtime's classes stay loaded until the process ends; stopping only refuses later starts.
void StopScriptingBackend();
// Runs the managed work (finalizer releases) queued for the main thread; returns how many ran.
int RunScriptingMainThreadWork();

// Domain, assemblies and images. The domain is created on first request.
ScriptingDomainPtr GetScriptingDomain();
ScriptingImagePtr GetScriptingCorlibImage();
ScriptingAssemblyPtr OpenScriptingAssembly(const char* assemblyFileName);
ScriptingImagePtr GetScriptingAssemblyImage(ScriptingAssemblyPtr assembly);
ScriptingClassPtr GetScriptingClassFromImage(ScriptingImagePtr image, const char* namespaze, const char* name);
const char* GetScriptingImageName(ScriptingImagePtr image);

// Classes.
const char* GetScriptingClassName(ScriptingClassPtr klass);
const char* GetScriptingClassNamespace(ScriptingClassPtr klass);
ScriptingClassPtr GetScriptingClassParent(ScriptingClassPtr klass);
ScriptingClassPtr GetScriptingClassDeclaringClass(ScriptingClassPtr klass);
ScriptingImagePtr GetScriptingClassImage(ScriptingClassPtr klass);
const char* GetScriptingClassAssemblyName(ScriptingClassPtr klass);
int32_t GetScriptingClassInstanceSize(ScriptingClassPtr klass);
int32_t GetScriptingClassElementSize(ScriptingClassPtr klass);
int32_t GetScriptingArrayElementSizeOfClass(ScriptingClassPtr klass);
bool IsScriptingClassValueType(ScriptingClassPtr klass);
bool IsScriptingClassEnum(ScriptingClassPtr klass);
bool IsScriptingClassInterface(ScriptingClassPtr klass);
bool IsScriptingClassAbstract(ScriptingClassPtr klass);
bool IsScriptingClassGenericDefinition(ScriptingClassPtr klass);
bool IsScriptingClassGenericInstance(ScriptingClassPtr klass);
bool IsScriptingClassGenericList(ScriptingClassPtr klass);
bool IsScriptingClassGenericDictionary(ScriptingClassPtr klass);
int32_t GetScriptingClassFlags(ScriptingClassPtr klass);
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr other);
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr other);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
void GetScriptingClassMethods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& methods);
void GetScriptingClassFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& fields);
void GetScriptingClassNestedClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& classes);
ScriptingFieldPtr FindScriptingFieldByName(ScriptingClassPtr klass, const char* name);
ScriptingTypePtr GetScriptingTypeOfClass(ScriptingClassPtr klass);
ScriptingObjectPtr GetScriptingSystemTypeOfClass(ScriptingClassPtr klass);
ScriptingClassPtr GetScriptingClassFromSystemType(ScriptingObjectPtr systemType);
// The engine type attached to a class (the script manager attaches each class's), null when
// none; and the same for the class of a System.Type object, in one call for the typed component
// queries. Attaching also puts the type's range of type indices on the class's System.Type object
// (see GetScriptingSystemTypeEngineRange). Relaxed: written on the main thread before scripts run.
void SetScriptingClassEngineType(ScriptingClassPtr klass, const RTTI* type);
const void* GetScriptingClassEngineData(ScriptingClassPtr klass);
const void* GetScriptingSystemTypeEngineData(ScriptingObjectPtr systemType);
ScriptingClassPtr GetScriptingArrayClass(ScriptingClassPtr elementClass, int rank);
ScriptingTypePtr GetScriptingArrayElementType(ScriptingClassPtr klass);
// The type of the class's element class: an array's element, an enum's underlying integer type;
// null when the class is its own element class.
ScriptingTypePtr GetScriptingClassElementType(ScriptingClassPtr klass);
// The open definition of a closed generic class; null for any other class.
ScriptingClassPtr GetScriptingGenericClassDefinition(ScriptingClassPtr klass);

// Methods.
const char* GetScriptingMethodName(ScriptingMethodPtr method);
ScriptingClassPtr GetScriptingMethodClass(ScriptingMethodPtr method);
int32_t GetScriptingMethodParamCount(ScriptingMethodPtr method);
ScriptingTypePtr GetScriptingMethodParamType(ScriptingMethodPtr method, int index);
ScriptingTypePtr GetScriptingMethodReturnType(ScriptingMethodPtr method);
bool IsScriptingMethodInstance(ScriptingMethodPtr method);
bool IsScriptingMethodGeneric(ScriptingMethodPtr method);
bool IsScriptingMethodInflated(ScriptingMethodPtr method);
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass);
ScriptingMethodPtr GetScriptingVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);
// A null method is not passed on: it logs "Failed to call function because it was null" and
// returns null.
ScriptingObjectPtr InvokeScriptingMethod(ScriptingMethodPtr method, void* target, void** arguments,
                                         ScriptingExceptionPtr* exception);
// The same, writing a value-type result (up to 16 bytes) to rawResult instead of boxing it.
ScriptingObjectPtr InvokeScriptingMethodRaw(ScriptingMethodPtr method, void* target, void** arguments,
                                            ScriptingExceptionPtr* exception, void* rawResult);

// Fields.
const char* GetScriptingFieldName(ScriptingFieldPtr field);
ScriptingTypePtr GetScriptingFieldType(ScriptingFieldPtr field);
ScriptingClassPtr GetScriptingFieldClass(ScriptingFieldPtr field);
// Byte offset within the object, counting the 16-byte header (a value type's fields as in its boxed form).
int32_t GetScriptingFieldOffset(ScriptingFieldPtr field);
uint16_t GetScriptingFieldFlags(ScriptingFieldPtr field);
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass);
// Calls visit with the class name, the field name and the attribute's text for every field of
// every class, its own or inherited, that carries the attribute class with a text as its data
// (former field names).
typedef void (*ScriptingFieldAttributeTextVisitor)(const char* className, const char* fieldName, const char* text, void* userData);
void ForEachScriptingFieldAttributeText(ScriptingClassPtr attributeClass, ScriptingFieldAttributeTextVisitor visit, void* userData);

// Types. Kind codes: 17 value type, 18 class, 19/30 generic parameters, 20 array, 21 generic
// instance, 29 one-dimensional array, 2-13 the primitives.
uint8_t GetScriptingTypeKind(ScriptingTypePtr type);
ScriptingClassPtr GetScriptingClassFromType(ScriptingTypePtr type);
ScriptingClassPtr GetScriptingElementClassFromType(ScriptingTypePtr type);
bool ScriptingTypeEquals(ScriptingTypePtr a, ScriptingTypePtr b);
// Freed by the caller with FreeScriptingMemory.
char* GetScriptingTypeName(ScriptingTypePtr type);
void FreeScriptingMemory(void* memory);

// Objects, strings and arrays.
ScriptingObjectPtr NewScriptingObject(ScriptingClassPtr klass);
void RunScriptingDefaultConstructor(ScriptingObjectPtr object, ScriptingExceptionPtr* exception);
ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object);
inline void* UnboxScriptingObject(ScriptingObjectPtr object) { return reinterpret_cast<char*>(object) + 16; }
ScriptingStringPtr CreateScriptingString(const char* utf8);
ScriptingStringPtr CreateScriptingStringWithLength(const char* utf8, size_t byteCount);
inline int32_t GetScriptingStringLength(ScriptingStringPtr string)
{
    return *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(string) + 16);
}
inline const uint16_t* GetScriptingStringChars(ScriptingStringPtr string)
{
    return reinterpret_cast<const uint16_t*>(reinterpret_cast<const char*>(string) + 20);
}
core::string ScriptingStringToUtf8(ScriptingStringPtr string);
core::string ScriptingStringRefToUtf8(const ScriptingStringPtr* stringSlot);
ScriptingArrayPtr NewScriptingArray(ScriptingClassPtr elementClass, int32_t elementSize, int32_t length);
inline int32_t GetScriptingArrayLength(ScriptingArrayPtr array)
{
    return array != nullptr ? *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(array) + 24) : 0;
}
inline void* GetScriptingArrayElementPtr(ScriptingArrayPtr array, int32_t index, int32_t elementSize)
{
    return reinterpret_cast<char*>(array) + 32 + static_cast<intptr_t>(index) * elementSize;
}
inline ScriptingObjectPtr* GetScriptingArrayObjectElementPtr(ScriptingArrayPtr array, int32_t index)
{
    return static_cast<ScriptingObjectPtr*>(GetScriptingArrayElementPtr(array, index, 8));
}
inline void SetScriptingArrayObjectElement(ScriptingArrayPtr array, int32_t index, ScriptingObjectPtr object)
{
    *GetScriptingArrayObjectElementPtr(array, index) = object;
}

// Exceptions, GC and threads.
[[noreturn]] void RaiseScriptingException(ScriptingExceptionPtr exception);
ScriptingExceptionPtr CreateScriptingExceptionFromName(ScriptingImagePtr image, const char* namespaze,
                                                       const char* name, const char* message);
ScriptingExceptionPtr CreateArgumentNullException(const char* parameterName);
uint32_t NewScriptingGCHandle(ScriptingObjectPtr object, bool pinned);
uint32_t NewScriptingWeakGCHandle(ScriptingObjectPtr object);
ScriptingObjectPtr GetScriptingGCHandleTarget(uint32_t handle);
void FreeScriptingGCHandle(uint32_t handle);
void CollectScriptingGarbage();
ScriptingObjectPtr GetCurrentScriptingThread();
ScriptingObjectPtr AttachScriptingThread(ScriptingDomainPtr domain);

// The managed stack trace of the calling thread, in the "Namespace.Type:Method(Params)" form.
core::string GetScriptingStackTraceOfCurrentThread();
// Message and stack trace the runtime recorded for an exception.
core::string GetScriptingExceptionMessage(ScriptingExceptionPtr exception);
core::string GetScriptingExceptionStackTrace(ScriptingExceptionPtr exception);

// The reachability walk (the unloading of unused assets finds the engine objects managed code
// still references).
struct ScriptingLivenessState;
typedef void (*ScriptingLivenessResultCallback)(ScriptingObjectPtr* objects, int count, void* userData);
typedef void (*ScriptingWorldCallback)();
ScriptingLivenessState* BeginScriptingLivenessCalculation(ScriptingClassPtr filter, int maxCount,
                                                          ScriptingLivenessResultCallback callback, void* userData,
                                                          ScriptingWorldCallback stopWorld,
                                                          ScriptingWorldCallback startWorld);
void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState* state);
void ScriptingLivenessFromStatics(ScriptingLivenessState* state);
void EndScriptingLivenessCalculation(ScriptingLivenessState* state);

// The scripting thread slot: one pointer per thread.
void SetScriptingThreadSlot(void* pointer);
void* GetScriptingThreadSlot();
