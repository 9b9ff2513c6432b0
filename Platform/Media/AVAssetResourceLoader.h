#pragma once
#include <memory>
#include <mutex>

namespace mediasw
{
class AVAssetResourceLoader;
class AVAssetResourceLoadingRequest;
class MediaDispatchQueue;

// Answers the loading requests of an asset whose URL the layer cannot open itself.
class AVAssetResourceLoaderDelegate
{
public:
    virtual ~AVAssetResourceLoaderDelegate();
    // True when the delegate answered the request or will (and finishes it); false fails it.
    virtual bool shouldWaitForLoadingOfRequestedResource(AVAssetResourceLoader& loader, const std::shared_ptr<AVAssetResourceLoadingRequest>& request) = 0;
    virtual void didCancelLoadingRequest(AVAssetResourceLoader& loader, const std::shared_ptr<AVAssetResourceLoadingRequest>& request);
};

// An asset's link to the delegate that serves its bytes (made by the asset, held by shared pointer): requests go to the delegate on the queue
// it was set with. Clearing the delegate waits for a call to it that is running, so the delegate
// may go away afterwards; a request that finds no delegate fails. Any thread.
class AVAssetResourceLoader : public std::enable_shared_from_this<AVAssetResourceLoader>
{
public:
    AVAssetResourceLoader() = default;
    AVAssetResourceLoader(const AVAssetResourceLoader&) = delete;
    AVAssetResourceLoader& operator=(const AVAssetResourceLoader&) = delete;

    // Null clears it (and the queue).
    void setDelegate(AVAssetResourceLoaderDelegate* delegate, MediaDispatchQueue* queue);
    bool HasDelegate() const;

    // The asker's side: hands the request to the delegate on its queue; a request that no
    // delegate takes is failed there.
    void Ask(const std::shared_ptr<AVAssetResourceLoadingRequest>& request);
    // Marks the request cancelled and wakes its asker; the delegate sees it through isCancelled (a
    // running answer notices by itself, so the delegate is not called: it may be blocked reading).
    void Cancel(const std::shared_ptr<AVAssetResourceLoadingRequest>& request);

private:
    // Held across every call to the delegate.
    mutable std::mutex m_Mutex;
    AVAssetResourceLoaderDelegate* m_Delegate = nullptr;
    MediaDispatchQueue* m_Queue = nullptr;
};
}
