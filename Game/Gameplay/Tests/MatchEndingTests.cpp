// How the match ends on the small match level: the state pairs and the level audio's fade by the
// kind of level, and the steps of the world-end sequence at 5, 10 and 15 s.
#include "Game/Gameplay/Tests/MatchTestSupport.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"

using namespace MatchTestSupport;

namespace
{
// Adds what an ending looks for by name or tag to the live match: the once flags, the world-end
// view, the level audio and the celebration particles. They are made in SetUp so that they stand
// before a test calls StartLive.
class MatchEndingTest : public LiveBallTest
{
protected:
    void SetUp() override
    {
        LiveBallTest::SetUp();
        m_Flags = Make(GameNames::OnceFlagsObjectName)->AddComponent<OnceFlags>();
        // Only the name matters here; the object carries no component of its own.
        Make(GameNames::WorldEndViewObjectName);
        ZGameObject* audio = Make("LevelAudio", GameNames::LevelAudioTag);
        m_LevelAudio = audio->AddComponent<ZelkoEngine::AudioSource>();
        ZGameObject* celebration = Make("Celebration", GameNames::CelebrationEffectTag);
        // The particle system is added by class name on the engine's object, and the scripting
        // component is used afterwards to get back to the engine's system, whose play count the
        // tests read.
        AddComponentByName(*static_cast<::GameObject*>(celebration->GetNativePointer()), "ParticleSystem", nullptr);
        celebration->AddComponent<ParticlePlayer>();
        m_Celebration = static_cast<::ParticleSystem*>(celebration->GetComponent<ZelkoEngine::ParticleSystem>()->GetNativePointer());
        // It played on awake as it woke: only the plays of the sequence count.
        m_CelebrationPlaysBefore = m_Celebration->GetPlayCount();
    }
    // Plays since SetUp, so 0 means that no ending has started the particles yet.
    int32_t CelebrationPlays() const { return m_Celebration->GetPlayCount() - m_CelebrationPlaysBefore; }

    OnceFlags* m_Flags = nullptr;
    ZelkoEngine::AudioSource* m_LevelAudio = nullptr;
    ::ParticleSystem* m_Celebration = nullptr;
    int32_t m_CelebrationPlaysBefore = 0;
};

// One way for a level to end and what must follow from it. The state also decides the expected run
// state and bonus flag, so these need no fields of their own.
struct EndingCase
{
    const char* what;
    const char* scene;
    bool bonusGiven; // the world's bonus flag set before
    bool won;        // finished, else failed
    // 0 means that the match is not decided yet because the world-end sequence has begun; the run
    // state then stays at running.
    int32_t state;   // at once
    float fade;      // seconds of the level audio's fade
};

class MatchEndingStateTest : public MatchEndingTest, public ::testing::WithParamInterface<EndingCase>
{
};

TEST_P(MatchEndingStateTest, TheEndingSetsItsStatePairAndFadesTheLevelAudio)
{
    const EndingCase& c = GetParam();
    // The scene name is set before the match starts, and the ending depends on it: only level 10
    // of a world can lead to the sequence.
    SetSceneName(c.scene);
    StartLive({0});
    // World 2, as all the cases play in Level-2-x; a case from another world would need its own
    // flag here and below.
    if (c.bonusGiven)
        m_Flags->Set(SaveManager::WorldBonusFlag(2));
    if (c.won)
        m_Match->FinishLevel();
    else
        m_Match->FailLevel();
    EXPECT_EQ(m_Match->state, c.state) << c.what;
    EXPECT_EQ(m_Match->runState, c.state == 0 ? MatchController::kRunStateRunning : MatchController::kRunStateOver) << c.what;
    // Starting the sequence sets the flag at once, not at its end. Otherwise the flag stays as it
    // was: losing the last level does not set it, and with the flag already set a win there ends
    // directly.
    EXPECT_EQ(m_Flags->IsSet(SaveManager::WorldBonusFlag(2)), c.bonusGiven || c.state == 0) << c.what;
    // Halfway through the fade the volume must be near half, after 2 s of a 4 s fade or 2.5 s of a
    // 5 s one. The tolerance leaves room for the fade moving in frame steps.
    Wait(c.fade / 2.0f);
    EXPECT_NEAR(m_LevelAudio->get_volume(), 0.5f, 0.07f) << c.what;
    // A quarter second past the end, so that the last step has surely run; the volume must then be
    // exactly 0, not merely small.
    Wait(c.fade / 2.0f + 0.25f);
    EXPECT_EQ(m_LevelAudio->get_volume(), 0.0f) << c.what;
}

// Test names are built from the index because gtest allows only letters, digits and underscores in
// them, and the case texts contain spaces and commas.
INSTANTIATE_TEST_SUITE_P(
    Endings, MatchEndingStateTest,
    ::testing::Values(EndingCase{"won", "Level-2-3", false, true, MatchController::kStateWon, 4.0f},
                      EndingCase{"lost", "Level-2-3", false, false, MatchController::kStateLost, 4.0f},
                      EndingCase{"lost on the last level", "Level-2-10", false, false, MatchController::kStateLost, 4.0f},
                      EndingCase{"won on the last level, the bonus given before", "Level-2-10", true, true, MatchController::kStateWon, 4.0f},
                      EndingCase{"won on the last level: the world-end sequence", "Level-2-10", false, true, 0, 5.0f}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(MatchEndingTest, TheWorldEndSequenceShowsItsPopupsRevealsAndSoundAtFiveTenAndFifteenSeconds)
{
    // The last level of a world whose bonus flag is not set, which is what makes FinishLevel start
    // the sequence.
    SetSceneName("Level-3-10");
    // What the popups find as they arm (the texts are the fixture's); each was shown once
    // before, so none draws.
    Make(GameNames::MenuStateObjectName)->AddComponent<MenuState>();
    Make(GameNames::ThemeObjectName)->AddComponent<ThemeAssets>()->loaded = true;
    HintPopup* popups[3];
    const char* const popupNames[] = {GameNames::WorldEndPopupObjectName1, GameNames::WorldEndPopupObjectName2,
                                      GameNames::WorldEndPopupObjectName3};
    for (int i = 0; i < 3; ++i)
    {
        popups[i] = Make(popupNames[i])->AddComponent<HintPopup>();
        // Off at start, so that an armed popup can only be the work of the sequence.
        popups[i]->armedAtStart = false;
        popups[i]->onlyOnce = true;
        popups[i]->wasShown = true;
    }
    ZGameObject* prizes[2];
    const char* const revealNames[] = {GameNames::WorldEndRevealObjectName1, GameNames::WorldEndRevealObjectName2};
    for (int i = 0; i < 2; ++i)
    {
        ZGameObject* reveal = Make(revealNames[i]);
        reveal->AddComponent<ChildRevealer>();
        prizes[i] = Make("Prize");
        prizes[i]->get_transform()->SetParent(reveal->get_transform());
    }
    ZGameObject* sound = Make(GameNames::WorldEndSoundObjectName);
    ZelkoEngine::AudioSource* source = sound->AddComponent<ZelkoEngine::AudioSource>();
    // Any clip will do; the source needs one to have something to play, and the test reads only
    // whether it is playing.
    source->set_clip(m_Sounds->rollClip);
    StartLive({0});
    // Without this check a prize that was never hidden would look like a revealed one later.
    ASSERT_FALSE(prizes[0]->get_activeInHierarchy()) << "hidden until revealed";
    m_Match->FinishLevel();

    struct Seen
    {
        bool popup1, popup2, popup3, sound, prize1, prize2;
        int celebrations;
        // Packs a moment into one string, so a failure shows the whole picture at once: at 5.25 s
        // it is "100100 0", the first popup and the sound.
        std::string Text() const
        {
            std::string out;
            for (bool b : {popup1, popup2, popup3, sound, prize1, prize2})
                out += b ? '1' : '0';
            return out + " " + std::to_string(celebrations);
        }
    };
    auto now = [&] {
        return Seen{popups[0]->armed, popups[1]->armed, popups[2]->armed, source->get_isPlaying(),
                    prizes[0]->get_activeInHierarchy(), prizes[1]->get_activeInHierarchy(), CelebrationPlays()};
    };
    // Samples lie 0.25 s on either side of 5, 10 and 15 s, so each event is pinned to its moment.
    // The second prize comes at 10 s, before the first at 15 s, and the sound started at 5 s must
    // still be playing at the end.
    const struct
    {
        float at;
        Seen seen;
    } steps[] = {
        {4.75f, {false, false, false, false, false, false, 0}},
        {5.25f, {true, false, false, true, false, false, 0}},
        {9.75f, {true, false, false, true, false, false, 0}},
        {10.25f, {true, true, false, true, false, true, 1}},
        {14.75f, {true, true, false, true, false, true, 1}},
        {15.25f, {true, true, true, true, true, true, 1}},
    };
    float elapsed = 0.0f;
    for (const auto& step : steps)
    {
        // The times in the table count from FinishLevel, so only the difference to the previous
        // sample is waited: 4.75 s, then 0.5 s, then 4.5 s.
        Wait(step.at - elapsed);
        elapsed = step.at;
        EXPECT_EQ(now().Text(), step.seen.Text()) << "popups, sound, prizes and celebrations at " << step.at << " s";
        EXPECT_EQ(m_Match->state, 0) << "the sequence runs";
    }
    // 15.25 + 10 = 25.25 s, just past the moment when the match must be won. The particles have
    // then played a second time, after the play at 10 s.
    Wait(10.0f);
    EXPECT_EQ(m_Match->state, MatchController::kStateWon) << "25 s";
    EXPECT_EQ(CelebrationPlays(), 2) << "the winning goal's particles";
}
}
