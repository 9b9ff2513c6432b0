#include "Platform/Media/AVAssetResourceLoader.h"
#include "Platform/Media/AVAssetResourceLoadingRequest.h"
#include "Platform/Media/MediaDispatchQueue.h"

namespace mediasw
{
AVAssetResourceLoaderDelegate::~AVAssetResourceLoaderDelegate() = default;

void AVAssetResourceLoaderDelegate::didCancelLoadingRequest(AVAssetResourceLoader&, const std::shared_ptr<AVAssetResourceLoadingRequest>&)
{
}

void AVAssetResourceLoader::setDelegate(AVAssetResourceLoaderDelegate* delegate, MediaDispatchQueue* queue)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Delegate = delegate;
    m_Queue = delegate != nullptr ? queue : nullptr;
}

bool AVAssetResourceLoader::HasDelegate() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Delegate != nullptr && m_Queue != nullptr;
}

void AVAssetResourceLoader::Ask(const std::shared_ptr<AVAssetResourceLoadingRequest>& request)
{
    MediaDispatchQueue* queue = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        queue = m_Queue;
    }
    if (queue == nullptr)
    {
        request->finishLoadingWithError(NSError::Make(AVFoundationErrorDomain, AVErrorContentIsUnavailable, "No resource loader delegate."));
        return;
    }
    const std::weak_ptr<AVAssetResourceLoader> self = weak_from_this();
    queue->Async([self, request]() {
        const std::shared_ptr<AVAssetResourceLoader> held = self.lock();
        bool answered = false;
        if (held && !request->isCancelled())
        {
            AVAssetResourceLoader& loader = *held;
            std::lock_guard<std::mutex> lock(loader.m_Mutex);
            if (loader.m_Delegate != nullptr)
                answered = loader.m_Delegate->shouldWaitForLoadingOfRequestedResource(loader, request);
        }
        if (!answered)
            request->finishLoadingWithError(NSError::Make(AVFoundationErrorDomain, AVErrorContentIsUnavailable, "The resource loader refused the request."));
    });
}

void AVAssetResourceLoader::Cancel(const std::shared_ptr<AVAssetResourceLoadingRequest>& request)
{
    request->Cancel();
}
}
