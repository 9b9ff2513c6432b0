#include "Modules/Audio/Tests/AudioMixerTestSupport.h"

using namespace audiokit;

namespace
{
FMOD_RESULT ReadConstant(FMOD_DSP_STATE* state, float*, float* out, unsigned int length, int channels, int)
{
    void* data = nullptr;
    reinterpret_cast<DSP*>(state->instance)->getUserData(&data);
    const float value = static_cast<ConstantSource*>(data)->value;
    for (size_t i = 0; i < size_t(length) * size_t(channels); ++i)
        out[i] = value;
    return FMOD_OK;
}
} // namespace

void RunningAudioFixture::SetUp()
{
    AudioManagerFixture::SetUp();
    m_System = AdoptSystem();
    ASSERT_TRUE(m_Capture.Attach(m_System));
    ASSERT_TRUE(m_Manager->InitFMOD(0));
}

float RunningAudioFixture::LastLeft() const
{
    const std::vector<float> left = m_Capture.Channel(0);
    return left.empty() ? 0.0f : left.back();
}

void ConstantSource::Play(System* system, ChannelGroup* group)
{
    ASSERT_NE(group, nullptr);
    FMOD_DSP_DESCRIPTION description{};
    description.channels = 2;
    description.read = &ReadConstant;
    description.userdata = this;
    Channel* channel = nullptr;
    ASSERT_EQ(system->createDSP(&description, &dsp), FMOD_OK);
    ASSERT_EQ(system->playDSP(FMOD_CHANNEL_FREE, dsp, true, &channel), FMOD_OK);
    ASSERT_EQ(channel->setChannelGroup(group), FMOD_OK);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
}

void ConstantSource::Stop()
{
    if (dsp != nullptr)
        dsp->release(); // ends its channel
    dsp = nullptr;
}
