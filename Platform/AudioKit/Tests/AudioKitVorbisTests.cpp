// Ogg Vorbis sounds: Ogg files (type 14) and the sound-bank container's Vorbis form (type 8),
// encoded by the test with vorbisenc, as samples and compressed samples; streams whose
// declarations disagree with themselves, with the kit's limits or with their container refused.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Platform/AudioKit/SoundBank.h"
#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"
#include "Platform/AudioKit/VorbisEncoder.h"

using namespace audiokit;

namespace
{
// Frames in one mixer block of the fixture's output. The tests count time in these, so it must
// stay equal to the block size the fixture starts the kit with.
constexpr int kBlock = 1024;

// Samples are interleaved, and channel c carries (c + 1) times the frequency at half scale: for
// 440 Hz stereo, 440 on the left and 880 on the right. Swapped or merged channels therefore change
// the capture.
std::vector<float> Sine(double frequency, int rate, uint32_t frames, int channels)
{
    std::vector<float> samples;
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(float(0.5 * std::sin(2.0 * M_PI * frequency * (c + 1) * double(i) / double(rate))));
    return samples;
}

// Encodes interleaved samples at a fixed quality and serial number, so tests can compare results
// byte by byte. The frame count is the sample count divided by channels, so 9600 stereo samples
// are 4800 frames. EXPECT is used because a function that returns a value cannot use ASSERT; a
// failed encode still returns whatever bytes there are.
std::vector<uint8_t> Ogg(const std::vector<float>& samples, int channels, int rate)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(EncodeVorbis(samples.data(), uint32_t(samples.size() / size_t(channels)), channels, rate, 0.6f, 7, bytes, error)) << error;
    return bytes;
}

// Writes the declared channels, rate and frame count as given, without comparing them to the
// stream. That lets a test wrap a damaged stream in a header that still states the right values.
// The buffer must have its full size before the append, which writes through a bare pointer.
std::vector<uint8_t> VorbisBank(const std::vector<uint8_t>& ogg, int channels, int rate, uint32_t frames)
{
    SoundBankInfo info;
    info.channels = uint32_t(channels);
    info.frequency = uint32_t(rate);
    info.frameCount = frames;
    std::vector<uint8_t> bytes(size_t(SoundBankVorbisSize(ogg.size())));
    AppendSoundBankVorbis(info, ogg.data(), ogg.size(), bytes.data());
    return bytes;
}

// Overwrites four bytes, lowest first, whatever the host's byte order: 44100 (0xAC44) becomes 44
// AC 00 00. There is no bounds check, so at + 4 must not pass the end of bytes.
void Set32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}
} // namespace

// Both carriers, all three modes: the same length and the same capture; and the capture is the
// source within the codec's noise (a check that trusts neither carrier).
TEST_F(SilentOutputTest, VorbisPlaysTheSameFromAnOggFileAndAContainerInEveryMode)
{
    struct Case
    {
        int channels, rate;
    };
    for (const Case& c : {Case{1, 48000}, Case{2, 22050}})
    {
        // A tenth of a second: 4800 frames at 48000 Hz, 2205 at 22050 Hz.
        const uint32_t frames = uint32_t(c.rate / 10);
        const std::vector<float> source = Sine(440, c.rate, frames, c.channels);
        const std::vector<uint8_t> ogg = Ogg(source, c.channels, c.rate);
        const std::vector<uint8_t> bank = VorbisBank(ogg, c.channels, c.rate, frames);
        std::vector<Sound*> played;
        // What must be released, as opposed to what is played: for a container that is the parent
        // sound, while its subsound goes into played and is not released by itself.
        std::vector<Sound*> owned;
        for (const FMOD_MODE mode : {FMOD_MODE(0), FMOD_CREATECOMPRESSEDSAMPLE, FMOD_CREATESTREAM})
        {
            Sound* file = nullptr;
            ASSERT_EQ(OpenSoundBytes(m_System, m_Folder, ogg, FMOD_SOUND_TYPE_OGGVORBIS, mode | FMOD_LOOP_OFF, &file, "music.ogg"), FMOD_OK);
            // The same file with no type given, so the kit has to recognise Ogg from the content
            // and end up with the same sound.
            Sound* probed = nullptr;
            ASSERT_EQ(OpenSoundBytes(m_System, m_Folder, ogg, FMOD_SOUND_TYPE_UNKNOWN, mode | FMOD_LOOP_OFF, &probed, "probed.ogg"), FMOD_OK);
            Sound* container = nullptr;
            ASSERT_EQ(OpenSoundBytes(m_System, m_Folder, bank, FMOD_SOUND_TYPE_FSB, mode | FMOD_LOOP_OFF, &container, "music.resS"), FMOD_OK);
            Sound* sub = nullptr;
            ASSERT_EQ(container->getSubSound(0, &sub), FMOD_OK);
            owned.insert(owned.end(), {file, probed, container});
            played.insert(played.end(), {file, probed, sub});
        }
        for (Sound* sound : played)
        {
            unsigned int length = 0, raw = 0;
            ASSERT_EQ(sound->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
            EXPECT_EQ(length, frames);
            // The raw length is that of the encoded stream even for a sound decoded on opening,
            // and for a subsound it leaves out the container's header.
            sound->getLength(&raw, FMOD_TIMEUNIT_RAWBYTES);
            EXPECT_EQ(raw, ogg.size());
        }
        // One after another, each in blocks of its own.
        const int blocksEach = int(uint64_t(frames) * 48000 / uint64_t(c.rate) / kBlock) + 2;
        // The recorder is not cleared between the two cases, so the second case's capture begins
        // after everything the first one recorded.
        const size_t start = m_Recorder.Channel(0).size();
        // Both cases last 4800 frames at the mixer's rate, or 4.7 blocks, so blocksEach is 4 + 2 =
        // 6. The spare room lets a sound end inside its own span; a tail running into the next
        // span would break the comparison below.
        for (Sound* sound : played)
        {
            ASSERT_NE(Play(sound), nullptr);
            AdvanceBlocks(blocksEach);
        }
        const std::vector<float> left = Left(), right = Right();
        const size_t span = size_t(blocksEach) * kBlock;
        ASSERT_GE(left.size(), start + span * played.size());
        // Compares with the first sound, the Ogg file opened as a decoded sample, frame by frame
        // and with no tolerance. ASSERT stops at the first difference instead of reporting
        // thousands.
        for (size_t k = 1; k < played.size(); ++k)
            for (size_t i = 0; i < span; ++i)
            {
                ASSERT_EQ(left[start + k * span + i], left[start + i]) << c.channels << " channels, sound " << k << " frame " << i;
                ASSERT_EQ(right[start + k * span + i], right[start + i]) << c.channels << " channels, sound " << k << " frame " << i;
            }
        // Only this case can be set against the source directly: at 22050 Hz the mixer resamples,
        // and recorded frames no longer pair one to one with source frames.
        if (c.channels == 1 && c.rate == 48000)
        {
            // At the mixer's rate, centred: the left channel is the decoded source times cos(pi/4).
            size_t first = start;
            // The first frame that is not exactly zero is taken as source frame 0. The limit of
            // one block checked below also keeps the later reads inside the span: 1024 + 4800 is
            // less than 6144.
            while (first < start + span && left[first] == 0.0f)
                ++first;
            ASSERT_LT(first, start + span);
            ASSERT_LE(first, start + kBlock) << "the sound starts within its first block";
            double signal = 0, noise = 0;
            for (uint32_t i = 0; i < frames; ++i)
            {
                // Divides out the centre pan's gain of about 0.707 so that the level matches the
                // source; otherwise the level difference would count as noise.
                const double decoded = double(left[first + i]) / std::cos(M_PI / 4);
                signal += double(source[i]) * double(source[i]);
                noise += (decoded - double(source[i])) * (decoded - double(source[i]));
            }
            // 30 dB means the noise holds less than a thousandth of the signal's energy. The
            // half-scale sine sums to 4800 * 0.125 = 600, so the squared errors must stay below
            // 0.6 in total.
            EXPECT_GT(10.0 * std::log10(signal / noise), 30.0) << "signal-to-noise of the decoded stream";
        }
        for (Sound* sound : owned)
            EXPECT_EQ(sound->release(), FMOD_OK);
    }
}

// A negative frequency plays a sound backwards. A decoded sample can be read in either direction,
// while a compressed one is decoded forwards as it plays, so the same call must be refused there.
TEST_F(SilentOutputTest, CompressedVorbisRefusesANegativeFrequencyAndSamplesTakeIt)
{
    const std::vector<uint8_t> ogg = Ogg(Sine(440, 48000, 4800, 1), 1, 48000);
    Sound* compressed = nullptr;
    Sound* sample = nullptr;
    ASSERT_EQ(OpenSoundBytes(m_System, m_Folder, ogg, FMOD_SOUND_TYPE_OGGVORBIS, FMOD_CREATECOMPRESSEDSAMPLE, &compressed, "a.ogg"), FMOD_OK);
    ASSERT_EQ(OpenSoundBytes(m_System, m_Folder, ogg, FMOD_SOUND_TYPE_OGGVORBIS, 0, &sample, "b.ogg"), FMOD_OK);
    Channel* channel = Play(compressed);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->setFrequency(-48000), FMOD_ERR_INVALID_PARAM);
    channel = Play(sample);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->setFrequency(-48000), FMOD_OK);
    compressed->release();
    sample->release();
}

TEST_F(SilentOutputTest, DamagedOggStreamsAndContainersThatDisagreeWithTheirStreamAreBadFiles)
{
    const uint32_t frames = 9600;
    const std::vector<uint8_t> ogg = Ogg(Sine(440, 48000, frames, 1), 1, 48000);
    // The first audio page follows the three header packets' pages; damage well inside the audio.
    struct Damage
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    // Changing a single byte breaks the checksum of the Ogg page it lies in. The audio page case
    // is far into the file, so opening has to examine the stream beyond its headers to refuse it.
    const Damage oggDamages[] = {
        {"identification header", [](std::vector<uint8_t>& b) { b[40] ^= 0x5A; }},
        {"audio page", [](std::vector<uint8_t>& b) { b[b.size() * 3 / 4] ^= 0x5A; }},
        {"no more than the capture pattern", [](std::vector<uint8_t>& b) { b.resize(4); }},
        {"headers only", [](std::vector<uint8_t>& b) { b.resize(200); }},
    };
    for (const Damage& damage : oggDamages)
    {
        std::vector<uint8_t> bytes = ogg;
        damage.apply(bytes);
        Sound* sound = nullptr;
        EXPECT_EQ(OpenSoundBytes(m_System, m_Folder, bytes, FMOD_SOUND_TYPE_OGGVORBIS, 0, &sound, "damaged.ogg"), FMOD_ERR_FILE_BAD)
            << damage.name;
        EXPECT_EQ(sound, nullptr);
        // The header is built from the damaged bytes, so its data size fits them and its other
        // fields state the right values. The refusal must therefore come from the stream itself.
        EXPECT_EQ(OpenSoundBytes(m_System, m_Folder, VorbisBank(bytes, 1, 48000, frames), FMOD_SOUND_TYPE_FSB, 0, &sound, "damaged.resS"),
                  FMOD_ERR_FILE_BAD)
            << damage.name << " in a container";
    }
    const std::vector<uint8_t> good = VorbisBank(ogg, 1, 48000, frames);
    // Here the stream starts out good and the header is changed: offsets 12, 16, 20 and 24 hold
    // channels, rate, frame count and data size. Using the whole file's size as the data size
    // overshoots by the length of the header. The case without data also sets the size to 0, so
    // that header and file agree and emptiness alone is refused. These offsets must follow the
    // container's layout.
    const Damage bankDamages[] = {
        {"two channels", [](std::vector<uint8_t>& b) { Set32(b, 12, 2); }},
        {"another rate", [](std::vector<uint8_t>& b) { Set32(b, 16, 44100); }},
        {"one frame more", [&](std::vector<uint8_t>& b) { Set32(b, 20, frames + 1); }},
        {"one frame less", [&](std::vector<uint8_t>& b) { Set32(b, 20, frames - 1); }},
        {"data size beyond the range", [](std::vector<uint8_t>& b) { Set32(b, 24, uint32_t(b.size())); }},
        {"no data", [](std::vector<uint8_t>& b) { b.resize(kSoundBankHeaderSize); Set32(b, 24, 0); }},
        {"PCM samples in place of the stream", [](std::vector<uint8_t>& b) { std::fill(b.begin() + 32, b.end(), uint8_t(0x11)); }},
    };
    for (const Damage& damage : bankDamages)
    {
        std::vector<uint8_t> bytes = good;
        damage.apply(bytes);
        Sound* sound = nullptr;
        EXPECT_EQ(OpenSoundBytes(m_System, m_Folder, bytes, FMOD_SOUND_TYPE_FSB, 0, &sound, "disagrees.resS"), FMOD_ERR_FILE_BAD) << damage.name;
    }
    // A stream of more channels than the kit plays is refused from its declaration.
    const std::vector<uint8_t> nine = Ogg(Sine(440, 48000, 960, 9), 9, 48000);
    Sound* sound = nullptr;
    EXPECT_EQ(OpenSoundBytes(m_System, m_Folder, nine, FMOD_SOUND_TYPE_OGGVORBIS, 0, &sound, "nine.ogg"), FMOD_ERR_FILE_BAD);
    // The container declares nine channels too, so it agrees with its stream and the channel limit
    // is what refuses it.
    EXPECT_EQ(OpenSoundBytes(m_System, m_Folder, VorbisBank(nine, 9, 48000, 960), FMOD_SOUND_TYPE_FSB, 0, &sound, "nine.resS"),
              FMOD_ERR_FILE_BAD);
}

// The same samples, quality and serial number encode to the same bytes; another serial differs.
namespace
{
// stdio file hooks that refuse a position at or past the file's end, as the engine's archive
// members do.
struct BoundedFile
{
    FILE* file = nullptr;
    // Taken when the file is opened; BoundedSeek measures positions against it.
    unsigned size = 0;
};

// The wrapper is allocated only after a successful open, so a failure leaves the handle unwritten
// and nothing to free. The size is copied after OpenStdioFile has filled it in.
FMOD_RESULT BoundedOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    void* file = nullptr;
    const FMOD_RESULT opened = OpenStdioFile(name, size, &file);
    if (opened == FMOD_OK)
        *handle = new BoundedFile{static_cast<FILE*>(file), *size};
    return opened;
}

// Closes the stdio file before deleting the wrapper that holds its pointer.
FMOD_RESULT BoundedClose(void* handle, void*)
{
    fclose(static_cast<BoundedFile*>(handle)->file);
    delete static_cast<BoundedFile*>(handle);
    return FMOD_OK;
}

FMOD_RESULT BoundedRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    *read = unsigned(fread(buffer, 1, size, static_cast<BoundedFile*>(handle)->file));
    // A short read still delivers its bytes and their count along with the end-of-file code:
    // asking for 4096 with 100 left gives 100 bytes and FMOD_ERR_FILE_EOF.
    return *read == size ? FMOD_OK : FMOD_ERR_FILE_EOF;
}

FMOD_RESULT BoundedSeek(void* handle, unsigned int position, void*)
{
    const BoundedFile* bounded = static_cast<BoundedFile*>(handle);
    // In a file of 1000 bytes, 999 is accepted and 1000 refused. Plain fseek would accept 1000, so
    // without this check the test would not exercise what it is for.
    if (position >= bounded->size)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    return fseek(bounded->file, long(position), SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_COULDNOTSEEK;
}
} // namespace

// A Vorbis stream, an Ogg file or a container's range, streams over file hooks that refuse a
// position at the file's end, whether the stream ends its file or other bytes follow it: it opens
// with its own length and plays as the same bytes opened as a compressed sample, on across the
// loop's end.
TEST_F(SilentOutputTest, AVorbisStreamOpensOverFilesThatRefuseASeekToTheirEnd)
{
    // The hooks apply to the whole system, so the test puts the default file access back at its
    // end.
    ASSERT_EQ(m_System->setFileSystem(BoundedOpen, BoundedClose, BoundedRead, BoundedSeek, nullptr, nullptr, 0), FMOD_OK);
    // Longer than the decoder's first reads, so that it must seek to the end to find its length.
    // Noise, which the codec cannot squeeze below that.
    const uint32_t frames = 48000 * 8;
    std::vector<float> noise(frames);
    uint32_t state = 12345;
    for (float& sample : noise)
    {
        // A generator with a fixed seed, relying on unsigned wrap-around, so every run encodes the
        // same noise.
        state = state * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, which a float holds exactly, and maps them to -0.5 up to just
        // under 0.5: a state of 0 gives -0.5 and 0x80000000 gives 0.
        sample = float(int32_t(state >> 8) - (1 << 23)) / float(1 << 24);
    }
    const std::vector<uint8_t> ogg = Ogg(noise, 1, 48000);
    // Guards the premise above: if the encoder ever made the stream small, the decoder might find
    // its length without seeking and the test would prove nothing.
    ASSERT_GT(ogg.size(), 100000u);
    const std::vector<uint8_t> bank = VorbisBank(ogg, 1, 48000, frames);
    struct Case
    {
        const char* name;
        const std::vector<uint8_t>* bytes;
        FMOD_SOUND_TYPE type;
        size_t trailing; // bytes after the stream's range in its file
    };
    const Case cases[] = {
        {"an Ogg file", &ogg, FMOD_SOUND_TYPE_OGGVORBIS, 0},
        {"a container ending its file", &bank, FMOD_SOUND_TYPE_FSB, 0},
        {"a container with bytes after it", &bank, FMOD_SOUND_TYPE_FSB, 100},
    };
    // 384000 / 1024 is exactly 375 blocks, so 8 more play 8192 frames of the second pass.
    const int blocks = int(frames / kBlock) + 8; // across the loop's end
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = *c.bytes;
        file.resize(file.size() + c.trailing, 0x33);
        const std::string path = m_Folder.Write("bounded.bin", file.data(), file.size());
        FMOD_CREATESOUNDEXINFO info;
        memset(&info, 0, sizeof(info));
        info.cbsize = sizeof(info);
        info.suggestedsoundtype = c.type;
        // The length covers the sound without its trailing bytes. With 100 bytes after it, the
        // sound's end is an ordinary position in the file; with none, it is the position the hooks
        // refuse.
        info.length = unsigned(c.bytes->size());
        std::vector<std::vector<float>> renders;
        // The compressed sample comes first and serves as the reference: renders[0] is that sample
        // and renders[1] the stream.
        for (const FMOD_MODE mode : {FMOD_CREATECOMPRESSEDSAMPLE, FMOD_CREATESTREAM})
        {
            Sound* sound = nullptr;
            ASSERT_EQ(m_System->createSound(path.c_str(), mode | FMOD_LOOP_NORMAL | FMOD_SOFTWARE, &info, &sound), FMOD_OK) << mode;
            Sound* played = sound;
            if (c.type == FMOD_SOUND_TYPE_FSB)
            {
                ASSERT_EQ(sound->getSubSound(0, &played), FMOD_OK);
            }
            unsigned int length = 0;
            ASSERT_EQ(played->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
            EXPECT_EQ(length, frames);
            m_Recorder.Clear();
            Channel* channel = Play(played);
            ASSERT_NE(channel, nullptr);
            AdvanceBlocks(blocks);
            // Copied before the stop, so the fade-out stays out of the capture. A looping sound
            // does not end by itself, and without the stop it would be heard in the next
            // recording.
            renders.push_back(Left());
            StopAndFade(channel);
            EXPECT_EQ(sound->release(), FMOD_OK);
        }
        ASSERT_EQ(renders[0].size(), renders[1].size());
        EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(renders[1], renders[0], 0.0f));
        // Two silent captures would also match each other. Noise at this level, halved in power by
        // the centre pan, sums to roughly 16000, so 100 is far below a proper render and well
        // above silence.
        double energy = 0;
        for (float sample : renders[1])
            energy += double(sample) * double(sample);
        EXPECT_GT(energy, 100.0) << "the stream is heard, not silence";
    }
    ASSERT_EQ(m_System->setFileSystem(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), FMOD_OK);
}

// The serial number is written into the Ogg pages, so 99 and 100 must give different bytes even
// for the same audio.
TEST(VorbisEncoderTest, TheSameInputEncodesToTheSameBytes)
{
    const std::vector<float> source = Sine(440, 44100, 8820, 2);
    std::vector<uint8_t> first, second, other;
    std::string error;
    ASSERT_TRUE(EncodeVorbis(source.data(), 8820, 2, 44100, 0.4f, 99, first, error)) << error;
    ASSERT_TRUE(EncodeVorbis(source.data(), 8820, 2, 44100, 0.4f, 99, second, error)) << error;
    ASSERT_TRUE(EncodeVorbis(source.data(), 8820, 2, 44100, 0.4f, 100, other, error)) << error;
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    // Zero channels must be reported as a failure. This comes last because it reuses other as its
    // output, after the comparison that needs its contents.
    EXPECT_FALSE(EncodeVorbis(source.data(), 8820, 0, 44100, 0.4f, 1, other, error));
}

// Channels playing one compressed sample at once each decode their own copy: two plays a little
// apart, one on each side, render as the same two plays of the decoded sample.
TEST_F(SilentOutputTest, ChannelsOfACompressedSampleDecodeTheirOwnCopies)
{
    const std::vector<uint8_t> ogg = Ogg(Sine(440, 48000, 9600, 1), 1, 48000);
    std::vector<std::vector<float> > captures;
    for (const FMOD_MODE mode : {FMOD_MODE(0), FMOD_CREATECOMPRESSEDSAMPLE})
    {
        Sound* sound = nullptr;
        ASSERT_EQ(OpenSoundBytes(m_System, m_Folder, ogg, FMOD_SOUND_TYPE_OGGVORBIS, mode | FMOD_LOOP_OFF, &sound, "twice.ogg"), FMOD_OK);
        m_Recorder.Clear();
        unsigned int hi = 0, lo = 0;
        // The clock is read while nothing plays, and both channels start paused, so neither is
        // heard before its pan and delay are set.
        ASSERT_EQ(m_System->getDSPClock(&hi, &lo), FMOD_OK);
        Channel* first = Play(sound, nullptr, true);
        Channel* second = Play(sound, nullptr, true);
        ASSERT_NE(first, second);
        first->setPan(-1.0f);
        second->setPan(1.0f);
        // Starts 2 * 1024 + 1000 = 3048 frames after the clock just read, in the middle of a
        // block. The first play lasts 9600 frames, so the two overlap while standing at different
        // places in the stream.
        second->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, hi, lo + 2 * kBlock + 1000);
        first->setPaused(false);
        second->setPaused(false);
        // 14 blocks are 14336 frames, enough for the second play to finish at 3048 + 9600 = 12648.
        AdvanceBlocks(14);
        captures.push_back(m_Recorder.Samples());
        ASSERT_EQ(sound->release(), FMOD_OK);
    }
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(captures[1], captures[0], 0.0f));
    // The capture is interleaved stereo, so this is the right-hand sample of frame 3148, 100
    // frames into the second play. The first play is panned fully left and cannot account for it.
    EXPECT_NE(captures[1][2 * (2 * kBlock + 1000 + 100) + 1], 0.0f) << "the second play is heard on the right";
}

// A compressed sample's first play may take the decoder that checked its bytes when it opened;
// others open their own, and a sample opened later or released first takes that decoder away.
// In every order of opens, plays and releases, each play renders exactly as the decoded sample.
TEST_F(SilentOutputTest, CompressedPlaysRenderAsTheDecodedSampleInEveryOrderOfOpens)
{
    // The two differ in pitch and length, so a play that used the other sample's decoder would not
    // match its reference.
    const std::vector<uint8_t> oggs[2] = {Ogg(Sine(440, 48000, 4800, 1), 1, 48000), Ogg(Sine(660, 48000, 6000, 1), 1, 48000)};
    const int blocks = 8;
    // 8 blocks are 8192 frames, longer than either sound (4800 and 6000), so a play has ended
    // before the next render clears the recorder and starts another.
    const auto render = [&](Sound* sound) {
        m_Recorder.Clear();
        EXPECT_NE(Play(sound), nullptr);
        AdvanceBlocks(blocks);
        return m_Recorder.Samples();
    };
    std::vector<float> decoded[2];
    for (int s = 0; s < 2; ++s)
    {
        Sound* sound = nullptr;
        ASSERT_EQ(OpenSoundBytes(m_System, m_Folder, oggs[s], FMOD_SOUND_TYPE_OGGVORBIS, FMOD_LOOP_OFF, &sound, "decoded.ogg"), FMOD_OK);
        decoded[s] = render(sound);
        ASSERT_EQ(sound->release(), FMOD_OK);
    }
    // If the references were equal, a mix-up between the two sounds would pass unnoticed.
    ASSERT_NE(decoded[0], decoded[1]);
    enum Step
    {
        Open0,
        Open1,
        Play0,
        Play1,
        Release0,
        Release1,
    };
    // In turn: a second play after the first may have taken the decoder; a later open before the
    // earlier sound plays; that later sound released unplayed; a release before the next open; and
    // a release after playing while the other sound waits. An order must open a sound before
    // playing or releasing it, since the steps use its pointer unchecked, and must not open one
    // twice without a release between.
    const std::vector<Step> orders[] = {
        {Open0, Play0, Play0},
        {Open0, Open1, Play0, Play1, Play0},
        {Open0, Open1, Release1, Play0},
        {Open0, Release0, Open1, Play1},
        {Open1, Open0, Play1, Release1, Play0},
    };
    for (size_t o = 0; o < std::size(orders); ++o)
    {
        SCOPED_TRACE(o);
        Sound* sounds[2] = {nullptr, nullptr};
        for (const Step step : orders[o])
        {
            const int s = (step == Open1 || step == Play1 || step == Release1) ? 1 : 0;
            if (step == Open0 || step == Open1)
            {
                // Each sound has a file name of its own, so opening the second does not overwrite
                // a file the first may still be using.
                ASSERT_EQ(OpenSoundBytes(m_System, m_Folder, oggs[s], FMOD_SOUND_TYPE_OGGVORBIS, FMOD_CREATECOMPRESSEDSAMPLE | FMOD_LOOP_OFF,
                                         &sounds[s], s == 0 ? "first.ogg" : "second.ogg"),
                          FMOD_OK);
            }
            else if (step == Play0 || step == Play1)
            {
                EXPECT_EQ(render(sounds[s]), decoded[s]) << "sound " << s;
            }
            else
            {
                ASSERT_EQ(sounds[s]->release(), FMOD_OK);
                // Cleared so that the loop below, which releases whatever an order left open, does
                // not release this sound a second time.
                sounds[s] = nullptr;
            }
        }
        for (Sound* sound : sounds)
        {
            if (sound != nullptr)
            {
                EXPECT_EQ(sound->release(), FMOD_OK);
            }
        }
    }
}
