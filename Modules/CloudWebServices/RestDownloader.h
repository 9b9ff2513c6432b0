#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/Utilities/CoreString.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
class RestDownloader;

// Told once per transfer, on the web request's thread, that a downloader's transfer ended.
class IRestDownloaderListener
{
public:
    virtual void OnRequestDone(RestDownloader& downloader) = 0;
    virtual ~IRestDownloaderListener() {}
};

// Where a REST response body goes. This one keeps nothing: the caller needs only the status.
// Write, SetContentLength, OnComplete and OnAbort come from the web request's threads, one at a
// time; done and aborted are set there and polled by the owning thread (atomics).
class RestDownloader
{
public:
    RestDownloader() = default;
    RestDownloader(const RestDownloader&) = delete;
    RestDownloader& operator=(const RestDownloader&) = delete;
    virtual ~RestDownloader() {}

    virtual uint64_t Write(const uint8_t* data, uint64_t size)
    {
        (void)data;
        return size;
    }
    virtual void SetContentLength(uint64_t length) { (void)length; }
    virtual void OnComplete() { Finish(false); }
    virtual void OnAbort() { Finish(true); }
    virtual bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    virtual bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire); }
    virtual void ResetState()
    {
        m_Done.store(false, std::memory_order_release);
        m_Aborted.store(false, std::memory_order_release);
    }

    void SetListener(IRestDownloaderListener* listener) { m_Listener = listener; }

protected:
    void Finish(bool aborted);

private:
    std::atomic<bool> m_Done{false};
    std::atomic<bool> m_Aborted{false};
    IRestDownloaderListener* m_Listener = nullptr;
};

// A downloader that stores the body in a file. The body is written to a file beside the target
// and renamed over it only when the transfer completed with a status below 400 (the web request
// aborts on 400 and above): an error page or a cut connection never replaces what was stored.
// The owner sets the file before the transfer and reads the outcome after it; the writes and the
// completion come from the web request's threads one at a time.
class RestFileDownloader : public RestDownloader
{
public:
    RestFileDownloader() = default;
    ~RestFileDownloader() override;

    uint64_t Write(const uint8_t* data, uint64_t size) override;
    void SetContentLength(uint64_t length) override { m_ExpectedLength = length; }
    void OnComplete() override;
    void OnAbort() override;
    // Makes the parent folders and the target file (empty when missing); false when either fails.
    virtual bool SetFile(const core::string& path);

    const core::string& GetPath() const { return m_Path; }
    uint64_t GetWrittenBytes() const { return m_Written; }
    uint64_t GetExpectedLength() const { return m_ExpectedLength; }

private:
    // Closes the file being written; with keep, renames it over the target, else removes it.
    void FinishFile(bool keep);

    bool m_Prepared = false;
    bool m_Open = false;
    bool m_OpenFailed = false;
    core::string m_Path;
    FileAccessor m_Accessor;
    uint64_t m_ExpectedLength = 0;
    uint64_t m_Written = 0;
};
}
}
