/*
 * Turns a host into socket addresses and opens a TCP connection to a given address. ResolveWebHost
 * tries the host as a literal first, then hands it to the installed resolver, or else to the
 * loopback or system one as IsWebLoopbackOnly decides. ConnectWebSocket applies the loopback rule
 * again to the address itself, so it also holds for literals and for what an installed resolver
 * returns. The resolver and the loopback setting are atomics shared between threads, and clean-up
 * puts both back to their defaults.
 */
#include "Platform/Shell/WebConnectionSockets.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/BootConfigData.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/Utilities/TextFormatting.h"
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

namespace
{
// Three states rather than a bool, so that an explicit "off" can be told from "never set" and can
// override the boot option.
enum LoopbackSetting
{
    kLoopbackFromBootOption,
    kLoopbackOff,
    kLoopbackOn,
};

std::atomic<WebResolverFunction> s_Resolver{nullptr};
std::atomic<int> s_LoopbackSetting{kLoopbackFromBootOption};

void ResetWebSockets(void*)
{
    s_Resolver.store(nullptr);
    s_LoopbackSetting.store(kLoopbackFromBootOption);
}
InitCleanupRegistry::Node s_WebSocketsNode;
RegisterInitCleanup s_WebSocketsRegistration(s_WebSocketsNode, nullptr, &ResetWebSockets, 0);

// Copies the bytes, so the source may be freed afterwards. The length must not exceed
// sockaddr_storage; callers pass only IPv4 and IPv6 addresses.
WebSocketAddress MakeAddress(const sockaddr* address, socklen_t length)
{
    WebSocketAddress made = {};
    memcpy(&made.address, address, length);
    made.length = length;
    return made;
}

// A literal IPv4 or IPv6 address (brackets allowed around the latter).
bool ParseLiteral(const char* host, uint16_t port, WebSocketAddress& out)
{
    sockaddr_in v4 = {};
    if (inet_pton(AF_INET, host, &v4.sin_addr) == 1)
    {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        out = MakeAddress(reinterpret_cast<sockaddr*>(&v4), sizeof(v4));
        return true;
    }
    // Zero-filled, and only shorter texts are copied in, so the result is always terminated. A
    // host too long for it is not copied and so cannot pass as a literal.
    char unbracketed[INET6_ADDRSTRLEN + 2] = {};
    const size_t length = strlen(host);
    if (length >= 2 && host[0] == '[' && host[length - 1] == ']' && length - 2 < sizeof(unbracketed))
        memcpy(unbracketed, host + 1, length - 2);
    else if (length < sizeof(unbracketed))
        memcpy(unbracketed, host, length);
    sockaddr_in6 v6 = {};
    if (inet_pton(AF_INET6, unbracketed, &v6.sin6_addr) == 1)
    {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        out = MakeAddress(reinterpret_cast<sockaddr*>(&v6), sizeof(v6));
        return true;
    }
    return false;
}

bool ResolveWithSystem(const char* host, uint16_t port, dynamic_array<WebSocketAddress>& addresses)
{
    addrinfo hints = {};
    // Without a socket type, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = AF_UNSPEC;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0)
        return false;
    for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next)
    {
        if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6)
            continue;
        WebSocketAddress address = MakeAddress(entry->ai_addr, entry->ai_addrlen);
        // The look-up was made without a service, so the port is written into each address here,
        // in network byte order.
        if (entry->ai_family == AF_INET)
            reinterpret_cast<sockaddr_in&>(address.address).sin_port = htons(port);
        else
            reinterpret_cast<sockaddr_in6&>(address.address).sin6_port = htons(port);
        addresses.push_back(address);
    }
    freeaddrinfo(found);
    return !addresses.empty();
}
}

void SetWebResolver(WebResolverFunction resolver)
{
    s_Resolver.store(resolver);
}

bool ResolveLoopbackOnly(const char* host, uint16_t port, dynamic_array<WebSocketAddress>& addresses)
{
    if (StrICmp(host, "localhost") != 0)
        return false;
    WebSocketAddress address;
    ParseLiteral("127.0.0.1", port, address);
    addresses.push_back(address);
    ParseLiteral("::1", port, address);
    addresses.push_back(address);
    return true;
}

bool ResolveWebHost(const char* host, uint16_t port, dynamic_array<WebSocketAddress>& addresses)
{
    addresses.clear();
    if (host == nullptr || host[0] == '\0')
        return false;
    WebSocketAddress literal;
    // A literal is accepted even under loopback-only and whatever resolver is installed; an
    // address outside the loopback is then refused by ConnectWebSocket.
    if (ParseLiteral(host, port, literal))
    {
        addresses.push_back(literal);
        return true;
    }
    WebResolverFunction resolver = s_Resolver.load();
    if (resolver == nullptr)
        resolver = IsWebLoopbackOnly() ? &ResolveLoopbackOnly : &ResolveWithSystem;
    return resolver(host, port, addresses);
}

void SetWebLoopbackOnly(bool loopbackOnly)
{
    s_LoopbackSetting.store(loopbackOnly ? kLoopbackOn : kLoopbackOff);
}

// The boot option is read again on each call until SetWebLoopbackOnly has been used; a missing
// option counts as off.
bool IsWebLoopbackOnly()
{
    const int setting = s_LoopbackSetting.load();
    if (setting != kLoopbackFromBootOption)
        return setting == kLoopbackOn;
    const char* option = GetBootConfigData().GetValue("web-loopback-only");
    return option != nullptr && BootConfigData::ParseBool(option, false);
}

bool IsLoopbackAddress(const WebSocketAddress& address)
{
    if (address.address.ss_family == AF_INET)
    {
        const uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in&>(address.address).sin_addr.s_addr);
        return (ip >> 24) == 127;
    }
    if (address.address.ss_family == AF_INET6)
        return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6&>(address.address).sin6_addr);
    return false;
}

// The socket starts non-blocking so that poll, not connect, bounds the wait. The caller owns the
// returned descriptor; the failure paths after its creation close it.
int ConnectWebSocket(const WebSocketAddress& address, int timeoutMilliseconds, int32_t* error)
{
    *error = kWebErrorCannotConnectToHost;
    ZELKO_FAIL_IF(IsWebLoopbackOnly() && !IsLoopbackAddress(address), -1,
                  "A web connection outside the loopback was refused: the player runs loopback-only");
    const int family = address.address.ss_family;
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    int result = connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length);
    // A connect that succeeds at once skips the wait; an error other than EINPROGRESS falls
    // through to the close below.
    if (result != 0 && errno == EINPROGRESS)
    {
        pollfd entry = {fd, POLLOUT, 0};
        int ready;
        do
            ready = poll(&entry, 1, timeoutMilliseconds);
        while (ready < 0 && errno == EINTR);
        if (ready == 0)
        {
            close(fd);
            *error = kWebErrorTimedOut;
            return -1;
        }
        int socketError = 0;
        socklen_t length = sizeof(socketError);
        // A failed connect also makes the socket ready, so SO_ERROR has to be read: 0 means
        // connected, while ECONNREFUSED, for one, ends as -1.
        result = ready > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &length) == 0 && socketError == 0 ? 0 : -1;
    }
    if (result != 0)
    {
        close(fd);
        return -1;
    }
    // Clears only the non-blocking flag and keeps the others. WebTransportStream asks for
    // non-blocking behaviour call by call with MSG_DONTWAIT.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The TLS handshake writes its flight a message at a time: with Nagle's rule the later ones
    // would wait for the peer's delayed acknowledgement of the first, some 40 ms a connection.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    *error = 0;
    return fd;
}
