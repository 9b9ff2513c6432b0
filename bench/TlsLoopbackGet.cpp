/*
 * Connects to the loopback server, performs a TLS handshake, sends one GET and collects the body
 * of the reply. A single success flag links the stages: a failure skips those that remain, and
 * every path meets at the same cleanup. The TLS objects are therefore initialised before anything
 * can fail, so they can be freed however far the call got.
 */
#include "bench/TlsLoopbackGet.h"
#include "bench/LoopbackHttpServer.h"
#include "bench/LoopbackTlsIdentity.h"

#include <arpa/inet.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <string>

namespace
{
int ConnectLoopback(int port)
{
    const int connection = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    // A failed socket() skips connect(), so only a descriptor that was really opened is closed
    // below.
    if (connection < 0 || connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        if (connection >= 0)
            close(connection);
        return -1;
    }
    const int on = 1;
    // Turns off Nagle's algorithm, so a small write does not wait for earlier data to be
    // acknowledged.
    setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return connection;
}
}

bool TlsLoopbackGet(LoopbackHttpServer& server, mbedtls_ctr_drbg_context& drbg, size_t bytes, std::vector<uint8_t>& body)
{
    body.clear();
    mbedtls_x509_crt store;
    mbedtls_x509_crt_init(&store);
    mbedtls_ssl_config config;
    mbedtls_ssl_config_init(&config);
    mbedtls_ssl_context ssl;
    mbedtls_ssl_init(&ssl);
    int connection = -1;
    bool ok = mbedtls_x509_crt_parse_file(&store, server.StorePath().c_str()) == 0 &&
        mbedtls_ssl_config_defaults(&config, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT) == 0;
    if (ok)
    {
        mbedtls_ssl_conf_rng(&config, mbedtls_ctr_drbg_random, &drbg);
        // TLS 1.2 is numbered 3.3 in the protocol; equal minimum and maximum leave nothing else to
        // negotiate.
        mbedtls_ssl_conf_min_version(&config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
        mbedtls_ssl_conf_max_version(&config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
        mbedtls_ssl_conf_ciphersuites(&config, LoopbackTlsIdentity::CipherSuites());
        mbedtls_ssl_conf_authmode(&config, MBEDTLS_SSL_VERIFY_REQUIRED);
        mbedtls_ssl_conf_ca_chain(&config, &store, nullptr);
        connection = ConnectLoopback(server.Port());
        ok = connection >= 0 && mbedtls_ssl_setup(&ssl, &config) == 0 && mbedtls_ssl_set_hostname(&ssl, "localhost") == 0;
    }
    if (ok)
    {
        // The callbacks receive the address of connection, so the variable must outlive the
        // session's last read or write.
        mbedtls_ssl_set_bio(&ssl, &connection, &LoopbackTlsIdentity::SocketSend, &LoopbackTlsIdentity::SocketReceive, nullptr);
        ok = mbedtls_ssl_handshake(&ssl) == 0 && mbedtls_ssl_get_verify_result(&ssl) == 0;
    }
    if (ok)
    {
        const std::string get = "GET /bytes/" + std::to_string(bytes) + " HTTP/1.1\r\nHost: localhost:" +
            std::to_string(server.Port()) + "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
        size_t sent = 0;
        while (ok && sent < get.size())
        {
            // A write may take only part of the request; the next one resumes at the offset
            // reached.
            const int written = mbedtls_ssl_write(&ssl, reinterpret_cast<const unsigned char*>(get.data()) + sent, get.size() - sent);
            ok = written > 0;
            sent += ok ? size_t(written) : 0;
        }
    }
    std::string header;
    bool inBody = false;
    unsigned char chunk[16384];
    while (ok)
    {
        const int got = mbedtls_ssl_read(&ssl, chunk, sizeof(chunk));
        if (got == 0 || got == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY)
            break;
        if (got < 0)
        {
            ok = false;
            break;
        }
        if (inBody)
        {
            body.insert(body.end(), chunk, chunk + got);
            continue;
        }
        header.append(reinterpret_cast<const char*>(chunk), size_t(got));
        // The blank line can be split across two reads, so the search covers the whole header
        // gathered so far.
        const size_t end = header.find("\r\n\r\n");
        if (end == std::string::npos)
            continue;
        ok = header.compare(0, 13, "HTTP/1.1 200 ") == 0;
        // The read that completes the header may already carry body bytes: with the blank line at
        // 120, they start at 124.
        body.insert(body.end(), header.begin() + std::ptrdiff_t(end + 4), header.end());
        inBody = true;
    }
    mbedtls_ssl_close_notify(&ssl);
    if (connection >= 0)
        close(connection);
    mbedtls_ssl_free(&ssl);
    mbedtls_ssl_config_free(&config);
    mbedtls_x509_crt_free(&store);
    // Without inBody, a reply that ended before its blank line would pass when bytes is 0.
    return ok && inBody && body.size() == bytes;
}
