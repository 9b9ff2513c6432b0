/*
 * Drives StreamBindings through its public calls, without an Animator or a playing graph. The
 * tests fill the handle lists directly, call one step (build the clip, read, write, rebind or
 * reset) and check the records and the outside objects afterwards. The lists come back by
 * reference, so a test changes the state of the bindings in place. Destruction is covered from
 * both sides: objects that report to the bindings through their event lists, and objects that no
 * longer do after Reset.
 */
#include <gtest/gtest.h>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/StreamBindings.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Builds a property handle as a stream would request it. The path hash is 1 and the property name
// is the same for each handle, so tests tell handles apart by type, attribute, binding type and
// the path string.
StreamPropertyHandle Handle(int32_t typeID, uint32_t attribute, int32_t bindingType, const char* path)
{
    StreamPropertyHandle handle;
    handle.binding.path = 1;
    handle.binding.attribute = attribute;
    handle.binding.typeID = typeID;
    handle.path = path;
    handle.property = "m_Value";
    handle.bindingType = bindingType;
    return handle;
}

// With an empty handle list the getter returns null and leaves the dirty flag set. A caller
// therefore can't take a cleared flag for granted after asking for the clip; it has to check the
// pointer.
TEST(StreamBindings, NoPropertyHandlesMakeNoClip)
{
    StreamBindings bindings;
    bindings.SetBindingClipDirty();
    EXPECT_EQ(bindings.GetBindingClip(), nullptr);
    EXPECT_TRUE(bindings.IsBindingClipDirty()) << "nothing was built";
    bindings.Reset();
}

// Eleven handles go in and eight curves come out: one position, one rotation, one scale and five
// float curves. Handles that can't be expressed as a curve are skipped without stopping the build.
TEST(StreamBindings, TheGeneratedClipHoldsOneCurvePerBindableHandle)
{
    const int32_t transformID = Transform::GetTypeStatic()->persistentTypeID;
    const int32_t gameObjectID = GameObject::GetTypeStatic()->persistentTypeID;
    StreamBindings bindings;
    dynamic_array<StreamPropertyHandle>& handles = bindings.GetPropertyHandles();
    handles.push_back(Handle(transformID, kBindTransformPosition, 0, "Hips"));
    handles.push_back(Handle(transformID, kBindTransformRotation, 0, "Hips/Spine"));
    handles.push_back(Handle(transformID, kBindTransformScale, 0, "Hips"));
    // The Euler handle adds nothing to the three transform lists: the one rotation curve checked
    // below carries the path of the quaternion handle, "Hips/Spine", and not "Hips".
    handles.push_back(Handle(transformID, kBindTransformEuler, 0, "Hips"));
    // These share type, attribute and path and differ in binding type alone, so the binding type
    // decides which of them get a float curve.
    for (int32_t type : {5, 6, 7, 8, 9, 10, 11})
        handles.push_back(Handle(gameObjectID, 77, type, "Prop"));
    bindings.SetBindingClipDirty();

    AnimationClip* clip = bindings.GetBindingClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(bindings.IsBindingClipDirty());
    EXPECT_EQ(clip->GetHideFlags(), 61u);
    ASSERT_EQ(clip->GetPositionCurves().size(), 1u);
    ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
    ASSERT_EQ(clip->GetScaleCurves().size(), 1u);
    EXPECT_EQ(clip->GetRotationCurves()[0].path, "Hips/Spine");
    // The generated curve has two keys, and the second lies at time 1 with x at 1.
    const AnimationCurveVec3& position = clip->GetPositionCurves()[0].curve;
    ASSERT_EQ(position.GetKeyCount(), 2);
    EXPECT_EQ(position.m_Curve[1].time, 1.0f);
    EXPECT_EQ(position.m_Curve[1].value.x, 1.0f);
    EXPECT_EQ(clip->GetFloatCurves().size(), 5u) << "types 5, 6, 7, 10 and 11; none for 8 and 9";
    for (const FloatCurve& curve : clip->GetFloatCurves())
        EXPECT_EQ(curve.classID, GameObject::GetTypeStatic());
    EXPECT_TRUE(clip->HasClipConstant()) << "the runtime data is rebuilt";

    // A later change rebuilds the same clip.
    handles.resize_uninitialized(1);
    // Changing the list through the reference doesn't mark anything, so the flag has to be set by
    // hand. Only the position handle is left, and the rebuild must drop the five old float curves
    // instead of adding to them. The pointer stays the same, so holders of the clip keep a valid
    // one.
    bindings.SetBindingClipDirty();
    EXPECT_EQ(bindings.GetBindingClip(), clip);
    EXPECT_EQ(clip->GetFloatCurves().size(), 0u);
    EXPECT_EQ(clip->GetPositionCurves().size(), 1u);
    bindings.Reset();
}

// Reading copies each bound target into the record's float; writing goes the other way, only for
// dirty records, and clears the flag. An int target is converted on both trips: 7 becomes 7.0f,
// and 3.0f is stored as 3.
TEST(StreamBindings, ScenePropertiesMoveAsFloatsThroughTheirBoundCurves)
{
    StreamBindings bindings;
    float floatValue = 2.5f;
    int32_t intValue = 7;
    ScenePropertyHandle asFloat;
    asFloat.bound.targetType = kBindFloat;
    asFloat.bound.targetPtr = &floatValue;
    ScenePropertyHandle asInt;
    asInt.bound.targetType = kBindInt;
    asInt.bound.targetPtr = &intValue;
    // Left without a target but given a value and a dirty flag, so that a read or write that
    // wrongly touched it would show in either field.
    ScenePropertyHandle unbound;
    unbound.value = 9.0f;
    unbound.dirty = 1;
    bindings.GetSceneProperties().push_back(asFloat);
    bindings.GetSceneProperties().push_back(asInt);
    bindings.GetSceneProperties().push_back(unbound);

    bindings.ReadSceneValues();
    dynamic_array<ScenePropertyHandle>& records = bindings.GetSceneProperties();
    EXPECT_EQ(records[0].value, 2.5f);
    EXPECT_EQ(records[1].value, 7.0f);
    EXPECT_EQ(records[2].value, 9.0f) << "a type below 5 is never read";

    // Changed without setting dirty, so the write must leave floatValue at 2.5f. The next record
    // gets both the value and the flag.
    records[0].value = 4.0f;
    records[1].value = 3.0f;
    records[1].dirty = 1;
    bindings.WriteSceneValues();
    EXPECT_EQ(floatValue, 2.5f) << "not dirty";
    EXPECT_EQ(intValue, 3);
    EXPECT_EQ(records[1].dirty, 0);
    EXPECT_EQ(records[2].dirty, 1) << "a type below 5 is never written";
}

// Three records use two objects: a transform record and a property record refer to the scene
// transform, and one property is bound to the target. Destroying one object must clear just the
// records that use it and leave the records themselves in their lists, so indices stay valid.
TEST(StreamBindings, DestroyedObjectsLeaveTheRecordsThatUseThem)
{
    GameObject* scene = CreateGameObject("Scene", true, "Transform", nullptr);
    GameObject* target = CreateGameObject("Target", true, "Transform", nullptr);
    Transform* sceneTransform = scene->QueryComponent<Transform>();
    StreamBindings bindings;
    SceneTransformHandle transformRecord;
    transformRecord.transform = sceneTransform;
    bindings.GetSceneTransforms().push_back(transformRecord);
    ScenePropertyHandle property;
    property.bound.targetType = kBindFloat;
    property.bound.targetObject = target;
    bindings.GetSceneProperties().push_back(property);
    ScenePropertyHandle onScene;
    onScene.sceneObject = sceneTransform;
    bindings.GetSceneProperties().push_back(onScene);
    // The interface that stores scene objects registers their destruction.
    ObjectEventList::Add(sceneTransform->GetEventList(), &StreamBindings::OnSceneObjectDestroyed, &bindings);

    // There are no stream property handles here, so an empty set of bindings is enough. What
    // matters is the other work of Rebind: it refreshes the transform access and registers for the
    // destruction of bound targets.
    StreamHandleBindings none;
    bindings.Rebind(none);
    EXPECT_NE(bindings.GetSceneTransforms()[0].access.hierarchy, nullptr) << "the access is refreshed";
    EXPECT_TRUE(ObjectEventList::Contains(target->GetEventList(), &StreamBindings::OnBoundTargetDestroyed, &bindings));
    // Repeated with the target already registered, since rebinding can happen more than once; the
    // destruction below must still leave clean records.
    bindings.Rebind(none);

    // Another event of the same object changes nothing.
    StreamBindings::OnBoundTargetDestroyed(&bindings, target, 3);
    EXPECT_EQ(bindings.GetSceneProperties()[0].bound.targetObject, target);

    DestroyObjectImmediately(target);
    EXPECT_EQ(bindings.GetSceneProperties()[0].bound.targetObject, nullptr);
    EXPECT_EQ(bindings.GetSceneProperties()[0].bound.targetType, uint32_t(kUnbound));
    // Both passes run over the record whose target is gone. They must skip it because its type was
    // set back to kUnbound along with the object pointer.
    bindings.ReadSceneValues();
    bindings.WriteSceneValues();

    // One registration, on the transform's event list, has to clear the transform record together
    // with its access, and also the property record that names the same transform.
    DestroyObjectImmediately(scene);
    EXPECT_EQ(bindings.GetSceneTransforms()[0].transform, nullptr);
    EXPECT_EQ(bindings.GetSceneTransforms()[0].access.hierarchy, nullptr);
    EXPECT_EQ(bindings.GetSceneProperties()[1].sceneObject, nullptr);
    bindings.Reset();
}

// Reset must take the bindings off the event lists of scene objects and bound targets alike. A
// registration left behind would call back with a pointer to bindings that may no longer exist.
TEST(StreamBindings, ResetDropsEveryRegistration)
{
    GameObject* scene = CreateGameObject("Scene", true, "Transform", nullptr);
    Transform* sceneTransform = scene->QueryComponent<Transform>();
    StreamBindings bindings;
    SceneTransformHandle transformRecord;
    transformRecord.transform = sceneTransform;
    bindings.GetSceneTransforms().push_back(transformRecord);
    ScenePropertyHandle property;
    property.bound.targetType = kBindFloat;
    property.bound.targetObject = scene;
    bindings.GetSceneProperties().push_back(property);
    ObjectEventList::Add(sceneTransform->GetEventList(), &StreamBindings::OnSceneObjectDestroyed, &bindings);
    bindings.Rebind(StreamHandleBindings());
    bindings.Reset();
    // Checked before the destruction, while the event lists can still be reached through their
    // objects.
    EXPECT_FALSE(ObjectEventList::Contains(sceneTransform->GetEventList(), &StreamBindings::OnSceneObjectDestroyed, &bindings));
    EXPECT_FALSE(ObjectEventList::Contains(scene->GetEventList(), &StreamBindings::OnBoundTargetDestroyed, &bindings));
    DestroyObjectImmediately(scene);
    // Reset keeps the record, and with no callback it still holds the old address. The pointer is
    // only compared here and must not be followed.
    EXPECT_EQ(bindings.GetSceneTransforms()[0].transform, sceneTransform) << "no longer told";
}
} // namespace
