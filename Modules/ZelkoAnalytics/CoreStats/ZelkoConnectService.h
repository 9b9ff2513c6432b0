#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

class ZelkoScene;

// The play sessions of the application, from the player's notifications: the first scene's load
// starts a session, the deactivation pause pauses it, running again resumes it (a new session
// after more than 30 minutes away), an accepted quit stops it. Keeps the session identifier
// (stored in the preferences as decimal text) and the session's elapsed time, and announces each
// change to the engine's session-state callbacks and then to the managed AnalyticsSessionInfo.
// Also keeps the cloud user identifier and the session identifier across a deletion of all
// preferences. One instance (Create, Destroy), main thread only.
class ZelkoConnectService
{
public:
    enum SessionState : uint32_t
    {
        kSessionStopped = 0,
        kSessionStarted = 1,
        kSessionPaused = 2,
        kSessionResumed = 3,
    };

    // The instance: created (with its engine callbacks) once, null after Destroy.
    static ZelkoConnectService* Create();
    static void Destroy();
    static ZelkoConnectService* Get();

    void RegisterCallbacks();
    void UnregisterCallbacks();

    void SetSessionState(uint32_t state);
    uint64_t GetSessionElapsedMs() const;
    uint32_t GetSessionState() const { return m_SessionState; }
    uint64_t GetSessionId() const { return m_SessionId; }

    // The same at a given time (milliseconds since start-up), for the callers that own a clock.
    void SetSessionStateAt(uint32_t state, uint64_t nowMs);
    uint64_t GetSessionElapsedMsAt(uint64_t nowMs) const;

    // The stored identifier; an absent or all-zero one is replaced by the one of an older values
    // file, else by a new random one, which is stored. Needs no instance.
    static core::string GetCloudUserId();

    // The preferences' delete-all list: before (false) the two identifiers are read, after (true)
    // they are written back.
    void OnPlayerPrefsDeleteAll(bool after);

private:
    static void OnPlayerPause(const void* self, bool deactivated);
    static void OnPlayerQuit(const void* self);
    static void OnSceneLoaded(const void* self, int sceneHandle, ZelkoScene* scene, int loadMode);
    static void OnDeleteAll(const void* self, int phase);

    bool m_CallbacksRegistered = false;
    uint32_t m_SessionState = kSessionStopped;
    uint64_t m_SessionId = 0;
    uint64_t m_ElapsedMs = 0;
    uint64_t m_LastResumeMs = 0;
    uint64_t m_LastPauseMs = 0;
    // What a deletion of all preferences must put back.
    core::string m_KeptCloudUserId;
    uint64_t m_KeptSessionId = 0;
};
