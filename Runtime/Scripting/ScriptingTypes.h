#pragma once
// The opaque handles through which the engine reaches the managed runtime. They are plain
// pointers owned by the runtime; the engine never frees them and never looks inside, except at
// the object layouts the scripting backend documents. Null is a valid value of each.
#include <cstdint>

struct ManagedObject;
struct ManagedClass;
struct ManagedMethod;
struct ManagedField;
struct ManagedType;
struct ManagedImage;
struct ManagedAssembly;
struct ManagedDomain;

typedef ManagedDomain* ScriptingDomainPtr;
typedef ManagedAssembly* ScriptingAssemblyPtr;
typedef ManagedImage* ScriptingImagePtr;
typedef ManagedClass* ScriptingClassPtr;
typedef const ManagedMethod* ScriptingMethodPtr;
typedef const ManagedField* ScriptingFieldPtr;
typedef const ManagedType* ScriptingTypePtr;
typedef ManagedObject* ScriptingObjectPtr;
typedef ManagedObject* ScriptingStringPtr;    // an object of class System.String
typedef ManagedObject* ScriptingArrayPtr;     // an object of an array class
typedef ManagedObject* ScriptingExceptionPtr; // null means no exception

constexpr ScriptingObjectPtr SCRIPTING_NULL = nullptr;
