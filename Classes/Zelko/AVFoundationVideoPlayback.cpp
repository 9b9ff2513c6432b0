/*
 * Ties the loader to its playback: the shared record points at both, updates flush the loader's
 * queue, and destruction stops output before freeing the loader.
 */
#include "Classes/Zelko/AVFoundationVideoPlayback.h"
#include "Classes/Zelko/AVFoundationMediaLoader.h"

AVFoundationVideoPlayback::AVFoundationVideoPlayback(bool hasSplitAlpha)
{
    m_Priv.playback = this;
    m_Loader.reset(new AVFoundationMediaLoader(&m_Priv, hasSplitAlpha));
    m_Priv.loader = m_Loader.get();
}

AVFoundationVideoPlayback::~AVFoundationVideoPlayback()
{
    m_Loader->StopOutput();
    m_Loader.reset();
}

void AVFoundationVideoPlayback::Update()
{
    m_Loader->UpdateQueueFlush();
}
