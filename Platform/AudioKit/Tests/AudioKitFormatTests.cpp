// Sounds the kit opens: sound-bank containers (whole files and ranges of a larger file) and WAV
// files in every bit depth, with every kind of damage refused before anything is read past it.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Platform/AudioKit/SoundBank.h"
#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"
#include "Platform/AudioKit/WavFile.h"

using namespace audiokit;

namespace
{
// Writes the value low byte first, the order of the header fields patched below: 999 becomes E7 03
// 00 00. The four bytes must already exist, since nothing here grows the vector or checks the
// offset.
void Set32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// The same values in every depth: multiples of 1/128 are exact in all of them.
std::vector<float> Exact(size_t count)
{
    // The values run from -127/128 to 127/128 and start again after 255 samples, so neither -1 nor
    // +1 occurs. The odd period keeps left and right different in interleaved stereo, so swapped
    // channels would show up in a comparison.
    std::vector<float> values;
    for (size_t i = 0; i < count; ++i)
        values.push_back(float(int(i % 255) - 127) / 128.0f);
    return values;
}
} // namespace

// Each length follows from 2205 stereo frames at 22050 Hz: 2205 / 22050 is 100 ms, and two 16-bit
// samples make 4 bytes a frame, 8820 in all. PCM and raw byte counts agree because the container
// holds plain 16-bit frames.
TEST_F(SilentOutputTest, AContainerOpensAsABankOfOneSoundWithItsLengths)
{
    Sound* bank = Bank(SineSamples(440, 22050, 2205, 0.5, 2), 22050, 2);
    ASSERT_NE(bank, nullptr);
    int subsounds = 0;
    ASSERT_EQ(bank->getNumSubSounds(&subsounds), FMOD_OK);
    EXPECT_EQ(subsounds, 1);
    Sound* sound = nullptr;
    ASSERT_EQ(bank->getSubSound(0, &sound), FMOD_OK);
    EXPECT_EQ(bank->getSubSound(1, &sound), FMOD_ERR_INVALID_PARAM);
    // Fetched again so that the checks below do not depend on what the refused index left in the
    // pointer.
    bank->getSubSound(0, &sound);
    unsigned int length = 0;
    sound->getLength(&length, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(length, 2205u);
    sound->getLength(&length, FMOD_TIMEUNIT_MS);
    EXPECT_EQ(length, 100u);
    sound->getLength(&length, FMOD_TIMEUNIT_PCMBYTES);
    EXPECT_EQ(length, 2205u * 4);
    sound->getLength(&length, FMOD_TIMEUNIT_RAWBYTES);
    EXPECT_EQ(length, 2205u * 4);
    // Starts at a value other than the expected 0, so the check passes only if the call writes the
    // state.
    int state = -1;
    ASSERT_EQ(sound->getOpenState(&state, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(sound->release(), FMOD_ERR_INVALID_PARAM) << "a sub-sound goes with its bank";
    EXPECT_EQ(bank->release(), FMOD_OK);
}

// A container inside a larger file: fileoffset and length place it; the user data comes along.
TEST_F(SilentOutputTest, ARangeOfALargerFileOpensWithItsOffsetAndLength)
{
    const std::vector<uint8_t> container = SoundBankBytes(SineSamples(440, 8000, 800), 8000, 1);
    // 100 bytes of filler go before the container and 37 after it. An open that ignored the offset
    // would meet 0xEE where the header should be, and one that ignored the length would meet
    // trailing bytes, which make a container a bad file.
    std::vector<uint8_t> file(100 + container.size() + 37, 0xDD);
    std::fill(file.begin(), file.begin() + 100, uint8_t(0xEE));
    std::copy(container.begin(), container.end(), file.begin() + 100);
    const std::string path = m_Folder.Write("sharedassets0.assets.resS", file.data(), file.size());
    int marker = 0;
    FMOD_CREATESOUNDEXINFO info;
    // Fields not set below must read as zero, because the structure also carries format, channel
    // and rate settings that this open does not use.
    memset(&info, 0, sizeof(info));
    info.cbsize = sizeof(info);
    info.fileoffset = 100;
    info.length = unsigned(container.size());
    info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
    info.userdata = &marker;
    Sound* sound = nullptr;
    ASSERT_EQ(m_System->createSound(path.c_str(), FMOD_CREATESAMPLE | FMOD_LOOP_OFF, &info, &sound), FMOD_OK);
    void* data = nullptr;
    sound->getUserData(&data);
    EXPECT_EQ(data, &marker);
    unsigned int frames = 0;
    sound->getLength(&frames, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(frames, 800u);

    // The offset is still 100, so a length equal to the whole file's size reaches 100 bytes past
    // its end.
    info.length = unsigned(file.size()); // past the end of the file
    EXPECT_EQ(m_System->createSound(path.c_str(), FMOD_CREATESAMPLE, &info, &sound), FMOD_ERR_FILE_BAD);
    // Here the start alone is out of range, one byte beyond the end, with no length given that
    // could be blamed.
    info.fileoffset = unsigned(file.size() + 1);
    info.length = 0;
    EXPECT_EQ(m_System->createSound(path.c_str(), FMOD_CREATESAMPLE, &info, &sound), FMOD_ERR_FILE_BAD);
    // The offset left from the step above is still bad, yet the answer changes to an invalid
    // parameter: the structure's size is checked before the range it describes.
    info.cbsize = 100;
    EXPECT_EQ(m_System->createSound(path.c_str(), FMOD_CREATESAMPLE, &info, &sound), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(m_System->createSound(m_Folder.PathOf("missing").c_str(), FMOD_CREATESAMPLE, nullptr, &sound), FMOD_ERR_FILE_NOTFOUND);
}

// Takes one good container and breaks one thing at a time. While the leading magic is intact, the
// answer must be a bad file and not an unknown format.
TEST_F(SilentOutputTest, DamagedContainersAreBadFiles)
{
    // 100 stereo frames of 16 bits, so the data is 400 bytes; the sizes written below are chosen
    // against that number.
    const std::vector<uint8_t> good = SoundBankBytes(SineSamples(440, 8000, 100, 0.5, 2), 8000, 2);
    struct Damage
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    // The patched offsets are 4 version, 8 format, 12 channels, 16 rate, 20 frame count and 24
    // data size. Rates 999 and 192001 sit just outside the accepted range. A data size of 396 is
    // still a whole 99 frames, so only comparing it with the frame count of 100 finds it.
    // 0x7FFFFFFF frames of 4 bytes need more than 32 bits for their size. Cutting 2 bytes leaves
    // half of the last frame.
    const Damage damages[] = {
        {"version", [](std::vector<uint8_t>& b) { Set32(b, 4, 2); }},
        {"format", [](std::vector<uint8_t>& b) { Set32(b, 8, 1); }},
        {"no channels", [](std::vector<uint8_t>& b) { Set32(b, 12, 0); }},
        {"nine channels", [](std::vector<uint8_t>& b) { Set32(b, 12, 9); }},
        {"rate too low", [](std::vector<uint8_t>& b) { Set32(b, 16, 999); }},
        {"rate too high", [](std::vector<uint8_t>& b) { Set32(b, 16, 192001); }},
        {"frames beyond the data", [](std::vector<uint8_t>& b) { Set32(b, 20, 0x7FFFFFFF); }},
        {"data size not the frames", [](std::vector<uint8_t>& b) { Set32(b, 24, 396); }},
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 2); }},
        {"header cut", [](std::vector<uint8_t>& b) { b.resize(20); }},
        {"trailing bytes", [](std::vector<uint8_t>& b) { b.push_back(0); }},
    };
    for (const Damage& damage : damages)
    {
        // A fresh copy for each case, so that damages do not add up and hide which check refused
        // the bytes.
        std::vector<uint8_t> bytes = good;
        damage.apply(bytes);
        Sound* sound = nullptr;
        // With no type suggested the kit has to recognise the container by itself, and must then
        // report the damage just as it does when told the type.
        for (const FMOD_SOUND_TYPE type : {FMOD_SOUND_TYPE_FSB, FMOD_SOUND_TYPE_UNKNOWN})
            EXPECT_EQ(OpenSoundBytes(m_System, m_Folder, bytes, type, FMOD_LOOP_OFF, &sound), FMOD_ERR_FILE_BAD) << damage.name << " " << type;
        // Neither failed open may store a sound, so a caller's null pointer stays null.
        EXPECT_EQ(sound, nullptr);
    }
    // Changing the first byte alone moves the answer from damage to a format not recognised, with
    // the suggestion or without it.
    std::vector<uint8_t> magic = good;
    magic[0] = 'X';
    Sound* sound = nullptr;
    EXPECT_EQ(OpenSoundBytes(m_System, m_Folder, magic, FMOD_SOUND_TYPE_FSB, FMOD_LOOP_OFF, &sound), FMOD_ERR_FORMAT)
        << "not a container at all: the caller may try again without the suggestion";
    EXPECT_EQ(OpenSoundBytes(m_System, m_Folder, magic, FMOD_SOUND_TYPE_UNKNOWN, FMOD_LOOP_OFF, &sound), FMOD_ERR_FORMAT);
}

TEST_F(SilentOutputTest, TypesOfLaterBuildsAndOtherKitsAreUnsupported)
{
    // The bytes are a good container, as the last open of this test shows, so each refusal comes
    // from the suggested type alone: a wrong suggestion is not replaced by detection.
    const std::vector<uint8_t> bytes = SoundBankBytes(SineSamples(440, 8000, 100), 8000, 1);
    Sound* sound = nullptr;
    for (const FMOD_SOUND_TYPE type : {FMOD_SOUND_TYPE_OGGVORBIS, FMOD_SOUND_TYPE_MPEG, FMOD_SOUND_TYPE_IT, FMOD_SOUND_TYPE_MOD, FMOD_SOUND_TYPE_S3M,
                                       FMOD_SOUND_TYPE_XM})
        EXPECT_EQ(OpenSoundBytes(m_System, m_Folder, bytes, type, FMOD_LOOP_OFF, &sound), FMOD_ERR_FORMAT) << type;
    // The ignored flags change nothing.
    EXPECT_EQ(OpenSoundBytes(m_System, m_Folder, bytes, FMOD_SOUND_TYPE_FSB, FMOD_IGNORETAGS | FMOD_MPEGSEARCH | FMOD_NONBLOCKING, &sound),
              FMOD_OK);
}

// Every depth read by the kit plays back the values written, channel to channel, exactly.
TEST_F(SilentOutputTest, WavFilesOfEveryDepthPlayTheirSamples)
{
    // An exact comparison works because nothing between file and recorder changes a value: the
    // rate is the mixer's 48000, so no frame is interpolated, and the samples are exact in each
    // format.
    for (const FMOD_SOUND_FORMAT format :
         {FMOD_SOUND_FORMAT_PCM8, FMOD_SOUND_FORMAT_PCM16, FMOD_SOUND_FORMAT_PCM24, FMOD_SOUND_FORMAT_PCM32, FMOD_SOUND_FORMAT_PCMFLOAT})
    {
        SCOPED_TRACE(format);
        // The recorder lives across the loop; without clearing it, the comparison below would see
        // the previous format's block first.
        m_Recorder.Clear();
        WavFile file;
        file.format = format;
        file.channels = 2;
        file.sampleRate = 48000;
        // 1024 stereo frames, exactly the one block that is mixed below, so the recording and the
        // source have the same length.
        file.samples = Exact(2 * 1024);
        Sound* sound = nullptr;
        for (const FMOD_SOUND_TYPE type : {FMOD_SOUND_TYPE_WAV, FMOD_SOUND_TYPE_UNKNOWN})
        {
            ASSERT_EQ(OpenSoundBytes(m_System, m_Folder, file.Encode(), type, FMOD_LOOP_OFF, &sound, "depth.wav"), FMOD_OK) << type;
            unsigned int bytes = 0;
            sound->getLength(&bytes, FMOD_TIMEUNIT_PCMBYTES);
            EXPECT_EQ(bytes, 2u * 1024u * unsigned(BytesPerSample(format)));
            // The next pass overwrites the pointer, so the first sound is released here. The one
            // opened without a suggested type is kept for the play below.
            if (type == FMOD_SOUND_TYPE_WAV)
                sound->release();
        }
        Play(sound);
        AdvanceBlocks(1);
        EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(m_Recorder.Samples(), file.samples, 0.0f));
        sound->release();

        // And the writer and reader agree without the kit.
        WavFile read;
        std::string error;
        const std::vector<uint8_t> encoded = file.Encode();
        ASSERT_TRUE(WavFile::Decode(encoded.data(), encoded.size(), read, error)) << error;
        EXPECT_EQ(read.format, format);
        EXPECT_EQ(read.samples, file.samples);
    }
}

// The result tells two refusals apart: a file that contradicts itself is bad, while a well-formed
// one in an encoding the kit does not read is unsupported.
TEST_F(SilentOutputTest, DamagedWavFilesAreBadFilesAndOtherEncodingsUnsupported)
{
    WavFile file;
    file.format = FMOD_SOUND_FORMAT_PCM16;
    file.channels = 1;
    file.sampleRate = 22050;
    file.samples = Exact(300);
    // 300 mono samples of 16 bits give 600 data bytes and a block alignment of 2, the values that
    // the damages below contradict.
    const std::vector<uint8_t> good = file.Encode();
    struct Damage
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> apply;
        FMOD_RESULT result;
    };
    // The offsets are those of a plain 44-byte WAV header: 16 format chunk size, 20 encoding, 22
    // channels, 24 rate, 32 block alignment, 34 bits, 36 data chunk name and 40 data size. Size
    // 599 ends inside the last 2-byte frame. 0x7FFFFFF0 added to the chunk's position would
    // overflow a signed 32-bit sum. Single-byte patches are enough where the field's high byte is
    // already zero.
    const Damage damages[] = {
        {"data past the end", [](std::vector<uint8_t>& b) { Set32(b, 40, 100000); }, FMOD_ERR_FILE_BAD},
        {"half a frame", [](std::vector<uint8_t>& b) { Set32(b, 40, 599); }, FMOD_ERR_FILE_BAD},
        {"format chunk too short", [](std::vector<uint8_t>& b) { Set32(b, 16, 8); }, FMOD_ERR_FILE_BAD},
        {"format chunk past the end", [](std::vector<uint8_t>& b) { Set32(b, 16, 0x7FFFFFF0); }, FMOD_ERR_FILE_BAD},
        {"no channels", [](std::vector<uint8_t>& b) { b[22] = 0; }, FMOD_ERR_FILE_BAD},
        {"rate zero", [](std::vector<uint8_t>& b) { Set32(b, 24, 0); }, FMOD_ERR_FILE_BAD},
        {"block alignment wrong", [](std::vector<uint8_t>& b) { b[32] = 3; }, FMOD_ERR_FILE_BAD},
        {"no data chunk", [](std::vector<uint8_t>& b) { memcpy(b.data() + 36, "junk", 4); }, FMOD_ERR_FILE_BAD},
        {"adpcm", [](std::vector<uint8_t>& b) { b[20] = 2; }, FMOD_ERR_FORMAT},
        {"12 bits", [](std::vector<uint8_t>& b) { b[34] = 12; }, FMOD_ERR_FORMAT},
    };
    for (const Damage& damage : damages)
    {
        std::vector<uint8_t> bytes = good;
        damage.apply(bytes);
        Sound* sound = nullptr;
        EXPECT_EQ(OpenSoundBytes(m_System, m_Folder, bytes, FMOD_SOUND_TYPE_WAV, FMOD_LOOP_OFF, &sound, "damaged.wav"), damage.result)
            << damage.name;
        // The standalone decoder must refuse the same bytes, but it answers only false and a
        // message, so bad and unsupported files are not told apart here.
        WavFile read;
        std::string error;
        EXPECT_FALSE(WavFile::Decode(bytes.data(), bytes.size(), read, error)) << damage.name;
        EXPECT_FALSE(error.empty());
    }
}

// Raw bytes take their format, channels and rate from the extended info.
TEST_F(SilentOutputTest, RawSoundsPlayTheFramesTheExtendedInfoDescribes)
{
    std::vector<uint8_t> bytes;
    std::vector<float> expected;
    for (int i = 0; i < 2048; ++i)
    {
        // The values run from -25600 to 25344, inside 16 bits, and divide by 32768 without
        // rounding: the first is -25600 / 32768 = -0.78125.
        const int16_t value = int16_t((i % 200 - 100) * 256);
        // Low byte first. The unsigned cast makes the shift work on the bit pattern of negative
        // values: -25600 is 0x9C00 and is stored as 00 9C.
        bytes.push_back(uint8_t(uint16_t(value)));
        bytes.push_back(uint8_t(uint16_t(value) >> 8));
        expected.push_back(float(value) / 32768.0f);
    }
    const std::string path = m_Folder.Write("clip.raw", bytes.data(), bytes.size());
    FMOD_CREATESOUNDEXINFO info;
    memset(&info, 0, sizeof(info));
    info.cbsize = sizeof(info);
    // A raw file has no header, so these three fields are the only source for the layout: 4096
    // bytes at 4 bytes a frame give the 1024 frames checked below.
    info.format = FMOD_SOUND_FORMAT_PCM16;
    info.numchannels = 2;
    info.defaultfrequency = 48000;
    Sound* sound = nullptr;
    ASSERT_EQ(m_System->createSound(path.c_str(), FMOD_OPENRAW | FMOD_CREATESAMPLE | FMOD_LOOP_OFF, &info, &sound), FMOD_OK);
    unsigned int frames = 0;
    sound->getLength(&frames, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(frames, 1024u);
    Play(sound);
    AdvanceBlocks(1);
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(m_Recorder.Samples(), expected, 0.0f));

    // No channels is a fault of the description, so it answers an invalid parameter. Three
    // channels are a valid description that the data does not fit, 682 frames with 4 bytes left
    // over, so the file is blamed instead.
    info.numchannels = 0;
    EXPECT_EQ(m_System->createSound(path.c_str(), FMOD_OPENRAW, &info, &sound), FMOD_ERR_INVALID_PARAM);
    info.numchannels = 3; // 4096 bytes are no whole frames of three 16-bit samples
    EXPECT_EQ(m_System->createSound(path.c_str(), FMOD_OPENRAW, &info, &sound), FMOD_ERR_FILE_BAD);
}
