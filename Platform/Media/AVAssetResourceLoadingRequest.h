#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "Platform/Media/NSData.h"
#include "Platform/Media/NSError.h"
#include "Platform/Media/NSURL.h"

namespace mediasw
{
// What the layer asks of a clip it cannot open itself: with a content-information part, the
// clip's type, length and whether ranges may be read; with a data part, the bytes of a range,
// answered in pieces with respondWithData. The answerer finishes the request (or fails it); the
// asker may cancel it, which the answerer sees through isCancelled. Any thread: the asker waits on
// the request while another thread answers.
class AVAssetResourceLoadingRequest
{
public:
    struct ContentInformation
    {
        std::string contentType;
        int64_t contentLength = -1;
        bool byteRangeAccessSupported = false;
    };

    // A request for the URL's bytes [offset, offset + length) (no data part for a length below 0),
    // with a content-information part when asked.
    static std::shared_ptr<AVAssetResourceLoadingRequest> Make(const std::shared_ptr<NSURL>& url, bool wantsContentInformation, int64_t offset, int64_t length);

    const std::shared_ptr<NSURL>& URL() const { return m_URL; }

    // The content-information part: null when not asked.
    bool hasContentInformationRequest() const { return m_WantsContentInformation; }
    void setContentType(const std::string& type);
    void setContentLength(int64_t length);
    void setByteRangeAccessSupported(bool supported);

    // The data part.
    bool hasDataRequest() const { return m_Length >= 0; }
    int64_t requestedOffset() const { return m_Offset; }
    int64_t requestedLength() const { return m_Length; }
    void respondWithData(const std::shared_ptr<NSData>& data);

    void finishLoading();
    void finishLoadingWithError(const std::shared_ptr<NSError>& error);
    bool isCancelled() const;
    void Cancel();

    // The asker's side: waits until the request is finished, failed or cancelled; false unless it
    // finished. What was answered: the pieces of data in order and the content information.
    bool WaitUntilFinished();
    std::vector<std::shared_ptr<NSData>> TakeAnswers();
    ContentInformation GetContentInformation() const;
    size_t AnsweredBytes() const;

private:
    AVAssetResourceLoadingRequest(const std::shared_ptr<NSURL>& url, bool wantsContentInformation, int64_t offset, int64_t length);

    const std::shared_ptr<NSURL> m_URL;
    const bool m_WantsContentInformation;
    const int64_t m_Offset;
    const int64_t m_Length;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Done;
    ContentInformation m_Information;
    std::vector<std::shared_ptr<NSData>> m_Answers;
    size_t m_AnsweredBytes = 0;
    bool m_Finished = false;
    bool m_Failed = false;
    bool m_Cancelled = false;
};
}
