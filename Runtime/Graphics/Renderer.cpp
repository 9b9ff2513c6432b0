/*
 * Keeps a renderer component's state in step with its node in the renderer scene and turns that
 * state into render nodes for drawing. Load, enable, permission and activation changes meet in
 * UpdateSceneRegistration, which calls AddToScene or RemoveFromScene; m_SceneHandle is -1 while
 * there is no node, and setters write to the node only when there is one. A per-game-object count,
 * the parent-change system and the probe anchor counts are shared state that the add and remove
 * paths must change in pairs. Matrices and bounds are pulled up to date when asked for, and
 * FillRenderNodeFields gathers flags, property sheets, probes and material data into a node.
 * Transfer stores the fields, after which OnAfterLoad rebuilds what is derived from them.
 */
#include "Runtime/Graphics/Renderer.h"
#include <algorithm>
#include <atomic>
#include <unordered_map>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Camera/ReflectionProbeAnchorManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GameCode/SortingGroupsManager.h"
#include "Runtime/Graphics/Mesh/LODGroup.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/Graphics/TextureStreamingManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Camera/RenderNodeMaterialFill.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformWorldSpace.h"

RTTI Renderer::s_TypeRecord;

// Both messages go to the game object's scripts from BecameVisible and BecameInvisible, which also
// raise the matching object event.
MessageDefinition kBecameVisible("OnBecameVisible", kMessageSendToScripts);
MessageDefinition kBecameInvisible("OnBecameInvisible", kMessageSendToScripts);

namespace
{
// Game object instance ID -> its renderers in the scene.
std::unordered_map<InstanceID, int>& GetRenderersPerGameObject()
{
    // Entries exist only while their count is above zero: AddToScene makes them, RemoveFromScene
    // erases them at zero. CleanupClass swaps the storage away but leaves a usable empty map.
    static std::unordered_map<InstanceID, int> counts;
    return counts;
}

// -1 means that no system is registered. InitializeClass registers only in that state, and the add
// and remove paths skip the interest calls while it holds.
TransformHierarchyChangeSystemHandle s_ParentHierarchySystem = -1;
// Held as an instance ID and not as a pointer, so that a destroyed identity object is noticed by
// the lookup and made anew.
InstanceID s_IdentityTransformObject = 0;
constexpr uint32_t kIdentityTransformHideFlags = 125;
// Up to this many sheet pointers fit the stack array in FillRenderNodeFields; a renderer with 250
// material slots takes its array from the temporary allocator instead.
constexpr int kPerMaterialSheetsOnStack = 249;

// Every renderer component of the game object.
template<class Function>
void ForEachRenderer(GameObject& gameObject, Function&& function)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Zelko::Component* component = gameObject.GetComponentAtIndex(i);
        if (component != nullptr && component->Is<Renderer>())
            function(static_cast<Renderer&>(*component));
    }
}

// A transform that moved in the hierarchy may have left its sorting group: its renderers ask
// the sorting-group manager again.
void OnParentHierarchyChanged(const TransformAccess* accesses, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        // The hierarchy's transform table is indexed by the access. An entry without a transform,
        // or a transform without a game object, has no renderers to tell and is passed over.
        Transform* transform = accesses[i].hierarchy->transforms[accesses[i].index];
        if (transform == nullptr || transform->GetGameObjectPtr() == nullptr)
            continue;
        ForEachRenderer(*transform->GetGameObjectPtr(), [](Renderer& renderer) { SortingGroupsManager::ClearRendererGroup(renderer); });
    }
}

void OnLayersChanged(Object* receiver, int32_t, MessageData*)
{
    // The cast holds because InitializeClass registers this handler for the Renderer type.
    Renderer& renderer = static_cast<Renderer&>(*receiver);
    // The node has its own copy of the layer, so a change must be written through. The handle
    // indexes the node array and must not be used while it is -1.
    if (renderer.IsInScene())
        GetRendererScene().GetNodes()[renderer.GetSceneHandle()].layer = renderer.GetLayer();
}

void OnCullSceneChanged(Object* receiver, int32_t, MessageData*)
{
    Renderer& renderer = static_cast<Renderer&>(*receiver);
    if (renderer.IsInScene())
        GetRendererScene().GetNodes()[renderer.GetSceneHandle()].sceneCullingMask = renderer.GetGameObject().GetCullSceneMask();
}

// Walks the whole subtree depth first, since children carry renderers with nodes of their own.
// Only renderers in the renderer scene whose transform already belongs to a scene get the mask
// written; for the others just the walk goes on.
void CopyCullSceneIntoSubtree(GameObject& gameObject)
{
    ForEachRenderer(gameObject, [&gameObject](Renderer& renderer) {
        Transform* transform = gameObject.GetTransformPtr();
        if (renderer.IsInScene() && transform != nullptr && transform->GetScene() != nullptr)
            GetRendererScene().GetNodes()[renderer.GetSceneHandle()].sceneCullingMask = gameObject.GetCullSceneMask();
    });
    if (Transform* transform = gameObject.GetTransformPtr())
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                CopyCullSceneIntoSubtree(*child);
}

void OnRootAddedToScene(GameObject* root)
{
    // The test asks for the scene without creating it: with no renderer scene there are no nodes
    // to update.
    if (root != nullptr && GetRendererSceneIfCreated() != nullptr)
        CopyCullSceneIntoSubtree(*root);
}
}

// ---- Class set-up ----

RendererClassHooks& GetRendererClassHooks()
{
    // A function-local static is constructed at the first call, so a layer that installs its hooks
    // before main finds the record ready whatever the order of static initialisation.
    static RendererClassHooks hooks;
    return hooks;
}

void Renderer::InitializeClass()
{
    MessageDispatchTable& messages = GetMessageDispatchTable();
    messages.AddHandler(*GetTypeStatic(), kLayersChanged, &OnLayersChanged, kLayersChanged.parameterType);
    messages.AddHandler(*GetTypeStatic(), kCullSceneChanged, &OnCullSceneChanged, kCullSceneChanged.parameterType);
    if (void (*registerBindings)() = GetRendererClassHooks().registerAnimationBindings)
        registerBindings();
    GetGlobalCallbacks().rootAddedToScene.Register(&OnRootAddedToScene);
    // Needs the dispatch to exist already. The check for -1 keeps a repeated initialisation from
    // registering the system twice and losing the first handle.
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr(); dispatch != nullptr && s_ParentHierarchySystem == -1)
        s_ParentHierarchySystem = dispatch->RegisterSystem("Renderer::kSystemParentHierarchy", kHierarchyChangeParent, &OnParentHierarchyChanged);
}

void Renderer::PostInitializeClass()
{
    // The identity transform is made on first use (GetIdentityTransform), so a run without
    // statically batched renderers holds no hidden object for it.
}

void Renderer::CleanupClass()
{
    // The lookup by ID yields null when the identity object was never made or is already gone, and
    // then nothing is destroyed.
    if (Object* identity = Object::FindObjectInMemory(s_IdentityTransformObject))
        DestroyObjectImmediately(identity);
    s_IdentityTransformObject = 0;
    if (void (*cleanupBindings)() = GetRendererClassHooks().cleanupAnimationBindings)
        cleanupBindings();
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr())
        dispatch->UnregisterSystem(s_ParentHierarchySystem);
    // Back to -1 only after the handle was used to unregister, so that a later InitializeClass
    // registers afresh.
    s_ParentHierarchySystem = -1;
    GetGlobalCallbacks().rootAddedToScene.Unregister(&OnRootAddedToScene);
    // The maps' storage goes now, while the memory manager that gave it still runs.
    std::unordered_map<InstanceID, int>().swap(GetRenderersPerGameObject());
    if (ReflectionProbeAnchorManager* anchors = GetReflectionProbeAnchorManagerPtr())
        anchors->Clear();
}

int32_t Renderer::GetParentHierarchySystem()
{
    return s_ParentHierarchySystem;
}

int Renderer::GetRenderersInSceneCount(InstanceID gameObject)
{
    const auto& counts = GetRenderersPerGameObject();
    auto found = counts.find(gameObject);
    // A missing entry means zero, because counts that fall to zero are erased.
    return found != counts.end() ? found->second : 0;
}

Transform* Renderer::GetIdentityTransform()
{
    // Reuses the object while its ID still finds a game object; otherwise a new one is made below
    // and its ID remembered. The result can be null when creation fails, so callers have to check
    // it.
    if (Object* existing = Object::FindObjectInMemory(s_IdentityTransformObject); existing != nullptr && existing->Is<GameObject>())
        return static_cast<GameObject*>(existing)->GetTransformPtr();
    GameObject* gameObject = CreateGameObject("InternalIdentityTransform", true, "Transform", nullptr);
    if (gameObject == nullptr)
        return nullptr;
    gameObject->SetHideFlags(kIdentityTransformHideFlags);
    if (Transform* transform = gameObject->GetTransformPtr())
        transform->SetHideFlags(kIdentityTransformHideFlags);
    s_IdentityTransformObject = gameObject->GetInstanceID();
    return gameObject->GetTransformPtr();
}

// ---- Construction ----

Renderer::Renderer(RendererType type, MemLabelId label, ObjectCreationMode mode)
    : Zelko::Component(label, mode), BaseRenderer(type), m_Materials(label), m_PerMaterialCustomProperties(label)
{
    // These three fields start at 1 instead of 0. The widths must match those given in Transfer,
    // or the stored value and the bits in memory would disagree.
    SetFlagBits(kMotionVectorsShift, 2, 1);
    SetFlagBits(kReflectionProbeUsageShift, 2, 1);
    SetFlagBits(kLightProbeUsageShift, 3, 1);
}

Renderer::~Renderer()
{
    ReleaseCustomProperties();
}

Transform* Renderer::GetTransform() const
{
    return m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    // The static batch range may not cover more submeshes than there are material slots: a count
    // of 5 with 3 materials becomes 3.
    m_SubMeshCount = std::min<uint16_t>(m_SubMeshCount, uint16_t(GetMaterialCount()));
}

void Renderer::ResetFromContext()
{
    // A reset leaves one slot: an empty renderer gains an empty slot, while one with several keeps
    // its first and drops the rest.
    SetMaterialCount(1);
}

// ---- Renderer scene registration ----

void Renderer::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    // Also serves a renderer that was in the scene before the read: it rebuilds the sort key,
    // which is not stored, and writes the shadow fields just read to the existing node.
    RefreshSceneRegistration();
    // A renderer in the scene moves from the anchor it was counted under (the one before the
    // read) to the one it read.
    if (IsInScene() && m_RegisteredProbeAnchor != m_ProbeAnchor.GetInstanceID())
        RegisterProbeAnchor();
    m_PreviousProbeAnchor = PPtr<Transform>();
}

void Renderer::OnDeactivate(int mode)
{
    Super::OnDeactivate(mode);
    // Without a node the renderer may still wait in the scene's list of deferred additions. It has
    // to leave that list too, or the scene would add it after its deactivation.
    if (IsInScene())
        RemoveFromScene();
    else if (RendererScene* scene = GetRendererSceneIfCreated())
        scene->RemoveFromPendingAdd(this);
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    UpdateSceneRegistration();
}

void Renderer::SetRenderingAllowed(bool allowed)
{
    m_RenderingAllowed = allowed;
    UpdateSceneRegistration();
}

void Renderer::UpdateSceneRegistration()
{
    // Enabled, allowed and attached to a game object are all required before activity counts. A
    // renderer failing one of them leaves the scene even if its game object is active.
    if (!m_Enabled || !m_RenderingAllowed || m_GameObject == nullptr)
    {
        if (IsInScene())
            RemoveFromScene();
        return;
    }
    const bool active = m_GameObject->IsActive();
    // Acts only on a difference between activity and registration, so repeated calls change
    // nothing and the per-game-object count stays exact.
    if (active && !IsInScene())
        AddToScene();
    else if (!active && IsInScene())
        RemoveFromScene();
}

void Renderer::RefreshSceneRegistration()
{
    UpdateSceneRegistration();
    UpdateSortKey();
    if (IsInScene())
        WriteShadowFieldsToNode();
}

void Renderer::AddToScene()
{
    RendererScene& scene = GetRendererScene();
    // A handle of -1 means the scene has put the addition off. Everything below needs a valid node
    // or counts the renderer, so it must wait for the completed addition to run once.
    m_SceneHandle = scene.AddRenderer(*this);
    if (m_SceneHandle == -1)
        return; // the scene completes the addition through RefreshSceneRegistration
    WriteWillRenderObjectToNode();
    WriteShadowFieldsToNode();
    UpdateLODInScene();
    GetTextureStreamingManager().AddRenderer(*this);
    // The next transform update then also sets the previous matrix: a new renderer has no motion.
    m_TransformUpdateStamp = -1;
    if (RendererTypeRegistry* registry = GetRendererTypeRegistryPtr())
        registry->SetRendererInterest(*this, true);
    // emplace leaves an existing count alone, so the increment serves both cases. With two
    // renderers on one game object the first takes the count to 1 and turns on interest in parent
    // changes, and the second takes it to 2 and does nothing more.
    auto inserted = GetRenderersPerGameObject().emplace(m_GameObject->GetInstanceID(), 0);
    if (++inserted.first->second == 1 && s_ParentHierarchySystem != -1)
        if (Transform* transform = GetTransform())
        {
            TransformAccess access = transform->GetTransformAccess();
            TransformHierarchyChangeDispatch::SetSystemInterested(*access.hierarchy, access.index, s_ParentHierarchySystem, true);
        }
    RegisterProbeAnchor();
    scene.GetNodes()[m_SceneHandle].sceneCullingMask = m_GameObject->GetCullSceneMask();
}

void Renderer::RemoveFromScene(bool notify)
{
    // Streaming and the type registry are told first, while the renderer still has its handle; the
    // visibility is also read before the handle is cleared.
    if (TextureStreamingManager* streaming = GetTextureStreamingManagerPtr())
        streaming->RemoveRenderer(*this);
    if (RendererTypeRegistry* registry = GetRendererTypeRegistryPtr())
        registry->SetRendererInterest(*this, false);
    const bool wasVisible = IsVisibleInScene();
    const int32_t handle = m_SceneHandle;
    // Cleared before the node goes and before BecameInvisible runs, so code called from there sees
    // a renderer that is out of the scene and does not index the node array.
    m_SceneHandle = -1;
    GetRendererScene().RemoveRenderer(handle);
    if (wasVisible && handle != -1)
    {
        // With notify false, as on destruction, only the visible bit is cleared, and neither
        // scripts nor event listeners are called for an object on its way out.
        if (notify)
            BecameInvisible();
        else
            m_RendererFlags &= ~kVisibleBit;
    }
    const InstanceID owner = m_GameObject != nullptr ? m_GameObject->GetInstanceID() : 0;
    auto& counts = GetRenderersPerGameObject();
    auto found = counts.find(owner);
    // The counterpart of the increment in AddToScene: going from 2 to 1 keeps the interest in
    // parent changes, and going from 1 to 0 erases the entry and turns it off.
    if (found != counts.end() && --found->second <= 0)
    {
        counts.erase(found);
        if (s_ParentHierarchySystem != -1)
            if (Transform* transform = GetTransform())
            {
                TransformAccess access = transform->GetTransformAccess();
                TransformHierarchyChangeDispatch::SetSystemInterested(*access.hierarchy, access.index, s_ParentHierarchySystem, false);
            }
    }
    UnregisterProbeAnchor();
}

void Renderer::WriteShadowFieldsToNode()
{
    // Requires a valid handle. AddToScene calls this only after its check for -1, and the other
    // callers test IsInScene first.
    SceneNode& node = GetRendererScene().GetNodes()[m_SceneHandle];
    node.SetCastShadows(GetCastShadows());
    node.dynamicOccludee = GetDynamicOccludee() ? 1 : 0;
}

void Renderer::WriteWillRenderObjectToNode()
{
    // Culling gathers the renderers whose game object has a script that handles the message.
    SceneNode& node = GetRendererScene().GetNodes()[m_SceneHandle];
    // The message ID selects bit id % 32 of the supported-message mask, so ID 35 would test bit 3.
    // A negative ID or a missing game object counts as not handling the message.
    const int32_t id = kWillRenderObjectMessage.id;
    const bool handles = id >= 0 && GetGameObjectPtr() != nullptr && (GetGameObject().GetSupportedMessages() & (1u << (uint32_t(id) % 32))) != 0;
    node.flags = handles ? node.flags | SceneNode::kHandlesWillRenderObject : node.flags & ~SceneNode::kHandlesWillRenderObject;
}

void Renderer::OnSupportedMessagesChanged(uint32_t)
{
    // The mask passed in is not used: the node flag is worked out again from the game object's own
    // mask. Outside the scene nothing is written, as AddToScene does it later.
    if (IsInScene())
        WriteWillRenderObjectToNode();
}

void Renderer::UpdateLODInScene()
{
    if (!IsInScene())
        return;
    SceneNode& node = GetRendererScene().GetNodes()[m_SceneHandle];
    const uint32_t index = m_LODGroup != nullptr ? m_LODGroup->GetLODGroupIndex() : 0;
    // The group index shares the flags word with other node flags, so only its own bits are
    // cleared and replaced. Index 0 together with LOD mask 0 stands for a renderer without a
    // group.
    node.flags = (node.flags & ~SceneNode::kLODGroupIndexMask) | (index & SceneNode::kLODGroupIndexMask);
    node.lodMask = m_LODGroup != nullptr ? m_LODGroup->GetRendererLODMask(*this) : 0;
    node.lodCollection = 0;
}

void Renderer::SetLODGroup(LODGroup* group)
{
    m_LODGroup = group;
    UpdateLODInScene();
}

void Renderer::CleanupBeforeDestroy()
{
    // The group caches this renderer, so it has to drop that entry before the memory goes.
    if (m_LODGroup != nullptr)
        m_LODGroup->RemoveCachedRenderer(*this);
    // Every destruction path passes here on the main thread before the memory goes: neither the
    // node nor a deferred addition may keep this renderer's address.
    if (RendererScene* scene = GetRendererSceneIfCreated())
    {
        if (IsInScene())
            RemoveFromScene(false);
        scene->RemoveFromPendingAdd(this);
        // A removal queued while the scene is walked leaves the node in place until the pending
        // lists are applied; the walk must not reach the freed renderer through it.
        scene->ForgetRemovedRenderer(this);
    }
    Super::CleanupBeforeDestroy();
}

void Renderer::BecameVisible()
{
    m_RendererFlags |= kVisibleBit;
    // The ID is read before the event because a listener may destroy this renderer, after which
    // its members can no longer be read. The lookup below compares addresses only, and the message
    // is sent only if the renderer is still there and attached.
    InstanceID self = GetInstanceID();
    Object::InvokeEvent(this, kBecameVisibleEvent);
    if (Object::FindObjectInMemory(self) != this || m_GameObject == nullptr)
        return;
    MessageData data;
    m_GameObject->SendMessage(kBecameVisible, data);
}

void Renderer::BecameInvisible()
{
    m_RendererFlags &= ~kVisibleBit;
    // Runs in the reverse order of BecameVisible: scripts get the message first, then the event
    // follows, provided the renderer outlived the message.
    InstanceID self = GetInstanceID();
    if (m_GameObject != nullptr)
    {
        MessageData data;
        m_GameObject->SendMessage(kBecameInvisible, data);
    }
    if (Object::FindObjectInMemory(self) == this)
        Object::InvokeEvent(this, kBecameInvisibleEvent);
}

int Renderer::GetLayer() const
{
    return m_GameObject != nullptr ? int(m_GameObject->GetLayer()) : 0;
}

void Renderer::RegisterProbeAnchor()
{
    // The anchor counted is remembered, so a later change of m_ProbeAnchor (a load) takes this
    // renderer off the anchor it was counted under and never counts it twice.
    // Outside the render settings' class life there is no manager to count with.
    ReflectionProbeAnchorManager* anchors = GetReflectionProbeAnchorManagerPtr();
    if (anchors == nullptr)
        return;
    // The old anchor must come off before the field is overwritten, since that field is the sole
    // record of where this renderer was counted.
    anchors->UnregisterAnchor(m_RegisteredProbeAnchor);
    m_RegisteredProbeAnchor = m_ProbeAnchor.GetInstanceID();
    anchors->RegisterAnchor(m_RegisteredProbeAnchor);
}

void Renderer::UnregisterProbeAnchor()
{
    if (ReflectionProbeAnchorManager* anchors = GetReflectionProbeAnchorManagerPtr())
        anchors->UnregisterAnchor(m_RegisteredProbeAnchor);
    m_RegisteredProbeAnchor = 0;
}

void Renderer::SetProbeAnchor(InstanceID anchor)
{
    // In the scene the count moves from the old anchor to the new one. Outside it just the
    // reference changes, and AddToScene counts the renderer later.
    if (IsInScene())
        UnregisterProbeAnchor();
    m_ProbeAnchor = PPtr<Transform>(anchor);
    if (IsInScene())
        RegisterProbeAnchor();
}

void Renderer::SetCastShadows(uint32_t mode)
{
    // The flag bits are the source and the node holds a copy: a renderer outside the scene keeps
    // the mode in its bits until AddToScene writes it to the node.
    SetFlagBits(kCastShadowsShift, 2, mode);
    if (IsInScene())
        WriteShadowFieldsToNode();
}

void Renderer::SetDynamicOccludee(bool occludee)
{
    SetFlagBits(kDynamicOccludeeShift, 1, occludee ? 1 : 0);
    if (IsInScene())
        WriteShadowFieldsToNode();
}

// ---- Sorting ----

void Renderer::SetSortingLayer(int16_t layer)
{
    m_SortingLayer = layer;
    UpdateSortKey();
}

void Renderer::SetSortingOrder(int16_t order)
{
    m_SortingOrder = order;
    UpdateSortKey();
}

// Layer 0 with order 0 gives 0x80008000. Layer -1 with order 5 gives 0x7FFF8005, which is smaller
// and so sorts first despite the higher order. Has to run after a change of either half.
void Renderer::UpdateSortKey()
{
    // Each signed half biased by 0x8000, so unsigned key order is layer order, then order.
    m_SortKey = ((uint32_t(uint16_t(m_SortingLayer)) << 16) ^ 0x80000000u) | uint16_t(m_SortingOrder + 0x8000);
    if (GetSortingGroupIndex(0) != kNoSortingGroup)
        if (SortingGroupsManager* manager = GetSortingGroupsManager())
            manager->UpdateRendererGroup(*this);
}

// ---- Materials ----

Material* Renderer::GetMaterial(int index) const
{
    if (index < 0 || index >= GetMaterialCount())
        return nullptr;
    // The slot holds an ID, which is looked up at each call. An object that is not in memory or is
    // no material gives null, just like an index out of range.
    Object* object = Object::FindObjectInMemory(m_Materials[size_t(index)].GetInstanceID());
    return object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
}

void Renderer::SetMaterialCount(int count)
{
    count = std::max(count, 0);
    if (count == GetMaterialCount())
        return;
    m_Materials.resize_initialized(size_t(count), PPtr<Material>());
    if (!m_PerMaterialCustomProperties.empty() && int(m_PerMaterialCustomProperties.size()) != count)
    {
        // Sheets in slots about to vanish give up their reference before the resize drops the
        // pointers: going from 3 slots to 1 releases those at 1 and 2. Added slots start as null.
        for (size_t i = size_t(count); i < m_PerMaterialCustomProperties.size(); ++i)
            if (m_PerMaterialCustomProperties[i] != nullptr)
                m_PerMaterialCustomProperties[i]->Release();
        m_PerMaterialCustomProperties.resize_initialized(size_t(count), nullptr);
    }
    // Shrinking to no materials also takes the batch count to 0, which makes
    // GetTransformForRendering switch from the batch root to the renderer's own transform. That is
    // one reason for the dirty mark below.
    m_SubMeshCount = std::min<uint16_t>(m_SubMeshCount, uint16_t(count));
    if (IsInScene())
        MarkTransformDirty();
}

void Renderer::SetMaterial(Material* material, int index)
{
    // Does not grow the slots: an index outside them is ignored. A null material stores ID 0,
    // which empties the slot.
    if (index < 0 || index >= GetMaterialCount())
        return;
    m_Materials[size_t(index)] = PPtr<Material>(material != nullptr ? material->GetInstanceID() : 0);
}

Material* Renderer::GetMaterialInstance(int index, int)
{
    if (index < 0)
        return nullptr;
    Material* material = index < GetMaterialCount() ? GetMaterial(index) : nullptr;
    if (index < GetMaterialCount() && material == nullptr)
        return nullptr; // an empty slot stays empty
    Material* instance = Material::GetRendererInstance(material, *this);
    if (instance == nullptr)
        return material; // the copy failed (and logged why): the shared material stays
    if (instance == material)
        return instance;
    // An index past the end grows the slots: with 2 slots and index 4 the count becomes 5, the
    // instance goes into the last, and slots 2 and 3 stay empty.
    SetMaterialCount(std::max(GetMaterialCount(), index + 1));
    SetMaterialID(instance->GetInstanceID(), index);
    return instance;
}

SharedMaterialData* Renderer::RetainMaterialData(int index, bool onlyIfReady, int32_t& renderQueue) const
{
    Material* material = GetMaterial(index);
    if (material == nullptr)
        return nullptr;
    // Written only when the slot has a material, so after a null result from an empty slot the
    // caller's value is unchanged. With onlyIfReady the queue may be set although no data is
    // returned.
    renderQueue = material->GetCustomRenderQueue();
    return onlyIfReady ? material->TryRetainSharedData() : material->RetainSharedData();
}

// ---- Custom property sheets ----

ShaderPropertySheet& Renderer::GetOrCreateCustomProperties()
{
    return GetWritableCustomProperties(m_CustomProperties);
}

ShaderPropertySheet* Renderer::GetPerMaterialCustomProperties(int index) const
{
    return index >= 0 && size_t(index) < m_PerMaterialCustomProperties.size() ? m_PerMaterialCustomProperties[size_t(index)] : nullptr;
}

ShaderPropertySheet& Renderer::GetOrCreatePerMaterialCustomProperties(int index)
{
    // The list stays empty until a slot first needs its own sheet, and FillRenderNodeFields takes
    // emptiness as the sign that one sheet serves the whole renderer. The index must be zero or
    // more.
    if (m_PerMaterialCustomProperties.empty())
        m_PerMaterialCustomProperties.resize_initialized(size_t(GetMaterialCount()), nullptr);
    if (size_t(index) >= m_PerMaterialCustomProperties.size())
        SetMaterialCount(index + 1);
    // Needed because SetMaterialCount resizes the sheet list only when it is not empty. With no
    // materials and index 0 it makes one material slot but leaves the list at size 0, and this
    // step adds the entry.
    if (size_t(index) >= m_PerMaterialCustomProperties.size())
        m_PerMaterialCustomProperties.resize_initialized(size_t(index) + 1, nullptr);
    return GetWritableCustomProperties(m_PerMaterialCustomProperties[size_t(index)]);
}

void Renderer::ReleaseCustomProperties()
{
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release();
    // Nulling the pointer and clearing the list keep a second call from releasing the same
    // references again.
    m_CustomProperties = nullptr;
    for (ShaderPropertySheet* sheet : m_PerMaterialCustomProperties)
        if (sheet != nullptr)
            sheet->Release();
    m_PerMaterialCustomProperties.clear();
}

// ---- Transform data ----

void Renderer::ClearStaticBatchInfo()
{
    SetStaticBatchInfo(0, 0);
}

void Renderer::SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount)
{
    // A submesh count of 0 means not batched, which is how ClearStaticBatchInfo ends batching. The
    // count also decides which transform is used for rendering, hence the dirty mark.
    m_FirstSubMesh = firstSubMesh;
    m_SubMeshCount = subMeshCount;
    if (IsInScene())
        MarkTransformDirty();
}

void Renderer::MarkTransformDirty()
{
    if (!IsInScene())
        return;
    if (RendererTypeRegistry* registry = GetRendererTypeRegistryPtr())
        registry->MarkTransformChanged(*this);
}

void Renderer::EnsureTransformInfoUpToDate()
{
    if (RendererTypeRegistry* registry = GetRendererTypeRegistryPtr())
        registry->UpdateRendererIfNeeded(*this, GetRendererScene());
}

const Matrix4x4f& Renderer::GetWorldMatrix()
{
    // Refreshes first, then hands out a reference to the member itself, so a later update shows
    // through it; a caller that needs the old value has to copy it. Without a type registry the
    // last stored matrix is returned.
    EnsureTransformInfoUpToDate();
    return m_WorldMatrix;
}

void Renderer::GetWorldAABB(AABB& out)
{
    EnsureTransformInfoUpToDate();
    out = m_WorldAABB;
}

void Renderer::GetLocalAABB(AABB& out)
{
    EnsureTransformInfoUpToDate();
    out = m_LocalAABB;
}

Transform* Renderer::GetTransformForRendering() const
{
    // Batched renderers are placed by the batch root instead of their own transform. If the root
    // cannot be found, the shared identity transform takes its place, and this may create it.
    if (m_SubMeshCount == 0)
        return GetTransform();
    if (Object* root = Object::FindObjectInMemory(m_StaticBatchRoot.GetInstanceID()); root != nullptr && root->Is<Transform>())
        return static_cast<Transform*>(root);
    return GetIdentityTransform();
}

Matrix4x4f Renderer::GetRenderingMatrix() const
{
    Matrix4x4f matrix;
    // Set first, so that the result is the identity matrix when there is no transform at all.
    matrix.SetIdentity();
    if (Transform* transform = GetTransformForRendering())
        transform->GetLocalToWorldMatrix(matrix);
    return matrix;
}

// ---- Render node ----

int Renderer::FillRenderNode(RenderNode* nodes, const FillParameters& parameters)
{
    // Success returns the index of the node just filled. -1 tells the caller that required
    // materials were not ready and the node must not be used.
    const bool filled = FillRenderNodeFields(nodes[parameters.nodeIndex], parameters.lodFade, parameters.allocator, parameters.probeContext,
                                             parameters.materialsMustBeReady);
    return filled ? parameters.nodeIndex : -1;
}

bool Renderer::FillSlotMaterials(PagedLinearAllocator& allocator, RenderNode& node, bool onlyIfReady, bool borrow) const
{
    // The slots' own retain, without the render-interface block's virtual call per slot.
    if (borrow)
        return FillRenderNodeMaterialSlots<false>(allocator, node, GetMaterialCount(), [this](int i, RenderNodeMaterial& entry) {
            // Borrowing asks for the data without retaining it. An empty slot, or a material whose
            // data is not available, returns false.
            const Material* material = GetMaterial(i);
            if (material == nullptr)
                return false;
            entry.renderQueue = material->GetCustomRenderQueue();
            entry.sharedData = material->TryBorrowSharedData();
            return entry.sharedData != nullptr;
        });
    return FillRenderNodeMaterialSlots(allocator, node, GetMaterialCount(), [this, onlyIfReady](int i, RenderNodeMaterial& entry) {
        // Naming the class in the call is what turns off virtual dispatch; an override of
        // RetainMaterialData in a derived class is not reached from here.
        entry.sharedData = Renderer::RetainMaterialData(i, onlyIfReady, entry.renderQueue);
        // With onlyIfReady an empty slot fails just like a material that is not ready. Otherwise
        // an entry with null data is accepted.
        return !onlyIfReady || entry.sharedData != nullptr;
    });
}

bool Renderer::FillRenderNodeFields(RenderNode& node, float lodFade, PagedLinearAllocator* allocator, const RenderNodeProbeContext* probeContext,
                                    bool materialsMustBeReady, bool borrowMaterials)
{
    // Borrowing implies the ready-only rule, so a failed borrow takes the failure path at the end
    // instead of leaving a half-filled node that counts as filled.
    materialsMustBeReady = materialsMustBeReady || borrowMaterials;
    const uint8_t lodMask = m_LODGroup != nullptr ? m_LODGroup->GetRendererLODMask(*this) : 0;
    FillRenderNodeBasics(node, lodFade);
    if (m_PerMaterialCustomProperties.empty())
        StoreRenderNodeCustomProperties(node, m_CustomProperties);
    else
    {
        const int count = GetMaterialCount();
        ShaderPropertySheet* onStack[kPerMaterialSheetsOnStack];
        ShaderPropertySheet** sheets = count <= kPerMaterialSheetsOnStack
                                           ? onStack
                                           : static_cast<ShaderPropertySheet**>(ZELKO_MALLOC(kMemTempAlloc, sizeof(ShaderPropertySheet*) * size_t(count)));
        for (int i = 0; i < count; ++i)
        {
            // A slot without its own sheet falls back to the renderer-wide one, which may itself
            // be null. With own sheets in slot 1 of 3, the list reads shared, own, shared.
            ShaderPropertySheet* own = GetPerMaterialCustomProperties(i);
            sheets[i] = own != nullptr ? own : m_CustomProperties;
        }
        // Without an allocator, or when the list cannot be stored, the renderer-wide sheet is used
        // for the whole node and the per-slot sheets have no effect.
        if (allocator == nullptr || !StoreRenderNodeCustomPropertiesList(*allocator, node, sheets, count))
            StoreRenderNodeCustomProperties(node, m_CustomProperties);
        if (sheets != onStack)
            ZELKO_FREE(kMemTempAlloc, sheets);
    }
    node.lodMask = lodMask;
    node.instanceID = GetInstanceID();
    FillRenderNodeProbes(node, m_ProbeAnchor.GetInstanceID(), m_LightProbeHint, LightProbeProxyVolumeManager::FindRendererVolumeIndex(*this),
                         probeContext != nullptr ? *probeContext : GetPreparingRenderNodeProbeContext());
    // Without an allocator no materials are filled and the call still succeeds. A failed fill
    // counts as an error only when ready materials were demanded.
    if (allocator != nullptr && !FillSlotMaterials(*allocator, node, materialsMustBeReady, borrowMaterials) && materialsMustBeReady)
    {
        // The node would hold the sheets' references while the slot is refilled later.
        ReleaseRenderNode(node);
        return false;
    }
    // The custom draw words stay as the basic fill left them: empty.
    return true;
}

// ---- Stored form ----

namespace
{
// The static batch range as one stored struct.
struct StaticBatchInfo
{
    uint16_t firstSubMesh;
    uint16_t subMeshCount;
    static const char* GetTypeString() { return "StaticBatchInfo"; }
    template<class T>
    void Transfer(T& t)
    {
        // Both the order and the names of these two fields are part of the stored form.
        t.Transfer(firstSubMesh, "firstSubMesh");
        t.Transfer(subMeshCount, "subMeshCount");
    }
};
constexpr uint32_t kMetaLightmapField = kMetaBit23 | kMetaBit0;
}

// Passes a packed bit field through a whole byte, which starts as the current bits so that writing
// stores them. On reading, the mask keeps extra bits out of neighbouring fields: with width 2, a
// stored 7 becomes 3.
template<class TransferFunction>
void Renderer::TransferFlagBits(TransferFunction& transfer, const char* name, int shift, int width, uint32_t meta)
{
    uint8_t value = uint8_t(GetFlagBits(shift, width));
    transfer.Transfer(value, name, meta);
    // A field the safe read does not find leaves value, and so the bits, as they were.
    if constexpr (TransferFunction::kIsReading)
        SetFlagBits(shift, width, value & ((1u << width) - 1u));
}

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    // The base class comes first, and the calls below fix the stored order for reading and writing
    // alike. Moving, renaming or resizing a field changes the format of existing data.
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kMetaBit0);
    TransferFlagBits(transfer, "m_CastShadows", kCastShadowsShift, 2, 0);
    TransferFlagBits(transfer, "m_ReceiveShadows", kReceiveShadowsShift, 1, kMetaBit8);
    TransferFlagBits(transfer, "m_DynamicOccludee", kDynamicOccludeeShift, 1, kMetaBit8);
    TransferFlagBits(transfer, "m_MotionVectors", kMotionVectorsShift, 2, 0);
    TransferFlagBits(transfer, "m_LightProbeUsage", kLightProbeUsageShift, 3, 0);
    TransferFlagBits(transfer, "m_ReflectionProbeUsage", kReflectionProbeUsageShift, 2, 0);
    // Pads after the run of one-byte flag fields, before the wider fields that follow.
    transfer.Align();
    transfer.Transfer(m_RenderingLayerMask, "m_RenderingLayerMask");
    transfer.Transfer(m_LightmapIndices[0], "m_LightmapIndex", kMetaLightmapField);
    transfer.Transfer(m_LightmapIndices[1], "m_LightmapIndexDynamic", kMetaLightmapField);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", kMetaLightmapField);
    transfer.Transfer(m_LightmapTilingOffsetDynamic, "m_LightmapTilingOffsetDynamic", kMetaLightmapField);
    // The array's own count check keeps a count the stream cannot hold (12 bytes an element)
    // from sizing the slots.
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Align();
    // The two members travel through a local struct so that they are stored as one nested record.
    // They are assigned back only when reading; the other transfers leave the renderer unchanged.
    StaticBatchInfo batch{m_FirstSubMesh, m_SubMeshCount};
    transfer.Transfer(batch, "m_StaticBatchInfo", kMetaBit0);
    if constexpr (TransferFunction::kIsReading)
    {
        m_FirstSubMesh = batch.firstSubMesh;
        m_SubMeshCount = batch.subMeshCount;
    }
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kMetaBit0);
    // Keeps the anchor from before the read until OnAfterLoad clears it. The anchor counting does
    // not depend on this field but on m_RegisteredProbeAnchor.
    if constexpr (TransferFunction::kIsReading)
        m_PreviousProbeAnchor = m_ProbeAnchor;
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Transfer(m_LightProbeVolumeOverride, "m_LightProbeVolumeOverride");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kMetaLightmapField);
    // Layer and order are stored but the combined sort key is not; UpdateSortKey rebuilds it
    // through OnAfterLoad.
    transfer.Transfer(m_SortingLayer, "m_SortingLayer", kMetaBit0);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kMetaBit0);
    transfer.Align();
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Renderer)

void Renderer::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    // Only hands over the functions; message handlers, callbacks and the hierarchy system are set
    // up when InitializeClass is run through this record, and CleanupClass takes the callback and
    // system registrations back.
    callbacks.initialize = &Renderer::InitializeClass;
    callbacks.postInitialize = &Renderer::PostInitializeClass;
    callbacks.cleanup = &Renderer::CleanupClass;
    // Registered as abstract: this class supplies the shared part of the concrete renderer types,
    // which pass their own RendererType to the constructor.
    RegisterObjectClassOf<Renderer>("Renderer", "", "Core", 25, kClassFlagAbstract, callbacks);
}

