// What the headless player is heard playing, through its output recording: a clip played at a
// known volume by a 2D source on a scene that plays nothing by itself comes out as its samples
// resampled to the output rate by the kit's linear rule, at that volume and the centre pan's
// gains, from a block's start, with silence before and after (and the scene without it is all
// silence); with the saved settings' sound off a level run records silence only. The built game's
// first goal of world 1 level 1 is heard as its reference capture, the goal's clip starting at the
// block the goal's frame mixed first, the level's loop from the scene's first block, the same
// bytes in every run, and the loop fading to silence with the level's end. A windowed run plays
// through SDL's disk audio driver exactly what the recorder captured. The title menu is heard as its
// music from its first block, with no silent tenth of a second; the captures stay under full scale
// with nothing from 16 kHz up, and their sounds start without a step. The default play and a level
// of each world, each played to its recorded win, keep to the same with no reference, the menus of
// the default play are never silent for two seconds, and each hit the trace heard sounds at its frame.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include "Game/Tests/GameProcessSupport.h"
#include "Modules/JSON/JSONDocument.h"
#include "Platform/AudioKit/Tests/RecordingAudioOutput.h"
#include "Platform/AudioKit/Tests/SpectrumSupport.h"
#include "Platform/AudioKit/WavFile.h"
#include "Runtime/Misc/Tests/Support/ChildProcess.h"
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
    audiokit::WavFile file;
    std::string error;
    capture.read = audiokit::WavFile::Load(path.string(), file, error);
    EXPECT_TRUE(capture.read) << path << ": " << error;
    capture.channels = int(file.channels);
    capture.rate = int(file.sampleRate);
    capture.samples = std::move(file.samples);
    return capture;
}

// A clip's samples as the data builder makes them from its description ("Click" for
// Sounds/Click.sound).
std::vector<int16_t> SoundSamples(const char* name, int& rate)
{
    const std::string description = ReadAll(fs::path(ZELKO_ASSETS_FOLDER) / "Content/Sounds" / (std::string(name) + ".sound"));
    JSONDocument document;
    ParseJSON(document, description.c_str());
    GeneratedSound sound;
    core::string error;
    EXPECT_TRUE(MakeSound(document, sound, error)) << error.c_str();
    rate = sound.rate;
    return std::vector<int16_t>(sound.samples.begin(), sound.samples.end());
}

constexpr int kOutputRate = 48000;
constexpr size_t kBlockFrames = 1024;
constexpr float kQuarterPi = 0.785398163397448309616f;

// The kit's documented plain loop over a clip played at volume: position steps by the clip's rate
// over the output's, i = int(position), f = position - i, v = (s[i] + (s[i + 1] - s[i]) f) x volume;
// one value an output frame, before the pan's gains, while the position is before the last sample.
std::vector<float> Resampled(const std::vector<int16_t>& clip, int clipRate, float volume)
{
    std::vector<float> source(clip.size());
    for (size_t i = 0; i < clip.size(); ++i)
        source[i] = float(clip[i]) / 32768.0f;
    std::vector<float> out;
    // A rate of 0 would never move the position (and never end the loop).
    if (clipRate <= 0)
        return out;
    const double step = double(clipRate) / double(kOutputRate);
    for (double position = 0; clip.size() > 1 && position < double(clip.size() - 1); position += step)
    {
        const size_t i = size_t(position);
        const float f = float(position - double(i));
        out.push_back((source[i] + (source[i + 1] - source[i]) * f) * volume);
    }
    return out;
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
    const std::vector<int16_t> clip = SoundSamples("Click", clipRate);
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
    const size_t onset = firstHeard / kBlockFrames * kBlockFrames;

    // At the centre pan: left = v x cos(pi / 4), right = v x sin(pi / 4).
    const float left = std::cos(kQuarterPi), right = std::sin(kQuarterPi);
    const std::vector<float> expected = Resampled(clip, clipRate, 0.5f);
    size_t frame = onset;
    for (size_t k = 0; k < expected.size() && frame < click.samples.size() / 2; ++k, ++frame)
    {
        ASSERT_NEAR(click.samples[2 * frame], expected[k] * left, 1e-6f) << "frame " << frame - onset << " of the clip";
        ASSERT_NEAR(click.samples[2 * frame + 1], expected[k] * right, 1e-6f) << "frame " << frame - onset << " of the clip";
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
    // One build; each run starts on a home of its own holding only its settings.
    GameBundle bundle("audiosound");
    bundle.KeepScenes({"Level-1-1"});
    for (bool soundOn : {true, false})
    {
        bundle.UseHome(soundOn ? "homesoundon" : "homesoundoff");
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

namespace
{
// A run of the build's own player on its Data folder (beside which it finds it), from a folder of
// its own with the user's folders there: headless, on the virtual clock, starting at the scene
// with the run command's recorded tilt, writing its mix and its frames' clock.
struct LevelRun
{
    int exitStatus = -1;
    std::string output;
    std::string wav;
    std::vector<std::pair<long long, double>> clock; // frame, seconds of the engine's clock
};

// play: the player's options that say what it plays (a scene, an input file).
LevelRun RunBuiltPlayer(const TemporaryFolder& folder, const std::string& name, int frames, const std::string& environment,
                        const std::string& options, const std::string& play)
{
    LevelRun run;
    const fs::path place = fs::path(folder.Path()) / name;
    fs::create_directories(place / "home");
    std::error_code error;
    fs::create_symlink(ZELKO_PLAYER_PATH, place / "ZelkoPlayer", error);
    fs::create_directory_symlink(fs::path(ZELKO_PLAYER_PATH).parent_path() / "Data", place / "Data", error);
    const ChildRun child = RunWithOwnUserFolders(
        place.string(), (place / "home").string(),
        environment + " ./ZelkoPlayer " + options + " -play-trace " + play + " -frame-count " + std::to_string(frames) +
            " -state-hash hashes.txt -audio-record out.wav");
    run.exitStatus = child.exitCode;
    run.output = child.output;
    run.wav = (place / "out.wav").string();
    std::istringstream hashes(ReadAll(place / "hashes.txt"));
    for (std::string line; std::getline(hashes, line);)
    {
        std::istringstream in(line);
        long long frame = 0;
        double seconds = 0;
        if (in >> frame >> seconds)
            run.clock.emplace_back(frame, seconds);
    }
    return run;
}

LevelRun RunBuiltLevel(const TemporaryFolder& folder, const std::string& name, int frames, const std::string& environment = std::string(),
                       const std::string& options = "-nographics -no-frame-pacing", const std::string& scene = "Level-1-1")
{
    // The run command's recorded tilt belongs to its level; another scene runs without input.
    const std::string input = scene == "Level-1-1"
                                  ? " -input-events '" + (fs::path(ZELKO_ASSETS_FOLDER) / "../Tools/run-player-level-1-1.events").string() + "'"
                                  : std::string();
    return RunBuiltPlayer(folder, name, frames, environment, options, "-scene " + scene + input);
}

// The frames the trace lines that start with the text name ("... (frame N)"), in order.
std::vector<long long> TraceFrames(const std::string& output, const std::string& start)
{
    std::vector<long long> frames;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0 && line.find("(frame ") != std::string::npos)
            frames.push_back(std::stoll(line.substr(line.find("(frame ") + 7)));
    return frames;
}

// The frame of the first such line; -1 without one.
long long TraceFrame(const std::string& output, const std::string& start)
{
    const std::vector<long long> frames = TraceFrames(output, start);
    return frames.empty() ? -1 : frames.front();
}

// The headless player's virtual clock: it stands at zero up to a frame, then moves one
// display-link step a frame. Each frame's audio update mixes every whole block due by its clock,
// so the first block a frame's update mixes is the first not yet due by the frame before.
struct VirtualClock
{
    long long zeroFrame = 0;
    long long framesPerSecond = 0;

    explicit VirtualClock(const std::vector<std::pair<long long, double>>& clock)
    {
        for (const auto& [frame, seconds] : clock)
            if (seconds == 0.0)
                zeroFrame = frame;
        if (!clock.empty() && clock.back().second > 0.0)
            framesPerSecond = std::llround(double(clock.back().first - zeroFrame) / clock.back().second);
    }
    // The output frame of the first block the update of the frame mixes.
    size_t FirstMixedIn(long long frame) const
    {
        const long long moved = std::max(0LL, frame - 1 - zeroFrame);
        const long long due = framesPerSecond > 0 ? moved * kOutputRate / framesPerSecond : 0;
        return size_t(due) / kBlockFrames * kBlockFrames;
    }
};

// The largest sample magnitude of the frames [from, to) over both channels.
float Peak(const Capture& capture, size_t from, size_t to)
{
    // A raw pointer: the sanitized builds are unoptimized, and the checks read every sample often.
    const float* samples = capture.samples.data();
    float peak = 0.0f;
    for (size_t i = 2 * from; i < 2 * to && i < capture.samples.size(); ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

// The left channel of the frames [from, to).
std::vector<double> LeftChannel(const Capture& capture, size_t from, size_t to)
{
    const size_t end = std::min(to, capture.samples.size() / 2);
    std::vector<double> left(end > from ? end - from : 0);
    const float* samples = capture.samples.data();
    for (size_t frame = from; frame < end; ++frame)
        left.data()[frame - from] = samples[2 * frame];
    return left;
}

// The largest step from one sample to the next on either channel over the frames [from, to).
float LargestStep(const Capture& capture, size_t from, size_t to)
{
    float step = 0.0f;
    for (size_t i = 2 * std::max<size_t>(from, 1); i < 2 * to && i < capture.samples.size(); ++i)
        step = std::max(step, std::fabs(capture.samples[i] - capture.samples[i - 2]));
    return step;
}

// What every capture of the game keeps to, with no reference: its peak under full scale (0.99)
// and, over the frames [from, to), nothing from 16 kHz up within 60 dB of the strongest bin.
void ExpectUnderFullScaleAndInBand(const Capture& capture, size_t from, size_t to, const char* what)
{
    EXPECT_LT(Peak(capture, 0, capture.samples.size() / 2), 0.99f) << what << ": the mix stays under full scale";
    EXPECT_GE(SpectrumSupport::DecibelsAboveUnderPeak(LeftChannel(capture, from, to), capture.rate, 16000.0), 60.0)
        << what << ": nothing from 16 kHz up";
}

// A quarter millisecond: the span over which a sound's start must not step.
constexpr size_t kOnsetFrames = kOutputRate / 4000;
} // namespace

// The first goal of world 1 level 1, as the run command plays it: the second that starts at the
// first block the goal's frame mixed is the reference capture (sample for sample on x86-64). What
// trusts no reference: the normalized cross-correlation of the capture's left channel with the goal
// clip's own samples peaks exactly at that block; nothing is heard before the scene's first block
// and the level's loop is heard from it; two runs write the same bytes.
TEST(AudioCaptureProcess, TheFirstGoalIsHeardAsItsReferenceFromTheGoalsFrame)
{
    TemporaryFolder folder("audiofirstgoal");
    const LevelRun run = RunBuiltLevel(folder, "first", 420);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const long long goal = TraceFrame(run.output, "Goal for side A: 1-0 ");
    const long long scene = TraceFrame(run.output, "Scene loaded: Level-1-1 ");
    ASSERT_GT(goal, 0) << run.output;
    ASSERT_GT(scene, 0) << run.output;
    const VirtualClock clock(run.clock);
    ASSERT_GT(clock.framesPerSecond, 0) << "the run's clock moved";
    const Capture capture = ReadCapture(run.wav);
    ASSERT_EQ(capture.channels, 2);
    ASSERT_EQ(capture.rate, kOutputRate);
    const size_t onset = clock.FirstMixedIn(goal);
    ASSERT_LE(2 * (onset + kOutputRate), capture.samples.size()) << "the second after the goal is in the capture";

    audiokit::WavFile second;
    second.channels = 2;
    second.sampleRate = uint32_t(kOutputRate);
    second.samples.assign(capture.samples.begin() + long(2 * onset), capture.samples.begin() + long(2 * (onset + kOutputRate)));
    EXPECT_TRUE(RecordingAudioOutput::MatchesReferenceFile(second, ZELKO_GAME_AUDIO_REFERENCES "/Level-1-1-first-goal.wav"));

    // The goal clip plays on the 2D sound object at full volume: its resampled samples, searched for
    // two blocks on either side of the computed onset, frame by frame.
    // The samples first: as arguments of one call, the rate could be read before they set it.
    int clipRate = 0;
    const std::vector<int16_t> goalSamples = SoundSamples("GoalA", clipRate);
    const std::vector<float> clip = Resampled(goalSamples, clipRate, 1.0f);
    ASSERT_GT(clip.size(), kBlockFrames);
    double clipEnergy = 0;
    for (float v : clip)
        clipEnergy += double(v) * double(v);
    const size_t span = 2 * kBlockFrames;
    ASSERT_GE(onset, span);
    ASSERT_LE(2 * (onset + span + clip.size()), capture.samples.size());
    size_t best = 0;
    double bestScore = -2.0;
    for (size_t at = onset - span; at <= onset + span; ++at)
    {
        double product = 0, energy = 0;
        for (size_t k = 0; k < clip.size(); ++k)
        {
            const double x = capture.samples[2 * (at + k)];
            product += x * double(clip[k]);
            energy += x * x;
        }
        const double score = energy > 0 ? product / std::sqrt(energy * clipEnergy) : 0.0;
        if (score > bestScore)
        {
            bestScore = score;
            best = at;
        }
    }
    EXPECT_EQ(best, onset) << "the goal's clip starts with the first block of the goal's frame (frame " << goal << ")";
    EXPECT_GT(bestScore, 0.5) << "the goal's clip is what is heard there";

    // The level's first sound is its loop, started on awake in the scene's first frame.
    const size_t sceneStart = clock.FirstMixedIn(scene);
    size_t firstHeard = 0;
    while (firstHeard < capture.samples.size() && capture.samples[firstHeard] == 0.0f)
        ++firstHeard;
    firstHeard /= 2;
    EXPECT_GE(firstHeard, sceneStart) << "nothing is heard before the scene";
    EXPECT_LT(firstHeard, sceneStart + kBlockFrames) << "the loop is heard from the scene's first block";
    EXPECT_GT(Peak(capture, sceneStart, sceneStart + kOutputRate / 2), 0.05f) << "the loop plays through the level's first half second";

    // No click where the loop and the goal's clip start; the whole run under full scale and in band.
    EXPECT_LT(LargestStep(capture, firstHeard, firstHeard + kOnsetFrames), 0.05f) << "the loop starts without a step";
    EXPECT_LT(LargestStep(capture, onset, onset + kOnsetFrames), 0.05f) << "the goal's clip starts without a step";
    ExpectUnderFullScaleAndInBand(capture, onset, onset + kOutputRate, "the first goal");

    const LevelRun again = RunBuiltLevel(folder, "again", 420);
    ASSERT_EQ(again.exitStatus, 0) << again.output;
    EXPECT_TRUE(ReadAll(run.wav) == ReadAll(again.wav)) << "two runs write the same file";
}

// A whole level: the level's audio fades with the tween of its end, 4 s from the frame the level
// is won, heard before, fading through and silent from the block after the tween's end on.
TEST(AudioCaptureProcess, TheLevelsAudioFadesToSilenceOverTheFourSecondsOfItsTween)
{
    TemporaryFolder folder("audiofade");
    const LevelRun run = RunBuiltLevel(folder, "whole", 900);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const long long won = TraceFrame(run.output, "Level won: ");
    ASSERT_GT(won, 0) << run.output;
    const VirtualClock clock(run.clock);
    ASSERT_GT(clock.framesPerSecond, 0);
    const Capture capture = ReadCapture(run.wav);
    ASSERT_EQ(capture.channels, 2);
    const size_t start = clock.FirstMixedIn(won);
    const size_t end = clock.FirstMixedIn(won + 4 * clock.framesPerSecond + 1);
    ASSERT_LT(2 * (end + kOutputRate), capture.samples.size()) << "the run goes on a second past the fade";
    EXPECT_GT(Peak(capture, start - kOutputRate, start), 0.05f) << "heard before the end";
    // A quarter second a window, at 1 s and 3 s into the fade (after the win's own sounds).
    const float early = Peak(capture, start + kOutputRate, start + kOutputRate + kOutputRate / 4);
    const float late = Peak(capture, start + 3 * kOutputRate, start + 3 * kOutputRate + kOutputRate / 4);
    EXPECT_GT(late, 0.0f) << "still fading 3 s in";
    EXPECT_LT(late, early * 0.75f) << "quieter 3 s into the fade than 1 s in";
    // The kit takes a volume change across the block after it: the tween's zero is reached over
    // the block mixed after its end, which fades from the block before, and silence follows it.
    const size_t silent = end + kBlockFrames;
    EXPECT_LE(Peak(capture, end, silent), Peak(capture, end - kBlockFrames, end)) << "the last block fades on";
    EXPECT_EQ(capture.samples[2 * silent - 1], 0.0f) << "the last block ends on zero";
    for (size_t i = 2 * silent; i < capture.samples.size(); ++i)
        ASSERT_EQ(capture.samples[i], 0.0f) << "silent after the fade, frame " << i / 2 - silent << " after its last block";
}

// The title menu has its music: from the scene's first block on, no tenth of a second is silent,
// the loop starts without a step, and the mix stays under full scale with nothing from 16 kHz up.
TEST(AudioCaptureProcess, TheTitleMenuPlaysItsMusicWithoutSilenceOrClick)
{
    TemporaryFolder folder("audiomenu");
    const LevelRun run = RunBuiltLevel(folder, "menu", 200, std::string(), "-nographics -no-frame-pacing", "MainMenu");
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const long long scene = TraceFrame(run.output, "Scene loaded: MainMenu ");
    ASSERT_GT(scene, 0) << run.output;
    const VirtualClock clock(run.clock);
    ASSERT_GT(clock.framesPerSecond, 0);
    const Capture capture = ReadCapture(run.wav);
    ASSERT_EQ(capture.channels, 2);
    const size_t start = clock.FirstMixedIn(scene);
    const size_t frames = capture.samples.size() / 2;
    ASSERT_GT(frames, start + 2 * size_t(kOutputRate)) << "two seconds of the menu";
    size_t firstHeard = start;
    while (firstHeard < frames && capture.samples[2 * firstHeard] == 0.0f && capture.samples[2 * firstHeard + 1] == 0.0f)
        ++firstHeard;
    EXPECT_LT(firstHeard, start + kBlockFrames) << "the music is heard from the scene's first block";
    const size_t window = kOutputRate / 10;
    for (size_t at = firstHeard; at + window <= frames; at += window / 2)
        ASSERT_GT(Peak(capture, at, at + window), 0.0f) << "a silent tenth of a second " << double(at - start) / kOutputRate << " s into the menu";
    EXPECT_LT(LargestStep(capture, firstHeard, firstHeard + kOnsetFrames), 0.05f) << "the music starts without a step";
    ExpectUnderFullScaleAndInBand(capture, firstHeard, frames, "the title menu");
}

// The device carries the mix: a windowed run in real time under SDL's offscreen video and disk
// audio drivers leaves, in the disk driver's file, the samples the output recorder captured of the
// same run, from the device's first sounding block on, and they are the level's sound, not
// silence.
TEST(AudioCaptureProcess, AWindowedRunPlaysTheRecordedMixThroughTheDevice)
{
    bool hasDisk = false;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
        hasDisk = hasDisk || std::strcmp(SDL_GetAudioDriver(i), "disk") == 0;
    if (!hasDisk)
        GTEST_SKIP() << "this build of SDL2 has no disk audio driver";
    TemporaryFolder folder("audiodevice");
    const std::string disk = folder.PathOf("device.raw");
    // Under SDL the sanitizers' leak check stays off (its libraries keep what they allocate).
    const LevelRun run = RunBuiltLevel(folder, "windowed", 150,
                                       "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + disk +
                                           "' LP_NUM_THREADS=2 ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"",
                                       "-window");
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_TRUE(fs::exists(disk)) << run.output;
    const std::string bytes = ReadAll(disk);
    std::vector<float> pulled(bytes.size() / sizeof(float));
    std::memcpy(pulled.data(), bytes.data(), pulled.size() * sizeof(float));
    const Capture capture = ReadCapture(run.wav);
    ASSERT_EQ(capture.channels, 2);
    ASSERT_GT(pulled.size(), size_t(2 * kOutputRate)) << "the device pulled more than a second";
    // SDL opens a device paused and plays silence of its own until the player starts it (a block
    // or so when the machine is loaded), and the recorder may have seen blocks before the
    // device's first pull: the device's first sounding block is found in the capture at a block's
    // start, and from there on the two agree sample for sample.
    const size_t firstSound = size_t(std::find_if(pulled.begin(), pulled.end(), [](float v) { return v != 0.0f; }) - pulled.begin());
    ASSERT_LT(firstSound, pulled.size()) << "the device played nothing but silence";
    const size_t from = firstSound / 2 / kBlockFrames * kBlockFrames;
    ASSERT_LE(2 * (from + kOutputRate), pulled.size()) << "the device sounded for a second";
    size_t aligned = capture.samples.size();
    for (size_t at = 0; aligned == capture.samples.size() && 2 * (at + kOutputRate) <= capture.samples.size(); at += kBlockFrames)
        if (std::equal(pulled.begin() + long(2 * from), pulled.begin() + long(2 * (from + kOutputRate)), capture.samples.begin() + long(2 * at)))
            aligned = at;
    ASSERT_LT(aligned, capture.samples.size()) << "the device's first sounding second is nowhere in the capture";
    const size_t compared = std::min(pulled.size() / 2 - from, capture.samples.size() / 2 - aligned) - kBlockFrames;
    ASSERT_GT(compared, size_t(3 * kOutputRate)) << "the run was heard for more than 3 s";
    for (size_t i = 0; i < 2 * compared; ++i)
        ASSERT_EQ(pulled[2 * from + i], capture.samples[2 * aligned + i]) << "sample " << i << " the device played after its first sound";
    float peak = 0.0f;
    for (size_t i = 0; i < 2 * compared; ++i)
        peak = std::max(peak, std::fabs(pulled[2 * from + i]));
    EXPECT_GT(peak, 0.05f) << "the device carried the level's sound";
}

namespace
{
// A recorded play the capture checks hear: the default play (no scene: from the first scene
// through the menus into world 1 level 1, with the recorded touches and tilt that win it), or a
// level started by name with its recorded win. Headless on the null device: the mix is the same
// sample for sample as a drawn run's, at a fraction of its cost.
struct RecordedPlay
{
    const char* name;
    const char* scene; // null: the default play
    // The recorded win has hits hard enough to sound (a ball's roll clip played at the hit's
    // volume, which only a hit of more than a fifth of the ball's full impact reaches).
    bool hitsHeard = false;
};

std::string PlayArguments(const RecordedPlay& play, int& frames)
{
    const fs::path inputs = fs::path(ZELKO_ASSETS_FOLDER) / "Content/Inputs";
    const std::string input = play.scene == nullptr ? "Intro-To-Level-1-1.events" : std::string(play.scene) + ".win.events";
    // A level's recorded win names the frame it is played to ("# <level>: wins at frame <w>;
    // played to frame <n> ..."); the default play's is won by frame 1124. Either run goes on for
    // the level's closing fade and ends five seconds after the outcome.
    int won = 0, playedTo = 1124;
    if (play.scene != nullptr)
    {
        const std::string format = "# " + std::string(play.scene) + ": wins at frame %d; played to frame %d";
        EXPECT_EQ(sscanf(ReadAll(inputs / input).c_str(), format.c_str(), &won, &playedTo), 2) << input;
    }
    frames = playedTo + 6 * 30;
    return (play.scene != nullptr ? "-scene " + std::string(play.scene) + " " : std::string()) + "-random-seed 7 -quit-after-outcome 5 -input-events '" +
           (inputs / input).string() + "'";
}

// Every block start of the frames [from, to) at which a sound sets in: sounds are mixed from the
// first frame of a block, so an onset is a block start whose next 256 frames carry more than
// twice the RMS of the 256 before it (and more than a floor of 0.002).
std::vector<size_t> Onsets(const Capture& capture, size_t from, size_t to)
{
    constexpr size_t kSpan = 256;
    const float* samples = capture.samples.data();
    auto rms = [&](size_t a, size_t b) {
        double sum = 0;
        for (size_t i = 2 * a; i < 2 * b && i < capture.samples.size(); ++i)
            sum += double(samples[i]) * double(samples[i]);
        return std::sqrt(sum / double(2 * (b - a)));
    };
    std::vector<size_t> onsets;
    for (size_t block = std::max(kBlockFrames, (from + kBlockFrames - 1) / kBlockFrames * kBlockFrames); block + kSpan <= to; block += kBlockFrames)
        if (rms(block, block + kSpan) > 2.0 * rms(block - kSpan, block) + 0.002)
            onsets.push_back(block);
    return onsets;
}

// The longest run of the frames [from, to) in which no tenth of a second reaches 0.001 (60 dB
// under full scale), in seconds.
double LongestQuiet(const Capture& capture, size_t from, size_t to)
{
    const size_t window = kOutputRate / 10;
    size_t run = 0, longest = 0;
    for (size_t at = from; at + window <= to; at += window)
    {
        run = Peak(capture, at, at + window) < 0.001f ? run + window : 0;
        longest = std::max(longest, run);
    }
    return double(longest) / kOutputRate;
}

// The energy, a hop of 64 frames each, of the second difference of the values [from, to) (every
// stride-th value): a noise's envelope, which neither the pitch shift of a moving source nor its
// pan changes in shape, with the tones and chirps of the mix (all under 2 kHz) weighed down by 12
// dB an octave.
constexpr size_t kEnvelopeHop = 64;
std::vector<double> HighBandEnvelope(const float* values, size_t stride, size_t from, size_t to)
{
    std::vector<double> envelope;
    for (size_t hop = std::max<size_t>(from, 2); hop + kEnvelopeHop <= to; hop += kEnvelopeHop)
    {
        double energy = 0;
        for (size_t i = hop; i < hop + kEnvelopeHop; ++i)
        {
            const double d = double(values[i * stride]) - 2.0 * double(values[(i - 1) * stride]) + double(values[(i - 2) * stride]);
            energy += d * d;
        }
        envelope.push_back(energy);
    }
    return envelope;
}

// The correlation coefficient of the envelope b with a's values from the offset on.
double EnvelopeCorrelation(const std::vector<double>& a, size_t offset, const std::vector<double>& b)
{
    const size_t n = std::min(b.size(), a.size() - std::min(a.size(), offset));
    if (n < 2)
        return 0.0;
    double meanA = 0, meanB = 0;
    for (size_t k = 0; k < n; ++k)
    {
        meanA += a[offset + k];
        meanB += b[k];
    }
    meanA /= double(n);
    meanB /= double(n);
    double ab = 0, aa = 0, bb = 0;
    for (size_t k = 0; k < n; ++k)
    {
        ab += (a[offset + k] - meanA) * (b[k] - meanB);
        aa += (a[offset + k] - meanA) * (a[offset + k] - meanA);
        bb += (b[k] - meanB) * (b[k] - meanB);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

class RecordedPlayCapture : public ::testing::TestWithParam<RecordedPlay>
{
};
} // namespace

// The default play and a level of each world, recorded, checked with no reference: the mix stays
// under full scale (0.99); no two seconds of the menus (from the title menu's load to the level's)
// are silent; every sound that sets in (each onset the mix shows, each scene's first block, each
// goal's) starts without a step over 0.05; nothing from 16 kHz up comes within 60 dB of the
// strongest bin, over each sound's first 8192 frames and over the whole play in spans of 65536;
// and each ball hit the trace heard is found in the mix, by the correlation of its clip's
// envelope, within two frames of the hit's first block (the plays with hard hits have some).
TEST_P(RecordedPlayCapture, StaysUnderFullScaleInBandStartsEverySoundWithoutAStepAndSoundsItsHits)
{
    const RecordedPlay& play = GetParam();
    TemporaryFolder folder("audioplays");
    int frames = 0;
    const std::string arguments = PlayArguments(play, frames);
    const LevelRun run = RunBuiltPlayer(folder, play.name, frames, std::string(), "-nographics -no-frame-pacing", arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_GT(TraceFrame(run.output, "Level won: "), 0) << "the play wins its level\n" << run.output;
    const VirtualClock clock(run.clock);
    ASSERT_GT(clock.framesPerSecond, 0) << "the run's clock moved";
    const Capture capture = ReadCapture(run.wav);
    ASSERT_EQ(capture.channels, 2);
    ASSERT_EQ(capture.rate, kOutputRate);
    const size_t length = capture.samples.size() / 2;
    ASSERT_GT(length, size_t(10 * kOutputRate)) << "more than ten seconds were recorded";

    EXPECT_LT(Peak(capture, 0, length), 0.99f) << "the mix stays under full scale";

    if (play.scene == nullptr)
    {
        const long long menu = TraceFrame(run.output, "Scene loaded: MainMenu ");
        const long long level = TraceFrame(run.output, "Scene loaded: Level-1-1 ");
        ASSERT_GT(menu, 0) << run.output;
        ASSERT_GT(level, menu) << run.output;
        EXPECT_LE(LongestQuiet(capture, clock.FirstMixedIn(menu), clock.FirstMixedIn(level)), 2.0) << "seconds of silence in the menus";
    }

    std::vector<size_t> onsets = Onsets(capture, 0, length);
    for (const char* start : {"Scene loaded: ", "Goal for side "})
        for (long long frame : TraceFrames(run.output, start))
            onsets.push_back(clock.FirstMixedIn(frame));
    std::sort(onsets.begin(), onsets.end());
    onsets.erase(std::unique(onsets.begin(), onsets.end()), onsets.end());
    EXPECT_GT(onsets.size(), 3u) << "the play's sounds set in";
    constexpr size_t kSoundStart = 8192;
    for (size_t onset : onsets)
    {
        if (onset + kSoundStart > length || Peak(capture, onset, onset + kSoundStart) == 0.0f)
            continue;
        const double seconds = double(onset) / kOutputRate;
        // What already sounds (a noise, a high tone) makes steps of its own: the onset may add
        // no more than 0.05 to the largest of the 256 frames before it.
        const float before = LargestStep(capture, onset - std::min<size_t>(onset, 256), onset);
        EXPECT_LT(LargestStep(capture, onset, onset + kOnsetFrames), before + 0.05f)
            << "the sound that sets in " << seconds << " s in starts with a step";
        EXPECT_GE(SpectrumSupport::DecibelsAboveUnderPeak(LeftChannel(capture, onset, onset + kSoundStart), capture.rate, 16000.0), 60.0)
            << "the sound that sets in " << seconds << " s in reaches 16 kHz";
    }
    // Each hit the trace heard: the roll clip's envelope (its first half second) is found in the
    // mix, searched four frames either side of the hit's first block, within two frames of it.
    const std::vector<long long> hits = TraceFrames(run.output, "Ball hit heard ");
    if (play.hitsHeard)
    {
        EXPECT_FALSE(hits.empty()) << "the play's hard hits are heard\n" << run.output;
    }
    if (!hits.empty())
    {
        int rollRate = 0;
        const std::vector<int16_t> roll = SoundSamples("Roll", rollRate);
        ASSERT_EQ(rollRate, kOutputRate);
        std::vector<float> rollValues(roll.begin(), roll.end());
        // The clip's rise: a quiet lead-in of 32 hops, then its first tenth of a second (its
        // 50-ms attack and the start of its body; the ball may leave the level soon after).
        constexpr size_t kLeadIn = 32;
        std::vector<double> rollEnvelope(kLeadIn, 0.0);
        const std::vector<double> rise = HighBandEnvelope(rollValues.data(), 1, 0, std::min<size_t>(rollValues.size(), kOutputRate / 10));
        rollEnvelope.insert(rollEnvelope.end(), rise.begin(), rise.end());
        const size_t frameSpan = size_t(kOutputRate / clock.framesPerSecond);
        for (long long hit : hits)
        {
            const size_t expected = clock.FirstMixedIn(hit);
            const size_t from = expected - std::min(expected, 4 * frameSpan + kLeadIn * kEnvelopeHop);
            const std::vector<double> mix =
                HighBandEnvelope(capture.samples.data(), 2, from, std::min(length, expected + 4 * frameSpan + kOutputRate / 10));
            size_t best = 0;
            double bestScore = -2.0;
            for (size_t lag = 0; lag * kEnvelopeHop <= 8 * frameSpan + kLeadIn * kEnvelopeHop && lag < mix.size(); ++lag)
            {
                const double score = EnvelopeCorrelation(mix, lag, rollEnvelope);
                if (score > bestScore)
                {
                    bestScore = score;
                    best = std::max<size_t>(from, 2) + (lag + kLeadIn) * kEnvelopeHop;
                }
            }
            const double framesOff = (double(best) - double(expected)) / double(frameSpan);
            EXPECT_LE(std::fabs(framesOff), 2.0) << "the hit heard at frame " << hit << " sets in " << framesOff << " frames off";
            EXPECT_GT(bestScore, 0.5) << "the hit heard at frame " << hit << " is the roll clip";
        }
    }

    constexpr size_t kSpan = 65536;
    for (size_t at = 0; at + kSpan <= length; at += kSpan)
    {
        if (Peak(capture, at, at + kSpan) > 0.001f)
        {
            EXPECT_GE(SpectrumSupport::DecibelsAboveUnderPeak(LeftChannel(capture, at, at + kSpan), capture.rate, 16000.0), 60.0)
                << "the span from " << double(at) / kOutputRate << " s reaches 16 kHz";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Plays, RecordedPlayCapture,
                         ::testing::Values(RecordedPlay{"DefaultPlay", nullptr}, RecordedPlay{"World1", "Level-1-7", true},
                                           RecordedPlay{"World2", "Level-2-7"}, RecordedPlay{"World3", "Level-3-8"},
                                           RecordedPlay{"World4", "Level-4-5"}, RecordedPlay{"World5", "Level-5-4", true},
                                           RecordedPlay{"World6", "Level-6-7"}, RecordedPlay{"World7", "Level-7-7"}),
                         [](const ::testing::TestParamInfo<RecordedPlay>& info) { return std::string(info.param.name); });
