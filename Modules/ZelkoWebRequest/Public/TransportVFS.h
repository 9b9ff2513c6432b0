#pragma once
// The transport of local file URLs: one synchronous Send on the request's job worker reads the
// whole file through the engine's file layer into the download handler (GET only). Abort may
// come from any thread; it is seen at the next read.
#include <atomic>
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestTransport.h"

class TransportVFS : public ZelkoWebRequestTransport
{
public:
    static constexpr uint64_t kReadChunk = 32768;

    void Abort() override { m_Aborted.store(true, std::memory_order_release); }
    void Cleanup() override {}
    void Stop() override {}
    ZelkoWebRequestError GetError() const override { return m_Aborted.load(std::memory_order_acquire) ? kWebErrorAborted : kWebErrorOK; }
    // 17 once aborted, 36 for a method other than GET, status 404 and 10 for a file that cannot
    // be opened, 12 for a short or failed read, else status 200 and 0.
    ZelkoWebRequestError Send(const TransportRequest& request) override;
    ZelkoWebRequestError GetResult() const override { return kWebErrorOK; }
    int64_t GetResponseCode() const override { return int64_t(m_StatusCode); }
    bool IsSynchronous() const override { return true; }

private:
    std::atomic<bool> m_Aborted{false};
    uint64_t m_StatusCode = 0;
};
