#include "Platform/PhysicsKit/KitSceneCheck.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/Tests/KitCallbackDoubles.h"

#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

using namespace physkit;
using physkit::internal::KitSceneRecord;

namespace
{
// A scene of a static box and a dynamic body of two spheres, the body moved so that its bounds
// are waiting to be brought up to date.
class KitSceneCheckTest : public KitSceneFixture
{
protected:
    void SetUp() override
    {
        MakeScene(&SolveAll);
        ground = physics->createRigidStatic(PxTransform(PxVec3(0, -1, 0)));
        ground->createShape(PxBoxGeometry(PxVec3(10, 1, 10)), *material);
        scene->addActor(*ground);
        body = physics->createRigidDynamic(PxTransform(PxVec3(0, 2, 0)));
        body->createShape(PxSphereGeometry(0.5f), *material);
        body->createShape(PxSphereGeometry(0.25f), *material, PxTransform(PxVec3(0, 0.5f, 0)));
        scene->addActor(*body);
        body->setGlobalPose(PxTransform(PxVec3(1, 2, 0)));
    }
    void TearDown() override
    {
        ground->release();
        body->release();
        KitSceneFixture::TearDown();
    }
    // The internal errors the kit reported: the check after each change reports there.
    std::vector<std::string> InternalErrors() const
    {
        std::vector<std::string> found;
        for (const RecordingErrorCallback::Report& report : errors.Reports())
            if (report.code == eINTERNAL_ERROR)
                found.push_back(report.message);
        return found;
    }

    PxRigidStatic* ground = nullptr;
    PxRigidDynamic* body = nullptr;
};
}

// The live scene passes after adds, moves and a removal; each broken rule of a copy of its record
// is found and named, and restored, the copy passes again.
TEST_F(KitSceneCheckTest, TheLiveScenePassesAndEachBrokenRuleIsNamed)
{
    KitSceneRecord record = internal::RecordOfScene(*scene);
    std::string problem;
    ASSERT_TRUE(internal::ValidateKitScene(record, problem)) << problem;
    ASSERT_EQ(record.actors.size(), 2u);
    ASSERT_EQ(record.actors[1].shapeActors.size(), 2u);
    ASSERT_EQ(record.dirtyBounds.size(), 1u) << "the moved body waits for its bounds";
    EXPECT_TRUE(InternalErrors().empty());

    const KitSceneRecord::Actor first = record.actors[0];
    const KitSceneRecord::Actor second = record.actors[1];
    int stranger = 0; // an address that is no object of the scene
    struct Case
    {
        const char* name;
        std::function<void(bool)> breakOrRestore; // true breaks, false restores
        const char* rule;
    };
    Case cases[] = {
        {"listed twice", [&](bool on) { record.actors[1].core = on ? first.core : second.core; }, "actor 0 is listed again as actor 1"},
        {"another scene", [&](bool on) { record.actors[0].scene = on ? &stranger : first.scene; }, "actor 0 names another scene"},
        {"another world", [&](bool on) { record.actors[1].world = on ? &stranger : second.world; }, "actor 1 names another world"},
        {"unknown to the physics", [&](bool on) { record.actors[0].inPhysics = !on; }, "actor 0 is not in the physics' actor list"},
        {"shape of another actor", [&](bool on) { record.actors[1].shapeActors[1] = on ? first.core : second.core; },
         "shape 1 of actor 1 names another actor"},
        {"dirty entry of no actor", [&](bool on) { record.dirtyBounds[0] = on ? &stranger : second.core; },
         "dirty-bounds entry 0 names no actor of the scene"},
        {"dirty entry of a clean actor", [&](bool on) { record.dirtyBounds[0] = on ? first.core : second.core; },
         "names actor 0, which is not marked dirty"},
        {"dirty twice", [&](bool on) { on ? record.dirtyBounds.push_back(second.core) : record.dirtyBounds.pop_back(); },
         "actor 1's bounds are listed dirty twice"},
        {"dirty mark not listed", [&](bool on) { record.actors[0].boundsDirty = on; },
         "actor 0 is marked dirty but not in the dirty-bounds list"},
    };
    for (Case& k : cases)
    {
        ASSERT_TRUE(internal::ValidateKitScene(record, problem)) << k.name << ": " << problem;
        k.breakOrRestore(true);
        EXPECT_FALSE(internal::ValidateKitScene(record, problem)) << k.name;
        EXPECT_NE(problem.find(k.rule), std::string::npos) << k.name << ": " << problem;
        k.breakOrRestore(false);
    }

    scene->removeActor(*ground);
    record = internal::RecordOfScene(*scene);
    EXPECT_TRUE(internal::ValidateKitScene(record, problem)) << problem;
    EXPECT_EQ(record.actors.size(), 1u);
    scene->addActor(*ground);
    EXPECT_TRUE(InternalErrors().empty());
}
