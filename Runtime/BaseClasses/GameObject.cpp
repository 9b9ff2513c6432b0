/*
 * Keeps a game object's component list and what is derived from it: the effective active state,
 * membership in the active lists, the message mask and the single transform. Adding a component
 * links it to its owner, refreshes the mask and then awakens it. Activation walks the transform
 * children first and queues components, which awaken once the whole subtree has its new state.
 * Messages and deactivation callbacks can destroy the game object, so the code saves its instance
 * ID beforehand and looks it up again before touching members. After a load, CheckConsistency
 * repairs the list and the owner links, and merges surplus transforms.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include <utility>
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Serialization/LoadedObjectAwakeQueue.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI GameObject::s_TypeRecord;
RTTI Zelko::Component::s_TypeRecord;

namespace
{
ActiveGameObjectLists* s_ActiveGameObjectLists = nullptr;

// A class and its descendants occupy one run of type indices, so a single unsigned comparison
// covers the subtree. With Transform at 40 and a subtree of 2, index 41 gives 1 and passes, while
// 39 wraps to 4294967295 and fails.
bool IsTransformType(uint32_t typeIndex)
{
    return typeIndex - Transform::GetTypeStatic()->typeIndex < Transform::GetTypeStatic()->subtreeCount;
}

void LogObjectError(const char* message, InstanceID context)
{
    ErrorStringObject(message, context);
}
}

ComponentPair ComponentPair::FromComponent(Zelko::Component* component)
{
    ComponentPair pair;
    pair.Set(component);
    return pair;
}

// The type index is cached next to the pointer so that searches need not touch the component.
// Change the pointer through this method, or the two fall out of step.
void ComponentPair::Set(Zelko::Component* c)
{
    component = c;
    typeIndex = c != nullptr ? c->GetType()->typeIndex : RTTI::kUndefinedTypeIndex;
}

GameObjectHooks& GetGameObjectHooks()
{
    static GameObjectHooks hooks;
    return hooks;
}

// Valid only after InitializeClass has created the lists, as the pointer is dereferenced without a
// test.
ActiveGameObjectLists& GetActiveGameObjectLists()
{
    return *s_ActiveGameObjectLists;
}

void GameObject::InitializeClass()
{
    if (s_ActiveGameObjectLists == nullptr)
        s_ActiveGameObjectLists = ZELKO_NEW(ActiveGameObjectLists, kMemBaseObject)();
}

void GameObject::CleanupClass()
{
    ZELKO_DELETE(s_ActiveGameObjectLists, kMemBaseObject);
}

// A cached active state of -1 means not computed yet; IsActive replaces it with 0 or 1. The list
// node knows its owner from here on but joins a list only in UpdateActiveList.
GameObject::GameObject(MemLabelId label, ObjectCreationMode mode)
    : EditorExtension(label, mode),
      m_Component(label),
      m_CullSceneMask(kDefaultCullSceneMask),
      m_Layer(0),
      m_Tag(0),
      m_IsActive(false),
      m_IsActiveCached(-1),
      m_ActivationState(kGameObjectIdle),
      m_SupportedMessages(0),
      m_Name(label),
      m_ActiveGONode(this)
{
}

GameObject::~GameObject()
{
    // Unlinks the node so that neither active list keeps pointing into freed memory.
    m_ActiveGONode.RemoveFromList();
}

void GameObject::SetName(const char* name)
{
    m_Name.assign(name != nullptr ? name : "");
}

// Components carry the same flags as their game object: this pushes a change to those present, and
// FinishAddComponent hands the flags to later ones.
void GameObject::SetHideFlags(uint32_t flags)
{
    Object::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr)
            m_Component[i].component->SetHideFlags(flags);
}

void GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
    m_CullSceneMask = kDefaultCullSceneMask;
}

void GameObject::OnAfterLoad(AwakeFromLoadMode mode)
{
    // The stored m_IsActive may differ from the one the cache was computed from, so the cache is
    // dropped before UpdateActiveList asks IsActive.
    if (mode == kDidLoadFromDisk)
        m_IsActiveCached = -1;
    UpdateMessageMask();
    UpdateActiveList();
}

// ---- Component list ----

void GameObject::AddComponent(Zelko::Component& component)
{
    // The entry must be in the list before FinishAddComponent runs, because the message mask is
    // gathered from the list.
    m_Component.push_back(ComponentPair::FromComponent(&component));
    FinishAddComponent(component);
}

void GameObject::InsertComponentFirst(Zelko::Component& component)
{
    m_Component.insert(m_Component.begin(), ComponentPair::FromComponent(&component));
    FinishAddComponent(component);
}

// Makes only the two links, list entry and owner. Hide flags, message mask and awakening are not
// touched, unlike in AddComponent.
void GameObject::AttachComponent(Zelko::Component& component)
{
    m_Component.push_back(ComponentPair::FromComponent(&component));
    component.SetGameObjectInternal(this);
}

// Awakening comes last, so the component already sees its owner, its hide flags and an up-to-date
// message mask. The awake mode tells it whether the game object is active.
void GameObject::FinishAddComponent(Zelko::Component& component)
{
    component.SetGameObjectInternal(this);
    component.SetHideFlags(GetHideFlags());
    UpdateMessageMask();
    component.OnAfterLoad(IsActive() ? kActivateAwakeFromLoad : kDefaultAwakeFromLoad);
}

// Detaches the component without destroying it; the caller decides its fate, as MergeTransformInto
// does by deleting it. Later entries move down by one, so indices held by a caller must be
// adjusted.
void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || index >= GetComponentCount())
    {
        LogObjectError("Component index out of range.", GetInstanceID());
        return;
    }
    Zelko::Component* component = m_Component[index].component;
    m_Component.erase(m_Component.begin() + index);
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    // Sent after the erase, so the removed component does not receive the news of its own removal
    // through this list.
    MessageData data = MessageData::FromObject(component, Zelko::Component::GetTypeStatic());
    InstanceID self = GetInstanceID();
    SendMessage(kDidRemoveComponent, data);
    // A receiver may have destroyed this object. The lookup uses the ID saved before the message
    // and compares addresses, so no member is read before the object is known to exist.
    if (Object::FindObjectInMemory(self) == this)
        UpdateMessageMask();
}

// Matches derived classes too, by the same range test as IsTransformType, and returns the first
// match in list order.
Zelko::Component* GameObject::FindComponentOfType(const RTTI& type) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].typeIndex - type.typeIndex < type.subtreeCount)
            return m_Component[i].component;
    return nullptr;
}

Zelko::Component* GameObject::FindComponentWithExactType(const RTTI& type) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].typeIndex == type.typeIndex)
            return m_Component[i].component;
    return nullptr;
}

int GameObject::GetComponentIndex(const Zelko::Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component == component)
            return int(i);
    return -1;
}

Zelko::Component* GameObject::GetComponentAtIndex(int index) const
{
    if (index < 0 || index >= GetComponentCount())
    {
        LogObjectError("Component index out of range.", GetInstanceID());
        return nullptr;
    }
    return m_Component[index].component;
}

// EnsureSingleTransform moves the transform to index 0, where this search ends at its first step;
// the loop still covers lists not yet put in order.
Transform* GameObject::FindFirstTransform() const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (IsTransformType(m_Component[i].typeIndex))
            return static_cast<Transform*>(m_Component[i].component);
    return nullptr;
}

Transform* GameObject::GetTransformPtr() const
{
    return FindFirstTransform();
}

// The other entries keep their relative order: moving index 2 of [A, B, C] gives [C, A, B]. Index
// 0 and indices outside the list change nothing.
void GameObject::MoveComponentToIndexZero(int index)
{
    if (index <= 0 || index >= GetComponentCount())
        return;
    ComponentPair pair = m_Component[index];
    m_Component.erase(m_Component.begin() + index);
    m_Component.insert(m_Component.begin(), pair);
}

namespace
{
// Moves the hierarchy links of one transform to another: the scene, the place under the parent
// and the children. The pose arrives with the transform system.
void CopyTransformState(Transform& from, Transform& to)
{
    ZelkoScene* fromScene = from.GetScene();
    ZelkoScene* toScene = to.GetScene();
    const TransformHooks& hooks = GetTransformHooks();
    // The replacement joins the scene of the old transform as a root first; if the old one has a
    // parent, the step below then settles its place under it.
    if (fromScene != nullptr && fromScene != toScene)
    {
        hooks.removeRootTransform(to);
        hooks.addRootTransform(*fromScene, to);
    }
    if (from.GetParent() != nullptr)
    {
        // A replacement that already has a parent keeps it, and the old transform is merely
        // detached. Otherwise it takes over the old one's place under its parent.
        if (to.GetParent() == nullptr)
            from.ReplaceInParent(to);
        else
            from.SetParent(nullptr);
    }
    from.MoveChildrenTo(to);
}

// The systems told about transform replacements that marked the node of a transform about to give
// way; they follow the node to the transform that takes its place.
uint32_t ReplacementInterest(Transform& leaving)
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr();
    // Zero stands for nobody interested, and NotifyTransformReplaced then does nothing.
    if (dispatch == nullptr || leaving.GetHierarchyNoSync() == nullptr)
        return 0;
    return dispatch->GetInterestIn(leaving.GetTransformAccess(), kHierarchyChangeTransformReplaced);
}

// Tells the replacement systems that marked the old transform's node, once that transform is
// gone, that `replacement` now holds the node; the systems keep their marks on it.
void NotifyTransformReplaced(Transform& replacement, uint32_t interest)
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr();
    if (dispatch == nullptr || interest == 0)
        return;
    const TransformAccess access = replacement.GetTransformAccess();
    // The marks are added to those the node already has, so systems interested in the surviving
    // transform for other reasons stay registered.
    access.hierarchy->hierarchyInterest[access.index] |= interest;
    dispatch->NotifyNode(access, kHierarchyChangeTransformReplaced);
}
}

// The order matters: the interest is read while the old transform still has its node, the links
// move before it is deleted, and the systems are told only after it is gone. The reference stays
// usable after RemoveComponentAtIndex, which only detaches.
void GameObject::MergeTransformInto(int index, Transform& to)
{
    Transform& from = *static_cast<Transform*>(m_Component[index].component);
    const uint32_t interest = ReplacementInterest(from);
    CopyTransformState(from, to);
    RemoveComponentAtIndex(index);
    DeleteObject(&from);
    NotifyTransformReplaced(to, interest);
}

// Returns true only if exactly one transform was found. Two that were merged into one still give
// false, which lets CheckConsistency report the merge.
bool GameObject::EnsureSingleTransform()
{
    int keptIndex = -1;
    int transformCount = 0;
    bool mergedDifferentClasses = false;
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (!IsTransformType(m_Component[i].typeIndex))
            continue;
        ++transformCount;
        if (keptIndex == -1)
        {
            keptIndex = i;
            continue;
        }
        // A persistent object with a second transform is left as it is, without merging or
        // reordering.
        if (IsPersistent())
            return false;
        Transform* kept = static_cast<Transform*>(m_Component[keptIndex].component);
        Transform* extra = static_cast<Transform*>(m_Component[i].component);
        // The earlier transform wins when the classes are equal, and also for any further
        // transform once two different classes have been merged.
        if (extra->GetType() == kept->GetType() || mergedDifferentClasses)
        {
            MergeTransformInto(i, *kept);
            // The erase moved the next entry into position i, so stepping back keeps the loop from
            // skipping it.
            --i;
            continue;
        }
        mergedDifferentClasses = true;
        if (kept->GetType()->persistentTypeID == 224)
        {
            MergeTransformInto(i, *kept);
            --i;
        }
        else
        {
            // Here the later transform survives. With the kept one at 1 and the extra at 3,
            // erasing index 1 moves the extra to 2; both i and keptIndex become 2, and the loop
            // continues at 3 with the next unseen entry.
            MergeTransformInto(keptIndex, *extra);
            --i;
            keptIndex = i;
        }
    }
    if (keptIndex != -1)
    {
        MoveComponentToIndexZero(keptIndex);
        return transformCount == 1;
    }
    // No transform was found. The hook puts one at the front of the list if a hook is installed;
    // the result is false either way.
    LogObjectError("Transform component could not be found on game object. Adding one!", GetInstanceID());
    if (GetGameObjectHooks().addTransformFirst != nullptr)
        GetGameObjectHooks().addTransformFirst(*this, Transform::GetTypeStatic());
    return false;
}

void GameObject::ReplaceTransform(Transform& replacement)
{
    Transform* old = FindFirstTransform();
    if (old == nullptr)
    {
        InsertComponentFirst(replacement);
        return;
    }
    const uint32_t interest = ReplacementInterest(*old);
    CopyTransformState(*old, replacement);
    int index = GetComponentIndex(old);
    // The entry is overwritten in place, so the transform keeps its index and no
    // kDidRemoveComponent message goes out. FinishAddComponent then links and awakens the
    // replacement before the old transform is deleted.
    m_Component[index].Set(&replacement);
    old->SetGameObjectInternal(nullptr);
    FinishAddComponent(replacement);
    DeleteObject(old);
    NotifyTransformReplaced(replacement, interest);
}

// ---- Activation ----

bool GameObject::IsActive() const
{
    // The cache holds until something sets it back to -1, so code that changes m_IsActive or the
    // parent has to invalidate or recompute it.
    if (m_IsActiveCached == 0 || m_IsActiveCached == 1)
        return m_IsActiveCached != 0;
    // A persistent object is never active, whatever its own flag says.
    bool active = m_IsActive && !IsPersistent();
    m_IsActiveCached = active ? 1 : 0;
    Transform* transform = FindFirstTransform();
    // The object's own flag is on, so the parent decides, and its answer recurses up to the root.
    // A child with its flag on under an inactive parent therefore caches 0.
    if (transform != nullptr && transform->GetParent() != nullptr && transform->GetParent()->GetGameObjectPtr() != nullptr && active)
        m_IsActiveCached = transform->GetParent()->GetGameObject().IsActive() ? 1 : 0;
    return m_IsActiveCached != 0;
}

void GameObject::SetSelfActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(0);
}

void GameObject::Activate()
{
    if (IsActive())
        return;
    if (m_ActivationState == kBeingDestroyed)
    {
        LogObjectError("GameObjects can not be made active when they are being destroyed.", GetInstanceID());
        return;
    }
    SetSelfActiveAndChangeState(true, 0);
}

void GameObject::Deactivate(int mode)
{
    // When a parent already keeps the object inactive, only its own flag changes. No component
    // needs a callback, but the object will stay off when the parent comes back.
    if (!IsActive())
    {
        m_IsActive = false;
        return;
    }
    SetSelfActiveAndChangeState(false, mode);
}

void GameObject::SetSelfActiveAndChangeState(bool active, int mode)
{
    // A refused re-entry leaves the flag as it was: the running pass decides the state.
    if (m_ActivationState & 0xF)
    {
        LogObjectError("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    m_IsActive = active;
    ChangeActiveState(mode);
}

// Awakening waits until the walk is over, so a component that looks at its parent or children
// while awakening finds their new state instead of a half-changed tree.
void GameObject::ChangeActiveState(int mode)
{
    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    ActivateAwakeRecursively(mode, queue);
    queue.AwakeAll(kActivateAwakeFromLoad);
}

void GameObject::ActivateAwakeRecursively(int mode, LoadedObjectAwakeQueue& queue)
{
    // A game object in the middle of its own pass is refused here too, which stops a callback from
    // starting a second walk through it.
    if (m_ActivationState & 0xF)
    {
        LogObjectError("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    int8_t old = m_IsActiveCached;
    // The cache is dropped and recomputed before the children are visited, because each child's
    // IsActive reads its parent's.
    m_IsActiveCached = -1;
    bool active = IsActive();
    // An old value of -1 counts as a change. Going from 1 to 0 is one as well, while 0 to 0 leaves
    // the components alone, as for a child switched off by its own flag when its parent is
    // activated.
    bool changed = old == -1 || (old != 0) != active;
    m_ActivationState = active ? kActivatingChildren : kDeactivatingChildren;

    if (Transform* transform = FindFirstTransform())
    {
        // Children are visited even if this object did not change, and they finish before its own
        // components are handled.
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
        {
            GameObject* child = transform->GetChild(i).GetGameObjectPtr();
            if (child != nullptr)
                child->ActivateAwakeRecursively(mode, queue);
        }
    }

    if (changed)
    {
        m_ActivationState = active ? kActivatingComponents : kDeactivatingComponents;
        InstanceID self = GetInstanceID();
        for (int i = 0; i < GetComponentCount(); ++i)
        {
            Zelko::Component* component = m_Component[i].component;
            if (component == nullptr)
                continue;
            if (active)
            {
                component->SetGameObjectInternal(this);
                queue.Add(*component);
            }
            else
            {
                // Deactivation calls the component at once instead of queueing it. The callback
                // may destroy this game object, and the walk then leaves without writing to any
                // member.
                component->OnDeactivate(mode);
                if (Object::FindObjectInMemory(self) != this)
                    return;
            }
        }
        if (active)
            UpdateActiveList();
        else
            m_ActiveGONode.RemoveFromList();
    }
    m_ActivationState = kGameObjectIdle;
}

// A cache of -1 means no state has been worked out yet, so there is nothing to update and the next
// IsActive call computes it.
void GameObject::RefreshActiveState()
{
    if (m_IsActiveCached != -1)
        ChangeActiveState(0);
}

void GameObject::WillDestroy()
{
    // Set before the components are told, so that a callback trying to activate the object is
    // refused and UpdateMessageMask yields an empty mask.
    m_ActivationState = kBeingDestroyed;
    for (int i = 0; i < GetComponentCount(); ++i)
        if (m_Component[i].component != nullptr)
            m_Component[i].component->WillDestroyComponent();
}

void GameObject::UpdateActiveList()
{
    // Unlinking first keeps the node in one list at most and lets the same call move it after a
    // tag change. Tagged objects go to taggedNodes, those with tag 0 to activeNodes.
    m_ActiveGONode.RemoveFromList();
    if (!IsActive() || s_ActiveGameObjectLists == nullptr)
        return;
    if (m_Tag != 0)
        s_ActiveGameObjectLists->taggedNodes.PushFront(m_ActiveGONode);
    else
        s_ActiveGameObjectLists->activeNodes.PushFront(m_ActiveGONode);
}

// ---- Messages ----

void GameObject::SendMessage(const MessageDefinition& message, MessageData& data)
{
    // A call at a forbidden time only draws a warning; the message is still delivered.
    if (GetDisallowedCallFlags() & kDisallowSendMessage)
        WarningStringObject("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate", GetInstanceID());
    MessageDispatchTable& table = GetMessageDispatchTable();
    InstanceID self = GetInstanceID();
    // The count is read again on each step, because a handler may add or remove components while
    // the message is under way.
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        const ComponentPair& pair = m_Component[i];
        if (!table.HasHandler(pair.typeIndex, message))
            continue;
        table.Dispatch(pair.component, pair.typeIndex, message, data);
        // A receiver may have destroyed this game object: never touch it again then.
        if (self == 0 || Object::FindObjectInMemory(self) != this)
            return;
    }
}

bool GameObject::CanReceiveMessage(const MessageDefinition& message) const
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (table.CanRowReceive(m_Component[i].component, m_Component[i].typeIndex, message))
            return true;
    return false;
}

// The mask is the bitwise OR of what the components handle: 1 and 4 give 5. Components hear about
// it only when the combined value changes, so adding a second one with the same messages causes no
// calls.
void GameObject::UpdateMessageMask()
{
    uint32_t old = m_SupportedMessages;
    m_SupportedMessages = 0;
    // During destruction the mask stays 0 and the components are not notified.
    if (m_ActivationState == kBeingDestroyed)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr)
            m_SupportedMessages |= m_Component[i].component->GetHandledMessageMask();
    if (m_SupportedMessages == old)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr)
            m_Component[i].component->OnSupportedMessagesChanged(m_SupportedMessages);
}

void GameObject::SetLayer(uint32_t layer)
{
    m_Layer = layer;
    // Colliders keep the layer in their filter data; they read it again on this message.
    MessageData data;
    SendMessage(kLayersChanged, data);
}

void GameObject::SetTag(uint16_t tag)
{
    // The tag must be stored before UpdateActiveList, which picks the list by it.
    m_Tag = tag;
    UpdateActiveList();
    MessageData data;
    SendMessage(kLayersChanged, data);
}

int32_t GameObject::GetSceneHandle() const
{
    Transform* transform = FindFirstTransform();
    ZelkoScene* scene = transform != nullptr ? transform->GetScene() : nullptr;
    const TransformHooks& hooks = GetTransformHooks();
    // An object without a transform or scene is counted to the active scene; -1 means there is
    // none either.
    if (scene == nullptr && hooks.getActiveScene != nullptr)
        scene = hooks.getActiveScene();
    return scene != nullptr ? hooks.getSceneHandle(*scene) : -1;
}

void GameObject::CopyStateForClone(const GameObject& source)
{
    m_Layer = source.m_Layer;
    m_Tag = source.m_Tag;
    m_IsActive = source.m_IsActive;
    m_Name = source.m_Name;
    // The effective state depends on where the clone sits in its own hierarchy, so it is worked
    // out afresh.
    m_IsActiveCached = -1;
}

// ---- Consistency ----

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    InstanceID self = GetInstanceID();
    // Of entries with the same component the first stays: [A, B, A] becomes [A, B]. Empty entries
    // share ID 0 and collapse into one in the same way.
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        InstanceID a = m_Component[i].component != nullptr ? m_Component[i].component->GetInstanceID() : 0;
        for (int j = i + 1; j < GetComponentCount(); ++j)
        {
            InstanceID b = m_Component[j].component != nullptr ? m_Component[j].component->GetInstanceID() : 0;
            if (a != b)
                continue;
            const RTTI* type = GetTypeByRuntimeTypeIndex(m_Component[i].typeIndex);
            LogObjectError(Format("Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                                  GetClassName(), GetName(), type != nullptr ? type->className : "").c_str(), self);
            m_Component.erase(m_Component.begin() + j);
            --j;
        }
    }
    // Has to run before the owner check below, which uses each component without a null test.
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        InstanceID id = m_Component[i].component != nullptr ? m_Component[i].component->GetInstanceID() : 0;
        if (!CanResolveInstanceID(id))
        {
            LogObjectError("Component could not be loaded when loading game object. Cleaning up!", self);
            m_Component.erase(m_Component.begin() + i);
            --i;
        }
    }
    // The cached type indices are taken again from the live components, since the transform search
    // and count below go by them.
    for (int i = 0; i < GetComponentCount(); ++i)
        m_Component[i].Set(m_Component[i].component);
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        Zelko::Component* component = m_Component[i].component;
        if (component->GetGameObjectPtr() == this)
            continue;
        // A component without an owner is adopted. One that names another game object as its owner
        // is dropped from this list, and its owner link is left alone.
        if (component->GetGameObjectPtr() == nullptr)
        {
            component->SetGameObjectInternal(this);
            LogObjectError(Format("Component (%s) has a broken GameObject reference. Fixing!", component->GetClassName()).c_str(), self);
            continue;
        }
        LogObjectError(Format("Failed to load component (%s)! Removing it!", component->GetClassName()).c_str(), self);
        component->SetHideFlags(61);
        m_Component.erase(m_Component.begin() + i);
        --i;
    }
    // Counted before EnsureSingleTransform merges anything. The count also tells several
    // transforms from none, a case that has already been logged there.
    int transforms = 0;
    for (int i = 0; i < GetComponentCount(); ++i)
        transforms += IsTransformType(m_Component[i].typeIndex) ? 1 : 0;
    if (!EnsureSingleTransform() && transforms > 1)
        LogObjectError(IsPersistent() ? "Prefab has multiple Transform components! Removing them automatically would not be safe."
                                      : "GameObject has multiple Transform components! Merged into single one.", self);
}

// ---- Serialized form ----

namespace
{
// Reading a reference keeps the object only when it is of the referenced class.
template<class T>
T* ResolveReference(InstanceID id, uint32_t transferFlags)
{
    Object* object = ResolveInstanceIDForTransfer(id, (transferFlags & kTransferResolveFromMemory) != 0);
    return dynamic_pptr_cast<T>(object);
}
}

template<class TransferFunction>
void ComponentPair::Transfer(TransferFunction& transfer)
{
    PPtr<Zelko::Component> reference(component != nullptr ? component->GetInstanceID() : 0);
    transfer.Transfer(reference, "component");
    // The type index is not stored; Set derives it again from the resolved component. A reference
    // to another class yields an empty entry.
    if constexpr (TransferFunction::kIsReading)
        Set(ResolveReference<Zelko::Component>(reference.GetInstanceID(), transfer.GetFlags()));
}

template<class TransferFunction>
void GameObject::TransferComponents(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        // Version 4 and older stored (class ID, component) pairs.
        if (transfer.IsStoredVersionAtMost(4))
        {
            dynamic_array<std::pair<int32_t, PPtr<Zelko::Component> > > pairs(kMemTempAlloc);
            transfer.Transfer(pairs, "m_Component", kMetaBit0 | kMetaFollowReference);
            // If the field was absent from the data, the current list stays untouched.
            if (!transfer.DidReadLastField())
                return;
            m_Component.clear();
            // The stored class ID is ignored, as the type index comes from the component itself.
            // References that do not resolve are skipped instead of leaving empty entries.
            for (size_t i = 0; i < pairs.size(); ++i)
                if (Zelko::Component* c = ResolveReference<Zelko::Component>(pairs[i].second.GetInstanceID(), transfer.GetFlags()))
                    m_Component.push_back(ComponentPair::FromComponent(c));
            return;
        }
    }
    if constexpr (TransferFunction::kIsReading)
    {
        // Reading goes into a temporary list, so a field missing from a safe read does not wipe
        // the components already there.
        Container components(kMemTempAlloc);
        transfer.Transfer(components, "m_Component", kMetaBit0 | kMetaFollowReference);
        if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
            if (!transfer.DidReadLastField())
                return;
        m_Component.assign(components.begin(), components.end());
    }
    else
        transfer.Transfer(m_Component, "m_Component", kMetaBit0 | kMetaFollowReference);
}

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    // This flag leaves out the component list here and the owner in Component::Transfer, so both
    // directions of the link are skipped together.
    if (!(transfer.GetFlags() & kTransferSkipHierarchy))
        TransferComponents(transfer);
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
    // Persistent objects stored with version 3 or older load with their own flag on, whatever
    // value was read.
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        if (transfer.IsStoredVersionAtMost(3) && IsPersistent())
            m_IsActive = true;
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(GameObject)

namespace Zelko
{
template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.GetFlags() & kTransferSkipHierarchy)
        return;
    PPtr<GameObject> owner(GetGameObjectInstanceID());
    transfer.Transfer(owner, "m_GameObject", kMetaBit0 | kMetaFollowReference);
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        if (!transfer.DidReadLastField())
            return;
    // Only the component's side of the link is set here. The CheckConsistency methods of both
    // classes later compare it with the owner's list.
    if constexpr (TransferFunction::kIsReading)
        m_GameObject = ResolveReference<GameObject>(owner.GetInstanceID(), transfer.GetFlags());
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Component)
}

void GameObject::RegisterClass()
{
    // The callbacks tie the shared active lists to the class: initialize creates them and cleanup
    // deletes them.
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &GameObject::InitializeClass;
    callbacks.cleanup = &GameObject::CleanupClass;
    RegisterObjectClassOf<GameObject>("GameObject", "", "Core", 1, kClassFlagNone, callbacks);
}

// ---- Component ----

namespace Zelko
{
void Component::CheckConsistency()
{
    Super::CheckConsistency();
    // Covers the opposite case to GameObject::CheckConsistency: the component names an owner whose
    // list lacks it. It is appended and finished like a newly added one, which includes awakening
    // it.
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) != -1)
        return;
    ErrorStringObject(Format("CheckConsistency: GameObject does not reference component %s. Fixing.", GetClassName()).c_str(),
                      m_GameObject->GetInstanceID());
    m_GameObject->GetComponentContainer().push_back(ComponentPair::FromComponent(this));
    m_GameObject->FinishAddComponent(*this);
}

// A component has no name of its own: it shows its game object's, or its class name while it has
// no owner. SetName likewise renames the whole game object.
const char* Component::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : GetClassName();
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

void Component::SetEnabled(bool)
{
    WarningStringObject(Format("Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on this class.", GetClassName()).c_str(),
                        GetInstanceID());
}

// An ID of 0 stands for no owner, and Transfer writes it as an empty reference.
InstanceID Component::GetGameObjectInstanceID() const
{
    return m_GameObject != nullptr ? m_GameObject->GetInstanceID() : 0;
}

bool Component::IsActive() const
{
    return m_GameObject != nullptr && m_GameObject->IsActive();
}

// Delivery goes through the owner, so the other components receive the message too. Without an
// owner it is dropped silently.
void Component::SendMessage(const MessageDefinition& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessage(message, data);
}

void Component::RegisterClass()
{
    RegisterObjectClassOf<Component>("Component", "Zelko", "Core", 2, kClassFlagNone);
}
}
