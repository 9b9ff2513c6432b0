/*
 * Checks the queue that carries messages to scripts by object name and method name, and the
 * conversion of their values to managed objects. Entries go in through Add, and SendMessage drains
 * them in order, handing each to the receiver function in force. The queue, that receiver and the
 * list of script events are global, so the fixture empties the queue and the list on both sides of
 * a test and takes an installed receiver out afterwards.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/SendMessageQueue.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"

namespace
{
SendMessageValue Integer(int32_t value)
{
    SendMessageValue v;
    v.kind = SendMessageValue::kInteger;
    v.integer = value;
    return v;
}

class SendMessageQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScriptEvents().clear();
        GetSendMessageQueue().Clear();
        m_Target = &CreateActiveGameObject("MessageTarget");
        AddScriptBehaviour(*m_Target, &BehaviourTests::Receiver::s_ManagedClass);
    }
    void TearDown() override
    {
        // A receiver installed by a test would otherwise stay in force for the tests that follow.
        SetSendMessageReceiver(nullptr);
        GetSendMessageQueue().Clear();
        DestroyObjectImmediately(m_Target);
        ScriptEvents().clear();
    }
    GameObject* m_Target = nullptr;
};

// A receiver that answers the first message by queueing one more.
int s_Delivered = 0;
bool QueueOneMore(GameObject& gameObject, const char* method, ScriptingObjectPtr value)
{
    // Just the first call adds a Ping; without the counter the delivery of that Ping would queue
    // another, and the queue would never run dry. Passing the message on keeps the normal
    // delivery, so ScriptEvents still records it.
    if (s_Delivered++ == 0)
        GetSendMessageQueue().Add("MessageTarget", "Ping", SendMessageValue());
    return SendMessageFromScripting(gameObject, method, value);
}
}

TEST_F(SendMessageQueueTest, EntriesReachTheirObjectsInOrderAndMissingOnesAreReported)
{
    SendMessage(GetSendMessageQueue());
    EXPECT_TRUE(ScriptEvents().empty()) << "an empty queue does nothing";

    SendMessageValue real;
    real.kind = SendMessageValue::kFloat;
    real.real = 2.5f;
    SendMessageQueue& queue = GetSendMessageQueue();
    // The second and fourth entries cannot be delivered, but they are logged and the drain goes
    // on, so the last TakeInt moves s_LastInt from 1 to 4. The leading slash in the third name
    // leads to the same object as the plain name.
    queue.Add("MessageTarget", "TakeInt", Integer(1));
    queue.Add("Nobody", "TakeInt", Integer(2));
    queue.Add("/MessageTarget", "TakeFloat", real);
    queue.Add("MessageTarget", "NoSuchMethod", Integer(3));
    queue.Add("MessageTarget", "TakeInt", Integer(4));
    queue.Add("MessageTarget", "Ping", SendMessageValue());
    LogCapture log;
    SendMessage(queue);
    EXPECT_EQ(ScriptEvents(), (std::vector<std::string>{"Receiver.TakeInt", "Receiver.TakeFloat", "Receiver.TakeInt", "Receiver.Ping"}));
    EXPECT_EQ(BehaviourTests::Receiver::s_LastInt, 4);
    EXPECT_EQ(BehaviourTests::Receiver::s_LastFloat, 2.5f);
    EXPECT_EQ(log.CountLines("SendMessage: object Nobody not found!\n"), 1);
    EXPECT_EQ(log.CountLines("SendMessage: object MessageTarget does not have receiver for function NoSuchMethod!\n"), 1);
    EXPECT_EQ(queue.GetCount(), 0u);
}

TEST_F(SendMessageQueueTest, AMessageQueuedByAReceiverArrivesAtTheNextDrain)
{
    // The counter is static and keeps its value when the test is repeated in one process; starting
    // above 0, it would queue no Ping.
    s_Delivered = 0;
    SetSendMessageReceiver(&QueueOneMore);
    GetSendMessageQueue().Add("MessageTarget", "TakeInt", Integer(9));
    SendMessage(GetSendMessageQueue());
    EXPECT_EQ(ScriptEvents(), (std::vector<std::string>{"Receiver.TakeInt"}));
    EXPECT_EQ(GetSendMessageQueue().GetCount(), 1u) << "the new entry waits, it is neither delivered nor lost";
    SendMessage(GetSendMessageQueue());
    EXPECT_EQ(ScriptEvents(), (std::vector<std::string>{"Receiver.TakeInt", "Receiver.Ping"}));
}

TEST(SendMessageValue, ConvertsToManagedValuesAndCutsNestingBeyondTen)
{
    EXPECT_EQ(ToScriptingValue(SendMessageValue()), nullptr);
    ScriptingObjectPtr boxed = ToScriptingValue(Integer(42));
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(UnboxScriptingObject(boxed)), 42);
    SendMessageValue text;
    text.kind = SendMessageValue::kString;
    ScriptingObjectPtr empty = ToScriptingValue(text);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetScriptingStringLength(empty), 0) << "no text is the empty string";
    // A character that takes two bytes in UTF-8 must survive the way into a managed string and
    // back.
    text.text = "h\xc3\xa9llo";
    EXPECT_EQ(ScriptingStringToUtf8(ToScriptingValue(text)), core::string("h\xc3\xa9llo"));

    // Eleven arrays, each holding the next; the innermost holds an integer.
    SendMessageValue nested = Integer(7);
    // Built from the inside out: each turn wraps the value so far, so the array made last, with
    // level 10 beside it, is the outermost. Element 0 leads inward, element 1 is a plain integer.
    for (int level = 0; level < 11; ++level)
    {
        SendMessageValue outer;
        outer.kind = SendMessageValue::kArray;
        outer.array.push_back(nested);
        outer.array.push_back(Integer(level));
        nested = outer;
    }
    ScriptingObjectPtr array = ToScriptingValue(nested);
    // Nine steps inward lead from the first array to the tenth. That one still arrives, but its
    // two elements would be at level eleven, so the inner array and the integer both come back as
    // null.
    for (int level = 1; level < 10; ++level)
    {
        ASSERT_NE(array, nullptr) << level;
        ASSERT_EQ(GetScriptingArrayLength(array), 2) << level;
        // Each value counts a level: the integer beside the next array is one level deeper.
        EXPECT_EQ(*GetScriptingArrayObjectElementPtr(array, 1) != nullptr, level < 10) << level;
        array = *GetScriptingArrayObjectElementPtr(array, 0);
    }
    ASSERT_NE(array, nullptr) << "the tenth level arrives";
    EXPECT_EQ(*GetScriptingArrayObjectElementPtr(array, 0), nullptr) << "the eleventh level arrives as null";
    EXPECT_EQ(*GetScriptingArrayObjectElementPtr(array, 1), nullptr);
    EXPECT_EQ(ToScriptingValue(Integer(1)) != nullptr, true) << "the nesting count is back at zero";
}
