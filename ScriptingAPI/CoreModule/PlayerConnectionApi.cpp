/*
 * Routes incoming messages to script listeners by GUID and forwards sends, polls and registrations
 * to a transport backend. The engine enters through the static callbacks, which fetch the shared
 * PlayerConnection, update its peer list or copy the payload, and then invoke an event of its
 * ConnectionEventTable. Scripts enter through the instance methods, which reach the backend by
 * method name through IConnectionNative; the default backend turns GUIDs into text and makes the
 * internal calls. The table keeps a listener count per GUID, so that the backend hears of the
 * first listener and of the last removal. The class tables at the end serve those lookups by name.
 */
#include "ScriptingAPI/CoreModule/PlayerConnectionApi.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"

#include <cstdint>
#include <cstring>
#include <limits>

#define CORE_MODULE "ZelkoEngine.CoreModule.dll"
// SubscriberList is registered under this module, because scripts see it as the library's own
// List`1.
#define CORLIB "mscorlib.dll"

namespace ZelkoEngine
{
    using namespace Networking::PlayerConnection;
    typedef ConnectionEventTable Table;

    namespace
    {
        typedef ManagedObject* Ptr;
        // Each handle is tied to an engine function by its full managed signature. The C++ type in
        // the angle brackets has to be kept in step with that text by hand, since the compiler
        // cannot compare the two.
        ManagedInternalCall<bool()> s_IsConnected("ZelkoEngine.PlayerConnectionInternal::IsConnected()");
        ManagedInternalCall<void()> s_Initialize("ZelkoEngine.PlayerConnectionInternal::Initialize()");
        // The engine side takes the GUID as a string, while the interface method of the same name
        // takes a System.Guid; PlayerConnectionInternal converts between them.
        ManagedInternalCall<void(Ptr)> s_Register("ZelkoEngine.PlayerConnectionInternal::RegisterInternal(System.String)");
        ManagedInternalCall<void(Ptr)> s_Unregister("ZelkoEngine.PlayerConnectionInternal::UnregisterInternal(System.String)");
        ManagedInternalCall<void(Ptr, Ptr, int32_t)> s_Send(
            "ZelkoEngine.PlayerConnectionInternal::SendMessage(System.String,System.Byte[],System.Int32)");
        ManagedInternalCall<void()> s_Poll("ZelkoEngine.PlayerConnectionInternal::PollInternal()");
        ManagedInternalCall<void()> s_DisconnectAll("ZelkoEngine.PlayerConnectionInternal::DisconnectAll()");

        constexpr char kNoSubscriberPrefix[] = "No actions found for messageId: ";

        // Allocates without running a constructor. A type that has a Ctor needs it called by
        // whoever calls New, as Table::Ctor does for its two events.
        template<class T> T* New() { return static_cast<T*>(AllocateManagedObject(&T::s_ManagedClass)); }

        // Does not return: the callers go straight on to use the GUID after this call and rely on
        // the raise to stop them. The parameter name is filled in afterwards because
        // CreateManagedException takes just the class and the message.
        void RaiseEmptyGuid(const char* parameter)
        {
            ManagedObject* exception = CreateManagedException(&System::ArgumentException::s_ManagedClass, "Cant be Guid.Empty");
            static_cast<System::ArgumentException*>(exception)->m_ParamName = NewManagedString(parameter, std::strlen(parameter));
            RaiseManagedException(exception);
        }

        // The backend's operations through its interface, so a script backend's overrides run.
        template<class R, class... A> R CallBackend(const char* name, A... arguments)
        {
            // The backend is asked for anew on each call, so a change of s_Backend takes effect
            // with the next operation.
            ManagedObject* backend = PlayerConnection::ConnectionBackend();
            // The name must be one of those listed in the IConnectionNative table below, and the
            // argument types deduced from the call must equal that method's signature. Nothing
            // checks either at compile time.
            const ManagedMethod* method = FindManagedMethod(&IConnectionNative::s_ManagedClass, name);
            return CallManagedVirtual<R>(backend, method, arguments...);
        }

        // The subscription of that GUID, or null; more than one cannot be (each is made once).
        Table::MessageSubscription* FindSubscription(Table* table, System::Guid messageId, int32_t* index = nullptr)
        {
            // A linear search that compares parsed GUIDs rather than their texts, so the spelling
            // of the stored key does not matter. The index is written on a hit and left untouched
            // on a miss.
            Table::SubscriberList* list = table->m_Subscriptions;
            for (int32_t i = 0; i < list->m_Size; ++i)
            {
                Table::MessageSubscription* subscription = ManagedListGet(list, i);
                if (subscription->get_MessageId().Equals(messageId))
                {
                    if (index != nullptr)
                        *index = i;
                    return subscription;
                }
            }
            return nullptr;
        }

        // The wait's listener: sets its flag when a message arrives.
        struct WaitFlag : ManagedObject
        {
            bool m_Received;
            void OnMessage(ManagedObject*) { m_Received = true; }
            ZELKO_MANAGED_CLASS();
        };
    }

    // ---- the native transport -----------------------------------------------------------------

    ManagedString* PlayerConnectionInternal::GuidText(System::Guid id)
    {
        // The format letter N gives the digits without hyphens:
        // 11112222-3333-4444-5555-666677778888 becomes 11112222333344445555666677778888. A single
        // character has no terminator, hence the explicit length of 1 in the next call.
        static const char16_t digitsOnly = u'N';
        return id.ToString(NewManagedStringUtf16(&digitsOnly, 1));
    }
    void PlayerConnectionInternal::Initialize() { s_Initialize(); }
    void PlayerConnectionInternal::DisconnectAll() { s_DisconnectAll(); }
    void PlayerConnectionInternal::SendMessage(System::Guid messageId, ManagedArrayOf<uint8_t>* data, int32_t playerId)
    {
        // SendToHost makes the same check before it picks a backend; this one covers callers that
        // reach the default backend directly.
        if (messageId.Equals(System::Guid::get_Empty()))
            RaiseEmptyGuid("messageId");
        s_Send(GuidText(messageId), data, playerId);
    }
    void PlayerConnectionInternal::Poll() { s_Poll(); }
    void PlayerConnectionInternal::RegisterInternal(System::Guid messageId) { s_Register(GuidText(messageId)); }
    void PlayerConnectionInternal::UnregisterInternal(System::Guid messageId) { s_Unregister(GuidText(messageId)); }
    bool PlayerConnectionInternal::IsConnected() { return s_IsConnected(); }

    // ---- the event table ----------------------------------------------------------------------

    System::Guid Table::MessageSubscription::get_MessageId()
    {
        // Parses the stored text on each call, so set_MessageId must have run first; AddAndCreate
        // calls it before the subscription enters the list.
        System::Guid id{};
        id.Ctor(m_MessageKey);
        return id;
    }
    // Stores the default form with hyphens, unlike the digits-only text that GuidText makes for
    // the transport.
    void Table::MessageSubscription::set_MessageId(System::Guid value) { m_MessageKey = value.ToString(); }

    // Must run before the table is used, as the other methods read these three fields without a
    // null test.
    void Table::Ctor()
    {
        m_Subscriptions = New<SubscriberList>();
        m_ConnectedEvent = New<PeerChangeEvent>();
        m_ConnectedEvent->Ctor();
        // Despite its name this is the event for peers that leave: AddDisconnectedListener adds to
        // it and DisconnectedCallback invokes it.
        dism_ConnectedEvent = New<PeerChangeEvent>();
        dism_ConnectedEvent->Ctor();
    }

    // Works in two passes, first collecting the matching subscriptions and then invoking them. A
    // listener may add or remove listeners while it runs, which changes m_Subscriptions; the
    // separate vector keeps the second loop independent of that list.
    void Table::InvokeSubscribers(System::Guid messageId, ManagedArrayOf<uint8_t>* data, int32_t playerId)
    {
        std::vector<MessageSubscription*> selected;
        for (int32_t i = 0; i < m_Subscriptions->m_Size; ++i)
        {
            MessageSubscription* subscription = ManagedListGet(m_Subscriptions, i);
            if (subscription->get_MessageId().Equals(messageId))
                selected.push_back(subscription);
        }
        // A message that nobody subscribed to is logged as an error and dropped, not raised, so
        // the engine's delivery call returns normally.
        if (selected.empty())
        {
            // The size of the array counts the terminating zero, which must not become part of the
            // managed string, hence the minus 1.
            ManagedString* prefix = NewManagedString(kNoSubscriberPrefix, sizeof(kNoSubscriberPrefix) - 1);
            Debug::LogError(System::StringOperations::Concat(prefix, messageId.ToString()));
            return;
        }
        // One argument object serves all the listeners, and its payload is the array that was
        // passed in. A listener that writes to the payload therefore changes what later listeners
        // read.
        auto* arguments = New<ConnectionMessageArgs>();
        arguments->senderId = playerId;
        arguments->payload = data;
        for (MessageSubscription* subscription : selected)
            subscription->m_Event->Invoke(reinterpret_cast<Events::Shared>(arguments));
    }

    // Returns the event for the caller to add a listener to. The count goes up on each call,
    // whether the subscription is new or found, so one call must go with exactly one added
    // listener.
    Table::MessageReceivedEvent* Table::AddAndCreate(System::Guid messageId)
    {
        MessageSubscription* subscription = FindSubscription(this, messageId);
        if (subscription == nullptr)
        {
            subscription = New<MessageSubscription>();
            subscription->set_MessageId(messageId);
            subscription->m_ListenerCount = 0;
            subscription->m_Event = New<MessageReceivedEvent>();
            subscription->m_Event->Ctor();
            // The subscription joins the list after its key, count and event are set, so a search
            // cannot meet a half-built entry.
            ManagedListAdd(m_Subscriptions, subscription);
        }
        ++subscription->m_ListenerCount;
        return subscription->m_Event;
    }

    // The counterpart of AddAndCreate. With two listeners on a GUID the count goes from 2 to 1 and
    // the subscription stays; the second removal brings it to 0 and takes the entry out. An
    // unknown GUID is ignored.
    void Table::RemoveListener(System::Guid messageId, MessageListener* callback)
    {
        int32_t index = -1;
        MessageSubscription* subscription = FindSubscription(this, messageId, &index);
        if (subscription == nullptr)
            return;
        --subscription->m_ListenerCount;
        subscription->m_Event->RemoveRuntimeCallback(callback);
        if (subscription->m_ListenerCount <= 0)
            ManagedListRemoveAt(m_Subscriptions, index);
    }

    // ---- the connection -----------------------------------------------------------------------

    ManagedObject* PlayerConnection::s_Backend = nullptr;
    PlayerConnection* PlayerConnection::s_Shared = nullptr;

    // The fields are filled before the base constructor runs, so whatever that reaches already
    // finds an event table and an empty peer array.
    void PlayerConnection::Ctor()
    {
        m_Events = New<ConnectionEventTable>();
        m_Events->Ctor();
        m_ConnectedPeers = static_cast<ManagedArrayOf<int32_t>*>(NewManagedArray(&ManagedCore::g_Int32, 0));
        m_ConnectedPeerCount = 0;
        ScriptableObject::Ctor();
    }

    // Creates the connection on first use. The test is the engine's conversion of an Object to
    // bool, not a pointer compare, so that conversion decides whether the stored instance still
    // counts; if not, a new one replaces it.
    PlayerConnection* PlayerConnection::get_shared()
    {
        if (Object::op_Implicit(s_Shared))
            return s_Shared;
        return CreateShared();
    }

    // Overwrites s_Shared without looking at its old value; get_shared makes that decision.
    PlayerConnection* PlayerConnection::CreateShared()
    {
        s_Shared = ScriptableObject::CreateInstance<PlayerConnection>();
        if (s_Shared == nullptr)
            RaiseManagedNullReference();
        s_Shared->set_hideFlags(HideFlags(61));
        return s_Shared;
    }

    // A new default backend for each call does no harm to state, because PlayerConnectionInternal
    // has no fields of its own.
    ManagedObject* PlayerConnection::ConnectionBackend()
    {
        return s_Backend != nullptr ? s_Backend : New<PlayerConnectionInternal>();
    }

    // Initializes the backend once per instance, however often it is enabled. The flag is set
    // before the call, so a nested OnEnable during Initialize returns at once.
    void PlayerConnection::OnEnable()
    {
        if (m_Initialized)
            return;
        m_Initialized = true;
        CallBackend<void>("Initialize");
    }

    // Asks the backend; the list of connected peers kept here plays no part in the answer.
    bool PlayerConnection::get_isConnected() { return CallBackend<bool>("IsConnected"); }

    void PlayerConnection::AddMessageListener(System::Guid messageId, MessageListener* callback)
    {
        if (messageId.Equals(System::Guid::get_Empty()))
            RaiseEmptyGuid("messageId");
        // The backend is told once per GUID, at its first listener. This has to come before
        // AddAndCreate, which makes the subscription that the test looks for; in the other order
        // RegisterInternal would not be called.
        if (FindSubscription(m_Events, messageId) == nullptr)
            CallBackend<void>("RegisterInternal", messageId);
        m_Events->AddAndCreate(messageId)->AddRuntimeCallback(callback);
    }

    void PlayerConnection::RemoveMessageListener(System::Guid messageId, MessageListener* callback)
    {
        // The table is updated first, so a failed search afterwards means that no listener for the
        // GUID is left and the backend can stop delivering it.
        m_Events->RemoveListener(messageId, callback);
        if (FindSubscription(m_Events, messageId) == nullptr)
            CallBackend<void>("UnregisterInternal", messageId);
    }

    // Replays the peers that are already connected, in order, and then subscribes for later ones,
    // so a late listener still learns of each present peer. With ids 3 and 5 connected, the
    // callback runs with 3 and then 5 before this returns.
    void PlayerConnection::AddConnectedListener(PeerListener* callback)
    {
        // Checked up front because with no peers connected the loop would not touch the callback,
        // and a null would get as far as the event.
        if (callback == nullptr)
            RaiseManagedNullReference();
        for (int32_t i = 0; i < m_ConnectedPeerCount; ++i)
            callback->Invoke(m_ConnectedPeers->At<int32_t>(i));
        m_Events->m_ConnectedEvent->AddRuntimeCallback(callback);
    }

    void PlayerConnection::AddDisconnectedListener(PeerListener* callback)
    {
        m_Events->dism_ConnectedEvent->AddRuntimeCallback(callback);
    }

    void PlayerConnection::SendToHost(System::Guid messageId, ManagedArrayOf<uint8_t>* data)
    {
        if (messageId.Equals(System::Guid::get_Empty()))
            RaiseEmptyGuid("messageId");
        // The zero is written as int32_t so that the deduced argument type matches the playerId
        // parameter of SendMessage.
        CallBackend<void>("SendMessage", messageId, data, int32_t(0));
    }

    // Blocks the calling thread, polling the backend until a message of that GUID arrives or the
    // timeout in milliseconds has passed. The message is also delivered to the other listeners of
    // the GUID in the usual way.
    bool PlayerConnection::WaitForMessage(System::Guid messageId, int32_t timeout)
    {
        auto* flag = New<WaitFlag>();
        // The delegate finds its method by the text OnMessage, so the method must stay registered
        // under that name in the WaitFlag table.
        auto* listener = static_cast<MessageListener*>(
            System::CreateManagedDelegateByName(&MessageListener::s_ManagedClass, flag, &WaitFlag::s_ManagedClass, "OnMessage"));
        const int64_t start = System::DateTime::get_Now().get_Ticks();
        AddMessageListener(messageId, listener);
        constexpr int64_t kTicksPerMillisecond = 10000;
        // The division rounds down: with a timeout of 50, an elapsed 499999 ticks gives 49 and
        // polls again, while 500000 gives 50 and stops. A timeout of zero or less does not poll at
        // all.
        while ((System::DateTime::get_Now().get_Ticks() - start) / kTicksPerMillisecond < timeout && !flag->m_Received)
            CallBackend<void>("Poll");
        // Removed on both outcomes, so a normal wait leaves no listener behind. If it was the only
        // one for the GUID, the backend is told to unregister it too.
        RemoveMessageListener(messageId, listener);
        return flag->m_Received;
    }

    void PlayerConnection::DisconnectAll() { CallBackend<void>("DisconnectAll"); }

    // The two ids are easily confused: messageId holds the GUID of the message type, while guid is
    // the sender's number and ends up as senderId, cut to its low 32 bits.
    void PlayerConnection::MessageCallbackInternal(void* data, uint64_t size, uint64_t guid, ManagedString* messageId)
    {
        // An empty message reaches the listeners with a null payload, not with an array of length
        // zero.
        ManagedArrayOf<uint8_t>* bytes = nullptr;
        if (size > 0)
        {
            // A managed array holds at most 2^31 - 1 elements: a larger message is refused whole.
            if (size > uint64_t(std::numeric_limits<int32_t>::max()))
                RaiseManagedException(CreateManagedException(&System::OverflowException::s_ManagedClass,
                                                             "The message is larger than a managed array can hold."));
            bytes = static_cast<ManagedArrayOf<uint8_t>*>(NewManagedArray(&ManagedCore::g_Byte, int32_t(size)));
            if (bytes == nullptr)
                RaiseManagedException(CreateManagedException(&System::OutOfMemoryException::s_ManagedClass, "Out of memory."));
            std::memcpy(bytes->Elements(), data, size_t(size));
        }
        System::Guid id{};
        id.Ctor(messageId);
        get_shared()->m_Events->InvokeSubscribers(id, bytes, int32_t(guid));
    }

    void PlayerConnection::ConnectedCallbackInternal(int32_t playerId)
    {
        PlayerConnection* shared = get_shared();
        // Grows when full to twice the count plus 4, so the capacity goes 0, 4, 12, 28. The added
        // 4 is what gets it away from the empty array made in Ctor.
        if (shared->m_ConnectedPeerCount == shared->m_ConnectedPeers->length)
        {
            auto* grown = static_cast<ManagedArrayOf<int32_t>*>(NewManagedArray(&ManagedCore::g_Int32, shared->m_ConnectedPeerCount * 2 + 4));
            std::memcpy(grown->Elements(), shared->m_ConnectedPeers->Elements(), sizeof(int32_t) * size_t(shared->m_ConnectedPeerCount));
            shared->m_ConnectedPeers = grown;
        }
        // The id is stored before the event fires, so AddConnectedListener called from inside a
        // listener already replays it.
        shared->m_ConnectedPeers->At<int32_t>(shared->m_ConnectedPeerCount++) = playerId;
        shared->m_Events->m_ConnectedEvent->Invoke(playerId);
    }

    void PlayerConnection::DisconnectedCallback(int32_t playerId)
    {
        PlayerConnection* shared = get_shared();
        int32_t* ids = &shared->m_ConnectedPeers->At<int32_t>(0);
        for (int32_t i = 0; i < shared->m_ConnectedPeerCount; ++i)
            if (ids[i] == playerId)
            {
                // Closes the gap and keeps the connection order: removing 5 from 3, 5, 8 moves one
                // entry and leaves 3, 8. Source and target overlap, which memmove allows and
                // memcpy does not.
                std::memmove(ids + i, ids + i + 1, sizeof(int32_t) * size_t(shared->m_ConnectedPeerCount - i - 1));
                --shared->m_ConnectedPeerCount;
                break;
            }
        // Fires even when the id was not in the list. The list has been updated by then, so
        // listeners find the peer gone.
        shared->m_Events->dism_ConnectedEvent->Invoke(playerId);
    }
}

using namespace ZelkoEngine;
using namespace ZelkoEngine::Networking::PlayerConnection;
#define CONNECTION_NS "ZelkoEngine.Networking.PlayerConnection"

// These tables give the runtime the names, fields and methods of each class. Renaming an entry
// also breaks the lookups by text above, such as OnMessage and the names passed to CallBackend,
// and it does so at run time rather than when compiling.
ZELKO_BEGIN_MANAGED_CLASS(WaitFlag, CORE_MODULE, CONNECTION_NS, "WaitForMessageFlag", ManagedObject)
    ZELKO_FIELD(m_Received, kManagedFieldPrivate)
    ZELKO_METHOD(OnMessage, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_INTERFACE(IConnectionNative, CORE_MODULE, "ZelkoEngine", "IConnectionNative")
    ZELKO_ABSTRACT_METHOD(Initialize, void(), kManagedMethodPublic)
    ZELKO_ABSTRACT_METHOD(DisconnectAll, void(), kManagedMethodPublic)
    ZELKO_ABSTRACT_METHOD(SendMessage, void(System::Guid, ManagedArrayOf<uint8_t>*, int32_t), kManagedMethodPublic)
    ZELKO_ABSTRACT_METHOD(Poll, void(), kManagedMethodPublic)
    ZELKO_ABSTRACT_METHOD(RegisterInternal, void(System::Guid), kManagedMethodPublic)
    ZELKO_ABSTRACT_METHOD(UnregisterInternal, void(System::Guid), kManagedMethodPublic)
    ZELKO_ABSTRACT_METHOD(IsConnected, bool(), kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PlayerConnectionInternal, CORE_MODULE, "ZelkoEngine", "PlayerConnectionInternal", ManagedObject)
    ZELKO_INTERFACE(IConnectionNative)
    ZELKO_VIRTUAL_METHOD(Initialize, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(DisconnectAll, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(SendMessage, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Poll, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(RegisterInternal, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(UnregisterInternal, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(IsConnected, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ConnectionMessageArgs, CORE_MODULE, CONNECTION_NS, "ConnectionMessageArgs", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(senderId, kManagedFieldPublic)
    ZELKO_FIELD(payload, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(Table::MessageReceivedEvent, Table, "MessageReceivedEvent", Events::ZelkoEvent1<Events::Shared>)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_NESTED_CLASS(Table::PeerChangeEvent, Table, "PeerChangeEvent", Events::ZelkoEvent1<int32_t>)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_NESTED_CLASS(Table::MessageSubscription, Table, "MessageSubscription", ManagedObject)
    ZELKO_FIELD(m_MessageKey, kManagedFieldPrivate)
    ZELKO_FIELD(m_ListenerCount, kManagedFieldPublic)
    ZELKO_FIELD(m_Event, kManagedFieldPublic)
    ZELKO_METHOD(get_MessageId, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_MessageId, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(Table::SubscriberList, CORLIB, "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&Table::MessageSubscription::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Table, CORE_MODULE, CONNECTION_NS, "ConnectionEventTable", ManagedObject)
    ZELKO_FIELD(m_Subscriptions, kManagedFieldPublic)
    ZELKO_FIELD(m_ConnectedEvent, kManagedFieldPublic)
    ZELKO_FIELD(dism_ConnectedEvent, kManagedFieldPublic)
    ZELKO_METHOD(InvokeSubscribers, kManagedMethodPublic)
    ZELKO_METHOD(AddAndCreate, kManagedMethodPublic)
    ZELKO_METHOD(RemoveListener, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PlayerConnection, CORE_MODULE, CONNECTION_NS, "PlayerConnection", ScriptableObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_Events, kManagedFieldPrivate)
    ZELKO_FIELD(m_ConnectedPeers, kManagedFieldPrivate)
    ZELKO_FIELD(m_ConnectedPeerCount, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_FIELD(m_Initialized, kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(PlayerConnection::s_Backend, "s_Backend", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(PlayerConnection::s_Shared, "s_Shared", kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&PlayerConnection::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_shared, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(CreateShared, kManagedMethodPrivate)
    ZELKO_METHOD(ConnectionBackend, kManagedMethodPrivate)
    ZELKO_METHOD(OnEnable, kManagedMethodPublic)
    ZELKO_METHOD(get_isConnected, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(AddMessageListener, kManagedMethodPublic)
    ZELKO_METHOD(RemoveMessageListener, kManagedMethodPublic)
    ZELKO_METHOD(AddConnectedListener, kManagedMethodPublic)
    ZELKO_METHOD(AddDisconnectedListener, kManagedMethodPublic)
    ZELKO_METHOD(SendToHost, kManagedMethodPublic)
    ZELKO_METHOD(WaitForMessage, kManagedMethodPublic)
    ZELKO_METHOD(DisconnectAll, kManagedMethodPublic)
    ZELKO_METHOD(MessageCallbackInternal, kManagedMethodPrivate)
    ZELKO_METHOD(ConnectedCallbackInternal, kManagedMethodPrivate)
    ZELKO_METHOD(DisconnectedCallback, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
