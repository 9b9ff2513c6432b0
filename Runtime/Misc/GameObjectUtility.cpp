/*
 * Applies the rules for adding, removing and destroying components and game objects, and answers
 * tag, hierarchy and description queries. An addition is checked in full before anything is
 * created: CheckAddComponent gathers the class and its requirements, and
 * AddComponentWithRequirements then creates them, needed ones first. Destroying a game object
 * deactivates it, prepares its hierarchy, detaches it and passes the objects on in delete batches.
 * Managed classes are reached through the installed service table, without which the script rules
 * of an addition are skipped. Callbacks can destroy the object being worked on, so its instance ID
 * is looked up again after them.
 */
#include "Runtime/Misc/GameObjectUtility.h"
#include <cstdarg>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/Misc/ComponentRequirement.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Just the pointer is kept, so the table must stay valid for as long as it is installed. Null
// means that no scripting is present.
const ScriptComponentServices* s_ScriptServices = nullptr;

// Compared with a type's persistent ID, which is not the runtime type index that the requirement
// tables use.
constexpr int32_t kMonoBehaviourClassID = 114;
constexpr uint32_t kNotEditableHideFlag = 8;
constexpr uint32_t kDontAllowDestructionHideFlag = 64;
const char* const kDestroyingMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kGameObjectBeingActivated = "Cannot destroy GameObject while it is being activated or deactivated.";

bool IsMonoBehaviourType(const RTTI& type)
{
    return type.persistentTypeID == kMonoBehaviourClassID;
}

// Only the low four bits say that a change is running: a state of 0x12 gives 2 and counts, while
// 0x10 gives 0 and does not.
bool IsActivationInProgress(const GameObject& gameObject)
{
    return (gameObject.GetActivationState() & 0xF) != 0;
}

// Lets callers pass null when they want just the result. The text is replaced, not appended to.
void SetError(core::string* error, const core::string& text)
{
    if (error != nullptr)
        *error = text;
}

ScriptingClassPtr BehaviourClass(const Zelko::Component& component)
{
    return s_ScriptServices != nullptr ? s_ScriptServices->getBehaviourClass(component) : nullptr;
}

// Does not test the service table, so call it only where a class was obtained through the table or
// the table was tested before.
const char* ClassName(ScriptingClassPtr klass)
{
    return s_ScriptServices->getClassName(klass);
}

// Null on either side gives false, so two components without a managed class do not match each
// other.
bool IsClassOrSubclass(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    return klass != nullptr && parent != nullptr && s_ScriptServices != nullptr &&
           s_ScriptServices->isClassOrSubclass(klass, parent);
}

Object* FindScriptForClass(ScriptingClassPtr klass)
{
    return klass != nullptr && s_ScriptServices != nullptr ? s_ScriptServices->findScriptForClass(klass) : nullptr;
}

// The managed class that stands for a pending entry or a component of the game object.
ScriptingClassPtr ClassOfEntry(const RTTI& type, ScriptingClassPtr klass)
{
    // A script entry brings its own class. A native one has none and is translated to the managed
    // class that stands for its type, so both kinds can be compared with a required managed class.
    if (klass != nullptr || s_ScriptServices == nullptr)
        return klass;
    return s_ScriptServices->getEngineTypeClass(type);
}

// Looks at what this addition has accepted but not created yet, which a search of the game object
// cannot find.
bool PendingHasDerivedType(const ComponentAddList& pending, const RTTI& type)
{
    for (const ComponentToAdd& entry : pending)
        if (entry.type->IsDerivedFrom(type))
            return true;
    return false;
}

// Step 10 of the addition check: the script's own rules and its declared requirements.
bool CheckAddScriptComponent(GameObject& gameObject, ScriptingClassPtr klass, ComponentAddList& toAdd,
                             ComponentAddList& pending, core::string* error)
{
    if (s_ScriptServices == nullptr)
        return true;
    // A class with no script object is not refused here; the checks go on with the class alone.
    Object* script = FindScriptForClass(klass);
    if (script != nullptr && !CanAddScript(script, error))
        return false;

    // The class that forbids duplicates may be a base of klass. Existing components are tested
    // against that base, so two different scripts that share it exclude each other.
    ScriptingClassPtr disallowing = klass != nullptr ? s_ScriptServices->getParentTypeDisallowingMultipleInclusion(klass) : nullptr;
    if (disallowing != nullptr)
    {
        for (const ComponentPair& pair : gameObject.GetComponentContainer())
        {
            ScriptingClassPtr existing = pair.component != nullptr ? BehaviourClass(*pair.component) : nullptr;
            if (!IsClassOrSubclass(existing, disallowing))
                continue;
            const char* scriptClassName = script != nullptr ? s_ScriptServices->getScriptClassName(script) : ClassName(klass);
            // When the existing component is a subclass of the forbidding class, its name alone
            // would not explain the refusal, so the longer text names that class too.
            if (existing == disallowing)
                SetError(error, Format("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                       scriptClassName, gameObject.GetName(), ClassName(existing)));
            else
                SetError(error, Format("Can't add '%s' to %s because a '%s' is already added to the game object!\nA GameObject can only contain one '%s' component.",
                                       scriptClassName, gameObject.GetName(), ClassName(existing), ClassName(disallowing)));
            return false;
        }
    }

    if (klass == nullptr)
        return true;
    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    s_ScriptServices->getRequiredComponents(klass, required);
    for (ScriptingClassPtr q : required)
    {
        if (q == nullptr)
            continue;
        // Pending entries count as present. The script being added is already among them, so two
        // scripts that require each other do not recurse forever.
        bool present = false;
        for (const ComponentToAdd& entry : pending)
            present = present || IsClassOrSubclass(ClassOfEntry(*entry.type, entry.klass), q);
        for (const ComponentPair& pair : gameObject.GetComponentContainer())
            if (pair.component != nullptr)
            {
                // This is null for a native component, in which case ClassOfEntry supplies the
                // managed class of its type.
                ScriptingClassPtr own = BehaviourClass(*pair.component);
                present = present || IsClassOrSubclass(ClassOfEntry(*pair.component->GetType(), own), q);
            }
        if (present)
            continue;

        const RTTI* type = nullptr;
        ScriptingClassPtr typeClass = nullptr;
        const char* classNamespace = s_ScriptServices->getClassNamespace(q);
        // The second test includes the dot, so "ZelkoEngine.Rendering" counts as an engine
        // namespace but "ZelkoEngineTools" does not.
        if (classNamespace != nullptr &&
            (StrICmp(classNamespace, "ZelkoEngine") == 0 || BeginsWith(classNamespace, "ZelkoEngine.")))
        {
            const RTTI* engineType = FindTypeByName(ClassName(q));
            if (engineType != nullptr && engineType->IsDerivedFrom(*Zelko::Component::GetTypeStatic()))
                type = engineType;
        }
        // Reached for user classes, and also for engine-namespace classes that have no native
        // component type of that name; both are then looked up as scripts.
        if (type == nullptr)
        {
            Object* requiredScript = FindScriptForClass(q);
            // A requirement with neither a native type nor a script is passed over and does not
            // fail the addition.
            if (requiredScript == nullptr)
                continue;
            type = FindTypeByPersistentTypeID(kMonoBehaviourClassID);
            typeClass = s_ScriptServices->getScriptClass(requiredScript);
        }
        // The requirement goes through the full check with the same two lists, so its own
        // requirements are gathered before it and toAdd stays in creation order.
        if (!CheckRequiredComponentIsConcrete(gameObject, *type, error) ||
            !CheckAddComponent(gameObject, type, typeClass, toAdd, pending, error))
            return false;
    }
    return true;
}

Zelko::Component* AddComponentOfClass(GameObject& gameObject, const RTTI* type, ScriptingClassPtr klass, core::string* error)
{
    return AddComponentUnchecked(gameObject, type, klass, FindScriptForClass(klass), error);
}

void AddComponentsByNameV(GameObject& gameObject, const char* firstName, va_list names)
{
    // The null name is the loop's one stop, so every caller must end its arguments with a null
    // pointer.
    for (const char* name = firstName; name != nullptr; name = va_arg(names, const char*))
    {
        // A fresh text for each name, since additions append to it. A name that fails is logged
        // and the following names are still tried.
        core::string error(kMemTempAlloc);
        if (AddComponentByName(gameObject, name, &error) == nullptr)
            ErrorStringObject(error.c_str(), gameObject.GetInstanceID());
    }
}

GameObject* CreateGameObjectV(const char* name, bool activate, const char* firstName, va_list names)
{
    GameObject* gameObject = static_cast<GameObject*>(
        CreateObjectOfType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Activation comes before the components are added, so with activate set they join a game
    // object that is already active. Otherwise it is left inactive for the caller.
    if (activate)
        gameObject->Activate();
    AddComponentsByNameV(*gameObject, firstName, names);
    return gameObject;
}

// Tells whether a callback destroyed the object without touching the pointer's target. The ID must
// therefore have been read before the callback ran.
bool StillAlive(InstanceID id, const Object* object)
{
    return Object::FindObjectInMemory(id) == object;
}

// Runs the will-destroy step over the hierarchy and counts the objects that will be deleted.
void PrepareHierarchyForDestruction(GameObject& gameObject, int& count)
{
    // A game object refused here is left out of the count together with its subtree, in line with
    // CollectHierarchyForDeletion, which leaves both alive.
    ZELKO_FAIL_IF_OBJECT_VOID(IsActivationInProgress(gameObject), gameObject.GetInstanceID(), kGameObjectBeingActivated);
    gameObject.WillDestroy();
    // The active lists belong to the main thread; the deleter's thread must find nothing to unlink.
    gameObject.GetActiveListNode().RemoveFromList();
    // The extra one is the game object itself: a parent with two components and one child with a
    // single component give 3 + 2 = 5.
    count += gameObject.GetComponentCount() + 1;
    if (Transform* transform = gameObject.GetTransformPtr())
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                PrepareHierarchyForDestruction(*child, count);
}

void AddToBatch(DeleteBatch& batch, Object* object)
{
    // A full batch is committed and replaced through the reference, so a hierarchy can span
    // several batches and the caller's final commit covers whatever the last one holds.
    if (batch.used == batch.capacity)
    {
        CommitDeleteBatch(batch);
        batch = BeginDeleteBatch(BatchDeleter::kMaxBatchSize);
    }
    // The file location is dropped here, on the calling thread, while the object and its ID are
    // still valid.
    if (object->IsPersistent() && IsPersistentManagerCreated())
        GetPersistentManager().ForgetObjectLocation(object->GetInstanceID(), 1);
    batch.objects[batch.used++] = object;
}

// Children's subtrees first, then each game object's components and the game object itself. A
// game object in the middle of an activation change stays alive with its subtree, taken out of
// the hierarchy here, so the deleter's thread never reaches a transform that lives on.
void CollectHierarchyForDeletion(GameObject& gameObject, DeleteBatch& batch)
{
    if (IsActivationInProgress(gameObject))
    {
        ErrorStringObject(kGameObjectBeingActivated, gameObject.GetInstanceID());
        if (Transform* transform = gameObject.GetTransformPtr())
            transform->SetParent(nullptr);
        return;
    }
    if (Transform* transform = gameObject.GetTransformPtr())
        for (int i = 0; i < transform->GetChildrenCount();)
        {
            // A child that stays alive leaves the child list, and the next one slides into its
            // index, so the index moves on only if the count did not change. With three children
            // of which the second survives, the count falls from 3 to 2 and index 1 is visited
            // again for the third.
            int before = transform->GetChildrenCount();
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                CollectHierarchyForDeletion(*child, batch);
            if (transform->GetChildrenCount() == before)
                ++i;
        }
    for (const ComponentPair& pair : gameObject.GetComponentContainer())
        if (pair.component != nullptr)
            AddToBatch(batch, pair.component);
    AddToBatch(batch, &gameObject);
}

// Refusals come first, while nothing has changed yet. After that the order is deactivate,
// will-destroy, unlink, delete, with a check after each of the first two steps that the component
// still exists.
void DestroyComponentImmediately(Zelko::Component& component, bool skipDependencyCheck)
{
    const InstanceID id = component.GetInstanceID();
    ZELKO_FAIL_IF_OBJECT_VOID(s_ScriptServices != nullptr && IsMonoBehaviourType(*component.GetType()) &&
                              s_ScriptServices->isBehaviourDestroying(component), id, kDestroyingMultipleTimes);
    GameObject* gameObject = component.GetGameObjectPtr();
    // Without a game object there are no dependents, no activation state and no container to
    // leave, so the rules below do not apply.
    if (gameObject == nullptr)
    {
        component.WillDestroyComponent();
        if (StillAlive(id, &component))
            DeleteObject(&component);
        return;
    }
    ZELKO_FAIL_IF_OBJECT_VOID(GetDisallowedCallFlags() & kDisallowImmediateDestruction, id,
                              "Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead.");
    ZELKO_FAIL_IF_OBJECT_VOID(gameObject->IsDestroying(), id, kDestroyingMultipleTimes);
    ZELKO_FAIL_IF_OBJECT_VOID(IsActivationInProgress(*gameObject), gameObject->GetInstanceID(),
                              "Cannot destroy Component while GameObject is being activated or deactivated.");
    // Skipping the check lets a caller remove a component that others on the game object still
    // require.
    if (!skipDependencyCheck)
    {
        core::string error(kMemTempAlloc);
        ZELKO_FAIL_IF_OBJECT_VOID(!CanRemoveComponent(component, &error), id, error.c_str());
    }
    // A plain Transform is already refused by the dependency check. This catches classes derived
    // from it, and calls that skipped that check.
    if (component.Is<Transform>())
    {
        core::string text = Format("Can't destroy %s component of '%s'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the %s component is not allowed.",
                                   component.GetClassName(), gameObject->GetName(), component.GetClassName());
        ErrorStringObject(text.c_str(), id);
        return;
    }
    if (gameObject->IsActive())
    {
        component.OnDeactivate(1);
        // Deactivation can lead to this component's own destruction. Going on would then use a
        // deleted object, so there is nothing left to do here.
        if (!StillAlive(id, &component))
            return;
    }
    component.WillDestroyComponent();
    if (!StillAlive(id, &component))
        return;
    // The index is looked up this late because the callbacks above may have added or removed
    // components and shifted the positions.
    int index = gameObject->GetComponentIndex(&component);
    // The container entry goes before the object does, so the container is not left holding a
    // pointer to a deleted component.
    if (index >= 0)
        gameObject->RemoveComponentAtIndex(index);
    else
        ErrorString("Component Removing internal failure");
    DeleteObject(&component);
}

void DestroyGameObjectImmediately(GameObject& gameObject)
{
    const InstanceID id = gameObject.GetInstanceID();
    ZELKO_FAIL_IF_OBJECT_VOID(GetDisallowedCallFlags() & kDisallowImmediateDestruction, id,
                              "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead.");
    ZELKO_FAIL_IF_OBJECT_VOID(gameObject.IsDestroying(), id, kDestroyingMultipleTimes);
    ZELKO_FAIL_IF_OBJECT_VOID(IsActivationInProgress(gameObject), id, kGameObjectBeingActivated);
    Transform* transform = gameObject.GetTransformPtr();
    // In these two states the parent is working through its children, and the destruction would
    // take this one out of that list meanwhile.
    ZELKO_FAIL_IF_OBJECT_VOID(transform != nullptr && transform->GetParent() != nullptr &&
                              transform->GetParent()->GetGameObjectPtr() != nullptr &&
                              (transform->GetParent()->GetGameObject().GetActivationState() & (kActivatingChildren | kDeactivatingChildren)) != 0,
                              id, "Cannot destroy GameObject while it's parent is being activated or deactivated.");
    DestroyGameObjectHierarchy(gameObject);
}
}

void SetScriptComponentServices(const ScriptComponentServices* services)
{
    s_ScriptServices = services;
}

const ScriptComponentServices* GetScriptComponentServices()
{
    return s_ScriptServices;
}

// ---- Adding ----

bool CanAddComponent(GameObject& gameObject, const RTTI* type)
{
    if (type == nullptr)
        return false;
    // A second component of a class passes only if exactly that class is in the multiple-allowed
    // set; a permitted base class does not help.
    if (gameObject.FindComponentOfType(*type) != nullptr && !AllowsMultipleComponents(*type))
        return false;
    return FindConflictingComponent(gameObject, *type) == nullptr;
}

// Returns the first match in container order, or null. A component conflicts if its class is one
// of the listed classes or derives from one.
Zelko::Component* FindConflictingComponent(GameObject& gameObject, const RTTI& type)
{
    const dynamic_array<const RTTI*>& conflicts = GetConflictingComponents(type);
    if (conflicts.empty())
        return nullptr;
    for (const ComponentPair& pair : gameObject.GetComponentContainer())
        if (pair.component != nullptr)
            for (const RTTI* conflicting : conflicts)
                if (pair.component->IsDerivedFrom(*conflicting))
                    return pair.component;
    return nullptr;
}

// Walks the requirements depth first and creates nothing. The two lists differ in order: pending
// receives a class before its requirements, toAdd after them. If A requires B, pending is A, B and
// toAdd is B, A, so the class asked for comes last in toAdd. After a refusal the lists may be
// partly filled and must be discarded.
bool CheckAddComponent(GameObject& gameObject, const RTTI* type, ScriptingClassPtr klass, ComponentAddList& toAdd,
                       ComponentAddList& pending, core::string* error)
{
    const char* name = gameObject.GetName();
    if (gameObject.IsDestroying())
    {
        SetError(error, "Can't add component to object that is being destroyed.");
        return false;
    }
    if (type == nullptr || !type->IsDerivedFrom(*Zelko::Component::GetTypeStatic()))
    {
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", type != nullptr ? type->className : "null"));
        return false;
    }
    if (Zelko::Component* conflicting = FindConflictingComponent(gameObject, *type))
    {
        SetError(error, Format("Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                               type->className, name, conflicting->GetClassName()));
        return false;
    }
    // The game object cannot show what this same addition is going to bring, so the conflicts are
    // tested against the pending entries as well.
    for (const RTTI* conflict : GetConflictingComponents(*type))
        if (PendingHasDerivedType(pending, *conflict))
        {
            SetError(error, Format("Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                                   type->className, name, conflict->className));
            return false;
        }
    // Conflicts with existing components were ruled out above, so a refusal at this point means a
    // duplicate, and the text can say so.
    if (!CanAddComponent(gameObject, type))
    {
        SetError(error, Format("Can't add component '%s' to %s because such a component is already added to the game object!",
                               type->className, name));
        return false;
    }
    // Both conditions are needed: a persistent game object without the flag, or a flagged one that
    // is not persistent, still accepts components.
    if (gameObject.IsPersistent() && (gameObject.GetHideFlags() & kNotEditableHideFlag) != 0)
    {
        SetError(error, Format("Can't add component '%s' to %s because the game object is a generated prefab and can only be modified through an AssetPostprocessor.",
                               type->className, name));
        return false;
    }
    if (type->isAbstract)
    {
        SetError(error, Format("Cannot add component of type '%s' because it is abstract. Add component of type that is derived from '%s' instead.",
                               type->className, type->className));
        return false;
    }
    // Entered before the requirements are walked, which is what ends a cycle: if A requires B and
    // B requires A, the check of B finds A here and does not descend again.
    pending.push_back(ComponentToAdd{type, klass});

    // The table's set may not be copied: a recursive check reads other sets of the same table.
    const dynamic_array<const RTTI*>& required = GetRequiredComponentTypes(*type);
    for (const RTTI* requiredType : required)
    {
        // A component of a derived class meets the requirement too, whether it exists already or
        // is pending.
        if (gameObject.FindComponentOfType(*requiredType) != nullptr || PendingHasDerivedType(pending, *requiredType))
            continue;
        if (!CheckRequiredComponentIsConcrete(gameObject, *requiredType, error) ||
            !CheckAddComponent(gameObject, requiredType, nullptr, toAdd, pending, error))
            return false;
    }
    if (IsMonoBehaviourType(*type) && !CheckAddScriptComponent(gameObject, klass, toAdd, pending, error))
        return false;
    // Added once all its requirements are in the list, so creating the entries from front to back
    // gives each component what it needs.
    toAdd.push_back(ComponentToAdd{type, klass});
    return true;
}

// An abstract class cannot be created on demand, so the user must choose one of its concrete
// subclasses. With two of them the text offers 'BoxCollider' or 'SphereCollider', for example.
bool CheckRequiredComponentIsConcrete(GameObject& gameObject, const RTTI& type, core::string* error)
{
    if (!type.isAbstract)
        return true;
    dynamic_array<const RTTI*> derived(kMemTempAlloc);
    FindAllDerivedTypes(type, derived, kFindDerivedTypesNonAbstract);
    core::string list(kMemTempAlloc);
    for (size_t i = 0; i < derived.size(); ++i)
    {
        if (i > 0)
            list += " or ";
        list += "'";
        list += derived[i]->className;
        list += "'";
    }
    SetError(error, Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                           list.c_str(), gameObject.GetName()));
    return false;
}

bool CanAddScript(Object* script, core::string* error)
{
    if (script == nullptr || s_ScriptServices == nullptr)
    {
        SetError(error, "Can't add script behaviour because the script couldn't be found.");
        return false;
    }
    const char* name = s_ScriptServices->getScriptName(script);
    // Zero is the one accepting result. Codes without a case of their own fall to the last text,
    // about not deriving from MonoBehaviour.
    switch (s_ScriptServices->getScriptKind(script))
    {
    case 0:
        return true;
    case -1:
        SetError(error, Format("Script %s has not finished compilation yet. Please wait until compilation of the script has finished and try again.", name));
        return false;
    case -4:
        SetError(error, Format("Can't add script behaviour %s. The script class can't be abstract!", name));
        return false;
    case -6:
        SetError(error, Format("Can't add script behaviour %s. Generic MonoBehaviours are not supported!", name));
        return false;
    default:
        SetError(error, Format("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name));
        return false;
    }
}

// The complete check runs before the first creation, so a refused addition adds no component. The
// result is the last entry created, which is the class asked for and not one of its requirements.
// A null type gives null without any text.
Zelko::Component* AddComponentWithRequirements(GameObject& gameObject, const RTTI* type, ScriptingClassPtr klass,
                                               core::string* error)
{
    if (type == nullptr)
        return nullptr;
    ComponentAddList toAdd(kMemTempAlloc);
    ComponentAddList pending(kMemTempAlloc);
    if (!CheckAddComponent(gameObject, type, klass, toAdd, pending, error) || toAdd.empty())
        return nullptr;
    Zelko::Component* last = nullptr;
    for (const ComponentToAdd& entry : toAdd)
    {
        // Each entry writes to a text of its own, because a later failure would otherwise replace
        // an earlier one. The texts are appended to the caller's string, which should start out
        // empty.
        core::string entryError(kMemTempAlloc);
        last = AddComponentOfClass(gameObject, entry.type, entry.klass, &entryError);
        if (error != nullptr)
            *error += entryError;
    }
    return last;
}

Zelko::Component* AddComponentByName(GameObject& gameObject, const char* name, core::string* error)
{
    // The prefix is 12 characters long, so "ZelkoEngine.Camera" is looked up as "Camera".
    if (BeginsWith(name, "ZelkoEngine."))
        name += 12;
    const RTTI* type = FindTypeByName(name);
    if (type != nullptr && type->IsDerivedFrom(*Zelko::Component::GetTypeStatic()))
        return AddComponentWithRequirements(gameObject, type, nullptr, error);
    // Native component classes win over scripts of the same name. A native class that is not a
    // component does not block a script with that name.
    Object* script = s_ScriptServices != nullptr ? s_ScriptServices->findScriptByClassName(name) : nullptr;
    if (script != nullptr)
        return AddComponentWithRequirements(gameObject, FindTypeByPersistentTypeID(kMonoBehaviourClassID),
                                            s_ScriptServices->getScriptClass(script), error);
    if (type != nullptr)
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", name));
    else
        SetError(error, Format("Can't add component because class '%s' doesn't exist!", name));
    return nullptr;
}

void AddComponentsByName(GameObject& gameObject, const char* firstName, ...)
{
    va_list names;
    va_start(names, firstName);
    AddComponentsByNameV(gameObject, firstName, names);
    va_end(names);
}

GameObject* CreateGameObjectWithComponents(const char* name, const char* firstName, ...)
{
    va_list names;
    va_start(names, firstName);
    GameObject* gameObject = CreateGameObjectV(name, true, firstName, names);
    va_end(names);
    return gameObject;
}

GameObject* CreateGameObject(const char* name, bool activate, const char* firstName, ...)
{
    va_list names;
    va_start(names, firstName);
    GameObject* gameObject = CreateGameObjectV(name, activate, firstName, names);
    va_end(names);
    return gameObject;
}

// The new component belongs to no game object yet, so the caller has to attach it. In the failure
// text the persistent ID is printed in hexadecimal: 114 appears as 0x00000072.
Zelko::Component* ProduceComponent(const RTTI* type, core::string* error)
{
    Object* object = type != nullptr ? CreateObjectOfType(Zelko::Component::GetTypeStatic(), type, 0, kMemBaseObject, kCreateObjectDefault) : nullptr;
    if (object == nullptr)
    {
        SetError(error, Format("Failure to create component of type '%s' (0x%08X)", type != nullptr ? type->className : "null",
                               type != nullptr ? uint32_t(type->persistentTypeID) : 0u));
        return nullptr;
    }
    object->Reset();
    return static_cast<Zelko::Component*>(object);
}

// Does not look at requirements, conflicts or multiple use; CheckAddComponent must have settled
// those. A null result can also mean that the component was created and then destroyed by a
// callback, and in that case no text is set.
Zelko::Component* AddComponentUnchecked(GameObject& gameObject, const RTTI* type, ScriptingClassPtr klass,
                                        Object* script, core::string* error)
{
    if (type == nullptr)
        return nullptr;
    if (type == Transform::GetTypeStatic() && gameObject.FindComponentWithExactType(*type) != nullptr)
    {
        SetError(error, Format("Can't add a %s component because one is already added.", type->className));
        return nullptr;
    }
    Zelko::Component* component = ProduceComponent(type, error);
    if (component == nullptr)
        return nullptr;
    const InstanceID id = component->GetInstanceID();
    // A game object has one transform, so a new one of another transform class takes the old one's
    // place. If there is none yet, the new one goes to the front of the container.
    if (type->IsDerivedFrom(*Transform::GetTypeStatic()))
    {
        if (gameObject.GetTransformPtr() != nullptr)
            gameObject.ReplaceTransform(*static_cast<Transform*>(component));
        else
        {
            gameObject.InsertComponentFirst(*component);
            component->Reset();
            component->ResetFromContext();
        }
    }
    else
    {
        gameObject.AddComponent(*component);
        if (IsMonoBehaviourType(*type) && s_ScriptServices != nullptr)
        {
            // The script is assigned before the resets so that they work on a component that
            // already has its class. Assigning can also end in the component's destruction, hence
            // the check.
            s_ScriptServices->assignScript(*component, script, klass);
            if (!StillAlive(id, component))
                return nullptr;
        }
        component->Reset();
        component->ResetFromContext();
        if (!StillAlive(id, component))
            return nullptr;
    }
    MessageData data = MessageData::FromObject(component, Zelko::Component::GetTypeStatic());
    // Sent once the component is attached and reset but before its OnAfterLoad. A receiver may
    // destroy the component, so it is looked up once more.
    gameObject.SendMessage(kDidAddComponent, data);
    if (!StillAlive(id, component))
        return nullptr;
    component->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return component;
}

// The short way for a game object that has no transform yet: it tests for no existing one and
// sends no kDidAddComponent. The type must derive from Transform, because the result is cast
// without a test.
Transform* AddTransformFirst(GameObject& gameObject, const RTTI* type)
{
    Zelko::Component* component = ProduceComponent(type, nullptr);
    if (component == nullptr)
        return nullptr;
    gameObject.InsertComponentFirst(*component);
    component->Reset();
    component->ResetFromContext();
    component->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return static_cast<Transform*>(component);
}

namespace
{
// The object model and the scripting bridge reach the component rules through these calls, installed
// before main.
const RunBeforeMain s_GameObjectHooksInstaller([] {
    GameObjectHooks& hooks = GetGameObjectHooks();
    hooks.addTransformFirst = &AddTransformFirst;
    hooks.addComponentWithRequirements = &AddComponentWithRequirements;
    // The lambda captures nothing, so it converts to the plain function pointer of the hook. The
    // final nullptr ends the list of names.
    hooks.createGameObjectWithTransform = [](const char* name) { return CreateGameObjectWithComponents(name, "Transform", nullptr); };
    hooks.checkDestroyAllowed = &CheckDestroyAllowed;
    hooks.destroyObjectImmediately = &DestroyObjectImmediately;
});
}

// ---- Removing and destroying ----

bool CanRemoveComponent(Zelko::Component& component, core::string* error)
{
    // For a component of a transform class, requirements that a plain Transform would meet are
    // left out. Components that merely need some transform then do not count as dependents, while
    // those that need the derived class do.
    const RTTI* ignored = component.Is<Transform>() ? Transform::GetTypeStatic() : nullptr;
    return CheckRemoveComponent(component, ignored, error);
}

bool CheckRemoveComponent(Zelko::Component& component, const RTTI* ignored, core::string* error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    // A component that is unattached, or missing from its game object's container, is refused with
    // the error text left as it was.
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;
    const RTTI& type = *component.GetType();
    if (&type == Transform::GetTypeStatic())
    {
        SetError(error, Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the transform component is not allowed.",
                               gameObject->GetName()));
        return false;
    }
    ScriptingClassPtr ownClass = BehaviourClass(component);
    core::string dependents(kMemTempAlloc);
    int alike = 0;
    bool depended = false;
    for (const ComponentPair& pair : gameObject->GetComponentContainer())
    {
        Zelko::Component* other = pair.component;
        if (other == nullptr)
            continue;
        for (const RTTI* required : GetRequiredComponentTypes(*other->GetType()))
        {
            if (!type.IsDerivedFrom(*required) || (ignored != nullptr && ignored->IsDerivedFrom(*required)))
                continue;
            if (!dependents.empty())
                dependents += ", ";
            dependents += other->GetClassName();
            depended = true;
            // One matching requirement is enough; going on could list the same dependent twice.
            break;
        }
        // Scripts share one native type, so they are compared by managed class, while native
        // components are compared by exact type.
        if (ownClass != nullptr ? BehaviourClass(*other) == ownClass : other->GetType() == &type)
            ++alike;
    }
    // The component counts itself, so 2 or more means that another of its kind remains to serve
    // the dependents. With two BoxColliders one may go; the last one is refused while something
    // requires it.
    if (alike < 2 && depended)
    {
        core::string name = ownClass != nullptr ? Format("%s (Script)", ClassName(ownClass)) : core::string(type.className);
        SetError(error, Format("Can't remove %s because %s depends on it", name.c_str(), dependents.c_str()));
        return false;
    }
    if (error != nullptr)
        error->clear();
    return true;
}

// Logs the refusal itself, so a caller needs only the result. A null object is allowed.
bool CheckDestroyAllowed(Object* object)
{
    if (object != nullptr && (object->GetHideFlags() & kDontAllowDestructionHideFlag) != 0)
    {
        core::string text = Format("Destroying object \"%s\" is not allowed at this time.", object->GetName());
        ErrorStringObject(text.c_str(), object->GetInstanceID());
        return false;
    }
    return true;
}

// The dependency flag matters for components alone. Objects that are neither components nor game
// objects are deleted directly, with no further rules.
void DestroyObjectImmediately(Object* object, bool skipDependencyCheck)
{
    if (object == nullptr)
        return;
    if (Zelko::Component* component = dynamic_pptr_cast<Zelko::Component>(object))
        DestroyComponentImmediately(*component, skipDependencyCheck);
    else if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
        DestroyGameObjectImmediately(*gameObject);
    else
        DeleteObject(object);
}

// Deactivation and the will-destroy step run first, while the hierarchy is still whole. The root
// is then detached from its parent and taken out of the scene's roots before its objects go into
// the batch.
void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    gameObject.Deactivate(2);
    int count = 0;
    PrepareHierarchyForDestruction(gameObject, count);
    if (Transform* transform = gameObject.GetTransformPtr())
    {
        transform->SetParent(nullptr);
        ZelkoScene::RemoveRootTransform(*transform);
    }
    // The count is still zero when the root itself was refused as being in the middle of an
    // activation change.
    if (count == 0)
        return;
    DeleteBatch batch = BeginDeleteBatch(count);
    CollectHierarchyForDeletion(gameObject, batch);
    CommitDeleteBatch(batch);
}

// ---- Queries ----

int TagFromString(const core::string& name, ScriptingExceptionPtr* exception)
{
    // Both failures return -1 and write the exception, so the pointer must be valid. On success it
    // is not written, and the caller should have set it to null beforehand.
    if (name.empty())
    {
        *exception = CreateArgumentException("Tag: tag name is null or empty.");
        return -1;
    }
    int tag = GetTagManager().FindTagByName(name);
    if (tag == -1)
        *exception = CreateZelkoException("Tag: %s is not defined.", name.c_str());
    return tag;
}

// The same lookup for callers that cannot raise an exception: failures are logged against the
// context object, or against ID 0 without one.
int TagFromStringOrLog(const core::string& name, const Object* context)
{
    InstanceID contextID = context != nullptr ? context->GetInstanceID() : 0;
    ZELKO_FAIL_IF_OBJECT(name.empty(), -1, contextID, "Tag: tag name is null or empty.");
    int tag = GetTagManager().FindTagByName(name);
    if (tag == -1)
        ErrorStringObject(Format("Tag: %s is not defined.", name.c_str()).c_str(), contextID);
    return tag;
}

namespace
{
template<class Visit>
void ForEachActiveTaggedGameObject(Visit visit)
{
    List& tagged = GetActiveGameObjectLists().taggedNodes;
    // The list is circular and ends at its head, not at null. The next element is read after the
    // visit, so a visitor must not unlink the game object it was given.
    for (ListElement* e = tagged.First(); e != tagged.GetHead(); e = e->GetNext())
        if (!visit(*static_cast<ListNode<GameObject>*>(e)->GetData()))
            return;
}
}

GameObject* FindGameObjectWithTag(int tag)
{
    GameObject* found = nullptr;
    ForEachActiveTaggedGameObject([&](GameObject& gameObject) {
        if (gameObject.GetTag() == tag)
            found = &gameObject;
        // Returning false ends the walk, so the result is the first match in list order. Inactive
        // game objects are not in this list.
        return found == nullptr;
    });
    return found;
}

// Matches are appended, and whatever out already holds is kept.
void FindGameObjectsWithTag(int tag, dynamic_array<GameObject*>& out)
{
    ForEachActiveTaggedGameObject([&](GameObject& gameObject) {
        if (gameObject.GetTag() == tag)
            out.push_back(&gameObject);
        return true;
    });
}

void SendMessageToAllGameObjects(const MessageDefinition& message, MessageData& data)
{
    // The IDs are collected up front and looked up one at a time, because a receiver may destroy
    // game objects that come later. Those created during the loop do not get the message.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    FindObjectIDsOfType(GameObject::GetTypeStatic(), ids, false);
    for (InstanceID id : ids)
    {
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::FindObjectInMemory(id));
        if (gameObject != nullptr && gameObject->IsActive())
            gameObject->SendMessage(message, data);
    }
}

// Starts with the game object itself and takes the nearest match. Activity is not tested, so a
// component on an inactive ancestor is found too.
Zelko::Component* FindComponentInParents(GameObject& gameObject, const RTTI& type)
{
    for (GameObject* current = &gameObject; current != nullptr;)
    {
        if (Zelko::Component* component = current->FindComponentOfType(type))
            return component;
        Transform* transform = current->GetTransformPtr();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        current = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, const RTTI& type,
                             dynamic_array<Zelko::Component*>& out)
{
    // The activity test covers this game object's own components; its children are visited either
    // way and tested for themselves. Results are appended with a parent's components ahead of its
    // children's.
    if (includeInactive || gameObject.IsActive())
        for (const ComponentPair& pair : gameObject.GetComponentContainer())
            if (pair.component != nullptr && pair.component->IsDerivedFrom(type))
                out.push_back(pair.component);
    if (Transform* transform = gameObject.GetTransformPtr())
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                GetComponentsInChildren(*child, includeInactive, type, out);
}

Zelko::Component* FindComponentOfTypeOrScript(GameObject& gameObject, const RTTI& type, Object* script)
{
    if (!IsMonoBehaviourType(type))
        return gameObject.FindComponentOfType(type);
    // Scripts share one native type, so the managed class has to decide. Without a script or its
    // class the answer is null, not just any behaviour.
    ScriptingClassPtr klass = script != nullptr && s_ScriptServices != nullptr ? s_ScriptServices->getScriptClass(script) : nullptr;
    if (klass == nullptr)
        return nullptr;
    for (const ComponentPair& pair : gameObject.GetComponentContainer())
        if (pair.component != nullptr && IsClassOrSubclass(BehaviourClass(*pair.component), klass))
            return pair.component;
    return nullptr;
}

// The values are reset before OnAfterLoad, so the awake step sees them in their final state.
void ResetAndAwake(Object& object)
{
    object.Reset();
    object.ResetFromContext();
    object.OnAfterLoad(kDefaultAwakeFromLoad);
}

// A native object reads like "Player (ZelkoEngine.GameObject)", while a script shows its full
// managed class name in the brackets.
core::string GetObjectDescription(Object* object)
{
    if (object == nullptr)
        return core::string("null");
    if (s_ScriptServices != nullptr && IsMonoBehaviourType(*object->GetType()))
        return Format("%s (%s)", object->GetName(),
                      s_ScriptServices->getScriptFullClassName(*static_cast<Zelko::Component*>(object)).c_str());
    return Format("%s (ZelkoEngine.%s)", object->GetName(), object->GetClassName());
}

core::string GetHierarchyPath(Object* object)
{
    GameObject* gameObject = dynamic_pptr_cast<GameObject>(object);
    if (Zelko::Component* component = dynamic_pptr_cast<Zelko::Component>(object))
        gameObject = component->GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    core::string path;
    // Walks from the object up to its root and puts each name in front: "Hand", then "Arm/Hand",
    // then "Body/Arm/Hand". Without a transform the path stays empty.
    for (Transform* t = transform; t != nullptr; t = t->GetParent())
    {
        core::string name(t->GetName());
        if (!path.empty())
            name += "/";
        name += path;
        path = name;
    }
    return path;
}

// An empty path stays empty, so the label appears only when there is a path to show.
core::string DescribeHierarchyPath(Object* object)
{
    core::string path = GetHierarchyPath(object);
    if (path.empty())
        return path;
    return Format("Scene hierarchy path \"%s\"", path.c_str());
}

Transform* GetTransformOf(Object* object)
{
    // A component is answered through its game object, so an unattached one gives null even if it
    // is a transform itself.
    if (Zelko::Component* component = dynamic_pptr_cast<Zelko::Component>(object))
        return component->GetGameObjectPtr() != nullptr ? component->GetGameObject().GetTransformPtr() : nullptr;
    if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
        return gameObject->GetTransformPtr();
    return nullptr;
}
