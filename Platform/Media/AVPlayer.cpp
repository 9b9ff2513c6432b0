/*
 * Keeps the player's rate and its one current item, passes rate changes and seeks on to that item,
 * and tells observers about changes of both. The rate belongs to the player, so a newly set item
 * takes it over. State is read and changed under m_Mutex, while calls into the item and posts to
 * observers come after the lock is released. The item calls back through ItemReachedEnd, which may
 * set the rate to 0.
 */
#include "Platform/Media/AVPlayer.h"
#include <cmath>
#include "Platform/Media/AVPlayerItem.h"
#include "Platform/Media/MediaPlayerClock.h"

namespace mediasw
{
std::shared_ptr<AVPlayer> AVPlayer::initWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item)
{
    // The shared pointer must exist before the item is set, because
    // replaceCurrentItemWithPlayerItem calls shared_from_this.
    std::shared_ptr<AVPlayer> player(new AVPlayer());
    if (item)
        player->replaceCurrentItemWithPlayerItem(item);
    return player;
}

AVPlayer::~AVPlayer()
{
    // Others may still hold the item, whose time would otherwise run on without a player.
    if (m_Item)
        m_Item->SetRate(0.0f);
}

std::shared_ptr<AVPlayerItem> AVPlayer::currentItem() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Item;
}

void AVPlayer::replaceCurrentItemWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item)
{
    std::shared_ptr<AVPlayerItem> previous;
    float rate = 0.0f;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Item == item)
            return;
        previous = m_Item;
        m_Item = item;
        rate = m_Rate;
    }
    if (previous)
    {
        previous->SetRate(0.0f);
        previous->AttachPlayer(nullptr);
    }
    if (item)
    {
        item->AttachPlayer(shared_from_this());
        item->SetRate(rate);
        // Registering comes last, after the item has been given its player and rate.
        MediaPlayerClock::Get().Register(item);
    }
    MediaChange change;
    change.name = "currentItem";
    change.newValue = item ? 1 : 0;
    change.newIsNull = !item;
    m_Observers.Post(weak_from_this(), change);
}

float AVPlayer::rate() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Rate;
}

void AVPlayer::setRate(float rate)
{
    if (!std::isfinite(rate))
        return;
    std::shared_ptr<AVPlayerItem> item;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // An unchanged rate posts nothing: calling play twice gives observers one change.
        if (m_Rate == rate)
            return;
        m_Rate = rate;
        item = m_Item;
    }
    if (item)
        item->SetRate(rate);
    MediaChange change;
    change.name = "rate";
    // The change carries a whole number, so a rate of 1.5 is posted as 1500.
    change.newValue = int64_t(std::llround(double(rate) * 1000.0));
    m_Observers.Post(weak_from_this(), change);
}

AVPlayerActionAtItemEnd AVPlayer::actionAtItemEnd() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ActionAtItemEnd;
}

void AVPlayer::setActionAtItemEnd(AVPlayerActionAtItemEnd action)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ActionAtItemEnd = action;
}

void AVPlayer::seekToTime(const CMTime& time, const CMTime& toleranceBefore, const CMTime& toleranceAfter, std::function<void(bool)> completion)
{
    // The layer lands exactly on the target, which lies within every tolerance.
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_LastToleranceBefore = toleranceBefore;
        m_LastToleranceAfter = toleranceAfter;
    }
    const std::shared_ptr<AVPlayerItem> item = currentItem();
    if (item)
        item->SeekTo(time, std::move(completion));
}

void AVPlayer::addObserver(const std::string& keyPath, uint32_t options, void* context, MediaObservers::Callback callback)
{
    const uint64_t id = m_Observers.Add(keyPath, context, std::move(callback));
    if ((options & NSKeyValueObservingOptionInitial) == 0)
        return;
    MediaChange change;
    change.name = keyPath;
    if (keyPath == "currentItem")
    {
        const bool held = currentItem() != nullptr;
        change.newValue = held ? 1 : 0;
        change.newIsNull = !held;
    }
    else if (keyPath == "rate")
        change.newValue = int64_t(std::llround(double(rate()) * 1000.0));
    // Addressed by id to the observer just added, as nothing has changed for the others.
    m_Observers.DeliverNow(id, change);
}

void AVPlayer::removeObserver(const std::string& keyPath, void* context)
{
    m_Observers.Remove(keyPath, context);
}

void AVPlayer::LastSeekTolerances(CMTime* before, CMTime* after) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    *before = m_LastToleranceBefore;
    *after = m_LastToleranceAfter;
}

void AVPlayer::ItemReachedEnd(const AVPlayerItem& item)
{
    bool pause = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // An item replaced in the meantime is no longer the current one and must not stop its
        // successor.
        pause = m_Item.get() == &item && m_ActionAtItemEnd == AVPlayerActionAtItemEndPause;
    }
    // setRate locks m_Mutex itself, and a std::mutex cannot be locked twice by one thread, so the
    // decision is carried out of the block.
    if (pause)
        setRate(0.0f);
}
}
