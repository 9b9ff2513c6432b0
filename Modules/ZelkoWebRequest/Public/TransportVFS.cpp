/*
 * Answers a GET for a file URL by reading the file in chunks on the calling thread and feeding
 * them to the download handler. The outcome shows both in the status code, 200 or 404, and in the
 * returned error.
 */
#include "Modules/ZelkoWebRequest/Public/TransportVFS.h"
#include "Modules/ZelkoWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/DynamicArray.h"

ZelkoWebRequestError TransportVFS::Send(const TransportRequest& request)
{
    if (m_Aborted.load(std::memory_order_acquire))
        return kWebErrorAborted;
    if (request.method != kWebRequestMethodGet)
        return kWebErrorInvalidMethod;
    const core::string path = FileURLToPath(request.url.c_str());
    FileAccessor file;
    if (!file.OpenPath(path.c_str(), kFileAccessRead))
    {
        m_StatusCode = 404;
        return kWebErrorGenericHttpError;
    }
    m_StatusCode = 200;
    uint64_t remaining = file.Size();
    DownloadHandler* download = request.downloadHandler;
    // The length is announced before the first bytes so the handler can reserve room; without a
    // handler the file is still read through.
    if (download != nullptr)
        download->ReceiveContentLength(remaining);
    dynamic_array<uint8_t> buffer(kMemWebRequest);
    buffer.resize_uninitialized(size_t(kReadChunk));
    while (remaining > 0)
    {
        uint64_t read = 0;
        // No read asks for more than kReadChunk, the size of the buffer.
        if (!file.Read(remaining < kReadChunk ? remaining : kReadChunk, buffer.data(), &read))
            break;
        if (m_Aborted.load(std::memory_order_acquire))
        {
            file.Close();
            return kWebErrorAborted;
        }
        // A handler that takes less than it is given stops the transfer at the next read.
        if (download != nullptr && download->ReceiveData(buffer.data(), read) < read)
            m_Aborted.store(true, std::memory_order_release);
        if (read == 0)
            break;
        remaining -= read;
    }
    file.Close();
    // A failed or empty read leaves the loop with bytes remaining, which becomes the read error;
    // an empty file succeeds without reading.
    return remaining == 0 ? kWebErrorOK : kWebErrorReadError;
}
