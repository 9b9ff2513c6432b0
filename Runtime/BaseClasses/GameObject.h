#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/ListNode.h"

class GameObject;
class LoadedObjectAwakeQueue;
class Transform;

namespace Zelko
{
// Base of everything a game object owns. The game-object pointer is the owner while attached and
// null while detached. Main thread only.
class Component : public EditorExtension
{
    ZELKO_DECLARE_OBJECT_CLASS(Component, EditorExtension)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    Component(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode), m_GameObject(nullptr) {}

    void OnAfterLoad(AwakeFromLoadMode) override {}
    void CheckConsistency() override;
    const char* GetName() const override;
    void SetName(const char* name) override;

    virtual uint32_t GetHandledMessageMask() const { return 0; }
    virtual void OnSupportedMessagesChanged(uint32_t) {}
    virtual void WillDestroyComponent() {}
    // True once WillDestroyComponent has started for this component.
    virtual bool IsDestroyingComponent() const { return false; }
    virtual void OnDeactivate(int) {}
    virtual bool HasEnabledState() const { return false; }
    virtual bool GetEnabled() const { return true; }
    virtual void SetEnabled(bool enabled);

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }
    InstanceID GetGameObjectInstanceID() const;
    bool IsActive() const;
    void SendMessage(const MessageDefinition& message, MessageData& data);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    GameObject* m_GameObject;
};
}

// A component of a game object with the runtime type index of its class; a null component is
// stored with type index 0x80000000.
struct ComponentPair
{
    uint32_t typeIndex;
    Zelko::Component* component;

    static ComponentPair FromComponent(Zelko::Component* component);
    void Set(Zelko::Component* c);
    Zelko::Component* GetComponentPtr() const { return component; }

    // Stored as its component reference only; the type index is taken from the component read.
    static const char* GetTypeString() { return "ComponentPair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

enum GameObjectActivationState : uint32_t
{
    kGameObjectIdle = 0,
    kActivatingChildren = 1,
    kActivatingComponents = 2,
    kDeactivatingChildren = 4,
    kDeactivatingComponents = 8,
    kBeingDestroyed = 16
};

// The entity of a scene: named, layered, tagged, activatable, owning an ordered component list
// whose first element is its transform once consistent. Main thread only.
class GameObject : public EditorExtension
{
    ZELKO_DECLARE_OBJECT_CLASS(GameObject, EditorExtension)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    typedef dynamic_array<ComponentPair> Container;
    static constexpr uint64_t kDefaultCullSceneMask = 0x8000000000000000ull;

    GameObject(MemLabelId label, ObjectCreationMode mode);
    ~GameObject() override;

    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(uint32_t flags) override;

    // Component list.
    void AddComponent(Zelko::Component& component);
    void InsertComponentFirst(Zelko::Component& component);
    void AttachComponent(Zelko::Component& component);
    void FinishAddComponent(Zelko::Component& component);
    void RemoveComponentAtIndex(int index);
    Zelko::Component* FindComponentOfType(const RTTI& type) const;
    Zelko::Component* FindComponentWithExactType(const RTTI& type) const;
    template<class T>
    T* QueryComponent() const { return static_cast<T*>(FindComponentOfType(*T::GetTypeStatic())); }
    int GetComponentIndex(const Zelko::Component* component) const;
    // Null (with an error) for an index outside the list.
    Zelko::Component* GetComponentAtIndex(int index) const;
    int GetComponentCount() const { return int(m_Component.size()); }
    Container& GetComponentContainer() { return m_Component; }
    const Container& GetComponentContainer() const { return m_Component; }
    Transform* GetTransformPtr() const;
    bool EnsureSingleTransform();
    // Puts the new transform in the old one's place (hierarchy, scene and list position) and
    // deletes the old one.
    void ReplaceTransform(Transform& replacement);
    void MoveComponentToIndexZero(int index);

    // Activation.
    bool IsActive() const;
    bool IsSelfActive() const { return m_IsActive; }
    void SetSelfActive(bool active);
    void Activate();
    void Deactivate(int mode);
    void ChangeActiveState(int mode);
    void RefreshActiveState();
    void WillDestroy();
    uint32_t GetActivationState() const { return m_ActivationState; }
    bool IsDestroying() const { return m_ActivationState == kBeingDestroyed; }

    // Messages.
    void SendMessage(const MessageDefinition& message, MessageData& data);
    bool CanReceiveMessage(const MessageDefinition& message) const;
    void UpdateMessageMask();
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }

    uint32_t GetLayer() const { return m_Layer; }
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);
    uint64_t GetCullSceneMask() const { return m_CullSceneMask; }
    void SetCullSceneMask(uint64_t mask) { m_CullSceneMask = mask; }
    void CopyStateForClone(const GameObject& source);
    void UpdateActiveList();
    // The handle of the scene of this object's hierarchy, else of the active scene, else -1.
    int32_t GetSceneHandle() const;
    ListNode<GameObject>& GetActiveListNode() { return m_ActiveGONode; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferComponents(TransferFunction& transfer);
    // The raw fields a transfer reads and writes.
    core::string& GetNameForTransfer() { return m_Name; }
    bool& GetSelfActiveForTransfer() { return m_IsActive; }
    uint32_t& GetLayerForTransfer() { return m_Layer; }
    uint16_t& GetTagForTransfer() { return m_Tag; }

    static void InitializeClass();
    static void CleanupClass();

private:
    void ActivateAwakeRecursively(int mode, LoadedObjectAwakeQueue& queue);
    void SetSelfActiveAndChangeState(bool active, int mode);
    Transform* FindFirstTransform() const;
    // Moves the links of the transform at the index to `to`, removes and deletes it, and tells the
    // hierarchy systems that `to` replaced it.
    void MergeTransformInto(int index, Transform& to);

    Container m_Component;
    uint64_t m_CullSceneMask;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    mutable int8_t m_IsActiveCached;
    uint32_t m_ActivationState;
    uint32_t m_SupportedMessages;
    core::string m_Name;
    ListNode<GameObject> m_ActiveGONode;
};

// The active game objects: tagged ones in the first list, untagged ones in the second.
struct ActiveGameObjectLists
{
    List taggedNodes;
    List activeNodes;
};
ActiveGameObjectLists& GetActiveGameObjectLists();

// The component rules, which live with the player above the object model, as the object model and
// the scripting bridge call them: a game object found without a transform is given one first, and
// scripts add components, create game objects and destroy objects under the rules. Installed before
// main when the rules are linked; while null nothing is added, created or destroyed. Written before
// main, read afterwards.
struct GameObjectHooks
{
    Transform* (*addTransformFirst)(GameObject& gameObject, const RTTI* type) = nullptr;
    // The last component added after everything it requires, or null with the refusal in *error.
    Zelko::Component* (*addComponentWithRequirements)(GameObject& gameObject, const RTTI* type, ScriptingClassPtr klass,
                                                      core::string* error) = nullptr;
    // A new active game object of that name with a transform.
    GameObject* (*createGameObjectWithTransform)(const char* name) = nullptr;
    bool (*checkDestroyAllowed)(Object* object) = nullptr;
    void (*destroyObjectImmediately)(Object* object, bool skipDependencyCheck) = nullptr;
};
GameObjectHooks& GetGameObjectHooks();
