/*
 * Checks how objects stored in serialized files get their instance IDs, are read, resolve their
 * references and are awakened. Most tests write a small file into a temporary folder with
 * WriteTestObjects, name its objects through IDOf, load them through the persistent manager, and
 * compare the objects in memory with what was stored. The order of awake calls is read from
 * FileTestLog, which is shared, so a test clears it just before the calls it checks. The static
 * hooks of FileTestObject are shared too and are reset once used. Objects a load produced outlive
 * the files and are deleted by the test itself.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/OpenedFilesScope.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialization/IDCollectorFunctor.h"
#include "Runtime/Serialization/InstanceIDRemapper.h"
#include "Runtime/Serialization/LoadedObjectAwakeQueue.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"
#include "Runtime/Serialization/Tests/SerializedFileTestSupport.h"

namespace
{
// A reference in its stored form. File 0 is the file that holds the reference and 1 is the first
// external, so {0, 3} names local ID 3 of the same file and {1, 7} names local ID 7 of the first
// external. The default of two zeros is the null reference and loads as instance ID 0.
struct StoredReference
{
    int32_t fileID = 0;
    int64_t pathID = 0;
};

// One object to be written. Tests fill it by position, as in {2, 20, {1, 7}, {}}, so a new field
// belongs at the end with a default, or every such list changes its meaning.
struct TestObjectEntry
{
    int64_t localID;
    int32_t value;
    StoredReference ref;
    StoredReference followed;
    // When set, the object is stored as a FileTestManager, which holds nothing but the value; both
    // references are then ignored.
    bool manager = false;
};

// A file of test objects whose references are given in stored form, and its externals.
std::string WriteTestObjects(const TemporaryFolder& folder, const char* name, const std::vector<TestObjectEntry>& entries,
                             const std::vector<const char*>& externals = {}, int32_t version = 17)
{
    // The prototype serves just to obtain the type tree of its class. It is deleted before any
    // file is loaded, so it can't be mistaken for a loaded object.
    FileTestObject* prototype = CreateObject<FileTestObject>();
    StoredObject stored = StoreFileTestObject(*prototype);
    DeleteObject(prototype);
    SerializedFileWriter writer;
    writer.version = version;
    SerializedFileWriter::Type type;
    type.classID = FileTestObject::kClassID;
    // The writer is given a pointer to the tree, so stored, like managerTree below, has to live
    // until BuildImage has run.
    type.tree = &stored.tree;
    // The order of the AddType calls gives the type index that AddObject takes: 0 for the test
    // object here, 1 for the manager added below.
    writer.AddType(type);
    TypeTree managerTree;
    // The manager's tree is described by hand: a transfer over one integer records a root with a
    // single m_Value field, matching the bare value written for managers below.
    TypeTreeTransfer managerTypes(0, managerTree, nullptr, 0);
    int32_t managerValue = 0;
    managerTypes.BeginTransfer("Base", "FileTestManager", nullptr, 0);
    managerTypes.Transfer(managerValue, "m_Value");
    managerTypes.EndTransfer();
    SerializedFileWriter::Type manager;
    manager.classID = FileTestManager::kClassID;
    manager.tree = &managerTree;
    writer.AddType(manager);
    for (const TestObjectEntry& e : entries)
    {
        if (e.manager)
        {
            writer.AddObject(e.localID, 1, &e.value, sizeof(e.value));
            continue;
        }
        // These bytes have to follow the field order of the stored tree: the value, a float, a
        // byte padded by Align, then both references as file ID and path ID. A field added to
        // FileTestObject's transfer needs its bytes here too.
        ByteImage data;
        data.Add(e.value).Add(0.0f).Add(uint8_t(0)).Align();
        data.Add(e.ref.fileID).Add(e.ref.pathID).Add(e.followed.fileID).Add(e.followed.pathID);
        writer.AddObject(e.localID, 0, data.bytes.data(), data.bytes.size());
    }
    // Externals are numbered from 1 in the order they are added, which is what the fileID of a
    // stored reference counts by.
    for (const char* path : externals)
    {
        SerializedFileWriter::External external;
        external.path = path;
        writer.AddExternal(external);
    }
    return WriteImage(folder, name, BuildImage(writer));
}

PersistentManager& PM()
{
    return GetPersistentManager();
}

// Each test closes the files it had the persistent manager open, with the lists of objects
// destroyed in them, so no test sees another's files.
class PersistentManagerTest : public ::testing::Test
{
    OpenedFilesScope m_OpenedFiles;
};

// Asking for the ID is enough to allocate it: neither the object nor the file has to exist yet.
// IDs rise in the order of first mention, so a test can choose the awake order by the order in
// which it calls this.
int32_t IDOf(const std::string& path, int64_t localID)
{
    return PM().GetInstanceIDForPathAndLocalID(core::string(path.c_str()), localID);
}

// Looks among the objects already in memory and asks for no load, so a null result shows that the
// object wasn't produced or is of another class.
FileTestObject* InMemory(int32_t id)
{
    return dynamic_pptr_cast<FileTestObject>(Object::FindObjectInMemory(id));
}
}

TEST(InstanceIDRemapper, HandsOutEvenIDsOnceAndBlockIDsWithoutMapEntries)
{
    InstanceIDRemapper remapper;
    // IDs start at 2 and go up in steps of 2; asking again for a known pair returns its first ID.
    // A negative file index gets 0, the null ID, and uses up no number.
    EXPECT_EQ(remapper.GetOrAllocateID(0, 7), 2);
    EXPECT_EQ(remapper.GetOrAllocateID(0, 8), 4);
    EXPECT_EQ(remapper.GetOrAllocateID(0, 7), 2);
    EXPECT_EQ(remapper.GetOrAllocateID(-1, 7), 0);
    const int32_t old = remapper.GetOrAllocateID(1, 3);

    // A block maps local IDs by arithmetic, base + 2 * local ID. The old ID is 6, so the block
    // starts at 8 and local ID 3 becomes 8 + 6 = 14. No map entry is needed, hence the unchanged
    // mapped count.
    const int32_t base = remapper.ReserveBlock(1, 10);
    EXPECT_EQ(base, old + 2);
    const size_t mapped = remapper.GetMappedCount();
    EXPECT_EQ(remapper.GetOrAllocateID(1, 3), base + 6);
    EXPECT_EQ(remapper.GetMappedCount(), mapped);
    int32_t file;
    int64_t local;
    ASSERT_TRUE(remapper.InstanceIDToFileLocal(base + 6, file, local));
    EXPECT_EQ(file, 1);
    EXPECT_EQ(local, 3);
    // A local ID beyond the block's range is never given an ID of someone else's range.
    const int32_t outside = remapper.GetOrAllocateID(1, 1000000000000LL);
    // The block covers local IDs up to 10, so its last ID is base + 20; an ID handed out by the
    // maps has to lie beyond that.
    EXPECT_GT(outside, base + 20);

    remapper.ReleaseBlock();
    EXPECT_FALSE(remapper.InstanceIDToFileLocal(base + 6, file, local));
    // While the block was active it hid the earlier map entry of local ID 3; once it is released
    // the old ID is valid again. The counter doesn't go back, so the next new pair gets outside +
    // 2 and no ID of the block is reused.
    EXPECT_EQ(remapper.GetOrAllocateID(1, 3), old);
    EXPECT_EQ(remapper.GetOrAllocateID(2, 0), outside + 2);

    // A block that can't fit below the largest ID is refused; the maps serve that file instead.
    EXPECT_EQ(remapper.ReserveBlock(3, int64_t(1) << 40), 0);
    // The refused reservation used up no IDs: the next one follows directly on outside + 2.
    EXPECT_EQ(remapper.GetOrAllocateID(3, 1), outside + 4);
    remapper.Remove(outside + 4);
    EXPECT_FALSE(remapper.InstanceIDToFileLocal(outside + 4, file, local));
}

TEST(InstanceIDRemapper, ABatchOfLocalIDsGetsTheIDsThatOneByOneWouldGive)
{
    // Known and new IDs mixed, a repeat inside the batch and more IDs than the lookahead.
    const int64_t locals[] = {5, 1, 9, 1, 12, 40, 3, 5, 77, 78, 79, 80, 81, 2, 6, 9, 100};
    const int count = int(sizeof(locals) / sizeof(locals[0]));
    InstanceIDRemapper single;
    InstanceIDRemapper batch;
    // Both remappers start from the same state: local ID 9 of file 0 has ID 2 and local ID 3 of
    // file 1 has ID 4. The batch for file 1 must find the known 3 and must not take the 9 of the
    // other file for its own.
    for (InstanceIDRemapper* remapper : {&single, &batch})
    {
        remapper->GetOrAllocateID(0, 9);
        remapper->GetOrAllocateID(1, 3);
    }
    int32_t expected[count];
    int32_t got[count];
    for (int i = 0; i < count; ++i)
        expected[i] = single.GetOrAllocateID(1, locals[i]);
    // Taken one by one, 5, 1 and 9 get 6, 8 and 10, the repeated 1 gets 8 again, and 3 keeps its
    // earlier 4. A batch that looks up several IDs before inserting them could give a repeat two
    // IDs.
    batch.GetOrAllocateIDs(1, locals, count, got);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(got[i], expected[i]) << locals[i];
    // Equal counters show that the batch used up no ID for a repeat, which equal results alone
    // would not reveal.
    EXPECT_EQ(batch.GetCounter(), single.GetCounter());
    EXPECT_EQ(batch.GetMappedCount(), single.GetMappedCount());
}

TEST_F(PersistentManagerTest, PathsAreCaseInsensitiveAndRemapsKeepTheFirstReplacement)
{
    // A manager of the test's own, with empty maps, so the exact IDs and counts below don't depend
    // on what other tests loaded.
    PathNamePersistentManager manager(kMemManager);
    // With true a path that isn't known is added; with false it is just looked up, and an unknown
    // one gives -1. The spelling of the first insertion is the one kept.
    const int32_t index = manager.InsertPathName(core::string("Assets/A.asset"), true);
    EXPECT_EQ(manager.InsertPathName(core::string("assets/a.asset"), true), index);
    EXPECT_EQ(manager.InsertPathName(core::string("other"), false), -1);
    EXPECT_EQ(manager.FileIndexToPathName(index), "Assets/A.asset");
    EXPECT_EQ(manager.GetStreamCount(), 1u);

    int32_t id = -1;
    // Local ID 0 names no object. The output starts at -1 so that the 0 is seen to come from the
    // call.
    manager.FileLocalToInstanceID(index, 0, 0, id);
    EXPECT_EQ(id, 0);
    // No file is being read: a reference of the active file names nothing.
    manager.FileLocalToInstanceIDInActiveFile(0, 5, id);
    EXPECT_EQ(id, 0);
    // No write file: a known ID has no stored form.
    const int32_t known = manager.GetInstanceIDForPathAndLocalID(core::string("Assets/A.asset"), 5);
    // 2 is the first ID a manager hands out, so neither of the null lookups above allocated one.
    EXPECT_EQ(known, 2);
    int32_t fileID = -1;
    int64_t pathID = -1;
    manager.InstanceIDToFileLocal(known, fileID, pathID);
    EXPECT_EQ(fileID, 0);
    EXPECT_EQ(pathID, 0);
}

TEST(LoadedObjectAwakeQueue, ClassesGoToTheirQueues)
{
    struct Case
    {
        const char* className;
        int queue;
    };
    // Later tests address two of these queues by number: 0 holds the managers and 17 the script
    // components. Renumbering the queues means changing those tests as well.
    const Case cases[] = {{"RectTransform", 2}, {"Transform", 2}, {"Camera", 14}, {"Texture2D", 3}, {"MonoScript", 7},
                          {"TagManager", 0}, {"MonoBehaviour", 17}, {"GameObject", 1}, {"Rigidbody", 11}, {"Animator", 15},
                          {"Material", 5}, {"Shader", 4}, {"Mesh", 7}, {"FileTestObject", 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        const RTTI* type = FindTypeByName(c.className);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(LoadedObjectAwakeQueue::ClassifyObject(type), c.queue);
    }
}

// Objects added in runs of one class and in alternation each land in their own class's queue,
// in the order they were added, also after the queue was cleared.
TEST(LoadedObjectAwakeQueue, AddedObjectsLandInTheirClassQueueInRunsAndAlternation)
{
    std::vector<Object*> objects;
    // Mixes runs of two with single objects and returns to each class after another one came
    // between, so a queue remembered from the previous object has to be looked up again whenever
    // the class changes.
    const RTTI* const order[] = {GameObject::GetTypeStatic(), GameObject::GetTypeStatic(), MonoBehaviour::GetTypeStatic(),
                                 GameObject::GetTypeStatic(), MonoBehaviour::GetTypeStatic(), MonoBehaviour::GetTypeStatic(),
                                 FileTestObject::GetTypeStatic(), GameObject::GetTypeStatic(), FileTestObject::GetTypeStatic()};
    for (const RTTI* type : order)
        objects.push_back(CreateObjectOfType(nullptr, type, 0, kMemBaseObject, kCreateObjectDefault));
    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "a new queue" : "a cleared queue");
        queue.Clear();
        for (Object* o : objects)
            queue.Add(*o);
        size_t queued = 0;
        for (int q = 0; q < LoadedObjectAwakeQueue::kQueueCount; ++q)
        {
            // Filtering the original list by class keeps the insertion order, so the comparison
            // checks the order inside the queue as well as its members.
            std::vector<Object*> expected;
            for (Object* o : objects)
                if (LoadedObjectAwakeQueue::ClassifyObject(o->GetType()) == q)
                    expected.push_back(o);
            std::vector<Object*> actual;
            for (const LoadedObjectAwakeItem& item : queue.GetQueue(q))
                actual.push_back(item.object);
            EXPECT_EQ(actual, expected) << "queue " << q;
            queued += actual.size();
        }
        // An object whose class maps to no valid queue would be missing from both lists above; the
        // total reveals it.
        EXPECT_EQ(queued, objects.size());
    }
    // The queue holds plain pointers, so it is emptied before the objects are deleted.
    queue.Clear();
    for (Object* o : objects)
        DeleteObject(o);
}

TEST(LoadedObjectAwakeQueue, LoadOrderSortsByIDActivationKeepsInsertionAndScriptOrder)
{
    FileTestObject* made[3];
    for (int i = 0; i < 3; ++i)
    {
        made[i] = CreateObject<FileTestObject>();
        made[i]->m_Value = i;
    }
    // Run-time IDs fall: the last made has the lowest ID.
    ASSERT_GT(made[0]->GetInstanceID(), made[2]->GetInstanceID());
    {
        LoadedObjectAwakeQueue queue(kMemTempAlloc);
        for (FileTestObject* o : made)
            queue.Add(*o);
        FileTestLog().clear();
        queue.AwakeForActivation(kActivateAwakeFromLoad);
        // A log entry is the object's value followed by its awake mode, which is 8 for this
        // activation and 3 for AwakeAll. Activation leaves these objects in the order they were
        // added.
        const std::vector<std::string> inserted = {"0.awake8", "1.awake8", "2.awake8"};
        EXPECT_EQ(FileTestLog(), inserted);

        // An object destroyed by an earlier call of the pass gets no call of its own.
        const int32_t middle = made[1]->GetInstanceID();
        // AwakeAll goes by rising instance ID, so object 2 is called first and destroys object 1
        // before its turn. The hook finds its victim by ID, which would simply find nothing if the
        // object were already gone.
        FileTestObject::s_AwakeHook = [&](FileTestObject& o) {
            if (o.m_Value == 2)
                DeleteObject(Object::FindObjectInMemory(middle));
        };
        FileTestLog().clear();
        queue.AwakeAll();
        // The hook is static and refers to a local variable, so it must be reset before that
        // variable goes out of scope.
        FileTestObject::s_AwakeHook = nullptr;
        const std::vector<std::string> byID = {"2.awake3", "0.awake3"};
        EXPECT_EQ(FileTestLog(), byID);
    }
    // The middle object was already destroyed by the hook.
    DeleteObject(made[0]);
    DeleteObject(made[2]);

    // Script components activate by their script's execution order, then the higher ID first.
    MonoScript* early = CreateObject<MonoScript>();
    early->SetExecutionOrder(-5);
    MonoScript* normal = CreateObject<MonoScript>();
    MonoBehaviour* behaviours[3];
    for (int i = 0; i < 3; ++i)
    {
        behaviours[i] = CreateObject<MonoBehaviour>();
        // Only the second behaviour uses the script with order -5; the other two share the script
        // with the default order, so the instance ID has to decide between them.
        behaviours[i]->SetScriptReference(PPtr<MonoScript>((i == 1 ? early : normal)->GetInstanceID()));
    }
    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    for (MonoBehaviour* b : behaviours)
        queue.Add(*b);
    queue.AwakeForActivation(kActivateAwakeFromLoad);
    ASSERT_EQ(queue.GetQueue(17).size(), 3u);
    // Order -5 comes first. Behaviours 0 and 2 tie, and 0 has the higher ID because run-time IDs
    // fall, so the result is 1, 0, 2.
    EXPECT_EQ(queue.GetQueue(17)[0].object, behaviours[1]);
    EXPECT_EQ(queue.GetQueue(17)[1].object, behaviours[0]);
    EXPECT_EQ(queue.GetQueue(17)[2].object, behaviours[2]);
    // Awakening after a load sorts the same queue again, now by rising ID without regard to the
    // scripts, which gives 2, 1, 0.
    queue.AwakeQueue(17, kDidLoadFromDisk);
    EXPECT_EQ(queue.GetQueue(17)[0].object, behaviours[2]);
    EXPECT_EQ(queue.GetQueue(17)[2].object, behaviours[0]);
    // Managers are few: their queue is not reserved.
    queue.Clear();
    queue.Reserve(64);
    EXPECT_EQ(queue.GetQueue(0).capacity(), 0u);
    EXPECT_GE(queue.GetQueue(17).capacity(), 64u);
    for (MonoBehaviour* b : behaviours)
        DeleteObject(b);
    DeleteObject(early);
    DeleteObject(normal);
}

// A queue as large as a whole file's (large enough for the counting sort) awakens by instance ID
// whatever order its objects were added in.
TEST(LoadedObjectAwakeQueue, ManyObjectsAddedShuffledAwakenByInstanceID)
{
    std::vector<FileTestObject*> made;
    for (int i = 0; i < 700; ++i)
    {
        made.push_back(CreateObject<FileTestObject>());
        made.back()->m_Value = i;
    }
    std::vector<FileTestObject*> shuffled(made);
    // A fixed seed gives the same shuffle on each run with the same library, so a failure can be
    // repeated.
    std::mt19937 random(5);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    for (FileTestObject* o : shuffled)
        queue.Add(*o);
    std::vector<FileTestObject*> byID(made);
    // Instance IDs are unique, so exactly one order is right and the comparison doesn't depend on
    // how either sort treats equal keys.
    std::sort(byID.begin(), byID.end(), [](FileTestObject* a, FileTestObject* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    std::vector<std::string> expected;
    for (FileTestObject* o : byID)
        expected.push_back(std::to_string(o->m_Value) + ".awake3");
    FileTestLog().clear();
    queue.AwakeAll();
    EXPECT_EQ(FileTestLog(), expected);
    for (FileTestObject* o : made)
        DeleteObject(o);
}

TEST_F(PersistentManagerTest, WholeFileLoadResolvesReferencesAndAwakensByInstanceID)
{
    TemporaryFolder folder;
    const std::string other = folder.PathOf("other.assets");
    // Mention the objects in reverse order, so instance IDs run against the file order.
    const std::string path = folder.PathOf("level.assets");
    // The calls give rising IDs to local IDs 3, 2, 1 and then 4. By ID the three test objects
    // therefore awaken as 30, 20, 10, the reverse of their order in the file.
    const int32_t id3 = IDOf(path, 3);
    const int32_t id2 = IDOf(path, 2);
    const int32_t id1 = IDOf(path, 1);
    // The manager has the highest ID but its queue comes first.
    const int32_t managerID = IDOf(path, 4);
    WriteTestObjects(folder, "level.assets",
                     {{1, 10, {0, 3}, {}}, {2, 20, {1, 7}, {}}, {3, 30, {}, {}}, {4, 40, {}, {}, true}}, {other.c_str()});
    FileTestLog().clear();
    ASSERT_EQ(PM().LoadFileCompletely(core::string(path.c_str())), 0);
    EXPECT_EQ(PM().GetPendingCount(), 0u);
    const std::vector<std::string> expected = {"M40.awake3", "30.awake3", "20.awake3", "10.awake3"};
    EXPECT_EQ(FileTestLog(), expected);
    FileTestObject* first = InMemory(id1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsPersistent());
    EXPECT_EQ(first->m_Ref.GetInstanceID(), id3);
    // The external file is never written. Its reference still gets an instance ID, since resolving
    // one needs just the path and the local ID, not the object.
    EXPECT_EQ(InMemory(id2)->m_Ref.GetInstanceID(), IDOf(other, 7));
    EXPECT_EQ(InMemory(id3)->m_Ref.GetInstanceID(), 0);
    // Loaded objects belong to the object registry; the manager keeps their location.
    SerializedObjectIdentifier location;
    PM().InstanceIDToFileLocal(id2, location);
    EXPECT_EQ(location.localIdentifierInFile, 2);
    for (int32_t id : {id1, id2, id3, managerID})
        DeleteObject(Object::FindObjectInMemory(id));
}

TEST_F(PersistentManagerTest, SceneFileObjectsUseTheBlockAndKeepNoLocation)
{
    TemporaryFolder folder;
    const std::string path = WriteTestObjects(folder, "level1", {{1, 1, {0, 2}, {}}, {2, 2, {}, {}}});
    LoadProgress progress;
    int32_t ids[2] = {0, 0};
    const int64_t locals[2] = {1, 2};
    ASSERT_EQ(PM().LoadWholeFileThreaded(core::string(path.c_str()), locals, ids, 2, 1, progress), 0);
    // Scene objects take their IDs from a reserved block, where neighbouring local IDs are 2
    // apart.
    EXPECT_EQ(ids[1], ids[0] + 2);
    // The threaded load leaves its objects pending; they have to be finished before the checks
    // below look for them.
    PM().FinishThreadedLoads();
    FileTestObject* first = InMemory(ids[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->IsPersistent());
    EXPECT_EQ(first->m_Ref.GetInstanceID(), ids[1]);
    SerializedObjectIdentifier location;
    // A lookup that fails leaves its output as it was, so the -7 that survives shows that no
    // location is kept for a scene object.
    location.serializedFileIndex = -7;
    PM().InstanceIDToFileLocal(ids[0], location);
    EXPECT_EQ(location.serializedFileIndex, -7);
    // A file that can't be opened is reported by a result other than 0.
    EXPECT_EQ(PM().LoadWholeFileThreaded(core::string(folder.PathOf("missing").c_str()), locals, ids, 2, 1, progress), 1);
    DeleteObject(first);
    DeleteObject(Object::FindObjectInMemory(ids[1]));
}

TEST_F(PersistentManagerTest, DestroyedObjectsAreNotProducedAgainAndKeepTheirFileOpen)
{
    TemporaryFolder folder;
    const std::string a = WriteTestObjects(folder, "a.assets", {{1, 1, {}, {}}});
    const std::string b = WriteTestObjects(folder, "b.assets", {{1, 2, {}, {}}, {2, 4, {}, {}}});
    const std::string c = WriteTestObjects(folder, "c.assets", {{1, 3, {}, {}}});
    Object* fromA = Object::IDToPointer(IDOf(a, 1));
    Object* fromB = Object::IDToPointer(IDOf(b, 1));
    Object* fromC = Object::IDToPointer(IDOf(c, 1));
    ASSERT_TRUE(fromA && fromB && fromC);

    // A run-time object is not the manager's: forgetting it changes nothing.
    FileTestObject* runtime = CreateObject<FileTestObject>();
    PM().ForgetObjectLocation(runtime->GetInstanceID(), 1);
    DeleteObject(runtime);

    const int32_t idA = fromA->GetInstanceID();
    DeleteObject(fromA);
    EXPECT_EQ(Object::IDToPointer(idA), nullptr);
    SerializedObjectIdentifier location;
    // As the failed lookup doesn't write to its output, the -1 has to come through unchanged.
    location.localIdentifierInFile = -1;
    PM().InstanceIDToFileLocal(idA, location);
    EXPECT_EQ(location.localIdentifierInFile, -1);
    dynamic_array<int64_t> listed(kMemTempAlloc);
    PM().ListFileObjects(core::string(a.c_str()), listed);
    EXPECT_TRUE(listed.empty());

    // Persistent objects lose their persistence when forgotten without being destroyed.
    PM().ForgetObjectLocation(fromC->GetInstanceID(), 0);
    EXPECT_FALSE(fromC->IsPersistent());

    LogCapture console;
    PM().UnloadUnusedFiles();
    // Three files are open. The one of a stays, because it has to remember that its object was
    // destroyed; b and c are closed although objects loaded from them are still alive.
    EXPECT_EQ(console.CountLines("Unloading 2 Unused Serialized files (Serialized files now loaded: 1)"), 1);
    // A closed file opens again on its next use.
    EXPECT_FALSE(PM().IsStreamOpen(PM().InsertPathName(core::string(b.c_str()), false)));
    Object* again = PM().LoadObject(IDOf(b, 2));
    ASSERT_NE(again, nullptr);
    PM().DrainPendingLoads();
    EXPECT_EQ(static_cast<FileTestObject*>(again)->m_Value, 4);
    DeleteObject(again);
    DeleteObject(fromB);
    DeleteObject(fromC);
}

TEST_F(PersistentManagerTest, DereferencingWhileReadingIsRefused)
{
    TemporaryFolder folder;
    const std::string path = WriteTestObjects(folder, "r.assets", {{1, 1, {}, {}}, {2, 2, {}, {}}});
    const int32_t other = IDOf(path, 2);
    // Starts as a pointer that isn't null and is never dereferenced, so a null afterwards proves
    // both that the hook ran and that its load was refused.
    Object* seen = reinterpret_cast<Object*>(1);
    LogCapture console;
    {
        // The hook runs in the middle of reading object 1, when loading object 2 would start a
        // second read inside the first.
        FileTestObject::s_ReadHook = [&]() { seen = PM().LoadObjectGuarded(other); };
        Object* object = Object::IDToPointer(IDOf(path, 1));
        FileTestObject::s_ReadHook = nullptr;
        ASSERT_NE(object, nullptr);
        DeleteObject(object);
    }
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(console.CountLines("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# classes may not load objects either. See stacktrace.)"), 1);
    EXPECT_EQ(PM().LoadObjectGuarded(IDOf(folder.PathOf("nowhere"), 1)), nullptr);
    // The count is still the one line from the hook: failing to load from a file that doesn't
    // exist, outside any read, isn't reported as recursion.
    EXPECT_EQ(console.CountLines("Recursive"), 1);
}

TEST_F(PersistentManagerTest, PendingObjectsThatCanNoLongerBeReadAreRetired)
{
    TemporaryFolder folder;
    const std::string path = WriteTestObjects(folder, "p.assets", {{1, 1, {}, {}}});
    const int32_t id = IDOf(path, 1);
    ASSERT_NE(PM().LoadObject(id), nullptr);
    EXPECT_EQ(PM().GetPendingCount(), 1u);
    // The file is closed before it is removed, so reading the pending object needs it opened
    // again, which then fails. The object must be dropped with a message and not stay pending for
    // good.
    PM().UnloadStream(core::string(path.c_str()), true);
    std::remove(path.c_str());
    LogCapture console;
    PM().ReadPendingObjects();
    EXPECT_EQ(PM().GetPendingCount(), 0u);
    EXPECT_EQ(console.CountLines("can't be read any more"), 1);
    EXPECT_EQ(Object::FindObjectInMemory(id), nullptr);
}

TEST_F(PersistentManagerTest, LoadErrorsAndReloadsReportTheirCause)
{
    TemporaryFolder folder;
    dynamic_array<uint8_t> newer(kMemTempAlloc);
    newer.resize_initialized(64, 0);
    // The version is a 32-bit number at offset 8 with its high byte first, so a 18 in byte 11
    // reads as version 18, one above the 17 that WriteTestObjects stores by default.
    newer[11] = 18;
    const std::string newerPath = WriteImage(folder, "newer.assets", newer);
    dynamic_array<uint8_t> junk(kMemTempAlloc);
    // Eight bytes end before the version field begins, so no version can be blamed and the general
    // message is given.
    junk.resize_initialized(8, 1);
    const std::string junkPath = WriteImage(folder, "junk.assets", junk);
    EXPECT_EQ(PM().ReportLoadError(core::string(newerPath.c_str())),
              core::string(("Failed to load '" + newerPath + "' because its serialized file version is higher than what this version of Zelko supports.").c_str()));
    EXPECT_EQ(PM().ReportLoadError(core::string(junkPath.c_str())), core::string(("Unknown error occurred while loading '" + junkPath + "'.").c_str()));
    EXPECT_EQ(PM().ReportLoadError(core::string(folder.PathOf("absent").c_str())), core::string());

    LogCapture console;
    FileTestObject* runtime = CreateObject<FileTestObject>();
    EXPECT_FALSE(PM().ReloadFromDisk(*runtime));
    EXPECT_EQ(console.CountLines("Trying to reload asset from disk that is not stored on disk"), 1);
    DeleteObject(runtime);

    const std::string path = WriteTestObjects(folder, "reload.assets", {{1, 5, {}, {}}});
    FileTestObject* loaded = static_cast<FileTestObject*>(Object::IDToPointer(IDOf(path, 1)));
    ASSERT_NE(loaded, nullptr);
    loaded->m_Value = 99;
    EXPECT_TRUE(PM().ReloadFromDisk(*loaded));
    EXPECT_EQ(loaded->m_Value, 5);
    // The locks are free again after every path: another thread takes them.
    bool taken = false;
    // A second thread is needed because this one could take a recursive lock again even if it had
    // been left locked. A lock still held would show as a test that hangs in join, not as a failed
    // check.
    std::thread([&]() {
        PM().Lock(kMutexLock | kIntegrationMutexLock);
        PM().Unlock(kMutexLock | kIntegrationMutexLock);
        taken = true;
    }).join();
    EXPECT_TRUE(taken);
    DeleteObject(loaded);
}

TEST_F(PersistentManagerTest, BatchesSkipLoadedIDsButAdvanceTheProgress)
{
    TemporaryFolder folder;
    const std::string path = WriteTestObjects(folder, "batch.assets", {{1, 1, {}, {}}, {2, 2, {}, {}}});
    Object* loaded = Object::IDToPointer(IDOf(path, 1));
    ASSERT_NE(loaded, nullptr);
    float output = -1;
    LoadProgress progress;
    progress.output = &output;
    progress.total = 2;
    const int32_t ids[2] = {loaded->GetInstanceID(), IDOf(path, 2)};
    PM().LoadObjectBatchThreaded(ids, 2, progress, true);
    // One of the two IDs is already loaded and is skipped, yet it counts as a step: 2 of 2 gives
    // 1.0. Counting just the real load would leave the progress at 0.5.
    EXPECT_EQ(output, 1.0f);
    EXPECT_EQ(PM().GetPendingCount(), 1u);
    PM().FinishThreadedLoads();
    Object* second = Object::FindObjectInMemory(ids[1]);
    ASSERT_NE(second, nullptr);

    // Time-sliced integration: one object at a time, in awake order.
    LoadProgress more;
    const std::string path2 = WriteTestObjects(folder, "batch3.assets", {{1, 7, {}, {}}, {2, 8, {}, {}}});
    const int32_t sliced[2] = {IDOf(path2, 2), IDOf(path2, 1)};
    PM().LoadObjectBatchThreaded(sliced, 2, more, false);
    dynamic_array<int32_t> order(kMemTempAlloc);
    PM().CollectPendingInstanceIDsInAwakeOrder(order);
    ASSERT_EQ(order.size(), 2u);
    FileTestLog().clear();
    for (int32_t id : order)
    {
        // The lock is taken anew for each object, since taking a completed object also releases
        // it. Other work can get in between two objects.
        ASSERT_TRUE(PM().TryLockIntegration());
        EXPECT_NE(PM().TakeCompletedObjectAndUnlock(id), nullptr);
    }
    EXPECT_EQ(FileTestLog().size(), 2u);
    EXPECT_EQ(PM().GetPendingCount(), 0u);
    for (int32_t id : sliced)
        DeleteObject(Object::FindObjectInMemory(id));

    LoadProgress empty;
    empty.output = &output;
    output = -1;
    // With no total set, a step reports full progress instead of dividing by nothing.
    empty.Step();
    EXPECT_EQ(output, 1.0f);
    DeleteObject(loaded);
    DeleteObject(second);
}

TEST(CollectPPtrs, FollowsMarkedReferencesOnceWithoutRecursion)
{
    // A chain long enough that one native frame per object would be noticed, closed into a ring.
    const int kCount = 20000;
    std::vector<FileTestObject*> chain;
    for (int i = 0; i < kCount; ++i)
        chain.push_back(CreateObject<FileTestObject>());
    FileTestObject* unfollowed = CreateObject<FileTestObject>();
    for (int i = 0; i < kCount; ++i)
    {
        // The modulo links the last object back to the first. A walk that doesn't remember visited
        // objects would never end here.
        chain[i]->m_Followed.SetInstanceID(chain[(i + 1) % kCount]->GetInstanceID());
        // Every object also points to one outside the ring through the reference that isn't marked
        // to be followed, so following it even once would show.
        chain[i]->m_Ref.SetInstanceID(unfollowed->GetInstanceID());
    }
    OpenHashSet<int32_t> collected(kMemTempAlloc);
    CollectPPtrs(*chain[0], collected);
    EXPECT_EQ(collected.Size(), kCount);
    EXPECT_EQ(collected.Find(unfollowed->GetInstanceID()), collected.end());

    // A null reference adds nothing; the walk never writes references back.
    chain[5]->m_Followed.SetInstanceID(0);
    OpenHashSet<int32_t> prefix(kMemTempAlloc);
    CollectPPtrs(*chain[0], prefix);
    // The walk now stops at object 5, which gives objects 0 to 5. Nothing leads back to object 0
    // any more, so the count also shows that the starting object itself is collected.
    EXPECT_EQ(prefix.Size(), 6);
    EXPECT_EQ(chain[5]->m_Followed.GetInstanceID(), 0);
    for (FileTestObject* o : chain)
        DeleteObject(o);
    DeleteObject(unfollowed);
}

TEST(PPtrRemapTransfer, MetaFlagsAccumulateAndWriteBackIsOptional)
{
    struct Recorder : GenerateIDFunctor
    {
        std::vector<std::pair<int32_t, uint32_t> > seen;
        int32_t RemapID(int32_t id, uint32_t flags) override
        {
            seen.push_back({id, flags});
            // The result always differs from the input, so it shows whether the transfer wrote it
            // back.
            return id + 100;
        }
    } recorder;
    PPtr<Object> reference(8);
    PPtrRemapTransfer reading(0, false);
    reading.SetFunctor(&recorder);
    reading.PushMetaFlag(0x800000);
    reading.Transfer(reference, "ref", 0x41);
    reading.PopMetaFlag();
    reading.Transfer(reference, "plain");
    // The functor answered 108 both times, but the transfer was made without write-back, so the
    // reference keeps its 8.
    EXPECT_EQ(reference.GetInstanceID(), 8);
    EXPECT_EQ(reading.GetMetaFlags(), 0u);
    ASSERT_EQ(recorder.seen.size(), 2u);
    // The pushed flag and the flags of the field are combined: 0x800000 | 0x41 = 0x800041. After
    // the pop the second call sees none of them.
    EXPECT_EQ(recorder.seen[0].second, 0x800041u);
    EXPECT_EQ(recorder.seen[1].second, 0u);

    PPtrRemapTransfer writing(kTransferCloning | kTransferSkipHierarchy, true);
    writing.SetFunctor(&recorder);
    writing.Transfer(reference, "ref");
    EXPECT_EQ(reference.GetInstanceID(), 108);
}

TEST_F(PersistentManagerTest, ScriptComponentsAreBoundToTheirScriptWhenProduced)
{
    // Binary forms: the script asset (name, text, execution order, properties hash, class,
    // namespace, assembly) and the behaviour (game object, enabled, script, name), this one 4 bytes longer
    // than its class reads.
    ByteImage script;
    script.AddString("Player").Align().AddString("").Align().Add(int32_t(7)).Add(int64_t(0)).Add(int64_t(0)).AddString("Player").Align().AddString("Game").Align().AddString("Game.dll").Align();
    ByteImage behaviour;
    // The script reference is file 0, local ID 1, which is the script asset in this same file. The
    // last integer is the surplus of 4 bytes that no field reads.
    behaviour.Add(int32_t(0)).Add(int64_t(0)).Add(uint8_t(1)).Align().Add(int32_t(0)).Add(int64_t(1)).AddString("").Align().Add(int32_t(0));
    SerializedFileWriter writer;
    // Without stored trees there is no layout to match fields against, so the objects get the
    // binary read, where a difference in length is noticed.
    writer.typeTreesStored = false;
    SerializedFileWriter::Type scriptType;
    scriptType.classID = 115;
    SerializedFileWriter::Type behaviourType;
    behaviourType.classID = 114;
    // Index 0 selects the entry that AddScriptType(0, 1) makes below: file 0, local ID 1, again
    // the script asset.
    behaviourType.scriptTypeIndex = 0;
    writer.AddType(scriptType);
    writer.AddType(behaviourType);
    writer.AddScriptType(0, 1);
    writer.AddObject(1, 0, script.bytes.data(), script.bytes.size());
    writer.AddObject(2, 1, behaviour.bytes.data(), behaviour.bytes.size());
    TemporaryFolder folder;
    const std::string path = WriteImage(folder, "scripts.assets", BuildImage(writer));

    LogCapture console;
    // The mismatch in length is reported but doesn't fail the load, so the result is still 0.
    ASSERT_EQ(PM().LoadFileCompletely(core::string(path.c_str())), 0);
    MonoBehaviour* loaded = dynamic_pptr_cast<MonoBehaviour>(Object::FindObjectInMemory(IDOf(path, 2)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetScript().GetInstanceID(), IDOf(path, 1));
    MonoScript* loadedScript = dynamic_pptr_cast<MonoScript>(Object::FindObjectInMemory(loaded->GetScript().GetInstanceID()));
    ASSERT_NE(loadedScript, nullptr);
    EXPECT_EQ(loadedScript->GetExecutionOrder(), 7);
    // The message can name Game.Player because the behaviour is already bound to its script when
    // it is read; the namespace and class come from the script asset.
    const std::string expected = "A script behaviour (probably Game.Player?) has a different serialization layout when loading. (Read " +
                                 std::to_string(behaviour.bytes.size() - 4) + " bytes but expected " + std::to_string(behaviour.bytes.size()) + " bytes)";
    EXPECT_EQ(console.CountLines(expected.c_str()), 1);
    DeleteObject(loaded);
    DeleteObject(Object::FindObjectInMemory(IDOf(path, 1)));
}
