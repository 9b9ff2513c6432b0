#pragma once
// Names and sockets of the web connections: one resolver function turns a host into addresses
// (the system's by default; tests install their own, so that no name query leaves the machine),
// and one connect opens a TCP socket within a time-out. Under loopback-only (the boot option
// "web-loopback-only=1", or a test's call) names resolve only to the loopback, and connect refuses
// every address outside 127.0.0.0/8 and ::1 before any packet is sent.
// The resolver and the flag are set on the main thread before connections start; resolve and
// connect may run on any thread.
#include <cstdint>
#include <sys/socket.h>
#include "Runtime/Utilities/DynamicArray.h"

struct WebSocketAddress
{
    sockaddr_storage address;
    socklen_t length;
};

// Fills addresses for host and port; false when the name is unknown.
typedef bool (*WebResolverFunction)(const char* host, uint16_t port, dynamic_array<WebSocketAddress>& addresses);

// Null puts the system resolver back.
void SetWebResolver(WebResolverFunction resolver);
// Literal addresses ("127.0.0.1", "::1", "[::1]") are taken as they are, without a query.
bool ResolveWebHost(const char* host, uint16_t port, dynamic_array<WebSocketAddress>& addresses);
// The test resolver: "localhost" is 127.0.0.1 and ::1, every other name is unknown.
bool ResolveLoopbackOnly(const char* host, uint16_t port, dynamic_array<WebSocketAddress>& addresses);

void SetWebLoopbackOnly(bool loopbackOnly);
// The call's setting, else the boot option's.
bool IsWebLoopbackOnly();
bool IsLoopbackAddress(const WebSocketAddress& address);

// The URL-loading errors a connect ends with.
constexpr int32_t kWebErrorTimedOut = -1001;
constexpr int32_t kWebErrorCannotFindHost = -1003;
constexpr int32_t kWebErrorCannotConnectToHost = -1004;

// A connected socket (blocking mode, close-on-exec), or -1 with the URL-loading error in error:
// -1001 when the time-out passed, -1004 when the peer refused or the address is not allowed.
int ConnectWebSocket(const WebSocketAddress& address, int timeoutMilliseconds, int32_t* error);
