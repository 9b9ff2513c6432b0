/*
 * Tests batch deletion with probe objects that log their number when destroyed, which shows both
 * what was deleted and in which order. Two tests use a local BatchDeleter and read the log after
 * its scope has ended. The other two need the engine's own deleter and destroy whole game objects,
 * one of them while particle systems keep being stepped.
 */
#include <cstdlib>
#include <mutex>
#include <thread>
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Guards the log below, because a probe's destructor may run on the deleter's thread.
std::mutex s_DeletedLock;
std::vector<int> s_Deleted;

// An asset that records, from whichever thread destroys it, that it was destroyed.
class DeletionProbe : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(DeletionProbe, NamedObject)
public:
    DeletionProbe(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~DeletionProbe() override
    {
        std::lock_guard<std::mutex> lock(s_DeletedLock);
        s_Deleted.push_back(number);
    }
    // Set by MakeProbes to the creation index, so the log can be compared with the order of the
    // IDs.
    int number = 0;
};
RTTI DeletionProbe::s_TypeRecord;
void DeletionProbe::RegisterClass()
{
    RegisterObjectClassOf<DeletionProbe>("DeletionProbe", "", "Tests", 910100, kClassFlagNone);
}
// Constructed during static initialization, so the probe class is handed over for registration
// before any test creates one.
const TestClassRegistration s_RegisterDeletionProbe(&DeletionProbe::RegisterClass);

std::vector<InstanceID> MakeProbes(int count)
{
    std::vector<InstanceID> ids;
    for (int i = 0; i < count; ++i)
    {
        DeletionProbe* probe = CreateObject<DeletionProbe>();
        probe->number = i;
        ids.push_back(probe->GetInstanceID());
    }
    return ids;
}

class BatchDeleteTest : public ::testing::Test
{
protected:
    void SetUp() override { s_Deleted.clear(); }
};

TEST_F(BatchDeleteTest, BatchesHoldAtMost256SlotsAndObjectsAreDeletedInQueueOrder)
{
    std::vector<InstanceID> ids = MakeProbes(600);
    // The unknown ID lands between probes 299 and 300. The list then has 601 entries but only 600
    // deletions are expected, and the probes after the gap must still be deleted in order.
    ids.insert(ids.begin() + 300, 0x7FFFFFF0);  // no object has this ID
    {
        BatchDeleter deleter;
        // A request above the limit is cut down (600 gives 256), while a smaller one is met
        // exactly (88 gives 88). Both batches are committed without any object placed in them.
        DeleteBatch probe = deleter.BeginBatch(600);
        EXPECT_EQ(probe.capacity, 256);
        deleter.CommitBatch(probe);
        DeleteBatch small = deleter.BeginBatch(88);
        EXPECT_EQ(small.capacity, 88);
        deleter.CommitBatch(small);

        deleter.DeleteObjectsByInstanceID(ids.data(), int(ids.size()));
        // Checked while the deleter is still alive: the IDs must stop resolving once the call
        // returns, whether or not the destructors have run yet.
        for (InstanceID id : ids)
            EXPECT_EQ(Object::FindObjectInMemory(id), nullptr);
    }
    ASSERT_EQ(s_Deleted.size(), 600u);
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(s_Deleted[size_t(i)], i);
}

TEST_F(BatchDeleteTest, OnlyTheUsedSlotsOfABatchAreDeleted)
{
    std::vector<InstanceID> ids = MakeProbes(10);
    std::vector<Object*> kept;
    {
        BatchDeleter deleter;
        DeleteBatch batch = deleter.BeginBatch(10);
        ASSERT_EQ(batch.capacity, 10);
        for (int i = 0; i < 10; ++i)
            batch.objects[i] = Object::FindObjectInMemory(ids[size_t(i)]);
        // All ten slots are filled but only three are declared used, so probes 0 to 2 go and 3 to
        // 9 must survive. The loop below also expects the unused slots to be null after the
        // commit.
        batch.used = 3;
        deleter.CommitBatch(batch);
        for (int i = 3; i < 10; ++i)
            EXPECT_EQ(batch.objects[i], nullptr);
    }
    EXPECT_EQ(s_Deleted, (std::vector<int>{0, 1, 2}));
    // The seven survivors are deleted by hand. This comes after the log is compared, since their
    // destructors add to it too.
    for (int i = 3; i < 10; ++i)
        DeleteObject(Object::FindObjectInMemory(ids[size_t(i)]));
}

TEST_F(BatchDeleteTest, TheEnginesDeleterTakesDestroyedHierarchies)
{
    ASSERT_TRUE(IsBatchDeleterCreated());
    GameObject& root = MakeGameObject("root");
    GameObject& child = MakeGameObject("child", &root);
    // Both IDs are taken before the destruction, as the child reference must not be used
    // afterwards.
    InstanceID childID = child.GetInstanceID();
    InstanceID transformID = child.GetTransformPtr()->GetInstanceID();
    DestroyGameObject(root);
    EXPECT_EQ(Object::FindObjectInMemory(childID), nullptr);
    EXPECT_EQ(Object::FindObjectInMemory(transformID), nullptr);
}

// The deleter's thread runs the destructors while the main thread goes on with its frames: a
// destroyed particle system has left the frame step's list before its batch is handed over, so
// the steps below never meet one that is being destroyed (the sanitizers see any overlap).
TEST_F(BatchDeleteTest, FrameStepsGoOnWhileTheDeleterDestroysParticleSystems)
{
    ASSERT_TRUE(IsBatchDeleterCreated());
    for (int round = 0; round < 4; ++round)
    {
        std::vector<GameObject*> effects;
        for (int i = 0; i < 64; ++i)
            effects.push_back(CreateGameObject("Effect", true, "Transform", "ParticleSystem", nullptr));
        ParticleSystem::StepAll(0.02f);
        for (GameObject* effect : effects)
            DestroyGameObject(*effect);
        // No values are checked here. The many steps give the deleter's thread time to overlap
        // with them, and four rounds of 64 effects repeat the chance.
        for (int step = 0; step < 200; ++step)
            ParticleSystem::StepAll(0.02f);
    }
}
}
