// Sound channels over the audio kit on the silent output: the buffer and its Apply order, direct
// calls once started with the clamps of the direct path only, the queries that answer from the
// buffer, the PCM position the kit refused as not ready, stopping before and after the start, and
// the end callback with records it must ignore.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Modules/Audio/Tests/SoundTestSupport.h"
#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Utilities/CRC32.h"

using namespace audiokit;

namespace
{
class SoundChannelTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        Start();
        m_Clip = MakeClip(SineSamples(440.0, 48000, 48000, 0.5), 48000, 1);
        ASSERT_TRUE(m_Clip->LoadAudioData());
    }
    // A channel of a sound that is not loaded yet: everything it is given stays in its buffer.
    SoundChannel Pending()
    {
        SoundChannel channel = SoundChannel::Create(m_Clip->GetSoundHandle(), true);
        return channel;
    }
    std::vector<std::string> Calls() const { return m_Calls->ChannelCalls(); }

    AudioClip* m_Clip = nullptr;
};
} // namespace

// Each setter on a channel without a kit channel stores the value, sets its pending bits and bit
// 26 and answers 0; the queries answer as a channel that has not started; nothing reaches the kit.
TEST_F(SoundChannelTest, APendingChannelBuffersEverySetterAndAnswersFromTheBuffer)
{
    SoundChannel channel = Pending();
    SoundChannelInstance& c = *channel.GetInstance();
    const FMOD_VECTOR velocity{0, 0, 4};
    FMOD_REVERB_CHANNELPROPERTIES reverb{-100, -200, 3, nullptr};
    struct Case
    {
        const char* name;
        std::function<FMOD_RESULT()> set;
        uint32_t bits;
    };
    const Case cases[] = {
        {"velocity", [&] { return c.set3DAttributes(nullptr, &velocity); }, SoundChannelInstance::kPosition | SoundChannelInstance::kVelocity},
        {"distances", [&] { return c.set3DMinMaxDistance(5, 2); }, SoundChannelInstance::kMinDistance | SoundChannelInstance::kMaxDistance},
        {"pan level", [&] { return c.set3DPanLevel(3); }, SoundChannelInstance::kPanLevel},
        {"spread", [&] { return c.set3DSpread(400); }, SoundChannelInstance::kSpread},
        {"group", [&] { return c.setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume()); }, SoundChannelInstance::kChannelGroup},
        {"end delay", [&] { return c.setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, 1, 2); },
         (SoundChannelInstance::kDelayHigh | SoundChannelInstance::kDelayLow) << 2},
        {"mute", [&] { return c.setMute(true); }, SoundChannelInstance::kMute},
        {"priority", [&] { return c.setPriority(7); }, SoundChannelInstance::kPriority},
        {"reverb", [&] { return c.setReverbProperties(&reverb); }, SoundChannelInstance::kReverb},
        {"position", [&] { return c.SetPositionPCM(100); }, SoundChannelInstance::kPositionPCM},
        {"loop", [&] { return c.SetLoop(false); }, SoundChannelInstance::kLoop},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.set(), FMOD_OK);
        EXPECT_EQ(c.GetBuffer().pending & test.bits, test.bits);
        EXPECT_NE(c.GetBuffer().pending & SoundChannelInstance::kAnyPending, 0u);
    }
    EXPECT_EQ(c.GetBuffer().minDistance, 5.0f) << "the buffer keeps the values as given";
    EXPECT_EQ(c.GetBuffer().maxDistance, 2.0f);
    EXPECT_EQ(c.GetBuffer().panLevel3D, 3.0f);
    EXPECT_EQ(c.GetBuffer().velocity.z, 4.0f);
    unsigned int high = 0, low = 0;
    EXPECT_EQ(c.getDelay(FMOD_DELAYTYPE_DSPCLOCK_END, &high, &low), FMOD_OK);
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(low, 2u);
    FMOD_REVERB_CHANNELPROPERTIES read{};
    EXPECT_EQ(c.getReverbProperties(&read), FMOD_OK);
    EXPECT_EQ(read.Room, -200);
    bool playing = true, isVirtual = false;
    EXPECT_EQ(c.isPlaying(&playing), FMOD_OK);
    EXPECT_EQ(c.isVirtual(&isVirtual), FMOD_OK);
    EXPECT_FALSE(playing);
    EXPECT_TRUE(isVirtual);
    EXPECT_TRUE(Calls().empty()) << ::testing::PrintToString(Calls());
    c.Stop();
    EXPECT_TRUE(channel.IsNull()) << "stopping a pending channel frees it at once";
}

// Buffered values reach the kit as stored when the channel starts (distances 5 and 2 unclamped),
// and each in the Apply order; once started, a setter calls the kit at once with the direct
// path's clamps (5 and 2 become 5 and 5, a pan level of 3 becomes 1, a spread of 400 becomes 360).
TEST_F(SoundChannelTest, TheBufferIsAppliedInOrderAndDirectCallsAreClamped)
{
    SoundChannel channel = Pending();
    SoundChannelInstance& c = *channel.GetInstance();
    const FMOD_VECTOR position{1, 0, 0};
    c.set3DSpread(90);
    c.set3DPanLevel(0.5f);
    c.set3DMinMaxDistance(5, 2);
    c.set3DAttributes(&position, nullptr);
    c.setPan(0.25f);
    c.setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, 0, 9);
    c.setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 3);
    c.setPriority(5);
    c.setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume());
    c.SetPositionPCM(10);
    c.SetLoop(false);
    c.setMute(false);
    Channel* kitChannel = nullptr;
    ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, m_Clip->GetSoundHandle()->GetSound(), true, &kitChannel), FMOD_OK);
    m_Calls->ClearChannelCalls();
    c.SetFMODChannel(kitChannel);
    std::vector<std::string> names;
    for (const std::string& call : Calls())
        names.push_back(call.substr(0, call.find('(')));
    const std::vector<std::string> expected = {
        "Channel::setUserData",     "Channel::setCallback",   "Channel::getFrequency",   "Channel::setMute",          "Channel::setMode",
        "Channel::setPosition",     "Channel::setChannelGroup", "Channel::setPriority",  "Channel::setDelay",          "Channel::setDelay",
        "Channel::setPan",          "Channel::set3DAttributes", "Channel::set3DMinMaxDistance", "Channel::set3DPanLevel", "Channel::set3DSpread",
        "Channel::setVolume",       "Channel::setFrequency",  "Channel::setPaused"};
    EXPECT_EQ(names, expected) << ::testing::PrintToString(Calls());
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(calls[8], "Channel::setDelay(1, 0, 3)") << "start before pause";
    EXPECT_EQ(calls[9], "Channel::setDelay(3, 0, 9)");
    EXPECT_EQ(calls[12], "Channel::set3DMinMaxDistance(5, 2)");
    EXPECT_EQ(c.GetBuffer().pending, 0u);

    struct Direct
    {
        std::function<FMOD_RESULT()> set;
        const char* call;
    };
    const Direct direct[] = {
        {[&] { return c.set3DMinMaxDistance(5, 2); }, "Channel::set3DMinMaxDistance(5, 5)"},
        {[&] { return c.set3DMinMaxDistance(-1, -3); }, "Channel::set3DMinMaxDistance(0, 0)"},
        {[&] { return c.set3DPanLevel(3); }, "Channel::set3DPanLevel(1)"},
        {[&] { return c.set3DSpread(400); }, "Channel::set3DSpread(360)"},
        {[&] { return c.setPan(-1); }, "Channel::setPan(-1)"},
    };
    for (const Direct& test : direct)
    {
        m_Calls->ClearChannelCalls();
        EXPECT_EQ(test.set(), FMOD_OK);
        EXPECT_EQ(Calls(), std::vector<std::string>{test.call});
        EXPECT_EQ(c.GetBuffer().pending, 0u);
    }
    EXPECT_EQ(c.GetBuffer().panLevel3D, 3.0f);
    c.Stop();
    EXPECT_TRUE(channel.IsNull()) << "a started channel ends inside the kit's stop";
}

// A PCM position the kit refuses as not ready is set again on each following update until it is
// accepted; the setter answers 0 all the same.
TEST_F(SoundChannelTest, APositionRefusedAsNotReadyIsRetriedByTheUpdate)
{
    SoundChannel channel = m_Clip->CreateChannel(true);
    ASSERT_FALSE(channel.IsNull());
    m_Calls->FailNext("Channel::setPosition", FMOD_ERR_NOTREADY, 2);
    m_Calls->ClearChannelCalls();
    EXPECT_EQ(channel->SetPositionPCM(480), FMOD_OK);
    EXPECT_NE(channel->GetBuffer().pending & SoundChannelInstance::kPositionPCM, 0u);
    Frame();
    EXPECT_NE(channel->GetBuffer().pending & SoundChannelInstance::kPositionPCM, 0u) << "refused once more";
    Frame();
    EXPECT_EQ(channel->GetBuffer().pending & SoundChannelInstance::kPositionPCM, 0u);
    int positions = 0;
    for (const std::string& call : Calls())
        positions += call == "Channel::setPosition(480, 2)";
    EXPECT_EQ(positions, 3);
    Frame();
    EXPECT_EQ(Calls().size(), 3u) << "nothing more once accepted";
    channel->Stop();
}

// The end callback acts only on an end of a channel whose user data is a channel record: a record
// of another type, or another callback type, changes nothing.
TEST_F(SoundChannelTest, TheEndCallbackIgnoresForeignRecordsAndOtherTypes)
{
    SoundChannel channel = m_Clip->CreateChannel(true);
    ASSERT_FALSE(channel.IsNull());
    Channel* kitChannel = channel->GetFMODChannel();
    ASSERT_NE(kitChannel, nullptr);
    FMOD_CHANNEL* raw = reinterpret_cast<FMOD_CHANNEL*>(kitChannel);
    EXPECT_EQ(SoundChannelInstance::FMODChannelCallback(raw, FMOD_CHANNEL_CALLBACKTYPE(1), nullptr, nullptr), FMOD_OK);
    EXPECT_FALSE(channel.IsNull()) << "not an end";

    void* own = nullptr;
    ASSERT_EQ(kitChannel->getUserData(&own), FMOD_OK);
    SoundUserDataGeneric foreign = *m_Clip->GetSoundHandle()->GetUserData();
    ASSERT_EQ(kitChannel->setUserData(&foreign), FMOD_OK);
    EXPECT_EQ(SoundChannelInstance::FMODChannelCallback(raw, FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr), FMOD_OK);
    EXPECT_FALSE(channel.IsNull()) << "a sound's record";
    ASSERT_EQ(kitChannel->setUserData(own), FMOD_OK);
    EXPECT_EQ(SoundUserDataGeneric::GetTag<SoundChannelInstance>(),
              ComputeCRC32(SoundUserDataGeneric::GetUserDataString<SoundChannelInstance>(),
                           strlen(SoundUserDataGeneric::GetUserDataString<SoundChannelInstance>())));
    channel->Stop();
    EXPECT_TRUE(channel.IsNull());
}
