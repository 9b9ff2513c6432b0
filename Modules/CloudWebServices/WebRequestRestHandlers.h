#pragma once
#include <atomic>
#include <cstdint>
#include "Modules/ZelkoWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Modules/ZelkoWebRequest/Public/UploadHandler/UploadHandler.h"
#include "Runtime/Threading/Mutex.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
class RestDownloader;

// The body of a REST request: a private copy of the caller's bytes, read by the web request's
// threads one at a time.
class WebRequestUploadHandler : public UploadHandler
{
public:
    WebRequestUploadHandler(const uint8_t* data, uint64_t size);
    ~WebRequestUploadHandler() override;

    void Rewind() override { m_Position = 0; }
    uint64_t Read(void* destination, uint64_t elementSize, uint64_t count) override;
    const uint8_t* PeekData(uint64_t& available) override;
    void Advance(uint64_t count) override { m_Position += count; }
    uint64_t GetRemaining() const override { return m_Position < m_Length ? m_Length - m_Position : 0; }
    const uint8_t* GetData() const override { return m_Data; }
    uint64_t GetPosition() const override { return m_Position; }
    float GetProgress() const override { return m_Length == 0 ? 1.0f : float(m_Position) / float(m_Length); }

private:
    uint8_t* m_Data = nullptr;
    uint64_t m_Length = 0;
    uint64_t m_Position = 0;
};

// Forwards a REST response's data and its end to a RestDownloader, keeping no data itself. The
// notifications come from the web request's threads; Detach, from the client's owner, takes the
// handler's lock, so once it returns no notification is running in the downloader and none
// reaches it any more (the downloader may then be freed).
class WebRequestDownloadHandler : public DownloadHandler
{
public:
    explicit WebRequestDownloadHandler(RestDownloader* downloader) : m_Downloader(downloader) {}

    uint64_t ReceiveData(const uint8_t* bytes, uint64_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override;
    void OnAbort() override;
    const uint8_t* GetData() const override { return nullptr; }
    uint64_t GetCapacity() const override { return GetReceivedBytes(); }
    uint64_t GetDataLength() const override { return GetReceivedBytes(); }
    float GetProgress() const override;

    void Detach();
    bool IsDetached() const { return m_Aborted.load(std::memory_order_acquire); }

private:
    RestDownloader* m_Downloader;
    std::atomic<uint64_t> m_ExpectedLength{0};
    std::atomic<bool> m_Aborted{false};
    // Held while a notification runs in the downloader, and by Detach.
    Mutex m_NotifyLock;
};
}
}
