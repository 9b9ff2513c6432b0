/*
 * Checks how game objects carry activation through a hierarchy, keep and repair their component
 * lists, file themselves by tag, serialize, find their scene and refuse calls they cannot honour.
 * Test components write labelled entries such as "p.deactivate" to one shared event log, and a
 * LogCapture holds the engine's messages, so order and refusals are compared as text. The fixture
 * empties the event log before a test, and tests empty it again after building objects, so that
 * only the step in question is recorded. The objects do not belong to the fixture, so a test has
 * to destroy what it makes.
 */
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Transform/Transform.h"

namespace
{
class GameObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { TestEventLog().clear(); }
};

// Remembers which object the hook below tried to activate, so that the test can prove that the
// hook ran.
GameObject* s_Reentered = nullptr;
// Goes into TestComponent::onDeactivate, so that Activate reaches the owner while its Deactivate
// is still running.
void ActivateOwnerWhileDeactivating(TestComponent& self)
{
    s_Reentered = self.GetGameObjectPtr();
    s_Reentered->Activate();
}

// Matches by address. The walk ends on the list's head element and not on null, so an empty list,
// whose first element is the head, gives false.
bool InActiveList(GameObject& go, List& list)
{
    for (ListElement* e = list.First(); e != list.GetHead(); e = e->GetNext())
        if (static_cast<ListNode<GameObject>*>(e)->GetData() == &go)
            return true;
    return false;
}
}

TEST_F(GameObjectTest, DeactivationTellsChildrenBeforeParentsAndActivationAwakensAfterThePass)
{
    GameObject& parent = MakeGameObject("parent");
    GameObject& child = MakeGameObject("child", &parent);
    GameObject& grandchild = MakeGameObject("grandchild", &child);
    GameObject& sleeper = MakeGameObject("sleeper", &parent, false);
    AddTestComponent<TestComponent>(parent, "p");
    AddTestComponent<TestComponent>(child, "c");
    AddTestComponent<TestComponent>(grandchild, "g");
    AddTestComponent<TestComponent>(sleeper, "s");
    EXPECT_FALSE(sleeper.IsActive());

    TestEventLog().clear();
    parent.Deactivate(0);
    // The sleeper was made inactive, so it has nothing to leave and "s.deactivate" must not
    // appear.
    EXPECT_EQ(TestEventLog(), (std::vector<std::string>{"g.deactivate", "c.deactivate", "p.deactivate"}));
    // IsActive also depends on the ancestors, while IsSelfActive is the object's own flag.
    // Switching off the parent changes the first for the grandchild and leaves the second alone,
    // which is how the grandchild can come back later.
    EXPECT_FALSE(grandchild.IsActive());
    EXPECT_TRUE(grandchild.IsSelfActive());

    TestEventLog().clear();
    parent.Activate();
    EXPECT_EQ(TestEventLog(), (std::vector<std::string>{"g.awake8", "c.awake8", "p.awake8"}));
    EXPECT_TRUE(grandchild.IsActive());
    // Its own flag is still off, so the parent's activation passes it by and the log above has no
    // "s.awake8".
    EXPECT_FALSE(sleeper.IsActive());

    TestEventLog().clear();
    parent.SetSelfActive(true);
    child.Deactivate(0);
    parent.Deactivate(0);
    TestEventLog().clear();
    // The child's flag is already off and its parent is inactive too, so setting it to false again
    // changes nothing and must log nothing.
    child.SetSelfActive(false);
    EXPECT_TRUE(TestEventLog().empty());
    DestroyGameObject(parent);
}

TEST_F(GameObjectTest, RefusedReentrantActivationKeepsTheFlag)
{
    GameObject& go = MakeGameObject("reentrant");
    TestComponent& component = AddTestComponent<TestComponent>(go, "r");
    component.onDeactivate = &ActivateOwnerWhileDeactivating;
    TestEventLog().clear();
    LogCapture log;
    go.Deactivate(0);
    EXPECT_NE(log.Text().find("GameObject is already being activated or deactivated."), std::string::npos);
    // Without this check the test could pass with a hook that was never called.
    EXPECT_EQ(s_Reentered, &go);
    EXPECT_FALSE(go.IsSelfActive());
    EXPECT_FALSE(go.IsActive());
    EXPECT_EQ(std::count(TestEventLog().begin(), TestEventLog().end(), "r.awake8"), 0);
    // The hook is taken off before destruction so that no later deactivation can call it.
    component.onDeactivate = nullptr;
    DestroyGameObject(go);
}

TEST_F(GameObjectTest, RefusalsOfActivationAreLogged)
{
    GameObject& go = MakeGameObject("refusals");
    go.Deactivate(0);
    go.WillDestroy();
    LogCapture log;
    go.Activate();
    EXPECT_NE(log.Text().find("GameObjects can not be made active when they are being destroyed."), std::string::npos);
    EXPECT_FALSE(go.IsSelfActive());
    // Teardown by hand, since WillDestroy has already been called: the transform at index 0 goes
    // first, then the list that still names it is emptied, and only then is the game object
    // deleted.
    DeleteObject(go.GetComponentAtIndex(0));
    go.GetComponentContainer().clear();
    DeleteObject(&go);
}

TEST_F(GameObjectTest, ComponentListOperationsKeepPairsAndNotifyTheRest)
{
    GameObject& go = MakeGameObject("list");
    TestComponent& a = AddTestComponent<TestComponent>(go, "a");
    DerivedTestComponent& b = AddTestComponent<DerivedTestComponent>(go, "b");
    // MakeGameObject supplies a Transform at index 0, so a is at 1, b at 2 and the count is 3.
    EXPECT_EQ(go.GetComponentCount(), 3);
    EXPECT_EQ(go.GetComponentIndex(&b), 2);
    // The search by type also accepts derived classes, so both a and b qualify and the earlier one
    // wins; the exact search below skips a.
    EXPECT_EQ(go.FindComponentOfType(*TestComponent::GetTypeStatic()), &a);
    EXPECT_EQ(go.FindComponentWithExactType(*DerivedTestComponent::GetTypeStatic()), &b);
    EXPECT_EQ(go.FindComponentOfType(*Transform::GetTypeStatic()), go.GetComponentAtIndex(0));
    EXPECT_EQ(a.GetName(), std::string("list"));

    LogCapture log;
    // Valid indices are 0 to 2. One past the end and a negative index both give null, and the
    // refusal is logged.
    EXPECT_EQ(go.GetComponentAtIndex(3), nullptr);
    EXPECT_EQ(go.GetComponentAtIndex(-1), nullptr);
    EXPECT_NE(log.Text().find("Component index out of range."), std::string::npos);

    TestEventLog().clear();
    // Removal takes a out of the list without destroying it. The remaining component is told, the
    // removed one is not, and a loses its owner, so its name falls back from the game object's to
    // its class name.
    go.RemoveComponentAtIndex(1);
    EXPECT_EQ(TestEventLog(), std::vector<std::string>{"b.message"});
    EXPECT_EQ(a.GetGameObjectPtr(), nullptr);
    EXPECT_EQ(a.GetName(), std::string("TestComponent"));
    MessageData none;
    // Sending from a component without an owner has to return quietly; there is no result to
    // compare.
    a.SendMessage(kLayersChanged, none);
    // No list holds a any more, so destroying go would not reach it.
    DeleteObject(&a);
    DestroyGameObject(go);
}

TEST_F(GameObjectTest, TagsFileActiveObjectsAndPersistentOnesAreNeverActive)
{
    GameObject& go = MakeGameObject("tagged");
    AddTestComponent<TestComponent>(go, "t");
    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    EXPECT_TRUE(InActiveList(go, lists.activeNodes));
    TestEventLog().clear();
    // Tagging an active object moves it from one list to the other, so it is never in both, and
    // its components hear of the change through one message.
    go.SetTag(5);
    EXPECT_TRUE(InActiveList(go, lists.taggedNodes));
    EXPECT_FALSE(InActiveList(go, lists.activeNodes));
    EXPECT_EQ(static_cast<ListNode<GameObject>*>(lists.taggedNodes.First())->GetData(), &go);
    EXPECT_EQ(TestEventLog(), std::vector<std::string>{"t.message"});
    // A new layer is announced the same way, so that colliders refilter on it.
    TestEventLog().clear();
    go.SetLayer(9);
    EXPECT_EQ(go.GetLayer(), 9u);
    EXPECT_EQ(TestEventLog(), std::vector<std::string>{"t.message"});
    go.Deactivate(0);
    EXPECT_FALSE(InActiveList(go, lists.taggedNodes));

    GameObject& asset = MakeGameObject("asset", nullptr, false);
    asset.SetIsPersistent(true);
    // Activating a persistent object sets its own flag, but it still does not count as active and
    // is not filed in the active list.
    asset.Activate();
    EXPECT_TRUE(asset.IsSelfActive());
    EXPECT_FALSE(asset.IsActive());
    EXPECT_FALSE(InActiveList(asset, lists.activeNodes));
    asset.SetIsPersistent(false);
    DestroyGameObject(asset);
    DestroyGameObject(go);
}

TEST_F(GameObjectTest, ConsistencyCheckRepairsTheComponentList)
{
    GameObject& go = MakeGameObject("repair");
    TestComponent& a = AddTestComponent<TestComponent>(go, "a");
    Transform* first = go.GetTransformPtr();
    Transform* second = CreateObject<Transform>();
    GameObject& child = MakeGameObject("child");
    child.GetTransformPtr()->SetParent(second);
    // The list now reads first, a, a, second: one duplicate entry and one surplus transform.
    go.GetComponentContainer().push_back(ComponentPair::FromComponent(&a));
    go.GetComponentContainer().push_back(ComponentPair::FromComponent(second));
    // The list names second while second names no owner, which is the broken reference that the
    // check must report before it merges the transforms.
    second->SetGameObjectInternal(nullptr);

    LogCapture log;
    go.CheckConsistency();
    std::string text = log.Text();
    EXPECT_NE(text.find("Object GameObject (named 'repair') has multiple entries of the same TestComponent component. Removing it!"), std::string::npos);
    EXPECT_NE(text.find("Component (Transform) has a broken GameObject reference. Fixing!"), std::string::npos);
    EXPECT_NE(text.find("GameObject has multiple Transform components! Merged into single one."), std::string::npos);
    // The repeated a and the second transform are gone, leaving first and a. The child that hung
    // under second has moved to first, so the merge loses no part of the hierarchy.
    ASSERT_EQ(go.GetComponentCount(), 2);
    EXPECT_EQ(go.GetComponentAtIndex(0), first);
    EXPECT_EQ(child.GetTransformPtr()->GetParent(), first);

    // A list without a transform gets one, first.
    GameObject* bare = CreateObject<GameObject>();
    AddTestComponent<TestComponent>(*bare, "x");
    LogCapture log2;
    bare->CheckConsistency();
    EXPECT_NE(log2.Text().find("Transform component could not be found on game object. Adding one!"), std::string::npos);
    EXPECT_TRUE(go.GetComponentAtIndex(0)->Is<Transform>());
    EXPECT_TRUE(bare->GetComponentAtIndex(0)->Is<Transform>());
    DestroyGameObject(*bare);
    DestroyGameObject(go);
}

TEST_F(GameObjectTest, BinaryFormListsComponentReferencesThenFields)
{
    GameObject& go = MakeGameObject("");
    TestComponent& a = AddTestComponent<TestComponent>(go, "a");
    go.SetLayer(3);
    go.SetTag(7);
    InstanceID transformID = go.GetComponentAtIndex(0)->GetInstanceID();
    ByteImage expected;
    // The component count comes first, then one reference per component in list order; layer,
    // name, tag and the active flag follow with widths of 32 bits, string, 16 bits and 8 bits.
    expected.Add(int32_t(2)).AddReference(transformID).AddReference(a.GetInstanceID());
    expected.Add(uint32_t(3)).AddString("").Add(uint16_t(7)).Add(uint8_t(1));
    EXPECT_EQ(WriteObjectBytes(go), expected.bytes);

    ByteImage named;
    named.Add(uint32_t(3)).AddString("hero").Add(uint16_t(7)).Add(uint8_t(1));
    go.SetName("hero");
    // Skipping the hierarchy drops the count and the references together, so the bytes begin with
    // the layer.
    EXPECT_EQ(WriteObjectBytes(go, kTransferSkipHierarchy), named.bytes);

    // Reading resolves the references and keeps only components; a game object in a
    // component slot reads as null.
    GameObject* copy = CreateObject<GameObject>();
    ByteImage stored;
    stored.Add(int32_t(3)).AddReference(a.GetInstanceID()).AddReference(go.GetInstanceID()).AddReference(transformID);
    stored.Add(uint32_t(9)).AddString("copy").Add(uint16_t(2)).Add(uint8_t(0));
    ReadObjectBytes(*copy, stored.bytes);
    ASSERT_EQ(copy->GetComponentCount(), 3);
    EXPECT_EQ(copy->GetComponentAtIndex(0), &a);
    // The slot that named a game object stays in place as null, so the count is still 3 and the
    // later components keep their index.
    EXPECT_EQ(copy->GetComponentAtIndex(1), nullptr);
    EXPECT_EQ(copy->GetComponentContainer()[2].typeIndex, Transform::GetTypeStatic()->typeIndex);
    EXPECT_EQ(copy->GetLayer(), 9u);
    EXPECT_STREQ(copy->GetName(), "copy");
    EXPECT_EQ(copy->GetTag(), 2);
    EXPECT_FALSE(copy->IsSelfActive());
    // The components in the copy's list belong to go, so the list is emptied before the copy is
    // deleted and go destroys them at the end.
    copy->GetComponentContainer().clear();
    DeleteObject(copy);

    ByteImage owner;
    owner.AddReference(go.GetInstanceID());
    EXPECT_EQ(WriteObjectBytes(a), owner.bytes);
    EXPECT_TRUE(WriteObjectBytes(a, kTransferSkipHierarchy).empty());
    DestroyGameObject(go);
}

TEST_F(GameObjectTest, SceneHandleComesFromTheRootsSceneElseTheActiveScene)
{
    GameObject& root = MakeGameObject("root");
    GameObject& child = MakeGameObject("child", &root);
    // The root is in no scene, so -1 is expected only if no scene is active when the test starts.
    EXPECT_EQ(child.GetSceneHandle(), -1);
    ZelkoScene& scene = GetSceneManager().CreateScene();
    EXPECT_EQ(child.GetSceneHandle(), scene.GetHandle());
    GetSceneManager().SetActiveScene(nullptr);

    ZelkoScene other(AllocateRuntimeInstanceID());
    // With the active scene unset, the child can get this handle only by way of its root.
    other.AddRootTransform(*root.GetTransformPtr());
    EXPECT_EQ(child.GetSceneHandle(), other.GetHandle());
    EXPECT_EQ(root.GetTransformPtr()->GetScene(), &other);
    DestroyGameObject(root);
    // Destroying the root must also take it out of the scene's list, since that scene is a local
    // that ends with this test.
    EXPECT_TRUE(other.GetRoots().IsEmpty());
    GetSceneManager().DestroyScene();
}

TEST_F(GameObjectTest, CheckedAddingRefusesWhatCannotBeAddedAndAnnouncesTheRest)
{
    GameObject& go = MakeGameObject("checked");
    AddTestComponent<TestComponent>(go, "listener");
    core::string notComponent, abstractClass, secondTransform;
    // Each refusal returns null, writes its own reason and leaves the list alone, so the count
    // below stays at 2: the transform and the listener.
    EXPECT_EQ(AddComponentWithRequirements(go, GameObject::GetTypeStatic(), nullptr, &notComponent), nullptr);
    EXPECT_EQ(AddComponentWithRequirements(go, Behaviour::GetTypeStatic(), nullptr, &abstractClass), nullptr);
    EXPECT_EQ(AddComponentWithRequirements(go, Transform::GetTypeStatic(), nullptr, &secondTransform), nullptr);
    EXPECT_STREQ(notComponent.c_str(), "Can't add component because 'GameObject' is not derived from Component.");
    EXPECT_STREQ(abstractClass.c_str(), "Cannot add component of type 'Behaviour' because it is abstract. Add component of type that is derived from 'Behaviour' instead.");
    EXPECT_STREQ(secondTransform.c_str(), "Can't add component 'Transform' to checked because such a component is already added to the game object!");
    EXPECT_EQ(go.GetComponentCount(), 2);

    TestEventLog().clear();
    // The error string is optional, as null is passed for it here. The new component is appended,
    // at index 2.
    Zelko::Component* added = AddComponentWithRequirements(go, DerivedTestComponent::GetTypeStatic(), nullptr, nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(go.GetComponentAtIndex(2), added);
    EXPECT_EQ(std::count(TestEventLog().begin(), TestEventLog().end(), "listener.message"), 1);
    DestroyGameObject(go);
}

TEST_F(GameObjectTest, ImmediateDestructionIsRefusedWhileForbidden)
{
    GameObject& go = MakeGameObject("protected");
    InstanceID id = go.GetInstanceID();
    uint32_t previous = SetDisallowedCallFlags(kDisallowImmediateDestruction);
    LogCapture log;
    DestroyObjectImmediately(&go);
    // The earlier flags are put back at once, because go has to be really destroyed further down.
    SetDisallowedCallFlags(previous);
    EXPECT_NE(log.Text().find("Destroying GameObjects immediately is not permitted during physics trigger/contact"), std::string::npos);
    EXPECT_EQ(Object::IDToPointer(id), &go);
    LogCapture transformLog;
    // Even with destruction allowed again, a transform cannot be destroyed apart from its game
    // object.
    DestroyObjectImmediately(go.GetTransformPtr());
    EXPECT_NE(transformLog.Text().find("Can't destroy Transform component of 'protected'."), std::string::npos);
    DestroyGameObject(go);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST_F(GameObjectTest, MergingATransformThatIsTheOthersChildEnds)
{
    GameObject& go = MakeGameObject("tangled");
    Transform* extra = CreateObject<Transform>();
    // The surplus transform is a child of the one that will absorb it, so handing over children
    // without care could tie a transform to itself or never finish. Afterwards one component is
    // left and the extra child is gone.
    extra->SetParent(go.GetTransformPtr());
    go.GetComponentContainer().push_back(ComponentPair::FromComponent(extra));
    extra->SetGameObjectInternal(&go);
    LogCapture log;
    go.CheckConsistency();
    EXPECT_EQ(go.GetComponentCount(), 1);
    EXPECT_EQ(go.GetTransformPtr()->GetChildrenCount(), 0);
    DestroyGameObject(go);
}
