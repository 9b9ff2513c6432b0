/*
 * Checks ResolveStreamHandle against small hand-made binding lists, with no clips or scene
 * objects. The fixture lays out a skeleton, per-node value indices and three property lists; each
 * test builds a handle, resolves it and compares the indices written into it. Transform handles go
 * from path to node to value index, while property handles are looked up by binding in a list
 * picked by their type. Log output is captured because failed transform handles warn and failed
 * property handles don't.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Animation/GenericBindingSet.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/Morvane/Skeleton.h"
#include "Runtime/Animation/StreamHandleResolution.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"

namespace
{
namespace sk = Morvane::skeleton;

const char* const kAvatarInvalid =
    "Could not resolve 'Hips/Spine' because the avatar is invalid. Please assign a valid Avatar or create one with AvatarBuilder.";
const char* const kNotAChild = "Could not resolve 'Hips/Spine' because it is not a child Transform in the Animator hierarchy.";
const char* const kNoProperty = "Could not resolve 'Hips/Spine' for property m_LocalWhatever";

// The default type is shared by the fixture's lists and by PropertyHandle, so path and attribute
// alone decide whether two bindings match in these tests.
GenericBinding StreamBinding(uint32_t path, uint32_t attribute, int32_t typeID = 114)
{
    GenericBinding binding;
    binding.path = path;
    binding.attribute = attribute;
    binding.typeID = typeID;
    return binding;
}

// The binding index starts at 99, a value no case expects, so an expected -1 proves that the
// resolver wrote it and didn't just leave the handle alone.
StreamPropertyHandle TransformHandle(uint32_t path, uint32_t kind)
{
    StreamPropertyHandle handle;
    handle.binding = StreamBinding(path, kind, Transform::GetTypeStatic()->persistentTypeID);
    handle.path = "Hips/Spine";
    handle.property = "m_LocalWhatever";
    handle.resolvedBindingIndex = 99;
    return handle;
}

StreamPropertyHandle PropertyHandle(uint32_t path, uint32_t attribute, int32_t type)
{
    StreamPropertyHandle handle;
    handle.binding = StreamBinding(path, attribute);
    handle.path = "Hips/Spine";
    handle.property = "m_Intensity";
    handle.bindingType = type;
    handle.resolvedBindingIndex = 99;
    return handle;
}

// Holds the tables that a StreamHandleBindings points to. That struct borrows the arrays, so they
// live in the fixture and last for the whole test.
class StreamHandleResolution : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Skeleton = sk::CreateSkeleton(3, 0, m_Allocator);
        // Nodes 1 and 2 share the ID 20. A search for 20 has to stop at node 1, which gives
        // rotation index 4 and not 7.
        m_Skeleton->m_ID.Get()[0] = 10;
        m_Skeleton->m_ID.Get()[1] = 20;
        m_Skeleton->m_ID.Get()[2] = 20;
        m_Bindings.skeleton = m_Skeleton;
        m_Bindings.nodeValues = m_Nodes;
        m_Bindings.nodeCount = 3;
        m_Bindings.floatBindings = m_Floats;
        m_Bindings.floatBindingCount = 3;
        m_Bindings.intBindings = m_Ints;
        m_Bindings.intBindingCount = 2;
        m_Bindings.objectBindings = m_Objects;
        m_Bindings.objectBindingCount = 2;
    }
    void TearDown() override { sk::DestroySkeleton(m_Skeleton, m_Allocator); }

    Morvane::memory::HeapAllocator m_Allocator{kMemAnimation};
    sk::Skeleton* m_Skeleton = nullptr;
    // Each row lists the position, rotation and scale index of a node. All nine numbers differ, so
    // a wrong node or a wrong column shows up in the result.
    GenericBindingNodeValues m_Nodes[3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}};
    // Two equal float bindings (path 7, attribute 70) at 1 and 2.
    GenericBinding m_Floats[3] = {StreamBinding(7, 71), StreamBinding(7, 70), StreamBinding(7, 70)};
    GenericBinding m_Ints[2] = {StreamBinding(7, 71), StreamBinding(7, 70)};
    // The first entry has the wanted attribute but path 8, so a lookup that compared attributes
    // alone would return 0 instead of 1.
    GenericBinding m_Objects[2] = {StreamBinding(8, 70), StreamBinding(7, 70)};
    StreamHandleBindings m_Bindings;
};

// A kind picks the column within the node's row, and Euler shares the rotation column: path 20 is
// node 1, whose row {3, 4, 5} gives 4 for kinds 2 and 4. An unknown kind still records its node
// but gets no value index; an unknown path gets neither. Both failures log one warning, with
// different texts.
TEST_F(StreamHandleResolution, TransformHandlesTakeTheirNodesValueIndex)
{
    struct Case
    {
        const char* what;
        uint32_t path, kind;
        int32_t index, node;
        const char* warning;
    };
    const Case cases[] = {
        {"position", 10, 1, 0, 0, nullptr},
        {"rotation", 20, 2, 4, 1, nullptr},
        {"rotation as Euler", 20, 4, 4, 1, nullptr},
        {"scale", 10, 3, 2, 0, nullptr},
        {"another kind", 10, 5, -1, 0, kNoProperty},
        {"not below the Animator", 30, 1, -1, -1, kNotAChild},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case keeps the warning of one case out of the count of the
        // next.
        LogCapture log;
        StreamPropertyHandle handle = TransformHandle(c.path, c.kind);
        ResolveStreamHandle(handle, m_Bindings);
        EXPECT_EQ(handle.resolvedBindingIndex, c.index) << c.what;
        EXPECT_EQ(handle.resolvedSkeletonIndex, c.node) << c.what;
        if (c.warning == nullptr)
        {
            EXPECT_TRUE(log.Entries().empty()) << c.what;
        }
        else
        {
            ASSERT_EQ(log.Entries().size(), 1u) << c.what;
            EXPECT_EQ(log.Entries()[0].message, c.warning) << c.what;
        }
    }
}

TEST_F(StreamHandleResolution, WithoutAnAvatarEveryTransformHandleWarns)
{
    // Only the borrowed pointer is cleared. m_Skeleton still owns the skeleton, so TearDown frees
    // it as usual.
    m_Bindings.skeleton = nullptr;
    LogCapture log;
    for (uint32_t kind = 1; kind <= 3; ++kind)
    {
        StreamPropertyHandle handle = TransformHandle(10, kind);
        ResolveStreamHandle(handle, m_Bindings);
        EXPECT_EQ(handle.resolvedBindingIndex, -1);
    }
    ASSERT_EQ(log.Entries().size(), 3u);
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(entry.message, kAvatarInvalid);
    // Property handles need no avatar.
    StreamPropertyHandle property = PropertyHandle(7, 70, kBindFloat);
    ResolveStreamHandle(property, m_Bindings);
    EXPECT_EQ(property.resolvedBindingIndex, 1);
    EXPECT_EQ(log.Entries().size(), 3u);
}

// In each of the three lists the binding (7, 70) first occurs at index 1, so 1 means found. Types
// that have no list give -1 even though path and attribute would match.
TEST_F(StreamHandleResolution, PropertyHandlesSearchTheListOfTheirType)
{
    struct Case
    {
        const char* what;
        int32_t type;
        int32_t index;
    };
    const Case cases[] = {
        {"float: the first of two equal bindings", kBindFloat, 1},
        {"bool", kBindBool, 1},
        {"active flag", kBindGameObjectActive, 1},
        {"int as float", kBindInt, 1},
        {"discrete int", kBindDiscreteInt, 1},
        {"object reference", kBindObjectReference, 1},
        {"sprite reference (8)", 8, -1},
        {"transform-like type below 5", kBindTransformPosition, -1},
        {"material reference above 11", kBindMaterialReference, -1},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        StreamPropertyHandle handle = PropertyHandle(7, 70, c.type);
        ResolveStreamHandle(handle, m_Bindings);
        EXPECT_EQ(handle.resolvedBindingIndex, c.index) << c.what;
    }
    // Attribute 72 is in none of the lists, so here the type is valid and the search itself comes
    // up empty.
    StreamPropertyHandle missing = PropertyHandle(7, 72, kBindFloat);
    ResolveStreamHandle(missing, m_Bindings);
    EXPECT_EQ(missing.resolvedBindingIndex, -1);
    EXPECT_TRUE(log.Entries().empty()) << "an unresolved property handle says nothing";
}
} // namespace
