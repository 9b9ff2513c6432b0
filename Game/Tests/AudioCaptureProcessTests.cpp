// What the headless player is heard playing, through its output recording: a clip played at a
// known volume by a 2D source on a scene that plays nothing by itself comes out as its samples
// resampled to the output rate by the kit's linear rule, at that volume and the centre pan's
// gains, from a block's start, with silence before and after (and the scene without it is all
// silence); with the saved settings' sound off a level run records silence only.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Game/Tests/GameProcessSupport.h"
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Tools/DataBuilder/GeneratedAssets.h"

namespace fs = std::filesystem;
using namespace GameProcess;

namespace
{
struct Capture
{
    int channels = 0, rate = 0;
    std::vector<float> samples; // interleaved
    bool read = false;
};

// A 32-bit float WAV file as the output recorder writes it.
Capture ReadCapture(const fs::path& path)
{
    Capture capture;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return capture;
    size_t at = 12;
    while (at + 8 <= bytes.size())
    {
        uint32_t size;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        const std::string id = bytes.substr(at, 4);
        if (id == "fmt " && at + 24 <= bytes.size())
        {
            uint16_t channels;
            uint32_t rate;
            std::memcpy(&channels, bytes.data() + at + 10, 2);
            std::memcpy(&rate, bytes.data() + at + 12, 4);
            capture.channels = channels;
            capture.rate = int(rate);
        }
        else if (id == "data")
        {
            const size_t count = std::min<size_t>(size, bytes.size() - at - 8) / 4;
            capture.samples.resize(count);
            std::memcpy(capture.samples.data(), bytes.data() + at + 8, count * 4);
            capture.read = true;
            return capture;
        }
        at += 8 + size + (size & 1);
    }
    return capture;
}

// The click clip's samples as the data builder makes them from its description.
std::vector<int16_t> ClickSamples(int& rate)
{
    const std::string description = ReadAll(fs::path(ZELKO_ASSETS_FOLDER) / "Content/Sounds/Click.sound");
    JSONDocument document;
    ParseJSON(document, description.c_str());
    GeneratedSound sound;
    core::string error;
    EXPECT_TRUE(MakeSound(document, sound, error)) << error.c_str();
    rate = sound.rate;
    return std::vector<int16_t>(sound.samples.begin(), sound.samples.end());
}

// A 2D source on an object of its own that plays the clip on awake at the volume.
std::string ClickObject(float volume)
{
    const std::string key = "{\"time\": 0, \"value\": %V, \"inSlope\": 0, \"outSlope\": 0, \"weightedMode\": 0, \"inWeight\": 0.33333334, "
                            "\"outWeight\": 0.33333334}";
    auto curve = [&](const char* value) {
        std::string k = key;
        k.replace(k.find("%V"), 2, value);
        return "{\"m_Curve\": [" + k + "], \"m_PreInfinity\": 2, \"m_PostInfinity\": 2, \"m_RotationOrder\": 4}";
    };
    return "{\"name\": \"Clicker\", \"components\": [{\"class\": \"AudioSource\", \"fields\": {\"m_audioClip\": \"Sounds/Click.sound\", "
           "\"m_PlayOnAwake\": true, \"m_Volume\": " +
           std::to_string(volume) + ", \"rolloffCustomCurve\": " + curve("1") + ", \"panLevelCustomCurve\": " + curve("0") +
           ", \"spreadCustomCurve\": " + curve("0") + ", \"reverbZoneMixCustomCurve\": " + curve("1") + "}}]}, ";
}

constexpr char kQuietScene[] = "Credits";
constexpr int kFrames = 90;

Capture RunQuietScene(bool withClick, TemporaryFolder& folder)
{
    GameBundle bundle(withClick ? "audioclick" : "audioquiet");
    bundle.KeepScenes({kQuietScene});
    if (withClick)
        bundle.Edit(std::string("Content/Scenes/") + kQuietScene + ".scene", "\"objects\": [", "\"objects\": [" + ClickObject(0.5f));
    const std::string wav = folder.PathOf(withClick ? "click.wav" : "quiet.wav");
    const PlayerRun run = bundle.Run(ZELKO_PLAYER_PATH, kFrames, "", "-nographics -play-trace -audio-record " + wav);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find(std::string("Scene loaded: ") + kQuietScene), std::string::npos) << run.output;
    return ReadCapture(wav);
}
}

TEST(AudioCaptureProcess, AClipAtAKnownVolumeIsHeardAsItsResampledSamples)
{
    TemporaryFolder folder("audiocapture");
    const Capture quiet = RunQuietScene(false, folder);
    ASSERT_TRUE(quiet.read);
    ASSERT_FALSE(quiet.samples.empty());
    for (size_t i = 0; i < quiet.samples.size(); ++i)
        ASSERT_EQ(quiet.samples[i], 0.0f) << "the scene plays nothing by itself; sample " << i;

    const Capture click = RunQuietScene(true, folder);
    ASSERT_TRUE(click.read);
    ASSERT_EQ(click.channels, 2);
    ASSERT_EQ(click.rate, 48000);
    int clipRate = 0;
    const std::vector<int16_t> clip = ClickSamples(clipRate);
    ASSERT_GT(clip.size(), 2u);

    size_t firstHeard = click.samples.size();
    for (size_t i = 0; i < click.samples.size(); ++i)
        if (click.samples[i] != 0.0f)
        {
            firstHeard = i / 2;
            break;
        }
    ASSERT_LT(firstHeard, click.samples.size() / 2) << "the click was not heard";
    // The clip starts with its block: the frame of the block the update that started it mixed.
    const size_t onset = firstHeard / 1024 * 1024;

    // The kit's documented plain loop: i = int(position), f = position - i,
    // v = (s[i] + (s[i + 1] - s[i]) f) x volume, left = v x cos(pi / 4), right = v x sin(pi / 4).
    const double step = double(clipRate) / 48000.0;
    const float angle = 1.0f * 0.785398163397448309616f;
    const float left = std::cos(angle), right = std::sin(angle);
    double position = 0;
    size_t frame = onset;
    std::vector<float> source(clip.size());
    for (size_t i = 0; i < clip.size(); ++i)
        source[i] = float(clip[i]) / 32768.0f;
    for (; position < double(clip.size() - 1) && frame < click.samples.size() / 2; ++frame, position += step)
    {
        const size_t i = size_t(position);
        const float f = float(position - double(i));
        const float v = (source[i] + (source[i + 1] - source[i]) * f) * 0.5f;
        ASSERT_NEAR(click.samples[2 * frame], v * left, 1e-6f) << "frame " << frame - onset << " of the clip";
        ASSERT_NEAR(click.samples[2 * frame + 1], v * right, 1e-6f) << "frame " << frame - onset << " of the clip";
    }
    for (size_t i = 0; i < 2 * onset; ++i)
        ASSERT_EQ(click.samples[i], 0.0f) << "before the clip, sample " << i;
    // The last source frame may still be reached by a step that ends on it; from the next frame on
    // the output is silent.
    for (size_t i = 2 * (frame + 1); i < click.samples.size(); ++i)
        ASSERT_EQ(click.samples[i], 0.0f) << "after the clip, sample " << i;
}

// The same run with the sound on is heard (the level's loop and its sounds); with the saved
// settings' sound off (listener volume 0, the sound object muted) every sample is 0.
TEST(AudioCaptureProcess, WithTheSoundOffALevelRecordsSilence)
{
    TemporaryFolder folder("audiosoundoff");
    const std::string events = ReadAll(fs::path(ZELKO_ASSETS_FOLDER) / "../Tools/run-player-level-1-1.events");
    for (bool soundOn : {true, false})
    {
        GameBundle bundle(soundOn ? "audiosoundon" : "audiosoundoff");
        bundle.KeepScenes({"Level-1-1"});
        bundle.StartOnStore({{"settings", std::string("{\"popupText\":\"\",\"themeIndex\":0,\"soundOn\":") + (soundOn ? "true" : "false") +
                                              ",\"textSize\":2}"}});
        const std::string wav = folder.PathOf(soundOn ? "soundon.wav" : "soundoff.wav");
        const PlayerRun run = bundle.Run(ZELKO_PLAYER_PATH, 420, events, "-nographics -play-trace -audio-record " + wav);
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        ASSERT_NE(run.output.find("Goal for side A"), std::string::npos) << "the run plays its first goal\n" << run.output;
        const Capture capture = ReadCapture(wav);
        ASSERT_TRUE(capture.read);
        ASSERT_GT(capture.samples.size(), size_t(2 * 48000 * 5));
        float peak = 0.0f;
        for (float sample : capture.samples)
            peak = std::max(peak, std::fabs(sample));
        if (soundOn)
            EXPECT_GT(peak, 0.01f) << "the level is heard with the sound on";
        else
            EXPECT_EQ(peak, 0.0f) << "silence with the sound off";
    }
}
