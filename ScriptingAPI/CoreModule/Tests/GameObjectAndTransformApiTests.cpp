// The managed game-object, component, attribute-helper and transform classes, called as script
// code calls them, over the real engine objects behind their internal calls.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <vector>

// One assembly name shared by the six registrations below, so all the test classes are registered
// under the same assembly.
#define TEST_ASSEMBLY "Assembly-CSharp.dll"

namespace ApiTests
{
    // Script classes of a small hierarchy carrying the attributes the engine asks about.
    struct Needed : ZelkoEngine::MonoBehaviour { ZELKO_MANAGED_CLASS(); };
    struct Other : ZelkoEngine::MonoBehaviour { ZELKO_MANAGED_CLASS(); };
    // BaseScript, MiddleScript and LeafScript form one chain under MonoBehaviour. The C++ base of
    // each must stay the same as the base named in its registration below, since the attribute
    // tests rely on that chain.
    struct BaseScript : ZelkoEngine::MonoBehaviour { ZELKO_MANAGED_CLASS(); };
    struct MiddleScript : BaseScript { ZELKO_MANAGED_CLASS(); };
    struct LeafScript : MiddleScript { ZELKO_MANAGED_CLASS(); };
    // The control case: its registration adds no attribute, so the attribute helper has to answer
    // null, 0 or false for it.
    struct Unmarked : ZelkoEngine::MonoBehaviour { ZELKO_MANAGED_CLASS(); };

    // A requirement has three type slots, and unused ones are null. Here the nulls trail and in
    // kNeedsOther they surround the type, so the tests can tell an array returned as it is from
    // one with its nulls dropped.
    const ZelkoEngine::RequireComponentTypes kNeedsOneAndNull = {{&Needed::s_ManagedClass, nullptr, nullptr}};
    const ZelkoEngine::RequireComponentTypes kNeedsOther = {{nullptr, &Other::s_ManagedClass, nullptr}};
    // Differs from 0, the answer for a class without the attribute, so an inherited order can't be
    // mistaken for the default.
    const int32_t kBaseOrder = 70;
}

using namespace ApiTests;

// BaseScript: single instance, one requirement (Needed, null, null), order 70, edit mode.
// MiddleScript: single instance, a requirement (null, Other, null). LeafScript: nothing of its own.
ZELKO_BEGIN_MANAGED_CLASS(Needed, TEST_ASSEMBLY, "ApiTests", "Needed", ZelkoEngine::MonoBehaviour)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(Other, TEST_ASSEMBLY, "ApiTests", "Other", ZelkoEngine::MonoBehaviour)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(BaseScript, TEST_ASSEMBLY, "ApiTests", "BaseScript", ZelkoEngine::MonoBehaviour)
    ZELKO_CLASS_ATTRIBUTE(ZelkoEngine::SingleInstanceAttribute)
    ZELKO_CLASS_ATTRIBUTE(ZelkoEngine::RunInEditModeAttribute)
    AddManagedAttribute(klass.attributes, &ZelkoEngine::RequiresComponentsAttribute::s_ManagedClass, &kNeedsOneAndNull);
    // The only execution order in the hierarchy. When LeafScript answers 70, the value must have
    // come from two levels up.
    AddManagedAttribute(klass.attributes, &ZelkoEngine::DefaultExecutionOrder::s_ManagedClass, &kBaseOrder);
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(MiddleScript, TEST_ASSEMBLY, "ApiTests", "MiddleScript", BaseScript)
    ZELKO_CLASS_ATTRIBUTE(ZelkoEngine::SingleInstanceAttribute)
    AddManagedAttribute(klass.attributes, &ZelkoEngine::RequiresComponentsAttribute::s_ManagedClass, &kNeedsOther);
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(LeafScript, TEST_ASSEMBLY, "ApiTests", "LeafScript", MiddleScript)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(Unmarked, TEST_ASSEMBLY, "ApiTests", "Unmarked", ZelkoEngine::MonoBehaviour)
ZELKO_END_MANAGED_CLASS()

namespace
{
using ZelkoEngine::Quaternion;
using ZelkoEngine::Space;
using ZelkoEngine::Vector3;
namespace Z = ZelkoEngine;

// Takes real text only; a caller that may have a null name, such as Make, has to pass the null
// around this helper.
ManagedString* Text(const char* text) { return static_cast<ManagedString*>(CreateScriptingString(text)); }
// A null string becomes a visible word, so a comparison fails with a readable message and the
// converter is not handed a null.
std::string Utf8(ManagedString* text) { return text != nullptr ? ManagedStringToUtf8(text) : "<null>"; }
// The tests compare the results by pointer, so they count on one class giving the same type object
// each time it is asked.
System::Type* TypeOf(ManagedClass& klass) { return static_cast<System::Type*>(GetManagedSystemType(&klass)); }

// Lists the class names behind an array of types, in array order. A null array and an empty one
// both give an empty list, so tests that care about the difference compare the array itself with
// nullptr.
std::vector<std::string> TypeNames(ManagedArray* types)
{
    std::vector<std::string> names;
    for (int32_t i = 0; types != nullptr && i < types->length; ++i)
    {
        ManagedObject* type = types->At<ManagedObject*>(i);
        // An empty slot is written out as "null", which keeps length and positions visible:
        // {Needed, null, null} stays three entries and does not look like {Needed}.
        names.push_back(type != nullptr ? GetManagedClassFromSystemType(type)->name : "null");
    }
    return names;
}

// For two unit quaternions the dot product is the cosine of half the angle between them, so its
// absolute value is 1 just when both describe the same turn. The test loses its meaning for
// quaternions that are not of unit length.
void ExpectNear(Quaternion a, Quaternion b, const char* what)
{
    // q and -q are the same turn.
    const float dot = std::fabs(Quaternion::Dot(a, b));
    // The tolerance lets through about half a degree: a dot product of 0.99999 is a half angle of
    // about 0.0045 radians. A quarter turn against no turn gives 0.707 and fails.
    EXPECT_NEAR(dot, 1.0f, 1e-5f) << what;
}

// Compares each axis on its own with an absolute tolerance, which suits the small coordinates used
// here; it is not scaled to the size of the values.
void ExpectNear(Vector3 a, Vector3 b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Gives each test the internal calls, a tag manager of its own that knows the tag "Goal", and a
// list of the game objects made. Tests create objects through Make, or add them to the list
// themselves, so that TearDown can destroy them.
class ManagedApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first, because the managed classes reach the engine through these calls.
        RegisterAllInternalCalls();
        // The manager table is shared by the whole program, so the entry found here is kept and
        // put back in TearDown.
        previousTags = GetManagerFromTable(kTagManagerSlot);
        tags = CreateObject<TagManager>();
        // The manager is reset and given its tag before it enters the table, so no lookup through
        // the table meets it half set up.
        tags->Reset();
        tags->RegisterTag(20, core::string("Goal"));
        SetManagerInTable(kTagManagerSlot, tags);
    }
    void TearDown() override
    {
        // Wrappers outlive their engine objects. A test may have destroyed one already, as with
        // "Doomed"; its m_CachedPtr is then expected to be null and it is skipped, which avoids
        // destroying it twice.
        for (Z::GameObject* gameObject : made)
            if (gameObject->m_CachedPtr != nullptr)
                DestroyObjectImmediately(static_cast<GameObject*>(gameObject->m_CachedPtr));
        // The frame runs after the objects are destroyed and while the test's tag manager is still
        // installed.
        RunScriptFrame();
        // The old manager goes back before the test's own is deleted, so the table does not point
        // at a deleted object.
        SetManagerInTable(kTagManagerSlot, previousTags);
        DeleteObject(tags);
    }

    // Creates the object through the managed constructor call and records it for TearDown. A null
    // name is passed on as null, so the caller gets the engine's default name.
    Z::GameObject* Make(const char* name)
    {
        made.push_back(Z::GameObject::New(name != nullptr ? Text(name) : nullptr));
        return made.back();
    }
    // Adds the script through the engine object and not through the managed AddComponent, so the
    // lookup tests start from a component that the API under test did not add. The game object
    // must still be alive, since its m_CachedPtr is dereferenced.
    Z::MonoBehaviour* AddScript(Z::GameObject* gameObject, ManagedClass* klass)
    {
        ::MonoBehaviour& behaviour = AddScriptBehaviour(*static_cast<GameObject*>(gameObject->m_CachedPtr), klass);
        return static_cast<Z::MonoBehaviour*>(GetOrCreateScriptingWrapper(&behaviour));
    }

    // Created in SetUp and deleted in TearDown; the manager table only refers to it.
    TagManager* tags = nullptr;
    // Borrowed from the table for the length of the test and not deleted here.
    GameManager* previousTags = nullptr;
    // Must hold no null entry, because TearDown reads m_CachedPtr of each one.
    std::vector<Z::GameObject*> made;
};

TEST_F(ManagedApiTest, GameObjectsAreMadeFoundTaggedAndSearched)
{
    Z::GameObject* goal = Make("Goal Post");
    Z::GameObject* unnamed = Make(nullptr);
    EXPECT_EQ(Utf8(unnamed->get_name()), "New Game Object");
    ASSERT_NE(goal->get_transform(), nullptr);
    // Compared by pointer: going to the transform and back must give the same managed object, not
    // a second wrapper for it.
    EXPECT_EQ(goal->get_transform()->get_gameObject(), goal);
    EXPECT_EQ(Z::GameObject::Find(Text("Goal Post")), goal);
    // An unknown name gives null, while an undefined tag raises, as the last tag check in this
    // test shows.
    EXPECT_EQ(Z::GameObject::Find(Text("No Such Object")), nullptr);

    goal->set_tag(Text("Goal"));
    EXPECT_EQ(Utf8(goal->get_transform()->get_tag()), "Goal") << "a component's tag is its game object's";
    EXPECT_EQ(Z::GameObject::FindWithTag(Text("Goal")), goal);
    ManagedArrayOf<Z::GameObject*>* tagged = Z::GameObject::FindGameObjectsWithTag(Text("Goal"));
    ASSERT_EQ(tagged->length, 1);
    EXPECT_EQ(tagged->At<Z::GameObject*>(0), goal);
    // Empty and null tag names take the same path and raise the same message.
    for (ManagedString* tag : {Text(""), static_cast<ManagedString*>(nullptr)})
        EXPECT_EQ(RaisedBy([&] { Z::GameObject::FindGameObjectsWithTag(tag); }), "ArgumentException: Tag: tag name is null or empty.");
    // "Missing" was not registered in SetUp. The lookup raises for it and does not answer null as
    // if no object carried the tag.
    EXPECT_EQ(RaisedBy([] { Z::GameObject::FindGameObjectWithTag(Text("Missing")); }), "ZelkoException: Tag: Missing is not defined.");

    // The object has no parent, so its state in the hierarchy follows its own. SetActive and
    // set_active must both change it.
    goal->SetActive(false);
    EXPECT_FALSE(goal->get_activeInHierarchy());
    goal->set_active(true);
    EXPECT_TRUE(goal->get_activeInHierarchy());
}

TEST_F(ManagedApiTest, ComponentLookupsTypedAndUntyped)
{
    Z::GameObject* holder = Make("Holder");
    Z::MonoBehaviour* needed = AddScript(holder, &Needed::s_ManagedClass);
    Z::Transform* transform = holder->get_transform();

    EXPECT_EQ(holder->GetComponent<Needed>(), needed);
    EXPECT_EQ(transform->GetComponent<Needed>(), needed) << "a component searches its own game object";
    // Holds only until AddComponent adds Other further down; the order of these steps matters.
    EXPECT_EQ(holder->GetComponent<Other>(), nullptr);
    EXPECT_EQ(holder->GetComponent(TypeOf(Other::s_ManagedClass)), nullptr);
    EXPECT_EQ(transform->GetComponent(TypeOf(Needed::s_ManagedClass)), needed);
    // The holder has no children, so the answer must come from the object itself: the search
    // includes its starting point.
    EXPECT_EQ(holder->GetComponentInChildren<Needed>(), needed);
    EXPECT_EQ(transform->GetComponentInChildren<Z::Transform>(), transform);

    ManagedArrayOf<Z::Component*>* all = holder->GetComponents(TypeOf(Z::Component::s_ManagedClass));
    // The transform and the Needed script. Both derive from Component, so asking for the base
    // class finds both. Other is not added yet.
    ASSERT_EQ(all->length, 2);
    EXPECT_EQ(all->klass, GetManagedArrayClass(&Z::Component::s_ManagedClass)) << "an array of Component";
    EXPECT_EQ(transform->GetComponents(TypeOf(Z::Component::s_ManagedClass))->length, 2);
    ManagedArrayOf<Needed*>* typed = transform->GetComponents<Needed>();
    ASSERT_EQ(typed->length, 1);
    EXPECT_EQ(typed->At<Needed*>(0), needed);
    EXPECT_EQ(typed->klass, GetManagedArrayClass(&Needed::s_ManagedClass)) << "an array of the asked class";

    Other* added = holder->AddComponent<Other>();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(holder->GetComponent<Other>(), added);
    // The null type raises here because the game object is alive; the next test shows that a
    // destroyed game object is noticed first.
    EXPECT_EQ(RaisedBy([&] { holder->GetComponent(nullptr); }), "ArgumentException: Type cannot be null.");
}

TEST_F(ManagedApiTest, ComponentShortcutsRaiseBeforeAnyLookupOnceTheGameObjectIsGone)
{
    Z::GameObject* doomed = Make("Doomed");
    Z::Transform* transform = doomed->get_transform();
    // Destroys the engine object only. The managed wrappers stay valid memory, so the calls below
    // can still be made on them and must raise.
    DestroyObjectImmediately(static_cast<GameObject*>(doomed->m_CachedPtr));
    // Some calls pass a null type on purpose of the check: a null type given to a live object's
    // GetComponent raises ArgumentException, so NullReferenceException here means the game object
    // was looked at before the argument.
    const std::pair<const char*, std::function<void()>> shortcuts[] = {
        {"tag", [&] { transform->get_tag(); }},
        {"GetComponent", [&] { transform->GetComponent(TypeOf(Needed::s_ManagedClass)); }},
        {"GetComponent<T>", [&] { transform->GetComponent<Needed>(); }},
        {"GetComponentInChildren", [&] { transform->GetComponentInChildren(nullptr, false); }},
        {"GetComponents", [&] { transform->GetComponents(nullptr); }},
        {"GetComponents<T>", [&] { transform->GetComponents<Needed>(); }},
        {"GameObject.GetComponent<T>", [&] { doomed->GetComponent<Needed>(); }},
        {"transform.position", [&] { transform->get_position(); }},
    };
    for (const auto& shortcut : shortcuts)
        EXPECT_EQ(RaisedBy(shortcut.second), "NullReferenceException: ") << shortcut.first;
}

TEST_F(ManagedApiTest, SendMessageReachesTheScriptsWithTheValueOrNull)
{
    Z::GameObject* target = Make("Target");
    AddScript(target, &BehaviourTests::Receiver::s_ManagedClass);
    // The list is shared between tests, and adding the script may have written to it, so it is
    // emptied right before the messages are sent.
    ScriptEvents().clear();
    target->SendMessage(Text("Ping"));
    const float value = 2.5f;
    target->SendMessage(Text("TakeFloat"), BoxManagedValue(&ManagedCore::g_Single, &value));
    // Sent through the transform, the message must reach the scripts of the same game object,
    // which gives the second Ping.
    target->get_transform()->SendMessage(Text("Ping"));
    EXPECT_EQ(ScriptEvents(), (std::vector<std::string>{"Receiver.Ping", "Receiver.TakeFloat", "Receiver.Ping"}));
    // 2.5 has an exact float form, so the value must come out of its box unchanged and can be
    // compared without a tolerance.
    EXPECT_EQ(BehaviourTests::Receiver::s_LastFloat, 2.5f);

    target->SetActive(false);
    ScriptEvents().clear();
    // RaisedBy answers "returned" for a call that raised nothing. With DontRequireReceiver,
    // silence is the expected result even though no script hears the message.
    EXPECT_EQ(RaisedBy([&] { target->SendMessage(Text("Ping"), nullptr, Z::SendMessageOptions::DontRequireReceiver); }), "returned");
    EXPECT_TRUE(ScriptEvents().empty()) << "an inactive game object's scripts hear nothing";
}

TEST_F(ManagedApiTest, InstantiateRefusesANullSourceAndConvertsTheClone)
{
    // The type is written out because it can't be deduced from nullptr.
    EXPECT_EQ(RaisedBy([] { Z::Object::Instantiate<Z::GameObject>(nullptr); }),
              "ArgumentException: The Object you want to instantiate is null.");
    Z::GameObject* original = Make("Original");
    Z::GameObject* clone = Z::Object::Instantiate(original);
    ASSERT_NE(clone, nullptr);
    // Added by hand because the clone did not come from Make. The null check above must stay
    // first, as TearDown dereferences each entry.
    made.push_back(clone);
    EXPECT_NE(clone, original);
    EXPECT_EQ(Utf8(clone->get_name()), "Original(Clone)");
    // Instantiating a component gives back the matching component of the clone, so its game object
    // has to be fetched to be recorded for TearDown.
    Z::Transform* placed = Z::Object::Instantiate(original->get_transform(), Vector3{1, 2, 3}, Quaternion::get_identity());
    ASSERT_NE(placed, nullptr);
    made.push_back(placed->get_gameObject());
    ExpectNear(placed->get_position(), Vector3{1, 2, 3}, "the instance takes the position");
}

// Works on class types alone and creates no game objects, so it needs no fixture.
TEST(AttributeHelperEngine, AnswersOverAHierarchyOfScriptClasses)
{
    using Z::AttributeHelperEngine;
    // The search must not stop at the first marked class. From LeafScript it passes MiddleScript,
    // which is marked, and ends at BaseScript, which is marked too and lies nearer to
    // MonoBehaviour.
    EXPECT_EQ(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOf(LeafScript::s_ManagedClass)),
              TypeOf(BaseScript::s_ManagedClass))
        << "the most basic marked class wins";
    EXPECT_EQ(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOf(Unmarked::s_ManagedClass)), nullptr);

    EXPECT_EQ(TypeNames(AttributeHelperEngine::GetRequiredComponents(TypeOf(BaseScript::s_ManagedClass))),
              (std::vector<std::string>{"Needed", "null", "null"}))
        << "one requirement right below MonoBehaviour: its three types as they are";
    // LeafScript adds nothing, MiddleScript's (null, Other, null) gives Other, then BaseScript's
    // (Needed, null, null) gives Needed: two entries and no nulls.
    EXPECT_EQ(TypeNames(AttributeHelperEngine::GetRequiredComponents(TypeOf(LeafScript::s_ManagedClass))),
              (std::vector<std::string>{"Other", "Needed"}))
        << "further down: the non-null types of every class, most derived first";
    // No requirement at all gives a null array, not an empty one; TypeNames would hide the
    // difference.
    EXPECT_EQ(AttributeHelperEngine::GetRequiredComponents(TypeOf(Unmarked::s_ManagedClass)), nullptr);

    EXPECT_EQ(AttributeHelperEngine::GetDefaultExecutionOrderFor(TypeOf(LeafScript::s_ManagedClass)), 70) << "inherited";
    EXPECT_EQ(AttributeHelperEngine::GetDefaultExecutionOrderFor(TypeOf(Unmarked::s_ManagedClass)), 0);
    EXPECT_TRUE(AttributeHelperEngine::CheckIsEditorScript(TypeOf(LeafScript::s_ManagedClass)));
    EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(TypeOf(Unmarked::s_ManagedClass)));
    EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(TypeOf(Z::MonoBehaviour::s_ManagedClass)))
        << "MonoBehaviour itself is not examined";
}

// ---- transforms ---------------------------------------------------------------------------------

TEST_F(ManagedApiTest, TranslateInEachSpace)
{
    Z::Transform* transform = Make("Mover")->get_transform();
    // A scale of 3 would turn the step of 1 into 3 if Translate applied it, so the expected length
    // of 1 shows that it doesn't.
    transform->set_localScale(Vector3{3, 3, 3});
    // A quarter turn about y carries the x axis to negative z, hence the moved vector (0, 0, -1)
    // in the table.
    transform->set_rotation(Quaternion::FromEulerDegrees(0, 90, 0));
    const struct
    {
        int32_t space;
        Vector3 moved;
    } cases[] = {
        {0, {1, 0, 0}},  // world: unchanged
        {1, {0, 0, -1}}, // self: turned into world space, not scaled
        {2, {0, 0, -1}}, // any other value behaves as self
    };
    for (const auto& c : cases)
    {
        // Translate adds to the current position, so each case starts again from the same point.
        // For self, (10, 0, 0) becomes (10, 0, -1).
        transform->set_position(Vector3{10, 0, 0});
        transform->Translate(Vector3{1, 0, 0}, static_cast<Space>(c.space));
        ExpectNear(transform->get_position(), Vector3::op_Addition(Vector3{10, 0, 0}, c.moved), "translate");
    }
    transform->set_position(Vector3{0, 0, 0});
    transform->Translate(Vector3{1, 0, 0});
    ExpectNear(transform->get_position(), Vector3{0, 0, -1}, "the default is self");
}

TEST_F(ManagedApiTest, RotateSelfMultipliesOnTheRightAndWorldTurnsAboutTheWorldAxis)
{
    Z::Transform* parent = Make("Parent")->get_transform();
    Z::Transform* child = Make("Child")->get_transform();
    child->SetParent(parent, false);
    // The parent's tilt makes the child's local and world rotations differ; without it a mix-up of
    // the two would go unnoticed.
    parent->set_rotation(Quaternion::FromEulerDegrees(0, 0, 30));
    // Turns about x and y do not commute, so a product taken in the wrong order gives a different
    // rotation and fails.
    const Quaternion tilted = Quaternion::FromEulerDegrees(90, 0, 0);
    const Quaternion quarterY = Quaternion::FromEulerDegrees(0, 90, 0);

    child->set_localRotation(tilted);
    child->Rotate(0, 90, 0);
    ExpectNear(child->get_localRotation(), Quaternion::op_Multiply(tilted, quarterY), "self: old local rotation times the turn");

    child->set_localRotation(tilted);
    // Also used by the last case, which sets the same local rotation under the same parent and
    // therefore starts from the same world rotation.
    const Quaternion worldBefore = child->get_rotation();
    child->Rotate(0, 90, 0, Space::World);
    ExpectNear(child->get_rotation(), Quaternion::op_Multiply(quarterY, worldBefore), "world: the turn applied about world y");

    child->set_localRotation(tilted);
    // Rotate treats 2 as world, while Translate treats 2 as self. The two tests pin both readings,
    // so making them alike would break one.
    child->Rotate(Vector3{0, 90, 0}, static_cast<Space>(2));
    ExpectNear(child->get_rotation(), Quaternion::op_Multiply(quarterY, worldBefore), "a value of 2 turns in world space");
}

TEST_F(ManagedApiTest, ViewsOfTheRotationLookAtAndParentsKeepingTheWorldPose)
{
    Z::Transform* transform = Make("Viewer")->get_transform();
    transform->set_eulerDegrees(Vector3{0, 90, 0});
    ExpectNear(transform->get_forward(), Vector3{1, 0, 0}, "forward of a quarter turn about y");
    ExpectNear(transform->get_eulerDegrees(), Vector3{0, 90, 0}, "the Euler view reads back");
    transform->set_forward(Vector3{0, 0, -1});
    ExpectNear(transform->get_forward(), Vector3{0, 0, -1}, "forward set");

    const Quaternion before = transform->get_rotation();
    // The cast picks the overload that takes a Transform. A null target returns quietly and does
    // not raise.
    EXPECT_EQ(RaisedBy([&] { transform->LookAt(static_cast<Z::Transform*>(nullptr), Vector3::get_up()); }), "returned");
    ExpectNear(transform->get_rotation(), before, "a null target changes nothing");
    transform->set_position(Vector3{0, 0, 0});
    // The transform still faces negative z from set_forward above, so the call really has to turn
    // it.
    transform->LookAt(Vector3{0, 0, 5});
    ExpectNear(transform->get_forward(), Vector3{0, 0, 1}, "look at a point with the world up");

    Z::Transform* parent = Make("Holder")->get_transform();
    parent->set_position(Vector3{5, 0, 0});
    transform->set_position(Vector3{1, 2, 3});
    transform->set_parent(parent);
    EXPECT_EQ(transform->get_parent(), parent);
    ExpectNear(transform->get_position(), Vector3{1, 2, 3}, "the world position stays");
    // The parent is neither turned nor scaled, so the local position is the plain difference: (1,
    // 2, 3) minus (5, 0, 0) is (-4, 2, 3).
    ExpectNear(transform->get_localPosition(), Vector3{-4, 2, 3}, "the local one follows");
    transform->SetParent(nullptr);
    EXPECT_EQ(transform->get_parent(), nullptr);
}

TEST_F(ManagedApiTest, FindByPathAndTheChildEnumerator)
{
    Z::Transform* root = Make("Root")->get_transform();
    const char* names[] = {"A", "B", "C"};
    std::vector<Z::Transform*> children;
    for (const char* name : names)
    {
        children.push_back(Make(name)->get_transform());
        // The order of parenting fixes the order in which the enumerator is expected to return the
        // children.
        children.back()->SetParent(root);
    }
    Z::Transform* grandChild = Make("Deep")->get_transform();
    // "Deep" hangs under B only, so "B/Deep" finds it and "A/Deep" must not.
    grandChild->SetParent(children[1]);

    EXPECT_EQ(RaisedBy([&] { root->Find(nullptr); }), "ArgumentNullException: Value cannot be null. (n)");
    EXPECT_EQ(root->Find(Text("")), root) << "the empty path names the transform itself";
    EXPECT_EQ(root->Find(Text("B/Deep")), grandChild);
    EXPECT_EQ(root->Find(Text("A/Deep")), nullptr);
    EXPECT_EQ(root->Find(Text("Nowhere")), nullptr);

    System::Collections::IEnumerator* walk = root->GetEnumerator();
    // Treats the interface pointer as the enumerator itself, which holds only while both have the
    // same address.
    auto* enumerator = reinterpret_cast<Z::Transform::Enumerator*>(walk);
    EXPECT_EQ(RaisedBy([&] { enumerator->get_Current(); }), "ZelkoException: Transform child out of bounds") << "before MoveNext";
    for (Z::Transform* child : children)
    {
        ASSERT_TRUE(enumerator->MoveNext());
        EXPECT_EQ(enumerator->get_Current(), child);
    }
    EXPECT_FALSE(enumerator->MoveNext()) << "the fourth call ends the walk";
    // Reset returns to the place before the first child, so MoveNext is needed again before the
    // current child can be read.
    enumerator->Reset();
    ASSERT_TRUE(enumerator->MoveNext());
    EXPECT_EQ(enumerator->get_Current(), children[0]);
}

TEST_F(ManagedApiTest, OnlyARectTransformWarnsWhenItsParentIsSet)
{
    Z::Transform* parent = Make("Canvas")->get_transform();
    Z::Transform* plain = Make("Plain")->get_transform();
    {
        LogCapture log;
        plain->set_parent(parent);
        EXPECT_TRUE(log.Entries().empty());
    }
    Z::GameObject* panel = Make("Panel");
    ::GameObject& native = *static_cast<GameObject*>(panel->m_CachedPtr);
    // A RectTransform wrapper is tied by hand to the ordinary transform of a game object from
    // Make, so the warning must depend on the managed class of the wrapper.
    Z::Transform* rect = static_cast<Z::Transform*>(AllocateManagedObject(&Z::RectTransform::s_ManagedClass));
    ConnectScriptingWrapperToObject(rect, native.GetTransformPtr());
    rect->set_position(Vector3{2, 0, 0});
    // Starts after the set-up calls, so the single entry expected can only come from set_parent.
    LogCapture log;
    rect->set_parent(parent);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("Parent of RectTransform is being set with parent property"), std::string::npos)
        << log.Entries()[0].message;
    // The message is just a warning: the parent is still set and the world position kept.
    EXPECT_EQ(rect->get_parent(), parent);
    ExpectNear(rect->get_position(), Vector3{2, 0, 0}, "the world pose is kept");
}
}
