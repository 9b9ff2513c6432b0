#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include <cstring>
#include <memory>
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Utilities/UserList.h"

namespace
{
// A message the test components handle (see the object-model test environment).
const MessageDefinition& HandledMessage()
{
    for (MessageDefinition* message : GetMessageList())
        if (strcmp(message->name, "OnLayersChanged") == 0)
            return *message;
    ADD_FAILURE() << "no OnLayersChanged message";
    return *GetMessageList()[0];
}

// Checks the symmetry every entry promises.
void ExpectConsistent(const UserList& list)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const UserList::Entry& entry = list[i];
        if (entry.indexInOther < 0)
        {
            const UserListLink* link = static_cast<const UserListLink*>(entry.other);
            EXPECT_EQ(link->GetList(), &list) << i;
            EXPECT_EQ(link->GetIndex(), int32_t(i)) << i;
        }
        else
        {
            const UserList* other = static_cast<const UserList*>(entry.other);
            ASSERT_LT(size_t(entry.indexInOther), other->size()) << i;
            EXPECT_EQ((*other)[size_t(entry.indexInOther)].other, &list) << i;
            EXPECT_EQ((*other)[size_t(entry.indexInOther)].indexInOther, int32_t(i)) << i;
        }
    }
}

struct Owners
{
    GameObject* gameObject = &MakeGameObject("users");
    TestComponent* components[6];
    Owners()
    {
        const char* labels[6] = {"a", "b", "c", "d", "e", "f"};
        for (int i = 0; i < 6; ++i)
            components[i] = &AddTestComponent<TestComponent>(*gameObject, labels[i]);
        TestEventLog().clear();
    }
    ~Owners() { DestroyGameObject(*gameObject); }
};
}

TEST(UserLists, RemovalSwapsTheLastEntryInAndRepairsItsCounterpart)
{
    Owners owners;
    UserList hub(owners.components[0], kMemDefault);
    UserList other(owners.components[1], kMemDefault);
    UserListLink first(owners.components[2]);
    UserListLink last(owners.components[3]);
    hub.AddUser(first);
    hub.AddUser(other);
    hub.AddUser(last);
    ASSERT_EQ(hub.size(), 3u);
    EXPECT_EQ(other[0].indexInOther, 1);

    // The last entry needs no repair.
    last.Clear();
    EXPECT_EQ(hub.size(), 2u);
    EXPECT_EQ(other[0].indexInOther, 1);
    ExpectConsistent(hub);
    ExpectConsistent(other);
    hub.AddUser(last);
    // Removing the first entry moves the link from position 2 to 0.
    first.Clear();
    EXPECT_FALSE(first.IsInList());
    EXPECT_EQ(first.GetIndex(), -1);
    EXPECT_EQ(last.GetIndex(), 0);
    ExpectConsistent(hub);
    ExpectConsistent(other);
    // A list entry moved by the swap gets its counterpart's index repaired.
    hub.RemoveIndex(0);
    EXPECT_EQ(hub.size(), 1u);
    EXPECT_EQ(other[0].indexInOther, 0);
    ExpectConsistent(hub);
    ExpectConsistent(other);
}

TEST(UserLists, AddingALinkThatBelongsElsewhereMovesIt)
{
    Owners owners;
    UserList oldList(owners.components[0], kMemDefault);
    UserList newList(owners.components[1], kMemDefault);
    UserListLink moving(owners.components[2]);
    UserListLink staying(owners.components[3]);
    oldList.AddUser(moving);
    oldList.AddUser(staying);
    newList.AddUser(moving);
    EXPECT_EQ(oldList.size(), 1u);
    EXPECT_EQ(newList.size(), 1u);
    EXPECT_EQ(moving.GetList(), &newList);
    EXPECT_EQ(moving.GetIndex(), 0);
    EXPECT_EQ(staying.GetIndex(), 0);
    ExpectConsistent(oldList);
    ExpectConsistent(newList);
    // Adding it again to the list that holds it keeps one entry.
    newList.AddUser(moving);
    EXPECT_EQ(newList.size(), 1u);
    ExpectConsistent(newList);
}

TEST(UserLists, ClearingAListLinkedBothWaysLeavesNoneOfThemPointingBack)
{
    Owners owners;
    UserList cleared(owners.components[0], kMemDefault);
    UserList a(owners.components[1], kMemDefault);
    UserList b(owners.components[2], kMemDefault);
    UserListLink link(owners.components[3]);
    // a is linked twice, and a and b know each other too, so removals inside a move entries that
    // point back at the cleared list.
    a.AddUser(b);
    cleared.AddUser(a);
    b.AddUser(cleared);
    cleared.AddUser(link);
    a.AddUser(cleared);
    b.AddUser(a);
    cleared.Reserve(16);
    EXPECT_GE(cleared.capacity(), 16u);
    cleared.Clear();
    EXPECT_EQ(cleared.size(), 0u);
    EXPECT_EQ(cleared.capacity(), 0u);
    EXPECT_FALSE(link.IsInList());
    for (UserList* list : {&a, &b})
    {
        for (size_t i = 0; i < list->size(); ++i)
            EXPECT_NE((*list)[i].other, &cleared);
        ExpectConsistent(*list);
    }
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(b.size(), 2u);
}

namespace
{
UserList* s_Walked = nullptr;
void RemoveTwoEntries(TestComponent& self)
{
    // The receiver drops its own entry and the first one.
    for (size_t i = 0; i < s_Walked->size(); ++i)
        if (static_cast<UserListLink*>((*s_Walked)[i].other)->GetOwner() == &self)
        {
            s_Walked->RemoveIndex(int32_t(i));
            break;
        }
    if (s_Walked->size() > 0)
        s_Walked->RemoveIndex(0);
}
void ClearAll(TestComponent&)
{
    s_Walked->Clear();
}
}

TEST(UserLists, SendMessageWalksBackwardsAndSurvivesReceiversThatRemoveEntries)
{
    struct Case
    {
        const char* name;
        int receiverIndex;
        void (*hook)(TestComponent&);
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"no removal", -1, nullptr, {"e.message", "d.message", "c.message", "b.message", "a.message"}},
        // d removes itself and a: e moves to 3 and then to 0, so the walk goes on with c, b and e.
        {"two removed", 3, &RemoveTwoEntries, {"e.message", "d.message", "c.message", "b.message", "e.message"}},
        {"all cleared", 4, &ClearAll, {"e.message"}},
    };
    for (const Case& c : cases)
    {
        Owners owners;
        UserList list(owners.components[5], kMemDefault);
        std::vector<std::unique_ptr<UserListLink> > links;
        for (int i = 0; i < 5; ++i)
        {
            links.emplace_back(new UserListLink(owners.components[i]));
            list.AddUser(*links.back());
        }
        if (c.receiverIndex >= 0)
            owners.components[c.receiverIndex]->onMessage = c.hook;
        s_Walked = &list;
        MessageData none;
        TestEventLog().clear();
        list.SendMessage(HandledMessage(), none);
        EXPECT_EQ(TestEventLog(), c.expected) << c.name;
        ExpectConsistent(list);
    }
    Owners owners;
    UserList empty(owners.components[0], kMemDefault);
    MessageData none;
    empty.SendMessage(HandledMessage(), none);
    EXPECT_TRUE(TestEventLog().empty());
}
