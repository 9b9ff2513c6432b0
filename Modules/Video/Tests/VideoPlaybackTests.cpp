#include <gtest/gtest.h>
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Video/VideoPlayback.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/TextAsset.h"

namespace
{
class TestPlayback : public VideoPlayback
{
public:
    bool IsAudioSampleOutputEnabled() const override { return outputEnabled; }
    bool outputEnabled = true;
};

VideoTrackOutput Track(bool enabled, bool audioSourceOutput, bool directOutput, int32_t target = 0)
{
    VideoTrackOutput track;
    track.enabled = enabled;
    track.audioSourceOutput = audioSourceOutput;
    track.directOutput = directOutput;
    track.targetAudioSource = target;
    return track;
}
}

TEST(VideoPlayback, TrackOutputsAreConfiguredByTheirFlags)
{
    // An object that exists but is not an audio source is no target either.
    TextAsset* notASource = CreateObject<TextAsset>();
    TestPlayback playback;
    playback.outputEnabled = false;
    dynamic_array<VideoTrackOutput>& tracks = playback.GetTrackOutputs();
    tracks.push_back(Track(true, false, false));                         // 0: own channel
    tracks.push_back(Track(false, false, true));                         // 1: disabled
    tracks.push_back(Track(true, true, false, 0x7FFFFF01));              // 2: target gone
    tracks.push_back(Track(true, false, true));                          // 3: direct output
    tracks.push_back(Track(true, true, true, notASource->GetInstanceID())); // 4: target not a source

    // No channels or no rate: nothing is created and the set-up goes on.
    EXPECT_TRUE(playback.ConfigureTrackOutput(0, 0, 48000));
    EXPECT_TRUE(playback.ConfigureTrackOutput(0, 2, 0));
    EXPECT_FALSE(tracks[0].provider);

    EXPECT_FALSE(playback.ConfigureTrackOutput(1, 2, 48000));
    EXPECT_FALSE(tracks[1].configured);
    EXPECT_FALSE(tracks[1].provider);
    EXPECT_FALSE(playback.ConfigureTrackOutput(9, 2, 48000));

    // Channels need the audio system: the track has a provider but is not configured.
    EXPECT_FALSE(playback.ConfigureTrackOutput(0, 2, 48000));
    EXPECT_TRUE(tracks[0].provider);
    EXPECT_EQ(tracks[0].channel, nullptr);
    EXPECT_EQ(playback.GetTrackSampleProviderId(0), 0u);

    EXPECT_FALSE(playback.HasTrackAudioTarget(2));
    EXPECT_FALSE(playback.ConfigureTrackOutput(2, 1, 44100));
    ASSERT_TRUE(tracks[2].provider);
    EXPECT_EQ(tracks[2].channel, nullptr);
    EXPECT_FALSE(tracks[2].configured);

    EXPECT_TRUE(playback.HasTrackAudioTarget(3));
    EXPECT_TRUE(playback.ConfigureTrackOutput(3, 2, 44100));
    EXPECT_TRUE(tracks[3].configured);
    EXPECT_EQ(tracks[3].channel, nullptr);
    ASSERT_TRUE(playback.GetTrackSampleProvider(3));
    EXPECT_EQ(playback.GetTrackSampleProviderId(3), tracks[3].provider->GetId());
    EXPECT_EQ(playback.GetTrackSampleProvider(3)->GetChannelCount(), 2);
    EXPECT_FALSE(tracks[3].provider->GetReadEnabled()); // from the playback's output setting

    // The audio-source flag wins over direct output; with no audio source there is no channel.
    EXPECT_TRUE(playback.HasTrackAudioTarget(4));
    EXPECT_FALSE(playback.ConfigureTrackOutput(4, 2, 44100));
    EXPECT_FALSE(tracks[4].configured);

    EXPECT_TRUE(playback.IsTrackEnabled(0));
    EXPECT_FALSE(playback.IsTrackEnabled(1));
    EXPECT_FALSE(playback.IsTrackEnabled(5));
    EXPECT_FALSE(playback.HasTrackAudioTarget(5));
    EXPECT_EQ(playback.GetTrackSampleProviderId(5), 0u);
    EXPECT_FALSE(playback.GetTrackSampleProvider(5));

    // Refreshing reaches every provider, configured or not: the frames queued into each.
    const float samples[20] = {};
    EXPECT_EQ(tracks[0].provider->QueueSampleFrames(samples, 10), 10u);
    EXPECT_EQ(tracks[3].provider->QueueSampleFrames(samples, 4), 4u);
    playback.RefreshTrackSampleFrameCounts();
    EXPECT_EQ(tracks[0].availableFrames, 10u);
    EXPECT_EQ(tracks[3].availableFrames, 4u);
    // The playback's output setting is the provider's read switch.
    EXPECT_FALSE(tracks[0].provider->GetReadEnabled());
    DeleteObject(notASource);
}

TEST(VideoPlayback, DiscardingBacklogsMarksEveryProvidersQueuedFrames)
{
    TestPlayback playback;
    dynamic_array<VideoTrackOutput>& tracks = playback.GetTrackOutputs();
    tracks.push_back(Track(true, false, true));  // 0: direct, gets a provider
    tracks.push_back(Track(false, false, true)); // 1: disabled, none
    tracks.push_back(Track(true, false, true));  // 2: direct, gets a provider
    ASSERT_TRUE(playback.ConfigureTrackOutput(0, 2, 48000));
    ASSERT_TRUE(playback.ConfigureTrackOutput(2, 1, 48000));
    const float samples[64] = {};
    ASSERT_EQ(tracks[0].provider->QueueSampleFrames(samples, 12), 12u);
    ASSERT_EQ(tracks[2].provider->QueueSampleFrames(samples, 30), 30u);

    playback.DiscardTrackBacklogs();
    EXPECT_EQ(tracks[0].provider->GetPendingSkipFrames(), 12);
    EXPECT_EQ(tracks[2].provider->GetPendingSkipFrames(), 30);
    EXPECT_FALSE(tracks[1].provider);
    // Frames queued afterwards are not skipped: only the backlog at the time is dropped.
    ASSERT_EQ(tracks[2].provider->QueueSampleFrames(samples, 5), 5u);
    EXPECT_EQ(tracks[2].provider->GetPendingSkipFrames(), 30);
    EXPECT_EQ(tracks[2].provider->GetAvailableFrameCount(), 5u);
}
