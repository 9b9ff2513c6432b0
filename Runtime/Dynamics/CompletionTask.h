#pragma once
// The continuation the physics step hands to the kit: the kit's task manager runs it once the
// step's work is done, and all it does is record that it ran. The main thread waits for that
// record while running queued jobs itself. One process-wide instance; initialised by the main
// thread before each step, run on a job worker (or on the main thread inside its wait). From
// Initialise to the end of Wait the main thread is the step's waiter: the kit tasks it submits
// meanwhile run on it at once (PhysxJobDispatcher).
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <atomic>

class CompletionTask : public physkit::PxLightCpuTask
{
public:
    CompletionTask();

    void run() override;
    const char* getName() const override { return "Completion Task"; }
    // The task never has a continuation; once run has set done the waiter may initialise it for
    // the next step, so nothing may touch it after run.
    void release() override {}

    // Binds the task to the scene's task manager with one reference (the caller's), no
    // continuation, and clears the done mark.
    void Initialise(physkit::PxScene& scene);
    // Returns once the task has run, running pending jobs meanwhile and yielding when none is.
    bool Wait();
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    // Whether the main thread initialised the task and has not finished waiting for it. Main
    // thread only.
    bool IsAwaitedHere() const { return m_Awaited; }
    physkit::PxScene* GetScene() const { return m_Scene; }

private:
    // Written once per step by the thread that runs the task, read by the waiting main thread.
    std::atomic<bool> m_Done;
    physkit::PxScene* m_Scene;
    // Set by Initialise, cleared when Wait returns; the main thread's alone.
    bool m_Awaited;
};

CompletionTask& GetCompletionTask();

// The force the joint's kit constraint carried in the last step; no class of this program makes
// joints, so both are zero.
struct Vector3f;
void GetJointConstraintForce(const void* joint, Vector3f& linear, Vector3f& angular);
