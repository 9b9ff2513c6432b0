/*
 * Feeds a request body to the transport and passes the response on to a downloader. The upload
 * side moves a read position through its own copy of the bytes, by Read or by PeekData followed by
 * Advance. The download side takes one lock for each notification and checks the detached flag
 * under it, so Detach waits out a call in progress and shuts out later ones.
 */
#include "Modules/CloudWebServices/WebRequestRestHandlers.h"
#include <cstring>
#include "Modules/CloudWebServices/RestDownloader.h"
#include "Runtime/Memory/MemoryManager.h"

namespace ZelkoEngine
{
namespace CloudWebService
{
namespace
{
// What the transport takes for a read that failed.
const uint64_t kFailedRead = 0xFFFFFFFFu;
}

WebRequestUploadHandler::WebRequestUploadHandler(const uint8_t* data, uint64_t size)
{
    if (data == nullptr || size == 0)
        return;
    m_Data = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemDefault, size, 16));
    memcpy(m_Data, data, size);
    m_Length = size;
}

WebRequestUploadHandler::~WebRequestUploadHandler()
{
    if (m_Data != nullptr)
        ZELKO_FREE(kMemDefault, m_Data);
}

uint64_t WebRequestUploadHandler::Read(void* destination, uint64_t elementSize, uint64_t count)
{
    // A handler without a body reports a failed read, while a body read to its end gives 0, the
    // normal end of data.
    if (m_Data == nullptr || m_Length == 0)
        return kFailedRead;
    if (m_Position >= m_Length)
        return 0;
    uint64_t size = elementSize * count;
    // The last read is cut to what is left: at position 90 of 100 bytes, a request for 4 x 8 = 32
    // bytes copies 10.
    if (size > m_Length - m_Position)
        size = m_Length - m_Position;
    memcpy(destination, m_Data + m_Position, size);
    m_Position += size;
    return size;
}

const uint8_t* WebRequestUploadHandler::PeekData(uint64_t& available)
{
    if (m_Data == nullptr || m_Position >= m_Length)
    {
        available = 0;
        return nullptr;
    }
    available = m_Length - m_Position;
    return m_Data + m_Position;
}

uint64_t WebRequestDownloadHandler::ReceiveData(const uint8_t* bytes, uint64_t length)
{
    MutexLock lock(m_NotifyLock);
    if (IsDetached())
        return 0;
    AddReceivedBytes(length);
    m_Downloader->Write(bytes, length);
    return length;
}

void WebRequestDownloadHandler::ReceiveContentLength(uint64_t length)
{
    MutexLock lock(m_NotifyLock);
    if (IsDetached())
        return;
    m_ExpectedLength.store(length, std::memory_order_relaxed);
    m_Downloader->SetContentLength(length);
}

void WebRequestDownloadHandler::CompleteContent()
{
    MutexLock lock(m_NotifyLock);
    if (IsDetached())
        return;
    SetComplete();
    m_Downloader->OnComplete();
}

void WebRequestDownloadHandler::OnAbort()
{
    MutexLock lock(m_NotifyLock);
    if (IsDetached())
        return;
    m_Downloader->OnAbort();
}

float WebRequestDownloadHandler::GetProgress() const
{
    // Complete gives 1; a known length gives the received share, so 50 of 200 bytes is 0.25; an
    // unknown length gives a fixed half.
    if (IsDone())
        return 1.0f;
    const uint64_t expected = m_ExpectedLength.load(std::memory_order_relaxed);
    if (expected != 0)
        return float(GetReceivedBytes()) / float(expected);
    return 0.5f;
}

void WebRequestDownloadHandler::Detach()
{
    MutexLock lock(m_NotifyLock);
    m_Aborted.store(true, std::memory_order_release);
}
}
}
