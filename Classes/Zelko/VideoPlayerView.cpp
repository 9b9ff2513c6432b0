/*
 * Turns the current picture of a shared player into a texture each time it is asked.
 * CurrentPictureTexture follows the player's current item, attaches a video output to it and swaps
 * the texture when the output has a newer picture. ReleasePicture undoes this whenever the item or
 * the player changes, while the texture cache lasts as long as the view.
 */
#include "Classes/Zelko/VideoPlayerView.h"
#include "Classes/Zelko/CVTextureCache.h"
#include "Classes/Zelko/VideoPlayer.h"
#include "Platform/Media/AVPlayer.h"
#include "Platform/Media/AVPlayerItem.h"
#include "Platform/Media/AVPlayerItemVideoOutput.h"

using namespace mediasw;

// Dropping the player releases the texture first; the cache it came from has to outlive it.
VideoPlayerView::~VideoPlayerView()
{
    setPlayer(nullptr);
    ReleaseCVTextureCache(m_Cache);
}

void VideoPlayerView::ReleasePicture()
{
    ReleaseCVTextureCacheTexture(m_Texture);
    m_Texture = nullptr;
    m_Size = CGSize();
    // The item may live on in its player, so the output is detached rather than left attached to
    // it.
    if (m_Item && m_Output)
        m_Item->removeOutput(m_Output);
    m_Item.reset();
    m_Output.reset();
}

void VideoPlayerView::setPlayer(const std::shared_ptr<AVPlayer>& player)
{
    if (player == m_Player)
        return;
    ReleasePicture();
    m_Player = player;
}

uintptr_t VideoPlayerView::CurrentPictureTexture(CGSize* size)
{
    const std::shared_ptr<AVPlayerItem> item = m_Player ? m_Player->currentItem() : nullptr;
    // The player can be given another item without setPlayer being called, so this is checked on
    // each call.
    if (item != m_Item)
    {
        ReleasePicture();
        m_Item = item;
        if (m_Item)
        {
            m_Output = AVPlayerItemVideoOutput::initWithPixelBufferAttributes({{kCVPixelBufferPixelFormatTypeKey, int64_t(kCVPixelFormatType_32BGRA)}});
            m_Item->addOutput(m_Output);
        }
    }
    if (m_Output)
    {
        const CMTime now = m_Item->currentTime();
        // With no newer picture the previous texture and size stay in use.
        if (m_Output->hasNewPixelBufferForItemTime(now))
        {
            CMTime shown = kCMTimeInvalid;
            if (const CVPixelBufferRef picture = m_Output->copyPixelBufferForItemTime(now, &shown))
            {
                // A cache is asked for once: without the API's device there is none to make.
                if (!m_CacheAsked)
                    m_Cache = CreateCVTextureCache();
                m_CacheAsked = true;
                ReleaseCVTextureCacheTexture(m_Texture);
                // Without a cache the size is still recorded, so a caller can get a real size
                // along with texture 0.
                m_Texture = m_Cache != nullptr ? CreateTextureFromCVTextureCache(m_Cache, picture, picture->width(), picture->height()) : nullptr;
                m_Size = CGSize{double(picture->width()), double(picture->height())};
                SetVideoTextureSampling(m_Texture != nullptr ? GetTextureFromCVTextureCache(m_Texture) : 0);
            }
        }
    }
    if (size != nullptr)
        *size = m_Size;
    return m_Texture != nullptr ? GetTextureFromCVTextureCache(m_Texture) : 0;
}
