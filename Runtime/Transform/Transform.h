#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/ListNode.h"

class Matrix3x3f;
class Matrix4x4f;
class ZelkoScene;

extern MessageDefinition kBeforeTransformParentChanged;
extern MessageDefinition kTransformParentChanged;
extern MessageDefinition kTransformChildrenChanged;

// Flags of Transform::SetParentInternal.
enum SetParentFlags
{
    kWorldPositionStays = 1,
    kLocalPositionStays = 2
};

// The component that places a game object: a local pose relative to the parent, the parent link
// and the ordered children. Once `hierarchy` is set the pose lives in the tree's shared storage
// and the own pose fields are only a copy refreshed for writing out; m_Father and m_Children
// always agree, and the storage's tree list follows the children's order. Only roots are in a
// scene's root list. Main thread only; every pose access first syncs the storage's job fence.
class Transform : public Zelko::Component
{
    ZELKO_DECLARE_OBJECT_CLASS(Transform, Zelko::Component)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    typedef dynamic_array<Transform*> TransformComList;

    Transform(MemLabelId label, ObjectCreationMode mode);
    ~Transform() override;

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    virtual void ResetDerivedFields() {}

    // ---- Local pose ----
    Vector3f GetLocalPosition();
    Quaternionf GetLocalRotation();
    Vector3f GetLocalScale();
    uint32_t GetCombinedScaleKind();
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalPositionWithMask(const Vector3f& position, uint64_t extraSystems);
    void SetLocalRotationWithMask(const Quaternionf& rotation, uint64_t extraSystems);
    void SetLocalScaleWithMask(const Vector3f& scale, uint64_t extraSystems);
    void SetLocalPositionExcluding(const Vector3f& position, uint64_t excludedSystems);
    void CopyTRSFromHierarchy();
    void CopyTRSToHierarchy();
    void QueueHierarchyForDispatch();

    // ---- World space ----
    Vector3f GetPosition();
    Quaternionf GetRotation();
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation);
    void GetWorldScaleMatrix(Matrix3x3f& out);
    Vector3f GetApproximateWorldScale();
    Matrix4x4f GetLocalToWorldMatrix();
    void GetLocalToWorldMatrix(Matrix4x4f& out);
    Matrix4x4f GetWorldToLocalMatrix();
    Matrix4x4f GetLocalToWorldMatrixNoScale();
    Matrix4x4f GetWorldToLocalMatrixNoScale();
    Vector3f TransformPoint(const Vector3f& point);
    Vector3f TransformDirection(const Vector3f& direction);
    Vector3f InverseTransformDirection(const Vector3f& direction);
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void MoveLocalPointTo(const Vector3f& target, const Vector3f& localPoint);

    // ---- Tree storage ----
    void BuildHierarchy();
    void EnsureHierarchy();
    void EnsureHierarchyCapacity(uint32_t extraNodes);
    void SetHierarchyCapacity(uint32_t capacity);
    void ReleaseHierarchy();
    TransformAccess GetTransformAccess();
    TransformAccess GetTransformAccessNoSync() const { return TransformAccess{m_Hierarchy, m_NodeIndex}; }
    TransformHierarchy* GetHierarchyNoSync() const { return m_Hierarchy; }
    uint32_t GetNodeIndexNoSync() const { return m_NodeIndex; }
    // Storage plumbing for the block operations; they keep the invariants themselves.
    void SetHierarchyInternal(TransformHierarchy* hierarchy, uint32_t node)
    {
        m_Hierarchy = hierarchy;
        m_NodeIndex = node;
    }
    void SetParentLinkInternal(Transform* father) { m_Father = father; }
    void ClearChildrenInternal() { m_Children.clear(); }
    void AppendChildInternal(Transform* child) { m_Children.push_back(child); }

    // ---- Hierarchy ----
    Transform* GetParent() const { return m_Father; }
    int GetChildrenCount() const { return int(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[index]; }
    // Script access: null and a script exception for an index outside the children.
    static Transform* GetChild(const Transform& transform, int index, ScriptingExceptionPtr* exception);
    const TransformComList& GetChildrenInternal() const { return m_Children; }
    int GetSiblingIndex() const;
    bool SetParent(Transform* parent, bool worldPositionStays = true);
    bool SetParentInternal(Transform* parent, int flags);
    // Puts the replacement in this transform's place under its parent; this one becomes a root.
    void ReplaceInParent(Transform& replacement);
    // Hands every child over to another transform, appended to its children.
    void MoveChildrenTo(Transform& destination);
    void SendMessageToHierarchy(const MessageDefinition& message, MessageData& data);
    void DetachForDestroy();

    Transform* GetRoot();
    uint32_t GetDepth() const;
    bool IsChildOf(const Transform& other) const;
    uint32_t CountSubtree() const;
    uint32_t GetLastDescendantIndex() const;
    const Transform* GetLastDescendant() const;
    size_t FindChildSlot(const Transform* child) const;
    // A null path finds nothing.
    Transform* FindRelativeTransformWithPath(const char* path, bool onlyActive);

    // ---- Scripting ----
    static void LookAt(Transform& transform, const Vector3f& target, const Vector3f& up);

    // ---- Scene ----
    // The scene of this transform's tree: the scene whose root list holds the tree's root.
    ZelkoScene* GetScene();
    ListNode<Transform>& GetSceneRootNode() { return m_SceneRootNode; }
    void SetSceneInternal(ZelkoScene* scene) { m_Scene = scene; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();
    // The id of the "gHasChangedDeprecatedSystem", -1 outside class set-up.
    static int32_t GetHasChangedSystem();

private:
    // Syncs the fence, building the storage first when there is none.
    TransformHierarchy& SyncedHierarchy();
    void SetLocalPositionMasked(const Vector3f& position, uint64_t nodeExtra, uint64_t excluded, bool queue);
    void SetLocalRotationMasked(const Quaternionf& rotation, uint64_t extra, bool queue);
    void SetLocalScaleMasked(const Vector3f& scale, uint64_t extra, bool queue);
    void MoveStorageForReparent(Transform* oldFather, int32_t insertAfter, uint32_t& hierarchyKind);
    void RemoveFromStorageOfParent();
    void RemoveFromChildren(Transform* child);
    void PlaceAtSiblingIndex(int index);
    void QueueInDispatch();

    TransformHierarchy* m_Hierarchy;
    uint32_t m_NodeIndex;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    TransformComList m_Children;
    Transform* m_Father;
    ListNode<Transform> m_SceneRootNode;
    ZelkoScene* m_Scene;
};

// What the layers above the transform do for it and its game object, each installed before main by
// its own layer when that layer is linked, and skipped while null: the scene manager keeps the
// scenes' root lists and names the active scene, the scripting bridge makes the managed exceptions
// of the calls from scripts. Written before main, read afterwards.
struct TransformHooks
{
    // The active scene, or null.
    ZelkoScene* (*getActiveScene)() = nullptr;
    // The scene a new root without a previous root joins (the integrating scene before the active
    // one), or null.
    ZelkoScene* (*getSceneForNewRoots)() = nullptr;
    void (*addRootTransform)(ZelkoScene& scene, Transform& transform) = nullptr;
    // Takes the transform out of its scene's root list.
    void (*removeRootTransform)(Transform& transform) = nullptr;
    int32_t (*getSceneHandle)(const ZelkoScene& scene) = nullptr;
    // A managed engine exception carrying the message.
    ScriptingExceptionPtr (*createException)(const char* message) = nullptr;
};
TransformHooks& GetTransformHooks();

// Names from below the ancestor (or the root) down to the transform, joined by "/".
core::string CalculateTransformPath(const Transform& transform, const Transform* ancestor);
// Search from the active game objects; a leading "/" finds roots only.
Transform* FindGameObjectByPath(const char* path);
