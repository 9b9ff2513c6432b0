// The audio settings: their stored form in every transfer kind and both byte orders, the defaults
// of Reset and the clamps of CheckConsistency; the manager's check of kit results.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Serialization/TransferFlags.h"

namespace
{
// The settings as a file of another build holds them, field by field.
struct StoredSettings
{
    // The same type name as the manager's, so a tree stored from this struct has the root that a
    // stored AudioManager has.
    static const char* GetTypeString() { return "AudioManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(rolloff, "Rolloff Scale");
        transfer.Transfer(doppler, "Doppler Factor");
        transfer.Transfer(speakerMode, "Default Speaker Mode");
        transfer.Transfer(sampleRate, "m_SampleRate");
        transfer.Transfer(bufferSize, "m_DSPBufferSize");
        transfer.Transfer(virtualVoices, "m_VirtualVoiceCount");
        transfer.Transfer(realVoices, "m_RealVoiceCount");
        transfer.Transfer(spatializer, "m_SpatializerPlugin");
        // A string's characters can end off a 4-byte boundary, so each string is padded before the
        // next field; without this the decoder's length would start at byte 43 and not at 44.
        transfer.Align();
        transfer.Transfer(decoder, "m_AmbisonicDecoderPlugin");
        transfer.Align();
        transfer.Transfer(disabled, "m_DisableAudio");
        transfer.Transfer(virtualize, "m_VirtualizeEffects");
        // One alignment serves both bools: they lie side by side at bytes 60 and 61, and two bytes
        // of padding follow.
        transfer.Align();
    }

    // Each value here differs from the default that Reset gives and lies inside the range that
    // CheckConsistency keeps. A field that a reader skips therefore shows up as a mismatch, and a
    // clamp has no reason to touch it.
    float volume = 0.75f, rolloff = 2.5f, doppler = 0.5f;
    int32_t speakerMode = 5, sampleRate = 44100, bufferSize = 512, virtualVoices = 100, realVoices = 16;
    core::string spatializer{"Spatial"};
    core::string decoder{"Ambisonic X"};
    bool disabled = true, virtualize = false;
};

// Compares exactly, floats included, because the values are carried over as bits and not computed.
// The checks do not stop at the first mismatch, so one run names every wrong field. A NaN would
// never compare equal, so an expected value must not be one.
void ExpectHolds(const AudioManager& manager, const StoredSettings& stored)
{
    EXPECT_EQ(manager.GetVolume(), stored.volume);
    EXPECT_EQ(manager.GetRolloffScale(), stored.rolloff);
    EXPECT_EQ(manager.GetDopplerFactor(), stored.doppler);
    EXPECT_EQ(manager.GetSpeakerMode(), stored.speakerMode);
    EXPECT_EQ(manager.GetSampleRate(), stored.sampleRate);
    EXPECT_EQ(manager.GetConfiguredDSPBufferSize(), stored.bufferSize);
    EXPECT_EQ(manager.GetVirtualVoiceCount(), stored.virtualVoices);
    EXPECT_EQ(manager.GetRealVoiceCount(), stored.realVoices);
    EXPECT_STREQ(manager.GetSpatializerPlugin().c_str(), stored.spatializer.c_str());
    EXPECT_STREQ(manager.GetAmbisonicDecoderPlugin().c_str(), stored.decoder.c_str());
    EXPECT_EQ(manager.IsAudioDisabled(), stored.disabled);
    EXPECT_EQ(manager.GetVirtualizeEffects(), stored.virtualize);
}

// Reads bytes through the version-tolerant reader with the given flags.
void ReadWithFlags(AudioManager& manager, const TypeTree& tree, const std::vector<uint8_t>& bytes, uint32_t flags)
{
    // The copy has 16 zero bytes after the data, in memory the vector owns, while the range given
    // to Init still ends at the real size. The vector must outlive the transfer, which reads
    // through a pointer into it.
    std::vector<uint8_t> padded(bytes);
    padded.resize(bytes.size() + 16);
    uint8_t* block = padded.data();
    MemoryCacherReadBlocks reader(&block, int32_t(bytes.size()), padded.size());
    SafeReadTransfer transfer;
    // The layout comes from the tree passed in and not from the manager, so the tree must be the
    // one stored together with these bytes.
    transfer.Prepare(tree.Root(), 0, flags, kMemTempAlloc).Init(reader, 0, bytes.size());
    transfer.Transfer(manager, "Base");
    transfer.GetCache().End();
}

class AudioManagerTest : public ::testing::Test
{
protected:
    // Runs after the test body even when an ASSERT leaves it early, so no manager outlives its
    // test.
    ~AudioManagerTest() override
    {
        for (AudioManager* manager : m_Managers)
            DeleteObject(manager);
    }
    // The fixture keeps ownership, so a test must not delete the result. The vector holds
    // pointers, so managers handed out earlier stay valid when it grows.
    AudioManager* NewManager()
    {
        m_Managers.push_back(CreateObject<AudioManager>());
        return m_Managers.back();
    }
    std::vector<AudioManager*> m_Managers;
};
} // namespace

// Every field in order with its type, the strings and the bools aligned to 4; the binary reader,
// the tolerant reader and a big-endian file give the same settings, and the manager writes back the
// very bytes.
TEST_F(AudioManagerTest, StoredFormHoldsEveryFieldInOrderInBothByteOrders)
{
    StoredSettings stored;
    // The reference bytes come from the struct and not from the manager; a mistake that the
    // manager made alike in writing and reading would cancel out in a plain round trip.
    const StoredData image = Store(stored);
    // Eight 4-byte values; "Spatial" 4 + 7 padded to 12; "Ambisonic X" 4 + 11 to 16; two bools to 4.
    ASSERT_EQ(image.bytes.size(), 32u + 12 + 16 + 4);

    AudioManager* binary = NewManager();
    {
        std::vector<uint8_t> padded(image.bytes);
        padded.resize(image.bytes.size() + 16);
        uint8_t* block = padded.data();
        MemoryCacherReadBlocks blocks(&block, int32_t(image.bytes.size()), padded.size());
        BinaryReadTransfer transfer;
        transfer.GetCache().Init(blocks, 0, image.bytes.size());
        binary->VirtualTransferRead(transfer);
        // The reader has to stop exactly at byte 64; a field too many or too few would leave it
        // elsewhere even if the values before it were right.
        EXPECT_EQ(transfer.GetCache().End(), image.bytes.size());
    }
    ExpectHolds(*binary, stored);

    const StoredData written = Store(*binary);
    EXPECT_EQ(written.bytes, image.bytes);
    // Stops the test here when there is no root, since the lines below read its type and its
    // children.
    ASSERT_TRUE(written.tree.Root());
    EXPECT_STREQ(written.tree.Root().Type(), "AudioManager");
    // Flattens the top level of the tree to one text per field, name then type, with a bar where
    // the align flag is set. Comparing the whole list checks order, count, types and alignment
    // together. Of the two bools only the second has the bar, as the alignment follows the pair.
    std::vector<std::string> fields;
    for (TypeTreeCursor field = written.tree.Root().FirstChild(); field; field = field.NextSibling())
        fields.push_back(std::string(field.Name()) + " " + field.Type() + ((field.GetNode().m_MetaFlag & kMetaAlignBytes) != 0 ? " |" : ""));
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Volume float", "Rolloff Scale float", "Doppler Factor float", "Default Speaker Mode int",
                                                "m_SampleRate int", "m_DSPBufferSize int", "m_VirtualVoiceCount int", "m_RealVoiceCount int",
                                                "m_SpatializerPlugin string |", "m_AmbisonicDecoderPlugin string |", "m_DisableAudio bool",
                                                "m_VirtualizeEffects bool |"}));

    AudioManager* tolerant = NewManager();
    ReadWithFlags(*tolerant, image.tree, image.bytes, 0);
    ExpectHolds(*tolerant, stored);

    // The same file in big-endian order: every 4-byte word (values and string lengths) swapped;
    // characters and bools stay as they are.
    std::vector<uint8_t> swapped = image.bytes;
    // Reverses the four bytes that start at the given offset. The sample rate 44100 is 0xAC44, so
    // its bytes 44 AC 00 00 at offset 16 become 00 00 AC 44.
    const auto swap4 = [&](size_t at) {
        std::swap(swapped[at], swapped[at + 3]);
        std::swap(swapped[at + 1], swapped[at + 2]);
    };
    for (size_t at = 0; at < 32; at += 4)
        swap4(at);
    // The two string lengths: the first follows the eight values at 32, and the second comes after
    // the 12 bytes that "Spatial" takes with its length and padding, at 44. Other string lengths
    // in StoredSettings would move the second offset.
    swap4(32);
    swap4(44);
    AudioManager* bigEndian = NewManager();
    // The tree is passed unchanged; only the data bytes are swapped, and the flag tells the reader
    // so.
    ReadWithFlags(*bigEndian, image.tree, swapped, kTransferSwapBytes);
    ExpectHolds(*bigEndian, stored);
}

// Reset's defaults, and what CheckConsistency makes of values outside the ranges, as one table.
TEST_F(AudioManagerTest, ResetGivesTheDefaultsAndConsistencyClampsEachSetting)
{
    AudioManager* manager = NewManager();
    StoredSettings defaults;
    defaults.volume = defaults.rolloff = defaults.doppler = 1.0f;
    defaults.speakerMode = 2;
    defaults.sampleRate = defaults.bufferSize = 0;
    defaults.virtualVoices = 512;
    defaults.realVoices = 32;
    defaults.spatializer = defaults.decoder = "";
    defaults.disabled = false;
    defaults.virtualize = true;
    {
        // Reset has not been called by the test at this point, so the defaults must already hold
        // on a newly created manager.
        SCOPED_TRACE("constructed");
        ExpectHolds(*manager, defaults);
    }

    // The first function changes the settings that are stored, the second the settings expected
    // back, each starting from a fresh StoredSettings. Whatever a case does not mention must
    // therefore come through unchanged, which catches a clamp that touches a neighbouring field.
    // The lambdas capture nothing, so they convert to plain function pointers.
    struct Case
    {
        const char* name;
        void (*apply)(StoredSettings&);
        void (*expect)(StoredSettings&);
    };
    // Several cases sit just past a limit, such as 256 real voices for 255 or speaker mode 8 for
    // 7, to catch a limit that is off by one. NaN needs its own case because every ordered
    // comparison with it is false, so a clamp can let it through; it has to end as 0. The last
    // case shows that valid settings are left alone.
    const Case cases[] = {
        {"volume above 1", [](StoredSettings& s) { s.volume = 1.5f; }, [](StoredSettings& s) { s.volume = 1.0f; }},
        {"volume below 0", [](StoredSettings& s) { s.volume = -0.5f; }, [](StoredSettings& s) { s.volume = 0.0f; }},
        {"volume not a number", [](StoredSettings& s) { s.volume = std::nanf(""); }, [](StoredSettings& s) { s.volume = 0.0f; }},
        {"rolloff above 10", [](StoredSettings& s) { s.rolloff = 11.0f; }, [](StoredSettings& s) { s.rolloff = 10.0f; }},
        {"doppler below 0", [](StoredSettings& s) { s.doppler = -1.0f; }, [](StoredSettings& s) { s.doppler = 0.0f; }},
        {"speaker mode 0", [](StoredSettings& s) { s.speakerMode = 0; }, [](StoredSettings& s) { s.speakerMode = 1; }},
        {"speaker mode 8", [](StoredSettings& s) { s.speakerMode = 8; }, [](StoredSettings& s) { s.speakerMode = 7; }},
        {"sample rate above 96000", [](StoredSettings& s) { s.sampleRate = 192000; }, [](StoredSettings& s) { s.sampleRate = 96000; }},
        {"sample rate negative", [](StoredSettings& s) { s.sampleRate = -1; }, [](StoredSettings& s) { s.sampleRate = 0; }},
        {"buffer above 8192", [](StoredSettings& s) { s.bufferSize = 9000; }, [](StoredSettings& s) { s.bufferSize = 8192; }},
        {"no virtual voice", [](StoredSettings& s) { s.virtualVoices = 0; }, [](StoredSettings& s) { s.virtualVoices = 1; }},
        {"virtual voices above 4095", [](StoredSettings& s) { s.virtualVoices = 5000; }, [](StoredSettings& s) { s.virtualVoices = 4095; }},
        {"no real voice", [](StoredSettings& s) { s.realVoices = -3; }, [](StoredSettings& s) { s.realVoices = 1; }},
        {"real voices above 255", [](StoredSettings& s) { s.realVoices = 256; }, [](StoredSettings& s) { s.realVoices = 255; }},
        {"every setting in range", [](StoredSettings&) {}, [](StoredSettings&) {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredSettings stored;
        c.apply(stored);
        // The bad value arrives through the stored form, as it would from a file, so no setter
        // gets a chance to correct it first.
        const StoredData image = Store(stored);
        AudioManager* read = NewManager();
        ReadWithFlags(*read, image.tree, image.bytes, 0);
        read->CheckConsistency();
        StoredSettings expected;
        c.expect(expected);
        ExpectHolds(*read, expected);
        // The manager now holds loaded values that differ from the defaults, so this shows that
        // Reset overwrites every setting, the strings and bools included, and does not rely on a
        // fresh object.
        read->Reset();
        ExpectHolds(*read, defaults);
    }
}

// The result check and the call-text report: nothing for FMOD_OK; the kit's text and code kept and
// posted otherwise, "Unknown error." from code 96 on.
TEST_F(AudioManagerTest, FailedKitCallsAreReportedWithTheKitsText)
{
    AudioManager* manager = NewManager();
    {
        // Each capture lives for one block, so the entries counted in it come from the calls of
        // that block alone.
        LogCapture log;
        EXPECT_TRUE(manager->ValidateFMODResult(audiokit::FMOD_OK, "FMOD failed to create System object ... "));
        ReportKitCallFailure(audiokit::FMOD_OK, "Modules/Audio/Public/AudioManager", 12, "m_FMODSystem->getVersion(&version)");
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(manager->GetLastErrorCode(), 0);
    }
    struct Case
    {
        int code;
        const char* text;
    };
    // The text for 25 is asked of the kit, so the test does not depend on its wording. 96 is the
    // first code without a text of its own, and 250 lies well beyond it.
    const Case cases[] = {{25, audiokit::FMOD_ErrorString(audiokit::FMOD_RESULT(25))}, {96, "Unknown error."}, {250, "Unknown error."}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        LogCapture log;
        // The manager is shared by the cases, so each failure must replace the code and text kept
        // from the one before. The 321 passed here has to come back as the line of the log entry.
        EXPECT_FALSE(manager->ValidateFMODResult(audiokit::FMOD_RESULT(c.code), 321, "", "FMOD failed to set speaker mode ... "));
        EXPECT_EQ(manager->GetLastErrorCode(), c.code);
        EXPECT_STREQ(manager->GetLastErrorString().c_str(), c.text);
        ReportKitCallFailure(audiokit::FMOD_RESULT(c.code), "Modules/Audio/Public/AudioManager", 77, "m_FMODSystem->getVersion(&version)");
        // One entry from each of the two calls, in call order. This has to be an ASSERT, because
        // the checks below index both entries.
        ASSERT_EQ(log.Entries().size(), 2u);
        EXPECT_EQ(log.Entries()[0].message, std::string("FMOD failed to set speaker mode ... : \"") + c.text + "\" (" + std::to_string(c.code) + ")");
        EXPECT_EQ(log.Entries()[0].line, 321);
        // The mode is a set of bits, so only the error bit is tested and others may be set beside
        // it.
        EXPECT_EQ(log.Entries()[0].mode & kError, kError);
        // This report puts the path and line into the message itself and gives the text without
        // the code, unlike the first entry, which for 96 ends in "Unknown error." (96).
        EXPECT_EQ(log.Entries()[1].message,
                  std::string("Modules/Audio/Public/AudioManager(77) : Error executing m_FMODSystem->getVersion(&version) (") + c.text + ")");
    }
    // Keeps the first case meaningful: if the kit had no text for 25, all three cases would check
    // the same fallback.
    EXPECT_STRNE(audiokit::FMOD_ErrorString(audiokit::FMOD_RESULT(25)), "Unknown error.");
}
