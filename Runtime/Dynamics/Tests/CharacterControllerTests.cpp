/*
 * Drives real character controllers over a box floor and checks the flags, positions, speeds, log
 * lines and hit messages that come out. The fixture makes the floor first, so it is objects[0] in
 * each test, and walkers and obstacles are appended after it. A walker's transform sits at the
 * centre of its capsule, which is why expected heights are built from kStandingY. Hits reach the
 * tests through a native listener component that copies the fields of the managed hit object at
 * the time of the message.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/ContactMessages.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Tests/PhysicsTestClasses.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Records every "OnControllerColliderHit" it receives: the touched collider and the move's
// direction from the managed hit; it can disable the controller on a chosen hit.
class ControllerHitListener : public Zelko::Component
{
    ZELKO_DECLARE_OBJECT_CLASS(ControllerHitListener, Zelko::Component)
public:
    ControllerHitListener(MemLabelId label, ObjectCreationMode mode) : Zelko::Component(label, mode) {}
    // The managed wrappers as the hit holds them, the normal and the length.
    struct Hit
    {
        ScriptingObjectPtr collider;
        ScriptingObjectPtr controller;
        Vector3f normal;
        float length;
    };
    std::vector<Hit> hits;
    // Zero-based index into hits. The value -1 disables nothing, because the index compared with
    // it is taken after a push and is therefore at least 0.
    int disableOnHit = -1;

private:
    template<class T>
    static T Field(ScriptingObjectPtr object, const char* name)
    {
        // Value-initialised, so a field name that is not found yields null or zero instead of
        // leftover memory. T must have the size and layout of the managed field, since its bytes
        // are copied as they are from the field's offset in the object.
        T value{};
        ScriptingFieldPtr field = FindScriptingFieldByName(GetScriptingObjectClass(object), name);
        if (field != nullptr)
            std::memcpy(&value, reinterpret_cast<const char*>(object) + GetScriptingFieldOffset(field), sizeof(T));
        return value;
    }
    static void OnHit(Object* receiver, int32_t, MessageData* data)
    {
        ControllerHitListener& self = *static_cast<ControllerHitListener*>(receiver);
        ScriptingObjectPtr hit = static_cast<ScriptingObjectPtr>(data->extra);
        // A failed assertion returns from this handler only; the test that made the move goes on
        // and then finds too few hits.
        ASSERT_NE(hit, nullptr);
        self.hits.push_back({Field<ScriptingObjectPtr>(hit, "m_Collider"), Field<ScriptingObjectPtr>(hit, "m_Controller"),
                             Field<Vector3f>(hit, "m_Normal"), Field<float>(hit, "m_MoveLength")});
        // The hit is stored before the comparison, so the hit being handled has the index size -
        // 1. With disableOnHit at 0 the first hit is recorded and then disables the controller
        // from inside the delivery of that same move.
        if (int(self.hits.size()) - 1 == self.disableOnHit)
            self.GetGameObject().QueryComponent<CharacterController>()->SetEnabled(false);
    }

public:
    static void AddHandlers()
    {
        // The message is looked up by name in the registered list, and the handler is added with
        // the parameter type that the definition itself carries. If no definition has this name,
        // nothing is added and hits stays empty.
        for (MessageDefinition* message : GetMessageList())
            if (std::strcmp(message->name, "OnControllerColliderHit") == 0)
                GetMessageDispatchTable().AddHandler(*GetTypeStatic(), *message, &OnHit, message->parameterType);
    }
};
RTTI ControllerHitListener::s_TypeRecord;
void ControllerHitListener::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &AddHandlers;
    RegisterObjectClassOf<ControllerHitListener>("ControllerHitListener", "", "Tests", 910501, kClassFlagNone, callbacks);
}
const PhysicsTestClassRegistration s_RegisterListener(&ControllerHitListener::RegisterClass);

// Writes data in the older form: version 1 with the slope limit as its one field, under the real
// controller's type name. The fields that are absent are what make the reading of it a tolerant
// one.
struct StoredControllerVersion1
{
    static const char* GetTypeString() { return "CharacterController"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(slopeLimit, "m_SlopeLimit");
    }
    float slopeLimit = 60.0f;
};

// A floor whose top is at height 0; objects made by a test are destroyed by it.
class CharacterControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = GetPhysicsManager();
        ASSERT_NE(manager, nullptr);
        manager->SetGravity(Vector3f(0, -10, 0));
        // The box is centred at -0.5 with a height of 1, which puts its top at 0; it reaches 20
        // units from the origin along X and Z. It has to be the first object made, because tests
        // keep or look up objects[0] as the floor.
        AddBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(40, 1, 40));
    }
    void TearDown() override
    {
        // Destroyed in the reverse order of creation, so the floor goes last.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObjectImmediately(*it);
        manager->SetGravity(Vector3f(0, -9.81f, 0));
    }
    BoxCollider* AddBox(const char* name, const Vector3f& centre, const Vector3f& size, Transform* parent = nullptr)
    {
        GameObject* object = CreateGameObject(name, false, "Transform", "BoxCollider", nullptr);
        if (parent != nullptr)
            object->GetTransformPtr()->SetParent(parent, false);
        // The position is set after the parent, so the centre is a world position for a child as
        // well.
        object->GetTransformPtr()->SetPosition(centre);
        object->Activate();
        BoxCollider* box = object->QueryComponent<BoxCollider>();
        box->SetSize(size);
        // A child is destroyed together with its parent; listing it too would destroy it twice.
        if (parent == nullptr)
            objects.push_back(object);
        return box;
    }
    // A controller of radius 0.3 and height 2 whose capsule stands the skin above the floor.
    CharacterController* AddWalker(float x = 0, float z = 0, bool listener = false)
    {
        GameObject* object = CreateGameObject("Walker", false, "Transform", "CharacterController", listener ? "ControllerHitListener" : nullptr, nullptr);
        object->GetTransformPtr()->SetPosition(Vector3f(x, kStandingY, z));
        CharacterController* controller = object->QueryComponent<CharacterController>();
        // The defaults are restored before the object is activated, so the controller enters the
        // scene with them already in place.
        controller->Reset();
        object->Activate();
        objects.push_back(object);
        return controller;
    }
    static Vector3f PositionOf(CharacterController* controller) { return controller->GetGameObject().GetTransformPtr()->GetPosition(); }

    // Skin of 0.08 plus half the height of 2: the height of the capsule's centre when it stands on
    // the floor.
    static constexpr float kStandingY = 0.08f + 1.0f;
    PhysicsManager* manager = nullptr;
    std::vector<GameObject*> objects;
};

TEST_F(CharacterControllerTest, CheckSettingsNamesEveryProblem)
{
    struct Case
    {
        const char* name;
        float slope, skin, step;
        std::vector<std::string> messages;
        float slopeAfter;
    };
    // The bound in the step message is 1.4 + 0.3 * 2 = 2, the capsule's full height, so a step of
    // 3 exceeds it. A slope above 90 is reported but kept, whereas a negative one is reported and
    // changed to 0. The last row shows that one problem does not hide the next, and that a
    // negative step gives the same message as a step of 0.
    const std::vector<Case> cases = {
        {"sound", 45, 0.08f, 0.3f, {}, 45},
        {"slope above 90", 95, 0.08f, 0.3f, {"Slope Limit must be smaller than 90 degrees."}, 95},
        {"negative slope", -10, 0.08f, 0.3f, {"Slope Limit should be positive or zero, clamping to zero."}, 0},
        {"no skin", 45, 0, 0.3f, {"Skin Width must be positive."}, 45},
        {"no step", 45, 0.08f, 0, {"Step Offset must be positive."}, 45},
        {"step above the capsule", 45, 0.08f, 3, {"Step Offset must be less or equal to 1.4 + 0.3 * 2"}, 45},
        {"all at once", 120, -1, -1, {"Slope Limit must be smaller than 90 degrees.", "Skin Width must be positive.", "Step Offset must be positive."}, 120},
    };
    // At (50, 50) the walker is beyond the floor's edge at 20, so no contact takes part.
    CharacterController* controller = AddWalker(50, 50);
    for (const Case& c : cases)
    {
        controller->SetSlopeLimit(c.slope);
        controller->SetSkinWidth(c.skin);
        controller->SetStepOffset(c.step);
        // The capture starts after the setters have run, so what it holds comes from CheckSettings
        // alone.
        LogCapture log;
        EXPECT_EQ(controller->CheckSettings(), c.messages.empty()) << c.name;
        std::vector<std::string> logged;
        for (const LogCapture::Entry& entry : log.Entries())
        {
            logged.push_back(entry.message);
            EXPECT_EQ(entry.instanceID, int(controller->GetInstanceID())) << c.name;
        }
        // Comparing whole vectors checks the order of the messages and also fails on an extra one.
        EXPECT_EQ(logged, c.messages) << c.name;
        EXPECT_EQ(controller->GetSlopeLimit(), c.slopeAfter) << c.name;
    }
}

TEST_F(CharacterControllerTest, ADescriptionTheKitRefusesLeavesTheControllerWithoutOne)
{
    CharacterController* controller = AddWalker(50, 50);
    ASSERT_NE(controller->GetController(), nullptr);
    {
        // Step offset 3 against a scaled height of 2: only the step offset's message.
        controller->SetStepOffset(3);
        LogCapture log;
        controller->Create();
        EXPECT_EQ(controller->GetController(), nullptr);
        EXPECT_EQ(controller->GetShape(), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Step Offset must be less or equal to 1.4 + 0.3 * 2");
        // Without a kit controller a move is harmless and reports no collision flags.
        EXPECT_EQ(controller->Move(Vector3f(1, 0, 0)), 0);
    }
    {
        // A negative slope limit has a positive cosine: the kit takes it and nothing is said.
        controller->SetStepOffset(0.3f);
        // CheckSettings complains about a negative slope limit, but Create does not: the cosine of
        // -20 degrees is about 0.94, which the kit accepts.
        controller->SetSlopeLimit(-20);
        LogCapture log;
        controller->Create();
        EXPECT_NE(controller->GetController(), nullptr);
        EXPECT_TRUE(log.Entries().empty());
    }
    {
        LogCapture log;
        controller->SetIsTrigger(true);
        EXPECT_FALSE(controller->GetIsTrigger());
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "A Character Controller cannot be a trigger.");
    }
}

TEST_F(CharacterControllerTest, TheKitCapsuleFollowsTheScaledSizeAndTheShapeIsTheColliders)
{
    CharacterController* controller = AddWalker(50, 50);
    controller->GetGameObject().GetTransformPtr()->SetLocalScale(Vector3f(2, 1, 2));
    controller->OnScaleChanged();
    float radius, length;
    controller->ComputeScaledSize(radius, length);
    // The radius is 0.3 * 2 = 0.6. The height stays 2 * 1 = 2, and the straight part between the
    // two caps is 2 - 2 * 0.6 = 0.8.
    EXPECT_FLOAT_EQ(radius, 0.6f);
    EXPECT_FLOAT_EQ(length, 0.8f);
    const physkit::PxCapsuleController* kit = static_cast<physkit::PxCapsuleController*>(controller->GetController());
    EXPECT_FLOAT_EQ(kit->getRadius(), 0.6f);
    EXPECT_FLOAT_EQ(kit->getHeight(), 0.8f);
    ASSERT_NE(controller->GetShape(), nullptr);
    EXPECT_EQ(controller->GetShape()->userData, controller);
    EXPECT_EQ(Collider::FindLiveCollider(controller->GetInstanceID()), controller);
    EXPECT_EQ(controller->GetRigidbody(), nullptr);
    const AABB bounds = controller->GetWorldBounds();
    EXPECT_NEAR(bounds.m_Extent.x, 0.6f, 1e-5f);
    // Half the straight part plus one cap: 0.4 + 0.6 = 1.0, so widening the capsule has left its
    // full height alone.
    EXPECT_NEAR(bounds.m_Extent.y, 1.0f, 1e-5f);

    // Disabling removes both the kit controller and the entry in the live collider table, and
    // enabling makes the controller again from the stored settings.
    controller->SetEnabled(false);
    EXPECT_EQ(controller->GetController(), nullptr);
    EXPECT_EQ(Collider::FindLiveCollider(controller->GetInstanceID()), nullptr);
    controller->SetEnabled(true);
    EXPECT_NE(controller->GetController(), nullptr);
}

TEST_F(CharacterControllerTest, MovesSlideStopClimbAndLand)
{
    struct Case
    {
        const char* name;
        // An obstacle box whose near face is at x = 1 (height 0: none).
        float obstacleHeight;
        bool obstacleIsChild;
        uint8_t flags;
        float endX, endFeet, tolerance;
    };
    const float feet = 0.08f;
    // Twenty moves of 0.1 end at x = 2 when nothing blocks them. The wall's face at x = 1 stops
    // the centre a radius and a skin earlier, at 1 - 0.3 - 0.08 = 0.62. A step of 0.3 equals the
    // step offset and is climbed, which raises the feet to 0.38, while a step of 0.5 acts as a
    // wall. An obstacle that is a child of the walker does not block it.
    const Case cases[] = {
        {"free move", 0, false, CharacterController::kCollidedBelow, 2.0f, feet, 0.01f},
        {"wall", 3, false, CharacterController::kCollidedSides | CharacterController::kCollidedBelow, 1 - 0.3f - 0.08f, feet, 0.01f},
        {"step of 0.3", 0.3f, false, CharacterController::kCollidedBelow, 2.0f, 0.3f + feet, 0.01f},
        {"step of 0.5", 0.5f, false, CharacterController::kCollidedSides | CharacterController::kCollidedBelow, 0.65f, feet, 0.05f},
        {"wall on its own child", 3, true, CharacterController::kCollidedBelow, 2.0f, feet, 0.01f},
    };
    for (const Case& c : cases)
    {
        CharacterController* controller = AddWalker();
        // The obstacle is 4 wide and centred at x = 3, so it spans 1 to 5. Its centre lies at half
        // its height, which stands it on the floor.
        if (c.obstacleHeight > 0)
            AddBox("Obstacle", Vector3f(3, c.obstacleHeight / 2, 0), Vector3f(4, c.obstacleHeight, 4),
                   c.obstacleIsChild ? controller->GetGameObject().GetTransformPtr() : nullptr);
        uint8_t flags = 0;
        // Each move also presses down by 0.05, so the walker keeps touching the floor. The flags
        // kept are those of the last move, not a union over the walk.
        for (int i = 0; i < 20; ++i)
            flags = controller->Move(Vector3f(0.1f, -0.05f, 0));
        EXPECT_EQ(flags, c.flags) << c.name;
        EXPECT_EQ(controller->IsGrounded(), (c.flags & CharacterController::kCollidedBelow) != 0) << c.name;
        const Vector3f position = PositionOf(controller);
        EXPECT_NEAR(position.x, c.endX, c.tolerance) << c.name;
        EXPECT_NEAR(position.y - 1.0f, c.endFeet, 0.01f) << c.name;
        // The floor at index 0 is kept for the next case. The list is cut back to it afterwards,
        // or TearDown would destroy the same objects again.
        for (int i = int(objects.size()) - 1; i >= 1; --i)
            DestroyObjectImmediately(objects[size_t(i)]);
        objects.resize(1);
    }
}

TEST_F(CharacterControllerTest, LandingStopsTheFallAndTheVelocityIsTheMoveOverTheFrame)
{
    CharacterController* controller = AddWalker();
    controller->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0, 5, 0));
    // A transform moved by hand puts the kit capsule there and stops the fall.
    controller->SetVerticalSpeed(-3);
    controller->OnTransformChanged(false);
    EXPECT_EQ(controller->GetVerticalSpeed(), 0);
    controller->SetVerticalSpeed(-3);
    // Falling from 5 to 4 touches nothing, so no flag is set and the vertical speed is left as it
    // was.
    EXPECT_EQ(controller->Move(Vector3f(0, -1, 0)), 0);
    EXPECT_EQ(controller->GetVerticalSpeed(), -3) << "still falling";
    EXPECT_NEAR(PositionOf(controller).y, 4, 1e-4f);
    const float inverseDeltaTime = GetTimeManagerPtr()->GetActiveChannel().invDeltaTime;
    // The velocity is the distance moved times the inverse frame time. The tolerance grows with
    // that factor because an error in position is multiplied by it too.
    EXPECT_NEAR(controller->GetVelocity().y, -1 * inverseDeltaTime, 1e-3f * std::fabs(inverseDeltaTime) + 1e-4f);

    // A fall of 10 from height 4 would end far below the floor; it is cut short at the standing
    // height, and the landing clears the speed of -3.
    EXPECT_EQ(controller->Move(Vector3f(0, -10, 0)), CharacterController::kCollidedBelow);
    EXPECT_TRUE(controller->IsGrounded());
    EXPECT_EQ(controller->GetVerticalSpeed(), 0);
    EXPECT_NEAR(PositionOf(controller).y, kStandingY, 2e-3f);

    // A centre off the origin: the centre lands where the kit put the capsule.
    controller->SetCenter(Vector3f(0, 0.5f, 0));
    controller->Create();
    controller->Move(Vector3f(0, -1, 0));
    // The capsule's centre still rests at 1.08, and the transform lies 0.5 below it at 0.58.
    EXPECT_NEAR(PositionOf(controller).y, kStandingY - 0.5f, 2e-3f);
}

TEST_F(CharacterControllerTest, RootMotionFallsWithGravityWeightedAndTurnsTheTransform)
{
    CharacterController* controller = AddWalker();
    controller->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0, 10, 0));
    controller->OnTransformChanged(false);
    const float dt = GetTimeManagerPtr()->GetDeltaTime();
    RootMotionData motion;
    motion.deltaPosition = Vector3f(0.1f, 0.5f, 0);
    // The quaternion holds the half angle, so this is a turn of 0.5 radians about Y.
    motion.targetRotation = Quaternionf(0, std::sin(0.25f), 0, std::cos(0.25f));
    motion.gravityWeight = 1.0f;
    MessageData data;
    data.extra = &motion;
    // The first motion goes through the message system, which also checks that the controller is
    // registered for it; the later ones call ApplyRootMotion directly.
    controller->GetGameObject().SendMessage(kAnimatorMoveBuiltinMessage, data);
    EXPECT_EQ(motion.handled, 1);
    EXPECT_NEAR(controller->GetVerticalSpeed(), -10 * dt, 1e-5f);
    const Vector3f moved = PositionOf(controller);
    EXPECT_NEAR(moved.x, 0.1f, 1e-4f);
    EXPECT_NEAR(moved.y, 10 - 10 * dt * dt, 1e-4f) << "the weighted gravity replaces the animation's height";
    EXPECT_NEAR(controller->GetGameObject().GetTransformPtr()->GetRotation().y, std::sin(0.25f), 1e-5f);

    // Half weight: half the fall and half the animation's rise.
    motion.gravityWeight = 0.5f;
    motion.handled = 0;
    controller->ApplyRootMotion(motion);
    // The speed gathers the full gravity on each call, from -10 * dt to -20 * dt, and the weight
    // scales the distance instead. The fall is therefore 0.5 * dt * (-20 * dt), and the other half
    // of the weight takes 0.5 * 0.5 = 0.25 of the animation's rise.
    EXPECT_NEAR(PositionOf(controller).y, moved.y + 0.5f * dt * (-20 * dt) + 0.25f, 1e-4f);

    controller->SetEnabled(false);
    motion.handled = 0;
    controller->ApplyRootMotion(motion);
    EXPECT_EQ(motion.handled, 0) << "a disabled controller takes no root motion";
}

TEST_F(CharacterControllerTest, HitsGoToTheGameObjectInTheKitsOrderOncePerMoveAndADisableEndsTheDelivery)
{
    // The wall's near face is at x = 1.5 - 0.5 = 1, so the move of 2 runs into it and ends at
    // 0.62.
    BoxCollider* wall = AddBox("Wall", Vector3f(1.5f, 1.5f, 0), Vector3f(1, 3, 4));
    Collider* floor = objects[0]->QueryComponent<BoxCollider>();
    CharacterController* controller = AddWalker(0, 0, true);
    ControllerHitListener* listener = controller->GetGameObject().QueryComponent<ControllerHitListener>();
    controller->Move(Vector3f(2, -0.1f, 0));
    ASSERT_EQ(listener->hits.size(), 2u);
    // Without the engine classes' managed side here the wrappers may be null: the normals tell the colliders apart.
    EXPECT_EQ(listener->hits[0].collider, GetOrCreateScriptingWrapper(wall));
    EXPECT_EQ(listener->hits[0].controller, GetOrCreateScriptingWrapper(controller));
    EXPECT_NEAR(listener->hits[0].normal.x, -1, 1e-3f) << "the wall first";
    // The length belongs to the sideways part of the move. The whole vector (2, -0.1, 0) is about
    // 2.0025 long, which would fall outside the tolerance.
    EXPECT_NEAR(listener->hits[0].length, 2, 1e-4f);
    EXPECT_EQ(listener->hits[1].collider, GetOrCreateScriptingWrapper(floor));
    EXPECT_NEAR(listener->hits[1].normal.y, 1, 1e-3f) << "then the floor";

    // The handler disables the controller at the first hit: the rest is dropped, the transform stays.
    listener->hits.clear();
    listener->disableOnHit = 0;
    const Vector3f before = PositionOf(controller);
    const uint32_t flagsBefore = controller->GetCollisionFlags();
    controller->Move(Vector3f(-0.5f, -0.1f, 0));
    EXPECT_EQ(listener->hits.size(), 1u);
    // The request was 0.5 to the left, yet neither the position nor the flags change: the results
    // of a move are stored only if the controller survives the delivery of its hits.
    EXPECT_EQ(PositionOf(controller), before);
    EXPECT_EQ(controller->GetCollisionFlags(), flagsBefore);

    // Another controller in the way is reported as that controller.
    controller->SetEnabled(true);
    listener->hits.clear();
    listener->disableOnHit = -1;
    CharacterController* other = AddWalker(-1.5f, 0);
    controller->Move(Vector3f(-2, -0.1f, 0));
    ASSERT_FALSE(listener->hits.empty());
    EXPECT_EQ(listener->hits[0].collider, GetOrCreateScriptingWrapper(other));
    EXPECT_NEAR(listener->hits[0].normal.x, 1, 1e-3f);
    // The two centres end two radii and one skin apart: -1.5 + 0.6 + 0.08 = -0.82. Unblocked, the
    // move of -2 from 0.62 would have reached -1.38.
    EXPECT_NEAR(PositionOf(controller).x, -1.5f + 0.6f + 0.08f, 0.02f);
}

TEST_F(CharacterControllerTest, OldDataKeepsItsSlopeLimitAtMost45)
{
    CharacterController* controller = AddWalker(50, 50);
    StoredControllerVersion1 stored;
    ReadTolerantly(*controller, Store(stored));
    // The stored 60 is cut to 45, while the 30 below is under the limit and is kept.
    EXPECT_EQ(controller->GetSlopeLimit(), 45.0f);
    stored.slopeLimit = 30;
    ReadTolerantly(*controller, Store(stored));
    EXPECT_EQ(controller->GetSlopeLimit(), 30.0f);
}
}
