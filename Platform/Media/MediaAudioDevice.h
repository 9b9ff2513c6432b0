#pragma once
#include <cstdint>
#include <vector>

namespace mediasw
{
// Whether the layer plays the tracks no tap takes on the machine's audio device: off by default
// (a headless run drops them), on when the shell's audio goes to the device. Any thread; an item
// asks when its audio is set up.
void SetMediaDirectAudioOutput(bool enabled);
bool IsMediaDirectAudioOutputEnabled();

// One track's samples on an audio device of the layer's own (SDL2's audio, 32-bit float at the
// track's rate and channel count), fed as the item's clock passes its slices; the device plays
// what was queued and silence when nothing is. Opened on the first slice; a device that cannot be
// opened is reported once through Failed and its slices are dropped. Closed when the object goes.
// One thread feeds it (the layer's clock thread).
class MediaAudioDevice
{
public:
    MediaAudioDevice(int sampleRate, uint32_t channels);
    ~MediaAudioDevice();
    MediaAudioDevice(const MediaAudioDevice&) = delete;
    MediaAudioDevice& operator=(const MediaAudioDevice&) = delete;

    // Queues frames of the channels' samples (one vector a channel) scaled by volume.
    void Queue(const std::vector<std::vector<float>>& channels, int64_t frames, float volume);
    // Drops what waits to be played (a seek).
    void Clear();
    bool Failed() const { return m_Failed; }
    // Bytes queued and not yet played (tests).
    uint32_t QueuedBytes() const;

private:
    bool Open();

    int m_SampleRate;
    uint32_t m_Channels;
    uint32_t m_Device = 0;
    bool m_Failed = false;
    std::vector<float> m_Interleaved;
};
}
