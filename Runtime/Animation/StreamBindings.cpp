/*
 * Keeps job handles connected to the objects and animation bindings behind them. EnsureBindingClip
 * turns the property handles into a generated clip, and Rebind resolves the handles and binds the
 * scene properties once the Animator's bindings exist. Around the jobs, ReadSceneValues fills the
 * cached floats and WriteSceneValues stores the changed ones. The two destruction callbacks clear
 * pointers in the records, which the other methods therefore test for null. Because the event
 * lists hold this registry as user data, the callbacks must be removed before it goes away.
 */
#include "Runtime/Animation/StreamBindings.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBuilder.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int kObjectDestroyedEvent = 2;
constexpr uint32_t kBindingClipHideFlags = 61;

// The transform a scene object's properties bind below: its own, or its GameObject's.
Transform* SceneBindingTransform(Object* object)
{
    // A Transform is answered directly; other components go through their GameObject, and one
    // without a GameObject yields null.
    if (Transform* transform = dynamic_pptr_cast<Transform>(object))
        return transform;
    if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
        return gameObject->QueryComponent<Transform>();
    if (Zelko::Component* component = dynamic_pptr_cast<Zelko::Component>(object))
        return component->GetGameObjectPtr() != nullptr ? component->GetGameObjectPtr()->QueryComponent<Transform>() : nullptr;
    return nullptr;
}

// Builds a curve with keys at times 0 and 1. The generated clip is there for its bindings, so the
// key values merely fill the curve.
template<class T>
AnimationCurveTpl<T> TwoKeyCurve(const T& first, const T& second)
{
    AnimationCurveTpl<T> curve;
    curve.AddKey(KeyframeTpl<T>(0.0f, first));
    curve.AddKey(KeyframeTpl<T>(1.0f, second));
    return curve;
}

bool IsFloatLikeBindingType(int32_t type)
{
    return type == kBindFloat || type == kBindBool || type == kBindGameObjectActive || type == kBindInt || type == kBindDiscreteInt;
}
} // namespace

StreamBindings::StreamBindings()
    : m_PropertyHandles(kMemAnimation)
    , m_SceneTransforms(kMemAnimation)
    , m_SceneProperties(kMemAnimation)
{
}

StreamBindings::~StreamBindings() = default;

// The records themselves stay in their arrays; only the clip and the event registrations go.
void StreamBindings::Reset()
{
    if (m_BindingClip != nullptr)
    {
        DestroyObjectImmediately(m_BindingClip);
        m_BindingClip = nullptr;
    }
    UnregisterCallbacks();
}

// Scene properties may have two registrations under different callbacks, one on the scene object
// and one on the bound target, so both are removed.
void StreamBindings::UnregisterCallbacks()
{
    for (SceneTransformHandle& record : m_SceneTransforms)
    {
        if (record.transform != nullptr)
            ObjectEventList::Remove(record.transform->GetEventList(), &OnSceneObjectDestroyed, this);
    }
    for (ScenePropertyHandle& record : m_SceneProperties)
    {
        if (record.sceneObject != nullptr)
            ObjectEventList::Remove(record.sceneObject->GetEventList(), &OnSceneObjectDestroyed, this);
        if (record.bound.targetObject != nullptr)
            ObjectEventList::Remove(record.bound.targetObject->GetEventList(), &OnBoundTargetDestroyed, this);
    }
}

AnimationClip* StreamBindings::GetBindingClip()
{
    EnsureBindingClip();
    return m_BindingClip;
}

void StreamBindings::EnsureBindingClip()
{
    // A clean flag keeps the present clip, so repeated calls cost nothing. When there are no
    // handles the flag stays set, and the clip is built once a handle exists.
    if (m_PropertyHandles.empty() || m_BindingClipDirty == 0)
        return;
    if (m_BindingClip == nullptr)
    {
        m_BindingClip = CreateObject<AnimationClip>();
        m_BindingClip->Reset();
        m_BindingClip->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        m_BindingClip->SetHideFlags(kBindingClipHideFlags);
    }
    // The same clip object is refilled on a rebuild, so its pointer stays the same until Reset;
    // clearing first prevents duplicate curves.
    m_BindingClip->ClearCurves();
    for (const StreamPropertyHandle& handle : m_PropertyHandles)
    {
        if (IsTransformBinding(handle.binding))
        {
            const Vector3f zero(0, 0, 0), one(1, 1, 1);
            if (handle.binding.attribute == kBindTransformPosition)
                m_BindingClip->AddPositionCurve(TwoKeyCurve(zero, one), handle.path);
            else if (handle.binding.attribute == kBindTransformRotation)
                m_BindingClip->AddRotationCurve(TwoKeyCurve(Quaternionf(0, 0, 0, 1), Quaternionf(1, 1, 1, 1)), handle.path);
            else if (handle.binding.attribute == kBindTransformScale)
                m_BindingClip->AddScaleCurve(TwoKeyCurve(zero, one), handle.path);
            // Transform bindings end here even when the attribute is none of the three above; they
            // must not become float curves.
            continue;
        }
        // Handles of other binding types get no curve.
        if (!IsFloatLikeBindingType(handle.bindingType))
            continue;
        const InstanceID script = handle.binding.script.GetInstanceID();
        // A script that no longer resolves is passed as 0 rather than as a stale ID.
        const int32_t scriptID = script != 0 && Object::IDToPointer(script) != nullptr ? int32_t(script) : 0;
        m_BindingClip->AddFloatCurve(TwoKeyCurve(0.0f, 1.0f), handle.path, FindTypeByPersistentTypeID(handle.binding.typeID), handle.property,
                                     scriptID);
    }
    // The constant is asked for only after the last curve is added, and the flag is cleared last,
    // so the clip counts as current only when complete.
    m_BindingClip->EnsureClipConstant();
    m_BindingClipDirty = 0;
}

void StreamBindings::Rebind(const StreamHandleBindings& bindings)
{
    for (StreamPropertyHandle& handle : m_PropertyHandles)
    {
        // Both indices refer to the previous bindings, so they are cleared before the handle is
        // resolved against the new ones.
        handle.resolvedBindingIndex = -1;
        handle.resolvedSkeletonIndex = -1;
        ResolveStreamHandle(handle, bindings);
    }
    RefreshTransformAccess();
    GenericBindingCache* cache = GetGenericBindingCache();
    for (ScenePropertyHandle& record : m_SceneProperties)
    {
        Transform* target = SceneBindingTransform(record.sceneObject);
        if (target != nullptr && cache != nullptr)
            cache->BindCurve(record.binding, *target, record.bound);
        Object* bound = record.bound.targetObject;
        // Rebind runs repeatedly and several records may share a target, so the check keeps this
        // registry to one registration per object.
        if (bound != nullptr && !ObjectEventList::Contains(bound->GetEventList(), &OnBoundTargetDestroyed, this))
            ObjectEventList::Add(bound->GetEventList(), &OnBoundTargetDestroyed, this);
    }
}

void StreamBindings::RefreshTransformAccess()
{
    for (SceneTransformHandle& record : m_SceneTransforms)
    {
        if (record.transform != nullptr)
            record.access = record.transform->GetTransformAccess();
    }
}

void StreamBindings::ReadSceneValues()
{
    for (ScenePropertyHandle& record : m_SceneProperties)
    {
        // Target types below kBindFloat are not read as floats; such a record keeps its last
        // value.
        if (record.bound.targetType >= kBindFloat)
            record.value = GetBoundFloat(record.bound);
    }
}

void StreamBindings::WriteSceneValues()
{
    for (ScenePropertyHandle& record : m_SceneProperties)
    {
        // Only values marked dirty are written, so an untouched property does not overwrite what
        // other code has set. A dirty record whose target cannot be written keeps its flag.
        if (record.bound.targetType >= kBindFloat && record.dirty != 0)
        {
            SetBoundFloat(record.bound, record.value);
            record.dirty = 0;
        }
    }
    for (SceneTransformHandle& record : m_SceneTransforms)
    {
        if (record.transform == nullptr)
            continue;
        // There is no dirty flag for transforms, so the hierarchy of every live scene transform is
        // queued, whether or not a job moved it.
        if (Transform* root = record.transform->GetRoot())
            root->QueueHierarchyForDispatch();
    }
}

void StreamBindings::OnSceneObjectDestroyed(void* userData, Object* object, int eventCode)
{
    if (eventCode != kObjectDestroyedEvent)
        return;
    StreamBindings* self = static_cast<StreamBindings*>(userData);
    // The whole record is reset, so the transform access goes together with the pointer. The entry
    // stays in the array, keeping the positions of the others, and the loop runs on because
    // several records may name the same object.
    for (SceneTransformHandle& record : self->m_SceneTransforms)
    {
        if (record.transform == object)
            record = SceneTransformHandle();
    }
    for (ScenePropertyHandle& record : self->m_SceneProperties)
    {
        // Only the source object is forgotten here; the bound target may be a different object and
        // has its own callback.
        if (record.sceneObject == object)
            record.sceneObject = nullptr;
    }
}

void StreamBindings::OnBoundTargetDestroyed(void* userData, Object* object, int eventCode)
{
    if (eventCode != kObjectDestroyedEvent)
        return;
    StreamBindings* self = static_cast<StreamBindings*>(userData);
    for (ScenePropertyHandle& record : self->m_SceneProperties)
    {
        // Resetting the entire curve drops the target type along with the pointer, so reads and
        // writes no longer see the old binding.
        if (record.bound.targetObject == object)
            record.bound = BoundCurve();
    }
}
