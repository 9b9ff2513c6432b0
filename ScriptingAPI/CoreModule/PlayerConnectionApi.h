#pragma once
// The script side of the connection to a development host: subscriptions to message types by
// GUID, sending, host (dis)connections and waiting for one message. The native transport is
// reached through PlayerConnectionInternal (inert in this player: never connected, polling does
// nothing), so only the routing of messages the engine delivers ever does anything. Main thread.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedGuid.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/Events.h"

namespace ZelkoEngine
{
    // The transport's operations, in this order.
    struct IConnectionNative : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };

    struct PlayerConnectionInternal : ManagedObject
    {
        // The text every GUID crosses to the transport in: 32 digits without separators.
        static ManagedString* GuidText(System::Guid id);
        void Initialize();
        void DisconnectAll();
        // The empty GUID raises ArgumentException.
        void SendMessage(System::Guid messageId, ManagedArrayOf<uint8_t>* data, int32_t playerId);
        void Poll();
        void RegisterInternal(System::Guid messageId);
        void UnregisterInternal(System::Guid messageId);
        bool IsConnected();
        ZELKO_MANAGED_CLASS();
    };

    namespace Networking
    {
        namespace PlayerConnection
        {
            struct ConnectionMessageArgs : ManagedObject
            {
                int32_t senderId;
                ManagedArrayOf<uint8_t>* payload;
                ZELKO_MANAGED_CLASS();
            };

            typedef Events::EventCallback1<Events::Shared> MessageListener; // takes a ConnectionMessageArgs
            typedef Events::EventCallback1<int32_t> PeerListener;

            struct ConnectionEventTable : ManagedObject
            {
                struct MessageReceivedEvent : Events::ZelkoEvent1<Events::Shared>
                {
                    ZELKO_MANAGED_CLASS();
                };
                struct PeerChangeEvent : Events::ZelkoEvent1<int32_t>
                {
                    ZELKO_MANAGED_CLASS();
                };
                struct MessageSubscription : ManagedObject
                {
                    ManagedString* m_MessageKey; // the GUID's standard text
                    int32_t m_ListenerCount;
                    MessageReceivedEvent* m_Event;

                    System::Guid get_MessageId();
                    void set_MessageId(System::Guid value);
                    ZELKO_MANAGED_CLASS();
                };
                struct SubscriberList : ManagedList<MessageSubscription*>
                {
                    ZELKO_MANAGED_CLASS();
                };

                SubscriberList* m_Subscriptions;
                PeerChangeEvent* m_ConnectedEvent;
                PeerChangeEvent* dism_ConnectedEvent;

                void Ctor();
                void InvokeSubscribers(System::Guid messageId, ManagedArrayOf<uint8_t>* data, int32_t playerId);
                MessageReceivedEvent* AddAndCreate(System::Guid messageId);
                void RemoveListener(System::Guid messageId, MessageListener* callback);
                ZELKO_MANAGED_CLASS();
            };

            struct PlayerConnection : ScriptableObject
            {
                static ManagedObject* s_Backend; // an IConnectionNative; null: a new default one each time
                static PlayerConnection* s_Shared;

                ConnectionEventTable* m_Events;
                ManagedArrayOf<int32_t>* m_ConnectedPeers; // the first m_ConnectedPeerCount entries, in connection order
                int32_t m_ConnectedPeerCount;
                bool m_Initialized;

                void Ctor();
                static PlayerConnection* get_shared();
                static PlayerConnection* CreateShared();
                static ManagedObject* ConnectionBackend();
                void OnEnable();
                bool get_isConnected();
                void AddMessageListener(System::Guid messageId, MessageListener* callback);
                void RemoveMessageListener(System::Guid messageId, MessageListener* callback);
                void AddConnectedListener(PeerListener* callback);
                void AddDisconnectedListener(PeerListener* callback);
                void SendToHost(System::Guid messageId, ManagedArrayOf<uint8_t>* data);
                bool WaitForMessage(System::Guid messageId, int32_t timeout);
                void DisconnectAll();
                // Engine-called.
                static void MessageCallbackInternal(void* data, uint64_t size, uint64_t guid, ManagedString* messageId);
                static void ConnectedCallbackInternal(int32_t playerId);
                static void DisconnectedCallback(int32_t playerId);
                ZELKO_MANAGED_CLASS();
            };
        }
    }
}
