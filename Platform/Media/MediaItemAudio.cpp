/*
 * Turns the audio tracks of a playing item into slices of decoded samples and hands each one to a
 * tap or to an audio device. The constructor only picks the tracks. Advance opens their streams on
 * its first call, applies a waiting seek, and lets Produce emit the slices whose end the source
 * time has passed. Seek just leaves a request under its mutex; the decoding state has no lock and
 * belongs to the thread that calls Advance. Positions are counted in frames at the stream's rate,
 * so source times are converted once, on a seek.
 */
#include "Platform/Media/MediaItemAudio.h"
#include <algorithm>
#include <cmath>
#include "Platform/Media/AVMutableAudioMix.h"
#include "Platform/Media/AVPlayerItem.h"
#include "Platform/Media/AVURLAsset.h"
#include "Platform/Media/MediaAudioDevice.h"
#include "Platform/Media/MediaAudioStream.h"

namespace mediasw
{
// One heard track with its decoder and its sample backlog. Whether tap is set decides where slices
// go, here and in Produce; device exists only for a track without a tap.
struct MediaItemAudio::Tapped
{
    // The tap, or for a direct track the device, its volume and the item's switch for it.
    MTAudioProcessingTapRef tap;
    // Null until Advance has opened the stream, since it is built from the stream's rate and
    // channel count.
    std::unique_ptr<MediaAudioDevice> device;
    float volume = 1.0f;
    // Null for a tapped track, so it may be read only where tap is null.
    std::shared_ptr<AVPlayerItemTrack> itemTrack;
    int streamIndex = -1;
    MediaAudioStream stream;
    bool opened = false;
    bool failed = false;
    bool ended = false;
    // Decoded samples from pendingFirst on, one vector a channel.
    std::vector<std::vector<float>> pending;
    // Frame number, from source time 0, of the first sample in pending; nextFrame is where the
    // next slice starts. A seek and each emitted slice leave the two equal.
    int64_t pendingFirst = 0;
    int64_t nextFrame = 0;
    // Set by a seek and cleared by the one slice that reports it.
    bool invalidNext = false;
};

MediaItemAudio::MediaItemAudio(const std::shared_ptr<AVURLAsset>& source, const std::shared_ptr<AVMutableAudioMix>& mix,
                               const std::vector<std::shared_ptr<AVPlayerItemTrack>>& itemTracks)
    : m_Source(source)
{
    if (!source)
        return;
    // Gives the reference below a list to bind to when there is no mix, so both loops work
    // unchanged.
    const std::vector<std::shared_ptr<AVMutableAudioMixInputParameters>> none;
    const std::vector<std::shared_ptr<AVMutableAudioMixInputParameters>>& inputs = mix ? mix->inputParameters() : none;
    for (const std::shared_ptr<AVMutableAudioMixInputParameters>& parameters : inputs)
    {
        // Parameters without a tap are passed over here, but their volume is still used for the
        // direct tracks below.
        if (!parameters || !parameters->audioTapProcessor() || parameters->track().streamIndex < 0)
            continue;
        std::unique_ptr<Tapped> tapped(new Tapped());
        tapped->tap = parameters->audioTapProcessor();
        tapped->streamIndex = parameters->track().streamIndex;
        m_Tapped.push_back(std::move(tapped));
    }
    if (!IsMediaDirectAudioOutputEnabled())
        return;
    for (const std::shared_ptr<AVPlayerItemTrack>& itemTrack : itemTracks)
    {
        const AVAssetTrack& track = itemTrack->assetTrack;
        if (track.mediaType != AVMediaTypeAudio || track.streamIndex < 0)
            continue;
        // A track already taken by a tap gets no device as well, so its samples have one
        // destination.
        const bool tapped = std::any_of(m_Tapped.begin(), m_Tapped.end(),
                                        [&track](const std::unique_ptr<Tapped>& heard) { return heard->streamIndex == track.streamIndex; });
        if (tapped)
            continue;
        std::unique_ptr<Tapped> direct(new Tapped());
        direct->streamIndex = track.streamIndex;
        direct->itemTrack = itemTrack;
        // With several parameters for the same track the last one's volume wins; with none the
        // volume stays 1.
        for (const std::shared_ptr<AVMutableAudioMixInputParameters>& parameters : inputs)
            if (parameters && parameters->track().streamIndex == track.streamIndex)
                direct->volume = parameters->volume();
        m_Tapped.push_back(std::move(direct));
    }
}

// Defined here because destroying m_Tapped needs the complete Tapped, which the header only
// declares.
MediaItemAudio::~MediaItemAudio() = default;

void MediaItemAudio::Seek(double sourceSeconds)
{
    // Requests are not queued: Seek(2.0) and then Seek(5.0) before the next Advance leave only
    // 5.0.
    std::lock_guard<std::mutex> lock(m_SeekMutex);
    m_SeekAsked = true;
    m_SeekSeconds = sourceSeconds;
}

void MediaItemAudio::Advance(double sourceSeconds)
{
    bool seek = false;
    double seekSeconds = 0.0;
    {
        // Takes the request out and releases the lock before any decoding, so a caller of Seek
        // never waits for a decode.
        std::lock_guard<std::mutex> lock(m_SeekMutex);
        seek = m_SeekAsked;
        seekSeconds = m_SeekSeconds;
        m_SeekAsked = false;
    }
    for (const std::unique_ptr<Tapped>& tapped : m_Tapped)
    {
        // Opening is tried once per track: Open returns an empty string on success, and any other
        // result leaves the track silent for good. It comes before the seek step, so a seek asked
        // before the first Advance reaches the new stream too.
        if (!tapped->opened && !tapped->failed)
        {
            tapped->failed = !tapped->stream.Open(*m_Source, tapped->streamIndex).empty();
            tapped->opened = !tapped->failed;
            if (tapped->opened)
            {
                AudioStreamBasicDescription format;
                format.mSampleRate = tapped->stream.SampleRate();
                format.mChannelsPerFrame = tapped->stream.ChannelCount();
                if (tapped->tap)
                    tapped->tap->Prepare(kMaximumFrames, format);
                else
                    tapped->device.reset(new MediaAudioDevice(int(format.mSampleRate), format.mChannelsPerFrame));
                // One empty backlog per channel. Produce takes its channel count from this size,
                // so it must be set before the first call.
                tapped->pending.assign(format.mChannelsPerFrame, std::vector<float>());
            }
        }
        if (!tapped->opened)
            continue;
        if (seek)
        {
            const double rate = tapped->stream.SampleRate();
            // A target of 2.5 s at 48000 Hz becomes frame 120000; a negative target starts at
            // frame 0.
            tapped->nextFrame = int64_t(std::llround(std::max(0.0, seekSeconds) * rate));
            tapped->invalidNext = true;
            // If the stream cannot seek, the track counts as ended and gives no samples until
            // another seek succeeds.
            tapped->ended = !tapped->stream.SeekBefore(seekSeconds);
            for (std::vector<float>& channel : tapped->pending)
                channel.clear();
            tapped->pendingFirst = tapped->nextFrame;
        }
        Produce(*tapped, sourceSeconds);
    }
}

// Emits slices from nextFrame on while their end lies at or before sourceSeconds, decoding only as
// much as each one needs. It relies on an opened stream and on Advance having applied the seek.
void MediaItemAudio::Produce(Tapped& tapped, double sourceSeconds)
{
    const double rate = tapped.stream.SampleRate();
    const size_t channels = tapped.pending.size();
    std::vector<std::vector<float>> slice(channels, std::vector<float>(size_t(kSliceFrames), 0.0f));
    // At 48000 Hz slices end at 0.0213, 0.0427 and 0.064 s, so a first call with 0.05 emits two
    // and leaves the third for later. The small tolerance keeps rounding from delaying a slice
    // that ends exactly now.
    while (double(tapped.nextFrame + kSliceFrames) / rate <= sourceSeconds + 1e-9)
    {
        MTAudioProcessingTap::Slice source;
        source.channels = &slice;
        source.frames = kSliceFrames;
        if (tapped.invalidNext)
        {
            // After a seek: one slice that tells the tap its backlog is stale.
            for (std::vector<float>& channel : slice)
                std::fill(channel.begin(), channel.end(), 0.0f);
            source.range = kCMTimeRangeInvalid;
            tapped.invalidNext = false;
            // A device is told nothing about ranges; what it still holds from before the seek is
            // cleared instead.
            if (tapped.tap)
                tapped.tap->Process(source);
            else
                tapped.device->Clear();
            // nextFrame stays put, so the slice with the real samples covers the same position.
            continue;
        }
        // Decodes until the slice's samples are in or the track ends.
        while (!tapped.ended && tapped.pendingFirst + int64_t(channels > 0 ? tapped.pending[0].size() : 0) < tapped.nextFrame + kSliceFrames)
        {
            std::vector<std::vector<float>> decoded;
            int64_t first = 0;
            const int got = tapped.stream.Next(&decoded, &first);
            // A decoding error ends the track just as its last packet does.
            if (got <= 0)
            {
                tapped.ended = true;
                break;
            }
            const int64_t pendingEnd = tapped.pendingFirst + int64_t(tapped.pending[0].size());
            // Samples before what is pending (a seek lands on the packet before) are dropped;
            // a gap is silence.
            const int64_t count = int64_t(decoded[0].size());
            // With pendingEnd at 120000, a packet of 1024 samples starting at 119808 loses its
            // first 192 and adds 832. A packet wholly before pendingEnd adds nothing, and the loop
            // reads on.
            const int64_t skip = std::max<int64_t>(0, pendingEnd - first);
            if (first > pendingEnd)
                for (std::vector<float>& channel : tapped.pending)
                    channel.insert(channel.end(), size_t(first - pendingEnd), 0.0f);
            for (size_t c = 0; c < channels && c < decoded.size(); ++c)
                if (skip < count)
                    tapped.pending[c].insert(tapped.pending[c].end(), decoded[c].begin() + skip, decoded[c].end());
        }
        const int64_t available = tapped.pendingFirst + int64_t(tapped.pending[0].size()) - tapped.nextFrame;
        if (available <= 0)
            return;
        // Less than a full slice is left only at the track's end: with 300 samples remaining,
        // frames is 300 while the vectors keep their 1024 entries, so a receiver must go by
        // frames.
        const int64_t frames = std::min(kSliceFrames, available);
        const size_t offset = size_t(tapped.nextFrame - tapped.pendingFirst);
        for (size_t c = 0; c < channels; ++c)
            std::copy(tapped.pending[c].begin() + std::ptrdiff_t(offset), tapped.pending[c].begin() + std::ptrdiff_t(offset + size_t(frames)), slice[c].begin());
        source.frames = frames;
        source.range = CMTimeRangeMake(CMTimeMake(tapped.nextFrame, int32_t(rate)), CMTimeMake(frames, int32_t(rate)));
        // The switch concerns direct tracks only; a tap gets its slices whatever it says.
        if (tapped.tap)
            tapped.tap->Process(source);
        else if (tapped.itemTrack->enabled.load())
            tapped.device->Queue(slice, frames, tapped.volume);
        // Moves on even when the slice was not queued, so a track switched on again continues at
        // the current time, not where it fell silent.
        tapped.nextFrame += frames;
        // Keeps only what later slices need.
        const size_t used = size_t(tapped.nextFrame - tapped.pendingFirst);
        for (std::vector<float>& channel : tapped.pending)
            channel.erase(channel.begin(), channel.begin() + std::ptrdiff_t(std::min(used, channel.size())));
        tapped.pendingFirst = tapped.nextFrame;
        if (frames < kSliceFrames)
            return;
    }
}
}
