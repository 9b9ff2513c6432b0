/*
 * Checks how message definitions are numbered, how the dispatch table pairs them with handlers,
 * and how game objects deliver messages to their components. Numbering sorts the global definition
 * list, and a definition's id is its position there; the table files handlers under those ids, so
 * numbering has to come before Build. The list and the table are shared by the whole program, so
 * tests that add definitions or handlers take them out again and rebuild. Deliveries are read back
 * from the event log that the test components write.
 */
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include <cstring>
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Dynamics/ContactMessages.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/IntroSort.h"

// The messages that the engine's modules define in their own units and that this program does
// not contain yet, defined here as those modules would, so that the whole engine list is numbered. Types that no built class carries
// yet stand as records of their own.
namespace
{
RTTI s_UnregisteredType;
RTTI& Simple(SimpleTypeKind kind) { return GetSimpleTypeRecord(kind); }

MessageDefinition kSetPolygon2D("OnSetPolygon2D", 0, &Simple(kSimpleTypePolygon2D));
MessageDefinition kSpriteTilingPropertyChange("OnSpriteTilingPropertyChange", 0, &s_UnregisteredType);

// Adds definitions to the list for one test and numbers again; the destructor takes them out
// and restores the engine's numbering and bits.
class ExtraDefinitions
{
public:
    // The constructor only appends, and ids change when the caller next runs
    // CheckMessageDefinitionConflicts. The list keeps plain pointers, so the definitions must
    // outlive this object.
    explicit ExtraDefinitions(std::initializer_list<MessageDefinition*> extra) : m_Extra(extra)
    {
        for (MessageDefinition* d : m_Extra)
            GetMessageList().push_back(d);
    }
    ~ExtraDefinitions()
    {
        MessageList& list = GetMessageList();
        for (MessageDefinition* d : m_Extra)
            list.erase(std::find(list.begin(), list.end(), d));
        CheckMessageDefinitionConflicts();
        // The handlers were filed under ids that may just have shifted, so the table is built
        // after the numbering.
        GetMessageDispatchTable().Build();
    }
private:
    std::vector<MessageDefinition*> m_Extra;
};

// Goes into TestComponent::onMessage. Once it returns, self and its game object no longer exist.
void DestroyOwnerOnMessage(TestComponent& self)
{
    DestroyObjectImmediately(self.GetGameObjectPtr());
}

void DefaultHandler(Object* receiver, int32_t id, MessageData*)
{
    // The id works as an index because numbering leaves the list in id order. The cast limits this
    // handler to TestComponent and classes derived from it.
    TestEventLog().push_back(static_cast<TestComponent*>(receiver)->label + ".default." + GetMessageList()[id]->name);
}
// Accepts every message, so a message that still fails to reach the default handler was held back
// by the table and not by this probe.
bool ProbeAccepts(Object*, int32_t) { return true; }
}

TEST(Messages, ModulesWithoutComponentsDefineTheirMessagesOnceWithoutConflicts)
{
    const struct
    {
        const char* name;
        int32_t options;
        bool registeredParameter;
    } expected[] = {{"OnCanvasHierarchyChanged", 1, false},   {"OnCanvasGroupChanged", 1, false},
                    {"OnGridDimensionsChanged", 0, false},    {"OnCollisionEnter2D", 9, true},
                    {"OnCollisionExit2D", 9, true},           {"OnCollisionStay2D", 9, true},
                    {"OnTriggerEnter2D", 1, false},           {"OnTriggerExit2D", 1, false},
                    {"OnTriggerStay2D", 1, false},            {"OnJointBreak2D", 1, false},
                    {"OnCompositeColliderAdded", 0, false},   {"OnCompositeColliderRemoved", 0, false},
                    {"OnTilemapChanged", 0, false},           {"kOnTilemapTilePreChange", 0, false},
                    {"kOnTilemapTileChanged", 0, false}};
    for (const auto& message : expected)
    {
        int found = 0;
        // The loop goes on after a match, so that a second definition of the same name is counted
        // and fails the check for exactly one.
        for (const MessageDefinition* definition : GetMessageList())
        {
            if (std::strcmp(definition->name, message.name) != 0)
                continue;
            ++found;
            EXPECT_EQ(definition->options, message.options) << message.name;
            EXPECT_EQ(definition->scriptingParameterTypeName, nullptr) << message.name;
            bool hasParameter = std::strstr(message.name, "Canvas") == nullptr && std::strstr(message.name, "Grid") == nullptr;
            // This one must stop the test on a mismatch, because the parameter type is
            // dereferenced just below.
            ASSERT_EQ(definition->parameterType != nullptr, hasParameter) << message.name;
            if (hasParameter)
            {
                EXPECT_EQ(std::strcmp(definition->parameterType->className, "[UNREGISTERED]") != 0,
                          message.registeredParameter) << message.name;
            }
        }
        EXPECT_EQ(found, 1) << message.name;
    }
    LogCapture log;
    CheckMessageDefinitionConflicts();
    EXPECT_TRUE(log.Entries().empty());
}

TEST(Messages, NumberingPutsMaskMessagesFirstThenNamesInByteOrder)
{
    ASSERT_EQ(GetMessageList().size(), 62u);
    // The mask messages take the ids 0 to 10, so 1u << id fits in a 32-bit mask. The other 51
    // follow as a second sorted group.
    EXPECT_EQ(GetMaskMessageCount(), 11);
    // Comparing bytes puts a shorter name before its own extension, as with OnCollisionEnter and
    // OnCollisionEnter2D, and capitals before small letters, so the two names that begin with k
    // come last.
    const char* expected[] = {
        "OnAnimatorIK", "OnAnimatorMove", "OnCollisionEnter", "OnCollisionEnter2D", "OnCollisionExit",
        "OnCollisionExit2D", "OnCollisionStay", "OnCollisionStay2D", "OnDidVelocityChange", "OnTriggerStay",
        "OnWillRenderObject", "ForceRecreateCollider", "OnAnimatorMoveBuiltin", "OnApplicationFocus",
        "OnApplicationPause", "OnApplicationQuit", "OnBecameInvisible", "OnBecameVisible",
        "OnBeforeTransformParentChanged", "OnCanvasGroupChanged", "OnCanvasHierarchyChanged",
        "OnCompositeColliderAdded", "OnCompositeColliderRemoved", "OnControllerColliderHit", "OnCullSceneChanged",
        "OnDidAddComponent", "OnDidDeleteMotion", "OnDidModifyAnimatorController", "OnDidModifyAvatar",
        "OnDidModifyMesh", "OnDidModifyMeshBounds", "OnDidModifyMeshDelete", "OnDidModifyMotion",
        "OnDidModifyOverrideClip", "OnDidRemoveComponent", "OnGridDimensionsChanged", "OnJointBreak",
        "OnJointBreak2D", "OnLayersChanged", "OnLevelWasLoaded", "OnMeshFilterChanged", "OnParticleCollision",
        "OnParticleSystemStopped", "OnParticleTrigger", "OnPostRender", "OnPreCull", "OnPreRender",
        "OnRectTransformDimensionsChange", "OnRectTransformRemoved", "OnSetPolygon2D",
        "OnSpriteTilingPropertyChange", "OnTerrainChanged", "OnTilemapChanged", "OnTransformChildrenChanged",
        "OnTransformParentChanged", "OnTriggerEnter", "OnTriggerEnter2D", "OnTriggerExit", "OnTriggerExit2D",
        "OnTriggerStay2D", "kOnTilemapTileChanged", "kOnTilemapTilePreChange"};
    for (int id = 0; id < 62; ++id)
    {
        const MessageDefinition* message = GetMessageDispatchTable().GetMessage(id);
        ASSERT_NE(message, nullptr);
        EXPECT_STREQ(message->name, expected[id]) << id;
        EXPECT_EQ(message->id, id);
    }
    // The ids do not depend on the order of the list before numbering.
    MessageList& list = GetMessageList();
    std::reverse(list.begin(), list.end());
    // The ids come out the same from the reversed list, so handlers already filed under them still
    // match.
    CheckMessageDefinitionConflicts();
    EXPECT_STREQ(GetMessageDispatchTable().GetMessage(59)->name, "OnTriggerStay2D");
    EXPECT_EQ(kDidAddComponent.id, 25);
}

TEST(Messages, IntroSortOrdersLongRangesLikeTheStandardSort)
{
    // Covers the empty range and a single element as well as lengths up to 5000.
    for (int n : {0, 1, 31, 32, 66, 200, 5000})
    {
        std::vector<int> values(n);
        uint32_t seed = 12345u + uint32_t(n);
        for (int& v : values)
            v = int((seed = seed * 1103515245u + 12345u) >> 20) % 97;
        std::vector<int> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        IntroSort(values.data(), values.data() + values.size(), [](int a, int b) { return a < b; });
        EXPECT_EQ(values, sorted) << n;
    }
}

TEST(Messages, RepeatedDefinitionsLogOnePerDifferingAttribute)
{
    static RTTI otherType;
    MessageDefinition allDifferent("OnBecameVisible", 3, &otherType, "Other");
    MessageDefinition agreeing("OnApplicationQuit", 1);
    LogCapture log;
    {
        // The inner scope ends the additions before the last check, which needs the engine's own
        // numbering back.
        ExtraDefinitions extra({&allDifferent, &agreeing});
        CheckMessageDefinitionConflicts();
        std::string text = log.Text();
        // Two entries, because the parameter type and the scripting parameter name each differ;
        // the differing options make the one entry below.
        EXPECT_EQ(CountOccurrences(text, "There are conflicting definitions of the message: OnBecameVisible. The parameter of one message has to be the same across all definitions of that message."), 2);
        EXPECT_EQ(CountOccurrences(text, "There are conflicting options of the message: OnBecameVisible"), 1);
        EXPECT_EQ(CountOccurrences(text, "OnApplicationQuit"), 0);
        // A repeated definition keeps an id of its own next to its twin's. Equal names may be
        // sorted either way round, so only the distance is checked.
        EXPECT_EQ(std::abs(agreeing.id - kApplicationQuitMessage.id), 1);
        EXPECT_NE(allDifferent.id, kBecameVisible.id);
    }
    EXPECT_EQ(kApplicationQuitMessage.id, 15);
}

TEST(Messages, DeliveryFollowsHandlersInheritanceAndTheMask)
{
    GameObject& go = MakeGameObject("receiver");
    TestComponent& base = AddTestComponent<TestComponent>(go, "base");
    AddTestComponent<DerivedTestComponent>(go, "derived");
    TestEventLog().clear();
    MessageData none;
    go.SendMessage(kTransformParentChanged, none);
    // The derived class registers nothing for this message here and receives it through the
    // handler of its base, in component order.
    EXPECT_EQ(TestEventLog(), (std::vector<std::string>{"base.message", "derived.message"}));
    TestEventLog().clear();
    go.SendMessage(kBecameVisible, none);
    EXPECT_TRUE(TestEventLog().empty());
    EXPECT_TRUE(go.CanReceiveMessage(kTransformParentChanged));
    EXPECT_FALSE(go.CanReceiveMessage(kBecameVisible));

    base.handledMask = 1u << kWillRenderObjectMessage.id;
    // Gathers the masks of the components into the game object and hands the result back to them.
    // The only bit set is that of id 10, so both sides read 1u << 10.
    go.UpdateMessageMask();
    EXPECT_EQ(go.GetSupportedMessages(), 1u << 10);
    EXPECT_EQ(base.lastSupportedMask, 1u << 10);
    DestroyGameObject(go);
}

TEST(Messages, ReceiverThatDestroysItsGameObjectEndsTheDelivery)
{
    GameObject& go = MakeGameObject("doomed");
    // Taken beforehand, because go and first are both gone after the send and only the id can
    // still be asked about.
    InstanceID id = go.GetInstanceID();
    TestComponent& first = AddTestComponent<TestComponent>(go, "first");
    AddTestComponent<TestComponent>(go, "second");
    first.onMessage = &DestroyOwnerOnMessage;
    TestEventLog().clear();
    MessageData none;
    go.SendMessage(kTransformParentChanged, none);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(std::count(TestEventLog().begin(), TestEventLog().end(), "first.message"), 1);
    // The delivery has to notice that its game object died and stop before it reaches the next
    // component.
    EXPECT_EQ(std::count(TestEventLog().begin(), TestEventLog().end(), "second.message"), 0);
}

TEST(Messages, SendingWhileForbiddenWarnsAndStillDelivers)
{
    GameObject& go = MakeGameObject("warned");
    AddTestComponent<TestComponent>(go, "c");
    TestEventLog().clear();
    uint32_t previous = SetDisallowedCallFlags(kDisallowSendMessage);
    LogCapture log;
    MessageData none;
    go.SendMessage(kTransformParentChanged, none);
    // The forbidden flag only adds a warning, and the message is delivered all the same.
    std::string text = log.Text();
    SetDisallowedCallFlags(previous);
    EXPECT_NE(text.find("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate"), std::string::npos);
    EXPECT_EQ(TestEventLog(), std::vector<std::string>{"c.message"});
    DestroyGameObject(go);
}

TEST(Messages, DefaultHandlersTakeScriptMessagesOnlyAndMismatchedHandlersAreDropped)
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.SetDefaultHandler(*DerivedTestComponent::GetTypeStatic(), &DefaultHandler, &ProbeAccepts);
    // The handler declares an int parameter while the message carries a float, so Build reports
    // the mismatch and drops it.
    table.AddHandler(*DerivedTestComponent::GetTypeStatic(), kJointBreakMessage, &DefaultHandler, &Simple(kSimpleTypeInt));
    LogCapture log;
    table.Build();
    std::string text = log.Text();
    EXPECT_NE(text.find("The message: OnJointBreak in the class with type index: " + std::to_string(DerivedTestComponent::GetTypeStatic()->typeIndex) +
                        " uses a parameter type that is different from the message's parameter type: int != float."),
              std::string::npos);

    GameObject& go = MakeGameObject("scripted");
    AddTestComponent<DerivedTestComponent>(go, "script");
    TestEventLog().clear();
    MessageData none;
    go.SendMessage(kBecameVisible, none);
    go.SendMessage(kForceRecreateCollider, none);
    go.SendMessage(kJointBreakMessage, none);
    // Three messages are sent and one arrives. ForceRecreateCollider is withheld from the default
    // handler although the probe accepts it, and OnJointBreak reaches neither the dropped handler
    // nor the default one.
    EXPECT_EQ(TestEventLog(), std::vector<std::string>{"script.default.OnBecameVisible"});
    EXPECT_TRUE(go.CanReceiveMessage(kBecameVisible));
    EXPECT_FALSE(go.CanReceiveMessage(kForceRecreateCollider));
    DestroyGameObject(go);

    // Null handlers replace the ones set above, and the table is built again, since later tests
    // share both the table and this component type.
    table.SetDefaultHandler(*DerivedTestComponent::GetTypeStatic(), nullptr, nullptr);
    table.AddHandler(*DerivedTestComponent::GetTypeStatic(), kJointBreakMessage, nullptr, nullptr);
    table.Build();
}
