// The settings and progress facade, the once flags and the menu state over a real preferences
// file: one cached object per record, store writes only on the set operations, the master volume
// on every settings read; and the sound-effects player's one-shots and mute switch.
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

using namespace ServicesTestSupport;
namespace Key = GameNames::SaveKey;

namespace FacadeTests
{
    // Asks the facade for the counters when it starts, as the game's behaviours do.
    struct CountersReader : ZelkoEngine::MonoBehaviour
    {
        // Static, so the test can read the result without holding the component. The value -1
        // means that Start has not stored anything yet.
        static int32_t s_Credits;
        // Runs within a frame, not when the component is added, so the test must call Frame before
        // it looks at the result.
        void Start()
        {
            ZelkoEngine::GameObject* holder = ZelkoEngine::GameObject::Find(Text(GameNames::ProgressObjectName));
            s_Credits = holder->GetComponent<ProgressFacade>()->GetCounters()->Credits;
        }
        ZELKO_MANAGED_CLASS();
    };
    int32_t CountersReader::s_Credits = -1;
}

// The class lies in a named namespace because this table refers to it by its qualified name from
// outside. Start is listed here by name.
ZELKO_BEGIN_MANAGED_CLASS(FacadeTests::CountersReader, "Assembly-CSharp.dll", "FacadeTests", "CountersReader", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

namespace
{
class ProgressFacadeTest : public ServicesTest
{
protected:
    // The facade is made before any record is asked for, so a test can still put its own text into
    // the store first.
    void SetUp() override
    {
        ServicesTest::SetUp();
        m_Facade = Make(GameNames::ProgressObjectName)->AddComponent<ProgressFacade>();
        ASSERT_NE(m_Facade, nullptr);
    }
    // The listener volume a script set, as the audio manager applied it.
    float ListenerVolume() { return m_Audio->Manager().GetAppliedVolume(); }
    ProgressFacade* m_Facade = nullptr;
};

TEST_F(ProgressFacadeTest, EachRecordIsOneCachedObjectStoredOnlyByItsSetOperation)
{
    // The pointers are compared, not the contents: callers change the object in place, and a
    // second copy would lose those changes.
    CountersRecord* counters = m_Facade->GetCounters();
    EXPECT_EQ(m_Facade->GetCounters(), counters);
    counters->Credits = 17;
    EXPECT_EQ(m_Facade->GetCounters()->Credits, 17) << "a change in place is seen without a load";
    EXPECT_EQ(Stored(Key::Counters), "<absent>") << "nothing is written by a get";
    // Setting takes the very object that the get returned and writes it out, credits of 17
    // included.
    m_Facade->SetCounters(counters);
    EXPECT_NE(Stored(Key::Counters).find("\"credits\":17"), std::string::npos);

    EXPECT_EQ(m_Facade->GetTextSlots(), m_Facade->GetTextSlots());
    EXPECT_EQ(m_Facade->GetEntries(), m_Facade->GetEntries());
    EXPECT_EQ(m_Facade->GetNamedFlags(), m_Facade->GetNamedFlags());
    EXPECT_EQ(m_Facade->GetProgressFlags(), m_Facade->GetProgressFlags());
    // The number given is also the record's Id, so worlds count from 1.
    WorldRecord* world = m_Facade->GetWorld(4);
    EXPECT_EQ(world->Id, 4);
    EXPECT_EQ(m_Facade->GetWorld(4), world);
    EXPECT_NE(m_Facade->ReloadWorld(4), world) << "a reload replaces the cached object";
    // The nearest numbers outside the seven worlds, one on either side.
    for (int32_t outside : {0, 8})
        EXPECT_EQ(RaisedBy([&] { m_Facade->GetWorld(outside); }), "IndexOutOfRangeException: Index was outside the bounds of the array.");

    // A reload after the store changed underneath gives the stored values.
    StoreDirectly(Key::Counters, "{\"levelsFinished\":1,\"levelsWon\":1,\"levelsLost\":0,\"goalsScored\":2,\"credits\":9,"
                                 "\"taggedTotal\":0,\"levelPlayTime\":0,\"stagePlayTime\":0}");
    // The cached object still answers 17 although the store now holds 9; only the reload reads the
    // store.
    EXPECT_EQ(m_Facade->GetCounters()->Credits, 17);
    EXPECT_EQ(m_Facade->ReloadCounters()->Credits, 9);
}

TEST_F(ProgressFacadeTest, EverySettingsReadAppliesTheMasterVolume)
{
    StoreDirectly(Key::Settings, "{\"popupText\":\"\",\"themeIndex\":0,\"soundOn\":false,\"textSize\":2}");
    // The volume is set to 1 by hand so that the 0 below can come only from the settings read.
    m_Audio->Manager().SetVolume(1.0f);
    SettingsRecord* settings = m_Facade->GetSettings();
    EXPECT_EQ(ListenerVolume(), 0.0f);
    m_Audio->Manager().SetVolume(1.0f);
    EXPECT_EQ(m_Facade->GetSettings(), settings);
    EXPECT_EQ(ListenerVolume(), 0.0f) << "applied again on the cached record";
    // Changing the record has no effect on the listener by itself. The read that follows is called
    // just for its effect, and its result is dropped.
    settings->SoundOn = true;
    m_Facade->GetSettings();
    EXPECT_EQ(ListenerVolume(), 1.0f);
}

// An unlock is looked up in the cached flags first, and the store is touched only when one of them
// really changes.
TEST_F(ProgressFacadeTest, UnlocksStoreOnlyWhenAFlagChanges)
{
    EXPECT_FALSE(m_Facade->IsUnlocked(3));
    m_Facade->Unlock(3);
    // Flags count from 0 and the stored names carry the same number: index 3 is unlock03.
    EXPECT_NE(Stored(Key::UnlockFlags).find("\"unlock03\":true"), std::string::npos);
    EXPECT_EQ(m_Facade->CountUnlocked(), 1);

    // A sentinel in the store shows whether anything is written.
    StoreDirectly(Key::UnlockFlags, "sentinel");
    // Had this call or the one for many flags written anything, the record's text would have
    // replaced the sentinel. The cached flags do not see the sentinel.
    m_Facade->Unlock(3);
    ManagedArray* again = NewManagedArray(ManagedClassOf<int32_t>::Get(), 1);
    again->At<int32_t>(0) = 3;
    m_Facade->UnlockMany(static_cast<ManagedArrayOf<int32_t>*>(again));
    EXPECT_EQ(Stored(Key::UnlockFlags), "sentinel") << "set flags write nothing";

    ManagedArray* three = NewManagedArray(ManagedClassOf<int32_t>::Get(), 3);
    for (int32_t i = 0; i < 3; ++i)
        three->At<int32_t>(i) = 10 + i;
    // Indexes 10, 11 and 12 join the earlier 3, which makes four. The false unlock13 in the list
    // below shows that the run ends where it should.
    m_Facade->UnlockMany(static_cast<ManagedArrayOf<int32_t>*>(three));
    EXPECT_EQ(m_Facade->CountUnlocked(), 4);
    const std::string stored = Stored(Key::UnlockFlags);
    for (const char* member : {"\"unlock03\":true", "\"unlock10\":true", "\"unlock11\":true", "\"unlock12\":true", "\"unlock13\":false"})
        EXPECT_NE(stored.find(member), std::string::npos) << member;
    // The first index above the range, and below it -1; both setting and asking check the range.
    EXPECT_EQ(RaisedBy([&] { m_Facade->Unlock(36); }), "IndexOutOfRangeException: Index was outside the bounds of the array.");
    EXPECT_EQ(RaisedBy([&] { m_Facade->IsUnlocked(-1); }), "IndexOutOfRangeException: Index was outside the bounds of the array.");
}

TEST_F(ProgressFacadeTest, CompletedOnlyWhenAllOneHundredFortyItemsAreCollected)
{
    // Used as a yes or no answer, whatever the number collected.
    EXPECT_FALSE(m_Facade->CountCompleted());
    for (int32_t w = 1; w <= SaveManager::WorldCount; ++w)
    {
        WorldRecord* world = m_Facade->GetWorld(w);
        // Sets every item except the last one of the second stage in world 7, which leaves 139 of
        // 140. The flags are changed on the cached worlds and nothing is stored, so the count must
        // look at the same objects.
        for (int32_t s = 0; s < world->Stages->length; ++s)
            for (int32_t i = 0; i < 10; ++i)
                world->Stages->At<LevelItemsRecord*>(s)->Collected->At<bool>(i) = !(w == 7 && s == 1 && i == 9);
    }
    EXPECT_FALSE(m_Facade->CountCompleted()) << "one item missing";
    m_Facade->GetWorld(7)->Stages->At<LevelItemsRecord*>(1)->Collected->At<bool>(9) = true;
    EXPECT_TRUE(m_Facade->CountCompleted());
}

TEST_F(ProgressFacadeTest, ProfilesComeAsANewListAndAreStoredFromOne)
{
    ProfileRecordList* none = m_Facade->GetProfiles();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->m_Size, 0) << "an empty list on a fresh install";
    ProfileRecord* profile = NewRecord<ProfileRecord>();
    profile->Text1 = Text("Ann");
    profile->Text2 = Text("Blue");
    profile->Value4 = 3;
    // The list belongs to the caller; adding to it does not touch the facade until it is handed
    // back.
    ManagedListAdd<ProfileRecord*>(none, profile);
    m_Facade->SetProfiles(none);
    ProfileRecordList* list = m_Facade->GetProfiles();
    // The list is new on each call, but the record in it is the same object that was added. Adding
    // to a list is thus private to the caller, while a change to a record is shared.
    EXPECT_NE(list, none);
    ASSERT_EQ(list->m_Size, 1);
    EXPECT_EQ(ManagedListGet<ProfileRecord*>(list, 0), profile);
    EXPECT_EQ(Utf8(SaveManager::LoadProfiles()->Profiles->At<ProfileRecord*>(0)->Text1), "Ann");
}

TEST_F(ProgressFacadeTest, OnceFlagsStoreOnceAndReloadAfterTheDataIsDeleted)
{
    OnceFlags* flags = Make(GameNames::OnceFlagsObjectName)->AddComponent<OnceFlags>();
    EXPECT_FALSE(flags->IsSet(4));
    // These flags are stored by name, not by number: index 4 is the member WorldBonus2.
    flags->Set(4);
    EXPECT_NE(Stored(Key::OptionFlags).find("\"WorldBonus2\":true"), std::string::npos);
    // With the sentinel in place, setting a flag that is already set must leave the store alone.
    StoreDirectly(Key::OptionFlags, "sentinel");
    flags->Set(4);
    EXPECT_EQ(Stored(Key::OptionFlags), "sentinel");
    SaveManager::DeleteAll();
    // Deleting the saved data does not reach the cached flags. Until Reload is called, the flag
    // still counts as set.
    EXPECT_TRUE(flags->IsSet(4)) << "the cache lives on";
    flags->Reload();
    EXPECT_FALSE(flags->IsSet(4));
    EXPECT_EQ(RaisedBy([&] { flags->IsSet(12); }), "IndexOutOfRangeException: Index was outside the bounds of the array.");

    MenuState* menu = Make(GameNames::MenuStateObjectName)->AddComponent<MenuState>();
    menu->SetMode(1);
    EXPECT_EQ(menu->GetMode(), 1);
    // Start is called directly and puts the mode back to 0, so a mode chosen earlier does not
    // outlive it.
    menu->Start();
    EXPECT_EQ(menu->GetMode(), 0);
}

TEST_F(ProgressFacadeTest, ADamagedRecordIsLoggedAndTheAskingBehaviourGoesOnWithItsDefaults)
{
    // The closing brace is missing, which the reader answers with a FormatException.
    const std::string damaged = "{\"levelsFinished\":1";
    StoreDirectly(Key::Counters, damaged);
    FacadeTests::CountersReader::s_Credits = -1;
    // Opened before the reader exists, so that the line logged during its Start is caught.
    LogCapture log;
    Make("Reader")->AddComponent<FacadeTests::CountersReader>();
    Frame();
    EXPECT_EQ(FacadeTests::CountersReader::s_Credits, 5) << "the handler went on with the record's defaults";
    size_t logged = 0;
    // Looks for the record's key and the exception's name in one message. Other lines may be
    // logged; this one must appear exactly once.
    for (const LogCapture::Entry& entry : log.Entries())
        logged += entry.message.find("'counters' cannot be read (FormatException") != std::string::npos ? 1 : 0;
    EXPECT_EQ(logged, 1u) << log.Text();
    EXPECT_EQ(Stored(Key::Counters), damaged) << "rewritten only by the next save";
    // The defaults are kept as the facade's cached record although the load failed, so a later
    // save has something to write.
    ASSERT_NE(m_Facade->m_Counters, nullptr);
    // The first save replaces the damaged text, and the load after it gives the default credits of
    // 5.
    m_Facade->SetCounters(m_Facade->m_Counters);
    EXPECT_NE(Stored(Key::Counters), damaged);
    EXPECT_EQ(SaveManager::LoadCounters()->Credits, 5);
}

// ---- the sound effects -----------------------------------------------------------------------

class SoundEffectsTest : public ServicesTest
{
protected:
    // The source and the effects share one object. Every slot gets a clip of its own, so the id of
    // a one-shot tells which slot was played.
    void SetUp() override
    {
        ServicesTest::SetUp();
        m_Object = Make(GameNames::SoundObjectName);
        m_Source = m_Object->AddComponent<ZelkoEngine::AudioSource>();
        m_Effects = m_Object->AddComponent<SoundEffects>();
        ASSERT_NE(m_Effects, nullptr);
// Expanded once for each entry of the slot list, so a slot added to that list gets a clip here
// without a change to the test.
#define ZELKO_SOUND_ASSIGN(INDEX, FIELD) m_Effects->FIELD = NewClip();
        ZELKO_SOUND_SLOTS(ZELKO_SOUND_ASSIGN)
#undef ZELKO_SOUND_ASSIGN
    }
    ZelkoEngine::AudioClip* NewClip() { return NewPlayableClip(); }
    // The clip ids of the one-shots still alive on the source, in the order they were issued.
    std::vector<int32_t> OneShots() { return LiveOneShotClips(m_Source); }
    // Goes through the clip's native object, so the clip must be assigned and alive.
    static int32_t IdOf(ZelkoEngine::AudioClip* clip) { return static_cast<::Object*>(clip->GetNativePointer())->GetInstanceID(); }

    ZelkoEngine::GameObject* m_Object = nullptr;
    ZelkoEngine::AudioSource* m_Source = nullptr;
    SoundEffects* m_Effects = nullptr;
};

TEST_F(SoundEffectsTest, PlaysOneShotsOnItsSourceAndMutesThroughTheSourceVolume)
{
    EXPECT_TRUE(m_Effects->IsSoundOn());
    EXPECT_EQ(m_Effects->GetRollClip(), m_Effects->rollClip);
    m_Effects->PlayClick();
    m_Effects->PlayCounterChange();
    // Asserted, not merely expected, because the lines below index into the result.
    ASSERT_EQ(OneShots().size(), 2u);
    EXPECT_EQ(OneShots()[0], IdOf(m_Effects->clickClip));
    EXPECT_EQ(OneShots()[1], IdOf(m_Effects->counterChangeClip));

    // A volume other than 1 is set before muting, to show what unmuting does with it.
    m_Source->set_volume(0.5f);
    m_Effects->Mute();
    EXPECT_FALSE(m_Effects->IsSoundOn());
    EXPECT_EQ(m_Source->get_volume(), 0.0f);
    EXPECT_EQ(m_Effects->GetRollClip(), nullptr) << "no rolling clip while muted";
    // Muting stops neither the play call nor the one-shot; it only takes the volume down, so the
    // count still rises to three.
    m_Effects->PlayCoin();
    ASSERT_EQ(OneShots().size(), 3u) << "muted plays still issue their one-shots";
    EXPECT_EQ(OneShots()[2], IdOf(m_Effects->coinClip)) << "played at the source's volume 0";
    m_Effects->Unmute();
    EXPECT_EQ(m_Source->get_volume(), 1.0f) << "full volume, not the earlier 0.5";
    EXPECT_TRUE(m_Effects->IsSoundOn());
    EXPECT_EQ(m_Effects->GetRollClip(), m_Effects->rollClip);
}

TEST_F(SoundEffectsTest, SharedSlotsAreReachedByTheirPlayAndGetOperations)
{
    // The slot number serves only as the trace in a failure message. The lambdas capture nothing
    // and so convert to plain function pointers.
    struct Case
    {
        int32_t slot;
        void (*play)(SoundEffects*);
        ZelkoEngine::AudioClip* (*get)(SoundEffects*);
        ZelkoEngine::AudioClip* (*field)(SoundEffects*);
    };
    // In the last row the names differ: PlayExtraA, GetActorClipC and actorClipC all lead to the
    // same clip.
    const Case cases[] = {
        {14, [](SoundEffects* e) { e->PlayBlastSpawn(); }, [](SoundEffects* e) { return e->GetBlastSpawnClip(); },
         [](SoundEffects* e) { return e->blastSpawnClip; }},
        {19, [](SoundEffects* e) { e->PlayExplosion(); }, [](SoundEffects* e) { return e->GetExplosionClip(); },
         [](SoundEffects* e) { return e->explosionClip; }},
        {20, [](SoundEffects* e) { e->PlayExtraB(); }, [](SoundEffects* e) { return e->GetExtraBClip(); },
         [](SoundEffects* e) { return e->extraBClip; }},
        {23, [](SoundEffects* e) { e->PlayExtraA(); }, [](SoundEffects* e) { return e->GetActorClipC(); },
         [](SoundEffects* e) { return e->actorClipC; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        c.play(m_Effects);
        // The earlier one-shots are still listed, so the newest is taken from the end.
        EXPECT_EQ(OneShots().back(), IdOf(c.field(m_Effects)));
        EXPECT_EQ(c.get(m_Effects), c.field(m_Effects));
    }
    m_Effects->clickClip = nullptr;
    const size_t before = OneShots().size();
    // The text "returned" is what RaisedBy gives when the call ends without raising.
    EXPECT_EQ(RaisedBy([&] { m_Effects->PlayClick(); }), "returned") << "an unassigned slot is the source's business";
    EXPECT_EQ(OneShots().size(), before);
}

TEST_F(SoundEffectsTest, WithoutAnAudioSourceThePlayAndMuteOperationsRaise)
{
    SoundEffects* alone = Make("Alone")->AddComponent<SoundEffects>();
    // The clip is assigned so that the missing source is the only thing left to raise.
    alone->clickClip = m_Effects->clickClip;
    EXPECT_EQ(RaisedBy([&] { alone->PlayClick(); }).rfind("NullReferenceException", 0), 0u);
    EXPECT_EQ(RaisedBy([&] { alone->Mute(); }).rfind("NullReferenceException", 0), 0u);
    // The mute raised before the sound state changed, so the effects still report sound on.
    EXPECT_TRUE(alone->IsSoundOn()) << "nothing changed";
}

TEST_F(SoundEffectsTest, TheSourceClipCallsKeepOrChangeTheClipAndOneShotsOfDeadClipsAreQuiet)
{
    ZelkoEngine::AudioClip* loop = m_Effects->actorLoopClip;
    m_Source->set_clip(loop);
    EXPECT_EQ(m_Source->get_clip(), loop);
    m_Source->Play();
    // Setting the clip that is already there must not interrupt playing; code may assign it
    // repeatedly.
    m_Source->set_clip(loop);
    EXPECT_TRUE(m_Source->get_isPlaying()) << "the same clip again changes nothing";
    m_Source->set_clip(m_Effects->sourceClipA);
    EXPECT_FALSE(m_Source->get_isPlaying()) << "another clip stops the source";
    m_Source->set_clip(nullptr);
    EXPECT_EQ(m_Source->get_clip(), nullptr);

    const size_t before = OneShots().size();
    m_Source->PlayOneShot(nullptr);
    EXPECT_EQ(OneShots().size(), before);
    ZelkoEngine::GameObject* other = Make("Other");
    ZelkoEngine::AudioSource* gone = other->AddComponent<ZelkoEngine::AudioSource>();
    // The source dies with its object, while the pointer to its managed side is still held for the
    // two calls below.
    Destroy(other);
    EXPECT_EQ(RaisedBy([&] { gone->PlayOneShot(nullptr); }), "returned") << "a null clip returns before the source is checked";
    // With a live clip the call gets past the clip check and raises on the destroyed source.
    EXPECT_EQ(RaisedBy([&] { gone->PlayOneShot(loop); }).rfind("NullReferenceException", 0), 0u);
}
}
