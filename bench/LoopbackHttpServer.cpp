#include "bench/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr size_t kChunkBytes = 16384;
}

LoopbackHttpServer::LoopbackHttpServer(bool tls)
    : m_Tls(tls)
{
    mbedtls_ssl_config_init(&m_Config);
    m_Identity.ConfigureServer(m_Config);
    m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(m_Listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(m_Listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(m_Listener, 64) != 0)
    {
        close(m_Listener);
        m_Listener = -1;
        return;
    }
    getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_Port = ntohs(address.sin_port);
    m_Thread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_Stopping = true;
    if (m_Listener >= 0)
    {
        shutdown(m_Listener, SHUT_RDWR);
        close(m_Listener);
    }
    if (m_Thread.joinable())
        m_Thread.join();
    mbedtls_ssl_config_free(&m_Config);
}

std::string LoopbackHttpServer::BaseUrl() const
{
    return std::string(m_Tls ? "https" : "http") + "://localhost:" + std::to_string(m_Port);
}

template<class Send, class Receive>
void LoopbackHttpServer::Answer(Send send, Receive receive)
{
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536)
    {
        const int got = receive(reinterpret_cast<unsigned char*>(buffer), sizeof(buffer));
        if (got <= 0)
            return;
        head.append(buffer, size_t(got));
    }
    size_t length = 0;
    bool found = false;
    const size_t space = head.find(' ');
    if (space != std::string::npos && head.compare(space + 1, 7, "/bytes/") == 0)
    {
        length = size_t(strtoull(head.c_str() + space + 8, nullptr, 10));
        found = true;
    }
    char answer[160];
    const int answerLength = snprintf(answer, sizeof(answer), "HTTP/1.1 %s\r\nContent-Length: %zu\r\nConnection: close\r\n\r\n",
                                      found ? "200 OK" : "404 Not Found", length);
    if (!send(reinterpret_cast<const unsigned char*>(answer), size_t(answerLength)))
        return;
    static const std::vector<unsigned char> s_Bytes(kChunkBytes, 0x5A);
    for (size_t sent = 0; sent < length;)
    {
        const size_t piece = length - sent < kChunkBytes ? length - sent : kChunkBytes;
        if (!send(s_Bytes.data(), piece))
            return;
        sent += piece;
    }
}

void LoopbackHttpServer::Serve()
{
    while (!m_Stopping)
    {
        int connection = accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return;
        const int on = 1;
        setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        if (!m_Tls)
        {
            Answer(
                [&](const unsigned char* data, size_t length) {
                    for (size_t done = 0; done < length;)
                    {
                        const ssize_t sent = send(connection, data + done, length - done, MSG_NOSIGNAL);
                        if (sent <= 0)
                            return false;
                        done += size_t(sent);
                    }
                    return true;
                },
                [&](unsigned char* data, size_t length) { return int(recv(connection, data, length, 0)); });
        }
        else
        {
            mbedtls_ssl_context ssl;
            mbedtls_ssl_init(&ssl);
            mbedtls_ssl_setup(&ssl, &m_Config);
            mbedtls_ssl_set_bio(&ssl, &connection, &LoopbackTlsIdentity::SocketSend, &LoopbackTlsIdentity::SocketReceive, nullptr);
            if (mbedtls_ssl_handshake(&ssl) == 0)
            {
                Answer(
                    [&](const unsigned char* data, size_t length) {
                        for (size_t done = 0; done < length;)
                        {
                            const int sent = mbedtls_ssl_write(&ssl, data + done, length - done);
                            if (sent <= 0)
                                return false;
                            done += size_t(sent);
                        }
                        return true;
                    },
                    [&](unsigned char* data, size_t length) { return mbedtls_ssl_read(&ssl, data, length); });
                mbedtls_ssl_close_notify(&ssl);
            }
            mbedtls_ssl_free(&ssl);
        }
        shutdown(connection, SHUT_WR);
        close(connection);
    }
}
