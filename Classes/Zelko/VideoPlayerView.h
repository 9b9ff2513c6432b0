#pragma once
#include <cstdint>
#include <memory>
#include "Platform/Media/AVAssetTrack.h"

namespace mediasw
{
class AVPlayer;
class AVPlayerItem;
class AVPlayerItemVideoOutput;
}
class CVTextureCache;
class CVTextureCacheTexture;

// A view whose picture is a player's: the shell's record of the player layer it would show. The
// shell's movie drawing asks it for the picture of its player's current item at the item's time:
// the view pulls it through a video output of its own on that item and holds it as one texture of
// the rendering API in use (made again only when a new picture is due). Gives up its player, its
// output and its texture when it goes or gets another player. Main thread.
class VideoPlayerView
{
public:
    VideoPlayerView() = default;
    ~VideoPlayerView();
    VideoPlayerView(const VideoPlayerView&) = delete;
    VideoPlayerView& operator=(const VideoPlayerView&) = delete;

    const std::shared_ptr<mediasw::AVPlayer>& player() const { return m_Player; }
    void setPlayer(const std::shared_ptr<mediasw::AVPlayer>& player);

    // The texture handle of the picture due now (0 while there is none) and its size in pixels.
    uintptr_t CurrentPictureTexture(mediasw::CGSize* size);

private:
    void ReleasePicture();

    std::shared_ptr<mediasw::AVPlayer> m_Player;
    std::shared_ptr<mediasw::AVPlayerItem> m_Item;
    std::shared_ptr<mediasw::AVPlayerItemVideoOutput> m_Output;
    CVTextureCache* m_Cache = nullptr;
    bool m_CacheAsked = false;
    CVTextureCacheTexture* m_Texture = nullptr;
    mediasw::CGSize m_Size;
};
