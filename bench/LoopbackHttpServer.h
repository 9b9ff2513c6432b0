#pragma once
// The benchmarks' HTTP/1.1 peer on 127.0.0.1: a thread that serves one connection at a time,
// plain or wrapped in TLS (mbed TLS with the benchmarks' identity), so that neither side of a
// comparison is measured against a slow server. Every request for "/bytes/<n>" is answered with
// "200 OK", a Content-Length of n and n fixed bytes, anything else with an empty 404; the
// connection closes after the answer.
#include "bench/LoopbackTlsIdentity.h"

#include <atomic>
#include <string>
#include <thread>

class LoopbackHttpServer
{
public:
    explicit LoopbackHttpServer(bool tls);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return m_Port; }
    // "http://localhost:<port>" or "https://...": the certificate is made for that name.
    std::string BaseUrl() const;
    // The PEM file of the certificate, for the client's trust store.
    const std::string& StorePath() const { return m_Identity.StorePath(); }

private:
    void Serve();
    template<class Send, class Receive> void Answer(Send send, Receive receive);

    bool m_Tls;
    LoopbackTlsIdentity m_Identity;
    mbedtls_ssl_config m_Config;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stopping{false};
    std::thread m_Thread;
};
