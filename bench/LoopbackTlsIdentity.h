#pragma once
// A TLS identity for the benchmarks' loopback peers: an ECDSA P-256 key and a self-signed
// certificate for "localhost" (a CA, so that it can be its own trust store), made once with mbed
// TLS, and that certificate written to a temporary PEM file that a client's store can read. The
// file is removed with the object.
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

#include <string>

// A seeded CTR-DRBG over the system's entropy, for the benchmarks' own TLS peers and clients;
// freed with the object.
class LoopbackTlsRandom
{
public:
    LoopbackTlsRandom()
    {
        mbedtls_entropy_init(&m_Entropy);
        mbedtls_ctr_drbg_init(&m_Drbg);
        mbedtls_ctr_drbg_seed(&m_Drbg, mbedtls_entropy_func, &m_Entropy, nullptr, 0);
    }
    ~LoopbackTlsRandom()
    {
        mbedtls_ctr_drbg_free(&m_Drbg);
        mbedtls_entropy_free(&m_Entropy);
    }
    LoopbackTlsRandom(const LoopbackTlsRandom&) = delete;
    LoopbackTlsRandom& operator=(const LoopbackTlsRandom&) = delete;

    mbedtls_ctr_drbg_context& Generator() { return m_Drbg; }

private:
    mbedtls_entropy_context m_Entropy;
    mbedtls_ctr_drbg_context m_Drbg;
};

class LoopbackTlsIdentity
{
public:
    LoopbackTlsIdentity();
    ~LoopbackTlsIdentity();
    LoopbackTlsIdentity(const LoopbackTlsIdentity&) = delete;
    LoopbackTlsIdentity& operator=(const LoopbackTlsIdentity&) = delete;

    // A server configuration with this identity, one cipher suite (ECDHE-ECDSA with AES-128-GCM)
    // and TLS 1.2; config must have been initialised.
    void ConfigureServer(mbedtls_ssl_config& config);

    const mbedtls_x509_crt& Certificate() const { return m_Certificate; }
    // The certificate as a PEM file; empty when it could not be written.
    const std::string& StorePath() const { return m_StorePath; }
    static const int* CipherSuites();
    // mbed TLS's send and receive callbacks over a blocking socket (data: the descriptor).
    static int SocketSend(void* data, const unsigned char* buffer, size_t length);
    static int SocketReceive(void* data, unsigned char* buffer, size_t length);

private:
    LoopbackTlsRandom m_Random;
    mbedtls_pk_context m_Key;
    mbedtls_x509_crt m_Certificate;
    std::string m_StorePath;
};
