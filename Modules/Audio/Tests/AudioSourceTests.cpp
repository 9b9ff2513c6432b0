// Audio sources and the listener over the audio kit on the silent output with a capture: the
// properties and their refusals, the routing to the manager's four groups, playback (resume,
// restart, delays, stop, one-shots, play on awake, the pause shift), the per-frame 3D cache as
// tables, the listener's attributes, a test spatializer plug-in, and what the capture hears of it
// all.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioEffect.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Tests/SoundTestSupport.h"
#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"

using namespace audiokit;

namespace
{
// Builds scenes of sources and listeners on top of the sound system that the base class starts,
// and runs them frame by frame on a clock the tests move by hand. Objects made through the helpers
// are recorded and destroyed at the end of each test.
class AudioSourceTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        Start();
        // One second of mono sound at a constant 8192, which is 8192 / 32768 = 0.25 of full scale.
        // A constant signal lets a test read a gain straight from the peak, whatever part of the
        // clip was captured.
        m_Clip = MakeClip(std::vector<int16_t>(48000, 8192), 48000, 1);
        ASSERT_TRUE(m_Clip->LoadAudioData());
    }
    void TearDown() override
    {
        // The objects go before the base class shuts down, because sources and listeners still use
        // the manager and the clip. A test that destroys one of its objects itself must also take
        // it out of this list, or it would be destroyed twice.
        for (GameObject* object : m_Objects)
            DestroyObjectImmediately(object);
        m_Objects.clear();
        SoundTest::TearDown();
    }

    // A null component ends the argument list early, so the object gets just a transform. The
    // rigid body test uses this for its plain parents.
    GameObject* Make(const char* name, const char* component, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* object = CreateGameObject(name, true, "Transform", component, nullptr);
        object->GetTransformPtr()->SetPosition(position);
        m_Objects.push_back(object);
        return object;
    }
    // A 2D source (the reset's curves) with the test's clip, not playing on awake.
    AudioSource& MakeSource(const Vector3f& position = Vector3f(0, 0, 0), bool reset = true)
    {
        // Created inactive, so that the clip and the play-on-awake flag are in place before
        // Activate runs. Construction turns play on awake on, and an active source could start by
        // itself before a test has set anything.
        GameObject* object = CreateGameObject("Source", false, "Transform", "AudioSource", nullptr);
        object->GetTransformPtr()->SetPosition(position);
        m_Objects.push_back(object);
        AudioSource& source = *object->QueryComponent<AudioSource>();
        if (reset)
            source.Reset();
        // Stands after the reset, so that no default given by the reset can override it. With
        // reset false the source keeps the construction curves and is therefore 3D.
        source.SetPlayOnAwake(false);
        source.SetAudioClip(m_Clip);
        object->Activate();
        return source;
    }
    AudioListener& MakeListener(const Vector3f& position = Vector3f(0, 0, 0))
    {
        return *Make("Listener", "AudioListener", position)->QueryComponent<AudioListener>();
    }
    // One frame as the player runs it: the clock, the time manager, then the audio.
    void Step(int blocks = 1)
    {
        // Step(4) is one frame that is four blocks long, not four frames: the updates below run
        // once. Tests that need several updates call Step several times.
        m_Frames += blocks;
        // The clock is put half a block past the boundary so that rounding cannot move it to the
        // neighbouring block. After 3 blocks at 48000 it stands at 3.5 * 1024 / 48000, about
        // 0.0747 seconds. It has to be set before the time manager advances, which takes its frame
        // length from it.
        s_Now = (double(m_Frames) + 0.5) * 1024.0 / double(m_Rate);
        m_Time->AdvanceFrame();
        m_Manager->Update();
        Sounds().Update();
    }
    // The frame index of the first capture frame whose left or right sample is not 0; -1 if none.
    long FirstSound() const
    {
        // Samples of the two channels alternate, so index 7 is the right sample of frame 3. The
        // result counts from the last time the capture was cleared, not from the start of the
        // output.
        const std::vector<float> samples = m_Capture.Samples();
        for (size_t i = 0; i < samples.size(); ++i)
            if (samples[i] != 0.0f)
                return long(i / 2);
        return -1;
    }
    // Gives the largest magnitude, so negative samples count like positive ones. An empty list
    // gives 0, the same as silence, which is why tests that compare levels first check for a peak
    // above 0.
    static float Peak(const std::vector<float>& samples)
    {
        float peak = 0;
        for (float s : samples)
            peak = std::max(peak, std::fabs(s));
        return peak;
    }

    AudioClip* m_Clip = nullptr;
    // Kept in the order of creation. Some tests rely on that order to find their listener at the
    // front or their newest source at the back.
    std::vector<GameObject*> m_Objects;
};
} // namespace

// ---- properties ----

TEST_F(AudioSourceTest, VolumeIsClampedAndNaNStoredAsZero)
{
    AudioSource& source = MakeSource();
    const struct
    {
        float in, stored;
    } cases[] = {{1.5f, 1.0f}, {-2.0f, 0.0f}, {0.25f, 0.25f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases)
    {
        // Setting 0.5 first tells a clamped value from a refused one. Were NaN ignored, the volume
        // would still be 0.5 and not the expected 0.
        source.SetVolume(0.5f);
        source.SetVolume(c.in);
        EXPECT_EQ(source.GetVolume(), c.stored) << c.in;
    }
    // A NaN never reaches the kit in the following updates.
    source.Play();
    LogCapture log;
    Step(3);
    EXPECT_EQ(log.CountLines("Error"), 0) << log.Text();
}

TEST_F(AudioSourceTest, PitchRefusalsKeepThePitchAndNameTheSource)
{
    // A negative pitch plays the clip backwards. The cases refuse it for the compressed clip that
    // is streamed, and accept it for the same format when it is decompressed on load and for PCM.
    AudioClip* streamed = MakeClip(std::vector<int16_t>(4800, 100), 48000, 1);
    streamed->SetCompressionFormat(SampleClip::kCompressionVorbis);
    streamed->SetLoadOptions(SampleClip::kStreaming, true, false);
    AudioClip* compressedInMemory = MakeClip(std::vector<int16_t>(4800, 100), 48000, 1);
    compressedInMemory->SetCompressionFormat(SampleClip::kCompressionVorbis);
    struct Case
    {
        const char* what;
        AudioClip* clip;
        float pitch, stored;
        const char* warning;
    } const cases[] = {
        {"infinite", m_Clip, std::numeric_limits<float>::infinity(), 1.0f,
         "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"},
        {"NaN", m_Clip, std::numeric_limits<float>::quiet_NaN(), 1.0f, "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"},
        {"negative on a streamed compressed clip", streamed, -1.0f, 1.0f, "Attempt to set pitch to a negative value in AudioSource::SetPitch ignored!"},
        {"negative on a PCM clip", m_Clip, -1.0f, -1.0f, nullptr},
        {"negative on a compressed clip decompressed on load", compressedInMemory, -1.0f, -1.0f, nullptr},
    };
    for (const Case& c : cases)
    {
        // A new source for each case starts at pitch 1, so a refusal shows as 1 and cannot be
        // mistaken for a value left by the case before.
        AudioSource& source = MakeSource();
        source.SetAudioClip(c.clip);
        // Opened after the source and clip are set up, so the entries counted below can come from
        // SetPitch alone.
        LogCapture log;
        source.SetPitch(c.pitch);
        EXPECT_EQ(source.GetPitch(), c.stored) << c.what;
        if (c.warning == nullptr)
            EXPECT_TRUE(log.Entries().empty()) << c.what << ": " << log.Text();
        else
        {
            ASSERT_EQ(log.Entries().size(), 1u) << c.what;
            // rfind with position 0 matches at the very start or not at all, so this is a test for
            // a prefix. More text may follow the warning.
            EXPECT_EQ(log.Entries()[0].message.rfind(c.warning, 0), 0u) << log.Text();
            EXPECT_EQ(log.Entries()[0].instanceID, source.GetInstanceID()) << c.what;
        }
    }
}

TEST_F(AudioSourceTest, TheSameClipKeepsPlayingAndAnotherStopsOnlyTheMainChannel)
{
    AudioSource& source = MakeSource();
    source.Play();
    source.PlayOneShot(*m_Clip, 1.0f);
    Step();
    // The instance pointer serves as the identity of the running sound. If the same clip were to
    // restart it, the main channel would have been let go and the comparison below would notice.
    SoundChannelInstance* main = source.GetMainChannel().GetInstance();
    ASSERT_NE(main, nullptr);
    source.SetAudioClip(m_Clip);
    EXPECT_EQ(source.GetMainChannel().GetInstance(), main) << "the same clip does nothing";
    EXPECT_TRUE(source.IsPlaying());
    source.SetAudioClip(MakeClip(std::vector<int16_t>(480, 1), 48000, 1));
    EXPECT_EQ(source.GetMainChannel().GetInstance(), nullptr);
    // The clip lasts a second and one block has passed, so the one-shot cannot have ended by
    // itself. Its survival shows that changing the clip leaves it alone.
    EXPECT_EQ(source.GetLiveOneShots().size(), 1u) << "one-shots go on";
}

TEST_F(AudioSourceTest, LoopReachesTheMainChannelButNeverAOneShot)
{
    AudioSource& source = MakeSource();
    source.SetLoop(true);
    source.Play();
    source.PlayOneShot(*m_Clip, 1.0f);
    Step();
    ASSERT_EQ(source.GetLiveOneShots().size(), 1u);
    EXPECT_TRUE(source.GetMainChannel()->GetBuffer().loop);
    EXPECT_FALSE(source.GetLiveOneShots()[0].channel->GetBuffer().loop);
    // The first check covers the flag as it is when a one-shot starts. Setting it again while the
    // one-shot lives covers the setter, which reaches running channels.
    source.SetLoop(true);
    EXPECT_FALSE(source.GetLiveOneShots()[0].channel->GetBuffer().loop) << "set again: one-shots still do not loop";
}

TEST_F(AudioSourceTest, SpatializeCountsItsChanges)
{
    AudioSource& source = MakeSource();
    // The tests below ask whether the count grew, not by how much, so a change may count more than
    // once.
    const int before = source.GetChangeCount();
    source.SetSpatialize(false);
    EXPECT_EQ(source.GetChangeCount(), before) << "unchanged";
    LogCapture log;
    m_Manager->SetPluginNamesForTests("NoSuchSpatializer", "");
    source.Play();
    // The source is already playing when the flag is set, so the plug-in is looked up right here.
    // The name is unknown, which gives one message and no DSP, yet the flag itself stays on.
    source.SetSpatialize(true);
    EXPECT_GT(source.GetChangeCount(), before);
    EXPECT_TRUE(source.GetSpatialize());
    EXPECT_EQ(source.GetSpatializerDSP(), nullptr);
    EXPECT_EQ(log.CountLines("the associated plugin was not found"), 1) << log.Text();
}

TEST_F(AudioSourceTest, ExtensionPropertiesClearByNameAndReadZeroOutsideTheRange)
{
    AudioSource& source = MakeSource();
    dynamic_array<AudioExtensionProperty>& properties = source.GetExtensionProperties();
    const uint32_t x = 11, y = 12, z = 13;
    // The records carry the names 11, 12, 11, 13 at indices 0 to 3. Index 3 is thus the last valid
    // one, and -1 and 4 lie just outside on either side.
    for (uint32_t name : {x, y, x, z})
        properties.push_back(AudioExtensionProperty{name, 100 + name, float(name)});
    EXPECT_EQ(ReadExtensionName(properties, -1), 0u);
    EXPECT_EQ(ReadExtensionPropertyName(properties, 4), 0u);
    EXPECT_EQ(ReadExtensionPropertyValue(properties, 4), 0.0f);
    EXPECT_EQ(ReadExtensionPropertyValue(properties, 3), 13.0f);
    // Record 0 goes and the last one, 13, takes its place, giving 13, 12, 11. Then the remaining
    // 11 at the end goes, leaving 13, 12. Callers must not count on the order of records after a
    // clear.
    ClearExtensionProperties(properties, x);
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[0].extensionName, z) << "the hole filled with the last record";
    EXPECT_EQ(properties[1].extensionName, y);
    EXPECT_EQ(properties[0].value, 13.0f);
}

// ---- routing ----

TEST_F(AudioSourceTest, TheBypassAndVolumeFlagsChooseOneOfTheFourGroups)
{
    // Two flags pick the group: bypassListenerEffects chooses between FX and NoFX,
    // ignoreListenerVolume between the two volumes. The last row shows that bypassEffects has no
    // say in this and changes just the parent of the dry group.
    struct Case
    {
        bool bypassListenerEffects, ignoreListenerVolume, bypassEffects;
        ChannelGroup* expected;
    };
    const Case cases[] = {
        {false, false, false, m_Manager->GetChannelGroup_FX_UseVolume()},
        {false, true, false, m_Manager->GetChannelGroup_FX_IgnoreVolume()},
        {true, false, false, m_Manager->GetChannelGroup_NoFX_UseVolume()},
        {true, true, true, m_Manager->GetChannelGroup_NoFX_IgnoreVolume()},
        {false, false, true, m_Manager->GetChannelGroup_FX_UseVolume()},
    };
    for (const Case& c : cases)
    {
        AudioSource& source = MakeSource();
        source.SetBypassListenerEffects(c.bypassListenerEffects);
        source.SetIgnoreListenerVolume(c.ignoreListenerVolume);
        source.SetBypassEffects(c.bypassEffects);
        source.Play();
        // The groups are looked at after Play, when the source has them. The fatal check keeps the
        // parent query below from using a null dry group.
        ASSERT_NE(source.GetDryGroup(), nullptr);
        ChannelGroup* wetParent = nullptr;
        ChannelGroup* dryParent = nullptr;
        ASSERT_EQ(source.GetWetGroup()->getParentGroup(&wetParent), FMOD_OK);
        ASSERT_EQ(source.GetDryGroup()->getParentGroup(&dryParent), FMOD_OK);
        EXPECT_EQ(wetParent, c.expected) << c.bypassListenerEffects << c.ignoreListenerVolume << c.bypassEffects;
        // Normally the dry group hangs below the wet one and so passes through the source's
        // effects. With the effects bypassed it hangs directly below the manager's group.
        EXPECT_EQ(dryParent, c.bypassEffects ? c.expected : source.GetWetGroup()) << "the dry group skips the wet one when bypassed";
    }
}

// ---- playback ----

TEST_F(AudioSourceTest, PlayResumesAPausedMainChannelAndRestartsAPlayingOne)
{
    AudioSource& source = MakeSource();
    source.Play();
    Step(2);
    SoundChannelInstance* first = source.GetMainChannel().GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_Clip->GetPlayCount(), 1);
    // Paused on the channel itself, so the source has to find out from the channel that it is
    // paused and not ended.
    first->SetPaused(true);
    EXPECT_FALSE(source.IsPlaying()) << "a paused main channel";
    source.Play();
    EXPECT_EQ(source.GetMainChannel().GetInstance(), first) << "resumed, not replaced";
    EXPECT_FALSE(first->GetPaused());
    EXPECT_EQ(m_Clip->GetPlayCount(), 1) << "a resume starts no play";
    source.Play();
    EXPECT_NE(source.GetMainChannel().GetInstance(), nullptr);
    // The play count proves the restart, not the pointer, since a new instance may well sit at the
    // address of an old one.
    EXPECT_EQ(m_Clip->GetPlayCount(), 2) << "a playing source restarts";
}

TEST_F(AudioSourceTest, ADelayedPlayStartsOneOutputSecondAfterTheNextUpdate)
{
    AudioSource& source = MakeSource();
    Step(3);
    // A negative delay is taken as seconds of output time, here one second or 48000 ticks. The
    // start tick is fixed by the next update and not by this call.
    source.Play(-1.0);
    EXPECT_TRUE(source.IsPlaying()) << "right after a delayed play";
    m_Capture.Clear();
    // Read before the step, because the update inside it counts from this clock value. Read
    // afterwards, it would already include the new block.
    const uint64_t clockAtUpdate = DSPClock();
    Step();
    EXPECT_TRUE(source.HasScheduledStart());
    unsigned int high = 0, low = 0;
    // The tick comes as two 32-bit halves. The high half must be widened before the shift, as
    // shifting a 32-bit value by 32 is undefined.
    ASSERT_EQ(source.GetMainChannel()->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &high, &low), FMOD_OK);
    const uint64_t start = (uint64_t(high) << 32) | low;
    EXPECT_EQ(start, clockAtUpdate + 48000);
    // 50 blocks are 51200 ticks, enough to reach the start at 48000. That start lies 46 blocks and
    // 896 samples after the update, so it is not on a block boundary and the check is exact to the
    // sample.
    Step(50);
    const std::vector<unsigned long long> clocks = m_Capture.BlockClocks();
    ASSERT_FALSE(clocks.empty());
    // The capture was cleared before the step, so the first recorded clock is the tick of sample
    // frame 0. Adding it turns the frame index into an output tick that can be compared with the
    // start.
    EXPECT_EQ(uint64_t(FirstSound()) + clocks.front(), start) << "the first sample heard is the start tick";
}

TEST_F(AudioSourceTest, PausingAScheduledSourceMovesItsStartByThePause)
{
    AudioSource& source = MakeSource();
    source.Play(-1.0);
    // One update is needed before the delay is read, since it is the update that turns the delay
    // into a start tick.
    Step();
    unsigned int high = 0, low = 0;
    source.GetMainChannel()->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &high, &low);
    const uint64_t start = (uint64_t(high) << 32) | low;
    source.ShiftScheduledDelays(1000);
    source.GetMainChannel()->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &high, &low);
    EXPECT_EQ((uint64_t(high) << 32) | low, start + 1000);

    // The output clock is read on both sides of the pause, so the expected shift is the time that
    // really passed. The earlier shift of 1000 stays in the sum, which shows that the pause adds
    // to the delay instead of setting it anew.
    const uint64_t pausedAt = DSPClock();
    m_Manager->SetPause(true);
    Step(3);
    const uint64_t resumedAt = DSPClock();
    m_Manager->SetPause(false);
    source.GetMainChannel()->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &high, &low);
    EXPECT_EQ((uint64_t(high) << 32) | low, start + 1000 + (resumedAt - pausedAt));
}

TEST_F(AudioSourceTest, StopEndsOneShotsOnlyWhenAsked)
{
    AudioSource& source = MakeSource();
    source.Play();
    source.PlayOneShot(*m_Clip, 0.5f);
    source.PlayOneShot(*m_Clip, 0.5f);
    Step();
    source.Stop(false);
    EXPECT_EQ(source.GetMainChannel().GetInstance(), nullptr);
    EXPECT_EQ(source.GetLiveOneShots().size(), 2u);
    // IsPlaying counts live one-shots too, so it stays true without a main channel and turns false
    // once Stop(true) has ended them.
    EXPECT_TRUE(source.IsPlaying()) << "its one-shots play";
    source.Stop(true);
    EXPECT_TRUE(source.GetLiveOneShots().empty());
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakeWaitsForAListenerUntilTheFirstUpdate)
{
    // The pass with a listener comes first and removes it at its end, so the second pass runs
    // without one. The source is made by hand because MakeSource turns play on awake off.
    for (bool withListener : {true, false})
    {
        if (withListener)
            MakeListener();
        GameObject* object = CreateGameObject("Awake", false, "Transform", "AudioSource", nullptr);
        m_Objects.push_back(object);
        AudioSource& source = *object->QueryComponent<AudioSource>();
        source.SetAudioClip(m_Clip);
        object->Activate();
        // True in both passes: a source still waiting for its first update already reports that it
        // plays, although it has no channel yet.
        EXPECT_TRUE(source.IsPlaying()) << withListener;
        EXPECT_EQ(source.GetMainChannel().IsNull(), !withListener) << "without a listener nothing starts at enabling";
        if (withListener)
        {
            // The listener was the first object made, so it is at the front. It is erased as well
            // as destroyed, since TearDown goes through the same list.
            DestroyObjectImmediately(m_Objects.front());
            m_Objects.erase(m_Objects.begin());
            continue;
        }
        // The wait is for one update at most. There is still no listener in this pass, and the
        // source starts all the same.
        Step();
        EXPECT_FALSE(source.GetMainChannel().IsNull()) << "started by its first update";
    }
}

TEST_F(AudioSourceTest, ADisabledSourceRefusesToPlay)
{
    AudioSource& source = MakeSource();
    source.SetEnabled(false);
    LogCapture log;
    source.Play();
    source.PlayOneShot(*m_Clip, 1.0f);
    // Two lines, one for Play and one for PlayOneShot, so both ways of starting a sound make the
    // refusal.
    EXPECT_EQ(log.CountLines("Can not play a disabled audio source"), 2) << log.Text();
    EXPECT_TRUE(source.GetMainChannel().IsNull());
}

// ---- the 3D cache ----

TEST_F(AudioSourceTest, RolloffAttenuationByModeAndDistance)
{
    // The logarithmic rows follow min / (min + scale * (d - min)): 1 / (1 + 3) = 0.25 at scale 1
    // and 1 / (1 + 2 * 3) = 1 / 7 at scale 2. The linear row gives (10 - 5) / 10 = 0.5. Where the
    // range or the maximum is 0, the result is 1 instead of a division by zero.
    struct Case
    {
        const char* what;
        int mode;
        float minDistance, maxDistance, rolloffScale, distance, expected;
    } const cases[] = {
        {"logarithmic at 4", AudioSource::kRolloffLogarithmic, 1, 500, 1, 4, 0.25f},
        {"logarithmic inside the minimum", AudioSource::kRolloffLogarithmic, 1, 500, 1, 0.5f, 1.0f},
        {"logarithmic, rolloff scale 2", AudioSource::kRolloffLogarithmic, 1, 500, 2, 4, 1.0f / 7.0f},
        {"linear, equal distances", AudioSource::kRolloffLinear, 10, 10, 1, 30, 1.0f},
        {"linear halfway", AudioSource::kRolloffLinear, 0, 10, 1, 5, 0.5f},
        {"custom, no maximum", AudioSource::kRolloffCustom, 0, 0, 1, 3, 1.0f},
        {"custom at the end", AudioSource::kRolloffCustom, 1, 10, 1, 10, 0.0f},
        {"unknown mode", 7, 1, 10, 1, 5, 1.0f},
    };
    for (const Case& c : cases)
    {
        // The rolloff scale belongs to the manager and outlives a case, so it is set anew each
        // time. The custom rows use the reset's curve, read at distance / maximum: 10 / 10 = 1
        // gives its end value 0.
        m_Manager->Set3DSettingsForTests(c.rolloffScale, 1.0f);
        AudioSource& source = MakeSource();
        source.SetRolloffMode(c.mode);
        source.SetMinDistance(c.minDistance);
        source.SetMaxDistance(c.maxDistance);
        EXPECT_FLOAT_EQ(source.ComputeRolloffAttenuation(c.distance), c.expected) << c.what;
    }
}

TEST_F(AudioSourceTest, TheCurvesGiveBlendSpreadAndReverbSendByDistance)
{
    // The listener sits at the origin, so the z position of a source is its distance.
    MakeListener();
    struct Case
    {
        const char* what;
        std::vector<Keyframe> panLevel, spread, reverbMix;
        bool bypassReverb;
        float distance;
        float blend, spreadDegrees;
        int room;
    } const cases[] = {
        {"one key everywhere", {Keyframe(0, 0.3f)}, {Keyframe(0, 0.5f)}, {Keyframe(0, 1.1f)}, false, 70, 0.3f, 180, 1000},
        {"two keys by distance / maximum", {Keyframe(0, 0), Keyframe(1, 1)}, {Keyframe(0, 0)}, {Keyframe(0, 0.1f)}, false, 50, 0.5f, 0, -2000},
        {"no send", {Keyframe(0, 1)}, {Keyframe(0, -1)}, {Keyframe(0, 0)}, false, 10, 1.0f, 0, -10000},
        {"reverb zones bypassed", {Keyframe(0, 1)}, {Keyframe(0, 2)}, {Keyframe(0, 1)}, true, 10, 1.0f, 360, -10000},
    };
    for (const Case& c : cases)
    {
        AudioSource& source = MakeSource(Vector3f(0, 0, c.distance));
        source.SetMaxDistance(100);
        source.GetPanLevelCurve().Assign(c.panLevel.data(), c.panLevel.data() + c.panLevel.size());
        source.GetSpreadCurve().Assign(c.spread.data(), c.spread.data() + c.spread.size());
        source.GetReverbZoneMixCurve().Assign(c.reverbMix.data(), c.reverbMix.data() + c.reverbMix.size());
        source.SetBypassReverbZones(c.bypassReverb);
        // Calls the cache update directly. Nothing is playing, so the values come from the curves
        // and positions alone. Spread is the key times 360 held between 0 and 360, so 0.5 gives
        // 180, 2 gives 360 and -1 gives 0.
        source.UpdateParameterCache();
        EXPECT_FLOAT_EQ(source.GetCache().distance, c.distance) << c.what;
        EXPECT_NEAR(source.GetCache().spatialBlendLevel, c.blend, 1e-6f) << c.what;
        EXPECT_FLOAT_EQ(source.GetCache().spread, c.spreadDegrees) << c.what;
        // The reverb send is in hundredths of a decibel: a mix of 0.1 is 20 * log10(0.1) = -20 dB,
        // hence -2000. The top mix of 1.1 gives 1000, and a mix of 0 gives -10000, the same floor
        // as bypassed reverb zones.
        EXPECT_EQ(source.GetCache().reverbRoom, c.room) << c.what;
    }
}

TEST_F(AudioSourceTest, DopplerPitchFromTheSecondUpdateOfARecedingSource)
{
    // The time manager with its settings, so that frames have a length.
    m_Time->Reset();
    m_Time->RestartClocks();
    MakeListener();
    // The pitches fit 1 - speed / 340: receding at 34 gives 0.9 and approaching at 34 gives 1.1.
    // The blend then mixes this with 1, so half of the 0.1 drop leaves 0.95 and a 2D source stays
    // at 1.
    struct Case
    {
        const char* what;
        float blend, speed;
        float expectedFirst, expectedSecond;
    } const cases[] = {
        {"3D, receding at 34", 1.0f, 34.0f, 1.0f, 0.9f},
        {"2D whatever the motion", 0.0f, 34.0f, 1.0f, 1.0f},
        {"3D, approaching at 34", 1.0f, -34.0f, 1.0f, 1.1f},
        {"half blend, receding", 0.5f, 34.0f, 1.0f, 0.95f},
    };
    for (const Case& c : cases)
    {
        AudioSource& source = MakeSource(Vector3f(0, 0, 10));
        source.GetPanLevelCurve().Assign(nullptr, nullptr);
        const Keyframe key(0, c.blend);
        source.GetPanLevelCurve().Assign(&key, &key + 1);
        source.OnAfterLoad(kDefaultAwakeFromLoad); // the first velocity is zero
        EXPECT_FLOAT_EQ(source.GetCache().dopplerPitch, c.expectedFirst) << c.what << ": the first update uses Doppler level 0";
        Step(); // the time manager's first frame holds
        Step();
        const float delta = GetTimeManager().GetDeltaTime();
        ASSERT_GT(delta, 0.0f);
        // The move is speed * delta, and the cache divides the move by the same delta, so the
        // velocity comes out as the speed. The source starts in front of a listener at the origin,
        // so a positive speed takes it away.
        source.GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0, 0, 10 + c.speed * delta));
        // Updated directly and not through Step, which would begin a new frame and could change
        // the delta that the move was computed from.
        source.UpdateParameterCache();
        EXPECT_NEAR(source.GetCache().velocity.z, c.speed, 1e-3f) << c.what;
        EXPECT_NEAR(source.GetCache().dopplerPitch, c.expectedSecond, 1e-5f) << c.what;
    }
}

// A frame of a stopped clock (time scale 0, as a paused game runs) has no length: a moved source
// or listener then has no velocity instead of an infinite one, and the Doppler pitch stays a number.
TEST_F(AudioSourceTest, AStepOfNoLengthGivesNoVelocity)
{
    Step(2);
    m_Time->SetTimeScale(0.0f);
    Step();
    // The rest of the test means something just for a frame of length 0, so this is checked first.
    ASSERT_EQ(GetTimeManager().GetDeltaTime(), 0.0f);
    AudioListener& listener = MakeListener();
    // Not reset, so the pan level stays at 1. On a 2D source the blend would hold the Doppler
    // pitch at 1 and hide a bad velocity.
    AudioSource& source = MakeSource(Vector3f(0, 0, 5), false);
    source.OnAfterLoad(kDefaultAwakeFromLoad);
    // Without this update the Doppler level would still be 0, as after loading, and the final
    // pitch of 1 would prove nothing.
    source.UpdateParameterCache(); // the Doppler level is copied
    source.GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0, 0, 6));
    listener.GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0, 1, 0));
    // Source and listener have each moved one unit in no time. Dividing by the frame length would
    // give an infinite velocity for both, and the Doppler formula could turn two of them into NaN.
    listener.UpdateAttributes();
    source.UpdateParameterCache();
    EXPECT_EQ(listener.GetVelocity(), Vector3f(0, 0, 0));
    EXPECT_EQ(source.GetCache().velocity, Vector3f(0, 0, 0));
    EXPECT_EQ(source.GetCache().dopplerPitch, 1.0f);
}

// ---- the listener ----

TEST_F(AudioSourceTest, TheListenerSendsItsAttributesAndTheLastOneIsActive)
{
    AudioListener& first = MakeListener(Vector3f(1, 2, 3));
    EXPECT_EQ(m_Manager->GetActiveListener(), &first);
    EXPECT_EQ(first.GetVelocity(), Vector3f(0, 0, 0)) << "the position at activation is the previous one";
    AudioListener& second = MakeListener(Vector3f(4, 0, 0));
    EXPECT_EQ(m_Manager->GetActiveListener(), &second);
    Step();
    EXPECT_EQ(second.GetUpdateMode(), 2) << "no rigid body: every frame";
    const Matrix4x4f worldToLocal = second.GetGameObject().GetTransformPtr()->GetWorldToLocalMatrix();
    // 64 bytes are the 16 floats of the matrix. Comparing them bit for bit shows that the matrix
    // was copied and not computed in another way.
    EXPECT_EQ(std::memcmp(m_Manager->GetDefaultSpatializerData()->listenerMatrix, worldToLocal.GetPtr(), 64), 0)
        << "the default spatializer data holds the last listener's world-to-local matrix";
    // Disabling the newest listener hands the role back to the earlier one, which is still
    // enabled, so the manager has to remember more than one.
    second.SetEnabled(false);
    EXPECT_EQ(m_Manager->GetActiveListener(), &first);
}

// A source or listener on a rigid body, or below one, follows the physics step; any other every
// frame.
TEST_F(AudioSourceTest, ARigidBodyOnOrAboveChoosesThePhysicsStep)
{
    enum Where { kNoBody, kOwnBody, kParentBody, kGrandparentBody };
    struct Case
    {
        const char* what;
        Where where;
        int expectedMode;
    } const cases[] = {
        {"no body", kNoBody, 2},
        {"a body on its own object", kOwnBody, 1},
        {"a body on its parent", kParentBody, 1},
        {"a body two levels up", kGrandparentBody, 1},
    };
    for (const Case& c : cases)
    {
        // The chain is top, parent, then the listener and the source as siblings. Each case puts a
        // body on one level of it at most, so the mode shows how far up the search goes.
        GameObject* top = Make("Top", c.where == kGrandparentBody ? "Rigidbody" : nullptr);
        GameObject* parent = Make("Parent", c.where == kParentBody ? "Rigidbody" : nullptr);
        parent->GetTransformPtr()->SetParent(top->GetTransformPtr());
        AudioListener& listener = MakeListener();
        AudioSource& source = MakeSource();
        for (GameObject* object : {&listener.GetGameObject(), &source.GetGameObject()})
        {
            if (c.where == kOwnBody)
            {
                ASSERT_NE(AddComponentByName(*object, "Rigidbody", nullptr), nullptr) << c.what;
            }
            object->GetTransformPtr()->SetParent(parent->GetTransformPtr());
        }
        // Called directly once the bodies and parents are in place. Both objects became active at
        // the root without a body, so the mode must follow the hierarchy as it is at this update.
        listener.Update();
        source.Update();
        EXPECT_EQ(listener.GetUpdateMode(), c.expectedMode) << c.what;
        EXPECT_EQ(source.GetUpdateMode(), c.expectedMode) << c.what;
        // Back at the root, so that each object is destroyed once.
        for (GameObject* object : {&listener.GetGameObject(), &source.GetGameObject(), parent})
            object->GetTransformPtr()->SetParent(nullptr);
    }
}

// A source on a rigid body takes the body's velocity rather than its own motion.
TEST_F(AudioSourceTest, ASourceOnARigidBodyTakesTheBodysVelocity)
{
    // Gives the time manager running frames, so that the source's own motion has a length of time
    // to be divided by. With a delta of 0 its own velocity would be zero and the comparison would
    // be weaker.
    m_Time->Reset();
    m_Time->RestartClocks();
    Step(2);
    ASSERT_GT(GetTimeManager().GetDeltaTime(), 0.0f);
    MakeListener();
    AudioSource& source = MakeSource(Vector3f(0, 0, 10));
    Rigidbody* body = static_cast<Rigidbody*>(AddComponentByName(source.GetGameObject(), "Rigidbody", nullptr));
    ASSERT_NE(body, nullptr);
    body->SetVelocity(Vector3f(0, 7, 0));
    source.UpdateParameterCache();
    // The source moves one unit along z while its body claims 7 along y. The two differ in
    // direction, so the velocity in the cache tells plainly which of them was used.
    source.GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0, 0, 11));
    source.UpdateParameterCache();
    EXPECT_EQ(source.GetCache().velocity, body->GetVelocity());
    EXPECT_EQ(source.GetCache().velocity, Vector3f(0, 7, 0)) << "the body's, not the source's motion";
}

TEST_F(AudioSourceTest, ATinyAxisIsSentAsZero)
{
    AudioListener& listener = MakeListener();
    Transform& transform = *listener.GetGameObject().GetTransformPtr();
    // The y axis shrinks to a length of 1e-6 and the z axis grows to 2. Stretching so short an
    // axis to length 1 would blow up its rounding errors, so zero is sent in its place, while the
    // z axis is brought back to 1.
    transform.SetLocalScale(Vector3f(1, 1e-6f, 2));
    listener.UpdateAttributes();
    EXPECT_EQ(listener.GetUp(), Vector3f(0, 0, 0));
    EXPECT_FLOAT_EQ(listener.GetForward().z, 1.0f) << "a long axis is normalized";
}

// ---- what is heard ----

TEST_F(AudioSourceTest, OverlappingOneShotsAddUpToTheirSeparateRenders)
{
    auto render = [&](std::initializer_list<float> scales) {
        AudioSource& source = MakeSource();
        for (float scale : scales)
            source.PlayOneShot(*m_Clip, scale);
        // Cleared after the one-shots are started and before the step that renders them, so each
        // capture begins at the same point of its sounds and the three can be compared sample by
        // sample.
        m_Capture.Clear();
        Step(4);
        std::vector<float> samples = m_Capture.Samples();
        source.Stop(true);
        // One more step after the stop lets the ended sounds leave the mix before the next render
        // begins.
        Step();
        return samples;
    };
    const std::vector<float> a = render({0.25f});
    const std::vector<float> b = render({0.5f});
    const std::vector<float> both = render({0.25f, 0.5f});
    ASSERT_EQ(both.size(), a.size());
    // Without this check three silent captures would pass, since 0 = 0 + 0.
    ASSERT_GT(Peak(a), 0.0f) << "not silence";
    for (size_t i = 0; i < both.size(); ++i)
        ASSERT_NEAR(both[i], a[i] + b[i], 1e-6f) << i;
}

TEST_F(AudioSourceTest, PanLeftSilencesTheRightChannel)
{
    AudioSource& source = MakeSource();
    source.SetPan2D(-1.0f);
    source.Play();
    m_Capture.Clear();
    Step(4);
    EXPECT_GT(Peak(m_Capture.Channel(0)), 0.0f);
    // The right channel must be exactly 0, not merely quiet, so the far side gets no share of the
    // signal at full pan.
    EXPECT_EQ(Peak(m_Capture.Channel(1)), 0.0f);
}

TEST_F(AudioSourceTest, MuteAndListenerVolumeZeroSilenceEverything)
{
    for (int way = 0; way < 2; ++way)
    {
        AudioSource& source = MakeSource();
        if (way == 0)
            source.SetMute(true);
        else
            m_Manager->SetVolume(0.0f);
        source.Play();
        // A one-shot runs on a channel of its own, so it is played beside the main one to show
        // that mute and the listener's volume reach both.
        source.PlayOneShot(*m_Clip, 1.0f);
        m_Capture.Clear();
        Step(4);
        EXPECT_EQ(Peak(m_Capture.Samples()), 0.0f) << (way == 0 ? "muted" : "listener volume 0");
        source.Stop(true);
        // The manager outlives the pass, so its volume is put back to 1 for whatever follows.
        m_Manager->SetVolume(1.0f);
    }
}

TEST_F(AudioSourceTest, ASourceFourUnitsAwayIsHeardAtAQuarter)
{
    MakeListener();
    auto level = [&](float distance) {
        AudioSource& source = MakeSource(Vector3f(0, 0, distance)); // logarithmic, minimum 1
        const Keyframe threeD(0.0f, 1.0f);
        // The reset made the source 2D, where distance has no effect on the level. One key of 1
        // makes it 3D at any distance.
        source.GetPanLevelCurve().Assign(&threeD, &threeD + 1);
        // Turns the Doppler effect off, so that distance is the one thing that differs between the
        // two runs.
        source.SetDopplerLevel(0.0f);
        source.Play();
        m_Capture.Clear();
        Step(4);
        const float peak = Peak(m_Capture.Channel(0));
        EXPECT_FLOAT_EQ(source.GetCache().distance, distance);
        EXPECT_FLOAT_EQ(source.GetCache().attenuation, 1.0f / distance);
        source.Stop(true);
        Step();
        return peak;
    };
    const float near = level(1.0f);
    const float far = level(4.0f);
    ASSERT_GT(near, 0.0f);
    // Taking the ratio cancels the clip's level and the panning gain, which are the same in both
    // runs because the source is straight ahead each time. What remains is the attenuation, (1 /
    // 4) / (1 / 1).
    EXPECT_NEAR(far / near, 0.25f, 1e-5f);
}

// ---- a spatializer plug-in ----

namespace
{
// A test spatializer: its process halves the block, so what passes through it is heard at half.
int HalveBlock(AudioEffectState*, float* in, float* out, unsigned int length, int inChannels, int)
{
    // length counts frames, and the samples of the channels alternate, so a block holds length *
    // inChannels values. The output is written in the same shape, which requires it to have at
    // least as many channels as the input.
    for (size_t i = 0; i < size_t(length) * size_t(inChannels); ++i)
        out[i] = in[i] * 0.5f;
    return 0;
}
// Serves as both create and release, because this plug-in keeps no state. The 0 it returns stands
// for success.
int Succeed(AudioEffectState*)
{
    return 0;
}
// Holds pointers to definitions that a test owns, and hands out its own storage as the table. The
// definitions must live, and the vector must stay unchanged, for as long as the plug-in is
// registered.
std::vector<AudioEffectDefinition*> s_Plugin;
int32_t PluginDefinitions(void** table)
{
    *table = s_Plugin.data();
    return int32_t(s_Plugin.size());
}
} // namespace

// A spatialized 3D source 4 units from the listener (logarithmic rolloff, minimum distance 1:
// attenuation 0.25), spatializer before the effects: a plug-in whose definition lacks flag 8 gets
// the attenuation through the source's volume, with the dry group's audibility factor 1; one with
// flag 8 attenuates by itself, so the source plays at full volume and the dry group carries the
// audibility. Either way the plug-in is in the signal's path and the kit's own panning is off.
TEST_F(AudioSourceTest, ASpatializerWithoutFlag8IsGivenTheAttenuationThroughTheVolume)
{
    struct Case
    {
        uint64_t flags;
        float gain, audibility;
    } const cases[] = {
        {kAudioEffectSpatializer, 0.25f, 1.0f},
        {kAudioEffectSpatializer | 8u, 1.0f, 0.25f},
    };
    MakeListener();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // The braces zero the whole structure, so callbacks and fields not set below are null or
        // 0.
        AudioEffectDefinition definition{};
        definition.structSize = AudioEffectDefinition::kSize;
        definition.parameterStructSize = AudioEffectDefinition::kParameterSize;
        definition.flags = c.flags;
        // Copies the 15 characters without a terminator; what follows them is zero from the
        // initialization. The name has to match the one given to SetPluginNamesForTests, or the
        // spatializer is not found.
        std::memcpy(definition.name, "TestSpatializer", 15);
        definition.create = Succeed;
        definition.release = Succeed;
        definition.process = HalveBlock;
        s_Plugin = {&definition};
        // The order matters: the plug-in is added, the manager reads its definitions, and then it
        // is chosen by name. This is complete before the source asks for a spatializer.
        AddNativePluginForTests({nullptr, nullptr, PluginDefinitions});
        size_t count = 0;
        m_Manager->RefreshRegisteredEffects(&count);
        m_Manager->SetPluginNamesForTests("TestSpatializer", "");

        AudioSource& source = MakeSource(Vector3f(0, 0, 4)); // logarithmic, minimum 1
        const Keyframe threeD(0.0f, 1.0f);
        source.GetPanLevelCurve().Assign(&threeD, &threeD + 1);
        source.SetDopplerLevel(0.0f);
        source.SetSpatialize(true);
        source.Play();
        // The dry group is there once Play has run, so it can be watched from here on. The calls
        // that count are the ones the next step makes.
        m_Calls->Watch(source.GetDryGroup());
        m_Capture.Clear();
        Step(4);
        EXPECT_FLOAT_EQ(source.GetCache().attenuation, 0.25f);
        EXPECT_FLOAT_EQ(source.GetCache().volume, c.gain);
        // With gain 0.25 the expected peak is 0.25 * 0.25 * 0.5 * 0.7071, about 0.0221; with gain
        // 1 it is about 0.0884. Had the block missed the plug-in, the peak would be twice as high.
        const std::vector<float> left = m_Capture.Channel(0), right = m_Capture.Channel(1);
        // The clip's 8192 / 32768 through the plug-in's half, at the centre's gains.
        EXPECT_NEAR(Peak(left), 0.25f * c.gain * 0.5f * std::cos(0.785398163f), 1e-6f);
        EXPECT_NEAR(Peak(right), 0.25f * c.gain * 0.5f * std::sin(0.785398163f), 1e-6f);
        // Starts at a value no case expects, so a run without such a call fails. The loop keeps
        // overwriting it, which leaves the last call's factor, and stof stops reading at the
        // closing parenthesis.
        float audibility = -1.0f;
        for (const std::string& call : m_Calls->Calls())
            if (call.find("setAudibilityFactor(") != std::string::npos)
                audibility = std::stof(call.substr(call.find('(') + 1));
        EXPECT_FLOAT_EQ(audibility, c.audibility) << "the dry group's last audibility factor";
        source.Stop(true);
        Step();
        // The source goes before its plug-in is removed, since its DSP uses the plug-in's
        // callbacks. It is the newest object, so pop_back takes out the right entry and leaves the
        // listener for the next case.
        DestroyObjectImmediately(source.GetGameObjectPtr());
        m_Objects.pop_back();
        RemoveNativePluginsForTests();
        m_Manager->SetPluginNamesForTests("", "");
        // Refreshing after the removal makes the manager drop the definition, which is a local of
        // this pass and ends with it.
        m_Manager->RefreshRegisteredEffects(&count);
    }
    s_Plugin.clear();
}
