#pragma once
#include "Runtime/Director/Core/PlayableHandle.h"

class AtomicStack;

// The director's engine-wide state: paused while the player is paused, and the owner of the
// handle-node pools and of the playable connection pool's stacks, whose pooled entries it frees when
// it goes. One exists per run, made by its first user and destroyed by the runtime's clean-up. Its
// pools may be used from any thread; the rest is main thread only.
class DirectorManager
{
public:
    static constexpr int kInitialPlayableHandleNodes = 128;

    DirectorManager();
    ~DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;

    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }

    // A node of the kind's pool for an object's handles, target set; a node made because the pool
    // was empty starts at version 0.
    HandleNode* AcquireHandleNode(HandleNodeKind kind, void* target);
    // Invalidates every handle issued with the node and puts it back for reuse.
    void ReleaseHandleNode(HandleNodeKind kind, HandleNode* node);

private:
    bool m_Paused = false;
    AtomicStack* m_HandleNodePools[kHandleNodeKindCount] = {};
};

DirectorManager& GetDirectorManager();
