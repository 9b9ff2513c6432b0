/*
 * Groups loaded objects into numbered queues by type and calls OnAfterLoad on them queue by queue,
 * in ascending order. Add picks the queue, RegisterAll registers the whole batch under one lock,
 * and AwakeAll or AwakeForActivation then makes the calls. The queue numbers are therefore the
 * awake order between types, while the order inside a queue depends on which of the two is used.
 * Clear empties the queues for another batch.
 */
#include "Runtime/Serialization/LoadedObjectAwakeQueue.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialization/ScriptBehaviourHooks.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Classes registered only as records (their code arrives with their subsystems), found by ID.
const RTTI* TypeOfClassID(int32_t classID)
{
    return FindTypeByPersistentTypeID(classID);
}

bool IsExactly(const RTTI* type, int32_t classID)
{
    return type != nullptr && type->persistentTypeID == classID;
}

bool IsDerived(const RTTI* type, const RTTI* base)
{
    // The base may be a class looked up by ID, so a null or a type without an index counts as no
    // match.
    return type != nullptr && base != nullptr && base->typeIndex != RTTI::kUndefinedTypeIndex && RTTI::IsDerivedFrom(*type, *base);
}

// Instance-ID order by a radix sort of the IDs' bytes: a whole file's objects arrive in the
// pending map's hash order, and a comparison sort of them costs several times the four counting
// passes. IDs are unique, so this order is the one a comparison sort gives.
void SortByInstanceID(dynamic_array<LoadedObjectAwakeItem>& items)
{
    const size_t count = items.size();
    const auto byInstanceID = [](const LoadedObjectAwakeItem& a, const LoadedObjectAwakeItem& b) { return a.instanceID < b.instanceID; };
    // For short lists, clearing and summing four tables of 256 counters is not worth it.
    if (count < 256)
    {
        std::sort(items.begin(), items.end(), byInstanceID);
        return;
    }
    // The sign bit flipped, so that negative IDs come first as unsigned keys.
    const auto keyOf = [](const LoadedObjectAwakeItem& item) { return uint32_t(item.instanceID) ^ 0x80000000u; };
    // One read of the items fills the counters of all four passes, since reordering the items does
    // not change how often a byte value occurs.
    size_t counts[4][256] = {};
    for (const LoadedObjectAwakeItem& item : items)
    {
        const uint32_t key = keyOf(item);
        for (int pass = 0; pass < 4; ++pass)
            ++counts[pass][(key >> (8 * pass)) & 0xFF];
    }
    dynamic_array<LoadedObjectAwakeItem> scratch(kMemTempAlloc);
    scratch.resize_uninitialized(count);
    LoadedObjectAwakeItem* from = items.data();
    LoadedObjectAwakeItem* to = scratch.data();
    for (int pass = 0; pass < 4; ++pass)
    {
        // With 1000 items whose IDs run from 2 to 2000, the two upper bytes are the same in every
        // key, so only the two lower passes move anything.
        size_t* bucket = counts[pass];
        // A byte all keys share leaves the order as it is.
        if (bucket[(keyOf(from[0]) >> (8 * pass)) & 0xFF] == count)
            continue;
        size_t offset = 0;
        for (int b = 0; b < 256; ++b)
        {
            // Turns counts into start positions: counts 3, 0, 2 become 0, 3, 3.
            const size_t n = bucket[b];
            bucket[b] = offset;
            offset += n;
        }
        // Going front to back keeps items with equal bytes in their earlier order, which preserves
        // the work of the lower passes.
        for (size_t i = 0; i < count; ++i)
            to[bucket[(keyOf(from[i]) >> (8 * pass)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    // After an odd number of moving passes the result lies in scratch and has to be copied back.
    if (from != items.data())
        std::copy(from, from + count, items.data());
}

const int32_t kAnimatorClassID = 95;
const int32_t kRigidbodyClassID = 54;
const int32_t kRigidbody2DClassID = 50;
const int32_t kCollider2DClassID = 53;
const int32_t kMaterialClassID = 21;
const int32_t kShaderClassID = 48;
const int32_t kTextureClassID = 27;
}

LoadedObjectAwakeQueue::LoadedObjectAwakeQueue(MemLabelId label)
{
    for (int i = 0; i < kQueueCount; ++i)
        m_Queues[i].set_memory_label(label);
}

LoadedObjectAwakeQueue::~LoadedObjectAwakeQueue()
{
    for (int i = kQueueCount - 1; i >= 0; --i)
        m_Queues[i].clear_dealloc();
}

void LoadedObjectAwakeQueue::Reserve(size_t count)
{
    // Starts at 1, so queue 0 gets no reservation. The count applies to each queue separately and
    // is not shared out.
    for (int i = 1; i < kQueueCount; ++i)
        if (m_Queues[i].capacity() < count)
            m_Queues[i].reserve(count);
}

// The first match wins, so the narrow tests stand before the wide Component test, which would
// otherwise claim any component type among them. The result is the queue index and so the awake
// position: game objects (1) come before transforms (2), shaders (4) before materials (5), and
// script behaviours (17) after the other types listed here.
int LoadedObjectAwakeQueue::ClassifyObject(const RTTI* type)
{
    if (IsDerived(type, Transform::GetTypeStatic()))
        return 2;
    if (IsScriptBehaviourType(type))
        return 17;
    if (type == GameObject::GetTypeStatic())
        return 1;
    if (IsExactly(type, kAnimatorClassID))
        return 15;
    if (IsExactly(type, kRigidbodyClassID) || IsExactly(type, kRigidbody2DClassID))
        return 11;
    if (IsDerived(type, TypeOfClassID(kCollider2DClassID)))
        return 13;
    if (IsDerived(type, Zelko::Component::GetTypeStatic()))
        return 14;
    if (IsDerived(type, GameManager::GetTypeStatic()))
        return 0;
    if (IsExactly(type, kMaterialClassID))
        return 5;
    if (IsExactly(type, kShaderClassID))
        return 4;
    if (IsDerived(type, TypeOfClassID(kTextureClassID)))
        return 3;
    return 7;
}

void LoadedObjectAwakeQueue::Add(Object& object)
{
    const RTTI* type = object.GetType();
    // Runs of one type are classified once. A null type is classified each time, because null in
    // m_LastType means that nothing is remembered.
    if (type != m_LastType || type == nullptr)
    {
        m_LastQueue = ClassifyObject(type);
        m_LastType = type;
    }
    m_Queues[m_LastQueue].push_back(LoadedObjectAwakeItem{&object, object.GetInstanceID(), type});
}

void LoadedObjectAwakeQueue::RegisterAll()
{
    LockObjectRegistry();
    for (int q = 0; q < kQueueCount; ++q)
    {
        const dynamic_array<LoadedObjectAwakeItem>& items = m_Queues[q];
        // Uses the stored pointer, unlike AwakeItems, so this must run before any awake call can
        // destroy an object of the batch.
        for (size_t i = 0; i < items.size(); ++i)
            Object::RegisterWithType(items[i].object);
    }
    UnlockObjectRegistry();
}

void LoadedObjectAwakeQueue::AwakeItems(const dynamic_array<LoadedObjectAwakeItem>& items, AwakeFromLoadMode awakeMode)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        // An object destroyed by an earlier call of this pass no longer resolves.
        const int32_t id = items[i].instanceID;
        if (Object* object = Object::ResolveInstanceID(&id))
            object->OnAfterLoad(awakeMode);
    }
}

void LoadedObjectAwakeQueue::AwakeQueue(int queue, AwakeFromLoadMode awakeMode)
{
    dynamic_array<LoadedObjectAwakeItem>& items = m_Queues[queue];
    const auto byInstanceID = [](const LoadedObjectAwakeItem& a, const LoadedObjectAwakeItem& b) { return a.instanceID < b.instanceID; };
    // A file's objects usually arrive in instance-ID order already.
    if (!std::is_sorted(items.begin(), items.end(), byInstanceID))
        SortByInstanceID(items);
    // Queue 1 holds the game objects. The flags are replaced only while these awake and are then
    // put back; for other queues the 0 is not used.
    const uint32_t previous = queue == 1 ? SetDisallowedCallFlags(kDisallowSendMessage) : 0;
    AwakeItems(items, awakeMode);
    if (queue == 1)
        SetDisallowedCallFlags(previous);
}

void LoadedObjectAwakeQueue::AwakeAll(AwakeFromLoadMode awakeMode)
{
    for (int q = 0; q < kQueueCount; ++q)
        AwakeQueue(q, awakeMode);
}

// Unlike AwakeAll, this leaves the other queues in the order of Add, sets no call flags, and sorts
// only the script behaviours, by execution order.
void LoadedObjectAwakeQueue::AwakeForActivation(AwakeFromLoadMode awakeMode)
{
    for (int q = 0; q < kQueueCount; ++q)
    {
        dynamic_array<LoadedObjectAwakeItem>& items = m_Queues[q];
        if (q == 17)
        {
            auto orderOf = [](const LoadedObjectAwakeItem& item) {
                const ScriptBehaviourHooks& hooks = GetScriptBehaviourHooks();
                Object* behaviour = AsScriptBehaviour(Object::FindObjectInMemory(item.instanceID));
                // Goes from the behaviour to its script by ID, looking only in memory. If either
                // is absent, the order counts as 0.
                Object* script = behaviour != nullptr ? AsScript(Object::FindObjectInMemory(hooks.scriptOf(*behaviour))) : nullptr;
                return script != nullptr ? hooks.executionOrder(*script) : 0;
            };
            std::sort(items.begin(), items.end(), [&](const LoadedObjectAwakeItem& a, const LoadedObjectAwakeItem& b) {
                const int32_t oa = orderOf(a), ob = orderOf(b);
                // Equal orders run from the highest ID down: IDs 8, 4 and 6 with orders -100, 0
                // and 0 awake as 8, 6, 4. AwakeQueue sorts IDs upwards instead.
                return oa != ob ? oa < ob : a.instanceID > b.instanceID;
            });
        }
        AwakeItems(items, awakeMode);
    }
}

void LoadedObjectAwakeQueue::Clear()
{
    for (int i = 0; i < kQueueCount; ++i)
        m_Queues[i].clear_dealloc();
    // Forgets the remembered type, so the next Add classifies afresh.
    m_LastType = nullptr;
}

void CallOnAfterLoad(Object& object, AwakeFromLoadMode awakeMode)
{
    object.OnAfterLoad(awakeMode);
}
