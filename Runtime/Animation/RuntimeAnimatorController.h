#pragma once
// The base of the assets an Animator runs. Through it the controller playable reaches the
// controller's runtime constant, its clips with their animation set, its names and its state-
// machine behaviours. It keeps two user lists: the objects that depend on it (Animators, override
// controllers), which hear "OnDidModifyAnimatorController" before it goes and whenever a subclass
// changes it, and its links to the clips it plays, so that their changes reach it. It stores only
// its name; a subclass stores the rest. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/UserList.h"

namespace Morvane::animation
{
struct ClipMuscleConstant;
struct ControllerConstant;
}
struct AnimationSetBindings;
struct AnimationClipOverride;
struct StateMachineBehaviourTable;

extern MessageDefinition kDidModifyAnimatorController;
extern MessageDefinition kDidModifyOverrideClip;

class RuntimeAnimatorController : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode);
    ~RuntimeAnimatorController() override;

    // Tells the users, then unlinks the clips and the users.
    void CleanupBeforeDestroy() override;

    // Null when the controller is not usable; with create, a controller that builds its constant
    // on first use builds it now.
    virtual const Morvane::animation::ControllerConstant* GetControllerConstant(bool create = true) = 0;
    virtual const AnimationSetBindings* GetAnimationSetBindings() = 0;
    // Instance IDs, in the controller's order (clip index i of the constant is entry i).
    virtual dynamic_array<int32_t> GetAnimationClips() const = 0;
    // The name the controller holds for an identifier; empty when none.
    virtual core::string StringFromID(uint32_t id) const = 0;
    // The behaviour objects' instance IDs, in the order the behaviour table's indices name them.
    virtual const dynamic_array<int32_t>& GetBehaviours() const = 0;
    virtual const StateMachineBehaviourTable* GetBehaviourTable() const = 0;
    virtual bool CanEvaluateOffMainThread() const = 0;
    // Null: no overrides.
    virtual const dynamic_array<AnimationClipOverride>* GetOverrideClips() const { return nullptr; }
    // The muscle constants of the clips GetAnimationClips names, by clip index (null where a clip has
    // none), which the state machines read their states' lengths from; valid while the animation
    // set GetAnimationSetBindings last answered stands. None by default.
    virtual const Morvane::animation::ClipMuscleConstant* const* GetClipConstants() const { return nullptr; }
    virtual uint32_t GetClipConstantCount() const { return 0; }
    // Links the clips GetDependencyClips names (those that resolve) to this controller; the
    // previous links are dropped first.
    virtual void RegisterClipDependencies();
    virtual dynamic_array<int32_t> GetDependencyClips() const = 0;

    void NotifyUsers(const MessageDefinition& message);
    void AddUser(UserList& user) { m_Users.AddUser(user); }
    UserList& GetUserList() { return m_Users; }
    const UserList& GetClipDependencies() const { return m_ClipDependencies; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    UserList m_Users;
    UserList m_ClipDependencies;
};
