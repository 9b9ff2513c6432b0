/*
 * Runs a client's audio callbacks over slices of source audio. Creation copies the callbacks and
 * calls init, Prepare sets up one float buffer per channel, and Process lends those buffers to the
 * process callback. During that call the client can fetch the source through
 * MTAudioProcessingTapGetSourceAudio, which finds the slice in m_Current.
 */
#include "Platform/Media/MTAudioProcessingTap.h"
#include <algorithm>
#include <cstring>

namespace mediasw
{
OSStatus MTAudioProcessingTapCreate(void*, const MTAudioProcessingTapCallbacks* callbacks, uint32_t, MTAudioProcessingTapRef* tapOut)
{
    if (tapOut == nullptr)
        return -50;
    *tapOut = nullptr;
    // Only process is required, because Process calls it unchecked; the other callbacks are tested
    // before each use.
    if (callbacks == nullptr || callbacks->version != kMTAudioProcessingTapCallbacksVersion_0 || callbacks->process == nullptr)
        return -50;
    MTAudioProcessingTapRef tap(new MTAudioProcessingTap());
    tap->m_Callbacks = *callbacks;
    if (callbacks->init != nullptr)
        callbacks->init(tap.get(), callbacks->clientInfo, &tap->m_Storage);
    *tapOut = tap;
    return 0;
}

MTAudioProcessingTap::~MTAudioProcessingTap()
{
    // Unprepare is paired with Prepare and comes before finalize, so the client still has its
    // storage when it undoes its preparation.
    if (m_Prepared && m_Callbacks.unprepare != nullptr)
        m_Callbacks.unprepare(this);
    if (m_Callbacks.finalize != nullptr)
        m_Callbacks.finalize(this);
}

void* MTAudioProcessingTapGetStorage(MTAudioProcessingTap* tap)
{
    return tap != nullptr ? tap->Storage() : nullptr;
}

void MTAudioProcessingTap::Prepare(int64_t maxFrames, const AudioStreamBasicDescription& format)
{
    // Once prepared, further calls are ignored and the first format and frame count stay in force.
    if (m_Prepared)
        return;
    m_Prepared = true;
    m_Space.assign(format.mChannelsPerFrame, std::vector<float>(size_t(std::max<int64_t>(0, maxFrames))));
    m_Buffers.mBuffers.resize(format.mChannelsPerFrame);
    if (m_Callbacks.prepare != nullptr)
        m_Callbacks.prepare(this, maxFrames, &format);
}

int64_t MTAudioProcessingTap::Process(const Slice& slice)
{
    for (size_t c = 0; c < m_Buffers.mBuffers.size(); ++c)
    {
        // Pointers and sizes are reset for each slice because the callback may change them, and
        // fetching the source shrinks mDataByteSize.
        m_Buffers.mBuffers[c].mData = m_Space[c].data();
        m_Buffers.mBuffers[c].mDataByteSize = uint32_t(m_Space[c].size() * sizeof(float));
    }
    int64_t framesOut = 0;
    MTAudioProcessingTapFlags flagsOut = 0;
    m_Current = &slice;
    m_Callbacks.process(this, slice.frames, 0, &m_Buffers, &framesOut, &flagsOut);
    // The slice is borrowed from the caller, so a fetch after the callback returns must fail
    // rather than read it.
    m_Current = nullptr;
    return framesOut;
}

OSStatus MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTap* tap, int64_t numberFrames, AudioBufferList* bufferListInOut, MTAudioProcessingTapFlags* flagsOut,
                                            CMTimeRange* timeRangeOut, int64_t* numberFramesOut)
{
    if (tap == nullptr || tap->CurrentSlice() == nullptr || bufferListInOut == nullptr)
        return -50;
    const MTAudioProcessingTap::Slice& slice = *tap->CurrentSlice();
    const int64_t frames = std::max<int64_t>(0, std::min(numberFrames, slice.frames));
    for (size_t c = 0; c < bufferListInOut->mBuffers.size(); ++c)
    {
        AudioBuffer& buffer = bufferListInOut->mBuffers[c];
        const size_t capacity = buffer.mData != nullptr ? buffer.mDataByteSize / sizeof(float) : 0;
        // Asking for 1024 frames of a 512-frame slice with 4096-byte buffers copies 512 floats and
        // leaves mDataByteSize at 2048.
        const size_t count = std::min<size_t>(size_t(frames), capacity);
        if (slice.channels != nullptr && c < slice.channels->size() && count > 0)
            std::memcpy(buffer.mData, (*slice.channels)[c].data(), count * sizeof(float));
        buffer.mDataByteSize = uint32_t(count * sizeof(float));
    }
    if (flagsOut != nullptr)
        *flagsOut = 0;
    if (timeRangeOut != nullptr)
        *timeRangeOut = slice.range;
    if (numberFramesOut != nullptr)
        *numberFramesOut = frames;
    return 0;
}
}
