// The six constraint components on game objects: their axis masks and evaluation records, and the
// manager's frame: ordering by dependency, the job evaluation of each kind and the write-back.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Animation/Constraints/AimConstraint.h"
#include "Runtime/Animation/Constraints/ConstraintManager.h"
#include "Runtime/Animation/Constraints/LookAtConstraint.h"
#include "Runtime/Animation/Constraints/ParentConstraint.h"
#include "Runtime/Animation/Constraints/PositionConstraint.h"
#include "Runtime/Animation/Constraints/RotationConstraint.h"
#include "Runtime/Animation/Constraints/ScaleConstraint.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformWorldSpace.h"

namespace ConstraintTests
{
namespace
{
void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The same rotation, either sign.
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance, const std::string& what)
{
    // The dot product of two unit quaternions is the cosine of half the angle between them, and q
    // and -q are the same rotation, hence the absolute value. The tolerance is on that cosine, not
    // on degrees: 1e-5 lets through about half a degree, 1e-4 about 1.6 degrees.
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, tolerance) << what << " (" << a.x << " " << a.y << " " << a.z << " " << a.w << ")";
}

Quaternionf AboutY(float degrees)
{
    // A quaternion holds the sine and cosine of half the angle, so the factor is pi / 360. For 90
    // degrees, half is 0.7854 radians and both y and w come out as 0.7071.
    const float half = degrees * 0.00872664626f;
    return Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half));
}

// Game objects made for one test and destroyed with it; constraints added as components.
class Scene : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Newest first. The test before the decrement lets the unsigned index stop at 0 and
        // handles an empty list. The manager is global, so an object left alive here would take
        // part in the next test's Run.
        for (size_t i = m_Objects.size(); i-- > 0;)
            DestroyObjectImmediately(m_Objects[i]);
    }
    GameObject& MakeObject(const char* name, const Vector3f& position, Transform* parent = nullptr)
    {
        GameObject* object = CreateGameObject(name, true, "Transform", nullptr);
        // The parent is set before the position, so the position given is in the parent's space
        // and is not converted.
        if (parent != nullptr)
            object->GetTransformPtr()->SetParent(parent, false);
        object->GetTransformPtr()->SetLocalPosition(position);
        // Root objects alone are listed: a child goes with its parent, and listing it too would
        // destroy it twice.
        if (parent == nullptr)
            m_Objects.push_back(object);
        return *object;
    }
    template<class T>
    T& Add(GameObject& object)
    {
        // The component is made from T's own type string, which is what lets the static_cast below
        // hold.
        core::string error;
        Zelko::Component* component = AddComponentByName(object, T::GetTypeString(), &error);
        if (component == nullptr)
            ADD_FAILURE() << error.c_str();
        return *static_cast<T*>(component);
    }
    static Transform& Tr(GameObject& object) { return *object.GetTransformPtr(); }
    // Calls the manager directly, without the player loop, so one call stands for one frame and
    // evaluates the constraints of all living objects, not just the last one made.
    static void Run() { GetConstraintManager().Update(); }

    std::vector<GameObject*> m_Objects;
};
} // namespace

using ConstraintAxisMasks = Scene;
using ConstraintManagerTest = Scene;

TEST_F(ConstraintAxisMasks, EachFlagIsItsOwnBitAndNothingEverLeavesThreeBits)
{
    GameObject& object = MakeObject("Masks", Vector3f::zero);
    PositionConstraint& position = Add<PositionConstraint>(object);
    RotationConstraint& rotation = Add<RotationConstraint>(object);
    ScaleConstraint& scale = Add<ScaleConstraint>(object);
    AimConstraint& aim = Add<AimConstraint>(object);
    struct Case
    {
        uint8_t flags;
        int32_t mask;
    };
    // 0xf8 sets only bits 3 to 7, so nothing is left of it, and 0x42 loses bit 6 and keeps bit 1,
    // giving 2. The other rows show that a flag is neither moved nor mixed with its neighbours.
    const Case cases[] = {{0, 0}, {7, 7}, {2, 2}, {5, 5}, {1, 1}, {0xf8, 0}, {0xff, 7}, {0x42, 2}};
    for (const Case& c : cases)
    {
        position.SetTranslationAxis(c.flags);
        rotation.SetRotationAxis(c.flags);
        scale.SetScaleAxis(c.flags);
        aim.SetRotationAxis(c.flags);
        EXPECT_EQ(position.GetTranslationAxes(), c.mask) << int(c.flags);
        EXPECT_EQ(rotation.GetRotationAxes(), c.mask) << int(c.flags);
        EXPECT_EQ(scale.GetScaleAxes(), c.mask) << int(c.flags);
        EXPECT_EQ(aim.GetRotationAxes(), c.mask) << int(c.flags);
    }

    // The parent's byte: translation in bits 0-2, rotation in bits 3-5, bits 6 and 7 in neither.
    ParentConstraint& parent = Add<ParentConstraint>(object);
    // 0x21 is binary 100001: bit 0 gives translation 1, and bit 5 moved down by three gives
    // rotation 4. 0x12 sets bits 1 and 4, so both masks are 2.
    const struct
    {
        uint8_t byte;
        int32_t translation, rotation;
    } parents[] = {{0x21, 1, 4}, {0x38, 0, 7}, {0x07, 7, 0}, {0xff, 7, 7}, {0xc0, 0, 0}, {0x12, 2, 2}};
    for (const auto& c : parents)
    {
        parent.SetAffectAxes(c.byte);
        EXPECT_EQ(parent.GetTranslationAxes(), c.translation) << int(c.byte);
        EXPECT_EQ(parent.GetRotationAxes(), c.rotation) << int(c.byte);
    }
}

TEST_F(ConstraintAxisMasks, EachRecordTakesItsOwnKindsMasksAndTheOthersStayZero)
{
    GameObject& object = MakeObject("Records", Vector3f::zero);
    PositionConstraint& position = Add<PositionConstraint>(object);
    RotationConstraint& rotation = Add<RotationConstraint>(object);
    ScaleConstraint& scale = Add<ScaleConstraint>(object);
    AimConstraint& aim = Add<AimConstraint>(object);
    ParentConstraint& parent = Add<ParentConstraint>(object);
    LookAtConstraint& lookAt = Add<LookAtConstraint>(object);
    position.SetTranslationAxis(2);
    rotation.SetRotationAxis(5);
    scale.SetScaleAxis(1);
    aim.SetRotationAxis(4);
    parent.SetAffectAxes(0x21);
    // Masks as expected in mode 0. A 0 means that the kind does not drive that channel at all, so
    // each driven channel needs a mask other than 0 for the checks below to tell the two apart.
    const struct
    {
        const Constraint* constraint;
        int32_t kind, translation, rotation, scale;
    } cases[] = {
        {&position, kConstraintPosition, 2, 0, 0}, {&rotation, kConstraintRotation, 0, 5, 0}, {&scale, kConstraintScale, 0, 0, 1},
        {&aim, kConstraintAim, 0, 4, 0},           {&parent, kConstraintParent, 1, 4, 0},     {&lookAt, kConstraintAim, 0, 7, 0},
    };
    for (const auto& c : cases)
    {
        for (int32_t mode : {0, 1, 2, 3})
        {
            const_cast<Constraint*>(c.constraint)->SetEvaluationMode(mode);
            // A fresh record for each mode, so a mask that FillJobRecord does not write shows its
            // default of 0 rather than a value from the round before.
            ConstraintJobRecord record;
            c.constraint->FillJobRecord(record);
            const bool own = mode == 0;
            // 7 where the component's own flags do not count: in modes 1 to 3, and for the look-at
            // constraint in mode 0 too. Otherwise -1, which sends the checks to the mask in the
            // table. The parent's row thus expects 1, 4, 0 in mode 0 and 7, 7, 0 in mode 2.
            const int32_t all = c.constraint == &lookAt || !own ? 7 : -1;
            EXPECT_EQ(record.kind, c.kind);
            EXPECT_EQ(record.translationAxes, c.translation == 0 ? 0 : all == 7 ? 7 : c.translation) << c.kind << " mode " << mode;
            EXPECT_EQ(record.rotationAxes, c.rotation == 0 ? 0 : all == 7 ? 7 : c.rotation) << c.kind << " mode " << mode;
            EXPECT_EQ(record.scaleAxes, c.scale == 0 ? 0 : all == 7 ? 7 : c.scale) << c.kind << " mode " << mode;
        }
        // Back to mode 0, which the check after the loop depends on: in another mode the position
        // mask would be 7 anyway and would say nothing about the offsets flag.
        const_cast<Constraint*>(c.constraint)->SetEvaluationMode(0);
    }
    // Without its offsets the component's masks give way to all axes.
    position.SetAppliesOffsets(false);
    ConstraintJobRecord record;
    position.FillJobRecord(record);
    EXPECT_EQ(record.translationAxes, 7);
}

// The evaluation-mode table, and the look-at constraint's differences from it.
TEST_F(ConstraintManagerTest, TheEvaluationModeChoosesRestValuesOffsetsAndWeight)
{
    GameObject& object = MakeObject("Modes", Vector3f::zero);
    RotationConstraint& rotation = Add<RotationConstraint>(object);
    LookAtConstraint& lookAt = Add<LookAtConstraint>(object);
    for (Constraint* c : {static_cast<Constraint*>(&rotation), static_cast<Constraint*>(&lookAt)})
        c->SetWeight(1.5f);
    // Rest and offset use different axes, x and y, and the checks read just those. A record that
    // mixed them up would show 0 where 10 or 20 is expected.
    rotation.SetRotationAtRest(Vector3f(10, 0, 0));
    rotation.SetRotationOffset(Vector3f(0, 20, 0));
    lookAt.SetRotationAtRest(Vector3f(10, 0, 0));
    lookAt.SetRotationOffset(Vector3f(0, 20, 0));
    // The first three numbers are for the rotation constraint, the last three for the look-at.
    // They part in two ways: the weight 1.5 is cut to 1 for the rotation alone, and in mode 0
    // without offsets the rotation keeps its rest value 10 while the look-at drops it. Mode 5
    // behaves like modes 1 and 2.
    const struct
    {
        int32_t mode;
        bool applies;
        float restX, offsetY, weight;
        float lookRestX, lookOffsetY, lookWeight;
    } cases[] = {
        {0, true, 10, 20, 1, 10, 20, 1.5f}, {0, false, 10, 0, 1, 0, 0, 1.5f}, {2, true, 0, 0, 1, 0, 0, 1.5f},
        {3, true, 0, 20, 1, 0, 20, 1.5f},   {1, true, 0, 0, 1, 0, 0, 1.5f},   {5, false, 0, 0, 1, 0, 0, 1.5f},
    };
    for (const auto& c : cases)
    {
        for (Constraint* k : {static_cast<Constraint*>(&rotation), static_cast<Constraint*>(&lookAt)})
        {
            k->SetEvaluationMode(c.mode);
            k->SetAppliesOffsets(c.applies);
        }
        ConstraintJobRecord r, l;
        rotation.FillJobRecord(r);
        lookAt.FillJobRecord(l);
        EXPECT_EQ(r.rotationAtRest.v.x, c.restX) << c.mode << c.applies;
        EXPECT_EQ(r.rotationOffset.v.y, c.offsetY) << c.mode << c.applies;
        EXPECT_EQ(r.weight, c.weight) << c.mode << c.applies;
        EXPECT_EQ(l.rotationAtRest.v.x, c.lookRestX) << c.mode << c.applies;
        EXPECT_EQ(l.rotationOffset.v.y, c.lookOffsetY) << c.mode << c.applies;
        EXPECT_EQ(l.weight, c.lookWeight) << c.mode << c.applies;
        EXPECT_EQ(l.aimVector.v.z, 1.0f);
    }
    // A weight below 0 is clamped for the table's kinds only.
    rotation.SetEvaluationMode(0);
    rotation.SetWeight(-0.5f);
    ConstraintJobRecord r;
    rotation.FillJobRecord(r);
    EXPECT_EQ(r.weight, 0.0f);
}

TEST_F(ConstraintManagerTest, PositionAndRotationFollowTheirWeightedSourcesThroughMasksAndRest)
{
    GameObject& source = MakeObject("Source", Vector3f(2, 4, 6));
    Tr(source).SetRotation(AboutY(60));
    GameObject& follower = MakeObject("Follower", Vector3f(9, 9, 9));
    // Both constraints sit on one object and drive different channels, so their results can be
    // checked after a single Run.
    PositionConstraint& position = Add<PositionConstraint>(follower);
    position.AddSource(Tr(source), 0.5f);
    RotationConstraint& rotation = Add<RotationConstraint>(follower);
    rotation.AddSource(Tr(source), 0.3f);
    Run();
    // One position source keeps its weight: half the source's position. One rotation source counts whole.
    ExpectNear(Tr(follower).GetLocalPosition(), Vector3f(1, 2, 3), 1e-5f, "half the source");
    ExpectSameRotation(Tr(follower).GetLocalRotation(), AboutY(60), 1e-5f, "the source's rotation");

    // y alone, with a rest value, an offset and weight 0.5: rest + (target + offset - rest) / 2.
    position.SetTranslationAxis(2);
    position.SetTranslationAtRest(Vector3f(0, 10, 0));
    position.SetTranslationOffset(Vector3f(0, 1, 0));
    position.SetWeight(0.5f);
    // The start values tell the axes apart. The mask keeps x at 7 and z at 8, while y becomes 6.5:
    // the source's 4 at weight 0.5 is 2, the offset makes it 3, and half the way from rest 10 to 3
    // is 6.5.
    Tr(follower).SetLocalPosition(Vector3f(7, 0, 8));
    Run();
    ExpectNear(Tr(follower).GetLocalPosition(), Vector3f(7, 10 + (2 + 1 - 10) * 0.5f, 8), 1e-5f, "y alone");

    // Weights summing to 0: the rest values on every axis, whatever mask and weight say.
    position.GetSourcesForEdit()[0].m_Weight = 0.0f;
    Run();
    // x and z, which the mask kept at 7 and 8 a frame ago, now take the rest value's zeros, and y
    // takes the full 10 although the constraint's weight is still 0.5.
    ExpectNear(Tr(follower).GetLocalPosition(), Vector3f(0, 10, 0), 1e-6f, "rest");
    // A source that resolves to nothing is left out: the record has none and rests as well.
    position.GetSourcesForEdit()[0].m_Weight = 1.0f;
    // The test counts on no living object having this instance ID.
    position.GetSourcesForEdit()[0].m_SourceTransform.SetInstanceID(123456789);
    // Mode 2 replaces the stored rest value (0, 10, 0) by zero, so the zero expected below cannot
    // be mistaken for the component's own rest value.
    position.SetEvaluationMode(2);
    Tr(follower).SetLocalPosition(Vector3f(7, 0, 8));
    Run();
    ExpectNear(Tr(follower).GetLocalPosition(), Vector3f::zero, 1e-6f, "defaults in mode 2");

    // Two rotation sources: the second moved halfway; a source of weight below 1e-6 is passed over.
    GameObject& other = MakeObject("Other", Vector3f::zero);
    Tr(other).SetRotation(AboutY(-60));
    // Raised from 0.3 so that both sources weigh the same and the expected blend is the exact
    // middle, which is no turn at all.
    rotation.GetSourcesForEdit()[0].m_Weight = 1.0f;
    rotation.AddSource(Tr(other), 1.0f);
    Run();
    ExpectSameRotation(Tr(follower).GetLocalRotation(), Quaternionf::identity(), 1e-5f, "halfway between +60 and -60");
    rotation.GetSourcesForEdit()[1].m_Weight = 1e-7f;
    Run();
    ExpectSameRotation(Tr(follower).GetLocalRotation(), AboutY(60), 1e-5f, "the tiny source ignored");
}

TEST_F(ConstraintManagerTest, AConstraintOnAChildConvertsIntoItsParentsSpace)
{
    GameObject& source = MakeObject("Source", Vector3f(4, 0, 0));
    GameObject& parent = MakeObject("Parent", Vector3f(1, 0, 0));
    // The parent's position, rotation and scale all enter the conversion. From (1, 0, 0) the
    // source lies 3 along x; turned back by 90 degrees that is 3 along z, and halved for the scale
    // the child's local position is (0, 0, 1.5). Leaving out one of the three steps would miss the
    // world position checked below.
    Tr(parent).SetRotation(AboutY(90));
    Tr(parent).SetLocalScale(Vector3f(2, 2, 2));
    GameObject& child = MakeObject("Child", Vector3f::zero, &Tr(parent));
    Add<PositionConstraint>(child).AddSource(Tr(source), 1.0f);
    ScaleConstraint& scale = Add<ScaleConstraint>(child);
    scale.AddSource(Tr(source), 1.0f);
    // Set after the source was added: its transform is read during Run, not when AddSource is
    // called.
    Tr(source).SetLocalScale(Vector3f(3, 4, 5));
    Run();
    ExpectNear(Tr(child).GetPosition(), Vector3f(4, 0, 0), 1e-5f, "world position reached");
    // The world scale (3, 4, 5) over the parent's 2.
    ExpectNear(Tr(child).GetLocalScale(), Vector3f(1.5f, 2, 2.5f), 1e-4f, "scale in parent space");
    // The hierarchy stores a scale kind beside each scale. The three axes now differ, so a
    // write-back that changed the scale alone could leave the kind at uniform.
    EXPECT_NE(Tr(child).GetTransformAccess().hierarchy->scaleKind[Tr(child).GetTransformAccess().index], uint32_t(kUniformScaleTransform))
        << "the scale kind follows the written scale";
}

TEST_F(ConstraintManagerTest, ScaleIsTheWeightedGeometricMeanAndAnEvenCountDropsTheOffsetsSign)
{
    GameObject& a = MakeObject("A", Vector3f::zero);
    GameObject& b = MakeObject("B", Vector3f::zero);
    // Chosen for round roots at equal weights: sqrt(1 * 4) = 2, sqrt(4 * 1) = 2 and sqrt(2 * 8) =
    // 4. An arithmetic mean would give 2.5, 2.5 and 5.
    Tr(a).SetLocalScale(Vector3f(1, 4, 2));
    Tr(b).SetLocalScale(Vector3f(4, 1, 8));
    GameObject& scaled = MakeObject("Scaled", Vector3f::zero);
    ScaleConstraint& scale = Add<ScaleConstraint>(scaled);
    scale.AddSource(Tr(a), 1.0f);
    scale.AddSource(Tr(b), 1.0f);
    scale.SetScaleOffset(Vector3f(-1, 1, 1));
    Run();
    ExpectNear(Tr(scaled).GetLocalScale(), Vector3f(2, 2, 4), 1e-4f, "geometric mean, the negative offset's sign not applied");
    // An odd count applies it.
    scale.GetSourcesForEdit().pop_back();
    Run();
    ExpectNear(Tr(scaled).GetLocalScale(), Vector3f(-1, 4, 2), 1e-4f, "one source, negative offset");
}

TEST_F(ConstraintManagerTest, AimTurnsTheAimAxisToTheTargetAndTheUpAxisToTheWorldUp)
{
    GameObject& target = MakeObject("Target", Vector3f(5, 0, 0));
    GameObject& aimer = MakeObject("Aimer", Vector3f::zero);
    AimConstraint& aim = Add<AimConstraint>(aimer);
    aim.AddSource(Tr(target), 1.0f);
    // The target lies along x and every expected up is at right angles to it, so the up axis can
    // reach it exactly. The scene row passes a zero vector because the up comes from the scene.
    // The object-rotation row has no up object set, and its vector is expected to count unrotated.
    // Type 99 is not one of the named types and still ends with y up.
    const struct
    {
        int32_t upType;
        Vector3f worldUp;
        Vector3f expectedUp;
    } cases[] = {
        {kWorldUpScene, Vector3f::zero, Vector3f(0, 1, 0)},
        {kWorldUpVector, Vector3f(0, 0, 1), Vector3f(0, 0, 1)},
        {kWorldUpVector, Vector3f(0, 0, -1), Vector3f(0, 0, -1)},
        {kWorldUpObjectRotation, Vector3f(0, 1, 0), Vector3f(0, 1, 0)},
        {99, Vector3f::zero, Vector3f(0, 1, 0)},
    };
    for (const auto& c : cases)
    {
        aim.SetUpType(c.upType);
        aim.SetWorldUpVector(c.worldUp);
        Run();
        // Two axes are enough to fix a rotation, so checking where z and y end up covers all of
        // it, including the twist about the aim direction.
        const Quaternionf q = Tr(aimer).GetRotation();
        ExpectNear(RotateVector(q, Vector3f::zAxis), Vector3f(1, 0, 0), 1e-4f, "aim axis to the target");
        ExpectNear(RotateVector(q, Vector3f::yAxis), c.expectedUp, 1e-4f, "up axis, type " + std::to_string(c.upType));
    }
    // A world up along the aim direction gives no twist: the up axis stays where the aim rotation put it.
    aim.SetUpType(kWorldUpVector);
    aim.SetWorldUpVector(Vector3f(1, 0, 0));
    Run();
    const Quaternionf parallel = Tr(aimer).GetRotation();
    // The shortest turn from z to x is 90 degrees about y, which leaves the up axis on y.
    ExpectSameRotation(parallel, ConstraintShortestRotation(Vector3f::zAxis, Vector3f(1, 0, 0)), 1e-5f, "no twist");

    // The object up: towards the up object; the look-at constraint uses its own up vector and object.
    GameObject& above = MakeObject("Above", Vector3f(0, 0, -3));
    aim.SetUpType(kWorldUpObject);
    aim.SetWorldUpObject(PPtr<Transform>(Tr(above).GetInstanceID()));
    Run();
    ExpectNear(RotateVector(Tr(aimer).GetRotation(), Vector3f::yAxis), Vector3f(0, 0, -1), 1e-4f, "up toward the object");
    // The look-at constraint goes on the same object, so the aim is switched off to leave a single
    // constraint turning the transform.
    aim.SetEnabled(false);
    LookAtConstraint& lookAt = Add<LookAtConstraint>(aimer);
    lookAt.AddSource(Tr(target), 1.0f);
    lookAt.SetUseUpObject(true);
    lookAt.SetWorldUpObject(PPtr<Transform>(Tr(above).GetInstanceID()));
    Run();
    ExpectNear(RotateVector(Tr(aimer).GetRotation(), Vector3f::zAxis), Vector3f(1, 0, 0), 1e-4f, "look-at z to the target");
    ExpectNear(RotateVector(Tr(aimer).GetRotation(), Vector3f::yAxis), Vector3f(0, 0, -1), 1e-4f, "look-at up toward the object");
}

TEST_F(ConstraintManagerTest, TheParentConstraintCarriesItsTransformWithEachSourcesOffsets)
{
    GameObject& carrier = MakeObject("Carrier", Vector3f(1, 2, 3));
    Tr(carrier).SetRotation(AboutY(90));
    GameObject& carried = MakeObject("Carried", Vector3f::zero);
    ParentConstraint& parent = Add<ParentConstraint>(carried);
    parent.AddSource(Tr(carrier), 1.0f);
    // Offsets are found by the source's index, so the first entry of each list belongs to the
    // carrier added above.
    parent.GetTranslationOffsetsForEdit().push_back(Vector3f(0, 0, 2));
    parent.GetRotationOffsetsForEdit().push_back(Vector3f(0, 90, 0));
    Run();
    // The offset (0, 0, 2) in the carrier's frame is (2, 0, 0); the rotations add to 180 about y.
    ExpectNear(Tr(carried).GetPosition(), Vector3f(3, 2, 3), 1e-4f, "offset position");
    ExpectSameRotation(Tr(carried).GetRotation(), AboutY(180), 1e-4f, "offset rotation");
    // Translation x with rotation none: y and z and the rotation keep what the transform has.
    parent.SetAffectAxes(0x01);
    // Values that the constraint would not produce: a driven axis goes back to the carrier's (3,
    // 2, 3) and a masked one stays at 0 or 7. The identity rotation likewise differs from the 180
    // degrees reached before.
    Tr(carried).SetPosition(Vector3f(0, 7, 7));
    Tr(carried).SetRotation(Quaternionf::identity());
    Run();
    ExpectNear(Tr(carried).GetPosition(), Vector3f(3, 7, 7), 1e-4f, "x alone");
    ExpectSameRotation(Tr(carried).GetRotation(), Quaternionf::identity(), 1e-5f, "rotation kept");
}

TEST_F(ConstraintManagerTest, LevelsFollowDependenciesAndTheListOrderOnOneObject)
{
    // A follows S, which B moves to T: listed A first, A still sees where B put S.
    GameObject& t = MakeObject("T", Vector3f(10, 0, 0));
    GameObject& s = MakeObject("S", Vector3f::zero);
    GameObject& a = MakeObject("A", Vector3f::zero);
    // Without the ordering, A would read S at the origin and end there, reaching 10 one frame
    // late.
    Add<PositionConstraint>(a).AddSource(Tr(s), 1.0f);
    Add<PositionConstraint>(s).AddSource(Tr(t), 1.0f);
    Run();
    ExpectNear(Tr(a).GetPosition(), Vector3f(10, 0, 0), 1e-5f, "the dependent sees the moved source");

    // On one object the first-listed runs first, in a level of its own: the aim that follows sees
    // the position the position constraint wrote this frame.
    GameObject& goal = MakeObject("Goal", Vector3f(0, 0, 5));
    // Placed so that the order shows. From (0, 0, 5) the direction to Look is exactly +x, but from
    // the starting point at the origin it would be about (0.89, 0, 0.45).
    GameObject& look = MakeObject("Look", Vector3f(10, 0, 5));
    GameObject& both = MakeObject("Both", Vector3f::zero);
    Add<PositionConstraint>(both).AddSource(Tr(goal), 1.0f);
    Add<AimConstraint>(both).AddSource(Tr(look), 1.0f);
    Run();
    ExpectNear(Tr(both).GetPosition(), Vector3f(0, 0, 5), 1e-5f, "moved first");
    ExpectNear(RotateVector(Tr(both).GetRotation(), Vector3f::zAxis), Vector3f(1, 0, 0), 1e-4f, "aimed from the new place");

    // An inactive constraint or one without sources takes no part.
    GameObject& idle = MakeObject("Idle", Vector3f(3, 3, 3));
    PositionConstraint& off = Add<PositionConstraint>(idle);
    off.AddSource(Tr(t), 1.0f);
    off.SetActive(false);
    GameObject& lone = MakeObject("Lone", Vector3f(4, 4, 4));
    Add<PositionConstraint>(lone);
    Run();
    // A tolerance of 0 asks for exact equality: the position must not have been written even with
    // a rounding difference.
    ExpectNear(Tr(idle).GetPosition(), Vector3f(3, 3, 3), 0.0f, "inactive, untouched");
    ExpectNear(Tr(lone).GetPosition(), Vector3f(4, 4, 4), 0.0f, "no sources, untouched");
}

TEST_F(ConstraintManagerTest, WriteBackMarksOnlyWhatChangedForTheInterestedSystems)
{
    GameObject& source = MakeObject("Source", Vector3f(1, 0, 0));
    GameObject& moved = MakeObject("Moved", Vector3f::zero);
    // Starts where the source already is, so its constraint runs but yields the position it has.
    // Moved starts at the origin and has to change.
    GameObject& kept = MakeObject("Kept", Vector3f(1, 0, 0));
    Add<PositionConstraint>(moved).AddSource(Tr(source), 1.0f);
    Add<PositionConstraint>(kept).AddSource(Tr(source), 1.0f);
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    int32_t system = dispatch.RegisterSystem("ConstraintTestMoves", 1u << kTransformChangeTranslation);
    // Registering the system is not enough: interest is set for each transform, through its
    // hierarchy and its index there.
    for (GameObject* o : {&moved, &kept})
        dispatch.SetSystemInterested(*Tr(*o).GetTransformAccess().hierarchy, Tr(*o).GetTransformAccess().index, system, true);
    dynamic_array<TransformAccess> accesses(kMemTempAlloc);
    dynamic_array<uint64_t> masks(kMemTempAlloc);
    // A first fetch before Run takes whatever the setup has already marked, so the second one
    // reports the changes of this Run alone.
    dispatch.GetChangedTransformsAndMasks(uint64_t(1) << system, accesses, masks);
    Run();
    accesses.clear();
    masks.clear();
    const uint32_t count = dispatch.GetChangedTransformsAndMasks(uint64_t(1) << system, accesses, masks);
    std::vector<Transform*> changed;
    // An access names a hierarchy and an index; the hierarchy's transforms array leads back to the
    // Transform to compare.
    for (uint32_t i = 0; i < count; ++i)
        changed.push_back(accesses[i].hierarchy->transforms[accesses[i].index]);
    EXPECT_EQ(changed, std::vector<Transform*>{&Tr(moved)});
    // Frees the registration so that it does not outlast the test. The checks above are EXPECTs,
    // which let the test go on after a failure, so this line is still reached.
    dispatch.UnregisterSystem(system);
}

TEST_F(ConstraintManagerTest, TheStepIsInstalledWithTheManagerAndClearedWithIt)
{
    // Called for its effect: it makes the global manager if no earlier test has, and with that the
    // step is installed.
    GetConstraintManager();
    PlayerLoopFunction& slot = GetPlayerLoopSystemTable().updateSlots[kPlayerLoopPreLateUpdateConstraintManagerUpdate];
    EXPECT_EQ(slot, &ConstraintManager::UpdateStep);
    {
        // A second manager installs the same static callback, so the slot looks unchanged while it
        // lives. Its destructor then clears the slot although the global manager is still there.
        ConstraintManager other;
        EXPECT_EQ(slot, &ConstraintManager::UpdateStep);
    }
    EXPECT_EQ(slot, nullptr);
    // Puts the global manager's step back. Without it the player loop would skip constraints for
    // the rest of the process, and tests that call Run directly would not notice.
    InstallPlayerLoopStep(kPlayerLoopPreLateUpdateConstraintManagerUpdate, &ConstraintManager::UpdateStep);
}

// A chain of 5,000 constraints, each following the one before: its dependencies are collected
// through a work list, and every link sees the head's position in one frame.
TEST_F(ConstraintManagerTest, AFiveThousandLongChainOrdersWithoutRecursion)
{
    constexpr int kLength = 5000;
    std::vector<GameObject*> links;
    links.push_back(&MakeObject("Head", Vector3f(1, 2, 3)));
    // Starts at 1 because the head carries no constraint. Every link begins at the origin, so a
    // link evaluated before its source would copy zero and pass it on to all links after it.
    for (int i = 1; i < kLength; ++i)
    {
        links.push_back(&MakeObject("Link", Vector3f::zero));
        Add<PositionConstraint>(*links.back()).AddSource(Tr(*links[size_t(i - 1)]), 1.0f);
    }
    Run();
    ExpectNear(Tr(*links.back()).GetPosition(), Vector3f(1, 2, 3), 1e-5f, "the chain's end");
    // Object 2500 is checked too, to show that the position travelled through the chain.
    ExpectNear(Tr(*links[kLength / 2]).GetPosition(), Vector3f(1, 2, 3), 1e-5f, "the chain's middle");
}
// Levels wide enough to be cut into many job ranges, as the frame's bigger scenes are: every
// follower of the second level sees its source as the first level wrote it this frame.
TEST_F(ConstraintManagerTest, WideLevelsSplitOverTheWorkersSeeTheLevelBefore)
{
    constexpr int kWidth = 600;
    std::vector<GameObject*> heads, first, second;
    for (int i = 0; i < kWidth; ++i)
    {
        heads.push_back(&MakeObject("Head", Vector3f(float(i), 1, 0)));
        first.push_back(&MakeObject("First", Vector3f::zero));
        // Weight 0.5 with one source halves the head's position, so First differs from its head
        // and a Second that followed the head by mistake would show. Second itself copies First at
        // full weight.
        Add<PositionConstraint>(*first.back()).AddSource(Tr(*heads.back()), 0.5f);
        second.push_back(&MakeObject("Second", Vector3f::zero));
        Add<RotationConstraint>(*second.back()).AddSource(Tr(*first.back()), 1.0f);
        Add<PositionConstraint>(*second.back()).AddSource(Tr(*first.back()), 1.0f);
        // The position constraint leaves rotation alone, so this value stays for Second to copy.
        // Neighbouring rows differ by at least one degree, more than the half degree that the 1e-5
        // tolerance lets through, so reading a neighbour's source fails.
        Tr(*first.back()).SetLocalRotation(AboutY(float(i % 90)));
    }
    // The second round exposes values left from the frame before: the heads' y goes from 1 to 2,
    // so a follower lagging by one frame would still have y 0.5 where 1 is expected. Row 10 goes
    // from (5, 0.5, 0) to (5, 1, 0).
    for (int frame = 0; frame < 2; ++frame)
    {
        for (int i = 0; i < kWidth; ++i)
            Tr(*heads[size_t(i)]).SetLocalPosition(Vector3f(float(i), float(frame + 1), 0));
        Run();
        for (int i = 0; i < kWidth; ++i)
        {
            const Vector3f expected(0.5f * float(i), 0.5f * float(frame + 1), 0);
            ExpectNear(Tr(*first[size_t(i)]).GetLocalPosition(), expected, 1e-5f, "first level " + std::to_string(i));
            ExpectNear(Tr(*second[size_t(i)]).GetLocalPosition(), expected, 1e-5f, "second level " + std::to_string(i));
            ExpectSameRotation(Tr(*second[size_t(i)]).GetLocalRotation(), AboutY(float(i % 90)), 1e-5f, "rotation " + std::to_string(i));
        }
    }
}
} // namespace ConstraintTests
