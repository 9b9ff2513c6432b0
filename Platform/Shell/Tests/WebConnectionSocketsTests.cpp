/*
 * Checks the path from a host name to a connected socket: ResolveWebHost fills a list of
 * addresses, and ConnectWebSocket takes one of them and returns a descriptor, or -1 with an error
 * code. The resolver and the loopback-only switch are shared by the tests, so the fixture sets
 * both again after each one. Connections that should succeed go to listeners the test opens on the
 * loopback.
 */
#include "Platform/Shell/WebConnectionSockets.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/LoopbackPeer.h"
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

namespace
{
// The program runs with the test resolver and loopback-only; a test that changes them puts them back.
class WebConnectionSocketsTest : public ::testing::Test
{
protected:
    // GoogleTest runs this even after a failed ASSERT, so a test that stops early can't leave its
    // settings to the next.
    void TearDown() override
    {
        SetWebResolver(&ResolveLoopbackOnly);
        SetWebLoopbackOnly(true);
    }
};

TEST_F(WebConnectionSocketsTest, LiteralsNeedNoQueryAndTheTestResolverKnowsOnlyLocalhost)
{
    dynamic_array<WebSocketAddress> addresses;
    ASSERT_TRUE(ResolveWebHost("127.0.0.1", 80, addresses));
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_TRUE(IsLoopbackAddress(addresses[0]));
    // The port is stored in network byte order, hence ntohs before comparing with 80.
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in&>(addresses[0].address).sin_port), 80);
    ASSERT_TRUE(ResolveWebHost("[::1]", 443, addresses));
    EXPECT_EQ(addresses[0].address.ss_family, AF_INET6);
    EXPECT_TRUE(IsLoopbackAddress(addresses[0]));
    ASSERT_TRUE(ResolveWebHost("LocalHost", 8080, addresses));
    EXPECT_EQ(addresses.size(), 2u);
    EXPECT_FALSE(ResolveWebHost("unknown.test", 80, addresses));
    // The list held two localhost addresses before this call, so a failed lookup must clear old
    // results.
    EXPECT_TRUE(addresses.empty());
    EXPECT_FALSE(ResolveWebHost("", 80, addresses));
    ASSERT_TRUE(ResolveWebHost("10.1.2.3", 80, addresses));
    EXPECT_FALSE(IsLoopbackAddress(addresses[0]));
    ASSERT_TRUE(ResolveWebHost("127.200.0.1", 80, addresses));
    EXPECT_TRUE(IsLoopbackAddress(addresses[0]));
}

TEST_F(WebConnectionSocketsTest, ConnectRefusesOutsideTheLoopbackBeforeSendingAnything)
{
    SetWebLoopbackOnly(true);
    dynamic_array<WebSocketAddress> addresses;
    ASSERT_TRUE(ResolveWebHost("192.0.2.1", 80, addresses));
    LogCapture log;
    int32_t error = 0;
    EXPECT_EQ(ConnectWebSocket(addresses[0], 1000, &error), -1);
    EXPECT_EQ(error, kWebErrorCannotConnectToHost);
    EXPECT_NE(log.Text().find("outside the loopback was refused"), std::string::npos);
}

TEST_F(WebConnectionSocketsTest, ConnectsToAListenerAndReportsARefusedPort)
{
    for (const bool ipv6 : {false, true})
    {
        int port = 0;
        const int listener = LoopbackPeer::ListenOnLoopback(ipv6, &port);
        ASSERT_GE(listener, 0);
        dynamic_array<WebSocketAddress> addresses;
        ASSERT_TRUE(ResolveWebHost(ipv6 ? "::1" : "127.0.0.1", uint16_t(port), addresses));
        // Starts nonzero so that the check for 0 proves a successful connect writes it.
        int32_t error = 1;
        const int connection = ConnectWebSocket(addresses[0], 5000, &error);
        EXPECT_GE(connection, 0);
        EXPECT_EQ(error, 0);
        if (connection >= 0)
        {
            // Small writes (a handshake message, a request head) go out at once rather than
            // behind the peer's delayed acknowledgement.
            int noDelay = 0;
            socklen_t length = sizeof(noDelay);
            EXPECT_EQ(getsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
            EXPECT_NE(noDelay, 0);
            close(connection);
        }
        // A port the test bound and closed refuses.
        close(listener);
        // The listener has to be closed first: while it listens, the kernel completes connections
        // without an accept.
        EXPECT_EQ(ConnectWebSocket(addresses[0], 5000, &error), -1);
        EXPECT_EQ(error, kWebErrorCannotConnectToHost);
    }
}
}
