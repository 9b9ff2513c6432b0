// The audio extension framework's bookkeeping, the engine-called settings members and the sample
// provider's release. The engine's audio classes come later: their internal calls are doubles
// registered under their names. A source whose wrapper has no engine object counts as gone.
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AudioModule/AudioModuleClasses.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Z = ZelkoEngine;
namespace A = ZelkoEngine::Experimental::Audio;

namespace AudioTests
{
    // A plug-in's extension that records its stop calls.
    struct RecordingExtension : Z::SourceExtension
    {
        // The number Track gave the extension, so the logs and lists can be compared as plain
        // numbers.
        int32_t m_Name;
        // Shared by every instance, so one vector shows which extensions were stopped and in what
        // order; SetUp empties it before each test.
        static std::vector<int32_t> s_Stopped;
        // This hides the base Stop but is not a C++ virtual. It runs through CallStop only because
        // the class table below registers it as a virtual method.
        void Stop() { s_Stopped.push_back(m_Name); }
        ZELKO_MANAGED_CLASS();
    };
    std::vector<int32_t> RecordingExtension::s_Stopped;

    // Plug-ins' extensions of two classes, each writing its letter into one log when it updates.
    struct UpdateLog
    {
        // One log for both classes, so its letters show the order of updates across them.
        static std::string s_Updates;
    };
    std::string UpdateLog::s_Updates;
    struct FirstExtension : Z::SourceExtension
    {
        void ExtensionUpdate() { UpdateLog::s_Updates += 'F'; }
        ZELKO_MANAGED_CLASS();
    };
    struct SecondExtension : Z::SourceExtension
    {
        void ExtensionUpdate() { UpdateLog::s_Updates += 'S'; }
        ZELKO_MANAGED_CLASS();
    };
}

ZELKO_BEGIN_MANAGED_CLASS(AudioTests::RecordingExtension, "Assembly-CSharp.dll", "AudioTests", "RecordingExtension", Z::SourceExtension)
    ZELKO_FIELD(m_Name, kManagedFieldPrivate)
    ZELKO_VIRTUAL_METHOD(Stop, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(AudioTests::FirstExtension, "Assembly-CSharp.dll", "AudioTests", "FirstExtension", Z::SourceExtension)
    ZELKO_VIRTUAL_METHOD(ExtensionUpdate, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(AudioTests::SecondExtension, "Assembly-CSharp.dll", "AudioTests", "SecondExtension", Z::SourceExtension)
    ZELKO_VIRTUAL_METHOD(ExtensionUpdate, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
using AudioTests::RecordingExtension;
using Manager = Z::AudioExtensionManager;

// Allocates without running Ctor; a test that needs the constructor's values calls it itself.
template<class T> T* New() { return static_cast<T*>(AllocateManagedObject(&T::s_ManagedClass)); }

// What the doubles return and record. SetUp assigns a fresh one, so no count or clip carries over
// to the next test.
struct AudioEngineDouble
{
    int pluginNameReads = 0;
    std::vector<uint32_t> forgottenProviders;
    Z::Object* clip = nullptr;
};
AudioEngineDouble s_Engine;
// Only its address is used: a wrapper whose m_CachedPtr points here counts as having an engine
// object.
int s_EngineObject = 0;

bool SpatializeDouble(ManagedObject*) { return true; }
bool TrueDouble(ManagedObject*) { return true; }
ManagedObject* ClipDouble(ManagedObject*) { return s_Engine.clip; }
bool AmbisonicDouble(ManagedObject*) { return true; }
// Registered for both the spatializer and the decoder name, so the counter covers reads of either.
ManagedString* PluginNameDouble()
{
    ++s_Engine.pluginNameReads;
    return nullptr;
}
ManagedObject* NoListenerDouble() { return nullptr; }
// A null provider is how the engine is told to drop its link to the script object, so any other
// value fails the test.
void SetScriptingPtrDouble(uint32_t id, ManagedObject* provider)
{
    EXPECT_EQ(provider, nullptr);
    s_Engine.forgottenProviders.push_back(id);
}

class AudioExtensions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        AddManagedInternalCall("ZelkoEngine.AudioSource::get_spatializeInternal", reinterpret_cast<const void*>(&SpatializeDouble), 0);
        AddManagedInternalCall("ZelkoEngine.AudioSource::get_clip", reinterpret_cast<const void*>(&ClipDouble), 0);
        AddManagedInternalCall("ZelkoEngine.AudioClip::get_ambisonic", reinterpret_cast<const void*>(&AmbisonicDouble), 0);
        AddManagedInternalCall("ZelkoEngine.AudioSettings::GetSpatializerPluginName", reinterpret_cast<const void*>(&PluginNameDouble), 0);
        AddManagedInternalCall("ZelkoEngine.AudioSettings::GetAmbisonicDecoderPluginName", reinterpret_cast<const void*>(&PluginNameDouble), 0);
        AddManagedInternalCall("ZelkoEngine.AudioExtensionManager::GetAudioListener", reinterpret_cast<const void*>(&NoListenerDouble), 0);
        AddManagedInternalCall("ZelkoEngine.Experimental.Audio.AudioSampleProvider::InternalSetScriptingPtr",
                               reinterpret_cast<const void*>(&SetScriptingPtrDouble), 0);
        s_Engine = AudioEngineDouble();
        RecordingExtension::s_Stopped.clear();
        // The lines below touch the manager's statics directly, so its static initializer has to
        // run first.
        EnsureManagedClassInitialized(&Manager::s_ManagedClass);
        ManagedListClear<Z::SourceExtension*>(Manager::s_SourcesToUpdate);
        // The position is static too; a value left by an earlier test would change which extension
        // is checked first.
        Manager::s_NextStopCheck = 0;
    }
    void TearDown() override { ManagedListClear<Z::SourceExtension*>(Manager::s_SourcesToUpdate); }

    // Extensions of sources without an engine object: the first stop check untracks each.
    std::vector<RecordingExtension*> Track(int count)
    {
        std::vector<RecordingExtension*> made;
        for (int i = 0; i < count; ++i)
        {
            auto* extension = New<RecordingExtension>();
            // Sets the index to -1, the mark for an extension that is not listed; tracking relies
            // on it.
            extension->Ctor();
            extension->m_Name = i;
            // m_CachedPtr is left unset, which is what makes the source count as gone.
            extension->m_AudioSource = New<Z::AudioSource>();
            Manager::TrackSourceExtension(extension);
            made.push_back(extension);
        }
        return made;
    }
    // Returns the names in list order and checks each stored index on the way. The cast holds only
    // while the list contains nothing but RecordingExtension objects.
    static std::vector<int32_t> Listed()
    {
        std::vector<int32_t> names;
        for (int32_t i = 0; i < Manager::s_SourcesToUpdate->m_Size; ++i)
        {
            auto* extension = static_cast<RecordingExtension*>(ManagedListGet<Z::SourceExtension*>(Manager::s_SourcesToUpdate, i));
            EXPECT_EQ(extension->m_UpdateIndex, i) << "every listed extension names its own position";
            names.push_back(extension->m_Name);
        }
        return names;
    }
};

// The doubles report a spatialized source and an ambisonic clip, so both kinds of extension are
// asked for and only the missing definitions keep them from being made.
TEST_F(AudioExtensions, WithoutDefinitionsASpatializedAmbisonicPlayCreatesNothing)
{
    auto* source = New<Z::AudioSource>();
    source->m_CachedPtr = &s_EngineObject;
    auto* clip = New<Z::Object>();
    clip->m_CachedPtr = &s_EngineObject;
    s_Engine.clip = clip;
    Z::AudioSettings::InvokeOnAudioSourcePlay(source);
    EXPECT_EQ(source->m_SpatializerExtension, nullptr);
    EXPECT_EQ(source->m_AmbisonicExtension, nullptr);
    Z::AudioSettings::InvokeOnAudioManagerUpdate();
    EXPECT_EQ(Manager::s_SourcesToUpdate->m_Size, 0);
    EXPECT_TRUE(Manager::s_BuiltinsRegistered);
    // Taken after the first registration, so any further read must come from the second call.
    const int reads = s_Engine.pluginNameReads;
    Manager::EnsureBuiltinDefinitions();
    EXPECT_EQ(s_Engine.pluginNameReads, reads) << "the built-in definitions are registered once";
    // Position 0 means the raised text begins with the exception's name.
    EXPECT_EQ(RaisedBy([] { Z::AudioSettings::InvokeOnAudioSourcePlay(nullptr); }).find("NullReferenceException"), 0u);
}

TEST_F(AudioExtensions, TrackingTwiceKeepsOneEntryAndUntrackingMovesTheLastIntoTheGap)
{
    std::vector<RecordingExtension*> made = Track(4);
    Manager::TrackSourceExtension(made[1]);
    EXPECT_EQ(Listed(), (std::vector<int32_t>{0, 1, 2, 3}));

    // Entry 3 is the last, so there is no gap to fill and no other index changes.
    Manager::UntrackSourceExtension(made[3]);
    EXPECT_EQ(Listed(), (std::vector<int32_t>{0, 1, 2})) << "the last one leaves the others where they are";
    EXPECT_EQ(made[3]->m_UpdateIndex, -1);
    // The list is 0, 1, 2; entry 2 moves to position 0 and must take over index 0, giving 2, 1.
    Manager::UntrackSourceExtension(made[0]);
    EXPECT_EQ(Listed(), (std::vector<int32_t>{2, 1})) << "the last one moves into the gap";
    Manager::UntrackSourceExtension(made[0]);
    EXPECT_EQ(Listed(), (std::vector<int32_t>{2, 1})) << "an untracked extension changes nothing";

    // Extension 2 now sits at position 0, so this also shows that its index was corrected by the
    // move. The stop log then holds only 2, since the plain untracking of 3 and 0 stopped nothing.
    made[2]->DetachFromSource();
    EXPECT_EQ(Listed(), (std::vector<int32_t>{1}));
    EXPECT_EQ(RecordingExtension::s_Stopped, (std::vector<int32_t>{2})) << "detaching stops the extension";
}

TEST_F(AudioExtensions, EachUpdateStopChecksAnEighthOfTheListPlusOne)
{
    struct Case
    {
        int tracked;
        size_t checked;
    };
    // With integer division, 9 / 8 + 1 = 2, 7 / 8 + 1 = 1, 16 / 8 + 1 = 3 and 1 / 8 + 1 = 1. Each
    // checked source is gone, so the same number leaves the list: 9 tracked leave 7.
    for (const Case c : {Case{9, 2}, Case{7, 1}, Case{16, 3}, Case{1, 1}})
    {
        // Only the list and the log are reset here; the stop-check position stays where the
        // previous case left it.
        ManagedListClear<Z::SourceExtension*>(Manager::s_SourcesToUpdate);
        RecordingExtension::s_Stopped.clear();
        Track(c.tracked);
        Manager::Update();
        EXPECT_EQ(RecordingExtension::s_Stopped.size(), c.checked) << c.tracked << " tracked";
        EXPECT_EQ(Manager::s_SourcesToUpdate->m_Size, c.tracked - int(c.checked)) << c.tracked << " tracked";
        // Called for the index checks inside it; the returned names are not needed.
        Listed();
    }
}

TEST_F(AudioExtensions, EachUpdateRunsTheUpdateOfEveryExtensionsOwnClass)
{
    // Live, enabled, playing sources: the stop checks keep every extension.
    AddManagedInternalCall("ZelkoEngine.Behaviour::get_enabled", reinterpret_cast<const void*>(&TrueDouble), 0);
    // Together with the engine object set on each source below, this gives the stop check no
    // reason to untrack anything.
    AddManagedInternalCall("ZelkoEngine.AudioSource::get_isPlaying", reinterpret_cast<const void*>(&TrueDouble), 0);
    // One update per list, its extensions' classes in list order: the class of one update's
    // extensions says nothing of the next one's.
    for (const std::string classes : {"SS", "FF", "FSF", "SFFS", "", "F", "S"})
    {
        ManagedListClear<Z::SourceExtension*>(Manager::s_SourcesToUpdate);
        for (const char kind : classes)
        {
            // Both branches are cast to the base type, since the two sides of the conditional need
            // a common one.
            auto* extension = kind == 'F' ? static_cast<Z::SourceExtension*>(New<AudioTests::FirstExtension>())
                                          : static_cast<Z::SourceExtension*>(New<AudioTests::SecondExtension>());
            extension->Ctor();
            extension->m_AudioSource = New<Z::AudioSource>();
            extension->m_AudioSource->m_CachedPtr = &s_EngineObject;
            Manager::TrackSourceExtension(extension);
        }
        AudioTests::UpdateLog::s_Updates.clear();
        Manager::Update();
        // An exact match means each extension updated once, by its own class and in list order:
        // "FSF" must log F, S, F.
        EXPECT_EQ(AudioTests::UpdateLog::s_Updates, classes);
        // An unchanged size shows that the stop check, which runs in the same update, removed
        // nothing.
        EXPECT_EQ(Manager::s_SourcesToUpdate->m_Size, int32_t(classes.size())) << classes;
    }
}

// The first Release reports id 12 and sets the id to 0; the second finds 0 and must not call the
// engine again, so 12 is recorded once.
TEST_F(AudioExtensions, ASampleProviderIsForgottenByTheEngineOnce)
{
    auto* provider = New<A::AudioSampleProvider>();
    provider->m_ProviderId = 12;
    provider->Release();
    provider->Release();
    EXPECT_EQ(s_Engine.forgottenProviders, (std::vector<uint32_t>{12}));
    EXPECT_EQ(provider->get_id(), 0u);
}
}
