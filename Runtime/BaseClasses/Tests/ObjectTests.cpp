/*
 * Checks the engine's object registry: how IDs are handed out, how objects are created, refused,
 * registered, found by type, walked and deleted, and how event callbacks cope with a list that
 * changes under them. The objects are mostly the shared test doubles, created in an engine that
 * the test environment has already started. The registry is common to the whole program, so the
 * tests that expect exact counts rely on earlier tests having deleted their objects, and each test
 * here deletes what it registers.
 */
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include <functional>
#include <set>
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/LoadedObjects.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Serialization/PersistentManager.h"

namespace
{
// Passed as the user pointer to the three callbacks below, which log a letter and the event code
// and can edit the list while it is being walked.
struct EventRecord
{
    std::vector<std::string> calls;
    // The address of the object's list head, not a copy of it: adding or removing an entry can
    // change the head, and the callbacks need the current one.
    ObjectEventEntry** list = nullptr;
};

// Removal takes the function and the user pointer together, so the same pair that was added has to
// be given.
void RecordA(void* user, Object*, int code)
{
    EventRecord& r = *static_cast<EventRecord*>(user);
    r.calls.push_back("A" + std::to_string(code));
    ObjectEventList::Remove(*r.list, &RecordA, user);
}
void RecordB(void* user, Object*, int code)
{
    static_cast<EventRecord*>(user)->calls.push_back("B" + std::to_string(code));
}
// Logs as C, takes B off the list and puts it back. The new B lands at the head, behind a walk
// that has already got as far as C.
void RemoveBAndAddA(void* user, Object*, int code)
{
    EventRecord& r = *static_cast<EventRecord*>(user);
    r.calls.push_back("C" + std::to_string(code));
    ObjectEventList::Remove(*r.list, &RecordB, user);
    ObjectEventList::Add(*r.list, &RecordB, user);
}
}

TEST(Object, RuntimeIDsAreNegativeEvenAndDescending)
{
    InstanceID a = AllocateRuntimeInstanceID();
    // Runtime IDs go down in steps of two: -100 would be followed by -102.
    InstanceID b = AllocateRuntimeInstanceID();
    EXPECT_EQ(b, a - 2);
    EXPECT_EQ(a % 2, 0);
    EXPECT_LT(a, -10);
    InstanceID zero = 0;
    EXPECT_EQ(Object::ResolveInstanceID(&zero), nullptr);
    // An ID 1000 below b is 500 allocations ahead, so no object can have it yet.
    EXPECT_EQ(Object::IDToPointer(b - 1000), nullptr);
}

TEST(Object, CreateRegistersAndDeleteUnregisters)
{
    TestComponent* component = CreateObject<TestComponent>();
    InstanceID id = component->GetInstanceID();
    EXPECT_LT(id, 0);
    EXPECT_EQ(Object::IDToPointer(id), component);
    EXPECT_EQ(component->GetRuntimeTypeIndex(), TestComponent::GetTypeStatic()->typeIndex);
    EXPECT_EQ(component->GetMemoryLabel(), kMemBaseObject);

    dynamic_array<Object*> found(kMemTempAlloc);
    // Asking for the base class also covers classes derived from it. Other components may exist,
    // so the test looks for this one instead of counting.
    Object::FindObjectsOfType(Zelko::Component::GetTypeStatic(), found, true);
    EXPECT_NE(std::find(found.begin(), found.end(), component), found.end());

    DeleteObject(component);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    found.clear();
    Object::FindObjectsOfType(TestComponent::GetTypeStatic(), found, true);
    EXPECT_EQ(found.size(), 0u);
}

TEST(Object, CreateWithWrongExpectedTypeLeavesNothingBehind)
{
    // The two types do not fit together, as a TestComponent is not a GameObject, so the result is
    // null. The search by ID then shows that no half-made component stayed registered.
    Object* object = CreateObjectOfType(GameObject::GetTypeStatic(), TestComponent::GetTypeStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_EQ(object, nullptr);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    FindObjectIDsOfType(TestComponent::GetTypeStatic(), ids, true);
    EXPECT_EQ(ids.size(), 0u);
    // Both types agree here, so null comes from the class itself: Behaviour cannot be created
    // directly.
    EXPECT_EQ(CreateObjectOfType(Behaviour::GetTypeStatic(), Behaviour::GetTypeStatic(), 0, kMemBaseObject, kCreateObjectDefault), nullptr);
}

TEST(Object, ExplicitIDInLoadingModeIsFoundOnlyAfterRegistration)
{
    // In this mode creation leaves the registration to the caller, so the object exists but a
    // lookup by its ID finds nothing until RegisterWithType has run under the registry lock.
    Object* object = CreateObjectOfType(TestComponent::GetTypeStatic(), TestComponent::GetTypeStatic(), 1000002, kMemBaseObject, kCreateObjectFromNonMainThread);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Object::FindObjectInMemory(1000002), nullptr);
    LockObjectRegistry();
    Object::RegisterWithType(object);
    UnlockObjectRegistry();
    EXPECT_EQ(Object::FindObjectInMemory(1000002), object);
    DeleteObject(object);
    EXPECT_EQ(Object::FindObjectInMemory(1000002), nullptr);
}

TEST(Object, DuplicateIDIsRefusedAndKeepsTheFirstObjectsEntries)
{
    TestComponent* first = CreateObject<TestComponent>();
    // Calling the factory directly skips the steps of CreateObject, so the test can give the
    // object an ID that is already taken. The type index then has to be set by hand as well.
    TestComponent* second = static_cast<TestComponent*>(TestComponent::GetTypeStatic()->factory(kMemBaseObject, kCreateObjectDefault));
    second->SetInstanceID(first->GetInstanceID());
    second->SetRuntimeTypeIndex(TestComponent::GetTypeStatic()->typeIndex);
    LogCapture log;
    Object::RegisterLocked(second);
    EXPECT_NE(log.Text().find("already registered to another object"), std::string::npos);

    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(TestComponent::GetTypeStatic(), found, false);
    EXPECT_EQ(found.size(), 1u);
    // Deleting the refused object must not erase the first object's registration.
    DeleteObject(second);
    EXPECT_EQ(Object::IDToPointer(first->GetInstanceID()), first);
    found.clear();
    Object::FindObjectsOfType(TestComponent::GetTypeStatic(), found, false);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], first);
    DeleteObject(first);
}

TEST(Object, FindObjectsOfTypeSortsAscendingAcrossDerivedClasses)
{
    TestComponent* a = CreateObject<TestComponent>();
    DerivedTestComponent* b = CreateObject<DerivedTestComponent>();
    // The explicit ID 4000 sorts after all runtime IDs, which are negative. If a got -100, b would
    // get a lower ID and c a lower one still, so ascending order is c, b, a, loaded: the runtime
    // objects come out newest first.
    Object* loaded = CreateObjectOfType(TestComponent::GetTypeStatic(), TestComponent::GetTypeStatic(), 4000, kMemBaseObject, kCreateObjectDefault);
    TestComponent* c = CreateObject<TestComponent>();
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(TestComponent::GetTypeStatic(), found, true);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0], c);
    EXPECT_EQ(found[1], b);
    EXPECT_EQ(found[2], a);
    EXPECT_EQ(found[3], loaded);
    found.clear();
    Object::FindObjectsOfType(DerivedTestComponent::GetTypeStatic(), found, true);
    // Asking for the derived class leaves the three plain TestComponents out.
    EXPECT_EQ(found.size(), 1u);
    for (Object* o : {static_cast<Object*>(a), static_cast<Object*>(b), loaded, static_cast<Object*>(c)})
        DeleteObject(o);
}

TEST(Object, EventCallbacksSurviveRemovalDuringTheWalkAndRunBeforeCleanup)
{
    TestComponent* object = CreateObject<TestComponent>();
    // The callbacks still write to record during DeleteObject, so it has to live until the object
    // is gone.
    EventRecord record;
    record.list = &object->GetEventList();
    // Each entry goes in at the head, so adding B, C and A in this order makes the walk run A, C,
    // B.
    ObjectEventList::Add(object->GetEventList(), &RecordB, &record);
    ObjectEventList::Add(object->GetEventList(), &RemoveBAndAddA, &record);
    ObjectEventList::Add(object->GetEventList(), &RecordA, &record);
    EXPECT_TRUE(ObjectEventList::Contains(object->GetEventList(), &RecordB, &record));

    // A removes itself; C removes B (not called afterwards) and adds a new B at the head (not
    // called in this walk).
    Object::InvokeEvent(object, kBecameVisibleEvent);
    EXPECT_EQ(record.calls, (std::vector<std::string>{"A0", "C0"}));
    EXPECT_FALSE(ObjectEventList::Contains(object->GetEventList(), &RecordA, &record));

    record.calls.clear();
    DeleteObject(object);
    // Destruction calls the remaining callbacks once with code 2: the new B, then C (which
    // removes and re-adds B; the walk's entries stay valid).
    EXPECT_EQ(record.calls, (std::vector<std::string>{"B2", "C2"}));
}

TEST(Object, DisallowedCallFlagsAreSavedAndRestoredByCallers)
{
    uint32_t previous = SetDisallowedCallFlags(kDisallowSendMessage);
    EXPECT_EQ(previous, 0u);
    // The setter returns the flags it replaces. This call puts the saved value back and so returns
    // kDisallowSendMessage.
    EXPECT_EQ(SetDisallowedCallFlags(previous), uint32_t(kDisallowSendMessage));
    EXPECT_EQ(GetDisallowedCallFlags(), 0u);
}

TEST(Object, PositiveIDsNameFileLocationsOfThePersistentManager)
{
    InstanceID id = GetPersistentManager().GetInstanceIDForPathAndLocalID(core::string("level0"), 5);
    EXPECT_GT(id, 0);
    EXPECT_EQ(id % 2, 0);
    // The same path and local ID must give the same ID again, or two references to one stored
    // object would not compare equal.
    EXPECT_EQ(GetPersistentManager().GetInstanceIDForPathAndLocalID(core::string("level0"), 5), id);
    // A location alone does not make an object loadable: no file "level0" holds it.
    EXPECT_FALSE(CanResolveInstanceID(id));
    SerializedObjectIdentifier location;
    GetPersistentManager().InstanceIDToFileLocal(id, location);
    EXPECT_EQ(location.localIdentifierInFile, 5);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

namespace
{
void RecordVisit(Object* object, void* visits)
{
    static_cast<std::vector<Object*>*>(visits)->push_back(object);
}
}

// A sparse map is visited through the class sets and a dense one bucket by bucket: both must
// give every registered object once, in bucket order, also after objects left the map.
TEST(Object, ForEachLoadedObjectVisitsEveryObjectOnceInMapOrder)
{
    for (int created : {60, 12000})
    {
        SCOPED_TRACE(created);
        std::vector<Object*> objects;
        for (int i = 0; i < created; ++i)
        {
            // Two classes spread the objects over more than one class set: of 60 objects, 20 are
            // derived and 40 are not.
            if (i % 3 == 0)
                objects.push_back(CreateObject<DerivedTestComponent>());
            else
                objects.push_back(CreateObject<TestComponent>());
        }
        // Every fourth one goes again, leaving its bucket marked as freed.
        for (size_t i = 0; i < objects.size(); i += 4)
        {
            // Of 60 objects this deletes 15, at indexes 0 to 56, and leaves 45. The slots are set
            // to null so that the loops below skip them.
            DeleteObject(objects[i]);
            objects[i] = nullptr;
        }

        std::vector<Object*> visits;
        ForEachLoadedObject(&RecordVisit, &visits);
        // The walk also meets objects the engine made, so the number of visits is compared with
        // the registry's count, not with the size of objects.
        EXPECT_EQ(visits.size(), GetLoadedObjectCount());
        std::set<Object*> distinct(visits.begin(), visits.end());
        // The set drops repeats, so equal sizes mean that no object was visited twice.
        EXPECT_EQ(distinct.size(), visits.size());
        for (Object* object : objects)
        {
            if (object != nullptr)
            {
                EXPECT_EQ(distinct.count(object), 1u);
            }
        }
        std::vector<uint32_t> positions;
        for (Object* object : visits)
            positions.push_back(GetLoadedObjectMapPosition(object->GetInstanceID()));
        // With greater_equal, adjacent_find stops at the first position that is not above the one
        // before it, such as the second 7 in 3, 7, 7. Finding none means the positions rise
        // strictly.
        EXPECT_TRUE(std::adjacent_find(positions.begin(), positions.end(), std::greater_equal<uint32_t>()) == positions.end());
        // A freshly allocated ID has no object yet, so it has no position in the map.
        EXPECT_EQ(GetLoadedObjectMapPosition(AllocateRuntimeInstanceID()), kNoLoadedObjectMapPosition);

        // Deletes from objects and not from visits, which also holds the engine's own objects.
        // Anything left over would upset the counts of later tests.
        for (Object* object : objects)
            if (object != nullptr)
                DeleteObject(object);
    }
}
