// The generic binding cache: bindings made from names, fields of native components and of script
// instances bound through their classes' layouts, custom bindings by registration, and the rules
// by which bound values are read and written.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace GenericBindingCacheTests
{
    // The gap between the values matters to the script test, where a curve value of 2.6 has to
    // round to 3 and land on Run.
    enum class Gait : int32_t { Walk = 0, Run = 3 };
}
ZELKO_DECLARE_MANAGED_ENUM(GenericBindingCacheTests::Gait);

namespace GenericBindingCacheTests
{
    // One field for each way a script value is bound: float, bool, int, enum as a discrete int,
    // and an object reference. The attribute strings in the script test are these field names, so
    // renaming a field breaks its binding.
    struct Rigged : ZelkoEngine::MonoBehaviour
    {
        float speed;
        bool flag;
        int32_t count;
        Gait gait;
        ZelkoEngine::GameObject* target;
        ZELKO_MANAGED_CLASS();
    };
}

using namespace GenericBindingCacheTests;

ZELKO_BEGIN_MANAGED_ENUM(Gait, "Assembly-CSharp.dll", "GenericBindingCacheTests", "Gait")
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Rigged, "Assembly-CSharp.dll", "GenericBindingCacheTests", "Rigged", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(speed, kManagedFieldPublic)
    ZELKO_FIELD(flag, kManagedFieldPublic)
    ZELKO_FIELD(count, kManagedFieldPublic)
    ZELKO_FIELD(gait, kManagedFieldPublic)
    ZELKO_FIELD(target, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
// The cast is unchecked. It holds because the binding that reaches this function is made for the
// Camera class, even though its registration is on Behaviour.
float ReadLens(Object& target, const BoundCurve&)
{
    return static_cast<Camera&>(target).GetDepth();
}

void WriteLens(Object& target, const BoundCurve&, float value)
{
    static_cast<Camera&>(target).SetDepth(value);
}

// Returns a value the test never writes, so a read that went to the losing registration would show
// up as -1 instead of 7.5.
float ReadNothing(Object&, const BoundCurve&)
{
    return -1.0f;
}

void WriteNothing(Object&, const BoundCurve&, float) {}

// A root "Rig" with a child "Lens" that carries a camera.
class GenericBindingCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = CreateGameObject("Rig", true, "Transform", nullptr);
        m_Child = CreateGameObject("Lens", true, "Transform", "Camera", nullptr);
        m_Child->GetTransformPtr()->SetParent(m_Root->GetTransformPtr());
        m_Camera = m_Child->QueryComponent<Camera>();
    }
    // Only the root is destroyed explicitly; the child was parented under it in SetUp.
    void TearDown() override
    {
        DestroyObjectImmediately(m_Root);
    }
    // The path is the child's name relative to the root. A script of 0 is used for bindings that
    // don't belong to a script, and script tests pass the script's instance ID instead.
    GenericBinding Make(const RTTI* type, const char* attribute, bool isPPtrCurve = false, int32_t script = 0)
    {
        return m_Cache.CreateGenericBinding(core::string("Lens"), type, script, core::string(attribute), isPPtrCurve);
    }
    // Curves are bound against a transform, and the cache finds the component or game object from
    // there.
    Transform& Lens() { return *m_Child->GetTransformPtr(); }

    // Each test gets its own fixture and so its own cache, which keeps custom registrations and
    // script class tables from carrying over between tests.
    GenericBindingCache m_Cache;
    GameObject* m_Root = nullptr;
    GameObject* m_Child = nullptr;
    Camera* m_Camera = nullptr;
};
}

TEST_F(GenericBindingCacheTest, NativeFieldsBindByTheirStoredNamesWithTheirValueTypes)
{
    struct Case
    {
        const char* attribute;
        uint32_t type;
        const RTTI* valueType;
    };
    // The rows cover a plain field, bools, an int and a member inside a record reached by a dotted
    // name. The stored name is what counts, whether or not it has the m_ prefix.
    const Case cases[] = {
        {"m_Depth", kBindFloat, &GetSimpleTypeRecord(kSimpleTypeFloat)},
        {"orthographic", kBindBool, &GetSimpleTypeRecord(kSimpleTypeBool)},
        {"m_Enabled", kBindBool, &GetSimpleTypeRecord(kSimpleTypeBool)}, // a byte flagged as a bool
        {"m_TargetEye", kBindInt, &GetSimpleTypeRecord(kSimpleTypeInt)},
        {"m_NormalizedViewPortRect.width", kBindFloat, &GetSimpleTypeRecord(kSimpleTypeFloat)},
    };
    for (const Case& c : cases)
    {
        const GenericBinding binding = Make(Camera::GetTypeStatic(), c.attribute);
        // A custom type of 0 means that no registration claimed the attribute, so it is bound as a
        // field.
        EXPECT_EQ(binding.customType, 0) << c.attribute;
        EXPECT_EQ(binding.typeID, Camera::GetTypeStatic()->persistentTypeID);
        BoundCurve bound;
        // BindCurve reports success by returning the type record of the value, and null when
        // nothing was bound.
        EXPECT_EQ(m_Cache.BindCurve(binding, Lens(), bound), c.valueType) << c.attribute;
        EXPECT_EQ(bound.targetType, c.type) << c.attribute;
        EXPECT_EQ(bound.targetObject, m_Camera) << c.attribute;
        EXPECT_NE(bound.targetPtr, nullptr) << c.attribute;
    }

    // Written through the bound addresses, read back through the camera.
    BoundCurve depth, orthographic, enabled, path;
    // These are ASSERTs because the writes below go through the bound addresses.
    ASSERT_NE(m_Cache.BindCurve(Make(Camera::GetTypeStatic(), "m_Depth"), Lens(), depth), nullptr);
    ASSERT_NE(m_Cache.BindCurve(Make(Camera::GetTypeStatic(), "orthographic"), Lens(), orthographic), nullptr);
    ASSERT_NE(m_Cache.BindCurve(Make(Camera::GetTypeStatic(), "m_Enabled"), Lens(), enabled), nullptr);
    ASSERT_NE(m_Cache.BindCurve(Make(Camera::GetTypeStatic(), "m_TargetEye"), Lens(), path), nullptr);
    EXPECT_TRUE(SetBoundFloat(depth, 4.25f));
    EXPECT_FALSE(SetBoundFloat(depth, 4.25f)) << "the same value is no change";
    EXPECT_EQ(m_Camera->GetDepth(), 4.25f);
    // A bool is set by magnitude, not sign: -0.01 is far enough from zero to count as true, while
    // 0.0005 below is close enough to count as false.
    SetBoundFloat(orthographic, -0.01f);
    EXPECT_TRUE(m_Camera->GetOrthographic());
    SetBoundFloat(enabled, 0.0005f);
    EXPECT_FALSE(m_Camera->GetEnabled());
    SetBoundFloat(path, 2.5f);
    EXPECT_EQ(m_Camera->GetTargetEye(), 3);
    // The read returns the stored integer, so the fraction written is lost: 2.5 went in and 3
    // comes out.
    EXPECT_EQ(GetBoundFloat(path), 3.0f);
}

TEST_F(GenericBindingCacheTest, WhatHasNoFieldOfTheCurvesKindDoesNotBind)
{
    struct Case
    {
        const RTTI* type;
        const char* attribute;
        bool isPPtrCurve;
        const char* why;
    };
    // Each row fails for a different reason. The Light row names a class that the child, with only
    // a transform and a camera, doesn't carry.
    const Case cases[] = {
        {Camera::GetTypeStatic(), "m_NoSuchField", false, "no field of that name"},
        {Camera::GetTypeStatic(), "m_TargetTexture", false, "a float curve on a reference field"},
        {Camera::GetTypeStatic(), "m_Depth", true, "an object-reference curve on a float field"},
        {Camera::GetTypeStatic(), "m_NormalizedViewPortRect", false, "a record, not a value"},
        {Camera::GetTypeStatic(), "m_RenderingPath", false, "a field hidden from animation"},
        {Light::GetTypeStatic(), "m_Intensity", false, "no component of the class"},
    };
    for (const Case& c : cases)
    {
        // A fresh curve per row, so the null checks show that a failed bind leaves no pointer or
        // object behind.
        BoundCurve bound;
        EXPECT_EQ(m_Cache.BindCurve(Make(c.type, c.attribute, c.isPPtrCurve), Lens(), bound), nullptr) << c.why;
        EXPECT_EQ(bound.targetPtr, nullptr) << c.why;
        EXPECT_EQ(bound.targetObject, nullptr) << c.why;
    }
}

TEST_F(GenericBindingCacheTest, TheActiveFlagBindsBelowTheAnimatedRootOnly)
{
    BoundCurve bound;
    // An empty path stands for the animated root itself. The same attribute is refused there and
    // accepted on the child below.
    GenericBinding onRoot = m_Cache.CreateGenericBinding(core::string(), GameObject::GetTypeStatic(), 0, core::string("m_IsActive"), false);
    EXPECT_EQ(onRoot.path, 0u) << "the root's own path hashes to 0";
    EXPECT_EQ(m_Cache.BindCurve(onRoot, *m_Root->GetTransformPtr(), bound), nullptr);
    EXPECT_EQ(m_Cache.BindCurve(Make(GameObject::GetTypeStatic(), "m_Name"), Lens(), bound), nullptr);

    // The value type is an ordinary bool, but the target type is a kind of its own, because
    // activity is switched on the game object and not written to a bound field.
    ASSERT_EQ(m_Cache.BindCurve(Make(GameObject::GetTypeStatic(), "m_IsActive"), Lens(), bound), &GetSimpleTypeRecord(kSimpleTypeBool));
    EXPECT_EQ(bound.targetType, uint32_t(kBindGameObjectActive));
    EXPECT_EQ(bound.targetObject, m_Child);
    // The write takes effect although it returns false, so a caller can't use the result to learn
    // whether activity changed.
    EXPECT_FALSE(SetBoundFloat(bound, 0.0005f)) << "activity reports no change";
    EXPECT_FALSE(m_Child->IsSelfActive());
    EXPECT_EQ(GetBoundFloat(bound), 0.0f);
    SetBoundFloat(bound, -0.01f);
    EXPECT_TRUE(m_Child->IsSelfActive());
    EXPECT_EQ(GetBoundFloat(bound), 1.0f);
}

TEST(GenericBindingCache, BoundValuesFollowTheRoundingAndBoolRules)
{
    struct Case
    {
        uint32_t type;
        float value;
        int32_t stored;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Integers round as floor(value + 0.5), so halves go up: 2.5 gives 3, -2.5 gives -2, and -0.51
    // gives floor(-0.01) = -1. Values out of range stop at the nearest limit and NaN becomes 0. A
    // bool is true only when the magnitude is above 0.001, so 0.001 itself is false and 0.0011 is
    // true.
    const Case cases[] = {
        {kBindInt, 2.5f, 3},
        {kBindInt, -2.5f, -2},
        {kBindInt, 0.49f, 0},
        {kBindDiscreteInt, -0.51f, -1},
        {kBindInt, 3e9f, std::numeric_limits<int32_t>::max()},  // saturated, not undefined
        {kBindInt, -3e9f, std::numeric_limits<int32_t>::min()},
        {kBindInt, nan, 0},
        {kBindInt, std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
        {kBindBool, 0.0005f, 0},
        {kBindBool, 0.001f, 0},
        {kBindBool, -0.01f, 1},
        {kBindBool, 0.0011f, 1},
    };
    for (const Case& c : cases)
    {
        // The starting value of -7 matches no expected result, and each of its bytes is neither 0
        // nor 1, so a write that never happened fails in both the int and the bool rows.
        union
        {
            int32_t i;
            uint8_t b;
        } storage = {-7};
        BoundCurve bound;
        // The curve is filled in by hand, without a cache: for these kinds the test needs only the
        // target type and the address.
        bound.targetType = c.type;
        bound.targetPtr = &storage;
        SetBoundFloat(bound, c.value);
        // A bool occupies one byte, so only that byte is compared; the rest of the storage still
        // holds the starting value.
        const int32_t stored = c.type == kBindBool ? int32_t(storage.b) : storage.i;
        EXPECT_EQ(stored, c.stored) << c.type << " " << c.value;
        EXPECT_EQ(GetBoundFloat(bound), float(c.stored)) << c.type << " " << c.value;
    }
}

TEST_F(GenericBindingCacheTest, CustomBindingsTakeIndices20To37AndTheEarlierRegistrationWins)
{
    // Both are registered under the same name, so the lookup by attribute has to choose between
    // them. Their accessors differ so that the choice is visible in the values.
    GenericPropertyBinding first, second;
    first.Register("lens depth", GetSimpleTypeRecord(kSimpleTypeFloat), &ReadLens, &WriteLens, 0);
    second.Register("lens depth", GetSimpleTypeRecord(kSimpleTypeFloat), &ReadNothing, &WriteNothing, 0);
    {
        // The capture is scoped to the three refused calls, so the count of entries covers them
        // alone. Indices 19 and 38 sit just outside the accepted range.
        LogCapture log;
        EXPECT_FALSE(m_Cache.RegisterCustomBinding(*Camera::GetTypeStatic(), 19, &second));
        EXPECT_FALSE(m_Cache.RegisterCustomBinding(*Camera::GetTypeStatic(), 38, &second));
        EXPECT_FALSE(m_Cache.RegisterCustomBinding(*Camera::GetTypeStatic(), 255, &second));
        EXPECT_EQ(log.Entries().size(), 3u) << "each refusal is reported";
    }
    EXPECT_EQ(m_Cache.GetCustomBinding(19), nullptr);
    EXPECT_EQ(m_Cache.GetCustomBinding(200), nullptr) << "a stored byte past the table names no binding";

    // The behaviour class holds the camera: registered first, it wins over the camera's own.
    ASSERT_TRUE(m_Cache.RegisterCustomBinding(*Behaviour::GetTypeStatic(), 30, &first));
    // Index 37 is the last one accepted. This registration names the camera's exact class and
    // still loses to the earlier one on its base class, so order decides and not how closely the
    // class matches.
    ASSERT_TRUE(m_Cache.RegisterCustomBinding(*Camera::GetTypeStatic(), 37, &second));
    const GenericBinding binding = Make(Camera::GetTypeStatic(), "lens depth");
    // The binding stores the index of the winning registration, which is how BindCurve finds it
    // again later.
    EXPECT_EQ(binding.customType, 30);
    EXPECT_EQ(Make(Transform::GetTypeStatic(), "lens depth").customType, 0) << "a class outside both registrations";

    BoundCurve bound;
    EXPECT_EQ(m_Cache.BindCurve(binding, Lens(), bound), &GetSimpleTypeRecord(kSimpleTypeFloat));
    // For a custom curve the target type is the registration index itself, here 30, and the
    // accessors are reached through customBinding.
    EXPECT_EQ(bound.targetType, 30u);
    EXPECT_EQ(bound.customBinding, &first);
    EXPECT_EQ(bound.targetObject, m_Camera);
    // The value does reach the camera through WriteLens, as the next check shows. As with
    // activity, false here doesn't mean that nothing was written.
    EXPECT_FALSE(SetBoundFloat(bound, 7.5f)) << "custom bindings report no change";
    EXPECT_EQ(m_Camera->GetDepth(), 7.5f);
    EXPECT_EQ(GetBoundFloat(bound), 7.5f);
    BoundCurve throughScriptOrCustom;
    EXPECT_NE(m_Cache.BindScriptOrCustomCurve(binding, Lens(), throughScriptOrCustom), nullptr);
    EXPECT_EQ(m_Cache.BindScriptOrCustomCurve(Make(Camera::GetTypeStatic(), "m_Depth"), Lens(), throughScriptOrCustom), nullptr)
        << "native fields are not the script-or-custom path's";

    GenericBinding damaged = binding;
    // A custom type can come from stored data, so an index beyond the table has to fail the bind
    // instead of being looked up.
    damaged.customType = 200;
    EXPECT_EQ(m_Cache.BindCurve(damaged, Lens(), bound), nullptr);
}

TEST_F(GenericBindingCacheTest, ScriptFieldsBindOnTheBehavioursManagedInstance)
{
    MonoBehaviour& behaviour = AddScriptBehaviour(*m_Child, &Rigged::s_ManagedClass);
    Rigged* instance = static_cast<Rigged*>(static_cast<void*>(behaviour.GetInstance()));
    ASSERT_NE(instance, nullptr);
    // The binding identifies its behaviour by the instance ID of the script, not by class name.
    const int32_t script = behaviour.GetScript().GetInstanceID();
    // An ID of 0 would be the same as the default that Make uses for bindings without a script.
    ASSERT_NE(script, 0);

    struct Case
    {
        const char* attribute;
        uint32_t type;
        const void* field;
        bool isIntCurve;
    };
    // The expected addresses are the members of the live instance, so a bound write lands directly
    // in the script object. Only the enum sets isIntCurve; the plain int is still driven by a
    // float curve.
    const Case cases[] = {
        {"speed", kBindFloat, &instance->speed, false},
        {"flag", kBindBool, &instance->flag, false},
        {"count", kBindInt, &instance->count, false},
        {"gait", kBindDiscreteInt, &instance->gait, true},
    };
    for (const Case& c : cases)
    {
        const GenericBinding binding = Make(MonoBehaviour::GetTypeStatic(), c.attribute, false, script);
        EXPECT_EQ(binding.isIntCurve, c.isIntCurve) << c.attribute;
        BoundCurve bound;
        EXPECT_NE(m_Cache.BindCurve(binding, Lens(), bound), nullptr) << c.attribute;
        EXPECT_EQ(bound.targetType, c.type) << c.attribute;
        EXPECT_EQ(bound.targetPtr, c.field) << c.attribute;
        EXPECT_EQ(bound.targetObject, &behaviour) << c.attribute;
    }
    // Four fields were bound, yet one table exists, so the layout of a class is built once and
    // shared by its bindings.
    EXPECT_EQ(m_Cache.GetScriptClassTableCount(), 1u) << "one table per script class";

    BoundCurve gait;
    m_Cache.BindCurve(Make(MonoBehaviour::GetTypeStatic(), "gait", false, script), Lens(), gait);
    // floor(2.6 + 0.5) is 3, the value of Run.
    SetBoundFloat(gait, 2.6f);
    EXPECT_EQ(instance->gait, Gait::Run);

    // The reference field takes object-reference curves only, with the referenced class.
    BoundCurve reference;
    // The curve kind has to match the field: the same attribute fails as a float curve and binds
    // as an object-reference curve just below.
    EXPECT_EQ(m_Cache.BindCurve(Make(MonoBehaviour::GetTypeStatic(), "target", false, script), Lens(), reference), nullptr);
    ASSERT_EQ(m_Cache.BindCurve(Make(MonoBehaviour::GetTypeStatic(), "target", true, script), Lens(), reference),
              GameObject::GetTypeStatic());
    // References are passed as instance IDs, and the result tells whether the reference changed:
    // true for the first write and false for the repeat.
    EXPECT_TRUE(SetBoundObjectReference(reference, m_Root->GetInstanceID()));
    EXPECT_FALSE(SetBoundObjectReference(reference, m_Root->GetInstanceID()));
    EXPECT_NE(instance->target, nullptr);
    EXPECT_EQ(GetBoundObjectReference(reference), m_Root->GetInstanceID());
    // An ID of 0 clears the field, which counts as a change because it held the root before.
    EXPECT_TRUE(SetBoundObjectReference(reference, 0));
    EXPECT_EQ(GetBoundObjectReference(reference), 0);

    BoundCurve missing;
    // The field name is valid and the behaviour is present, but the script ID doesn't match, so
    // the bind fails instead of falling back to another script's field.
    EXPECT_EQ(m_Cache.BindCurve(Make(MonoBehaviour::GetTypeStatic(), "speed", false, script + 1000), Lens(), missing), nullptr)
        << "no behaviour runs that script";
    // Clearing comes last, after every curve in this test has been used.
    m_Cache.ClearScriptClassTables();
    EXPECT_EQ(m_Cache.GetScriptClassTableCount(), 0u);
}

// Both parts are needed: the custom type alone isn't enough on a Transform, and the Animator's
// type alone isn't enough with a custom type of 0.
TEST(GenericBindingCache, MuscleBindingsAreTheAnimatorsCustomType8)
{
    GenericBinding binding;
    binding.typeID = Animator::GetTypeStatic()->persistentTypeID;
    binding.customType = kMuscleBindingCustomType;
    EXPECT_TRUE(IsMuscleBinding(binding));
    binding.customType = 0;
    EXPECT_FALSE(IsMuscleBinding(binding));
    binding.typeID = Transform::GetTypeStatic()->persistentTypeID;
    binding.customType = kMuscleBindingCustomType;
    EXPECT_FALSE(IsMuscleBinding(binding));
}

TEST(GenericBindingCache, TheModulesCacheExistsWhileTheRuntimeRuns)
{
    // This is the shared cache of the running module, separate from the one each fixture builds
    // for itself.
    ASSERT_NE(GetGenericBindingCache(), nullptr);
}
