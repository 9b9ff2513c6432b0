/*
 * Exercises the Transform internal calls as managed code does: each is found by its full managed
 * name, called through its native signature and checked against the native Transform. The call
 * handles are constructed during static initialisation, while the calls are registered in the
 * fixture's SetUp, so a test has to run on that fixture. Its hierarchy combines an offset, a turn
 * and a scale, so mixing up world and local space gives wrong numbers. Failing calls are checked
 * through the text that RaisedBy returns.
 */
#include "Runtime/Export/BindingValues.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"

#include <gtest/gtest.h>
#include <cstring>

namespace
{
using ZelkoEngine::Quaternion;
using ZelkoEngine::Vector3;

// The managed side binds by the full name with its argument list and the native signature.
ManagedInternalCall<void(ScriptingObjectPtr, Vector3*)> s_GetPosition("ZelkoEngine.Transform::get_position_Injected(ZelkoEngine.Vector3&)");
// Getters and setters share the managed form Vector3&; the native signature tells them apart, with
// a const pointer for a value that is read and a plain one for a result that is written.
ManagedInternalCall<void(ScriptingObjectPtr, const Vector3*)> s_SetPosition("ZelkoEngine.Transform::set_position_Injected(ZelkoEngine.Vector3&)");
ManagedInternalCall<void(ScriptingObjectPtr, Vector3*)> s_GetLocalPosition("ZelkoEngine.Transform::get_localPosition_Injected(ZelkoEngine.Vector3&)");
ManagedInternalCall<void(ScriptingObjectPtr, const Vector3*)> s_SetLocalPosition("ZelkoEngine.Transform::set_localPosition_Injected(ZelkoEngine.Vector3&)");
ManagedInternalCall<void(ScriptingObjectPtr, Quaternion*)> s_GetRotation("ZelkoEngine.Transform::get_rotation_Injected(ZelkoEngine.Quaternion&)");
ManagedInternalCall<void(ScriptingObjectPtr, const Quaternion*)> s_SetRotation("ZelkoEngine.Transform::set_rotation_Injected(ZelkoEngine.Quaternion&)");
ManagedInternalCall<void(ScriptingObjectPtr, Quaternion*)> s_GetLocalRotation("ZelkoEngine.Transform::get_localRotation_Injected(ZelkoEngine.Quaternion&)");
ManagedInternalCall<void(ScriptingObjectPtr, const Quaternion*)> s_SetLocalRotation("ZelkoEngine.Transform::set_localRotation_Injected(ZelkoEngine.Quaternion&)");
ManagedInternalCall<void(ScriptingObjectPtr, Vector3*)> s_GetLocalScale("ZelkoEngine.Transform::get_localScale_Injected(ZelkoEngine.Vector3&)");
ManagedInternalCall<void(ScriptingObjectPtr, const Vector3*)> s_SetLocalScale("ZelkoEngine.Transform::set_localScale_Injected(ZelkoEngine.Vector3&)");
ManagedInternalCall<ScriptingObjectPtr(ScriptingObjectPtr)> s_GetParent("ZelkoEngine.Transform::GetParent()");
// The managed Boolean argument travels as int32_t, while the Boolean result comes back as bool.
ManagedInternalCall<bool(ScriptingObjectPtr, ScriptingObjectPtr, int32_t)> s_SetParent(
    "ZelkoEngine.Transform::SetParent(ZelkoEngine.Transform,System.Boolean)");
// Both vectors are inputs here, hence two const pointers; in the conversion calls below the second
// one receives the result.
ManagedInternalCall<void(ScriptingObjectPtr, const Vector3*, const Vector3*)> s_LookAt(
    "ZelkoEngine.Transform::Internal_LookAt_Injected(ZelkoEngine.Vector3&,ZelkoEngine.Vector3&)");
ManagedInternalCall<void(ScriptingObjectPtr, const Vector3*, Vector3*)> s_TransformDirection(
    "ZelkoEngine.Transform::TransformDirection_Injected(ZelkoEngine.Vector3&,ZelkoEngine.Vector3&)");
ManagedInternalCall<void(ScriptingObjectPtr, const Vector3*, Vector3*)> s_InverseTransformDirection(
    "ZelkoEngine.Transform::InverseTransformDirection_Injected(ZelkoEngine.Vector3&,ZelkoEngine.Vector3&)");
ManagedInternalCall<void(ScriptingObjectPtr, const Vector3*, Vector3*)> s_TransformPoint(
    "ZelkoEngine.Transform::TransformPoint_Injected(ZelkoEngine.Vector3&,ZelkoEngine.Vector3&)");
ManagedInternalCall<int32_t(ScriptingObjectPtr)> s_GetChildCount("ZelkoEngine.Transform::get_childCount()");
// The searched transform itself stands in the managed argument list here, whereas the other names
// leave self out; natively it is the first parameter either way.
ManagedInternalCall<ScriptingObjectPtr(ScriptingObjectPtr, ScriptingStringPtr, int32_t)> s_FindRelative(
    "ZelkoEngine.Transform::FindRelativeTransformWithPath(ZelkoEngine.Transform,System.String,System.Boolean)");
ManagedInternalCall<ScriptingObjectPtr(ScriptingObjectPtr, int32_t)> s_GetChild("ZelkoEngine.Transform::GetChild(System.Int32)");

// Takes the managed type as the actual value, so native results pass through ToManaged first. The
// tolerance absorbs float rounding, since a quarter turn computed in floats can leave a tiny
// remainder on the other axes.
void ExpectNear(const Vector3& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Root (at (10, 0, 0), turned 90 degrees about Y, scale 2) > Arm > Hand, and an inactive Hidden
// under Root.
class TransformBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        // Parents come before children because MakeChild needs the parent's pointer. Arm becomes
        // child 0 of Root and Hidden child 1, which the index checks rely on. The poses below are
        // local values set after linking, so the parenting does not alter them.
        root = MakeChild("Root", nullptr);
        arm = MakeChild("Arm", root);
        hand = MakeChild("Hand", arm);
        hidden = MakeChild("Hidden", root);
        hidden->GetGameObject().SetSelfActive(false);
        root->SetLocalPosition(Vector3f(10, 0, 0));
        // The angles are in radians; kPI / 2 about Y carries +Z onto +X.
        root->SetLocalRotation(EulerToQuaternion(Vector3f(0, kPI / 2, 0)));
        root->SetLocalScale(Vector3f(2, 2, 2));
        arm->SetLocalPosition(Vector3f(0, 0, 1));
    }
    // Only Root is destroyed, so a transform that a test detaches has to be put back under it, as
    // the reparenting test does with Hand, or be destroyed separately.
    void TearDown() override { DestroyObjectImmediately(&root->GetGameObject()); }

    // A null parent leaves the new transform a root. Otherwise the false keeps the local pose on
    // linking, so the child sits on its parent's origin until a position is set.
    Transform* MakeChild(const char* name, Transform* parent)
    {
        GameObject* gameObject = CreateGameObject(name, true, "Transform", nullptr);
        Transform* transform = gameObject->GetTransformPtr();
        if (parent != nullptr)
            transform->SetParent(parent, false);
        return transform;
    }
    // Repeated calls give the same wrapper for a transform, which lets the tests compare wrappers
    // by pointer.
    static ScriptingObjectPtr Wrap(Transform* transform) { return GetOrCreateScriptingWrapper(transform); }

    static constexpr float kPI = 3.14159265f;
    Transform* root = nullptr;
    Transform* arm = nullptr;
    Transform* hand = nullptr;
    Transform* hidden = nullptr;
};

TEST_F(TransformBindingsTest, EveryTransformCallIsBoundAndNoLongerPending)
{
    size_t bound = 0;
    // 23 is the length of the prefix with both colons, so a class whose name merely starts with
    // Transform is not counted.
    for (size_t i = 0; i < GetAllInternalCallCount(); ++i)
        if (strncmp(GetAllInternalCallName(i), "ZelkoEngine.Transform::", 23) == 0)
        {
            EXPECT_FALSE(IsInternalCallPending(i)) << GetAllInternalCallName(i);
            EXPECT_NE(ResolveManagedInternalCall(GetAllInternalCallName(i), 0), nullptr);
            ++bound;
        }
    // Guards against an empty pass, since with no matching name the loop would check nothing. The
    // number has to change when a Transform call is added or removed.
    EXPECT_EQ(bound, 19u);
}

TEST_F(TransformBindingsTest, PositionsRotationsAndScalesReadAndWriteTheTransform)
{
    Vector3 out = {};
    s_GetPosition(Wrap(arm), &out);
    ExpectNear(out, Vector3f(12, 0, 0)); // one unit forward, turned onto +X and scaled by 2
    s_GetLocalPosition(Wrap(arm), &out);
    ExpectNear(out, Vector3f(0, 0, 1));

    const Vector3 world = {10, 4, 0};
    // World to local undoes Root's pose: (10, 4, 0) less (10, 0, 0) is (0, 4, 0), the turn about Y
    // leaves that alone, and the scale of 2 halves it to (0, 2, 0).
    s_SetPosition(Wrap(arm), &world);
    ExpectNear(ToManaged(arm->GetLocalPosition()), Vector3f(0, 2, 0));
    const Vector3 local = {1, 2, 3};
    s_SetLocalPosition(Wrap(hand), &local);
    ExpectNear(ToManaged(hand->GetLocalPosition()), Vector3f(1, 2, 3));

    Quaternion rotation = {};
    s_GetRotation(Wrap(hand), &rotation);
    // Arm and Hand have no turn of their own, so Hand's world rotation equals Root's, with y and w
    // both about 0.707.
    const Quaternionf rootRotation = root->GetRotation();
    EXPECT_NEAR(rotation.y, rootRotation.y, 1e-5f);
    EXPECT_NEAR(rotation.w, rootRotation.w, 1e-5f);
    const Quaternion identity = {0, 0, 0, 1};
    s_SetRotation(Wrap(hand), &identity);
    s_GetLocalRotation(Wrap(hand), &rotation);
    EXPECT_NEAR(rotation.y, -rootRotation.y, 1e-5f) << "the local rotation undoes the parent's";
    s_SetLocalRotation(Wrap(hand), &identity);
    EXPECT_NEAR(hand->GetRotation().y, rootRotation.y, 1e-5f);

    const Vector3 scale = {1, 3, 0.5f};
    // Written and read in local space, so Root's scale of 2 does not show in the result.
    s_SetLocalScale(Wrap(hand), &scale);
    s_GetLocalScale(Wrap(hand), &out);
    ExpectNear(out, Vector3f(1, 3, 0.5f));
}

TEST_F(TransformBindingsTest, ParentsAndChildrenGoThroughWrappersAndChildIndicesAreChecked)
{
    EXPECT_EQ(s_GetParent(Wrap(hand)), Wrap(arm));
    EXPECT_EQ(s_GetParent(Wrap(root)), nullptr);
    EXPECT_EQ(s_GetChildCount(Wrap(root)), 2);
    // Inactive children are counted and keep their index.
    EXPECT_EQ(s_GetChild(Wrap(root), 1), Wrap(hidden));

    // The engine's own exception class, whichever class the core module provides for it.
    const std::string outOfBounds =
        std::string(GetScriptingClassName(GetScriptingObjectClass(CreateZelkoException("%s", "")))) + ": Transform child out of bounds";
    // Root has children 0 and 1, so 2 is the first index past the end; the negative and extreme
    // values cover the sign and overflow cases of the range check.
    for (int32_t index : {2, -1, INT32_MIN, INT32_MAX})
        EXPECT_EQ(RaisedBy([&] { s_GetChild(Wrap(root), index); }), outOfBounds) << index;
    EXPECT_EQ(RaisedBy([&] { s_GetChild(Wrap(hand), 0); }), outOfBounds);

    // To the root keeping the world pose, then back under the arm keeping the local pose.
    const Vector3f handWorld = hand->GetPosition();
    // Hand sits on Arm's origin, so its world position is (12, 0, 0), and detaching with the flag
    // set must keep it there.
    EXPECT_TRUE(s_SetParent(Wrap(hand), nullptr, 1));
    EXPECT_EQ(hand->GetParent(), nullptr);
    ExpectNear(ToManaged(hand->GetPosition()), handWorld);
    EXPECT_TRUE(s_SetParent(Wrap(hand), Wrap(arm), 0));
    EXPECT_EQ(hand->GetParent(), arm);
    // While Hand was a root its local position equalled its world one, (12, 0, 0). Keeping the
    // local pose carries those numbers under Arm unchanged, so the old world position is now the
    // local one.
    ExpectNear(ToManaged(hand->GetLocalPosition()), handWorld);
    EXPECT_EQ(s_GetChildCount(Wrap(arm)), 1);
}

TEST_F(TransformBindingsTest, PointsAndDirectionsConvertAndLookAtTurnsTheForwardAxis)
{
    const Vector3 forward = {0, 0, 1};
    Vector3 out = {};
    // Directions turn but do not scale: (0, 0, 1) becomes (1, 0, 0), of length 1 and not 2.
    s_TransformDirection(Wrap(arm), &forward, &out);
    ExpectNear(out, Vector3f(1, 0, 0));
    const Vector3 east = {1, 0, 0};
    s_InverseTransformDirection(Wrap(arm), &east, &out);
    ExpectNear(out, Vector3f(0, 0, 1));
    const Vector3 point = {0, 1, 0};
    // Points take the whole pose: (0, 1, 0) scales to (0, 2, 0), the turn leaves it alone, and
    // Arm's position (12, 0, 0) is added.
    s_TransformPoint(Wrap(arm), &point, &out);
    ExpectNear(out, Vector3f(12, 2, 0));

    const Vector3 up = {0, 1, 0};
    // Seen from Arm at (12, 0, 0), this target lies 5 units along -Z, so the forward axis must
    // become (0, 0, -1).
    const Vector3 target = {12, 0, -5};
    s_LookAt(Wrap(arm), &target, &up);
    s_TransformDirection(Wrap(arm), &forward, &out);
    ExpectNear(out, Vector3f(0, 0, -1));
    // A target on the transform itself leaves the rotation alone.
    const Quaternionf before = arm->GetRotation();
    const Vector3 self = {12, 0, 0};
    s_LookAt(Wrap(arm), &self, &up);
    EXPECT_EQ(arm->GetRotation(), before);
}

TEST_F(TransformBindingsTest, FindsDescendantsByPath)
{
    EXPECT_EQ(s_FindRelative(Wrap(root), CreateScriptingString("Arm/Hand"), 0), Wrap(hand));
    EXPECT_EQ(s_FindRelative(Wrap(root), CreateScriptingString("Hidden"), 0), Wrap(hidden));
    EXPECT_EQ(s_FindRelative(Wrap(root), CreateScriptingString("Hidden"), 1), nullptr) << "active only";
    // The first part matches, but a partial match must not be returned.
    EXPECT_EQ(s_FindRelative(Wrap(root), CreateScriptingString("Arm/Missing"), 0), nullptr);
    EXPECT_EQ(s_FindRelative(Wrap(root), nullptr, 0), nullptr);
}

TEST_F(TransformBindingsTest, NullOrDestroyedSelfAndMissingResultAddressesRaiseBeforeAnythingIsWritten)
{
    // The 7s are a marker that must survive the failing calls, which shows that no result was
    // written.
    Vector3 out = {7, 7, 7};
    EXPECT_EQ(RaisedBy([&] { s_GetPosition(nullptr, &out); }), "NullReferenceException: ");
    GameObject* doomed = CreateGameObject("Doomed", true, "Transform", nullptr);
    // Wrapped before the destruction, so the wrapper outlives its native transform and stands for
    // a destroyed object.
    ScriptingObjectPtr wrapper = Wrap(doomed->GetTransformPtr());
    DestroyObjectImmediately(doomed);
    EXPECT_EQ(RaisedBy([&] { s_GetPosition(wrapper, &out); }), "NullReferenceException: ");
    EXPECT_EQ(RaisedBy([&] { s_GetChildCount(wrapper); }), "NullReferenceException: ");
    EXPECT_EQ(RaisedBy([&] { s_FindRelative(wrapper, CreateScriptingString("Arm"), 0); }), "NullReferenceException: ");
    EXPECT_EQ(out.x, 7.0f);

    // The self is valid in these three calls, so the missing address is what gets reported, with
    // the parameter's name in parentheses.
    EXPECT_EQ(RaisedBy([&] { s_GetPosition(Wrap(arm), nullptr); }), "ArgumentNullException: Value cannot be null. (ret)");
    EXPECT_EQ(RaisedBy([&] { s_SetPosition(Wrap(arm), nullptr); }), "ArgumentNullException: Value cannot be null. (value)");
    EXPECT_EQ(RaisedBy([&] { s_TransformPoint(Wrap(arm), nullptr, &out); }), "ArgumentNullException: Value cannot be null. (position)");
    EXPECT_EQ(out.x, 7.0f);
}
}
