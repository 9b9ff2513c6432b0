#pragma once
// The stored layouts the builder writes objects in: for each engine class (and, for behaviours,
// each script class) the type tree its transfer describes and the JSON form of a fresh object's
// data, made once from a live object and kept. Needs the engine started (classes registered, the
// managed runtime up for script classes); main thread.
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;
struct RTTI;

struct ClassLayout
{
    const RTTI* type = nullptr;
    ScriptingClassPtr script = nullptr;
    TypeTree tree;
    JSONDocument defaults{&JSONAllocator::LongLived()};
};

class ClassLayouts
{
public:
    ClassLayouts() = default;
    ClassLayouts(const ClassLayouts&) = delete;
    ClassLayouts& operator=(const ClassLayouts&) = delete;
    ~ClassLayouts();

    // Null when the class stores nothing it can describe. script is the behaviour's script class
    // (null for every other class and for a behaviour without one).
    const ClassLayout* Of(const RTTI* type, ScriptingClassPtr script = nullptr);

private:
    dynamic_array<ClassLayout*> m_Layouts{kMemTempAlloc};
};

// The game script class a source names: "Name" or "Namespace.Name", searched in the game's
// scripts assembly first and then in the engine's. Null when there is none or it is not the
// script of a behaviour or of a scriptable object.
ScriptingClassPtr FindBehaviourScriptClass(const char* name);
// The assembly name a MonoScript stores for a class ("Assembly-CSharp", without ".dll").
core::string StoredAssemblyName(ScriptingClassPtr klass);

// The fields of a live object as its class's layout tree describes them, written by the object's
// own transfer: what the builder stores for objects it fills in the engine itself.
bool DecodeObjectFields(Object& object, const TypeTree& tree, JSONValue& out, JSONAllocator& allocator);
