#include "Platform/Media/AVAssetResourceLoadingRequest.h"

namespace mediasw
{
std::shared_ptr<AVAssetResourceLoadingRequest> AVAssetResourceLoadingRequest::Make(const std::shared_ptr<NSURL>& url, bool wantsContentInformation, int64_t offset,
                                                                                   int64_t length)
{
    return std::shared_ptr<AVAssetResourceLoadingRequest>(new AVAssetResourceLoadingRequest(url, wantsContentInformation, offset, length));
}

AVAssetResourceLoadingRequest::AVAssetResourceLoadingRequest(const std::shared_ptr<NSURL>& url, bool wantsContentInformation, int64_t offset, int64_t length)
    : m_URL(url), m_WantsContentInformation(wantsContentInformation), m_Offset(offset), m_Length(length)
{
}

void AVAssetResourceLoadingRequest::setContentType(const std::string& type)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Information.contentType = type;
}

void AVAssetResourceLoadingRequest::setContentLength(int64_t length)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Information.contentLength = length;
}

void AVAssetResourceLoadingRequest::setByteRangeAccessSupported(bool supported)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Information.byteRangeAccessSupported = supported;
}

void AVAssetResourceLoadingRequest::respondWithData(const std::shared_ptr<NSData>& data)
{
    if (!data)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Finished || m_Failed || m_Cancelled)
        return;
    m_AnsweredBytes += data->length();
    m_Answers.push_back(data);
}

void AVAssetResourceLoadingRequest::finishLoading()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Finished = true;
    }
    m_Done.notify_all();
}

void AVAssetResourceLoadingRequest::finishLoadingWithError(const std::shared_ptr<NSError>& error)
{
    static_cast<void>(error);
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Failed = true;
    }
    m_Done.notify_all();
}

bool AVAssetResourceLoadingRequest::isCancelled() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Cancelled;
}

void AVAssetResourceLoadingRequest::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Cancelled = true;
    }
    m_Done.notify_all();
}

bool AVAssetResourceLoadingRequest::WaitUntilFinished()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Done.wait(lock, [this] { return m_Finished || m_Failed || m_Cancelled; });
    return m_Finished && !m_Cancelled;
}

std::vector<std::shared_ptr<NSData>> AVAssetResourceLoadingRequest::TakeAnswers()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::shared_ptr<NSData>> answers;
    answers.swap(m_Answers);
    return answers;
}

AVAssetResourceLoadingRequest::ContentInformation AVAssetResourceLoadingRequest::GetContentInformation() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Information;
}

size_t AVAssetResourceLoadingRequest::AnsweredBytes() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_AnsweredBytes;
}
}
