#pragma once
#include <cstdint>
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class Transform;
class TypeTree;
struct TypeTreeNode;

// The custom type of the Animator's muscle and human values, which bind by index.
constexpr uint8_t kMuscleBindingCustomType = 8;
// The top bit of a generated layout's byte offset: the field lies in the script's managed instance.
constexpr uint32_t kManagedFieldOffsetBit = 0x80000000u;
// Whether a binding's persistent class ID names the Animator.
bool IsAnimatorClassID(int32_t classID);

// Turns curve bindings into bound curves: a direct address of the animated value inside a
// component or a script instance with its value type, or the custom binding another module
// registered for the class. Finding a field walks the class's stored layout once: the cache keeps
// one table per native class (by runtime type index) and one per script class met, sorted by the
// CRC-32 of the dotted field path. Components and script instances are never cached, only their
// classes' layouts; script tables go when the managed domain is about to unload. Main thread only.
class GenericBindingCache
{
public:
    GenericBindingCache();
    ~GenericBindingCache();
    GenericBindingCache(const GenericBindingCache&) = delete;
    GenericBindingCache& operator=(const GenericBindingCache&) = delete;

    // False (logged) for an index outside 20-37: the custom binding table has no such entry.
    bool RegisterCustomBinding(const RTTI& type, int32_t index, IAnimationBinding* binding);
    // The binding registered at the index, null when none or outside 20-37.
    IAnimationBinding* GetCustomBinding(int32_t index) const;

    GenericBinding CreateGenericBinding(const core::string& path, const RTTI* type, int32_t scriptInstanceID,
                                        const core::string& attribute, bool isPPtrCurve) const;
    // The value type record of the bound property (for object-reference curves the referenced
    // engine class), null when it does not bind. target is the transform at the binding's path.
    const RTTI* BindCurve(const GenericBinding& binding, Transform& target, BoundCurve& bound);
    // Only the custom-binding and script cases of BindCurve; any other binding gives null.
    const RTTI* BindScriptOrCustomCurve(const GenericBinding& binding, Transform& target, BoundCurve& bound);

    // Drops the script class tables; the managed classes they name may go after this.
    void ClearScriptClassTables();
    size_t GetScriptClassTableCount() const { return m_ScriptTables.size(); }

    struct FieldEntry
    {
        uint32_t attribute;
        uint32_t offset;
        int32_t type;
        const RTTI* referencedType;
    };
    struct FieldTable
    {
        ScriptingClassPtr scriptClass;
        const RTTI* type;
        uint64_t count;
        FieldEntry* entries;
    };

private:
    struct RegisteredClass
    {
        const RTTI* type;
        int32_t index;
    };

    FieldTable* GetNativeTable(Object& component);
    FieldTable* GetScriptTable(Object& behaviour, ScriptingObjectPtr instance);
    const RTTI* BindCustom(const GenericBinding& binding, Transform& target, BoundCurve& bound);
    const RTTI* BindScript(const GenericBinding& binding, Transform& target, BoundCurve& bound);
    static const RTTI* Lookup(const FieldTable& table, const GenericBinding& binding, void* base, Object& targetObject,
                              BoundCurve& bound);

    dynamic_array<RegisteredClass> m_RegisteredClasses;
    IAnimationBinding* m_CustomBindings[kBindCustomCount] = {};
    dynamic_array<FieldTable*> m_NativeTables;
    dynamic_array<FieldTable*> m_ScriptTables;
    uint32_t m_IsActiveHash = 0;
};

// The managed class of the script with this instance ID (loaded if needed); null for none.
ScriptingClassPtr ScriptClassOfScript(int32_t scriptInstanceID);

// The cache of the loaded animation module, null before the start-up pass made it and after the
// cleanup pass freed it.
GenericBindingCache* GetGenericBindingCache();

// Reading and writing bound values by the bound curve's type. The setters answer whether the
// stored value changed; the active flag and custom bindings report no change.
float GetBoundFloat(const BoundCurve& bound);
bool SetBoundFloat(const BoundCurve& bound, float value);
int32_t GetBoundObjectReference(const BoundCurve& bound);
bool SetBoundObjectReference(const BoundCurve& bound, int32_t instanceID);
// Tells a target object that animation wrote its values; once per distinct object after writing.
void NotifyAnimatedObject(Object& object);
bool IsMuscleBinding(const GenericBinding& binding);
// The bound value type a stored field of this node takes: 5 float, 6 bool, 10 int, 0 none.
int32_t GetBindingValueType(const TypeTree& tree, int32_t nodeIndex);
// floor(value + 0.5) as an int32: saturated at the ends of the range, 0 for NaN.
int32_t RoundCurveValueToInt(float value);
