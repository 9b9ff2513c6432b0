/*
 * Builds the fixture that sound tests run on. Start has to come before Frame, Sounds or DSPClock
 * are used, since it adopts the kit's system and brings up the manager. Clips made afterwards are
 * kept in m_Clips, which TearDown deletes. Time moves only through Frame, which sets the clock
 * from a running count of blocks.
 */
#include "Modules/Audio/Tests/SoundTestSupport.h"
#include <cstring>
#include "Modules/Audio/Public/SoundBank.h"
#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace audiokit;

FMOD_RESULT ChannelCallLog::OnCall(const void* object, const char* call, const char* arguments)
{
    // The ninth character matters: "ChannelGroup::" calls do not match. Matching calls are logged
    // even when the base class then answers with an injected failure.
    if (strncmp(call, "Channel::", 9) == 0)
    {
        std::lock_guard<std::mutex> held(m_ChannelLock);
        m_ChannelCalls.push_back(std::string(call) + "(" + arguments + ")");
    }
    return KitCallRecorder::OnCall(object, call, arguments);
}

std::vector<std::string> ChannelCallLog::ChannelCalls() const
{
    std::lock_guard<std::mutex> held(m_ChannelLock);
    return m_ChannelCalls;
}

void ChannelCallLog::ClearChannelCalls()
{
    std::lock_guard<std::mutex> held(m_ChannelLock);
    m_ChannelCalls.clear();
}

void SoundTest::SetUp()
{
    AudioManagerFixture::SetUp();
}

void SoundTest::Start(int rate)
{
    if (rate != 0)
        m_Manager->SetSettingsForTests({2, rate, 1024, 512, 32});
    m_Rate = rate != 0 ? rate : 48000;
    m_System = AdoptSystem();
    ASSERT_TRUE(m_Capture.Attach(m_System));
    ASSERT_TRUE(m_Manager->InitFMOD(0));
    ASSERT_NE(GetSoundManager(), nullptr);
    // Created last, so the log holds no calls from start-up.
    m_Calls = new ChannelCallLog(m_System);
}

void SoundTest::TearDown()
{
    // Clips go while the manager still exists. A test may already have deleted m_Calls and set it
    // to null, which makes the delete below harmless.
    for (AudioClip* clip : m_Clips)
        DeleteObject(clip);
    m_Clips.clear();
    delete m_Calls;
    m_Calls = nullptr;
    AudioManagerFixture::TearDown();
}

void SoundTest::Frame(int blocks)
{
    m_Frames += blocks;
    // The half block puts the time mid-block, away from rounding at a boundary: the first Frame()
    // at 48000 Hz gives 1.5 * 1024 / 48000 = 0.032 s.
    s_Now = (double(m_Frames) + 0.5) * 1024.0 / double(m_Rate);
    m_Manager->Update();
    if (SoundManager* sounds = GetSoundManager())
        sounds->Update();
}

AudioClip* SoundTest::MakeClipOver(const std::vector<uint8_t>& container, int rate, int channels, float length, int loadType, int compression,
                                   const char* file)
{
    std::vector<uint8_t> bytes(32 + container.size(), 0x5A);
    if (!container.empty())
        memcpy(bytes.data() + 32, container.data(), container.size());
    const std::string name = file != nullptr ? std::string(file) : Format("clip%d.resS", m_Files++).c_str();
    const std::string path = m_Folder.Write(name, bytes.data(), bytes.size());
    AudioClip* clip = CreateObject<AudioClip>();
    clip->SetName(name.c_str());
    clip->SetFormat(rate, channels, 16, length);
    StreamedResource resource;
    resource.m_Source = path.c_str();
    resource.m_Offset = 32;
    resource.m_Size = container.size();
    clip->SetResource(resource);
    clip->SetCompressionFormat(compression);
    clip->SetLoadOptions(loadType, true, false);
    m_Clips.push_back(clip);
    return clip;
}

AudioClip* SoundTest::MakeClip(const std::vector<int16_t>& samples, int rate, int channels, int loadType, bool preload, bool background,
                               const char* file)
{
    // Samples are interleaved: 24000 of them in stereo at 48000 Hz are 12000 frames, so 0.25 s.
    const float length = float(double(samples.size() / size_t(channels)) / rate);
    AudioClip* clip = MakeClipOver(SoundBankBytes(samples, rate, channels), rate, channels, length, loadType, SampleClip::kCompressionPCM, file);
    // Replaces the preload and background values MakeClipOver has set.
    clip->SetLoadOptions(loadType, preload, background);
    return clip;
}

size_t SoundTest::Count(List& list) const
{
    size_t count = 0;
    // The list is circular and its head is no element, so an empty list counts 0.
    for (ListElement* element = list.First(); element != list.GetHead(); element = element->GetNext())
        ++count;
    return count;
}

uint64_t SoundTest::DSPClock() const
{
    unsigned int hi = 0, lo = 0;
    EXPECT_EQ(m_System->getDSPClock(&hi, &lo), FMOD_OK);
    return (uint64_t(hi) << 32) | lo;
}
