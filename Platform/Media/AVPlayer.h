#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include "Platform/Media/CMTime.h"
#include "Platform/Media/MediaObservers.h"

namespace mediasw
{
class AVPlayerItem;

enum AVPlayerActionAtItemEnd
{
    AVPlayerActionAtItemEndAdvance = 0,
    AVPlayerActionAtItemEndPause = 1,
    AVPlayerActionAtItemEndNone = 2,
};

// Plays one item at a rate: "currentItem" and "rate" are observed (new values: the item's
// presence, the rate times 1000); at the item's end it pauses (the default) or keeps its rate
// (none). Seeks go to the current item and complete on the layer's notification queue, with
// false for a seek that a later one interrupted. Any thread: the state is under its lock.
class AVPlayer : public std::enable_shared_from_this<AVPlayer>
{
public:
    static std::shared_ptr<AVPlayer> initWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item);
    ~AVPlayer();

    std::shared_ptr<AVPlayerItem> currentItem() const;
    void replaceCurrentItemWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item);
    float rate() const;
    void setRate(float rate);
    void play() { setRate(1.0f); }
    void pause() { setRate(0.0f); }
    AVPlayerActionAtItemEnd actionAtItemEnd() const;
    void setActionAtItemEnd(AVPlayerActionAtItemEnd action);
    void seekToTime(const CMTime& time, const CMTime& toleranceBefore, const CMTime& toleranceAfter, std::function<void(bool)> completion);

    void addObserver(const std::string& keyPath, uint32_t options, void* context, MediaObservers::Callback callback);
    void removeObserver(const std::string& keyPath, void* context);

    // The tolerances of the last seek asked for (the layer lands exactly on every target, so they
    // change nothing; kept for the asker's checks).
    void LastSeekTolerances(CMTime* before, CMTime* after) const;

    // The current item reached its end (the clock thread).
    void ItemReachedEnd(const AVPlayerItem& item);

private:
    AVPlayer() = default;

    MediaObservers m_Observers;
    mutable std::mutex m_Mutex;
    std::shared_ptr<AVPlayerItem> m_Item;
    float m_Rate = 0.0f;
    AVPlayerActionAtItemEnd m_ActionAtItemEnd = AVPlayerActionAtItemEndPause;
    CMTime m_LastToleranceBefore = kCMTimeInvalid;
    CMTime m_LastToleranceAfter = kCMTimeInvalid;
};
}
