/*
 * Checks that an object can be in several lists at once by holding one node for each, and that
 * each node leads back to its owner.
 */
#include <gtest/gtest.h>
#include "Runtime/Utilities/ListNode.h"

TEST(ListNode, AnOwnerIsInOneListPerNode)
{
    struct Owner
    {
        Owner() : active(this), pending(this) {}
        ListNode<Owner> active;
        ListNode<Owner> pending;
    };
    Owner first, second;
    List actives, pendings;
    actives.PushBack(first.active);
    actives.PushBack(second.active);
    pendings.PushBack(second.pending);
    // First returns the base element type. The cast is right only because the list holds nothing
    // but ListNode<Owner> nodes.
    EXPECT_EQ(static_cast<ListNode<Owner>*>(actives.First())->GetData(), &first);
    EXPECT_EQ(static_cast<ListNode<Owner>*>(actives.Last())->GetData(), &second);
    EXPECT_EQ(static_cast<ListNode<Owner>*>(pendings.First())->GetData(), &second);

    second.active.RemoveFromList();
    EXPECT_TRUE(second.pending.IsInList());
    EXPECT_EQ(actives.Last(), &first.active);
    // Leaving a list clears the links but not the node's owner, so the node can be used again.
    EXPECT_EQ(second.active.GetData(), &second);
    first.active.RemoveFromList();
    second.pending.RemoveFromList();
    EXPECT_TRUE(actives.IsEmpty());
    EXPECT_TRUE(pendings.IsEmpty());
}
