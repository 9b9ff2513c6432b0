/*
 * Writes objects in older layouts and reads them back into the current classes through the
 * tolerant reader, which is guided by the stored type tree. Each of the two structs reports the
 * current class's type name but sets its own older version, and Store turns it into tree and bytes
 * for ReadTolerantly. Another case sends the current GameObject layout down the same path and
 * checks the types in its tree.
 */
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

namespace
{
// Stored layouts of earlier versions, written as the engine of that time wrote them.
struct GameObjectVersion4
{
    static const char* GetTypeString() { return "GameObject"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(m_Component, "m_Component", kMetaBit0 | kMetaFollowReference);
        transfer.Transfer(m_Layer, "m_Layer");
        transfer.Transfer(m_Name, "m_Name");
        // The name's length varies, so the stream is aligned again before the 16-bit tag.
        transfer.Align();
        transfer.Transfer(m_Tag, "m_Tag");
        transfer.Transfer(m_IsActive, "m_IsActive");
    }
    // Each component is a class ID and a pointer here, where the current layout has a
    // ComponentPair with a component field.
    std::vector<std::pair<int32_t, PPtr<Zelko::Component> > > m_Component;
    uint32_t m_Layer = 0;
    core::string m_Name;
    uint16_t m_Tag = 0;
    bool m_IsActive = false;
};

// This layout has no layer array and no sorting layers: each of the 32 layers is a field of its
// own, told apart by its name.
struct TagManagerVersion1
{
    static const char* GetTypeString() { return "TagManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(tags, "tags");
        char name[32];
        for (int i = 0; i < 32; ++i)
        {
            // The index is part of the field name: 7 gives "Builtin Layer 7" and 8 gives "User
            // Layer 8".
            snprintf(name, sizeof(name), i < 8 ? "Builtin Layer %d" : "User Layer %d", i);
            transfer.Transfer(layers[i], name);
            transfer.Align();
        }
    }
    std::vector<core::string> tags;
    core::string layers[32];
};

}

TEST(TolerantRead, GameObjectVersion4KeepsTheNonNullComponentsOfItsPairs)
{
    GameObject& source = MakeGameObject("source");
    TestComponent& a = AddTestComponent<TestComponent>(source, "a");
    GameObjectVersion4 old;
    old.m_Component.push_back({4, PPtr<Zelko::Component>(source.GetComponentAtIndex(0)->GetInstanceID())});
    // The pair with the null pointer must vanish on reading, so three pairs give two components
    // and the last one moves from position 2 to 1.
    old.m_Component.push_back({114, PPtr<Zelko::Component>(0)});
    old.m_Component.push_back({900001, PPtr<Zelko::Component>(a.GetInstanceID())});
    old.m_Layer = 4;
    old.m_Name = "old";
    old.m_Tag = 5;
    StoredData stored = Store(old);

    GameObject* copy = CreateObject<GameObject>();
    ReadTolerantly(*copy, stored);
    ASSERT_EQ(copy->GetComponentCount(), 2);
    EXPECT_EQ(copy->GetComponentAtIndex(0), source.GetComponentAtIndex(0));
    // The container holds the type index of the running program, not the class ID 900001 that was
    // stored.
    EXPECT_EQ(copy->GetComponentContainer()[1].typeIndex, TestComponent::GetTypeStatic()->typeIndex);
    EXPECT_EQ(copy->GetLayer(), 4u);
    EXPECT_STREQ(copy->GetName(), "old");
    EXPECT_EQ(copy->GetTag(), 5);
    // The copy lists components that belong to source, so the list is emptied before the copy is
    // deleted and source is destroyed with its components afterwards.
    copy->GetComponentContainer().clear();
    DeleteObject(copy);
    DestroyGameObject(source);
}

TEST(TolerantRead, GameObjectInCurrentLayoutRoundTripsAndTypeTreeNamesTheFields)
{
    GameObject& go = MakeGameObject("current");
    go.SetLayer(2);
    TypeTree tree;
    TypeTreeTransfer types(0, tree, &go, int32_t(sizeof(GameObject)));
    // VirtualTransferTypeTree adds the fields under the node that is open, so the root is opened
    // and closed around it by hand.
    types.BeginTransfer("Base", "GameObject", &go, 0);
    go.VirtualTransferTypeTree(types);
    types.EndTransfer();
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Component").Type(), "vector");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Component.Array.data").Type(), "ComponentPair");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Component.Array.data.component").Type(), "PPtr<Component>");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Tag").Type(), "UInt16");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 6);

    StoredData stored;
    stored.tree = tree;
    stored.bytes = WriteObjectBytes(go);
    GameObject* copy = CreateObject<GameObject>();
    ReadTolerantly(*copy, stored);
    ASSERT_EQ(copy->GetComponentCount(), 1);
    EXPECT_EQ(copy->GetComponentAtIndex(0), go.GetComponentAtIndex(0));
    EXPECT_EQ(copy->GetLayer(), 2u);
    copy->GetComponentContainer().clear();
    DeleteObject(copy);
    DestroyGameObject(go);
}

TEST(TolerantRead, TagManagerVersion1NamesUserLayersFromTheirOwnFields)
{
    TagManagerVersion1 old;
    old.tags.push_back(core::string("Enemy"));
    old.layers[3] = "Ignored";
    old.layers[9] = "Ground";
    StoredData stored = Store(old);
    TagManager* tags = CreateObject<TagManager>();
    ReadTolerantly(*tags, stored);
    EXPECT_EQ(tags->FindTagByName(core::string("Enemy")), 20000);
    // Slot 3 is a built-in layer, so its stored text is dropped, while slot 9 is a user layer and
    // keeps its own.
    EXPECT_TRUE(tags->GetLayerName(3).empty());
    EXPECT_EQ(tags->GetLayerName(9), core::string("Ground"));
    // The old layout stores no sorting layers, yet the manager must still end up with one.
    EXPECT_EQ(tags->GetSortingLayers().size(), 1u);
    DeleteObject(tags);
}
