// Connections over loopback sockets with the openssl program as the peer: its server for the
// client contexts, its client for the server contexts. Each peer serves one test and is killed
// when the test ends, or after its time limit.
#include "Runtime/Interfaces/TLSInterface.h"
#include "Modules/TLS/TlsObjects.h"
#include "Modules/TLS/Tests/TlsTestSupport.h"
#include "Runtime/Misc/Tests/Support/LoopbackPeer.h"
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
TlsErrorState Fresh()
{
    return Tls().CreateErrorState();
}

std::vector<std::string> ServerArguments(const std::string& certificate, const std::string& key, bool ipv6)
{
    const TlsTestFiles& files = GetTlsTestFiles();
    return {"openssl", "s_server", "-accept", ipv6 ? "[::1]:0" : "127.0.0.1:0", "-naccept", "1", "-cert", files.Path(certificate),
            "-key", files.Path(key), "-rev"};
}

// An openssl server on the loopback and a socket connected to it.
class OpensslServerTest : public ::testing::Test
{
protected:
    int StartServer(std::vector<std::string> arguments, bool ipv6 = false)
    {
        const TlsTestFiles& files = GetTlsTestFiles();
        if (!m_Peer.Start(arguments, files.folder, files.Path(std::string("s_server-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt")))
            return -1;
        const int port = m_Peer.ReadAcceptPort(20);
        EXPECT_NE(port, 0) << m_Peer.Output();
        return port == 0 ? -1 : LoopbackPeer::ConnectToLoopback(ipv6, port);
    }

    LoopbackPeer m_Peer;
};

struct ClientRun
{
    TlsVerifyResult handshake = TlsVerifyResult_NotDone;
    TlsVerifyResult lastVerify = TlsVerifyResult_NotDone;
    TlsErrorState state = {};
    TlsProtocol protocol = TlsProtocol_Unknown;
    uint32_t cipherSuite = TlsInvalidCipherSuite;
    std::string echoed;
};

TEST_F(OpensslServerTest, ClientVerifiesThroughTheStoreAndExchangesData)
{
    ScopedEnvironment store("SSL_CERT_FILE", GetTlsTestFiles().Path("ca.pem").c_str());
    SocketStream stream(StartServer(ServerArguments("server.pem", "server.key", false)));
    ASSERT_GE(stream.fd, 0);
    TlsErrorState state = Fresh();
    const TlsContextCallbacks callbacks = stream.Callbacks();
    TlsContext* context = Tls().CreateClientContext(Tls().DefaultProtocolRange, &callbacks, "localhost", 9, &state);
    ASSERT_NE(context, nullptr);
    uint8_t early[4];
    EXPECT_EQ(Tls().Read(context, early, sizeof(early), &state), 0u);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidState));

    EXPECT_EQ(HandshakeFully(context, stream, state), TlsVerifyResult_Success) << state.code << " " << int64_t(state.reserved);
    EXPECT_EQ(state.code, 0u);
    EXPECT_GT(stream.readCalls, 2u);
    EXPECT_EQ(Tls().GetProtocol(context, &state), TlsProtocol_TLS1_2);
    const uint32_t suite = Tls().GetCipherSuite(context, &state);
    EXPECT_NE(suite, TlsInvalidCipherSuite);
    EXPECT_NE(suite, 0u);
    EXPECT_EQ(Tls().Write(context, early, 0, &state), 0u);
    EXPECT_EQ(state.code, 0u);

    ASSERT_TRUE(WriteFully(context, stream, "tilt and roll\n", state));
    EXPECT_EQ(ReadUntil(context, stream, "\n", state), "llor dna tlit\n");

    state = Fresh();
    Tls().NotifyClose(context, &state);
    EXPECT_EQ(state.code, 0u);
    for (int i = 0; i < 2; ++i)
    {
        state = Fresh();
        EXPECT_EQ(Tls().Read(context, early, sizeof(early), &state), 0u);
        EXPECT_EQ(state.code, uint32_t(TlsErrorCode_StreamClosed));
    }
    Tls().FreeContext(context);
}

TEST_F(OpensslServerTest, ClientOverIPv6SeesThePeersCloseNotify)
{
    ScopedEnvironment store("SSL_CERT_FILE", GetTlsTestFiles().Path("ca.pem").c_str());
    SocketStream stream(StartServer(ServerArguments("server.pem", "server.key", true), true));
    ASSERT_GE(stream.fd, 0);
    TlsErrorState state = Fresh();
    const TlsContextCallbacks callbacks = stream.Callbacks();
    TlsContext* context = Tls().CreateClientContext({2, 2}, &callbacks, "localhost", 9, &state);
    ASSERT_NE(context, nullptr);
    const uint32_t suites[] = {MBEDTLS_TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384};
    Tls().SetSupportedCipherSuites(context, suites, 1, &state);
    EXPECT_EQ(HandshakeFully(context, stream, state), TlsVerifyResult_Success) << state.code;
    EXPECT_EQ(Tls().GetCipherSuite(context, &state), uint32_t(MBEDTLS_TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384));
    // The reversing server closes the connection when asked to.
    ASSERT_TRUE(WriteFully(context, stream, "CLOSE\n", state));
    ReadUntil(context, stream, "\x01never", state);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_StreamClosed)) << int64_t(state.reserved);
    EXPECT_TRUE(context->closed);
    state = Fresh();
    uint8_t byte = 0;
    EXPECT_EQ(Tls().Write(context, &byte, 1, &state), 0u);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_StreamClosed));
    state = Fresh();
    Tls().NotifyClose(context, &state);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_StreamClosed));
    state = Fresh();
    EXPECT_EQ(Tls().GetProtocol(context, &state), TlsProtocol_Unknown);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_StreamClosed));
    Tls().FreeContext(context);
}

struct RejectionCase
{
    const char* certificate;
    const char* key;
    bool testStore;
    TlsVerifyResult expected;
};

TEST_F(OpensslServerTest, UntrustedExpiredAndWrongNameServersAreRefused)
{
    const RejectionCase cases[] = {
        {"server.pem", "server.key", false, TlsVerifyResult_NotTrusted},
        {"expired.pem", "server.key", true, TlsVerifyResult_Expired},
        {"wrongname.pem", "wrongname.key", true, TlsVerifyResult_NameMismatch},
    };
    for (const RejectionCase& c : cases)
    {
        SCOPED_TRACE(c.certificate);
        ScopedEnvironment store("SSL_CERT_FILE", c.testStore ? GetTlsTestFiles().Path("ca.pem").c_str() : nullptr);
        SocketStream stream(StartServer(ServerArguments(c.certificate, c.key, false)));
        ASSERT_GE(stream.fd, 0);
        TlsErrorState state = Fresh();
        const TlsContextCallbacks callbacks = stream.Callbacks();
        TlsContext* context = Tls().CreateClientContext({0, 2}, &callbacks, "localhost", 9, &state);
        EXPECT_EQ(HandshakeFully(context, stream, state), TlsVerifyResult_FatalError);
        EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InternalError));
        EXPECT_EQ(int64_t(state.reserved), MBEDTLS_ERR_X509_CERT_VERIFY_FAILED);
        EXPECT_EQ(context->lastVerifyResult, c.expected);
        Tls().FreeContext(context);
        m_Peer.Stop();
    }
}

TEST_F(OpensslServerTest, VerifyCallbacksReplaceTheStore)
{
    struct Case
    {
        TlsVerifyResult answer;
        bool raise;
        TlsVerifyResult handshake;
    };
    const Case cases[] = {
        {0, false, TlsVerifyResult_Success},
        {TlsVerifyResult_NotTrusted, false, TlsVerifyResult_FatalError},
        {0, true, TlsVerifyResult_FatalError},
    };
    for (const Case& c : cases)
    {
        ScopedEnvironment store("SSL_CERT_FILE", nullptr);
        SocketStream stream(StartServer(ServerArguments("expired.pem", "server.key", false)));
        ASSERT_GE(stream.fd, 0);
        TlsErrorState state = Fresh();
        const TlsContextCallbacks callbacks = stream.Callbacks();
        TlsContext* context = Tls().CreateClientContext({0, 2}, &callbacks, "not.the.name", 12, &state);
        struct Answer
        {
            const Case* c;
            size_t certificates = 0;
        } answer{&c, 0};
        Tls().SetVerifyCallback(context,
                                [](void* userData, TlsCertificateListRef chain, TlsErrorState* verifyState) -> TlsVerifyResult {
                                    Answer& a = *static_cast<Answer*>(userData);
                                    a.certificates = tls::CountCertificates(chain);
                                    if (a.c->raise)
                                        Tls().RaiseError(verifyState, 0x100010);
                                    return a.c->answer;
                                },
                                &answer, &state);
        EXPECT_EQ(HandshakeFully(context, stream, state), c.handshake);
        EXPECT_EQ(answer.certificates, 1u) << "the chain as the peer sent it";
        EXPECT_EQ(context->lastVerifyResult, c.raise ? TlsVerifyResult_FatalError : c.answer);
        Tls().FreeContext(context);
        m_Peer.Stop();
    }
}

TEST_F(OpensslServerTest, OlderProtocolsAgainstAPeerThatAllowsThem)
{
    ScopedEnvironment store("SSL_CERT_FILE", GetTlsTestFiles().Path("ca.pem").c_str());
    const struct
    {
        const char* option;
        uint32_t protocol;
    } cases[] = {{"-tls1", TlsProtocol_TLS1_0}, {"-tls1_1", TlsProtocol_TLS1_1}};
    for (const auto& c : cases)
    {
        std::vector<std::string> arguments = ServerArguments("server.pem", "server.key", false);
        arguments.insert(arguments.end(), {c.option, "-cipher", "DEFAULT@SECLEVEL=0"});
        SocketStream stream(StartServer(arguments));
        ASSERT_GE(stream.fd, 0);
        TlsErrorState state = Fresh();
        const TlsContextCallbacks callbacks = stream.Callbacks();
        TlsContext* context = Tls().CreateClientContext({0, c.protocol}, &callbacks, "localhost", 9, &state);
        EXPECT_EQ(HandshakeFully(context, stream, state), TlsVerifyResult_Success) << c.option << " " << m_Peer.Output();
        EXPECT_EQ(Tls().GetProtocol(context, &state), TlsProtocol(c.protocol));
        Tls().FreeContext(context);
        m_Peer.Stop();
    }
}

TEST_F(OpensslServerTest, ClientPresentsTheCertificateItsCallbackChooses)
{
    const TlsTestFiles& files = GetTlsTestFiles();
    ScopedEnvironment store("SSL_CERT_FILE", files.Path("ca.pem").c_str());
    std::vector<std::string> arguments = ServerArguments("server.pem", "server.key", false);
    arguments.insert(arguments.end(), {"-Verify", "1", "-CAfile", files.Path("ca.pem"), "-verify_return_error"});
    SocketStream stream(StartServer(arguments));
    ASSERT_GE(stream.fd, 0);
    TlsTestIdentity client("client.pem", "client.key");
    TlsErrorState state = Fresh();
    const TlsContextCallbacks callbacks = stream.Callbacks();
    TlsContext* context = Tls().CreateClientContext({0, 2}, &callbacks, "localhost", 9, &state);
    struct Asked
    {
        TlsTestIdentity* identity;
        int calls = 0;
        std::string name;
    } asked{&client, 0, {}};
    Tls().SetCertificateCallback(
        context,
        [](void* userData, TlsContext*, const char* name, size_t nameLength, const uint8_t* const* caNames, size_t caCount,
           TlsCertificateListRef* chain, TlsKeyRef* key, TlsErrorState* callbackState) {
            Asked& a = *static_cast<Asked*>(userData);
            ++a.calls;
            a.name.assign(name, nameLength);
            EXPECT_EQ(caNames, nullptr);
            EXPECT_EQ(caCount, 0u);
            EXPECT_EQ(*chain, TlsInvalidHandle);
            EXPECT_EQ(*key, TlsInvalidHandle);
            *chain = Tls().GetCertificateListRef(a.identity->chain, callbackState);
            *key = Tls().GetKeyRef(a.identity->key, callbackState);
        },
        &asked, &state);
    EXPECT_EQ(HandshakeFully(context, stream, state), TlsVerifyResult_Success) << state.code << " " << m_Peer.Output();
    EXPECT_EQ(asked.calls, 1);
    EXPECT_EQ(asked.name, "localhost");
    ASSERT_TRUE(WriteFully(context, stream, "abc\n", state));
    EXPECT_EQ(ReadUntil(context, stream, "\n", state), "cba\n");
    Tls().FreeContext(context);
}

// The server contexts, with the openssl client connecting to a socket the test listens on.
class OpensslClientTest : public ::testing::Test
{
protected:
    // Starts the client against a fresh listener and accepts its connection.
    int Connect(const std::vector<std::string>& extra)
    {
        const TlsTestFiles& files = GetTlsTestFiles();
        int port = 0;
        const int listener = LoopbackPeer::ListenOnLoopback(false, &port);
        if (listener < 0)
            return -1;
        std::vector<std::string> arguments = {"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(port),
                                              "-CAfile", files.Path("ca.pem"), "-verify_return_error"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        int connection = -1;
        if (m_Peer.Start(arguments, files.folder, files.Path(std::string("s_client-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt")))
        {
            pollfd entry = {listener, POLLIN, 0};
            if (poll(&entry, 1, 20000) > 0)
                connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        }
        close(listener);
        return connection;
    }

    LoopbackPeer m_Peer;
};

struct ServerIdentities
{
    ServerIdentities() : server("server.pem", "server.key"), other("other.pem", "other.key") {}
    TlsTestIdentity server;
    TlsTestIdentity other;
    std::vector<std::string> names;
};

void ChooseByServerName(void* userData, TlsContext*, const char* name, size_t nameLength, const uint8_t* const*, size_t,
                        TlsCertificateListRef* chain, TlsKeyRef* key, TlsErrorState* state)
{
    ServerIdentities& identities = *static_cast<ServerIdentities*>(userData);
    identities.names.emplace_back(name, nameLength);
    TlsTestIdentity& chosen = identities.names.back() == "other.test" ? identities.other : identities.server;
    *chain = Tls().GetCertificateListRef(chosen.chain, state);
    *key = Tls().GetKeyRef(chosen.key, state);
}

TEST_F(OpensslClientTest, ServerAuthenticatesTheClientAndChoosesItsCertificateByName)
{
    const TlsTestFiles& files = GetTlsTestFiles();
    ScopedEnvironment store("SSL_CERT_FILE", files.Path("ca.pem").c_str());
    SocketStream stream(Connect({"-servername", "other.test", "-verify_hostname", "other.test", "-cert",
                                 files.Path("client.pem"), "-key", files.Path("client.key")}));
    ASSERT_GE(stream.fd, 0);
    ASSERT_TRUE(m_Peer.WriteInput("ping\n"));
    ServerIdentities identities;
    TlsErrorState state = Fresh();
    const TlsContextCallbacks callbacks = stream.Callbacks();
    TlsContext* context = Tls().CreateServerContext({0, 2}, &callbacks, Tls().GetCertificateListRef(identities.server.chain, &state),
                                                    Tls().GetKeyRef(identities.server.key, &state), &state);
    ASSERT_NE(context, nullptr);
    TlsCertificateList* clientCa = ParseListFile("ca.pem");
    Tls().RequireClientAuthentication(context, Tls().GetCertificateListRef(clientCa, &state), &state);
    Tls().SetCertificateCallback(context, &ChooseByServerName, &identities, &state);
    std::vector<std::string> trace;
    Tls().SetTraceCallback(context, [](void* userData, TlsContext*, const char* text, size_t length) {
        static_cast<std::vector<std::string>*>(userData)->emplace_back(text, length);
    }, &trace, &state);
    Tls().FreeCertificateList(clientCa);
    ASSERT_EQ(state.code, 0u);

    EXPECT_EQ(HandshakeFully(context, stream, state), TlsVerifyResult_Success) << state.code << " " << int64_t(state.reserved) << "\n" << m_Peer.Output();
    EXPECT_EQ(identities.names, std::vector<std::string>{"other.test"});
    EXPECT_FALSE(trace.empty());
    EXPECT_EQ(ReadUntil(context, stream, "\n", state), "ping\n");
    ASSERT_TRUE(WriteFully(context, stream, "pong\n", state));
    // The client's end of input makes it close with a close-notify.
    m_Peer.CloseInput();
    ReadUntil(context, stream, "\x01never", state);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_StreamClosed)) << int64_t(state.reserved);
    EXPECT_EQ(m_Peer.WaitForExit(20), 0);
    const std::string output = m_Peer.Output();
    EXPECT_NE(output.find("pong"), std::string::npos) << output;
    EXPECT_NE(output.find("CN = other.test"), std::string::npos) << output;
    EXPECT_NE(output.find("Verify return code: 0 (ok)"), std::string::npos) << output;
    Tls().FreeContext(context);
}

TEST_F(OpensslClientTest, ServerWithoutClientAuthenticationFinishesNotDone)
{
    SocketStream stream(Connect({"-verify_hostname", "localhost"}));
    ASSERT_GE(stream.fd, 0);
    TlsTestIdentity server("server.pem", "server.key");
    TlsErrorState state = Fresh();
    const TlsContextCallbacks callbacks = stream.Callbacks();
    TlsContext* context = Tls().CreateServerContext({2, 2}, &callbacks, Tls().GetCertificateListRef(server.chain, &state),
                                                    Tls().GetKeyRef(server.key, &state), &state);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(HandshakeFully(context, stream, state), TlsVerifyResult_NotDone) << state.code << "\n" << m_Peer.Output();
    EXPECT_EQ(Tls().GetProtocol(context, &state), TlsProtocol_TLS1_2);
    m_Peer.CloseInput();
    ReadUntil(context, stream, "\x01never", state);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_StreamClosed));
    Tls().FreeContext(context);
}
}
