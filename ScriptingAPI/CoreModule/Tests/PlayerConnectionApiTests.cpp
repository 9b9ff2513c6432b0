// The player connection's routing over a recording backend (a script implementation of the
// transport interface), and the class library's GUID it keys subscriptions by.
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/PlayerConnectionApi.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace Z = ZelkoEngine;
namespace PC = ZelkoEngine::Networking::PlayerConnection;

namespace ConnectionTests
{
    std::string GuidUtf8(System::Guid id) { return ScriptingStringToUtf8(id.ToString()).c_str(); }

    // Writes each transport call down as a line of text, so a test can compare the calls, their
    // arguments and their order in one expectation.
    struct Backend : ManagedObject
    {
        // Static because the objects are made by AllocateManagedObject and a cast, which runs no
        // C++ constructor for a vector member. It also outlives the instance, so SetUp has to
        // clear it.
        static std::vector<std::string> s_Calls;
        void Initialize() { s_Calls.push_back("initialize"); }
        void DisconnectAll() { s_Calls.push_back("disconnect all"); }
        // Records the GUID, the data's length and the player. A length of -1 stands for null data,
        // which keeps it apart from an empty array.
        void SendMessage(System::Guid id, ManagedArrayOf<uint8_t>* data, int32_t player)
        {
            s_Calls.push_back("send " + GuidUtf8(id) + " " + std::to_string(data != nullptr ? data->length : -1) + " " + std::to_string(player));
        }
        void Poll() { s_Calls.push_back("poll"); }
        void RegisterInternal(System::Guid id) { s_Calls.push_back("register " + GuidUtf8(id)); }
        void UnregisterInternal(System::Guid id) { s_Calls.push_back("unregister " + GuidUtf8(id)); }
        // Leaves no entry, so a query of the state wouldn't disturb the expected lists.
        bool IsConnected() { return false; }
        ZELKO_MANAGED_CLASS();
    };
    std::vector<std::string> Backend::s_Calls;

    struct Listener : ManagedObject
    {
        // A number that marks which listener heard something, such as the 1 in "1 peer 4".
        int32_t m_Name;
        static std::vector<std::string> s_Heard;
        // The cast is unchecked, so this may be bound just to delegates that pass
        // ConnectionMessageArgs. Three bytes from player 7 are noted as "1 from 7 3 bytes", a
        // missing payload as "null".
        void OnMessage(ManagedObject* arguments)
        {
            auto* message = static_cast<PC::ConnectionMessageArgs*>(arguments);
            s_Heard.push_back(std::to_string(m_Name) + " from " + std::to_string(message->senderId) + " " +
                              (message->payload == nullptr ? "null" : std::to_string(message->payload->length) + " bytes"));
        }
        void OnPeer(int32_t id) { s_Heard.push_back(std::to_string(m_Name) + " peer " + std::to_string(id)); }
        ZELKO_MANAGED_CLASS();
    };
    std::vector<std::string> Listener::s_Heard;
}

ZELKO_BEGIN_MANAGED_CLASS(ConnectionTests::Backend, "Assembly-CSharp.dll", "ConnectionTests", "Backend", ManagedObject)
    ZELKO_INTERFACE(Z::IConnectionNative)
    ZELKO_VIRTUAL_METHOD(Initialize, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(DisconnectAll, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(SendMessage, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Poll, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(RegisterInternal, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(UnregisterInternal, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(IsConnected, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ConnectionTests::Listener, "Assembly-CSharp.dll", "ConnectionTests", "Listener", ManagedObject)
    ZELKO_FIELD(m_Name, kManagedFieldPrivate)
    ZELKO_METHOD(OnMessage, kManagedMethodPublic)
    ZELKO_METHOD(OnPeer, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
using ConnectionTests::Backend;
using ConnectionTests::Listener;
template<class T> T* New() { return static_cast<T*>(AllocateManagedObject(&T::s_ManagedClass)); }
ManagedString* Text(const char* text) { return NewManagedString(text, std::strlen(text)); }
// Parses through the managed constructor, so malformed text raises here; the GUID test relies on
// that. The text itself must not be null, as Text measures it with strlen.
System::Guid Id(const char* text)
{
    System::Guid id{};
    id.Ctor(Text(text));
    return id;
}
// Literals, so expected texts are joined by the compiler.
#define FIRST_ID "0123abcd-4567-89ef-0123-456789abcdef"
#define SECOND_ID "ffffffff-0000-0000-0000-000000000001"
constexpr char kFirst[] = FIRST_ID;
constexpr char kSecond[] = SECOND_ID;
// Lends its address as a non-null engine pointer; the value is not used by the tests.
int s_EngineObject = 0;

// Gives each test a new backend and a new shared connection. Both hang on static members, as does
// what the doubles record, so they have to be set up and taken down around each test.
class PlayerConnectionRouting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Backend::s_Calls.clear();
        Listener::s_Heard.clear();
        PC::PlayerConnection::s_Backend = New<Backend>();
        // The shared instance as the engine would have made it, without going through the engine.
        m_Connection = New<PC::PlayerConnection>();
        m_Connection->m_CachedPtr = &s_EngineObject;
        m_Connection->m_Events = New<PC::ConnectionEventTable>();
        m_Connection->m_Events->Ctor();
        // Starts as an empty array rather than null: no peer is connected yet.
        m_Connection->m_ConnectedPeers = static_cast<ManagedArrayOf<int32_t>*>(NewManagedArray(&ManagedCore::g_Int32, 0));
        // The engine's callbacks are static and take no connection. They reach the listeners added
        // to m_Connection through this shared instance.
        PC::PlayerConnection::s_Shared = m_Connection;
    }
    // The statics outlive the fixture; without this, a later test in the same program would meet
    // this test's connection and backend.
    void TearDown() override
    {
        PC::PlayerConnection::s_Backend = nullptr;
        PC::PlayerConnection::s_Shared = nullptr;
    }
    // Binds a new Listener to a delegate of type D by method name. The method has to be registered
    // with the class and fit D's signature: OnMessage for a MessageListener, OnPeer for a
    // PeerListener.
    template<class D> static D* ListenerOf(int32_t name, const char* method)
    {
        auto* target = New<Listener>();
        target->m_Name = name;
        return static_cast<D*>(System::CreateManagedDelegateByName(&D::s_ManagedClass, target, &Listener::s_ManagedClass, method));
    }
    PC::PlayerConnection* m_Connection = nullptr;
};

TEST_F(PlayerConnectionRouting, AGuidIsRegisteredForItsFirstListenerAndUnregisteredAfterItsLast)
{
    auto* one = ListenerOf<PC::MessageListener>(1, "OnMessage");
    auto* two = ListenerOf<PC::MessageListener>(2, "OnMessage");
    m_Connection->AddMessageListener(Id(kFirst), one);
    // The second listener for the same GUID joins the existing subscription, so the backend sees
    // one registration for the two.
    m_Connection->AddMessageListener(Id(kFirst), two);
    EXPECT_EQ(Backend::s_Calls, (std::vector<std::string>{"register " FIRST_ID}));

    const uint8_t bytes[3] = {1, 2, 3};
    // 0x100000007 is 2^32 + 7, so its low 32 bits give player 7, the same sender as in the next
    // call.
    PC::PlayerConnection::MessageCallbackInternal(const_cast<uint8_t*>(bytes), 3, 0x100000007ull, Text(kFirst));
    PC::PlayerConnection::MessageCallbackInternal(nullptr, 0, 7, Text(kFirst));
    EXPECT_EQ(Listener::s_Heard, (std::vector<std::string>{"1 from 7 3 bytes", "2 from 7 3 bytes", "1 from 7 null", "2 from 7 null"}))
        << "the player id keeps its low 32 bits; size 0 has no payload";

    // Drops the earlier registration, so the checks below see just what the removals send.
    Backend::s_Calls.clear();
    m_Connection->RemoveMessageListener(Id(kFirst), one);
    EXPECT_TRUE(Backend::s_Calls.empty()) << "one listener is left";
    m_Connection->RemoveMessageListener(Id(kFirst), two);
    m_Connection->RemoveMessageListener(Id(kSecond), two);
    EXPECT_EQ(Backend::s_Calls, (std::vector<std::string>{"unregister " FIRST_ID, "unregister " SECOND_ID}))
        << "a GUID without subscription is still unregistered";

    // With its last listener gone, a message for the GUID is logged instead of raising. The
    // capture has to exist before the callback runs.
    LogCapture log;
    PC::PlayerConnection::MessageCallbackInternal(nullptr, 0, 7, Text(kFirst));
    EXPECT_NE(log.Text().find("No actions found for messageId: " FIRST_ID), std::string::npos) << log.Text();
}

TEST_F(PlayerConnectionRouting, ConnectedListenersHearEarlierConnectionsInOrder)
{
    PC::PlayerConnection::ConnectedCallbackInternal(4);
    PC::PlayerConnection::ConnectedCallbackInternal(9);
    PC::PlayerConnection::ConnectedCallbackInternal(5);
    PC::PlayerConnection::DisconnectedCallback(9);
    // Adding the listener replays the peers still connected, 4 and 5, without 9, which has left.
    // Peer 6 then arrives as a live event.
    m_Connection->AddConnectedListener(ListenerOf<PC::PeerListener>(1, "OnPeer"));
    // Disconnections aren't replayed: 9 left before this listener was added, so it hears of 4
    // alone.
    m_Connection->AddDisconnectedListener(ListenerOf<PC::PeerListener>(2, "OnPeer"));
    PC::PlayerConnection::ConnectedCallbackInternal(6);
    PC::PlayerConnection::DisconnectedCallback(4);
    EXPECT_EQ(Listener::s_Heard, (std::vector<std::string>{"1 peer 4", "1 peer 5", "1 peer 6", "2 peer 4"}));
}

TEST_F(PlayerConnectionRouting, EmptyGuidsAndOversizedMessagesAreRefused)
{
    const System::Guid empty = System::Guid::get_Empty();
    EXPECT_EQ(RaisedBy([&] { m_Connection->AddMessageListener(empty, ListenerOf<PC::MessageListener>(1, "OnMessage")); }),
              "ArgumentException: Cant be Guid.Empty (messageId)");
    EXPECT_EQ(RaisedBy([&] { m_Connection->SendToHost(empty, nullptr); }).find("ArgumentException"), 0u);
    // The transport layer refuses the empty GUID by itself too, without relying on the
    // connection's check.
    EXPECT_EQ(RaisedBy([&] { New<Z::PlayerConnectionInternal>()->SendMessage(empty, nullptr, 0); }).find("ArgumentException"), 0u);
    // Null data is accepted, and the host is addressed as player 0. This being the sole entry also
    // shows that the refused calls above never reached the backend.
    m_Connection->SendToHost(Id(kSecond), nullptr);
    EXPECT_EQ(Backend::s_Calls, (std::vector<std::string>{"send " SECOND_ID " -1 0"}));

    // Without a listener, the empty record at the end would prove nothing about delivery.
    m_Connection->AddMessageListener(Id(kFirst), ListenerOf<PC::MessageListener>(1, "OnMessage"));
    uint8_t byte = 0;
    // 2^31 is the first size past the 32-bit signed maximum. Cut to 32 bits, 2^40 would pass for
    // an empty message and the last value for -1. A single byte lies behind the pointer, so the
    // size must be refused before anything is copied.
    for (uint64_t size : {uint64_t(1) << 31, uint64_t(1) << 40, ~uint64_t(0)})
        EXPECT_EQ(RaisedBy([&] { PC::PlayerConnection::MessageCallbackInternal(&byte, size, 1, Text(kFirst)); }).find("OverflowException"), 0u)
            << size;
    EXPECT_TRUE(Listener::s_Heard.empty()) << "nothing is copied or delivered";
}

TEST_F(PlayerConnectionRouting, WaitingPollsUntilTheTimeOutAndLeavesNoSubscription)
{
    // Waiting subscribes a listener of its own for the GUID and removes it before returning. No
    // "poll" stands between the two entries, and the result is false as no message came.
    EXPECT_FALSE(m_Connection->WaitForMessage(Id(kFirst), 0));
    EXPECT_EQ(Backend::s_Calls, (std::vector<std::string>{"register " FIRST_ID, "unregister " FIRST_ID}))
        << "a time-out of 0 polls not at all";
    EXPECT_EQ(m_Connection->m_Events->m_Subscriptions->m_Size, 0);
}

TEST(ManagedGuid, ParsesAndWritesTheStandardFormAndComparesByValue)
{
    // Braces and upper-case digits are accepted on input, while the written form has neither.
    const System::Guid id = Id("{0123ABCD-4567-89EF-0123-456789ABCDEF}");
    EXPECT_EQ(ConnectionTests::GuidUtf8(id), kFirst);
    // The transport's form of the GUID is the 32 digits without dashes.
    EXPECT_EQ(std::string(ScriptingStringToUtf8(Z::PlayerConnectionInternal::GuidText(id)).c_str()), "0123abcd456789ef0123456789abcdef");
    EXPECT_TRUE(System::Guid::op_Equality(id, Id(kFirst)));
    EXPECT_FALSE(System::Guid::op_Equality(id, Id(kSecond)));
    EXPECT_EQ(ConnectionTests::GuidUtf8(System::Guid::get_Empty()), "00000000-0000-0000-0000-000000000000");
    // In turn: no text, a last group one digit short, a character that isn't hexadecimal, a wrong
    // separator, and an opening brace without its partner.
    for (const char* bad : {"", "0123abcd-4567-89ef-0123-456789abcde", "0123abcd-4567-89ef-0123-456789abcdeg", "0123abcd+4567-89ef-0123-456789abcdef",
                            "{0123abcd-4567-89ef-0123-456789abcdef"})
        EXPECT_EQ(RaisedBy([&] { Id(bad); }).find("FormatException"), 0u) << bad;
    // Null is told apart from malformed text by its exception. The constructor is called directly
    // because the Id helper can't take a null pointer.
    EXPECT_EQ(RaisedBy([] {
                  System::Guid id{};
                  id.Ctor(nullptr);
              }).find("ArgumentNullException"),
              0u);
}
}
