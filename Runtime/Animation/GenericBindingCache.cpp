/*
 * Turns animation curve bindings into places to write, and reads and writes values there.
 * CreateGenericBinding stores path and attribute as hashes; BindCurve later resolves such a
 * binding on a target, through a custom binding, a fixed rule or a sorted field table built on
 * first use, and fills a BoundCurve. The set and get functions work from that BoundCurve alone,
 * without the tables. The start-up and clean-up functions registered here make and destroy the
 * shared cache, and a global callback drops its script tables. Hashes in the tables and in the
 * bindings must be computed alike, or no lookup matches.
 */
#include "Runtime/Animation/GenericBindingCache.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Morvane/MuscleBindingNames.h"
#include "Runtime/Animation/ScriptFieldBinding.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Compared with the type kind of a script field; a field of another kind gets no object-reference
// entry.
constexpr uint8_t kElementClass = 18;

// Covers the characters without the terminator. CollectFieldEntries builds the same CRC piece by
// piece, so "a.b" hashed here must equal its running value for field b inside a.
uint32_t HashText(const core::string& text)
{
    return ComputeCRC32(text.c_str(), text.size());
}

// The managed field a dotted path names, through inline struct fields; null when a part is missing.
ScriptingFieldPtr FindFieldByPath(ScriptingClassPtr klass, const char* path)
{
    // For "a.b" the first round looks up "a" by its length of 1, moves to the class of that field
    // and goes on with "b", which has no dot and so ends the search. A null class, at the start or
    // on the way, ends the loop with null.
    ScriptingFieldPtr field = nullptr;
    for (const char* part = path; klass != nullptr;)
    {
        const char* dot = strchr(part, '.');
        const size_t length = dot != nullptr ? size_t(dot - part) : strlen(part);
        field = FindScriptInstanceField(klass, part, length);
        if (field == nullptr || dot == nullptr)
            return field;
        klass = GetScriptingClassFromType(GetScriptingFieldType(field));
        part = dot + 1;
    }
    return nullptr;
}

// Accepts null, so the result of FindFieldByPath can be passed straight in.
bool IsEnumField(ScriptingFieldPtr field)
{
    if (field == nullptr)
        return false;
    ScriptingClassPtr klass = GetScriptingClassFromType(GetScriptingFieldType(field));
    return klass != nullptr && IsScriptingClassValueType(klass) && IsScriptingClassEnum(klass);
}

// The behaviour of the GameObject running the script, or the first component of the class.
Object* FindTargetComponent(GameObject& gameObject, const RTTI& type, int32_t scriptInstanceID)
{
    // The script ID matters only when the type asked for is MonoBehaviour itself; for other types
    // it is ignored. With several matches the lowest component index wins.
    const bool script = &type == MonoBehaviour::GetTypeStatic();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Zelko::Component* component = gameObject.GetComponentAtIndex(i);
        if (component == nullptr || !component->IsDerivedFrom(type))
            continue;
        if (!script || static_cast<MonoBehaviour*>(component)->GetScript().GetInstanceID() == scriptInstanceID)
            return component;
    }
    return nullptr;
}

// Walks a generated layout depth first: a node's hash is the running CRC-32 of its dotted path
// from the top-level field. Native tables take the nodes inside the object, script tables the
// nodes inside the managed instance (marked by the offset's top bit).
void CollectFieldEntries(const TypeTree& tree, bool managed, ScriptingClassPtr scriptClass, dynamic_array<GenericBindingCache::FieldEntry>& out)
{
    const size_t count = tree.GetNodeCount();
    dynamic_array<uint32_t> running(kMemTempAlloc);
    core::string path;
    dynamic_array<size_t> pathLengths(kMemTempAlloc);
    // Node 0 is the object itself and adds no part to the path.
    for (size_t i = 1; i < count; ++i)
    {
        const TypeTreeNode& node = tree.GetNode(int32_t(i));
        const size_t depth = node.m_Level;
        if (depth == 0)
            continue;
        // Both arrays hold one value for each depth. As parents come before their children, the
        // slot at depth - 1 belongs to the current parent. After "pos" and "pos.x", node y cuts
        // the path back to length 3 and gives "pos.y".
        running.resize_initialized(depth + 1, 0);
        pathLengths.resize_initialized(depth + 1, 0);
        const char* name = tree.GetString(node.m_NameStrOffset);
        uint32_t crc = CRC32Init();
        path.resize(depth > 1 ? pathLengths[depth - 1] : 0);
        if (depth > 1)
        {
            crc = CRC32Update(running[depth - 1], ".", 1);
            path += '.';
        }
        crc = CRC32Update(crc, name, strlen(name));
        path += name;
        // Stored before the filters below, because a node that gets no entry, such as a struct,
        // still supplies the prefix for its children. The value stays unfinalized so that it can
        // be continued.
        running[depth] = crc;
        pathLengths[depth] = path.size();

        const int32_t offset = tree.GetByteOffset(int32_t(i));
        if (offset == -1 || ((uint32_t(offset) & kManagedFieldOffsetBit) != 0) != managed)
            continue;
        // The layout shows a managed enum as a plain int, so the field itself is looked up by its
        // path to tell the two apart.
        int32_t type = GetBindingValueType(tree, int32_t(i));
        if (managed && type == kBindInt && IsEnumField(FindFieldByPath(scriptClass, path.c_str())))
            type = kBindDiscreteInt;
        if (type == 0)
            continue;
        out.push_back(GenericBindingCache::FieldEntry{CRC32Finalize(crc), uint32_t(offset) & ~kManagedFieldOffsetBit, type, nullptr});
    }
}

// The top-level reference fields of a script whose engine class is known (neither the behaviour
// class nor the object class itself), which object-reference curves bind.
void CollectReferenceEntries(const TypeTree& tree, ScriptingClassPtr scriptClass, dynamic_array<GenericBindingCache::FieldEntry>& out)
{
    for (TypeTreeCursor child = tree.Root().FirstChild(); child; child = child.NextSibling())
    {
        const char* name = child.Name();
        ScriptingFieldPtr field = FindScriptInstanceField(scriptClass, name, strlen(name));
        if (field == nullptr || GetScriptingTypeKind(GetScriptingFieldType(field)) != kElementClass)
            continue;
        const RTTI* engineType = GetEngineTypeForScriptClass(GetScriptingClassFromType(GetScriptingFieldType(field)));
        if (engineType == nullptr || engineType == MonoBehaviour::GetTypeStatic() || engineType == Object::GetTypeStatic())
            continue;
        // The offset comes from the managed field and not from the layout. GetBindingValueType has
        // no result for references, so these entries are made separately; the engine class is kept
        // for Lookup to return.
        out.push_back(GenericBindingCache::FieldEntry{HashText(core::string(name)), uint32_t(GetScriptingFieldOffset(field)),
                                                      kBindObjectReference, engineType});
    }
}

// One allocation: the header, then the entries sorted by hash.
GenericBindingCache::FieldTable* MakeFieldTable(ScriptingClassPtr scriptClass, const RTTI* type, dynamic_array<GenericBindingCache::FieldEntry>& entries)
{
    // Lookup searches by halves and needs this order. The sort is stable, so of two entries with
    // the same hash the one collected first stays in front and is the one found.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const GenericBindingCache::FieldEntry& a, const GenericBindingCache::FieldEntry& b) { return a.attribute < b.attribute; });
    const size_t size = sizeof(GenericBindingCache::FieldTable) + entries.size() * sizeof(GenericBindingCache::FieldEntry);
    void* memory = ZELKO_MALLOC(kMemAnimation, size);
    GenericBindingCache::FieldTable* table = static_cast<GenericBindingCache::FieldTable*>(memory);
    table->scriptClass = scriptClass;
    table->type = type;
    table->count = entries.size();
    // The entries begin right behind the header in the same block, so FreeFieldTable releases both
    // with one call. With no entries the count is 0 and a lookup finds nothing.
    table->entries = reinterpret_cast<GenericBindingCache::FieldEntry*>(table + 1);
    if (!entries.empty())
        memcpy(table->entries, entries.data(), entries.size() * sizeof(GenericBindingCache::FieldEntry));
    return table;
}

void FreeFieldTable(GenericBindingCache::FieldTable* table)
{
    if (table != nullptr)
        ZELKO_FREE(kMemAnimation, table);
}

// The one cache of the module, made by the start-up pass; the hook drops the script tables before
// the managed domain unloads.
GenericBindingCache* s_Cache = nullptr;

void ClearCacheScriptTables()
{
    if (s_Cache != nullptr)
        s_Cache->ClearScriptClassTables();
}

void CreateGenericBindingCache(void*)
{
    s_Cache = ZELKO_NEW(GenericBindingCache, kMemAnimation)();
    // Registered only once the cache exists, and unregistered before it is deleted, so the
    // callback does not reach a deleted cache.
    GetGlobalCallbacks().sharedArray2.Register(&ClearCacheScriptTables);
}

void DestroyGenericBindingCache(void*)
{
    if (s_Cache == nullptr)
        return;
    GetGlobalCallbacks().sharedArray2.Unregister(&ClearCacheScriptTables);
    ZELKO_DELETE(s_Cache, kMemAnimation);
}

InitCleanupRegistry::Node s_CacheNode;
RegisterInitCleanup s_CacheRegistration(s_CacheNode, &CreateGenericBindingCache, &DestroyGenericBindingCache, 0);
}

// Gives null for ID 0 and for an ID whose object is not a script. BindScript takes null as
// unbound, and CreateGenericBinding then finds no enum field.
ScriptingClassPtr ScriptClassOfScript(int32_t scriptInstanceID)
{
    if (scriptInstanceID == 0)
        return nullptr;
    MonoScript* script = dynamic_pptr_cast<MonoScript>(Object::IDToPointer(scriptInstanceID));
    return script != nullptr ? script->GetClass() : nullptr;
}

GenericBindingCache* GetGenericBindingCache()
{
    return s_Cache;
}

GenericBindingCache::GenericBindingCache()
    : m_RegisteredClasses(kMemDynamicArray), m_NativeTables(kMemAnimation), m_ScriptTables(kMemAnimation)
{
    // One slot for each runtime type, where null means that no table has been built yet. A
    // negative count is raised to 0, since it would turn into a huge size.
    m_NativeTables.resize_initialized(size_t(std::max(GetRuntimeTypeTable().count, 0)), nullptr);
    m_IsActiveHash = HashText(core::string("m_IsActive"));
}

GenericBindingCache::~GenericBindingCache()
{
    for (FieldTable* table : m_NativeTables)
        FreeFieldTable(table);
    ClearScriptClassTables();
}

bool GenericBindingCache::RegisterCustomBinding(const RTTI& type, int32_t index, IAnimationBinding* binding)
{
    // A stored custom type is one byte; only 20-37 name an entry of the table.
    ZELKO_FAIL_IF(index < int32_t(kBindCustomFirst) || index > int32_t(kBindCustomLast), false,
                  "Animation binding of class %s was not registered: its index %d lies outside %d-%d.", type.className, index,
                  int32_t(kBindCustomFirst), int32_t(kBindCustomLast));
    // The order of registration counts: CreateGenericBinding takes the first class that matches
    // and accepts the attribute. Neither pointer is owned, so type and binding must outlive their
    // use here. Registering an index again replaces its binding for the earlier class as well,
    // since both records refer to it by index.
    m_RegisteredClasses.push_back(RegisteredClass{&type, index});
    m_CustomBindings[index] = binding;
    return true;
}

IAnimationBinding* GenericBindingCache::GetCustomBinding(int32_t index) const
{
    // BindCustom passes in the custom type of a stored binding, so the range is checked before it
    // indexes the array.
    if (index < int32_t(kBindCustomFirst) || index > int32_t(kBindCustomLast))
        return nullptr;
    return m_CustomBindings[index];
}

// The tables are keyed by managed class pointers, which mean nothing once the domain is gone.
// GetScriptTable builds new ones when next asked. Curves already bound do not point into the
// tables, as Lookup copies what it needs.
void GenericBindingCache::ClearScriptClassTables()
{
    for (FieldTable* table : m_ScriptTables)
        FreeFieldTable(table);
    m_ScriptTables.clear();
}

GenericBinding GenericBindingCache::CreateGenericBinding(const core::string& path, const RTTI* type, int32_t scriptInstanceID,
                                                         const core::string& attribute, bool isPPtrCurve) const
{
    GenericBinding binding;
    binding.path = HashText(path);
    binding.attribute = HashText(attribute);
    binding.typeID = type != nullptr ? type->persistentTypeID : -1;
    binding.script = PPtr<Object>(scriptInstanceID);
    binding.isPPtrCurve = isPPtrCurve;
    // Marks curves on enum fields, for which the value must stay a whole number. Without a script
    // the class is null, no field is found and the result is false.
    if (!isPPtrCurve)
        binding.isIntCurve = IsEnumField(FindFieldByPath(ScriptClassOfScript(scriptInstanceID), attribute.c_str()));
    if (type == nullptr)
        return binding;
    if (IsAnimatorClassID(type->persistentTypeID))
    {
        // A known muscle name replaces the attribute hash by its index and sets the custom type;
        // any other animator attribute keeps its hash. Either way the registered classes are not
        // asked.
        const int32_t index = Morvane::animation::FindMuscleBindingIndex(binding.attribute);
        if (index != -1)
        {
            binding.attribute = uint32_t(index);
            binding.customType = kMuscleBindingCustomType;
        }
        return binding;
    }
    for (const RegisteredClass& registered : m_RegisteredClasses)
    {
        IAnimationBinding* custom = m_CustomBindings[registered.index];
        if (custom == nullptr || !type->IsDerivedFrom(*registered.type))
            continue;
        // The binding itself is handed over and may be changed by the call. The custom type is set
        // only on acceptance; after a refusal the next registered class is tried.
        if (custom->GenerateBinding(attribute, isPPtrCurve, binding))
        {
            binding.customType = uint8_t(registered.index);
            break;
        }
    }
    return binding;
}

GenericBindingCache::FieldTable* GenericBindingCache::GetNativeTable(Object& component)
{
    const RTTI& type = *component.GetType();
    if (type.typeIndex == RTTI::kUndefinedTypeIndex)
        return nullptr;
    // The start-up pass may make the cache before the classes register: the array grows to them.
    if (type.typeIndex >= m_NativeTables.size())
        m_NativeTables.resize_initialized(size_t(type.typeIndex) + 1, nullptr);
    // Taken after the resize, which may move the slots and would leave an earlier reference
    // dangling.
    FieldTable*& table = m_NativeTables[type.typeIndex];
    if (table == nullptr)
    {
        TypeTree tree(kMemTempAlloc);
        // The layout comes from the first component bound, and its offsets then serve every later
        // component of the same type.
        SerializedFile::GenerateTypeTree(component, tree, 0);
        dynamic_array<FieldEntry> entries(kMemTempAlloc);
        CollectFieldEntries(tree, false, nullptr, entries);
        table = MakeFieldTable(nullptr, &type, entries);
    }
    return table;
}

// Keyed by the class of the managed instance, because different scripts share the one native type
// MonoBehaviour. Plain values and references are collected in two passes into one list, which
// MakeFieldTable then sorts.
GenericBindingCache::FieldTable* GenericBindingCache::GetScriptTable(Object& behaviour, ScriptingObjectPtr instance)
{
    ScriptingClassPtr klass = GetScriptingObjectClass(instance);
    for (FieldTable* table : m_ScriptTables)
        if (table->scriptClass == klass)
            return table;
    TypeTree tree(kMemTempAlloc);
    SerializedFile::GenerateTypeTree(behaviour, tree, 0);
    dynamic_array<FieldEntry> entries(kMemTempAlloc);
    CollectFieldEntries(tree, true, klass, entries);
    CollectReferenceEntries(tree, klass, entries);
    FieldTable* table = MakeFieldTable(klass, behaviour.GetType(), entries);
    m_ScriptTables.push_back(table);
    return table;
}

const RTTI* GenericBindingCache::Lookup(const FieldTable& table, const GenericBinding& binding, void* base, Object& targetObject,
                                        BoundCurve& bound)
{
    const FieldEntry* begin = table.entries;
    const FieldEntry* end = table.entries + table.count;
    const FieldEntry* found = std::lower_bound(begin, end, binding.attribute,
                                               [](const FieldEntry& entry, uint32_t hash) { return entry.attribute < hash; });
    // lower_bound stops at the first hash not below the one sought, which may be a larger one, so
    // equality is tested as well.
    if (found == end || found->attribute != binding.attribute)
    {
        bound.targetType = kUnbound;
        return nullptr;
    }
    // The table holds offsets only, and the base turns one into an address: the component for
    // native fields, the managed instance for script fields.
    bound.targetPtr = static_cast<char*>(base) + found->offset;
    bound.targetType = uint32_t(found->type);
    bound.targetObject = &targetObject;
    const RTTI* result = nullptr;
    if (!binding.isPPtrCurve)
    {
        switch (found->type)
        {
            case kBindInt:
            case kBindDiscreteInt: result = &GetSimpleTypeRecord(kSimpleTypeInt); break;
            case kBindBool: result = &GetSimpleTypeRecord(kSimpleTypeBool); break;
            case kBindFloat: result = &GetSimpleTypeRecord(kSimpleTypeFloat); break;
            default: break;
        }
    }
    else if (found->type == kBindObjectReference)
        result = found->referencedType;
    // The field exists but the curve is of the wrong kind, such as a float curve on a reference
    // field or a reference curve on a float. The pointers set above are taken back, and null tells
    // the caller that nothing was bound.
    if (result == nullptr)
    {
        bound.targetPtr = nullptr;
        bound.targetObject = nullptr;
    }
    return result;
}

const RTTI* GenericBindingCache::BindCustom(const GenericBinding& binding, Transform& target, BoundCurve& bound)
{
    const RTTI* type = FindTypeByPersistentTypeID(binding.typeID);
    IAnimationBinding* custom = GetCustomBinding(binding.customType);
    if (type == nullptr || custom == nullptr)
        return nullptr;
    Object* component = FindTargetComponent(target.GetGameObject(), *type, binding.script.GetInstanceID());
    if (component == nullptr)
        return nullptr;
    // There is no address to write to: the set and get functions reach the component through
    // customBinding, with the index that BindValue fills in. The early returns above leave the
    // bound curve as it was.
    bound.targetPtr = nullptr;
    bound.targetType = binding.customType;
    bound.customBinding = custom;
    bound.targetObject = component;
    return custom->BindValue(*component, binding, bound.index);
}

const RTTI* GenericBindingCache::BindScript(const GenericBinding& binding, Transform& target, BoundCurve& bound)
{
    MonoBehaviour* behaviour = nullptr;
    // The component search runs only for a script whose class is known. A missing class, component
    // or managed instance all end as unbound.
    if (ScriptClassOfScript(binding.script.GetInstanceID()) != nullptr)
        behaviour = static_cast<MonoBehaviour*>(
            FindTargetComponent(target.GetGameObject(), *MonoBehaviour::GetTypeStatic(), binding.script.GetInstanceID()));
    ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    if (instance == nullptr)
    {
        bound.targetType = kUnbound;
        return nullptr;
    }
    FieldTable* table = GetScriptTable(*behaviour, instance);
    // The address found lies inside the managed instance, so the bound curve is good only as long
    // as that instance is.
    return Lookup(*table, binding, instance, *behaviour, bound);
}

const RTTI* GenericBindingCache::BindCurve(const GenericBinding& binding, Transform& target, BoundCurve& bound)
{
    // Tested first, since a custom type decides how to bind whatever class the type ID names.
    if (binding.customType != 0)
        return BindCustom(binding, target, bound);
    if (binding.typeID == GameObject::GetTypeStatic()->persistentTypeID)
    {
        // The active flag is the only GameObject attribute bound here. The CRC-32 of an empty path
        // is 0, so a binding with an empty path is refused.
        if (binding.attribute != m_IsActiveHash || binding.path == 0)
            return nullptr;
        bound.targetPtr = nullptr;
        bound.targetType = kBindGameObjectActive;
        bound.targetObject = target.GetGameObjectPtr();
        return &GetSimpleTypeRecord(kSimpleTypeBool);
    }
    if (binding.typeID == MonoBehaviour::GetTypeStatic()->persistentTypeID)
        return BindScript(binding, target, bound);
    // Animator curves report float but get no target here; the bound curve is left untouched.
    if (IsAnimatorClassID(binding.typeID))
        return &GetSimpleTypeRecord(kSimpleTypeFloat);
    const RTTI* type = FindTypeByPersistentTypeID(binding.typeID);
    if (type == nullptr)
        return nullptr;
    Zelko::Component* component = target.GetGameObject().FindComponentOfType(*type);
    if (component == nullptr)
        return nullptr;
    FieldTable* table = GetNativeTable(*component);
    if (table == nullptr)
        return nullptr;
    return Lookup(*table, binding, component, *component, bound);
}

// Takes the same two routes as BindCurve but leaves out GameObject, animator and native fields,
// for which it returns null without touching the bound curve.
const RTTI* GenericBindingCache::BindScriptOrCustomCurve(const GenericBinding& binding, Transform& target, BoundCurve& bound)
{
    if (binding.customType != 0)
        return BindCustom(binding, target, bound);
    if (binding.typeID == MonoBehaviour::GetTypeStatic()->persistentTypeID)
        return BindScript(binding, target, bound);
    return nullptr;
}

int32_t RoundCurveValueToInt(float value)
{
    // NaN fails both range tests below and would reach the cast, whose result is then undefined.
    if (std::isnan(value))
        return 0;
    // Halves go up: 2.5 gives 3 and -2.5 gives -2. The sum is done in double because float has no
    // room for the half at large values: 8388609 + 0.5 would become 8388610.
    const double rounded = std::floor(double(value) + 0.5);
    // Values out of range, infinities included, are clamped first, since casting them to int is
    // undefined.
    if (rounded >= 2147483647.0)
        return INT32_MAX;
    if (rounded <= -2147483648.0)
        return INT32_MIN;
    return int32_t(rounded);
}

// Returns true when a value written straight into memory differs from the one before. The active
// flag and custom bindings go through calls and return false, so false does not mean that nothing
// changed.
bool SetBoundFloat(const BoundCurve& bound, float value)
{
    switch (bound.targetType)
    {
        case kBindBool:
        {
            uint8_t& stored = *static_cast<uint8_t*>(bound.targetPtr);
            const uint8_t next = CurveValueToBool(value) ? 1 : 0;
            const bool changed = stored != next;
            stored = next;
            return changed;
        }
        case kBindFloat:
        {
            float& stored = *static_cast<float*>(bound.targetPtr);
            // Compares bits, so writing the same NaN again is no change, while going from 0.0 to
            // -0.0 is one.
            const bool changed = memcmp(&stored, &value, sizeof(float)) != 0;
            stored = value;
            return changed;
        }
        case kBindInt:
        case kBindDiscreteInt:
        {
            int32_t& stored = *static_cast<int32_t*>(bound.targetPtr);
            const int32_t next = RoundCurveValueToInt(value);
            const bool changed = stored != next;
            stored = next;
            return changed;
        }
        case kBindGameObjectActive:
            static_cast<GameObject*>(bound.targetObject)->SetSelfActive(CurveValueToBool(value));
            return false;
        default:
            if (bound.customBinding != nullptr)
                bound.customBinding->SetFloatValue(bound, value);
            return false;
    }
}

// The counterpart of SetBoundFloat. Integers above 16777216 may lose their last digits in a float:
// 16777217 reads back as 16777216. With neither a known type nor a custom binding the result is 0.
float GetBoundFloat(const BoundCurve& bound)
{
    switch (bound.targetType)
    {
        case kBindFloat: return *static_cast<const float*>(bound.targetPtr);
        case kBindBool: return *static_cast<const uint8_t*>(bound.targetPtr) != 0 ? 1.0f : 0.0f;
        case kBindGameObjectActive: return static_cast<GameObject*>(bound.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
        case kBindInt:
        case kBindDiscreteInt: return float(*static_cast<const int32_t*>(bound.targetPtr));
        default: return bound.customBinding != nullptr ? bound.customBinding->GetFloatValue(bound) : 0.0f;
    }
}

bool SetBoundObjectReference(const BoundCurve& bound, int32_t instanceID)
{
    if (bound.targetType != kBindObjectReference)
    {
        if (bound.customBinding != nullptr)
            bound.customBinding->SetObjectValue(bound, instanceID);
        return false;
    }
    ScriptingObjectPtr& stored = *static_cast<ScriptingObjectPtr*>(bound.targetPtr);
    // ID 0 stands for no object and stores null; GetBoundObjectReference turns null back into 0.
    ScriptingObjectPtr next = instanceID != 0 ? InstanceIDToScriptingWrapper(instanceID) : nullptr;
    const bool changed = stored != next;
    stored = next;
    return changed;
}

int32_t GetBoundObjectReference(const BoundCurve& bound)
{
    if (bound.targetType != kBindObjectReference)
        return bound.customBinding != nullptr ? bound.customBinding->GetObjectValue(bound) : 0;
    ScriptingObjectPtr stored = *static_cast<ScriptingObjectPtr*>(bound.targetPtr);
    return stored != nullptr ? GetInstanceIDFromScriptingWrapper(stored) : 0;
}

// Plain fields are written straight into memory, which the object does not notice; this call gives
// it the chance to react.
void NotifyAnimatedObject(Object& object)
{
    object.OnAfterLoad(kAnimationAwakeFromLoad);
}

bool IsAnimatorClassID(int32_t classID)
{
    const int32_t animator = Animator::GetTypeStatic()->persistentTypeID;
    // CreateGenericBinding stores -1 when there is no type, and such a binding must not count as
    // an animator's.
    return classID != -1 && classID == animator;
}

// Both tests are needed: an animator attribute that is no muscle name keeps its hash, whereas for
// a muscle binding the attribute is an index.
bool IsMuscleBinding(const GenericBinding& binding)
{
    return IsAnimatorClassID(binding.typeID) && binding.customType == kMuscleBindingCustomType;
}

// Gives 0 for whatever a plain value curve cannot drive, and CollectFieldEntries then makes no
// entry. The type names must match exactly, and a UInt8 counts as a bool only when its node
// carries kMetaBit8.
int32_t GetBindingValueType(const TypeTree& tree, int32_t nodeIndex)
{
    const TypeTreeNode& node = tree.GetNode(nodeIndex);
    if ((node.m_MetaFlag & kMetaBit23) != 0)
        return 0;
    const char* type = tree.GetString(node.m_TypeStrOffset);
    if (strcmp(type, "float") == 0)
        return kBindFloat;
    if (strcmp(type, "bool") == 0)
        return kBindBool;
    if (strcmp(type, "UInt8") == 0 && (node.m_MetaFlag & kMetaBit8) != 0)
        return kBindBool;
    if (strcmp(type, "int") == 0)
        return kBindInt;
    return 0;
}
