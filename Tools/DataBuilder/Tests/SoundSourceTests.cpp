// Sound sources stored as audio clips with their samples: the container and fields the builder
// writes, every sound slot of the game's data read back from the build's own Data folder, and a
// changed sound stored again by an incremental build. The generated sounds themselves: waves, noise
// and music loops keep nothing from 16 kHz up and start and end on their envelopes, and so does
// every sound of the game's data.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Modules/Audio/Public/SoundBank.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/Tests/SpectrumSupport.h"
#include "Platform/AudioKit/VorbisDecoder.h"
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/File/ArchiveFileSystem.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/HandlerChain.h"
#include "Runtime/File/LocalFileSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/OpenedFilesScope.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/GeneratedAssets.h"
#include "Tools/DataBuilder/ResourceFile.h"
#include "Tools/DataBuilder/SoundSource.h"
#include "Tools/DataBuilder/Tests/BuiltFileObjects.h"

namespace fs = std::filesystem;

namespace
{
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<int16_t> SamplesOf(const char* description)
{
    JSONDocument document;
    ParseJSON(document, description);
    GeneratedSound sound;
    core::string error;
    EXPECT_TRUE(MakeSound(document, sound, error)) << error.c_str();
    return std::vector<int16_t>(sound.samples.begin(), sound.samples.end());
}
}

TEST(SoundSource, ClipFieldsNameTheContainerAppendedOnABoundary)
{
    const char kTone[] = R"({"kind": "tone", "frequency": 500, "duration": 0.01, "rate": 8000})";
    JSONDocument description;
    ParseJSON(description, kTone);
    dynamic_array<uint8_t> resource(kMemTempAlloc);
    resource.resize_initialized(5, 0xEE); // what an earlier clip left
    JSONDocument out;
    out.SetObject();
    core::string error;
    ASSERT_TRUE(WriteSoundClip(description, core::string("Content/Sounds/tone.sound"), core::string("level3.resS"), resource, out,
                               out.GetAllocator(), error))
        << error.c_str();

    const std::vector<int16_t> expected = SamplesOf(kTone);
    ASSERT_EQ(expected.size(), 80u);
    EXPECT_EQ(out["m_Frequency"].GetInt(), 8000);
    EXPECT_EQ(out["m_Channels"].GetInt(), 1);
    EXPECT_EQ(out["m_BitsPerSample"].GetInt(), 16);
    EXPECT_EQ(out["m_CompressionFormat"].GetInt(), SampleClip::kCompressionPCM);
    EXPECT_FLOAT_EQ(float(out["m_Length"].GetDouble()), 0.01f);
    const JSONValue& range = out["m_Resource"];
    EXPECT_STREQ(range["m_Source"].GetString(), "level3.resS");
    EXPECT_EQ(range["m_Offset"].GetUint64(), 16u);
    EXPECT_EQ(range["m_Size"].GetUint64(), kSoundBankHeaderSize + 160);
    ASSERT_EQ(resource.size(), 16 + kSoundBankHeaderSize + 160);
    EXPECT_EQ(resource[4], 0xEE);
    EXPECT_EQ(resource[5], 0); // the padding up to the boundary

    SoundBankInfo info;
    char problem[256];
    ASSERT_TRUE(ParseSoundBankHeader(resource.data() + 16, resource.size() - 16, info, problem, sizeof(problem))) << problem;
    EXPECT_EQ(info.frameCount, 80u);
    EXPECT_EQ(info.frequency, 8000u);
    const uint8_t* data = resource.data() + 16 + kSoundBankHeaderSize;
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(int16_t(uint16_t(data[2 * i] | data[2 * i + 1] << 8)), expected[i]) << "sample " << i;
}

TEST(SoundSource, ABrokenDescriptionLeavesTheResourceAsItWas)
{
    JSONDocument description;
    ParseJSON(description, R"({"kind": "tone", "duration": 90})");
    dynamic_array<uint8_t> resource(kMemTempAlloc);
    resource.push_back(1);
    JSONDocument out;
    out.SetObject();
    core::string error;
    EXPECT_FALSE(WriteSoundClip(description, core::string("x.sound"), core::string("x.resS"), resource, out, out.GetAllocator(), error));
    EXPECT_NE(std::string(error.c_str()).find("duration"), std::string::npos) << error.c_str();
    EXPECT_EQ(resource.size(), 1u);
    EXPECT_EQ(out.MemberCount(), 0u);
}

namespace
{
// The container a description builds, alone in a resource, with the clip's fields.
bool BuildClip(const char* text, const char* sourcePath, std::vector<uint8_t>& container, JSONDocument& fields, core::string& error)
{
    JSONDocument description;
    ParseJSON(description, text);
    dynamic_array<uint8_t> resource(kMemTempAlloc);
    fields.SetObject();
    if (!WriteSoundClip(description, core::string(sourcePath), core::string("music.resS"), resource, fields, fields.GetAllocator(), error))
        return false;
    container.assign(resource.begin(), resource.end());
    return true;
}
} // namespace

// Each value of "compression": absent and "pcm" store 16-bit samples, "vorbis" the Vorbis form
// with the clip's compression format 1; anything else is refused and names the key.
TEST(SoundSource, CompressionChoosesTheContainersFormAndTheClipsFields)
{
    struct Case
    {
        const char* compression; // the member's JSON text, or null for none
        bool builds;
        uint32_t format;
        int compressionFormat, loadType;
    };
    const Case cases[] = {
        {nullptr, true, kSoundBankPCM16, SampleClip::kCompressionPCM, SampleClip::kDecompressOnLoad},
        {"\"pcm\"", true, kSoundBankPCM16, SampleClip::kCompressionPCM, SampleClip::kDecompressOnLoad},
        {"\"vorbis\"", true, kSoundBankVorbis, SampleClip::kCompressionVorbis, SampleClip::kCompressedInMemory},
        {"\"aac\"", false, 0, 0, 0},
        {"\"Vorbis\"", false, 0, 0, 0},
        {"1", false, 0, 0, 0},
    };
    for (const Case& test : cases)
    {
        const std::string text = std::string(R"({"kind": "tone", "frequency": 440, "duration": 0.2, "rate": 22050)") +
                                 (test.compression != nullptr ? std::string(", \"compression\": ") + test.compression : std::string()) + "}";
        SCOPED_TRACE(text);
        std::vector<uint8_t> container;
        JSONDocument fields;
        core::string error;
        ASSERT_EQ(BuildClip(text.c_str(), "Content/Sounds/loop.sound", container, fields, error), test.builds) << error.c_str();
        if (!test.builds)
        {
            EXPECT_NE(std::string(error.c_str()).find("\"compression\""), std::string::npos) << error.c_str();
            EXPECT_TRUE(container.empty());
            continue;
        }
        SoundBankInfo info;
        char problem[256];
        ASSERT_TRUE(ParseSoundBankHeader(container.data(), container.size(), info, problem, sizeof(problem))) << problem;
        EXPECT_EQ(info.format, test.format);
        EXPECT_EQ(info.frameCount, 4410u);
        EXPECT_EQ(info.frequency, 22050u);
        EXPECT_EQ(fields["m_CompressionFormat"].GetInt(), test.compressionFormat);
        EXPECT_EQ(fields["m_LoadType"].GetInt(), test.loadType);
        EXPECT_EQ(fields["m_Channels"].GetInt(), 1);
        EXPECT_EQ(fields["m_Frequency"].GetInt(), 22050);
        EXPECT_EQ(fields["m_BitsPerSample"].GetInt(), 16);
        EXPECT_EQ(fields["m_Resource"]["m_Size"].GetUint64(), container.size());
    }
}

// The load options: "load" names the load type (the default follows the compression), "preload"
// and "background" set the clip's flags (background is stored only when on, so the built data of
// descriptions without it stays as it was); any other value is refused and names its key.
TEST(SoundSource, LoadOptionsSetTheClipsLoadFields)
{
    struct Case
    {
        const char* members; // extra JSON members
        const char* refusedKey; // null when it builds
        int loadType;
        bool preload, background;
    };
    const Case cases[] = {
        {"", nullptr, SampleClip::kDecompressOnLoad, true, false},
        {", \"compression\": \"vorbis\"", nullptr, SampleClip::kCompressedInMemory, true, false},
        {", \"load\": \"decompress\", \"compression\": \"vorbis\"", nullptr, SampleClip::kDecompressOnLoad, true, false},
        {", \"load\": \"compressed\"", nullptr, SampleClip::kCompressedInMemory, true, false},
        {", \"load\": \"streaming\", \"preload\": false", nullptr, SampleClip::kStreaming, false, false},
        {", \"background\": true", nullptr, SampleClip::kDecompressOnLoad, true, true},
        {", \"load\": \"stream\"", "\"load\"", 0, false, false},
        {", \"load\": 2", "\"load\"", 0, false, false},
        {", \"preload\": \"yes\"", "\"preload\"", 0, false, false},
        {", \"background\": 1", "\"background\"", 0, false, false},
    };
    for (const Case& test : cases)
    {
        const std::string text = std::string(R"({"kind": "tone", "frequency": 440, "duration": 0.2, "rate": 22050)") + test.members + "}";
        SCOPED_TRACE(text);
        std::vector<uint8_t> container;
        JSONDocument fields;
        core::string error;
        ASSERT_EQ(BuildClip(text.c_str(), "Content/Sounds/loop.sound", container, fields, error), test.refusedKey == nullptr) << error.c_str();
        if (test.refusedKey != nullptr)
        {
            EXPECT_NE(std::string(error.c_str()).find(test.refusedKey), std::string::npos) << error.c_str();
            EXPECT_TRUE(container.empty());
            continue;
        }
        EXPECT_EQ(fields["m_LoadType"].GetInt(), test.loadType);
        EXPECT_EQ(fields["m_PreloadAudioData"].GetBool(), test.preload);
        EXPECT_EQ(fields.HasMember("m_LoadInBackground"), test.background);
        if (test.background)
        {
            EXPECT_TRUE(fields["m_LoadInBackground"].GetBool());
        }
    }
}

// A "vorbis" sound opens in the kit as a container of its header's length, decodes above 40 dB
// signal-to-noise against the PCM build of the same source, and builds to the same bytes twice
// (the serial number comes from the source path, so another path gives other bytes).
TEST(SoundSource, AVorbisClipOpensInTheKitAndMatchesItsPCMBuild)
{
    const char kPCM[] = R"({"kind": "tone", "frequency": 440, "duration": 1.5, "rate": 44100, "volume": 0.7})";
    const char kVorbis[] = R"({"kind": "tone", "frequency": 440, "duration": 1.5, "rate": 44100, "volume": 0.7, "compression": "vorbis"})";
    std::vector<uint8_t> pcm, vorbis, again, elsewhere;
    JSONDocument fields;
    core::string error;
    ASSERT_TRUE(BuildClip(kPCM, "Content/Sounds/music.sound", pcm, fields, error)) << error.c_str();
    ASSERT_TRUE(BuildClip(kVorbis, "Content/Sounds/music.sound", vorbis, fields, error)) << error.c_str();
    ASSERT_TRUE(BuildClip(kVorbis, "Content/Sounds/music.sound", again, fields, error)) << error.c_str();
    ASSERT_TRUE(BuildClip(kVorbis, "Content/Sounds/other.sound", elsewhere, fields, error)) << error.c_str();
    EXPECT_EQ(vorbis, again);
    EXPECT_NE(vorbis, elsewhere);
    EXPECT_EQ(VorbisSerialOf(core::string("Content/Sounds/music.sound")), VorbisSerialOf(core::string("Content/Sounds/music.sound")));
    EXPECT_LT(vorbis.size(), pcm.size() / 4) << "compressed";

    SoundBankInfo info;
    char problem[256];
    ASSERT_TRUE(ParseSoundBankHeader(vorbis.data(), vorbis.size(), info, problem, sizeof(problem))) << problem;
    TemporaryFolder folder("vorbisclip");
    const std::string path = folder.Write("music.resS", vorbis.data(), vorbis.size());
    audiokit::System* kit = nullptr;
    ASSERT_EQ(audiokit::System_Create(&kit), audiokit::FMOD_OK);
    ASSERT_EQ(kit->init(8, 0, nullptr), audiokit::FMOD_OK);
    audiokit::FMOD_CREATESOUNDEXINFO exinfo;
    memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = sizeof(exinfo);
    exinfo.suggestedsoundtype = audiokit::FMOD_SOUND_TYPE_FSB;
    audiokit::Sound* bank = nullptr;
    ASSERT_EQ(kit->createSound(path.c_str(), audiokit::FMOD_CREATECOMPRESSEDSAMPLE | audiokit::FMOD_LOOP_OFF, &exinfo, &bank), audiokit::FMOD_OK);
    audiokit::Sound* sound = nullptr;
    unsigned int frames = 0;
    ASSERT_EQ(bank->getSubSound(0, &sound), audiokit::FMOD_OK);
    ASSERT_EQ(sound->getLength(&frames, audiokit::FMOD_TIMEUNIT_PCM), audiokit::FMOD_OK);
    EXPECT_EQ(frames, info.frameCount);
    EXPECT_EQ(frames, 66150u);
    bank->release();
    kit->release();

    // The decoded samples against the PCM build's.
    audiokit::VorbisDecoder decoder;
    ASSERT_TRUE(decoder.Open(vorbis.data() + kSoundBankHeaderSize, vorbis.size() - kSoundBankHeaderSize, problem, sizeof(problem))) << problem;
    std::vector<float> decoded(size_t(decoder.Frames()));
    ASSERT_TRUE(decoder.ReadAll(decoded.data(), problem, sizeof(problem))) << problem;
    ASSERT_EQ(pcm.size(), kSoundBankHeaderSize + decoded.size() * 2);
    double signal = 0, noise = 0;
    for (size_t i = 0; i < decoded.size(); ++i)
    {
        const double reference = double(int16_t(uint16_t(pcm[kSoundBankHeaderSize + 2 * i] | pcm[kSoundBankHeaderSize + 2 * i + 1] << 8))) / 32768.0;
        signal += reference * reference;
        noise += (double(decoded[i]) - reference) * (double(decoded[i]) - reference);
    }
    EXPECT_GT(10.0 * std::log10(signal / noise), 40.0);
}

namespace
{
// The kit's files through the engine's file layer, so that it reads inside the mounted archive.
struct KitFile
{
    File file;
    uint64_t position = 0;
};

audiokit::FMOD_RESULT EngineOpen(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    KitFile* opened = new KitFile;
    if (!opened->file.Open(core::string(name), kFileAccessRead, 0))
    {
        delete opened;
        return audiokit::FMOD_ERR_FILE_NOTFOUND;
    }
    *filesize = unsigned(opened->file.GetFileLength());
    *handle = opened;
    return audiokit::FMOD_OK;
}

audiokit::FMOD_RESULT EngineClose(void* handle, void*)
{
    KitFile* opened = static_cast<KitFile*>(handle);
    opened->file.Close();
    delete opened;
    return audiokit::FMOD_OK;
}

audiokit::FMOD_RESULT EngineRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    KitFile* opened = static_cast<KitFile*>(handle);
    *read = unsigned(opened->file.Read(opened->position, buffer, size));
    opened->position += *read;
    return *read < size ? audiokit::FMOD_ERR_FILE_EOF : audiokit::FMOD_OK;
}

audiokit::FMOD_RESULT EngineSeek(void* handle, unsigned int position, void*)
{
    static_cast<KitFile*>(handle)->position = position;
    return audiokit::FMOD_OK;
}

// A built Data folder mounted as the player mounts it, its files taken back when it goes.
class BuiltSoundsTest : public ::testing::Test
{
protected:
    void TearDown() override { Unmount(); }

    void Mount(const std::string& data)
    {
        m_PreviousDirectory = SetCurrentDirectory(core::string(data.c_str()));
        m_Mounted = true;
        m_Archives = ZELKO_NEW(ArchiveFileSystem, kMemFile)(kMemFile, data.c_str());
        ASSERT_TRUE(m_Archives->Mount((data + "/data.zelko3d").c_str(), nullptr));
        m_Mount = ZELKO_NEW(HandlerChain, kMemFile)(kMemFile);
        m_Mount->Add(GetFileSystem()->GetLocalHandler());
        m_Mount->Add(m_Archives);
        ASSERT_TRUE(GetFileSystem()->RegisterHandler(m_Mount));
        m_OpenedFiles = new OpenedFilesScope;
    }

    void Unmount()
    {
        delete m_OpenedFiles;
        m_OpenedFiles = nullptr;
        if (m_Mount != nullptr)
        {
            GetFileSystem()->UnregisterHandler(m_Mount);
            ZELKO_DELETE(m_Mount, kMemFile);
            m_Mount = nullptr;
        }
        if (m_Archives != nullptr)
        {
            ZELKO_DELETE(m_Archives, kMemFile);
            m_Archives = nullptr;
        }
        if (m_Mounted)
            SetCurrentDirectory(m_PreviousDirectory);
        m_Mounted = false;
    }

    // Every clip of the built files by name, with the file that holds it.
    std::map<std::string, std::pair<AudioClip*, std::string> > Clips()
    {
        std::map<std::string, std::pair<AudioClip*, std::string> > clips;
        std::vector<std::string> files{"globalgamemanagers.assets"};
        for (int i = 0; FileExists(Format("sharedassets%d.assets", i)); ++i)
            files.push_back(Format("sharedassets%d.assets", i).c_str());
        for (const std::string& file : files)
            for (const auto& [localID, className] : BuiltFileObjects::ListObjects(file.c_str()))
                if (className == "AudioClip")
                {
                    AudioClip* clip = BuiltFileObjects::Load<AudioClip>(file.c_str(), localID);
                    EXPECT_NE(clip, nullptr) << file << " " << localID;
                    if (clip != nullptr)
                        clips[clip->GetName()] = {clip, file};
                }
        return clips;
    }

    core::string m_PreviousDirectory;
    bool m_Mounted = false;
    ArchiveFileSystem* m_Archives = nullptr;
    HandlerChain* m_Mount = nullptr;
    OpenedFilesScope* m_OpenedFiles = nullptr;
};
}

// The slots are the sound effects' clip fields in the scene services' source; the builder names a
// clip after its sound source, so the clip of a slot is the built clip of that name.
TEST_F(BuiltSoundsTest, EverySoundSlotsClipLoadsWithTheSamplesOfItsSource)
{
    Mount(ZELKO_BUILT_DATA_FOLDER);
    const fs::path content = fs::path(ZELKO_ASSETS_FOLDER) / "Content";
    JSONDocument prefab;
    const std::string text = ReadAll(content / "Prefabs/SceneServices.prefab");
    ParseJSON(prefab, text.c_str());
    ASSERT_FALSE(prefab.HasParseError());
    std::map<std::string, std::string> slots; // field -> sound source
    for (const JSONValue& child : prefab["root"]["children"].GetArray())
        for (const JSONValue& component : child["components"].GetArray())
            if (component.HasMember("script") && std::string(component["script"].GetString()) == "SoundEffects")
                for (auto field = component["fields"].MemberBegin(); field != component["fields"].MemberEnd(); ++field)
                    if (field->value.IsString() && fs::path(field->value.GetString()).extension() == ".sound")
                        slots[field->name.GetString()] = field->value.GetString();
    ASSERT_GE(slots.size(), 40u);

    LogCapture log;
    const auto clips = Clips();
    for (const auto& [slot, source] : slots)
    {
        SCOPED_TRACE(slot + " = " + source);
        const auto found = clips.find(fs::path(source).stem().string());
        ASSERT_NE(found, clips.end());
        const AudioClip& clip = *found->second.first;
        EXPECT_GT(clip.GetLength(), 0.0f);
        EXPECT_EQ(clip.GetResource().m_Source, ResourceFileName(core::string(found->second.second.c_str())));
        dynamic_array<int16_t> samples(kMemTempAlloc);
        ASSERT_TRUE(clip.ReadSamples(samples)) << log.Text();
        const std::vector<int16_t> expected = SamplesOf(ReadAll(content / source).c_str());
        ASSERT_EQ(samples.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), samples.begin()));
        EXPECT_NEAR(clip.GetLength(), double(samples.size()) / clip.GetFrequency(), 1e-6);
    }
    // Clips of other fields (the screens' own click sounds) are read back as well, and every clip
    // opens in the audio kit from its range as a sound bank of its frames (a Vorbis clip, whose
    // samples only the kit decodes, of its source's frames).
    audiokit::System* kit = nullptr;
    ASSERT_EQ(audiokit::System_Create(&kit), audiokit::FMOD_OK);
    ASSERT_EQ(kit->setFileSystem(EngineOpen, EngineClose, EngineRead, EngineSeek, nullptr, nullptr, -1), audiokit::FMOD_OK);
    ASSERT_EQ(kit->init(8, 0, nullptr), audiokit::FMOD_OK);
    for (const auto& [name, clip] : clips)
    {
        dynamic_array<int16_t> samples(kMemTempAlloc);
        if (clip.first->GetCompressionFormat() == SampleClip::kCompressionVorbis)
        {
            const std::vector<int16_t> source = SamplesOf(ReadAll(content / "Sounds" / (name + ".sound")).c_str());
            samples.assign(source.begin(), source.end());
        }
        else
            EXPECT_TRUE(clip.first->ReadSamples(samples)) << name;
        EXPECT_FALSE(samples.empty()) << name;
        const StreamedResource& resource = clip.first->GetResource();
        audiokit::FMOD_CREATESOUNDEXINFO info;
        memset(&info, 0, sizeof(info));
        info.cbsize = sizeof(info);
        info.fileoffset = unsigned(resource.m_Offset);
        info.length = unsigned(resource.m_Size);
        info.suggestedsoundtype = audiokit::FMOD_SOUND_TYPE_FSB;
        audiokit::Sound* bank = nullptr;
        ASSERT_EQ(kit->createSound(resource.m_Source.c_str(), audiokit::FMOD_CREATESAMPLE | audiokit::FMOD_LOOP_OFF, &info, &bank),
                  audiokit::FMOD_OK)
            << name;
        audiokit::Sound* sound = nullptr;
        unsigned int frames = 0;
        ASSERT_EQ(bank->getSubSound(0, &sound), audiokit::FMOD_OK);
        ASSERT_EQ(sound->getLength(&frames, audiokit::FMOD_TIMEUNIT_PCM), audiokit::FMOD_OK);
        EXPECT_EQ(frames, samples.size() / size_t(clip.first->GetChannelCount())) << name;
        bank->release();
    }
    kit->release();
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
}

// With the audio manager running, every built clip opens its kit sound from its container: loaded,
// its length in frames the container's own; a preloaded clip a script unloaded is reloaded from
// its file when play mode ends.
TEST_F(BuiltSoundsTest, EveryBuiltClipOpensItsKitSoundFromItsContainer)
{
    Mount(ZELKO_BUILT_DATA_FOLDER);
    GameManager* saved = GetManagerFromTable(kAudioManagerSlot);
    AudioManager* audio = CreateObject<AudioManager>();
    SetManagerInTable(kAudioManagerSlot, audio);
    ASSERT_TRUE(audio->InitFMOD(0));
    LogCapture log;
    const auto clips = Clips();
    ASSERT_GE(clips.size(), 41u);
    for (const auto& [name, entry] : clips)
    {
        SCOPED_TRACE(name);
        AudioClip* clip = entry.first;
        if (clip->GetLoadState() == SoundHandle::kLoadNone)
        {
            EXPECT_TRUE(clip->LoadSound()) << "loaded before the audio manager ran";
        }
        ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadLoaded);
        SoundBankInfo info;
        dynamic_array<int16_t> samples(kMemTempAlloc);
        core::string error;
        // A Vorbis container's frames are its stored length at its rate (its samples the kit's own).
        if (clip->GetCompressionFormat() == SampleClip::kCompressionVorbis)
            info.frameCount = uint32_t(std::lround(double(clip->GetLength()) * clip->GetFrequency()));
        else
            ASSERT_TRUE(ReadSoundBank(clip->GetResource(), info, samples, error)) << error.c_str();
        unsigned int frames = 0;
        ASSERT_EQ(clip->GetSoundHandle()->GetSound()->getLength(&frames, audiokit::FMOD_TIMEUNIT_PCM), audiokit::FMOD_OK);
        EXPECT_EQ(frames, info.frameCount);
    }
    AudioClip* click = clips.count("Click") != 0 ? clips.at("Click").first : clips.begin()->second.first;
    ASSERT_TRUE(click->IsPersistent());
    EXPECT_TRUE(click->UnloadAudioData());
    EXPECT_EQ(click->GetLoadState(), SoundHandle::kLoadNone);
    EXPECT_TRUE(click->IsModified());
    SoundManager::OnExitPlayModeStatic();
    EXPECT_FALSE(click->IsModified());
    EXPECT_EQ(click->GetLoadState(), SoundHandle::kLoadLoaded) << "reloaded from its file";
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    DeleteObject(audio);
    SetManagerInTable(kAudioManagerSlot, saved);
    for (const auto& [name, entry] : clips)
        EXPECT_EQ(entry.first->GetLoadState(), SoundHandle::kLoadNone) << name;
}

// A sound whose description changes is stored again though its size stays, and a build where
// nothing changed leaves the Data folder as it was.
TEST_F(BuiltSoundsTest, ChangedSoundsAreStoredAgainAndUnchangedOnesLeaveTheFolder)
{
    RegisterAllInternalCalls();
    TemporaryFolder sources("sounds");
    const fs::path content = fs::path(sources.Path()) / "Assets/Content";
    const auto write = [&](const char* name, const std::string& text) {
        fs::create_directories((content / name).parent_path());
        std::ofstream(content / name) << text;
    };
    write("Scenes.list", "Scenes/A.scene\n");
    write("Managers.settings", R"({"BuildSettings": {}, "TagManager": {}, "MonoManager": {}})");
    write("Scenes/A.scene", R"({"objects": [{"name": "Effects", "components": [{"script": "SoundEffects", "fields": {)"
                            R"("clickClip": "Sounds/Click.sound", "coinClip": "Sounds/Coin.sound"}}]}]})");
    const char kFirst[] = R"({"kind": "tone", "frequency": 700, "duration": 0.02, "rate": 8000})";
    const char kSecond[] = R"({"kind": "tone", "frequency": 900, "duration": 0.02, "rate": 8000})";
    const char kCoin[] = R"({"kind": "noise", "seed": 5, "duration": 0.03, "rate": 11025})";
    write("Sounds/Click.sound", kFirst);
    write("Sounds/Coin.sound", kCoin);
    const std::string data = sources.PathOf("Data");
    const auto build = [&] { return BuildDataFolder(core::string((sources.Path() + "/Assets").c_str()), core::string(data.c_str())); };
    const auto samplesOf = [&](const char* name) {
        Mount(data);
        std::vector<int16_t> samples;
        const auto clips = Clips();
        const auto found = clips.find(name);
        EXPECT_NE(found, clips.end()) << name;
        dynamic_array<int16_t> read(kMemTempAlloc);
        if (found != clips.end() && found->second.first->ReadSamples(read))
            samples.assign(read.begin(), read.end());
        Unmount();
        return samples;
    };

    ASSERT_TRUE(build());
    EXPECT_EQ(samplesOf("Click"), SamplesOf(kFirst));
    EXPECT_EQ(samplesOf("Coin"), SamplesOf(kCoin));
    const fs::file_time_type before = fs::last_write_time(data);
    ASSERT_TRUE(build());
    EXPECT_EQ(fs::last_write_time(data), before) << "nothing changed, yet the Data folder was replaced";

    write("Sounds/Click.sound", kSecond);
    ASSERT_TRUE(build());
    ASSERT_NE(SamplesOf(kFirst), SamplesOf(kSecond));
    EXPECT_EQ(samplesOf("Click"), SamplesOf(kSecond));
    EXPECT_EQ(samplesOf("Coin"), SamplesOf(kCoin));
}

namespace
{
std::vector<double> ValuesOf(const GeneratedSound& sound)
{
    std::vector<double> values(sound.samples.size());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = sound.samples[i] / 32768.0;
    return values;
}

double DecibelsAbove16kHzUnderPeak(const GeneratedSound& sound)
{
    return SpectrumSupport::DecibelsAboveUnderPeak(ValuesOf(sound), sound.rate, 16000.0);
}

double PeakFrequency(const GeneratedSound& sound)
{
    return SpectrumSupport::PeakFrequency(ValuesOf(sound), sound.rate);
}

bool Make(const std::string& text, GeneratedSound& sound, core::string& error)
{
    JSONDocument document;
    ParseJSON(document, text.c_str());
    return MakeSound(document, sound, error);
}
} // namespace

// Squares, triangles, sweeps and noise at the output's rate keep nothing from 16 kHz up (60 dB under
// their peak), where the straight-segment waves and plain white noise would: a 1 kHz square's
// 17th partial alone stands 25 dB under its first. Each starts at 0 and ends on its release.
TEST(GeneratedSound, WavesAndNoiseKeepNothingAbove16kHz)
{
    const char* const descriptions[] = {
        R"({"kind": "tone", "frequency": 1000, "wave": "square", "duration": 0.3, "volume": 0.5, "rate": 48000})",
        R"({"kind": "tone", "frequency": 220, "wave": "triangle", "duration": 0.3, "volume": 0.5, "rate": 48000})",
        R"({"kind": "sweep", "from": 300, "to": 3000, "wave": "square", "duration": 0.4, "volume": 0.5, "rate": 48000})",
        R"({"kind": "sweep", "from": 2000, "to": 8000, "duration": 0.3, "volume": 0.5, "rate": 48000})",
        R"({"kind": "noise", "seed": 3, "duration": 0.3, "volume": 0.5, "rate": 48000})",
    };
    for (const char* text : descriptions)
    {
        GeneratedSound sound;
        core::string error;
        ASSERT_TRUE(Make(text, sound, error)) << text << ": " << error.c_str();
        EXPECT_GE(DecibelsAbove16kHzUnderPeak(sound), 60.0) << text;
        EXPECT_EQ(sound.samples[0], 0) << text;
        EXPECT_LT(std::abs(sound.samples.back()), 400) << text << ": ends on its release";
    }
    GeneratedSound square;
    core::string error;
    ASSERT_TRUE(Make(descriptions[0], square, error));
    EXPECT_NEAR(PeakFrequency(square), 1000.0, 6.0) << "a square is heard at its frequency";
}

// A loop of notes lasts its beats at its tempo; a single A4 peaks at 440 Hz and starts and ends in
// silence; the notes' levels add up; a note that would ring past the loop's end (a click at every
// loop point), an unknown instrument, a bad pitch, an instrument without an attack and a sum past
// full scale are refused.
TEST(GeneratedSound, MusicPlaysItsNotesInsideItsLoop)
{
    const std::string one = R"({"kind": "music", "tempo": 120, "beats": 4, "volume": 0.5, "rate": 48000,
        "instruments": {"lead": {"wave": "triangle", "attack": 0.01, "decay": 0, "sustain": 1, "release": 0.1}},
        "notes": [["lead", 1, 2, "A4"]]})";
    GeneratedSound sound;
    core::string error;
    ASSERT_TRUE(Make(one, sound, error)) << error.c_str();
    EXPECT_EQ(sound.rate, 48000);
    ASSERT_EQ(sound.samples.size(), 96000u) << "four beats at 120 a minute";
    EXPECT_NEAR(PeakFrequency(sound), 440.0, 6.0);
    int16_t peak = 0;
    for (size_t i = 0; i < sound.samples.size(); ++i)
    {
        const double t = double(i) / 48000;
        if (t < 0.5 || t > 1.5 + 0.1)
        {
            ASSERT_EQ(sound.samples[i], 0) << "silent outside the note and its release, at " << t << " s";
        }
        if (i > 0)
        {
            ASSERT_LT(std::abs(sound.samples[i] - sound.samples[i - 1]), 1000) << "no step, at " << t << " s";
        }
        peak = std::max<int16_t>(peak, int16_t(std::abs(sound.samples[i])));
    }
    EXPECT_NEAR(peak, 16384, 800) << "the note at the music's volume";
    EXPECT_GE(DecibelsAbove16kHzUnderPeak(sound), 60.0);

    // Two notes at once add: the MIDI number 69 is the name A4.
    GeneratedSound both;
    std::string twice = one;
    twice.replace(twice.find(R"([["lead", 1, 2, "A4"]])"), 22, R"([["lead", 1, 2, "A4"], ["lead", 1, 2, 69]])");
    ASSERT_TRUE(Make(twice, both, error)) << error.c_str();
    ASSERT_EQ(both.samples.size(), sound.samples.size());
    for (size_t i = 0; i < sound.samples.size(); i += 97)
        ASSERT_NEAR(both.samples[i], 2 * sound.samples[i], 2) << i;

    const struct
    {
        const char* from;
        const char* to;
    } kRefused[] = {
        {R"(["lead", 1, 2, "A4"])", R"(["lead", 2, 2, "A4"])"}, // 2 s + 0.1 s of release past the 2 s loop
        {R"(["lead", 1, 2, "A4"])", R"(["bass", 1, 2, "A4"])"},
        {R"(["lead", 1, 2, "A4"])", R"(["lead", 1, 2, "H4"])"},
        {R"(["lead", 1, 2, "A4"])", R"(["lead", 1, 2, 200])"},
        {R"("attack": 0.01)", R"("attack": 0)"},
        {R"("volume": 0.5)", R"("volume": 1)"}, // the triangle's and its twin's sum passes full scale
    };
    for (const auto& change : kRefused)
    {
        std::string text = twice;
        text.replace(text.find(change.from), strlen(change.from), change.to);
        GeneratedSound refused;
        error = "";
        EXPECT_FALSE(Make(text, refused, error)) << change.to;
        EXPECT_FALSE(error.empty()) << change.to;
    }
}

// Every sound of the game's data starts without a click (under 0.05 from sample to sample over
// its first quarter millisecond), ends on its release, peaks under full scale and keeps nothing from 16 kHz up; the
// music loops meet themselves at their loop points without a step.
TEST(GeneratedSound, EveryGameSoundStartsAndEndsOnAnEnvelopeAndStaysInBand)
{
    size_t checked = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(ZELKO_ASSETS_FOLDER) / "Content/Sounds"))
    {
        if (entry.path().extension() != ".sound")
            continue;
        const std::string name = entry.path().filename().string();
        GeneratedSound sound;
        core::string error;
        ASSERT_TRUE(Make(ReadAll(entry.path()), sound, error)) << name << ": " << error.c_str();
        ASSERT_GT(sound.samples.size(), size_t(sound.rate / 50)) << name;
        EXPECT_LT(std::abs(sound.samples[0] / 32768.0), 0.05) << name;
        const size_t onset = size_t(sound.rate / 4000);
        for (size_t i = 1; i < onset; ++i)
            ASSERT_LT(std::abs(sound.samples[i] - sound.samples[i - 1]) / 32768.0, 0.05) << name << " at sample " << i;
        EXPECT_LT(std::abs(sound.samples.back() - sound.samples.front()) / 32768.0, 0.05) << name << ": its end meets its start";
        int peak = 0;
        for (int16_t v : sound.samples)
            peak = std::max(peak, std::abs(int(v)));
        EXPECT_LT(peak / 32768.0, 0.99) << name;
        EXPECT_GE(DecibelsAbove16kHzUnderPeak(sound), 60.0) << name;
        ++checked;
    }
    EXPECT_GT(checked, 40u);
}
