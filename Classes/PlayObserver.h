#pragma once
#include <cstdint>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct LogEntry;
class Transform;

// What the shell's observation options see of the running game, once per engine frame after the
// player loop: "-state-hash FILE" writes one line a frame ("<frame> <seconds> <scene> <hash>", the
// seconds of the engine's clock, on the virtual clock when headless), the hash
// taken over every live transform's instance ID, position and rotation, both scores and the
// match's states, so two runs can be compared frame by frame; "-play-trace" prints a line for
// each scene loaded, the level's match once it has started (its balls and those whose type has
// no prefab, its actors and goals), each
// goal and the level's outcome, each ball hit loud enough to sound ("Ball hit heard (frame <n>):
// volume <v>": the ball's own source started playing), and the first line of each error, assertion, warning and
// exception logged ("Logged <type> (frame <n>): <line>", each distinct line once per scene, so a line logged
// every frame does not drown the rest); "-light-trace" prints, each frame, a line for every light
// the light manager lists: "Light <game object> (frame <n>): <r> <g> <b> <a>", the colour the
// light's shared render record holds (what rendering reads), in list order; "-animation-trace"
// prints, each frame, a line for every transform an Animation component wrote in that frame:
// "animation <frame> <local position x y z> <local rotation x y z w> <scene path>", the values it
// holds at the frame's end, in the order of the first write (the path last: names may hold
// spaces). The game's scripts are read through the scripting bridge by class and field name, so nothing here depends on their C++ form. Main thread only, but for the log
// lines, which any thread may log.
class PlayObserver
{
public:
    // The file is made (truncated) now; false, with the reason printed, when it cannot be.
    bool OpenStateFile(const char* path);
    // Tracing hears the engine's log from now on.
    void SetTracing(bool tracing);
    void SetLightTracing(bool tracing) { m_LightTracing = tracing; }
    // Listens to the Animation components' transform writes while on.
    void SetAnimationTracing(bool tracing);
    // "-quit-after-outcome SECONDS": from the frame the level's outcome is decided (won or lost),
    // OutcomeWaitOver turns true once that many seconds of the engine's clock have passed.
    void SetQuitAfterOutcome(double seconds) { m_QuitAfterOutcome = seconds; }
    bool OutcomeWaitOver() const { return m_OutcomeWaitOver; }
    bool IsActive() const { return m_Tracing || m_LightTracing || m_AnimationTracing || m_StateFile != nullptr || m_QuitAfterOutcome >= 0.0; }
    void Close();
    ~PlayObserver();

    // Observes the frame that just ran.
    void Observe();

    // The game's state as the observer reads it in one frame.
    struct MatchView
    {
        bool present = false;
        bool started = false;
        int32_t matchInstance = 0;
        int32_t state = 0;
        int32_t runState = 0;
        // The match's level ended won (its EndLevel ran), whatever its states say.
        bool ended = false;
        int32_t scoreA = 0;
        int32_t scoreB = 0;
        bool spawnerStarted = false;
        int32_t balls = 0;
        // Balls of the sequence whose type has no prefab in the spawner's prefab set (the random
        // and the special type need none).
        int32_t ballsWithoutPrefab = 0;
        int32_t actors = 0;
        int32_t actorsA = 0;
        int32_t actorsB = 0;
        int32_t goalsA = 0;
        int32_t goalsB = 0;
        // The match runs (its controller and its ball spawner have started).
        bool Running() const { return present && started && spawnerStarted; }
        // 4 won, 5 lost: the first of the two decides the level; the game's last level is won
        // with its states unchanged while the ending loads.
        bool OutcomeDecided() const { return state == 4 || state == 5 || ended; }
    };
    // The current frame's state hash and match (null view: not needed): the transforms, each
    // particle system's live count and positions, all in instance-ID order, and the match.
    static uint64_t HashFrame(MatchView* match);

private:
    static void OnLog(const LogEntry& entry, int type, bool mainThread);
    void TraceScenes();
    void TraceMatch(const MatchView& match);
    void TraceBallSounds();
    void TraceLights();
    static void OnTransformWritten(Transform& transform);
    void TraceAnimation();
    void WaitAfterOutcome(const MatchView& match);

    FILE* m_StateFile = nullptr;
    bool m_Tracing = false;
    bool m_LightTracing = false;
    bool m_AnimationTracing = false;
    // The instance IDs of the transforms written since the last frame's trace, first write first.
    dynamic_array<int32_t> m_AnimatedTransforms{kMemTempAlloc};
    // Read by the log lines of any thread.
    std::atomic<long long> m_Frame{0};
    dynamic_array<int32_t> m_SceneHandles{kMemTempAlloc};
    // The balls' audio sources that played at the last frame.
    dynamic_array<int32_t> m_PlayingBallSources{kMemTempAlloc};
    int32_t m_SummarisedMatch = 0;
    int32_t m_ScoreA = 0;
    int32_t m_ScoreB = 0;
    bool m_OutcomeTold = false;
    double m_QuitAfterOutcome = -1.0;
    double m_OutcomeDecidedAt = -1.0;
    bool m_OutcomeWaitOver = false;
    std::mutex m_LogLock;
    std::vector<std::string> m_LoggedLines;
};

// The observer of the run (made by the application when an observation option is given), or null.
PlayObserver* GetPlayObserver();
PlayObserver& CreatePlayObserver();
