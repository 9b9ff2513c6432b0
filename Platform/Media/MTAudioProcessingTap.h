#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "Platform/Media/CMTimeRange.h"

namespace mediasw
{
// The processing format of a tap: non-interleaved 32-bit floats, one buffer a channel.
struct AudioStreamBasicDescription
{
    double mSampleRate = 0.0;
    uint32_t mChannelsPerFrame = 0;
    uint32_t mBitsPerChannel = 32;
};

// One channel's samples in a slice; mDataByteSize tells how many bytes of mData hold samples.
struct AudioBuffer
{
    uint32_t mNumberChannels = 1;
    uint32_t mDataByteSize = 0;
    float* mData = nullptr;
};

struct AudioBufferList
{
    std::vector<AudioBuffer> mBuffers;
};

class MTAudioProcessingTap;
typedef std::shared_ptr<MTAudioProcessingTap> MTAudioProcessingTapRef;
typedef int32_t OSStatus;
typedef uint32_t MTAudioProcessingTapFlags;

enum : uint32_t
{
    kMTAudioProcessingTapCreationFlag_PreEffects = 1,
    kMTAudioProcessingTapCreationFlag_PostEffects = 2,
    kMTAudioProcessingTapCallbacksVersion_0 = 0,
};

struct MTAudioProcessingTapCallbacks
{
    int version = 0;
    void* clientInfo = nullptr;
    void (*init)(MTAudioProcessingTap* tap, void* clientInfo, void** tapStorageOut) = nullptr;
    void (*finalize)(MTAudioProcessingTap* tap) = nullptr;
    void (*prepare)(MTAudioProcessingTap* tap, int64_t maxFrames, const AudioStreamBasicDescription* processingFormat) = nullptr;
    void (*unprepare)(MTAudioProcessingTap* tap) = nullptr;
    void (*process)(MTAudioProcessingTap* tap, int64_t numberFrames, MTAudioProcessingTapFlags flags, AudioBufferList* bufferListInOut, int64_t* numberFramesOut,
                    MTAudioProcessingTapFlags* flagsOut) = nullptr;
};

// A processing tap on one audio track of a playing item: init runs when the tap is made, prepare
// before its first slice with the largest slice and the track's format, process once a slice as
// the item's clock passes it (on the layer's clock thread), and finalize when the last reference
// goes. Inside process the tap fetches the slice's source samples with
// MTAudioProcessingTapGetSourceAudio; after a seek or a loop the first slice's range is invalid.
class MTAudioProcessingTap
{
public:
    ~MTAudioProcessingTap();
    MTAudioProcessingTap(const MTAudioProcessingTap&) = delete;
    MTAudioProcessingTap& operator=(const MTAudioProcessingTap&) = delete;

    void* Storage() const { return m_Storage; }
    const MTAudioProcessingTapCallbacks& Callbacks() const { return m_Callbacks; }

    // What the item's audio uses: the source samples of the slice being processed.
    struct Slice
    {
        const std::vector<std::vector<float>>* channels = nullptr; // one vector a channel
        int64_t frames = 0;
        CMTimeRange range = kCMTimeRangeInvalid;
    };
    void Prepare(int64_t maxFrames, const AudioStreamBasicDescription& format);
    bool IsPrepared() const { return m_Prepared; }
    // Runs process over the slice; answers what process gave out.
    int64_t Process(const Slice& slice);
    const Slice* CurrentSlice() const { return m_Current; }

private:
    friend OSStatus MTAudioProcessingTapCreate(void* allocator, const MTAudioProcessingTapCallbacks* callbacks, uint32_t flags, MTAudioProcessingTapRef* tapOut);
    MTAudioProcessingTap() = default;

    MTAudioProcessingTapCallbacks m_Callbacks;
    void* m_Storage = nullptr;
    bool m_Prepared = false;
    const Slice* m_Current = nullptr;
    AudioBufferList m_Buffers;
    std::vector<std::vector<float>> m_Space;
};

// 0 on success; a callbacks record without process or of another version is refused (-50).
OSStatus MTAudioProcessingTapCreate(void* allocator, const MTAudioProcessingTapCallbacks* callbacks, uint32_t flags, MTAudioProcessingTapRef* tapOut);
void* MTAudioProcessingTapGetStorage(MTAudioProcessingTap* tap);
// Fills the list's buffers (one a channel, made to fit) with the slice's samples, at most
// numberFrames; the slice's range and frame count through the outputs. -50 outside process.
OSStatus MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTap* tap, int64_t numberFrames, AudioBufferList* bufferListInOut, MTAudioProcessingTapFlags* flagsOut,
                                            CMTimeRange* timeRangeOut, int64_t* numberFramesOut);
}
