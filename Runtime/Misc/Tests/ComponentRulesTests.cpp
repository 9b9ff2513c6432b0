/*
 * Declares small component classes with requirement, conflict and multiple-instance rules, and
 * checks that adding, planning and removing components obey them. The base fixture replaces the
 * process-wide rule tables with its own, makes one game object, and puts the program's rules back
 * afterwards. The script fixture builds on it with fake script classes, reached through a table of
 * service functions that is installed after the scripts exist and removed before they are deleted.
 * Results are mostly compared as comma-joined class names in component order and as refusal texts,
 * so a change in wording or in the order of addition shows up here.
 */
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include <map>
#include "Runtime/Misc/ComponentRequirement.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"
#include "Runtime/Transform/Transform.h"

// Component classes whose requirements, conflicts and multiple-instance rules the tests declare.
#define RULE_COMPONENT(Name, Base, ClassID, Flags)                                             \
    class Name : public Base                                                                  \
    {                                                                                         \
        ZELKO_DECLARE_OBJECT_CLASS(Name, Base)                                                \
    public:                                                                                   \
        Name(MemLabelId label, ObjectCreationMode mode) : Base(label, mode) {}                \
    };                                                                                        \
    RTTI Name::s_TypeRecord;                                                                  \
    void Name::RegisterClass() { RegisterObjectClassOf<Name>(#Name, "", "Tests", ClassID, Flags); } \
    const TestClassRegistration s_Register##Name(&Name::RegisterClass);

namespace
{
// Each class needs its own persistent type ID; ReentrantDestroyer and ScriptBehaviourStandIn below
// continue the series with 910013 and 910014. RuleColliderBase is abstract, so a requirement for
// it can only be met by RuleBox or RuleSphere.
RULE_COMPONENT(RuleCamera, Zelko::Component, 910001, kClassFlagNone)
RULE_COMPONENT(RuleFlare, Zelko::Component, 910002, kClassFlagNone)
RULE_COMPONENT(RuleChain, Zelko::Component, 910003, kClassFlagNone)
RULE_COMPONENT(RuleColliderBase, Zelko::Component, 910004, kClassFlagAbstract)
RULE_COMPONENT(RuleBox, RuleColliderBase, 910005, kClassFlagNone)
RULE_COMPONENT(RuleSphere, RuleColliderBase, 910006, kClassFlagNone)
RULE_COMPONENT(RuleNeedsCollider, Zelko::Component, 910007, kClassFlagNone)
RULE_COMPONENT(RuleMulti, Zelko::Component, 910008, kClassFlagNone)
RULE_COMPONENT(RuleMultiUser, Zelko::Component, 910009, kClassFlagNone)
RULE_COMPONENT(RuleConflict, Zelko::Component, 910010, kClassFlagNone)
RULE_COMPONENT(RuleBundle, Zelko::Component, 910011, kClassFlagNone)
RULE_COMPONENT(RuleTransform, Transform, 910012, kClassFlagNone)

// A class the program never registers: pairs naming it are ignored.
RTTI s_UnregisteredClass;

// Asks for the destruction of its own game object while that object is already being destroyed, to
// exercise the guard against nested destruction.
class ReentrantDestroyer : public Zelko::Component
{
    ZELKO_DECLARE_OBJECT_CLASS(ReentrantDestroyer, Zelko::Component)
public:
    ReentrantDestroyer(MemLabelId label, ObjectCreationMode mode) : Zelko::Component(label, mode) {}
    void WillDestroyComponent() override { DestroyObjectImmediately(GetGameObjectPtr()); }
};
RTTI ReentrantDestroyer::s_TypeRecord;
void ReentrantDestroyer::RegisterClass()
{
    RegisterObjectClassOf<ReentrantDestroyer>("ReentrantDestroyer", "", "Tests", 910013, kClassFlagNone);
}
const TestClassRegistration s_RegisterReentrantDestroyer(&ReentrantDestroyer::RegisterClass);

// The first class of a pair requires the second. RuleChain leads to RuleFlare, RuleCamera and
// Transform in turn, so adding it pulls in a whole chain. RuleBundle requires two classes that
// conflict with each other and can therefore never be added with its requirements. The last two
// pairs put the unregistered class on either side, and both must be dropped.
const ComponentRequirementPair kRulePairs[] = {
    {RuleCamera::GetTypeStatic(), Transform::GetTypeStatic()},
    {RuleFlare::GetTypeStatic(), RuleCamera::GetTypeStatic()},
    {RuleChain::GetTypeStatic(), RuleFlare::GetTypeStatic()},
    {RuleNeedsCollider::GetTypeStatic(), RuleColliderBase::GetTypeStatic()},
    {RuleMultiUser::GetTypeStatic(), RuleMulti::GetTypeStatic()},
    {RuleBundle::GetTypeStatic(), RuleCamera::GetTypeStatic()},
    {RuleBundle::GetTypeStatic(), RuleConflict::GetTypeStatic()},
    {&s_UnregisteredClass, RuleCamera::GetTypeStatic()},
    {RuleMulti::GetTypeStatic(), &s_UnregisteredClass},
};
const ModuleDescriptor kRuleModule = {kRulePairs, sizeof(kRulePairs) / sizeof(kRulePairs[0])};
// Conflicts are declared by class name. The same pair appears in both directions and NoSuchClass
// matches no class, yet RuleConflict must end up with exactly one conflicting type.
const ComponentConflictDeclaration kRuleConflicts[] = {
    {"RuleConflict", "RuleCamera"},
    {"RuleCamera", "RuleConflict"},
    {"RuleConflict", "NoSuchClass"},
};
// An unknown name in this list must be passed over without disturbing RuleMulti.
const char* const kRuleMultiple[] = {"RuleMulti", "NoSuchClass"};

class ComponentRulesTest : public ::testing::Test
{
protected:
    // The rule tables are built before the game object is made. The counts are written by hand and
    // must follow the lengths of kRuleConflicts and kRuleMultiple when those arrays change.
    void SetUp() override
    {
        ComponentRuleDeclarations declarations;
        declarations.modules.push_back(&kRuleModule);
        declarations.conflicts = kRuleConflicts;
        declarations.conflictCount = 3;
        declarations.multipleAllowed = kRuleMultiple;
        declarations.multipleAllowedCount = 2;
        BuildComponentRequirementTables(declarations);
        go = &MakeGameObject("rules");
        id = go->GetInstanceID();
    }
    void TearDown() override
    {
        // A test may already have destroyed the game object, which leaves go dangling. Looking up
        // the saved ID and comparing addresses decides this without dereferencing go.
        if (Object::FindObjectInMemory(id) == go)
            DestroyGameObject(*go);
        // The tables are shared by the whole process, so the program's own rules must return
        // before another test reads them.
        BuildComponentRequirementTables(GetProgramComponentRuleDeclarations());
    }
    std::string ComponentNames() const { return ComponentNamesOf(*go); }
    // Joins class names in container order, so a comparison also checks the order in which
    // components were added. A fresh game object from MakeGameObject gives "Transform".
    static std::string ComponentNamesOf(const GameObject& gameObject)
    {
        std::string names;
        for (const ComponentPair& pair : gameObject.GetComponentContainer())
            names += std::string(names.empty() ? "" : ",") + pair.component->GetClassName();
        return names;
    }

    GameObject* go = nullptr;
    // Kept apart from go because it stays usable for lookups after the object is gone.
    InstanceID id = 0;
};

struct AddCase
{
    const char* existing;  // classes added without rules first, comma-separated
    const RTTI* type;
    const char* components;  // the component list afterwards
    // An empty text means the addition must succeed.
    const char* error;
};

TEST_F(ComponentRulesTest, AdditionsFollowRequirementsDuplicatesAndConflicts)
{
    // Required components must appear before the one that needs them: adding RuleChain to a bare
    // object gives Transform, RuleCamera, RuleFlare, RuleChain. A requirement that is already
    // present is not added again. RuleBox and RuleSphere may coexist because the duplicate rule
    // looks at the class itself, not at the shared base. In the refused cases the component list
    // stays as it was.
    const AddCase cases[] = {
        {"", RuleFlare::GetTypeStatic(), "Transform,RuleCamera,RuleFlare", ""},
        {"", RuleChain::GetTypeStatic(), "Transform,RuleCamera,RuleFlare,RuleChain", ""},
        {"RuleCamera", RuleFlare::GetTypeStatic(), "Transform,RuleCamera,RuleFlare", ""},
        {"RuleCamera", RuleCamera::GetTypeStatic(), "Transform,RuleCamera",
         "Can't add component 'RuleCamera' to rules because such a component is already added to the game object!"},
        {"RuleBox", RuleBox::GetTypeStatic(), "Transform,RuleBox",
         "Can't add component 'RuleBox' to rules because such a component is already added to the game object!"},
        {"RuleBox", RuleSphere::GetTypeStatic(), "Transform,RuleBox,RuleSphere", ""},
        {"RuleMulti", RuleMulti::GetTypeStatic(), "Transform,RuleMulti,RuleMulti", ""},
        {"", Transform::GetTypeStatic(), "Transform",
         "Can't add component 'Transform' to rules because such a component is already added to the game object!"},
        {"", RuleNeedsCollider::GetTypeStatic(), "Transform",
         "Adding component failed. Add required component of type 'RuleBox' or 'RuleSphere' to the game object 'rules' first."},
        {"", RuleColliderBase::GetTypeStatic(), "Transform",
         "Cannot add component of type 'RuleColliderBase' because it is abstract. Add component of type that is derived from 'RuleColliderBase' instead."},
        {"", GameObject::GetTypeStatic(), "Transform", "Can't add component because 'GameObject' is not derived from Component."},
        {"RuleCamera", RuleConflict::GetTypeStatic(), "Transform,RuleCamera",
         "Can't add component 'RuleConflict' to rules because it conflicts with the existing 'RuleCamera' derived component!"},
    };
    for (const AddCase& c : cases)
    {
        SCOPED_TRACE(c.type->className);
        // Gives each case a fresh game object. The closing TearDown of the fixture then handles
        // the object of the last case.
        TearDown();
        SetUp();
        std::string existing = c.existing;
        // Splits the list at commas. For "RuleCamera" no comma is found, so the whole text is
        // taken and start becomes 10, the length, which ends the loop. An empty list skips the
        // loop altogether.
        for (size_t start = 0; start < existing.size();)
        {
            size_t end = existing.find(',', start);
            std::string name = existing.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // Added without rules so that the starting state holds just the listed classes, with
            // no requirements pulled in.
            ASSERT_NE(AddComponentUnchecked(*go, FindTypeByName(name.c_str()), nullptr, nullptr, nullptr), nullptr);
            start = end == std::string::npos ? existing.size() : end + 1;
        }
        core::string error;
        Zelko::Component* added = AddComponentWithRequirements(*go, c.type, nullptr, &error);
        EXPECT_STREQ(error.c_str(), c.error);
        EXPECT_EQ(ComponentNames(), c.components);
        if (c.error[0] == 0)
        {
            ASSERT_NE(added, nullptr);
            // The returned component must be the requested one, not one of the requirements added
            // on the way.
            EXPECT_EQ(added->GetType(), c.type);
        }
        else
            EXPECT_EQ(added, nullptr);
    }
}

TEST_F(ComponentRulesTest, ARefusalFoundAmongRequirementsAddsNothing)
{
    core::string error;
    // RuleCamera and RuleConflict could each be added to this object alone; the conflict exists
    // only between the planned additions. The unchanged component list shows that the whole plan
    // is checked before anything is added.
    EXPECT_EQ(AddComponentWithRequirements(*go, RuleBundle::GetTypeStatic(), nullptr, &error), nullptr);
    // Only the middle of the message is compared. Required types are kept in address order, which
    // can differ between builds, so the test leaves open which of the two classes is named.
    EXPECT_NE(std::string(error.c_str()).find("because it conflicts with the '"), std::string::npos) << error.c_str();
    EXPECT_EQ(ComponentNames(), "Transform");
}

TEST_F(ComponentRulesTest, TablesIgnoreUnregisteredClassesAndReachDerivedClasses)
{
    // RuleMulti's only declared requirement names the unregistered class, so its list must be
    // empty.
    EXPECT_TRUE(GetRequiredComponentTypes(*RuleMulti::GetTypeStatic()).empty());
    EXPECT_TRUE(AllowsMultipleComponents(*RuleMulti::GetTypeStatic()));
    EXPECT_FALSE(AllowsMultipleComponents(*RuleCamera::GetTypeStatic()));
    const dynamic_array<const RTTI*>& bundle = GetRequiredComponentTypes(*RuleBundle::GetTypeStatic());
    ASSERT_EQ(bundle.size(), 2u);
    // The list is sorted by the address of the type record, and the strict comparison also rules
    // out a duplicate.
    EXPECT_LT(bundle[0], bundle[1]);
    ASSERT_EQ(GetConflictingComponents(*RuleConflict::GetTypeStatic()).size(), 1u);
}

TEST(ProgramComponentRules, CoreModulePairsReachDerivedClassesAndTheMultipleInstanceSet)
{
    // This test has no fixture, so it builds the program's tables itself instead of relying on
    // what an earlier test left behind.
    BuildComponentRequirementTables(GetProgramComponentRuleDeclarations());
    const RTTI* camera = FindTypeByName("Camera");
    ASSERT_NE(camera, nullptr);
    const dynamic_array<const RTTI*>& flare = GetRequiredComponentTypes(*FindTypeByName("FlareLayer"));
    ASSERT_EQ(flare.size(), 1u);
    EXPECT_EQ(flare[0], camera);
    const dynamic_array<const RTTI*>& meshRenderer = GetRequiredComponentTypes(*FindTypeByName("MeshRenderer"));
    ASSERT_EQ(meshRenderer.size(), 1u);
    EXPECT_EQ(meshRenderer[0], Transform::GetTypeStatic());
    EXPECT_TRUE(GetRequiredComponentTypes(*Transform::GetTypeStatic()).empty());
    // The multiple-instance permission has to hold for concrete classes such as the colliders,
    // including where it is declared on a base class.
    for (const char* name : {"AudioSource", "MonoBehaviour", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider"})
        EXPECT_TRUE(AllowsMultipleComponents(*FindTypeByName(name))) << name;
    EXPECT_FALSE(AllowsMultipleComponents(*FindTypeByName("Light")));
}

TEST_F(ComponentRulesTest, AddingByNameAcceptsTheEnginePrefixAndNamesMissingClasses)
{
    core::string error;
    // The "ZelkoEngine." prefix is optional: both spellings must reach the class. The refusal for
    // TestAsset further down likewise names the class without the prefix.
    ASSERT_NE(AddComponentByName(*go, "ZelkoEngine.RuleBox", &error), nullptr);
    ASSERT_NE(AddComponentByName(*go, "RuleSphere", &error), nullptr);
    EXPECT_EQ(AddComponentByName(*go, "NoSuchClass", &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add component because class 'NoSuchClass' doesn't exist!");
    EXPECT_EQ(AddComponentByName(*go, "ZelkoEngine.TestAsset", &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add component because 'TestAsset' is not derived from Component.");
    EXPECT_EQ(ComponentNames(), "Transform,RuleBox,RuleSphere");

    LogCapture log;
    // The null pointer ends the variable-length name list and must not be left out. An unknown
    // name is logged and skipped, and the names after it are still added, as RuleMulti shows.
    GameObject* made = CreateGameObjectWithComponents("made", "RuleFlare", "NoSuchClass", "RuleMulti", nullptr);
    EXPECT_NE(log.Text().find("Can't add component because class 'NoSuchClass' doesn't exist!"), std::string::npos);
    EXPECT_EQ(ComponentNamesOf(*made), "Transform,RuleCamera,RuleFlare,RuleMulti");
    EXPECT_TRUE(made->IsActive());
    // The fixture only cleans up go, so this object has to be destroyed here.
    DestroyObjectImmediately(made);
}

TEST_F(ComponentRulesTest, UncheckedAddingKeepsOneTransformAndLetsAnotherTransformClassReplaceIt)
{
    core::string error;
    // Even the path without rules keeps a game object from holding two components of class
    // Transform.
    EXPECT_EQ(AddComponentUnchecked(*go, Transform::GetTypeStatic(), nullptr, nullptr, &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add a Transform component because one is already added.");

    // The child is there to show that the hierarchy moves over to the new transform when the old
    // one is replaced.
    GameObject& child = MakeGameObject("child", go);
    Zelko::Component* replacement = AddComponentUnchecked(*go, RuleTransform::GetTypeStatic(), nullptr, nullptr, &error);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(go->GetTransformPtr(), replacement);
    // A count of 1 proves that the old Transform was replaced and not merely joined by the new
    // one.
    EXPECT_EQ(go->GetComponentCount(), 1);
    EXPECT_EQ(child.GetTransformPtr()->GetParent(), replacement);
}

TEST_F(ComponentRulesTest, RemovalIsRefusedWhileAnotherComponentDependsOnTheLastOfItsKind)
{
    // Adding RuleFlare also adds RuleCamera, which is how the camera fetched on the next line
    // comes to exist.
    Zelko::Component* flare = AddComponentWithRequirements(*go, RuleFlare::GetTypeStatic(), nullptr, nullptr);
    Zelko::Component* camera = go->FindComponentOfType(*RuleCamera::GetTypeStatic());
    ASSERT_NE(flare, nullptr);
    core::string error;
    EXPECT_FALSE(CanRemoveComponent(*camera, &error));
    EXPECT_STREQ(error.c_str(), "Can't remove RuleCamera because RuleFlare depends on it");
    EXPECT_TRUE(CanRemoveComponent(*flare, &error));
    // The text still held the refusal from the check before, so an empty string here shows that a
    // successful check clears it.
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(CanRemoveComponent(*go->GetTransformPtr(), &error));
    EXPECT_STREQ(error.c_str(), "Can't destroy Transform component of 'rules'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the transform component is not allowed.");

    // With one RuleMulti, RuleMultiUser depends on it and removal is refused. Once a second
    // RuleMulti is present, the first may go because the other still meets the requirement.
    // Passing null for the error must work for both answers.
    Zelko::Component* first = AddComponentWithRequirements(*go, RuleMulti::GetTypeStatic(), nullptr, nullptr);
    AddComponentWithRequirements(*go, RuleMultiUser::GetTypeStatic(), nullptr, nullptr);
    EXPECT_FALSE(CanRemoveComponent(*first, nullptr));
    AddComponentWithRequirements(*go, RuleMulti::GetTypeStatic(), nullptr, nullptr);
    EXPECT_TRUE(CanRemoveComponent(*first, nullptr));

    LogCapture log;
    // Destruction runs the same dependency check: the refusal goes to the log and the component
    // stays in place.
    DestroyObjectImmediately(camera);
    EXPECT_NE(log.Text().find("Can't remove RuleCamera because RuleFlare depends on it"), std::string::npos);
    EXPECT_EQ(go->FindComponentOfType(*RuleCamera::GetTypeStatic()), camera);
    // The second argument set to true lets the destruction through although RuleFlare still
    // depends on the camera.
    DestroyObjectImmediately(camera, true);
    EXPECT_EQ(go->FindComponentOfType(*RuleCamera::GetTypeStatic()), nullptr);
}

TEST_F(ComponentRulesTest, ImmediateDestructionRefusalsAreLoggedAndLeaveTheObject)
{
    Zelko::Component* box = AddComponentWithRequirements(*go, RuleBox::GetTypeStatic(), nullptr, nullptr);
    // The flags are put back right after the refused call, before any expectation, so that later
    // destructions, including the one in TearDown, are not blocked.
    uint32_t previous = SetDisallowedCallFlags(kDisallowImmediateDestruction);
    LogCapture log;
    DestroyObjectImmediately(box);
    SetDisallowedCallFlags(previous);
    EXPECT_NE(log.Text().find("Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead."), std::string::npos);
    EXPECT_EQ(go->FindComponentOfType(*RuleBox::GetTypeStatic()), box);

    go->SetHideFlags(64);
    // With hide flags of 64 the check must refuse and log. Clearing them must make the same object
    // destroyable again.
    EXPECT_FALSE(CheckDestroyAllowed(go));
    EXPECT_NE(log.Text().find("Destroying object \"rules\" is not allowed at this time."), std::string::npos);
    go->SetHideFlags(0);
    EXPECT_TRUE(CheckDestroyAllowed(go));

    AddComponentUnchecked(*go, ReentrantDestroyer::GetTypeStatic(), nullptr, nullptr, nullptr);
    // Read before the destruction, since go may not be dereferenced afterwards.
    InstanceID gameObjectID = go->GetInstanceID();
    DestroyObjectImmediately(go);
    // Destroying the game object calls WillDestroyComponent, which requests the same destruction
    // again. The nested request must be refused with one message while the outer one runs to its
    // end.
    EXPECT_EQ(CountOccurrences(log.Text(), "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy."), 1);
    EXPECT_EQ(Object::FindObjectInMemory(gameObjectID), nullptr);
}
}

namespace
{
// Script classes, scripts and behaviours as the script side would answer for them.
struct FakeClass
{
    const char* name;
    const char* classNamespace;
    // Followed by the last service function to decide whether one class derives from another.
    const FakeClass* parent;
    // The class that declares the one-instance rule, which may be the class itself or an ancestor.
    // Null means that several instances are allowed.
    const FakeClass* disallowing;
    // May contain null entries, which the service passes on as null class pointers.
    std::vector<const FakeClass*> required;
};
// Disguises a fake class as the engine's opaque class pointer. Fake() turns it back and is valid
// only for pointers that were made here, because nothing checks the cast.
ScriptingClassPtr AsClass(const FakeClass& klass)
{
    return reinterpret_cast<ScriptingClassPtr>(const_cast<FakeClass*>(&klass));
}
const FakeClass& Fake(ScriptingClassPtr klass)
{
    return *reinterpret_cast<const FakeClass*>(klass);
}

const FakeClass kCameraClass{"RuleCamera", "ZelkoEngine", nullptr, nullptr, {}};
const FakeClass kColliderClass{"RuleColliderBase", "ZelkoEngine", nullptr, nullptr, {}};
const FakeClass kHelper{"Helper", "Game", nullptr, nullptr, {}};
const FakeClass kScriptless{"Scriptless", "Game", nullptr, nullptr, {}};
// Points to itself as the class declaring the one-instance rule; the address of an object may be
// used within its own initializer.
const FakeClass kUnique{"Unique", "Game", nullptr, &kUnique, {}};
// Inherits the rule, so the disallowing class is the parent and not the class itself. This
// difference decides which refusal text appears.
const FakeClass kUniqueChild{"UniqueChild", "Game", &kUnique, &kUnique, {}};
const FakeClass kPlayer{"Player", "Game", nullptr, nullptr, {&kCameraClass}};
const FakeClass kNeedsCollider{"NeedsCollider", "Game", nullptr, nullptr, {&kColliderClass}};
// Of these requirements only Helper has a script. Scriptless and the null entry must be left out
// of the plan without causing a refusal.
const FakeClass kNeedsHelper{"NeedsHelper", "Game", nullptr, nullptr, {&kHelper, &kScriptless, nullptr}};
// Classes for which SetUp creates a script. Scriptless is left out on purpose to its name, so
// looking up its script gives null.
const FakeClass* const kScriptedClasses[] = {&kHelper, &kUnique, &kUniqueChild, &kPlayer, &kNeedsCollider, &kNeedsHelper};

// A native component that carries a fake script class, so the services can report a class for it
// without a scripting runtime.
class ScriptBehaviourStandIn : public Zelko::Component
{
    ZELKO_DECLARE_OBJECT_CLASS(ScriptBehaviourStandIn, Zelko::Component)
public:
    ScriptBehaviourStandIn(MemLabelId label, ObjectCreationMode mode) : Zelko::Component(label, mode) {}
    // Stays null until AddStandIn sets it. The services then report no script class, as they do
    // for other component types.
    const FakeClass* klass = nullptr;
};
RTTI ScriptBehaviourStandIn::s_TypeRecord;
void ScriptBehaviourStandIn::RegisterClass()
{
    RegisterObjectClassOf<ScriptBehaviourStandIn>("ScriptBehaviourStandIn", "", "Tests", 910014, kClassFlagNone);
}
const TestClassRegistration s_RegisterScriptBehaviourStandIn(&ScriptBehaviourStandIn::RegisterClass);

// Filled by the script fixture's SetUp and emptied by its TearDown, which also deletes the script
// objects.
std::map<const FakeClass*, TestAsset*> s_Scripts;
// The kind of each script, where 0 means it can be added and the negative values used below stand
// for reasons to refuse. Tests change entries directly.
std::map<Object*, int> s_ScriptKinds;

// Searches the map backwards, from script to class. Several services dereference the result at
// once, so they may only be given scripts that are in s_Scripts.
const FakeClass* ClassOfScript(Object* script)
{
    for (auto& entry : s_Scripts)
        if (entry.second == script)
            return entry.first;
    return nullptr;
}

// The functions are matched to the members of ScriptComponentServices by position, so their order
// must follow that declaration. They keep no state of their own and read the two maps above and
// the fake classes.
const ScriptComponentServices kFakeServices = {
    [](ScriptingClassPtr klass) -> Object* {
        auto it = s_Scripts.find(&Fake(klass));
        return it != s_Scripts.end() ? it->second : nullptr;
    },
    [](const char* name) -> Object* {
        for (auto& entry : s_Scripts)
            if (strcmp(entry.first->name, name) == 0)
                return entry.second;
        return nullptr;
    },
    [](Object* script) { return AsClass(*ClassOfScript(script)); },
    [](Object* script) { return s_ScriptKinds[script]; },
    [](Object* script) { return script->GetName(); },
    [](Object* script) { return ClassOfScript(script)->name; },
    [](ScriptingClassPtr klass) { return Fake(klass).name; },
    [](ScriptingClassPtr klass) { return Fake(klass).classNamespace; },
    [](const Zelko::Component& component) -> ScriptingClassPtr {
        const ScriptBehaviourStandIn* behaviour = dynamic_pptr_cast<ScriptBehaviourStandIn>(const_cast<Zelko::Component*>(&component));
        return behaviour != nullptr && behaviour->klass != nullptr ? AsClass(*behaviour->klass) : nullptr;
    },
    [](ScriptingClassPtr klass) -> ScriptingClassPtr {
        return Fake(klass).disallowing != nullptr ? AsClass(*Fake(klass).disallowing) : nullptr;
    },
    [](ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out) {
        // Null requirements are handed on rather than filtered, so that the code under test has to
        // deal with them.
        for (const FakeClass* required : Fake(klass).required)
            out.push_back(required != nullptr ? AsClass(*required) : nullptr);
    },
    [](const RTTI& type) -> ScriptingClassPtr {
        // RuleCamera is the one native type with a script-side class, which ties Player's
        // requirement to the native component.
        return &type == RuleCamera::GetTypeStatic() ? AsClass(kCameraClass) : nullptr;
    },
    [](Zelko::Component&, Object*, ScriptingClassPtr) {},
    [](const Zelko::Component&) { return core::string(); },
    [](const Zelko::Component&) { return false; },
    [](ScriptingClassPtr klass, ScriptingClassPtr parent) {
        // Starts at the class itself, so each class counts as derived from itself. For UniqueChild
        // and Unique the second step matches; for Unique and UniqueChild the parent chain ends and
        // the answer is false.
        for (const FakeClass* c = &Fake(klass); c != nullptr; c = c->parent)
            if (c == &Fake(parent))
                return true;
        return false;
    },
};

class ScriptComponentRulesTest : public ComponentRulesTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it builds the rule tables and makes the game object
        // that these tests use.
        ComponentRulesTest::SetUp();
        for (const FakeClass* klass : kScriptedClasses)
        {
            TestAsset* script = CreateObject<TestAsset>();
            script->SetName(klass->name);
            s_Scripts[klass] = script;
            s_ScriptKinds[script] = 0;
        }
        SetScriptComponentServices(&kFakeServices);
        // The native type handed to CheckAddComponent together with a script class when a script
        // is planned.
        behaviourType = FindTypeByPersistentTypeID(114);
    }
    void TearDown() override
    {
        // The services go first, because they read the maps and script objects that are removed
        // next.
        SetScriptComponentServices(nullptr);
        for (auto& entry : s_Scripts)
            DeleteObject(entry.second);
        s_Scripts.clear();
        s_ScriptKinds.clear();
        ComponentRulesTest::TearDown();
    }
    // The classes of the planned additions, or the refusal text.
    std::string Plan(const FakeClass& klass)
    {
        // CheckAddComponent fills toAdd with the planned additions in order and adds nothing to
        // the game object, so a test can ask for several plans in a row.
        ComponentAddList toAdd, pending;
        core::string error;
        if (!CheckAddComponent(*go, behaviourType, AsClass(klass), toAdd, pending, &error))
            return error.c_str();
        std::string plan;
        for (const ComponentToAdd& entry : toAdd)
            plan += std::string(plan.empty() ? "" : ",") + (entry.klass != nullptr ? Fake(entry.klass).name : entry.type->className);
        return plan;
    }
    void AddStandIn(const FakeClass& klass)
    {
        // Goes round the rules, so a test can place a one-instance class directly. The class is
        // assigned only after creation, and the static cast holds because the component was
        // created with exactly this type.
        Zelko::Component* added = AddComponentUnchecked(*go, ScriptBehaviourStandIn::GetTypeStatic(), nullptr, nullptr, nullptr);
        static_cast<ScriptBehaviourStandIn*>(added)->klass = &klass;
    }
    const RTTI* behaviourType = nullptr;
};
}

namespace
{
TEST_F(ScriptComponentRulesTest, DeclaredRequirementsComeFirstAndAbstractOnesAreRefused)
{
    // The required native camera is planned ahead of the script that needs it.
    EXPECT_EQ(Plan(kPlayer), "RuleCamera,Player");
    EXPECT_EQ(Plan(kNeedsHelper), "Helper,NeedsHelper");
    EXPECT_EQ(Plan(kNeedsCollider),
              "Adding component failed. Add required component of type 'RuleBox' or 'RuleSphere' to the game object 'rules' first.");
    // With the camera and the helper present, both requirements are met and the plans shrink to
    // the requested class alone.
    AddComponentUnchecked(*go, RuleCamera::GetTypeStatic(), nullptr, nullptr, nullptr);
    EXPECT_EQ(Plan(kPlayer), "Player");
    AddStandIn(kHelper);
    EXPECT_EQ(Plan(kNeedsHelper), "NeedsHelper");
}

TEST_F(ScriptComponentRulesTest, OneInstanceClassesNameTheExistingClassAndTheDisallowingOne)
{
    AddStandIn(kUnique);
    // The existing class is also the one that declares the rule, so a single sentence names it. In
    // the reverse case below the existing class is UniqueChild while the rule comes from Unique,
    // so a second line names Unique.
    EXPECT_EQ(Plan(kUniqueChild), "Can't add 'UniqueChild' to rules because a 'Unique' is already added to the game object!");
    TearDown();
    SetUp();
    AddStandIn(kUniqueChild);
    EXPECT_EQ(Plan(kUnique), "Can't add 'Unique' to rules because a 'UniqueChild' is already added to the game object!\n"
                             "A GameObject can only contain one 'Unique' component.");
    EXPECT_EQ(Plan(kHelper), "Helper");
}

TEST_F(ScriptComponentRulesTest, ScriptKindsDecideWhetherAScriptCanBeAdded)
{
    Object* script = s_Scripts[&kHelper];
    const struct { int kind; const char* text; } kinds[] = {
        {0, ""},
        {-1, "Script Helper has not finished compilation yet. Please wait until compilation of the script has finished and try again."},
        {-4, "Can't add script behaviour Helper. The script class can't be abstract!"},
        {-6, "Can't add script behaviour Helper. Generic MonoBehaviours are not supported!"},
        {-2, "Can't add script behaviour Helper. The script needs to derive from MonoBehaviour!"},
    };
    for (const auto& k : kinds)
    {
        // Changing the map entry is enough, because the services read the kind anew on each call.
        s_ScriptKinds[script] = k.kind;
        core::string error;
        EXPECT_EQ(CanAddScript(script, &error), k.kind == 0);
        EXPECT_STREQ(error.c_str(), k.text);
        // The same refusal text must come out when the script is reached through the planning of
        // an addition.
        EXPECT_EQ(Plan(kHelper), k.kind == 0 ? std::string("Helper") : std::string(k.text));
    }
    core::string error;
    EXPECT_FALSE(CanAddScript(nullptr, &error));
    EXPECT_STREQ(error.c_str(), "Can't add script behaviour because the script couldn't be found.");

}
}

namespace
{
// Hands the parent to the deactivation callback, whose lambda captures nothing.
GameObject* s_ParentToDestroy = nullptr;

TEST_F(ComponentRulesTest, AChildInTheMiddleOfDeactivationSurvivesItsParentsDestructionAsARoot)
{
    GameObject& child = MakeGameObject("child", go);
    // Runs in the middle of the child's deactivation and destroys the parent's whole hierarchy,
    // which includes the child itself.
    AddTestComponent<TestComponent>(child, "child").onDeactivate = [](TestComponent&) {
        DestroyGameObjectHierarchy(*s_ParentToDestroy);
    };
    s_ParentToDestroy = go;
    LogCapture log;
    child.Deactivate(0);
    EXPECT_NE(log.Text().find("Cannot destroy GameObject while it is being activated or deactivated."), std::string::npos);
    // The parent is gone although its child could not be destroyed. The child is detached and must
    // not stay marked as being destroyed. TearDown then finds no object under the saved ID and
    // skips go.
    EXPECT_EQ(Object::FindObjectInMemory(id), nullptr);
    EXPECT_EQ(child.GetTransformPtr()->GetParent(), nullptr);
    EXPECT_FALSE(child.IsDestroying());
    // The child is now a root that nobody else cleans up, and with its deactivation finished it
    // can be destroyed normally.
    DestroyGameObject(child);
}
}
