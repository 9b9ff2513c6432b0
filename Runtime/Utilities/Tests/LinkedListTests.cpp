#include <gtest/gtest.h>
#include <string>
#include "Runtime/Utilities/LinkedList.h"

namespace
{
struct Item : ListElement
{
    explicit Item(char n) : name(n) {}
    char name;
};

std::string Names(List<Item>& list)
{
    std::string s;
    for (Item& item : list)
        s += item.name;
    // The ring must be consistent backwards too.
    std::string back;
    for (List<Item>::iterator it = --list.end(); it != list.end(); --it)
        back.insert(back.begin(), it->name);
    EXPECT_EQ(s, back);
    return s;
}

struct ListFixture : ::testing::Test
{
    Item a{'A'}, b{'B'}, c{'C'}, d{'D'};
    List<Item> list;
    void SetUp() override
    {
        list.PushBack(a);
        list.PushBack(b);
        list.PushBack(c);
    }
};
}

TEST(ListElement, NewElementIsInNoList)
{
    Item e('E');
    EXPECT_FALSE(e.IsInList());
    e.RemoveFromList();
    EXPECT_EQ(e.GetPrev(), nullptr);
    EXPECT_EQ(e.GetNext(), nullptr);
    e.InsertInList(&e);
    EXPECT_FALSE(e.IsInList());
}

TEST_F(ListFixture, PushBackAndPushFrontMoveElements)
{
    EXPECT_EQ(Names(list), "ABC");
    list.PushBack(a);
    EXPECT_EQ(Names(list), "BCA");
    list.PushFront(b);
    EXPECT_EQ(Names(list), "BCA");
    list.PushFront(c);
    EXPECT_EQ(Names(list), "CBA");

    List<Item> other;
    other.PushBack(b);
    EXPECT_EQ(Names(list), "CA");
    EXPECT_EQ(Names(other), "B");
    b.RemoveFromList();
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_FALSE(b.IsInList());
}

TEST_F(ListFixture, AppendAndSwap)
{
    List<Item> other;
    list.Append(other);
    EXPECT_EQ(Names(list), "ABC");
    other.Append(list);
    EXPECT_EQ(Names(other), "ABC");
    EXPECT_TRUE(list.IsEmpty());

    list.PushBack(d);
    list.Append(other);
    EXPECT_EQ(Names(list), "DABC");

    List<Item> empty;
    empty.Swap(list);
    EXPECT_EQ(Names(empty), "DABC");
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(Names(list), "");
    List<Item> alsoEmpty;
    list.Swap(alsoEmpty);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(alsoEmpty.IsEmpty());
}

TEST_F(ListFixture, SafeIterationToleratesRemovalAndInsertion)
{
    {
        SafeListIterator<Item> it(list);
        std::string handed;
        while (Item* item = it.Next())
        {
            handed += item->name;
            if (item == &a)
                c.RemoveFromList();
        }
        EXPECT_EQ(handed, "AB");
    }
    EXPECT_EQ(Names(list), "AB");

    list.PushBack(c);
    {
        SafeListIterator<Item> it(list);
        std::string handed;
        while (Item* item = it.Next())
        {
            handed += item->name;
            if (item == &b)
                list.PushBack(d);
        }
        EXPECT_EQ(handed, "ABC");
        EXPECT_EQ(it.GetCurrent(), nullptr);
    }
    EXPECT_EQ(Names(list), "ABDC");

    {
        // A pass that stops early leaves the elements it did not reach behind the others.
        SafeListIterator<Item> it(list);
        it.Next();
    }
    EXPECT_EQ(Names(list), "ABDC");

    List<Item> empty;
    SafeListIterator<Item> none(empty);
    EXPECT_EQ(none.Next(), nullptr);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(ListNode, NodesPointAtTheirOwner)
{
    struct Owner
    {
        Owner() : active(this), pending(this) {}
        ListNode<Owner> active;
        ListNode<Owner> pending;
    } owner;
    List<ListNode<Owner> > actives, pendings;
    actives.PushBack(owner.active);
    pendings.PushBack(owner.pending);
    EXPECT_EQ(actives.front().GetData(), &owner);
    EXPECT_EQ(pendings.front().GetData(), &owner);
    EXPECT_TRUE(owner.active.IsInList());
    owner.active.RemoveFromList();
    owner.pending.RemoveFromList();
}
