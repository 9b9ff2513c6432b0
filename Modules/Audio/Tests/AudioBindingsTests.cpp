// The audio internal calls as scripts reach them through the managed classes: the pitch setter's
// and the delayed play's own warnings (posted before self is checked), the one-shot of a null
// clip that returns quietly, the extension readers outside their range, the clear by name, the
// plug-in names as empty strings, the volume clamps, and the active listener's wrapper.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Tests/SoundTestSupport.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "ScriptingAPI/AudioModule/AudioModuleClasses.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"

namespace
{
// Gives each test an object with a source and a listener, plus a short clip. Calls go through the
// managed wrappers and results are read from the engine objects, so both sides of the binding are
// covered.
class AudioBindingsTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        RegisterAllInternalCalls();
        Start();
        // 4800 samples at 48000 Hz in one channel last 0.1 s, the length that a later test
        // expects.
        m_Clip = MakeClip(std::vector<int16_t>(4800, 1000), 48000, 1);
        SetUpObjectAgain();
    }
    // Kept apart from SetUp so that a test can build a new object after Destroyed has removed the
    // old one. The clip isn't part of the object and stays.
    void SetUpObjectAgain()
    {
        m_Object = CreateGameObject("Bound", true, "Transform", "AudioSource", "AudioListener", nullptr);
        m_Source = m_Object->QueryComponent<::AudioSource>();
        m_Listener = m_Object->QueryComponent<::AudioListener>();
    }
    void TearDown() override
    {
        if (m_Object != nullptr)
            DestroyObjectImmediately(m_Object);
        SoundTest::TearDown();
    }
    ZelkoEngine::AudioSource* Script() { return static_cast<ZelkoEngine::AudioSource*>(GetOrCreateScriptingWrapper(m_Source)); }
    ZelkoEngine::AudioListener* ScriptListener()
    {
        return static_cast<ZelkoEngine::AudioListener*>(GetOrCreateScriptingWrapper(m_Listener));
    }
    ZelkoEngine::AudioClip* ScriptClip() { return static_cast<ZelkoEngine::AudioClip*>(GetOrCreateScriptingWrapper(m_Clip)); }
    // A managed source whose engine object is gone.
    ZelkoEngine::AudioSource* Destroyed()
    {
        // The wrapper has to be fetched while the source still exists.
        ZelkoEngine::AudioSource* script = Script();
        DestroyObjectImmediately(m_Object);
        // The null tells TearDown that there is nothing left to destroy. m_Source and m_Listener
        // keep their old values, so they must not be used again before SetUpObjectAgain.
        m_Object = nullptr;
        return script;
    }

    AudioClip* m_Clip = nullptr;
    GameObject* m_Object = nullptr;
    ::AudioSource* m_Source = nullptr;
    ::AudioListener* m_Listener = nullptr;
};
} // namespace

// The order of checks shows on a destroyed source: infinity only warns and returns, as the value
// is refused before self is looked at, while an ordinary number gets as far as the null reference.
TEST_F(AudioBindingsTest, ThePitchSetterRefusesInfinityAndNaNBeforeSelfIsChecked)
{
    struct Case
    {
        const char* what;
        float pitch;
        bool destroyed;
        const char* warning;
        // The text from RaisedBy: "returned" if the call threw nothing, otherwise the exception's
        // name and message.
        const char* raised;
        // Not compared for destroyed sources, which have no pitch left to read.
        float stored;
    } const cases[] = {
        {"infinity", std::numeric_limits<float>::infinity(), false, "Attempt to set pitch to infinite value from script ignored!", "returned", 1.0f},
        {"minus infinity", -std::numeric_limits<float>::infinity(), false, "Attempt to set pitch to infinite value from script ignored!", "returned",
         1.0f},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), false, "Attempt to set pitch to NaN value from script ignored!", "returned", 1.0f},
        {"a number", 2.0f, false, nullptr, "returned", 2.0f},
        {"infinity on a destroyed source", std::numeric_limits<float>::infinity(), true,
         "Attempt to set pitch to infinite value from script ignored!", "returned", 0.0f},
        {"a number on a destroyed source", 2.0f, true, nullptr, "NullReferenceException: ", 0.0f},
    };
    for (const Case& c : cases)
    {
        // A row that destroyed the source leaves no object, so the next row starts with a new one.
        if (m_Object == nullptr)
            SetUpObjectAgain();
        // A known start value: a refused pitch must still read 1.0 afterwards, and the accepted
        // 2.0 differs from it.
        m_Source->SetPitch(1.0f);
        // Taken before the source may be destroyed by the next line.
        const int32_t id = m_Source->GetInstanceID();
        ZelkoEngine::AudioSource* script = c.destroyed ? Destroyed() : Script();
        // Opened after the object work, so that only messages from the setter are counted.
        LogCapture log;
        EXPECT_EQ(RaisedBy([&] { script->set_pitch(c.pitch); }), c.raised) << c.what;
        if (c.warning == nullptr)
            EXPECT_TRUE(log.Entries().empty()) << c.what << log.Text();
        else
        {
            // Stops the test here if the count is off, because the lines below index the first
            // entry.
            ASSERT_EQ(log.Entries().size(), 1u) << c.what << log.Text();
            EXPECT_EQ(log.Entries()[0].message, c.warning);
            // With the source gone the warning can't name an object, so its ID is 0.
            EXPECT_EQ(log.Entries()[0].instanceID, c.destroyed ? 0 : id) << c.what;
        }
        if (!c.destroyed)
        {
            EXPECT_EQ(m_Source->GetPitch(), c.stored) << c.what;
        }
    }
}

TEST_F(AudioBindingsTest, ADelayedPlayWarnsAndPassesTheDelayAsNegativeSeconds)
{
    m_Source->SetAudioClip(m_Clip);
    LogCapture log;
    Script()->Play(44100);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!");
    EXPECT_EQ(log.Entries()[0].instanceID, m_Source->GetInstanceID());
    // The delay is in samples at 44100 a second, whatever the clip's rate: 44100 becomes -1.0,
    // whereas the clip's own 48000 would have given about -0.92.
    EXPECT_EQ(m_Source->m_ScheduledTime, -1.0);
    EXPECT_TRUE(m_Source->IsPlaying());
    Frame(); // started: a second play restarts it
    Script()->Play();
    EXPECT_EQ(log.Entries().size(), 1u) << "no delay, no warning: " << log.Text();
    // Playing without a delay also clears the time left by the delayed play.
    EXPECT_EQ(m_Source->m_ScheduledTime, 0.0);

    ZelkoEngine::AudioSource* gone = Destroyed();
    // A second capture, so that the warning from the first half isn't counted again.
    LogCapture after;
    EXPECT_EQ(RaisedBy([&] { gone->Play(10); }), "NullReferenceException: ") << "warned first, then self is checked";
    EXPECT_EQ(after.CountLines("Delayed playback"), 1);
}

TEST_F(AudioBindingsTest, AOneShotOfANullClipReturnsQuietlyEvenOnADestroyedSource)
{
    LogCapture log;
    // The null clip ends the call before anything is played, with no exception and no log entry.
    EXPECT_EQ(RaisedBy([&] { Script()->PlayOneShot(nullptr); }), "returned");
    EXPECT_TRUE(m_Source->GetLiveOneShots().empty());
    Script()->PlayOneShot(ScriptClip(), 0.5f);
    EXPECT_EQ(m_Source->GetLiveOneShots().size(), 1u);
    ZelkoEngine::AudioSource* gone = Destroyed();
    EXPECT_EQ(RaisedBy([&] { gone->PlayOneShot(nullptr); }), "returned");
    // With a real clip the call does reach the check of self, so the quiet return above comes from
    // the null clip alone.
    EXPECT_EQ(RaisedBy([&] { gone->PlayOneShot(ScriptClip()); }), "NullReferenceException: ");
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
}

TEST_F(AudioBindingsTest, ValuesClipsAndTheActiveListenerPassThrough)
{
    ZelkoEngine::AudioSource* script = Script();
    // Values outside 0 to 1 are clamped, not refused: 2.5 is stored as 1.0 and -1.0 as 0.0, while
    // 0.5 passes unchanged.
    const struct
    {
        float in, stored;
    } volumes[] = {{2.5f, 1.0f}, {-1.0f, 0.0f}, {0.5f, 0.5f}};
    for (const auto& v : volumes)
    {
        script->set_volume(v.in);
        EXPECT_EQ(script->get_volume(), v.stored) << v.in;
    }
    EXPECT_EQ(script->get_clip(), nullptr);
    script->set_clip(ScriptClip());
    // Holds only if the same clip yields the same wrapper each time, as this compares pointers.
    EXPECT_EQ(script->get_clip(), ScriptClip());
    EXPECT_EQ(m_Source->GetAudioClip(), m_Clip);
    script->set_playOnAwake(false);
    EXPECT_FALSE(m_Source->GetPlayOnAwake());
    EXPECT_FALSE(script->get_spatializeInternal());
    // The cast brings both pointers to the common base type, so that they can be compared.
    EXPECT_EQ(ZelkoEngine::AudioExtensionManager::GetAudioListener(), static_cast<ZelkoEngine::Object*>(ScriptListener()));

    typedef ManagedString* (*NameCall)();
    for (const char* name : {"ZelkoEngine.AudioSettings::GetSpatializerPluginName()", "ZelkoEngine.AudioSettings::GetAmbisonicDecoderPluginName()"})
    {
        // These calls are looked up by their managed name and cast to a matching function type.
        // The typedef has to agree with the registered function, since nothing checks it at the
        // call.
        NameCall call = reinterpret_cast<NameCall>(const_cast<void*>(ResolveManagedInternalCall(name, 0)));
        ASSERT_NE(call, nullptr) << name;
        ManagedString* text = call();
        ASSERT_NE(text, nullptr) << name << ": an empty string, not null";
        EXPECT_EQ(GetScriptingStringLength(text), 0) << name;
    }
    typedef float (*LengthCall)(ManagedObject*);
    LengthCall length = reinterpret_cast<LengthCall>(const_cast<void*>(ResolveManagedInternalCall("ZelkoEngine.AudioClip::get_length()", 0)));
    ASSERT_NE(length, nullptr);
    // 4800 samples / 48000 Hz = 0.1 s, compared with a tolerance because 0.1 has no exact float
    // form.
    EXPECT_FLOAT_EQ(length(ScriptClip()), 0.1f);
}

// Covers both ends of the index range, then a removal that has to take out two records that aren't
// neighbours.
TEST_F(AudioBindingsTest, ExtensionReadersAnswerZeroOutsideTheirRangeAndClearRemovesEveryRecordOfAName)
{
    dynamic_array<AudioExtensionProperty>& listener = m_Listener->GetExtensionProperties();
    // Each record is the extension name's ID, the property name's ID and the value. The first and
    // third share the name 7, with the 8 between them.
    listener.push_back({7, 70, 0.5f});
    listener.push_back({8, 80, 0.25f});
    listener.push_back({7, 71, 0.75f});
    ZelkoEngine::AudioListener* script = ScriptListener();
    EXPECT_EQ(script->GetNumExtensionProperties(), 3);
    // The nearest indexes outside the valid 0 to 2 of three records.
    for (int32_t outside : {-1, 3})
    {
        EXPECT_EQ(script->ReadExtensionPropertyValue(outside), 0.0f) << outside;
        EXPECT_EQ(script->ReadExtensionName(outside).id, 0) << outside;
        EXPECT_EQ(script->ReadExtensionPropertyName(outside).id, 0) << outside;
    }
    EXPECT_EQ(script->ReadExtensionPropertyName(1).id, 80);
    ZelkoEngine::PropertyName seven;
    seven.id = 7;
    // Removes records 0 and 2 in one call, so the one named 8 moves from index 1 to index 0.
    script->ClearExtensionProperties(seven);
    ASSERT_EQ(script->GetNumExtensionProperties(), 1);
    EXPECT_EQ(script->ReadExtensionPropertyValue(0), 0.25f) << "the other record keeps its value";

    dynamic_array<AudioExtensionProperty>& source = m_Source->GetExtensionProperties();
    // The source keeps a list of its own: it has one record here, although the listener's list was
    // filled and cleared before. Index 1 is therefore already out of range.
    source.push_back({5, 50, 1.5f});
    EXPECT_EQ(Script()->GetNumExtensionProperties(), 1);
    EXPECT_EQ(Script()->ReadExtensionName(0).id, 5);
    EXPECT_EQ(Script()->ReadExtensionPropertyValue(1), 0.0f);
}
