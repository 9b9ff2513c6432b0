// Audio clips: their stored form in every transfer kind, and their samples read back from a
// sound-bank container in a resource file, with every kind of damage refused.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/SoundBank.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Serialization/TransferFlags.h"

namespace
{
// The clip's stored form written out field by field, as a file of another build would hold it.
// Without the resource and the three options after the sub-sound index it is the form of a build
// that did not store them.
struct StoredClip
{
    // Store's tree for this struct gets this as its root type, and the first test expects the same
    // type from a clip that is written back.
    static const char* GetTypeString() { return "AudioClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order of these calls is the byte layout. The names matter to a tolerant read, which
        // matches fields by them, while a plain binary read depends on order and alignment alone.
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        transfer.Transfer(loadType, "m_LoadType");
        transfer.Transfer(channels, "m_Channels");
        transfer.Transfer(frequency, "m_Frequency");
        transfer.Transfer(bitsPerSample, "m_BitsPerSample");
        transfer.Transfer(length, "m_Length");
        transfer.Transfer(tracker, "m_IsTrackerFormat");
        transfer.Transfer(ambisonic, "m_Ambisonic");
        // The four ints, the float and the two bools take 22 bytes, so two bytes of padding bring
        // the sub-sound index back to a multiple of four.
        transfer.Align();
        transfer.Transfer(subsound, "m_SubsoundIndex");
        // Leaving these calls out removes the fields from the bytes and from the tree alike, so a
        // reader finds no trace of them.
        if (withOptions)
        {
            transfer.Transfer(preload, "m_PreloadAudioData");
            transfer.Transfer(background, "m_LoadInBackground");
            transfer.Transfer(legacy3D, "m_Legacy3D");
            transfer.Align();
            transfer.Transfer(resource, "m_Resource");
        }
        transfer.Transfer(compression, "m_CompressionFormat");
        // With a four-byte int last, this adds no padding, but it still marks m_CompressionFormat
        // as aligned in the tree, which the first test checks.
        transfer.Align();
    }

    // Chooses between the two stored forms and is never transferred itself.
    bool withOptions = true;
    core::string name{"Click"};
    int32_t loadType = 2, channels = 2, frequency = 22050, bitsPerSample = 16;
    // 1.25 has an exact binary form, so the length can be compared with EXPECT_EQ rather than
    // within a tolerance.
    float length = 1.25f;
    bool tracker = true, ambisonic = true;
    int32_t subsound = 3;
    bool preload = false, background = true, legacy3D = true;
    // The offset needs more than 32 bits: cut to 32 it would become 0x10, and the comparison of
    // resources would fail.
    StreamedResource resource{"sharedassets0.assets.resS", 0x100000010ull, 4242};
    int32_t compression = 7;
};

// Compares through the clip's getters, so it shows what a caller would see after a read. It looks
// at all the option fields whatever withOptions says, so after reading the shorter form the caller
// must pass the values expected to remain.
void ExpectClipHolds(const AudioClip& clip, const StoredClip& stored)
{
    EXPECT_STREQ(clip.GetName(), stored.name.c_str());
    EXPECT_EQ(clip.GetLoadType(), stored.loadType);
    EXPECT_EQ(clip.GetChannelCount(), stored.channels);
    EXPECT_EQ(clip.GetFrequency(), stored.frequency);
    EXPECT_EQ(clip.GetBitsPerSample(), stored.bitsPerSample);
    EXPECT_EQ(clip.GetLength(), stored.length);
    EXPECT_EQ(clip.IsTrackerFormat(), stored.tracker);
    EXPECT_EQ(clip.IsAmbisonic(), stored.ambisonic);
    EXPECT_EQ(clip.GetSubsoundIndex(), stored.subsound);
    EXPECT_EQ(clip.GetPreloadAudioData(), stored.preload);
    EXPECT_EQ(clip.GetLoadInBackground(), stored.background);
    EXPECT_EQ(clip.GetLegacy3D(), stored.legacy3D);
    EXPECT_TRUE(clip.GetResource() == stored.resource) << clip.GetResource().m_Source.c_str();
    EXPECT_EQ(clip.GetCompressionFormat(), stored.compression);
}

class AudioClipTest : public ::testing::Test
{
protected:
    // Deletes the clips here rather than at the end of each test, so they are also deleted when an
    // ASSERT leaves the test body early.
    ~AudioClipTest() override
    {
        for (AudioClip* clip : m_Clips)
            DeleteObject(clip);
    }

    // The fixture keeps ownership of the clip. The returned pointer stays good when later calls
    // make the vector grow, since only the pointers in it move.
    AudioClip* NewClip()
    {
        m_Clips.push_back(CreateObject<AudioClip>());
        return m_Clips.back();
    }

    std::vector<AudioClip*> m_Clips;
};
}

TEST_F(AudioClipTest, StoredFormHoldsEveryFieldInOrderWithItsAlignments)
{
    const StoredClip stored;
    // Transfer is not const, so a copy is stored and the const original remains as the
    // expectation.
    StoredClip source = stored;
    const StoredData image = Store(source);
    // Name 4 + 5 padded to 12; four ints, the length and two bools padded to 24; the sub-sound
    // index and three bools 8; the resource's path 4 + 25 padded to 32 and two UInt64s; the
    // compression format.
    ASSERT_EQ(image.bytes.size(), 12u + 24 + 8 + 32 + 16 + 4);

    AudioClip* read = NewClip();
    std::vector<uint8_t> padded(image.bytes);
    // The 16 spare bytes make the one block 112 bytes long for 96 bytes of data, and the cache is
    // told only of the 96.
    padded.resize(image.bytes.size() + 16);
    uint8_t* block = padded.data();
    MemoryCacherReadBlocks blocks(&block, int32_t(image.bytes.size()), padded.size());
    BinaryReadTransfer binary;
    binary.GetCache().Init(blocks, 0, image.bytes.size());
    read->VirtualTransferRead(binary);
    // The plain binary read must finish exactly at byte 96. A field or an alignment too many or
    // too few would move the end, even if the values before it came out right.
    EXPECT_EQ(binary.GetCache().End(), image.bytes.size());
    ExpectClipHolds(*read, stored);

    // The clip writes back the very bytes and describes them with the same tree.
    const StoredData written = Store(*read);
    EXPECT_EQ(written.bytes, image.bytes);
    EXPECT_TRUE(written.tree.Root() && image.tree.Root());
    EXPECT_STREQ(written.tree.Root().Type(), "AudioClip");
    std::vector<std::string> names;
    // Walks only the direct children of the root and appends " |" to those that carry the align
    // flag. m_Resource has no mark of its own, although the path inside it is padded.
    for (TypeTreeCursor field = written.tree.Root().FirstChild(); field; field = field.NextSibling())
        names.push_back(std::string(field.Name()) + ((field.GetNode().m_MetaFlag & kMetaAlignBytes) != 0 ? " |" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name |", "m_LoadType", "m_Channels", "m_Frequency", "m_BitsPerSample", "m_Length",
                                               "m_IsTrackerFormat", "m_Ambisonic |", "m_SubsoundIndex", "m_PreloadAudioData",
                                               "m_LoadInBackground", "m_Legacy3D |", "m_Resource", "m_CompressionFormat |"}));
    const TypeTreeCursor resource = written.tree.Root().FindChildByPath("m_Resource");
    EXPECT_STREQ(resource.Type(), "StreamedResource");
    EXPECT_STREQ(resource.FindChildByPath("m_Source").Type(), "string");
    EXPECT_STREQ(resource.FindChildByPath("m_Offset").Type(), "UInt64");
    EXPECT_STREQ(resource.FindChildByPath("m_Size").Type(), "UInt64");

    // A fresh clip is used, so nothing left by the binary read can make this one pass.
    AudioClip* tolerant = NewClip();
    ReadTolerantly(*tolerant, image);
    ExpectClipHolds(*tolerant, stored);
}

TEST_F(AudioClipTest, TolerantReadKeepsTheFieldsAFileDoesNotStore)
{
    StoredClip full;
    AudioClip* clip = NewClip();
    // The first read gives the options and the resource known values, so the second has something
    // to preserve.
    ReadTolerantly(*clip, Store(full));

    StoredClip older;
    // Only the name, the channels and the compression format differ from the first form. The three
    // options and the resource are absent from this one.
    older.withOptions = false;
    older.name = "Older";
    older.channels = 1;
    older.compression = 0;
    ReadTolerantly(*clip, Store(older));
    // The stored ones are taken, the others stay as the first read left them.
    StoredClip expected = full;
    expected.name = "Older";
    expected.channels = 1;
    expected.compression = 0;
    ExpectClipHolds(*clip, expected);
}

namespace
{
// A resource file with a container of frames of two channels 64 bytes into it, and the clip that
// names it.
struct ResourceFixture
{
    // The container does not start at the file's beginning, so a reader that ignored the offset
    // would meet filler instead of a header.
    static constexpr uint64_t kOffset = 64;
    static constexpr uint32_t kFrames = 300;

    ResourceFixture()
    {
        info.channels = 2;
        info.frequency = 22050;
        info.frameCount = kFrames;
        // The cast keeps the low 16 bits: sample 0 is -30000 and sample 599 wraps round to 30935.
        // As 977 is odd, no two of the 600 samples are equal, so swapped channels or a shifted
        // start would show.
        for (uint32_t i = 0; i < kFrames * 2; ++i)
            samples.push_back(int16_t(i * 977 - 30000));
        // Room for the 64 leading bytes and the container is made first, because AppendSoundBank
        // is then given a bare pointer into this buffer.
        bytes.resize_initialized(kOffset + SoundBankSize(info), 0xAB);
        AppendSoundBank(info, samples.data(), bytes.data() + kOffset);
        bytes.resize_initialized(bytes.size() + 20, 0xCD); // the next container's padding
        resource.m_Offset = kOffset;
        // A frame is two channels of two bytes, so 300 frames make 1200 bytes after the header.
        // The 20 bytes appended above lie outside the range.
        resource.m_Size = kSoundBankHeaderSize + kFrames * 4;
    }

    // Saves the bytes as they are at the call, so any damage to them has to be done before it.
    std::string Write(const TemporaryFolder& folder) const { return folder.Write("clips.resS", bytes.data(), bytes.size()); }

    // Overwrites a header field, lowest byte first whatever the host's byte order. The offset
    // counts from the container's start: Set32(4, 2) puts 2 into file byte 68 and zeros into the
    // next three.
    void Set32(size_t headerOffset, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[kOffset + headerOffset + i] = uint8_t(value >> (8 * i));
    }

    SoundBankInfo info;
    std::vector<int16_t> samples;
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    StreamedResource resource;
};

void Describe(AudioClip& clip, const ResourceFixture& fixture, const std::string& path)
{
    clip.SetName("Chime");
    clip.SetFormat(int(fixture.info.frequency), int(fixture.info.channels), 16, 300.0f / 22050.0f);
    // The fixture is const and its resource names no file, so the path goes into a copy.
    StreamedResource resource = fixture.resource;
    resource.m_Source = path.c_str();
    clip.SetResource(resource);
}
}

TEST_F(AudioClipTest, SamplesReadBackFromTheirRange)
{
    TemporaryFolder folder("clips");
    ResourceFixture fixture;
    AudioClip* clip = NewClip();
    Describe(*clip, fixture, fixture.Write(folder));
    dynamic_array<int16_t> samples(kMemTempAlloc);
    LogCapture log;
    ASSERT_TRUE(clip->ReadSamples(samples)) << log.Text();
    // Compares the whole vector, so the count of 600 is checked along with the values and neither
    // filler may slip in.
    EXPECT_EQ(std::vector<int16_t>(samples.begin(), samples.end()), fixture.samples);
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
}

TEST_F(AudioClipTest, DamagedResourcesAreRefusedWithTheirReason)
{
    struct Case
    {
        const char* what;
        // A case may change the file's bytes, the clip's description or the path it will name. The
        // loop below applies all three after this call.
        std::function<void(ResourceFixture&, AudioClip&, std::string& path)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"offset past the end", [](ResourceFixture&, AudioClip& c, std::string&) {
             // The clip's resource is edited as a copy and takes effect only through SetResource.
             StreamedResource r = c.GetResource();
             r.m_Offset = 1ull << 40;
             c.SetResource(r);
         }, "beyond the end"},
        {"size past the end", [](ResourceFixture&, AudioClip& c, std::string&) {
             StreamedResource r = c.GetResource();
             // Added to the offset of 64, this size wraps round to 55, which lies inside the file.
             // Only a bounds check that does not overflow refuses it.
             r.m_Size = ~0ull - 8;
             c.SetResource(r);
         }, "beyond the end"},
        {"size shorter than a header", [](ResourceFixture&, AudioClip& c, std::string&) {
             StreamedResource r = c.GetResource();
             r.m_Size = 12;
             c.SetResource(r);
         }, "too short"},
        {"size one byte short of the data", [](ResourceFixture&, AudioClip& c, std::string&) {
             StreamedResource r = c.GetResource();
             // The missing byte is still in the file, so the refusal has to come from comparing
             // the range with the size the header gives.
             r.m_Size -= 1;
             c.SetResource(r);
         }, "but its range is"},
        {"file cut inside the samples", [](ResourceFixture& f, AudioClip&, std::string&) { f.bytes.resize_uninitialized(f.kOffset + 100); },
         "beyond the end"},
        {"wrong magic", [](ResourceFixture& f, AudioClip&, std::string&) { f.bytes[f.kOffset] = 'X'; }, "wrong magic"},
        {"another version", [](ResourceFixture& f, AudioClip&, std::string&) { f.Set32(4, 2); }, "version 2"},
        {"a format not decoded", [](ResourceFixture& f, AudioClip&, std::string&) { f.Set32(8, 1); }, "format 1"},
        {"a format of no build", [](ResourceFixture& f, AudioClip&, std::string&) { f.Set32(8, 2); }, "format 2"},
        {"no channels", [](ResourceFixture& f, AudioClip&, std::string&) { f.Set32(12, 0); }, "0 channels"},
        {"too many channels", [](ResourceFixture& f, AudioClip&, std::string&) { f.Set32(12, 9); }, "9 channels"},
        {"no frequency", [](ResourceFixture& f, AudioClip&, std::string&) { f.Set32(16, 0); }, "frequency of 0 Hz"},
        {"frames that are not the data", [](ResourceFixture& f, AudioClip&, std::string&) { f.Set32(20, 0xFFFFFFFFu); },
         "data bytes are not"},
        {"data size that is not the frames", [](ResourceFixture& f, AudioClip&, std::string&) { f.Set32(24, 0x7FFFFFFCu); },
         "data bytes are not"},
        {"channels other than the clip's", [](ResourceFixture&, AudioClip& c, std::string&) { c.SetFormat(22050, 1, 16, 0.1f); },
         "the clip 1 channels"},
        {"rate other than the clip's", [](ResourceFixture&, AudioClip& c, std::string&) { c.SetFormat(44100, 2, 16, 0.1f); },
         "at 44100 Hz"},
        {"compressed clip", [](ResourceFixture&, AudioClip& c, std::string&) { c.SetCompressionFormat(7); }, "compression format 7"},
        {"8-bit clip", [](ResourceFixture&, AudioClip& c, std::string&) { c.SetFormat(22050, 2, 8, 0.1f); }, "8 bits per sample"},
        {"missing file", [](ResourceFixture&, AudioClip&, std::string& path) { path += ".gone"; }, "can't be opened"},
        {"no file named", [](ResourceFixture&, AudioClip&, std::string& path) { path.clear(); }, "no resource file is named"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        TemporaryFolder folder("clips");
        ResourceFixture fixture;
        AudioClip* clip = NewClip();
        // Describing the clip comes before the damage, which would otherwise be overwritten. The
        // path given here is replaced further down.
        Describe(*clip, fixture, "unset");
        // The same file name that Write uses, so the path is known, and can be damaged, before the
        // file exists.
        std::string path = folder.PathOf("clips.resS");
        test.damage(fixture, *clip, path);
        // Written after the damage so that changed bytes reach the file. The returned path is
        // ignored because the case may have altered its own.
        fixture.Write(folder);
        // Keeps an offset or size the case has damaged and replaces only the path.
        StreamedResource resource = clip->GetResource();
        resource.m_Source = path.c_str();
        clip->SetResource(resource);

        dynamic_array<int16_t> samples(kMemTempAlloc);
        // A leftover sample shows that a refused read empties the caller's array instead of
        // leaving it untouched.
        samples.push_back(5);
        LogCapture log;
        EXPECT_FALSE(clip->ReadSamples(samples));
        EXPECT_TRUE(samples.empty());
        // Exactly one message per refusal. This is an ASSERT because the checks below index the
        // first entry.
        ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
        EXPECT_NE(log.Entries()[0].message.find("AudioClip 'Chime'"), std::string::npos) << log.Text();
        EXPECT_NE(log.Entries()[0].message.find(test.reason), std::string::npos) << log.Text();
        EXPECT_EQ(log.Entries()[0].instanceID, clip->GetInstanceID());
    }
}

// Each row fixes the mode bits and flags for one mix of format and load options, and says whether
// a message is logged.
TEST_F(AudioClipTest, KitModeAndFlagsFollowTheFormatAndLoadOptions)
{
    struct Case
    {
        const char* what;
        int32_t channels, loadType;
        float length;
        bool tracker, background;
        int32_t compression;
        uint32_t mode, flags;
        bool logs;
    };
    // Neighbouring rows isolate one input. Going from 0.3 to 0.6 seconds turns a stream's 0x252
    // into 0xD2 and its flags from 0 to 1. For surround, compression 1 instead of 0 makes the same
    // difference. In the two background rows only the tracker setting differs: 0x10000 disappears,
    // 0x4000 appears and a message is logged.
    const Case cases[] = {
        {"short stereo stream", 2, SampleClip::kStreaming, 0.3f, false, false, 0, 0x252, 0, false},
        {"long stereo stream", 2, SampleClip::kStreaming, 0.6f, false, false, 0, 0xD2, 1, false},
        {"compressed surround", 6, SampleClip::kCompressedInMemory, 2.0f, false, false, 1, 0xD2, 1, false},
        {"PCM surround", 6, SampleClip::kCompressedInMemory, 2.0f, false, false, 0, 0x252, 0, false},
        {"hardware format", 2, SampleClip::kDecompressOnLoad, 1.0f, false, false, 4, 0x132, 0, false},
        {"loaded in the background", 1, SampleClip::kDecompressOnLoad, 1.0f, false, true, 0, 0x10152, 0, false},
        {"tracker in the background", 1, SampleClip::kDecompressOnLoad, 1.0f, true, true, 0, 0x4152, 0, true},
        {"tracker kept compressed", 1, SampleClip::kCompressedInMemory, 1.0f, true, false, 0, 0x4252, 1, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // Fields a row does not name keep StoredClip's values, so m_Legacy3D is true in every row.
        StoredClip stored;
        stored.channels = test.channels;
        stored.loadType = test.loadType;
        stored.length = test.length;
        stored.tracker = test.tracker;
        stored.background = test.background;
        stored.compression = test.compression;
        AudioClip* clip = NewClip();
        ReadTolerantly(*clip, Store(stored));
        // Capturing starts after the read, so the count covers just the two calculations together.
        LogCapture log;
        EXPECT_EQ(clip->CalculateFMODMode(), test.mode);
        EXPECT_EQ(clip->CalculateSoundFlags(), test.flags);
        ASSERT_EQ(log.Entries().size(), test.logs ? 1u : 0u) << log.Text();
        if (test.logs)
        {
            // rfind from position 0 can match only at the start, so this requires the message to
            // begin with the text.
            EXPECT_EQ(log.Entries()[0].message.rfind("At present background loading of tracked music files is not supported", 0), 0u);
            EXPECT_EQ(log.Entries()[0].instanceID, clip->GetInstanceID());
        }
    }
}

TEST(AudioClipFormat, ExtensionsNameTheirSoundTypeInAnyLetterCase)
{
    // MP3 and Mp2 share a type. An unlisted extension, a mere beginning such as "mp" and an empty
    // one all give 0.
    const std::pair<const char*, int> cases[] = {{"ogg", 14}, {"MP3", 13}, {"Mp2", 13}, {"wav", 20}, {"IT", 10}, {"xm", 21},
                                                 {"s3m", 17}, {"MOD", 12}, {"aiff", 0}, {"mp", 0},  {"", 0}};
    for (const auto& [extension, type] : cases)
        EXPECT_EQ(AudioClip::GetFormatFromExtension(core::string(extension)), type) << extension;
}
