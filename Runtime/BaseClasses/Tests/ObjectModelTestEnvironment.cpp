/*
 * Implements the test doubles, whose callbacks append an entry to one shared log and then run an
 * optional hook, and starts the engine once for the whole test program. The environment object is
 * handed to GoogleTest during static initialisation; its SetUp registers the test classes, starts
 * the engine, adds message handlers and creates two managers, and its TearDown takes this apart.
 * Test files add classes of their own through a list that static constructors fill and SetUp later
 * walks.
 */
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/BaseClasses/TagManager.h"
#include <cstdarg>
#include <cstdio>
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameCode/SortingGroupsManager.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Transform/Transform.h"

// Storage for the static type records that ZELKO_DECLARE_OBJECT_CLASS declares in each class; a
// new test class needs its own definition here or in its test file.
RTTI TestComponent::s_TypeRecord;
RTTI DerivedTestComponent::s_TypeRecord;
RTTI TestBehaviour::s_TypeRecord;
RTTI TestAsset::s_TypeRecord;
RTTI ReferencingTestComponent::s_TypeRecord;
RTTI TestRenderer::s_TypeRecord;

// Shared by every TestComponent, so a test that sets it has to put null back, or the components of
// later tests run it too.
void (*TestComponent::s_OnAfterLoad)(TestComponent&, int) = nullptr;

// Entries stay until a test clears the log, so a test that compares the whole log has to clear it
// first.
std::vector<std::string>& TestEventLog()
{
    static std::vector<std::string> log;
    return log;
}

// The mode number is part of the entry: label "a" with mode 3 logs "a.awake3". The entry is
// written before the hook runs, so whatever the hook logs comes after it.
void TestComponent::OnAfterLoad(AwakeFromLoadMode mode)
{
    TestEventLog().push_back(label + ".awake" + std::to_string(mode));
    if (s_OnAfterLoad != nullptr)
        s_OnAfterLoad(*this, mode);
}

void TestComponent::OnDeactivate(int)
{
    TestEventLog().push_back(label + ".deactivate");
    if (onDeactivate != nullptr)
        onDeactivate(*this);
}

void TestBehaviour::Update()
{
    ++updates;
    TestEventLog().push_back(label + ".update");
    if (onUpdate != nullptr)
        onUpdate(*this);
}

// queueIndex is passed as it stands at this call, so a test has to set it before the behaviour is
// added; a later change does not move a node already in a list.
void TestBehaviour::AddToManager()
{
    GetBehaviourManager().AddBehaviour(updateNode, queueIndex);
}

void TestBehaviour::RemoveFromManager()
{
    updateNode.RemoveFromList();
}

// Each registration in this file passes a different number, 900001 to 900008 with the two made in
// SetUp, so a further class needs one that is not taken.
void TestComponent::RegisterClass()
{
    RegisterObjectClassOf<TestComponent>("TestComponent", "", "Tests", 900001, kClassFlagNone);
}

void DerivedTestComponent::RegisterClass()
{
    RegisterObjectClassOf<DerivedTestComponent>("DerivedTestComponent", "", "Tests", 900002, kClassFlagNone);
}

void TestAsset::RegisterClass()
{
    RegisterObjectClassOf<TestAsset>("TestAsset", "", "Tests", 900004, kClassFlagNone);
}

// The body is defined in this source file, so it is instantiated through the three virtual
// functions below; a further transfer type needs its own forwarding function here.
template<class TransferFunction>
void ReferencingTestComponent::Transfer(TransferFunction& transfer)
{
    // The base's references are left out of cloning transfers, so the walk needs only these.
    if constexpr (!std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        Zelko::Component::Transfer(transfer);
    // Writing and reading both run this sequence, so its order and types decide the byte layout. A
    // field added or moved here shifts the offsets for a test that patches stored bytes.
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
    transfer.Transfer(value, "value");
}

void ReferencingTestComponent::VirtualTransferWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); }
void ReferencingTestComponent::VirtualTransferRead(BinaryReadTransfer& transfer) { Transfer(transfer); }
void ReferencingTestComponent::VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer) { Transfer(transfer); }

void ReferencingTestComponent::RegisterClass()
{
    RegisterObjectClassOf<ReferencingTestComponent>("ReferencingTestComponent", "", "Tests", 900005, kClassFlagNone);
}

void TestRenderer::RegisterClass()
{
    RegisterObjectClassOf<TestRenderer>("TestRenderer", "", "Tests", 900006, kClassFlagNone);
}

void TestBehaviour::RegisterClass()
{
    RegisterObjectClassOf<TestBehaviour>("TestBehaviour", "", "Tests", 900003, kClassFlagNone);
}

namespace
{
// A function-local static, because registrations are constructed at namespace scope in other
// source files and the order of static initialisation between files is not fixed. The first caller
// creates the vector, whichever file it is in.
std::vector<void (*)()>& TestClassRegistrations()
{
    static std::vector<void (*)()> registrations;
    return registrations;
}
}

// Only the pointer is kept here, since the engine has not started during static initialisation;
// SetUp makes the call.
TestClassRegistration::TestClassRegistration(void (*registerClass)())
{
    TestClassRegistrations().push_back(registerClass);
}

// The transform is added before parenting, which links the two transforms, so parent must already
// have one. Activation comes last, when the object has its name, transform and place in the
// hierarchy.
GameObject& MakeGameObject(const char* name, GameObject* parent, bool active, const RTTI* transformType)
{
    GameObject* gameObject = CreateObject<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    AddComponentUnchecked(*gameObject, transformType != nullptr ? transformType : Transform::GetTypeStatic(), nullptr, nullptr, nullptr);
    if (parent != nullptr)
        gameObject->GetTransformPtr()->SetParent(parent->GetTransformPtr());
    if (active)
        gameObject->Activate();
    return *gameObject;
}

void DestroyGameObject(GameObject& gameObject)
{
    DestroyObjectImmediately(&gameObject);
}

namespace
{
// The message and its data are ignored, so all six messages picked in SetUp give the same
// "<label>.message" entry. The cast relies on the handler being added for TestComponent, so
// receivers are of that class or derived from it.
void TestMessageHandler(Object* receiver, int32_t, MessageData*)
{
    TestComponent& component = *static_cast<TestComponent*>(receiver);
    TestEventLog().push_back(component.label + ".message");
    if (component.onMessage != nullptr)
        component.onMessage(component);
}

// Engine start as the player runs it, with the test classes registered beside the native ones
// and handlers for a few messages on TestComponent.
class ObjectModelEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RuntimeInitialize();
        // The managed runtime starts on the main thread, as in the player: engine workers look it
        // up, and one of them starting it would race the first test that does.
        GetScriptingDomain();
        // TestComponent goes ahead of the two classes derived from it; keep bases first when
        // adding a class.
        TestComponent::RegisterClass();
        DerivedTestComponent::RegisterClass();
        TestBehaviour::RegisterClass();
        TestAsset::RegisterClass();
        ReferencingTestComponent::RegisterClass();
        TestRenderer::RegisterClass();
        // The engine's classes leave the sorting group out; the tests plug it in as a module would.
        RegisterObjectClassOf<SortingGroup>("SortingGroup", "", "Tests", 900007, kClassFlagNone);
        RegisterObjectClassOf<SpriteRenderer>("SpriteRenderer", "", "Tests", 900008, kClassFlagNone);
        // Run after the classes above, so a class from a test file can derive from one of them.
        for (void (*registerClass)() : TestClassRegistrations())
            registerClass();
        InitializeEngineNoGraphics();

        MessageDispatchTable& table = GetMessageDispatchTable();
        for (MessageDefinition* message : GetMessageList())
        {
            std::string name = message->name;
            if (name == "OnTransformParentChanged" || name == "OnWillRenderObject" || name == "OnDidRemoveComponent" ||
                name == "OnDidAddComponent" || name == "OnLayersChanged" || name == "OnRectTransformDimensionsChange")
                table.AddHandler(*TestComponent::GetTypeStatic(), *message, &TestMessageHandler, message->parameterType);
        }
        InitializeEngineGraphics();

        // The environment creates these two managers itself, so TearDown has to delete them
        // itself, in reverse order and while the engine is still up.
        SetManagerInTable(kTimeManagerSlot, CreateObject<TimeManager>());
        SetManagerInTable(kDelayedCallManagerSlot, CreateObject<DelayedCallManager>());
    }

    void TearDown() override
    {
        DeleteObject(GetManagerFromTable(kDelayedCallManagerSlot));
        DeleteObject(GetManagerFromTable(kTimeManagerSlot));
        // As the player's clean-up does: the loading thread ends before the engine goes.
        DestroyPreloadManager();
        CleanupEngine();
        RuntimeCleanup();
    }
};

// The variable only gives the call a place at namespace scope, so that it runs before main and
// thus before the tests start. GoogleTest takes ownership of the environment, so it must not be
// deleted here.
const ::testing::Environment* const s_ObjectModelEnvironment = ::testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);
}
