/*
 * Checks a list whose elements carry their own links, so that an element is in one list at a time
 * and inserting it elsewhere moves it. The second test changes a list while a SafeListIterator
 * walks it.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Utilities/LinkedList.h"

namespace
{
    struct Named : ListElement
    {
        explicit Named(char n) : name(n) {}
        char name;
    };

    std::string Names(List& list)
    {
        std::string names;
        // The list is a ring through its head, so the walk ends on meeting the head again, not on
        // null. The cast holds because these tests link only Named elements.
        for (ListElement* e = list.First(); e != list.GetHead(); e = e->GetNext())
            names += static_cast<Named*>(e)->name;
        return names;
    }
}

TEST(LinkedList, PushMovesElementsAndAppendSwapKeepOrder)
{
    Named a('a'), b('b'), c('c');
    List list, other;
    EXPECT_FALSE(a.IsInList());
    // Removing an element that is in no list does nothing.
    a.RemoveFromList();
    list.PushBack(a);
    list.PushBack(b);
    list.PushBack(c);
    list.PushBack(a);
    EXPECT_EQ(Names(list), "bca");
    list.PushFront(b);
    EXPECT_EQ(Names(list), "bca");
    list.PushFront(c);
    EXPECT_EQ(Names(list), "cba");
    other.PushBack(b);
    EXPECT_EQ(Names(list), "ca");
    // Inserting an element before itself must leave the list as it was.
    b.InsertInList(&b);
    EXPECT_EQ(Names(other), "b");

    list.Append(other);
    EXPECT_EQ(Names(list), "cab");
    EXPECT_TRUE(other.IsEmpty());
    other.Swap(list);
    EXPECT_EQ(Names(other), "cab");
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.First(), list.GetHead());
    EXPECT_EQ(list.Last(), list.GetHead());
}

TEST(LinkedList, SafePassSkipsElementsRemovedBeforeTheirTurnAndNewcomers)
{
    Named a('a'), b('b'), c('c'), d('d');
    List list;
    list.PushBack(a);
    list.PushBack(b);
    list.PushBack(c);
    {
        SafeListIterator it(list);
        // The iterator takes the elements out of the list when it is made, and Next puts each back
        // as it hands it out. An element pushed meanwhile therefore joins the list, not the ones
        // still waiting.
        EXPECT_TRUE(list.IsEmpty());
        std::string seen;
        while (ListElement* e = it.Next())
        {
            seen += static_cast<Named*>(e)->name;
            if (e == &a)
                c.RemoveFromList();
            if (e == &b)
                list.PushBack(d);
        }
        EXPECT_EQ(seen, "ab");
        EXPECT_EQ(it.Current(), nullptr);
    }
    EXPECT_EQ(Names(list), "abd");

    c.InsertInList(&d);
    {
        SafeListIterator it(list);
        it.Next();
        list.PushBack(c);   // joins while b and d are still to come
        std::string rest;
        while (ListElement* e = it.Next())
            rest += static_cast<Named*>(e)->name;
        EXPECT_EQ(rest, "bd");
    }
    EXPECT_EQ(Names(list), "acbd");

    List empty;
    SafeListIterator it(empty);
    EXPECT_EQ(it.Next(), nullptr);
    EXPECT_TRUE(empty.IsEmpty());
}
