#pragma once
// A request's judge of the server's certificate chain, where one is set. Reference counted
// (atomic; the last Release destroys it). The engine makes none: a managed implementation (or a
// test's) derives from it. ValidateCertificate runs on the shell's delivery thread during the
// handshake and answers non-zero to accept the chain.
#include <atomic>
#include <cstdint>

class CertificateHandler
{
public:
    CertificateHandler() = default;
    CertificateHandler(const CertificateHandler&) = delete;
    CertificateHandler& operator=(const CertificateHandler&) = delete;
    virtual ~CertificateHandler() = default;

    // chain: the TLS layer's certificate-list reference, the leaf first, valid for the call.
    virtual int32_t ValidateCertificate(uint64_t chain) = 0;

    void Retain() { m_ReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the handler (made with ZELKO_NEW under the WebRequest label) when the last
    // reference goes.
    void Release();
    int32_t GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_ReferenceCount{1};
};
