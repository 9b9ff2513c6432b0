/*
 * Checks cloning on small live trees, comparing clones with their sources by name, hierarchy,
 * references and awakening events. The tree cases share a fixture that builds three nodes plus an
 * outside game object and an asset, so references into and out of the subtree can be told apart.
 * There, a surviving clone with its own root is put into created and destroyed at the end, while
 * one placed under an existing object goes with that object. The rect-transform, asset and null
 * cases build what they need without the fixture.
 */
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/GameCode/CloneObject/CloneObject.h"
#include "Runtime/Transform/RectTransform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace
{
size_t CountObjectsOfType(const RTTI* type)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    // Subclasses count too, so asking for Component covers transforms and the test components.
    Object::FindObjectsOfType(type, objects, false);
    return objects.size();
}

// Root with children A and B; every node has a transform, a test component and a referencing
// component. The root's references point into the subtree (A's test component) and out of it
// (an asset); A's point at the root game object and at a game object outside.
class CloneObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        outside = &MakeGameObject("Outside");
        asset = CreateObject<TestAsset>();
        asset->SetName("Material");
        root = &MakeGameObject("Root");
        a = &MakeGameObject("A", root);
        b = &MakeGameObject("B", root);
        for (GameObject* node : {root, a, b})
        {
            AddTestComponent<TestComponent>(*node, "plain");
            AddTestComponent<ReferencingTestComponent>(*node, "refs");
        }
        root->GetTransformPtr()->SetLocalPosition(Vector3f(1, 2, 3));
        a->GetTransformPtr()->SetLocalPosition(Vector3f(4, 5, 6));
        ReferencingTestComponent& rootRefs = *root->QueryComponent<ReferencingTestComponent>();
        rootRefs.first.SetInstanceID(a->QueryComponent<TestComponent>()->GetInstanceID());
        rootRefs.second.SetInstanceID(asset->GetInstanceID());
        rootRefs.value = 42;
        ReferencingTestComponent& aRefs = *a->QueryComponent<ReferencingTestComponent>();
        aRefs.first.SetInstanceID(root->GetInstanceID());
        aRefs.second.SetInstanceID(outside->GetInstanceID());
        // Drops whatever building the tree logged, so event counts in the tests cover the cloning
        // alone.
        TestEventLog().clear();
    }
    void TearDown() override
    {
        // Each entry is the root of its own tree, and destroying it takes its children along; A
        // and B likewise go with root.
        for (GameObject* gameObject : created)
            DestroyGameObject(*gameObject);
        DestroyGameObject(*root);
        DestroyGameObject(*outside);
        DeleteObject(asset);
    }

    GameObject* outside = nullptr;
    GameObject* root = nullptr;
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    TestAsset* asset = nullptr;
    std::vector<GameObject*> created;
};

// The awakening count at the end is 6: three cloned nodes with two test components each.
// Transforms are not part of that count.
TEST_F(CloneObjectTest, GameObjectSubtreeIsCopiedWithReferencesInsideRemapped)
{
    size_t gameObjects = CountObjectsOfType(GameObject::GetTypeStatic());
    size_t components = CountObjectsOfType(Zelko::Component::GetTypeStatic());

    GameObject* clone = dynamic_pptr_cast<GameObject>(CloneObject(root));
    ASSERT_NE(clone, nullptr);
    created.push_back(clone);
    EXPECT_EQ(CountObjectsOfType(GameObject::GetTypeStatic()), gameObjects + 3);
    // Three nodes with a transform, a test component and a referencing component each make 9.
    EXPECT_EQ(CountObjectsOfType(Zelko::Component::GetTypeStatic()), components + 9);
    EXPECT_STREQ(clone->GetName(), "Root(Clone)");
    EXPECT_STREQ(root->GetName(), "Root");

    Transform& cloneRoot = *clone->GetTransformPtr();
    EXPECT_EQ(cloneRoot.GetParent(), nullptr);
    ASSERT_EQ(cloneRoot.GetChildrenCount(), 2);
    GameObject& cloneA = cloneRoot.GetChild(0).GetGameObject();
    GameObject& cloneB = cloneRoot.GetChild(1).GetGameObject();
    EXPECT_STREQ(cloneA.GetName(), "A");
    EXPECT_STREQ(cloneB.GetName(), "B");
    EXPECT_EQ(cloneRoot.GetChild(0).GetParent(), &cloneRoot);
    EXPECT_NE(&cloneA, a);
    EXPECT_EQ(cloneRoot.GetLocalPosition(), Vector3f(1, 2, 3));
    // The local positions were copied and there is no rotation or scale, so the world position is
    // the sum (1, 2, 3) + (4, 5, 6).
    EXPECT_EQ(cloneRoot.GetChild(0).GetPosition(), Vector3f(5, 7, 9));
    // The source tree is untouched.
    EXPECT_EQ(root->GetTransformPtr()->GetChildrenCount(), 2);
    EXPECT_EQ(&root->GetTransformPtr()->GetChild(0).GetGameObject(), a);

    // Transform at 0, test component at 1, referencing component at 2, as in the source.
    ASSERT_EQ(cloneA.GetComponentCount(), 3);
    EXPECT_EQ(cloneA.GetComponentAtIndex(1)->GetType(), TestComponent::GetTypeStatic());
    EXPECT_EQ(cloneA.GetComponentAtIndex(1)->GetGameObjectPtr(), &cloneA);

    ReferencingTestComponent& rootRefs = *clone->QueryComponent<ReferencingTestComponent>();
    EXPECT_EQ(rootRefs.value, 42);
    // A's test component is in the subtree and so has a pair in the remap list; the asset has none
    // and keeps its ID.
    EXPECT_EQ(rootRefs.first.GetInstanceID(), cloneA.QueryComponent<TestComponent>()->GetInstanceID());
    EXPECT_EQ(rootRefs.second.GetInstanceID(), asset->GetInstanceID());
    ReferencingTestComponent& aRefs = *cloneA.QueryComponent<ReferencingTestComponent>();
    // A child may refer upwards: the pairs are complete before any reference is redirected, so the
    // order of the nodes does not matter.
    EXPECT_EQ(aRefs.first.GetInstanceID(), clone->GetInstanceID());
    EXPECT_EQ(aRefs.second.GetInstanceID(), outside->GetInstanceID());
    // The source's references still name the source objects.
    EXPECT_EQ(root->QueryComponent<ReferencingTestComponent>()->first.GetInstanceID(),
              a->QueryComponent<TestComponent>()->GetInstanceID());

    // Every cloned component was awakened as a clone.
    EXPECT_EQ(std::count(TestEventLog().begin(), TestEventLog().end(), std::string("component.awake4")), 6);
}

TEST_F(CloneObjectTest, ComponentClonesItsGameObjectSubtree)
{
    // Cloning starts at A, so root and B get no clones, and the result is the component's clone
    // rather than the game object.
    Object* clone = CloneObject(a->QueryComponent<ReferencingTestComponent>());
    ReferencingTestComponent* component = dynamic_pptr_cast<ReferencingTestComponent>(clone);
    ASSERT_NE(component, nullptr);
    GameObject& cloneA = component->GetGameObject();
    created.push_back(&cloneA);
    EXPECT_STREQ(cloneA.GetName(), "A(Clone)");
    EXPECT_EQ(cloneA.GetTransformPtr()->GetParent(), nullptr);
    // The local pose is copied; without a parent it is the world pose.
    EXPECT_EQ(cloneA.GetTransformPtr()->GetPosition(), Vector3f(4, 5, 6));
    // The root is outside this cloning: the reference to it stays.
    EXPECT_EQ(component->first.GetInstanceID(), root->GetInstanceID());
}

TEST_F(CloneObjectTest, InstantiatePlacesTheCloneBeforeItAwakens)
{
    // A quarter turn about y: y and w are the sine and cosine of the half angle, 45 degrees, both
    // about 0.7071.
    Quaternionf rotation(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    GameObject* clone = dynamic_pptr_cast<GameObject>(InstantiateObject(root, Vector3f(10, 0, 0), rotation));
    ASSERT_NE(clone, nullptr);
    created.push_back(clone);
    EXPECT_STREQ(clone->GetName(), "Root(Clone)");
    Vector3f position = clone->GetTransformPtr()->GetPosition();
    EXPECT_NEAR(position.x, 10.0f, 1e-5f);
    EXPECT_NEAR(clone->GetTransformPtr()->GetRotation().y, rotation.y, 1e-5f);
    EXPECT_EQ(root->GetTransformPtr()->GetPosition(), Vector3f(1, 2, 3));
}

TEST_F(CloneObjectTest, CloneThatDestroysItselfWhileAwakeningGivesNull)
{
    size_t gameObjects = CountObjectsOfType(GameObject::GetTypeStatic());
    // Called for awakening test components, but only one on the unparented clone root destroys its
    // game object; the children go with it. The mode check limits this to instantiated clones.
    TestComponent::s_OnAfterLoad = [](TestComponent& self, int mode) {
        if (mode == kInstantiateOrCreateFromCodeAwakeFromLoad && self.GetGameObjectPtr() != nullptr &&
            self.GetGameObject().GetTransformPtr()->GetParent() == nullptr)
            DestroyGameObject(self.GetGameObject());
    };
    Object* clone = CloneObject(root);
    // The hook is static, so it is cleared before the checks and cannot reach into another test.
    TestComponent::s_OnAfterLoad = nullptr;
    EXPECT_EQ(clone, nullptr);
    EXPECT_EQ(CountObjectsOfType(GameObject::GetTypeStatic()), gameObjects);
}

TEST_F(CloneObjectTest, ParentedCloneIsTheParentsLastChildAfterItsLastDescendant)
{
    CloneRemapList remap(kMemTempAlloc);
    Transform& parent = *outside->GetTransformPtr();
    // Gives the parent a descendant beforehand, so the clone has to come after it both as a child
    // and in the nextIndex chain.
    GameObject& existing = MakeGameObject("Existing", outside);
    Object* result = InstantiateWithPose(b, &parent, Vector3f(0, 0, 0), Quaternionf::identity(), remap);
    GameObject* clone = dynamic_pptr_cast<GameObject>(result);
    ASSERT_NE(clone, nullptr);
    // Takes result by reference and would set it to null had the clone destroyed itself. The clone
    // is not added to created, as it is destroyed with outside.
    AwakeClonedObjects(result, remap);
    EXPECT_EQ(result, clone);
    EXPECT_STREQ(clone->GetName(), "B(Clone)");

    Transform& cloneTransform = *clone->GetTransformPtr();
    ASSERT_EQ(parent.GetChildrenCount(), 2);
    EXPECT_EQ(&parent.GetChild(1), &cloneTransform);
    EXPECT_EQ(cloneTransform.GetParent(), &parent);
    TransformHierarchy& block = *parent.GetHierarchyNoSync();
    EXPECT_EQ(cloneTransform.GetHierarchyNoSync(), &block);
    uint32_t existingSlot = existing.GetTransformPtr()->GetNodeIndexNoSync();
    EXPECT_EQ(block.nextIndex[existingSlot], int32_t(cloneTransform.GetNodeIndexNoSync()));
    // Parent, Existing and the clone of B, which has no children.
    EXPECT_EQ(block.subtreeSize[parent.GetNodeIndexNoSync()], 3u);
    EXPECT_EQ(block.parentIndex[cloneTransform.GetNodeIndexNoSync()], int32_t(parent.GetNodeIndexNoSync()));
}

TEST(CloneObject, RectTransformKeepsItsLayoutAndLinks)
{
    GameObject& panel = MakeGameObject("Panel", nullptr, true, UI::RectTransform::GetTypeStatic());
    GameObject& button = MakeGameObject("Button", &panel, true, UI::RectTransform::GetTypeStatic());
    auto& panelRect = *static_cast<UI::RectTransform*>(panel.GetTransformPtr());
    auto& buttonRect = *static_cast<UI::RectTransform*>(button.GetTransformPtr());
    panelRect.SetSizeDelta(Vector2f(200, 100));
    buttonRect.SetAnchorMin(Vector2f(0, 0));
    buttonRect.SetAnchorMax(Vector2f(1, 0));
    // Stretched across the parent's width and 10 narrower: 200 * (1 - 0) - 10 = 190. Both y
    // anchors are 0, so the height is the size delta alone, 30.
    buttonRect.SetSizeDelta(Vector2f(-10, 30));

    GameObject* clone = dynamic_pptr_cast<GameObject>(CloneObject(&panel));
    ASSERT_NE(clone, nullptr);
    auto* cloneRect = dynamic_pptr_cast<UI::RectTransform>(clone->GetTransformPtr());
    ASSERT_NE(cloneRect, nullptr);
    EXPECT_EQ(cloneRect->GetSizeDelta(), Vector2f(200, 100));
    ASSERT_EQ(cloneRect->GetChildrenCount(), 1);
    auto* cloneButton = dynamic_pptr_cast<UI::RectTransform>(&cloneRect->GetChild(0));
    ASSERT_NE(cloneButton, nullptr);
    EXPECT_EQ(cloneButton->GetParent(), cloneRect);
    EXPECT_EQ(cloneButton->GetAnchorMax(), Vector2f(1, 0));
    UI::Rectf rect = cloneButton->GetRect();
    EXPECT_FLOAT_EQ(rect.width, 190.0f);
    EXPECT_FLOAT_EQ(rect.height, 30.0f);
    // The clone's layout answers to its own parent, not the source's.
    cloneRect->SetSizeDelta(Vector2f(100, 100));
    // Only the clone's panel shrank: 100 - 10 = 90, while the source button still measures against
    // 200.
    EXPECT_FLOAT_EQ(cloneButton->GetRect().width, 90.0f);
    EXPECT_FLOAT_EQ(buttonRect.GetRect().width, 190.0f);
    DestroyGameObject(*clone);
    DestroyGameObject(panel);
}

TEST(CloneObject, AssetIsClonedAloneAndRenamed)
{
    TestAsset* material = CreateObject<TestAsset>();
    material->SetName("Stone");
    size_t assets = CountObjectsOfType(TestAsset::GetTypeStatic());
    // No game object or transform is involved, so the asset takes the branch that makes a single
    // clone and one pair.
    TestAsset* clone = dynamic_pptr_cast<TestAsset>(CloneObject(material));
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, material);
    EXPECT_EQ(CountObjectsOfType(TestAsset::GetTypeStatic()), assets + 1);
    EXPECT_STREQ(clone->GetName(), "Stone(Clone)");
    EXPECT_STREQ(material->GetName(), "Stone");
    DeleteObject(clone);
    DeleteObject(material);
}

TEST(CloneObject, NullSourceGivesNull)
{
    // CloneObjectsImpl returns before anything is created, and both entry points pass the null on
    // without renaming or awakening.
    EXPECT_EQ(CloneObject(nullptr), nullptr);
    EXPECT_EQ(InstantiateObject(nullptr, Vector3f(0, 0, 0), Quaternionf::identity()), nullptr);
}
}
