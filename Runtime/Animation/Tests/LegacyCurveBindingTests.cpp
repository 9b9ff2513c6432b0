// The legacy curve binding: clips' curves bound once per property below a root, the outermost
// transforms they move, each clip's own curve per bound curve, material attributes, and the
// writing of one blended value.
#include <gtest/gtest.h>
#include <limits>
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The cast is unchecked. It holds because SetUp registers this accessor for the Light class only.
float ReadIntensity(Object& target, const BoundCurve&)
{
    return static_cast<Light&>(target).GetIntensity();
}

void WriteIntensity(Object& target, const BoundCurve&, float value)
{
    static_cast<Light&>(target).SetIntensity(value);
}

// Two keys going from zero to one unit up. The times are parameters so that a test can place the
// last key at infinity.
AnimationCurveVec3 VectorCurve(float t0, float t1)
{
    AnimationCurveVec3 curve;
    curve.AddKey(KeyframeTpl<Vector3f>(t0, Vector3f(0.0f, 0.0f, 0.0f)));
    curve.AddKey(KeyframeTpl<Vector3f>(t1, Vector3f(0.0f, 1.0f, 0.0f)));
    return curve;
}

// Both keys are identity because the tests look only at which curve is bound, not at sampled
// values.
AnimationCurveQuat RotationCurve()
{
    AnimationCurveQuat curve;
    curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf::identity()));
    curve.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf::identity()));
    return curve;
}

AnimationCurve FloatKeys()
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 0.0f));
    curve.AddKey(Keyframe(1.0f, 1.0f));
    return curve;
}

// "Actor" with "Body" (a renderer with one material slot) over "Body/Trim", "Flag", "Lens" (a camera)
// and "Lamp" (a light).
class LegacyCurveBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = CreateGameObject("Actor", true, "Transform", nullptr);
        m_Body = Child("Body", m_Root, "MeshRenderer");
        m_Trim = Child("Trim", m_Body, nullptr);
        m_Flag = Child("Flag", m_Root, nullptr);
        m_Lens = Child("Lens", m_Root, "Camera");
        m_Lamp = Child("Lamp", m_Root, "Light");
        m_Intensity.Register("m_Intensity", GetSimpleTypeRecord(kSimpleTypeFloat), &ReadIntensity, &WriteIntensity, 0);
        // The light's own binding, registered at start-up, comes back after the test.
        m_LightBinding = GetGenericBindingCache()->GetCustomBinding(25);
        // Replaces the cache's entry, so the old binding has to be read first. The number 25 is
        // also the type that bound intensity curves carry in their low five bits, and the tests
        // pass it to Find.
        GetGenericBindingCache()->RegisterCustomBinding(*Light::GetTypeStatic(), 25, &m_Intensity);
        m_First = NewClip();
        m_Second = NewClip();
    }
    // The old binding goes back first because the cache would otherwise keep a pointer to
    // m_Intensity, which is a member and dies with the fixture.
    void TearDown() override
    {
        GetGenericBindingCache()->RegisterCustomBinding(*Light::GetTypeStatic(), 25, m_LightBinding);
        DestroyObjectImmediately(m_First);
        DestroyObjectImmediately(m_Second);
        DestroyObjectImmediately(m_Root);
    }
    // The component names end at the first null, so passing a null component creates an object
    // with only a Transform.
    static GameObject* Child(const char* name, GameObject* parent, const char* component)
    {
        GameObject* child = CreateGameObject(name, true, "Transform", component, nullptr);
        child->GetTransformPtr()->SetParent(parent->GetTransformPtr());
        return child;
    }
    static AnimationClip* NewClip()
    {
        AnimationClip* clip = CreateObject<AnimationClip>();
        clip->SetLegacy(true);
        return clip;
    }
    // Compares just the low five bits of the type, because for material curves the higher bits
    // hold the property name and the component. Returns the first match, or null. The pointer
    // leads into the bound array, so it must not be used after a Rebuild or a failed Validate.
    const BoundCurve* Find(uint32_t type, const Object* target) const
    {
        for (const BoundCurve& bound : m_Bindings.GetBoundCurves())
            if ((bound.targetType & 0x1F) == type && bound.targetObject == target)
                return &bound;
        return nullptr;
    }
    // The position in the bound array is also the position in each clip's curve list. The argument
    // has to be a non-null result of Find.
    size_t IndexOf(const BoundCurve* bound) const { return size_t(bound - m_Bindings.GetBoundCurves().data()); }

    GenericPropertyBinding m_Intensity;
    IAnimationBinding* m_LightBinding = nullptr;
    LegacyCurveBindings m_Bindings;
    GameObject *m_Root = nullptr, *m_Body = nullptr, *m_Trim = nullptr, *m_Flag = nullptr, *m_Lens = nullptr, *m_Lamp = nullptr;
    AnimationClip *m_First = nullptr, *m_Second = nullptr;
};
}

// Ten curves go in and eight bindings come out: the two clips share the rotation of "Body", and
// the path "Nowhere" finds no object.
TEST_F(LegacyCurveBindingTest, EachPropertyBindsOnceAndEachClipPointsAtItsOwnCurve)
{
    m_First->AddRotationCurve(RotationCurve(), core::string("Body"));
    m_First->AddEulerCurve(VectorCurve(0.0f, 1.0f), core::string("Body/Trim"));
    m_First->AddPositionCurve(VectorCurve(0.0f, 1.0f), core::string("Nowhere")); // names no object
    // A single component of the position binds as a plain float on the Transform, so "Body/Trim"
    // has two bindings that differ by type.
    m_First->AddFloatCurve(FloatKeys(), core::string("Body/Trim"), Transform::GetTypeStatic(), core::string("m_LocalPosition.y"));
    m_First->AddFloatCurve(FloatKeys(), core::string("Flag"), GameObject::GetTypeStatic(), core::string("m_IsActive"));
    // "Body" has only one material, yet the curve for slot 1 is still bound. The slot is not
    // checked against the renderer at this stage.
    m_First->AddFloatCurve(FloatKeys(), core::string("Body"), Material::GetTypeStatic(), core::string("[1]._Color.a"));
    m_First->AddFloatCurve(FloatKeys(), core::string("Lens"), Camera::GetTypeStatic(), core::string("m_Depth"));
    m_First->AddFloatCurve(FloatKeys(), core::string("Lamp"), Light::GetTypeStatic(), core::string("m_Intensity"));
    m_Second->AddRotationCurve(RotationCurve(), core::string("Body"));
    // The infinite key time does not stop the property from being bound. It only leaves this clip
    // without a curve for it, as checked below.
    m_Second->AddPositionCurve(VectorCurve(0.0f, std::numeric_limits<float>::infinity()), core::string("Flag"));

    // The null in the middle shows that clips keep their position: the second clip's curves are
    // found at index 2, not 1.
    AnimationClip* clips[] = {m_First, nullptr, m_Second};
    m_Bindings.Rebuild(*m_Root->GetTransformPtr(), clips, 3);
    const dynamic_array<BoundCurve>& bound = m_Bindings.GetBoundCurves();
    ASSERT_EQ(bound.size(), 8u) << "one per property; the missing path binds nothing";

    const BoundCurve* rotation = Find(kBindTransformRotation, m_Body->GetTransformPtr());
    const BoundCurve* euler = Find(kBindTransformEuler, m_Trim->GetTransformPtr());
    const BoundCurve* component = Find(kBindFloat, m_Trim->GetTransformPtr());
    const BoundCurve* active = Find(kBindGameObjectActive, m_Flag);
    const BoundCurve* alpha = Find(kBindMaterialVector, m_Body->QueryComponent<Renderer>());
    const BoundCurve* depth = Find(kBindFloat, m_Lens->QueryComponent<Camera>());
    const BoundCurve* intensity = Find(25, m_Lamp->QueryComponent<Light>());
    const BoundCurve* flagPosition = Find(kBindTransformPosition, m_Flag->GetTransformPtr());
    for (const BoundCurve* b : {rotation, euler, component, active, alpha, depth, intensity, flagPosition})
        ASSERT_NE(b, nullptr);
    // For material curves this pointer field carries the slot number itself and must not be
    // dereferenced.
    EXPECT_EQ(alpha->targetPtr, reinterpret_cast<void*>(uintptr_t(1))) << "the material slot";
    // The top three bits hold the component, and alpha is the fourth, so 3.
    EXPECT_EQ(alpha->targetType >> 29, 3u) << "the alpha component";
    EXPECT_EQ(intensity->customBinding, &m_Intensity);
    EXPECT_EQ(active->targetInstanceID, m_Flag->GetInstanceID());

    // The outermost moved transforms only: "Body" covers "Body/Trim".
    const dynamic_array<Transform*>& affected = m_Bindings.GetAffectedTransforms();
    // "Lens" and "Lamp" are animated too, but not through their transforms, so they are not
    // listed.
    ASSERT_EQ(affected.size(), 2u);
    EXPECT_EQ(affected[0], m_Body->GetTransformPtr());
    EXPECT_EQ(affected[1], m_Flag->GetTransformPtr());

    // The argument is the clip's index in the array given to Rebuild. The result runs parallel to
    // the bound curves, with null where the clip does not animate that property.
    const void* const* first = m_Bindings.GetClipCurves(0);
    const void* const* second = m_Bindings.GetClipCurves(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The entry is the address of the curve inside the clip, not a copy, so it holds only as long
    // as the clip keeps its curves in place.
    EXPECT_EQ(first[IndexOf(rotation)], &m_First->GetRotationCurves()[0].curve);
    EXPECT_EQ(second[IndexOf(rotation)], &m_Second->GetRotationCurves()[0].curve) << "a shared binding, each clip's own curve";
    EXPECT_EQ(second[IndexOf(euler)], nullptr);
    EXPECT_EQ(second[IndexOf(flagPosition)], nullptr) << "an infinite key time is never sampled";
    // Even the missing clip has a full list with one null per bound curve, so callers can index it
    // like any other.
    for (size_t i = 0; i < bound.size(); ++i)
        EXPECT_EQ(m_Bindings.GetClipCurves(1)[i], nullptr) << "a state without a clip animates nothing";
}

TEST_F(LegacyCurveBindingTest, ADestroyedTargetDropsTheBindings)
{
    m_First->AddFloatCurve(FloatKeys(), core::string("Lens"), Camera::GetTypeStatic(), core::string("m_Depth"));
    m_First->AddRotationCurve(RotationCurve(), core::string("Body"));
    AnimationClip* clips[] = {m_First};
    m_Bindings.Rebuild(*m_Root->GetTransformPtr(), clips, 1);
    ASSERT_EQ(m_Bindings.GetBoundCurves().size(), 2u);
    EXPECT_TRUE(m_Bindings.Validate());
    // Destroys the component alone; the "Lens" object stays, so its path can still be found in the
    // rebuild.
    DestroyObjectImmediately(m_Lens->QueryComponent<Camera>());
    EXPECT_FALSE(m_Bindings.Validate());
    // One dead target empties the whole set, including the rotation of "Body" whose target is
    // still alive. The caller has to run Rebuild before using the bindings again.
    EXPECT_TRUE(m_Bindings.GetBoundCurves().empty());
    m_Bindings.Rebuild(*m_Root->GetTransformPtr(), clips, 1);
    EXPECT_EQ(m_Bindings.GetBoundCurves().size(), 1u) << "rebuilt without the camera";
}

TEST_F(LegacyCurveBindingTest, AppliedValuesFollowTheirTypesRules)
{
    m_First->AddFloatCurve(FloatKeys(), core::string("Flag"), GameObject::GetTypeStatic(), core::string("m_IsActive"));
    m_First->AddFloatCurve(FloatKeys(), core::string("Body"), Material::GetTypeStatic(), core::string("[1]._Color.a"));
    AnimationClip* clips[] = {m_First};
    m_Bindings.Rebuild(*m_Root->GetTransformPtr(), clips, 1);
    const BoundCurve* active = Find(kBindGameObjectActive, m_Flag);
    ASSERT_NE(active, nullptr);
    // Activity depends on the value's distance from zero, not its sign: 0.0009 still counts as
    // zero, while -0.002 is far enough away to switch the object on.
    ApplyFloatToBinding(*active, 0.0009f);
    EXPECT_FALSE(m_Flag->IsSelfActive());
    ApplyFloatToBinding(*active, -0.002f);
    EXPECT_TRUE(m_Flag->IsSelfActive());
    const BoundCurve* alpha = Find(kBindMaterialVector, m_Body->QueryComponent<Renderer>());
    ASSERT_NE(alpha, nullptr);
    // Makes sure that slot 1 really is out of range; with a second material the next call would
    // write to it.
    ASSERT_EQ(m_Body->QueryComponent<Renderer>()->GetMaterialCount(), 1);
    ApplyFloatToBinding(*alpha, 0.5f); // slot 1 of a renderer with one material: nothing written, no fault

    int32_t number = 0;
    BoundCurve integer;
    integer.targetType = kBindInt;
    integer.targetPtr = &number;
    // -2.5 has to become -2, which rules out rounding down or away from zero, as both would give
    // -3.
    ApplyFloatToBinding(integer, -2.5f);
    EXPECT_EQ(number, -2);
    // Converting NaN to an integer is undefined in C++, so the result has to be chosen explicitly.
    // The value before was -2, so the 0 is a real write.
    ApplyFloatToBinding(integer, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(number, 0);
    BoundCurve reference;
    reference.targetType = kBindMaterialReference;
    reference.targetPtr = &number;
    // A recognisable value, different from the 1 that a stray write would leave.
    number = 9;
    ApplyFloatToBinding(reference, 1.0f);
    EXPECT_EQ(number, 9) << "a reference kind without a custom binding writes nothing";
}

TEST(LegacyCurveBinding, MaterialAttributesNameASlotAPropertyAndAComponent)
{
    struct Case
    {
        const char* attribute;
        bool binds;
        uint32_t slot;
        uint32_t type;
        uint32_t component;
        const char* property;
    };
    // A name without a suffix is a float. Letters r, g, b, a and x, y, z, w share components 0 to
    // 3, and a texture's scale comes before its offset: sx, sy, ox, oy are 0 to 3. The rejected
    // rows cover unknown suffixes and malformed slot prefixes, including a slot number too large
    // for 32 bits.
    const Case cases[] = {
        {"_Glow", true, 0, kBindMaterialFloat, 0, "_Glow"},
        {"[1]._Color.a", true, 1, kBindMaterialVector, 3, "_Color"},
        {"[12]._Color.w", true, 12, kBindMaterialVector, 3, "_Color"},
        {"_Color.b", true, 0, kBindMaterialVector, 2, "_Color"},
        {"_Color.y", true, 0, kBindMaterialVector, 1, "_Color"},
        {"_Color.x", true, 0, kBindMaterialVector, 0, "_Color"},
        {"_Color.r", true, 0, kBindMaterialVector, 0, "_Color"},
        {"_MainTex_ST.ox", true, 0, kBindMaterialScaleOffset, 2, "_MainTex_ST"},
        {"_MainTex_ST.oy", true, 0, kBindMaterialScaleOffset, 3, "_MainTex_ST"},
        {"_MainTex_ST.sx", true, 0, kBindMaterialScaleOffset, 0, "_MainTex_ST"},
        {"_MainTex_ST.sy", true, 0, kBindMaterialScaleOffset, 1, "_MainTex_ST"},
        {"_Color.rx", false, 0, 0, 0, nullptr},  // "r" only as the last character
        {"_Color.q", false, 0, 0, 0, nullptr},
        {"[-1]._Color.a", false, 0, 0, 0, nullptr}, // no slot before the first
        {"[1_Color.a", false, 0, 0, 0, nullptr},    // no closing bracket
        {"[]._Color.a", false, 0, 0, 0, nullptr},
        {"[1]_Color", false, 0, 0, 0, nullptr},     // the prefix needs its dot
        {"[99999999999]._Color.a", false, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        // The slot starts at 77, so an attribute without a prefix passes only if the parser itself
        // writes 0.
        uint32_t slot = 77, type = 0;
        ASSERT_EQ(ParseMaterialAttribute(core::string(c.attribute), slot, type), c.binds) << c.attribute;
        // After a failed parse the outputs are not looked at, so nothing here promises what they
        // contain.
        if (!c.binds)
            continue;
        EXPECT_EQ(slot, c.slot) << c.attribute;
        // The type packs 5 bits of kind, 24 bits of property name and 3 bits of component into 32.
        // For "[1]._Color.a" the top bits are 3, and the slot is returned separately.
        EXPECT_EQ(type & 0x1F, c.type) << c.attribute;
        EXPECT_EQ(type >> 29, c.component) << c.attribute;
        EXPECT_EQ(int32_t((type >> 5) & 0xFFFFFF), FastPropertyName::Make(c.property)) << c.attribute;
    }
}

TEST(LegacyCurveBinding, KeysHashTheirPathAndAttribute)
{
    const uint32_t a = ComputeBindingKeyHash("Body", "m_LocalRotation");
    EXPECT_EQ(a, ComputeBindingKeyHash("Body", "m_LocalRotation"));
    EXPECT_NE(a, ComputeBindingKeyHash("Body", "m_LocalPosition"));
    // The hash of this key must be neither 0 nor 1.
    EXPECT_GE(a, 2u);
    // The key stores the hash computed beforehand from path and attribute. The class is not part
    // of that hash, so equality has to compare it separately.
    const BindingKey key{"Body", Transform::GetTypeStatic(), "m_LocalRotation", nullptr, a};
    BindingKey other = key;
    EXPECT_TRUE(key == other);
    // Only the class changes while the stored hash stays, so a comparison by hash alone would
    // wrongly call the keys equal.
    other.type = GameObject::GetTypeStatic();
    EXPECT_FALSE(key == other) << "same hash, another class";
}
