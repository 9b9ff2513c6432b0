/*
 * Checks how the physics manager and physic materials hold, load and store their settings and pass
 * them on to the physics kit. Stored-data tests describe old or partial data with small
 * stand-alone structs, turn it into a typed stream with Store and read it by field name into a new
 * object with ReadTolerantly. Other tests work on the manager of the running engine and on the
 * kit's default material, both shared with the rest of the test program, so they have to leave
 * these as they found them. Managers and materials made here are deleted here.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// A stored physics manager of some earlier or partial layout: only the listed fields, by name.
struct StoredManager
{
    // Store takes the type name from here, so the data looks like that of a real manager.
    static const char* GetTypeString() { return "PhysicsManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Comes first because the manager's loading rules depend on the version.
        transfer.SetVersion(version);
        // The pairs hold the name first and the value second, the reverse of the argument order of
        // Transfer.
        for (auto& field : floats)
            transfer.Transfer(field.second, field.first);
        for (auto& field : ints)
            transfer.Transfer(field.second, field.first);
        for (auto& field : bools)
        {
            transfer.Transfer(field.second, field.first);
            // A bool takes one byte, so each one is padded before the next field starts.
            transfer.Align();
        }
        // An empty matrix leaves the field out altogether, so the reading manager keeps its own
        // matrix.
        if (!matrix.empty())
            transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    }
    // The version the manager itself writes, as the stored layout test confirms; older cases pass
    // a lower one.
    int version = 7;
    std::vector<std::pair<const char*, float>> floats;
    std::vector<std::pair<const char*, int32_t>> ints;
    std::vector<std::pair<const char*, bool>> bools;
    std::vector<uint32_t> matrix;
};

// A material stored under the old name of its bounciness.
struct OldMaterial
{
    static const char* GetTypeString() { return "PhysicMaterial"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(bouncyness, "bouncyness");
    }
    float bouncyness = 0.75f;
};

// A manager of its own, outside the table, read from stored data.
class PhysicsManagerStoredTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // These managers belong to no game object and nothing else frees them.
        for (PhysicsManager* manager : made)
            DeleteObject(manager);
    }
    // Starts from a new manager, so a field missing from the data shows its default afterwards.
    // The argument is taken by value because Transfer is not const while the listed cases are. The
    // returned reference holds until TearDown.
    PhysicsManager& Read(StoredManager stored)
    {
        PhysicsManager* manager = CreateObject<PhysicsManager>();
        // Recorded before the read, so the manager is freed whatever the read does.
        made.push_back(manager);
        ReadTolerantly(*manager, Store(stored));
        return *manager;
    }
    std::vector<PhysicsManager*> made;
};
}

TEST(PhysicsManager, AFreshManagerHasTheDefaultsAndLetsEveryLayerCollide)
{
    PhysicsManager* manager = CreateObject<PhysicsManager>();
    EXPECT_EQ(manager->GetGravity().y, -9.81f);
    EXPECT_EQ(manager->GetSleepThreshold(), 0.005f);
    EXPECT_EQ(manager->GetDefaultContactOffset(), 0.01f);
    EXPECT_EQ(manager->GetBounceThreshold(), 2.0f);
    EXPECT_EQ(manager->GetDefaultSolverIterations(), 6);
    EXPECT_EQ(manager->GetDefaultSolverVelocityIterations(), 1);
    EXPECT_EQ(manager->GetContactsGeneration(), 1);
    EXPECT_EQ(manager->GetWorldBounds().m_Extent.x, 250.0f);
    EXPECT_EQ(manager->GetWorldSubdivisions(), 8);
    EXPECT_TRUE(manager->GetAutoSimulation());
    EXPECT_TRUE(manager->GetAutoSyncTransforms());
    EXPECT_NE(manager->GetFastCooker(), nullptr);
    // Stops the test unless there is one word for each layer.
    ASSERT_EQ(manager->GetLayerCollisionMatrix().size(), 32u);
    // Goes through all 32 * 32 = 1024 ordered pairs, since (a, b) and (b, a) are looked up in
    // different words.
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            ASSERT_FALSE(manager->GetIgnoreLayerCollision(a, b));
    DeleteObject(manager);
}

TEST(PhysicsManager, LayersOutsideTheMatrixAreRefusedWithTheLayerError)
{
    PhysicsManager& manager = *GetPhysicsManager();
    // One pair is wrong in its first number, one in its second and one in both; the last must
    // still give a single message.
    for (std::pair<int, int> bad : {std::pair{32, 0}, std::pair{0, -1}, std::pair{-3, 40}})
    {
        LogCapture log;
        // A refused pair answers false, the same as a pair that does collide, so only the log
        // tells them apart.
        EXPECT_FALSE(manager.GetIgnoreLayerCollision(bad.first, bad.second));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "layer numbers must be between 0 and 31");
    }
}

TEST(PhysicsManager, TheDefaultContactOffsetMustBePositive)
{
    PhysicsManager& manager = *GetPhysicsManager();
    // The manager is shared, so the value is compared with what it was before and not with the
    // default.
    const float before = manager.GetDefaultContactOffset();
    // Every comparison with NAN is false, so a check written as value <= 0 would let it through;
    // the setter has to require value > 0.
    for (float bad : {0.0f, -1.0f, NAN})
    {
        // A new capture for each value keeps the count at one message per call.
        LogCapture log;
        manager.SetDefaultContactOffset(bad);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "The default contact offset must be greater than zero");
    }
    EXPECT_EQ(manager.GetDefaultContactOffset(), before);
}

TEST_F(PhysicsManagerStoredTest, StoredVariantsLoadByTheirRules)
{
    struct Case
    {
        const char* what;
        StoredManager stored;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*check)(const PhysicsManager&);
    };
    // Old field names are accepted whatever the version says: three of these cases use them in
    // data of version 7. The version matters where a field is missing: data of version 3 without
    // m_EnablePCM gives contacts generation 0, the same as a stored false, although a new manager
    // starts with 1.
    const Case cases[] = {
        {"solver counts clamp low", StoredManager{7, {}, {{"m_DefaultSolverIterations", 0}, {"m_DefaultSolverVelocityIterations", -5}}, {}, {}},
         [](const PhysicsManager& m) {
             EXPECT_EQ(m.GetDefaultSolverIterations(), 1);
             // Both the 0 above and the -5 here end at the lower limit of 1.
             EXPECT_EQ(m.GetDefaultSolverVelocityIterations(), 1);
         }},
        {"solver counts clamp high", StoredManager{7, {}, {{"m_DefaultSolverIterations", 300}, {"m_DefaultSolverVelocityIterations", 255}}, {}, {}},
         [](const PhysicsManager& m) {
             EXPECT_EQ(m.GetDefaultSolverIterations(), 255);
             // 255 is the upper limit and stays as it is; the 300 above is cut down to it.
             EXPECT_EQ(m.GetDefaultSolverVelocityIterations(), 255);
         }},
        {"old threshold name", StoredManager{7, {{"m_BounceTreshold", 3.5f}}, {}, {}, {}},
         [](const PhysicsManager& m) { EXPECT_EQ(m.GetBounceThreshold(), 3.5f); }},
        {"old solver names", StoredManager{7, {}, {{"m_SolverIterationCount", 9}, {"m_SolverVelocityIterationCount", 4}}, {}, {}},
         [](const PhysicsManager& m) {
             EXPECT_EQ(m.GetDefaultSolverIterations(), 9);
             EXPECT_EQ(m.GetDefaultSolverVelocityIterations(), 4);
         }},
        {"other old velocity name", StoredManager{7, {}, {{"m_SolverVelocityIterations", 12}}, {}, {}},
         [](const PhysicsManager& m) { EXPECT_EQ(m.GetDefaultSolverVelocityIterations(), 12); }},
        {"version 1 raycast triggers", StoredManager{1, {}, {}, {{"m_RaycastsHitTriggers", false}}, {}},
         [](const PhysicsManager& m) { EXPECT_FALSE(m.GetQueriesHitTriggers()); }},
        {"version 3 without the PCM flag", StoredManager{3, {{"m_BounceThreshold", 1.0f}}, {}, {}, {}},
         [](const PhysicsManager& m) { EXPECT_EQ(m.GetContactsGeneration(), 0); }},
        {"version 3 with PCM", StoredManager{3, {}, {}, {{"m_EnablePCM", true}}, {}},
         [](const PhysicsManager& m) { EXPECT_EQ(m.GetContactsGeneration(), 1); }},
        {"version 3 without PCM", StoredManager{3, {}, {}, {{"m_EnablePCM", false}}, {}},
         [](const PhysicsManager& m) { EXPECT_EQ(m.GetContactsGeneration(), 0); }},
        {"a field the data lacks keeps its value", StoredManager{7, {{"m_SleepThreshold", 0.25f}}, {}, {}, {}},
         [](const PhysicsManager& m) {
             EXPECT_EQ(m.GetSleepThreshold(), 0.25f);
             EXPECT_EQ(m.GetBounceThreshold(), 2.0f);
             // Version 7 data without the field leaves the default of 1, unlike version 3 data,
             // which turns it to 0.
             EXPECT_EQ(m.GetContactsGeneration(), 1);
         }},
        {"a short layer matrix", StoredManager{7, {}, {}, {}, {0xFFFFFFFFu, 0xFFFFFFFFu & ~(1u << 2), 0xFFFFFFFFu}},
         [](const PhysicsManager& m) {
             // The matrix is kept at its stored length and not filled up to 32 words.
             EXPECT_EQ(m.GetLayerCollisionMatrix().size(), 3u);
             // Word a holds one bit for each layer b, and a set bit means that the two collide.
             // Word 1 has bit 2 cleared, so the pair (1, 2) is ignored.
             EXPECT_TRUE(m.GetIgnoreLayerCollision(1, 2));
             EXPECT_FALSE(m.GetIgnoreLayerCollision(2, 1)) << "only entry a is consulted";
             EXPECT_FALSE(m.GetIgnoreLayerCollision(20, 1)) << "a missing entry collides with every layer";
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case reads into a manager of its own, so no value carries over from the case
        // before.
        c.check(Read(c.stored));
    }

    // A non-positive stored contact offset is refused with the error; the old value stays.
    LogCapture log;
    const PhysicsManager& refused = Read(StoredManager{7, {{"m_DefaultContactOffset", -1.0f}}, {}, {}, {}});
    // The refused -1 leaves the default of the new manager in place.
    EXPECT_EQ(refused.GetDefaultContactOffset(), 0.01f);
    // Searches the whole log text, so other messages from the load do not matter.
    EXPECT_NE(log.Text().find("The default contact offset must be greater than zero"), std::string::npos);
}

TEST_F(PhysicsManagerStoredTest, TheStoredFormComesBackByteIdenticalInEveryKind)
{
    // Most of these values differ from the defaults, so a field lost on the way back would change
    // the bytes. The matrix has 5 words instead of 32 to show that its length is stored too.
    PhysicsManager& source = Read(StoredManager{7,
                                                {{"m_BounceThreshold", 1.25f}, {"m_SleepThreshold", 0.5f}, {"m_ClothInterCollisionDistance", 0.75f}},
                                                {{"m_DefaultSolverIterations", 12}, {"m_ContactPairsMode", 3}, {"m_BroadphaseType", 1}, {"m_WorldSubdivisions", 4}},
                                                {{"m_QueriesHitBackfaces", true}, {"m_AutoSyncTransforms", false}, {"m_ClothInterCollisionSettingsToggle", true}},
                                                {1, 2, 3, 4, 5}});
    const std::vector<uint8_t> bytes = WriteObjectBytes(source);

    PhysicsManager* binary = CreateObject<PhysicsManager>();
    made.push_back(binary);
    ReadObjectBytes(*binary, bytes);
    // Equal bytes alone could hide a field that both writing and reading leave out, so some values
    // are also checked through their getters.
    EXPECT_EQ(WriteObjectBytes(*binary), bytes);
    EXPECT_EQ(binary->GetBroadphaseType(), 1);
    EXPECT_EQ(binary->GetContactPairsMode(), 3);
    EXPECT_FALSE(binary->GetAutoSyncTransforms());

    PhysicsManager* tolerant = CreateObject<PhysicsManager>();
    made.push_back(tolerant);
    // This way goes through the type tree and matches fields by name, while the one above reads
    // the plain bytes in order; both must end in the same state.
    ReadTolerantly(*tolerant, Store(source));
    EXPECT_EQ(WriteObjectBytes(*tolerant), bytes);

    // The stored layout: the fields in order, the meta flags of the vector and the toggle.
    StoredData stored = Store(source);
    // The order is part of the format: plain bytes carry no names, so a field moved, added or
    // removed here changes how such data is read.
    const char* const names[] = {"m_Gravity", "m_DefaultMaterial", "m_BounceThreshold", "m_SleepThreshold",
                                 "m_DefaultContactOffset", "m_DefaultSolverIterations", "m_DefaultSolverVelocityIterations",
                                 "m_QueriesHitBackfaces", "m_QueriesHitTriggers", "m_EnableAdaptiveForce",
                                 "m_ClothInterCollisionDistance", "m_ClothInterCollisionStiffness", "m_ContactsGeneration",
                                 "m_LayerCollisionMatrix", "m_AutoSimulation", "m_AutoSyncTransforms",
                                 "m_ClothInterCollisionSettingsToggle", "m_ContactPairsMode", "m_BroadphaseType", "m_WorldBounds",
                                 "m_WorldSubdivisions"};
    TypeTreeCursor field = stored.tree.Root().FirstChild();
    for (const char* name : names)
    {
        // Must stop the test when the fields run out early, because the cursor is used on the next
        // lines.
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_STREQ(field.Name(), name);
        field = field.NextSibling();
    }
    EXPECT_TRUE(field.IsNull()) << "21 fields";
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 7);
    // Tests a single bit, so other flags on the field are free to change; the two checks below do
    // the same.
    EXPECT_NE(stored.tree.Root().FindChildByPath("m_Gravity").GetNode().m_MetaFlag & 0x200000u, 0u);
    EXPECT_NE(stored.tree.Root().FindChildByPath("m_LayerCollisionMatrix").GetNode().m_MetaFlag & 1u, 0u);
    EXPECT_NE(stored.tree.Root().FindChildByPath("m_ClothInterCollisionSettingsToggle").GetNode().m_MetaFlag & 0x800000u, 0u);
    EXPECT_STREQ(stored.tree.Root().FindChildByPath("m_WorldBounds").Type(), "AABB");
}

TEST(PhysicsManager, AGameObjectKeepsItsColliderInterestWhileOneOfItsCollidersIsEnabled)
{
    PhysicsManager& manager = *GetPhysicsManager();
    GameObject* object = CreateGameObject("Pair", true, "Transform", "SphereCollider", nullptr);
    SphereCollider* first = object->QueryComponent<SphereCollider>();
    // QueryComponent gave the first collider; this adds another of the same type to the same
    // object, so the manager has to count colliders and not just note that there is one.
    SphereCollider* second = static_cast<SphereCollider*>(AddComponentByName(*object, "SphereCollider", nullptr));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first->GetStaticActor(), nullptr) << "a collider without a body stands on a static actor";
    EXPECT_EQ(manager.GetEnabledColliderCount(*object), 2);

    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    const TransformAccess access = object->GetTransformPtr()->GetTransformAccess();
    // Both kinds of change, move or turn and scale, have to be registered for the object to count
    // as interested.
    const auto interested = [&] {
        return dispatch.IsSystemInterested(*access.hierarchy, access.index, GetPhysicsChangeSystem(kColliderChangeTR)) &&
               dispatch.IsSystemInterested(*access.hierarchy, access.index, GetPhysicsChangeSystem(kColliderChangeScale));
    };
    EXPECT_TRUE(interested());
    first->SetEnabled(false);
    EXPECT_EQ(first->GetShape(), nullptr);
    // The count went from 2 to 1, so the interest has to stay; dropping it here would leave the
    // second collider without transform changes.
    EXPECT_TRUE(interested());
    second->SetEnabled(false);
    // The last enabled collider is gone, and the interest with it.
    EXPECT_FALSE(interested());
    EXPECT_EQ(manager.GetEnabledColliderCount(*object), 0);

    // Disabling a collider whose game object has no entry changes nothing.
    manager.OnColliderEnabledChanged(*first, false);
    EXPECT_EQ(manager.GetEnabledColliderCount(*object), 0);
    first->SetEnabled(true);
    // Counting starts again from nothing, and the interest comes back with the first collider.
    EXPECT_EQ(manager.GetEnabledColliderCount(*object), 1);
    EXPECT_TRUE(interested());
    DestroyObjectImmediately(object);
}

TEST(PhysicMaterial, ValuesAreClampedForTheKitAndKeptAsStored)
{
    PhysicMaterial* material = CreateObject<PhysicMaterial>();
    EXPECT_EQ(material->GetDynamicFriction(), 0.6f);
    EXPECT_EQ(material->GetStaticFriction(), 0.6f);
    EXPECT_EQ(material->GetBounciness(), 0.0f);
    EXPECT_EQ(material->GetFrictionCombine(), 0);
    material->SetDynamicFriction(-1.0f);
    // The three values set here lie below the range, are not a number and lie above the range.
    material->SetStaticFriction(NAN);
    material->SetBounciness(1.5f);
    material->SetBounceCombine(3);
    // The kit's copy is looked at only after this load step, which carries the values over.
    material->OnAfterLoad(kDefaultAwakeFromLoad);
    physkit::PxMaterial* kit = material->GetKitMaterial();
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->getDynamicFriction(), 0.0f);
    EXPECT_EQ(kit->getStaticFriction(), 0.0f) << "not a number goes to the kit as 0";
    // The kit gets 1.5 cut to 1 and, further up, -1 raised to 0.
    EXPECT_EQ(kit->getRestitution(), 1.0f);
    EXPECT_EQ(kit->getRestitutionCombineMode(), physkit::eMAX);
    // The material's own values stay unclamped. Static friction is not compared because NAN equals
    // nothing, not even itself.
    EXPECT_EQ(material->GetDynamicFriction(), -1.0f);
    EXPECT_EQ(material->GetBounciness(), 1.5f);

    // What it stores is what it keeps; the old field name fills the bounciness.
    PhysicMaterial* copy = CreateObject<PhysicMaterial>();
    ReadObjectBytes(*copy, WriteObjectBytes(*material));
    EXPECT_EQ(copy->GetDynamicFriction(), -1.0f);
    EXPECT_EQ(copy->GetBounciness(), 1.5f);
    // The copy holds 1.5 at this point, so the 0.75 below can only come from the field with the
    // old name.
    OldMaterial old;
    ReadTolerantly(*copy, Store(old));
    EXPECT_EQ(copy->GetBounciness(), 0.75f);
    DeleteObject(copy);
    DeleteObject(material);
}

TEST(PhysicMaterial, TheProjectsDefaultMaterialGivesTheKitDefaultItsValues)
{
    PhysicsManager& manager = *GetPhysicsManager();
    // The same kit object is used to the end of the test: applying a default material copies
    // values into it and does not replace it.
    physkit::PxMaterial* kitDefault = GetDefaultKitMaterial();
    ASSERT_NE(kitDefault, nullptr);
    // With no project material set, this gives the built-in values: 0.6 for both frictions and 0
    // for restitution.
    manager.ApplyDefaultMaterial();
    EXPECT_EQ(kitDefault->getDynamicFriction(), 0.6f);
    EXPECT_EQ(kitDefault->getStaticFriction(), 0.6f);
    EXPECT_EQ(kitDefault->getRestitution(), 0.0f);

    PhysicMaterial* material = CreateObject<PhysicMaterial>();
    material->SetDynamicFriction(0.2f);
    material->SetBounciness(0.9f);
    manager.SetDefaultMaterial(PPtr<PhysicMaterial>(material->GetInstanceID()));
    // Setting the default material only names it; its values reach the kit with this call.
    manager.ApplyDefaultMaterial();
    EXPECT_EQ(manager.GetDefaultMaterialObject(), material);
    EXPECT_EQ(kitDefault->getDynamicFriction(), 0.2f);
    material->SetBounciness(0.5f);
    // No call to ApplyDefaultMaterial follows: a material that is the project's default updates
    // the kit's default when it loads.
    material->OnAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(kitDefault->getRestitution(), 0.5f) << "its next load applies it again";

    // Clears the reference before the material is deleted, so the shared manager does not keep
    // pointing at it. Applying an empty reference brings back the built-in values, and dynamic
    // friction goes from 0.2 to 0.6.
    manager.SetDefaultMaterial(PPtr<PhysicMaterial>());
    manager.ApplyDefaultMaterial();
    EXPECT_EQ(kitDefault->getDynamicFriction(), 0.6f);
    DeleteObject(material);
}
