/*
 * Runs coroutines on a live behaviour and checks the frame step at which a yielded value resumes
 * them, how they wait for one another, how they stop, and when their records are freed. Tests
 * start a yielder on the fixture's behaviour, run script frames and compare the names its steps
 * append to the shared event list. A coroutine's first step runs inside the start call, so it has
 * to be read from the list before a frame is run, as collecting a frame's steps clears the list
 * first. Finalized handles give their references back only when the main-thread work is run.
 */
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
typedef std::vector<std::string> Events;

// An operation that finishes only when the test says so. Setting done changes what it reports; the
// waiting coroutine is resumed by the test's own call to InvokeCompletion.
class TestOperation : public AsyncOperation
{
public:
    TestOperation() : AsyncOperation(kMemTempAlloc) {}
    bool IsDone() const override { return done; }
    float GetProgress() const override { return done ? 1.0f : 0.0f; }
    bool done = false;
};

class CoroutineTest : public ScriptHostTest
{
protected:
    void SetUp() override
    {
        m_LiveBefore = Coroutine::GetLiveCount();
        StartHost(&BehaviourTests::LifeCycle::s_ManagedClass);
    }
    // The coroutine steps this frame, without the behaviour's own updates.
    Events StepsOfFrame(bool fixedStep = true)
    {
        // Clearing first keeps steps logged by an earlier start call out of this frame's result.
        // The frame's own events stay in the list afterwards, so a test that reads the list
        // directly has to clear it again.
        ScriptEvents().clear();
        RunScriptFrame(fixedStep);
        Events steps;
        // Only names that begin with the prefix are dropped. "Starter.Start" therefore stays in
        // the result, and the test of a coroutine Start relies on that.
        for (const std::string& e : ScriptEvents())
            if (e.find("LifeCycle.") != 0)
                steps.push_back(e);
        return steps;
    }
    ScriptingObjectPtr Start(BehaviourTests::Yielder* yielder)
    {
        ScriptingObjectPtr handle = m_Behaviour->StartCoroutineFromEnumerator(yielder);
        return handle;
    }
    ScriptingObjectPtr New(ScriptingClassPtr klass) { return NewScriptingObject(klass); }
    ScriptingClassPtr Core(const char* name) { return FindScriptingClassInAssemblyForTests(name); }
    static ScriptingClassPtr FindScriptingClassInAssemblyForTests(const char* name)
    {
        return GetScriptingClassFromImage(GetScriptingAssemblyImage(OpenScriptingAssembly("ZelkoEngine.CoreModule.dll")), "ZelkoEngine", name);
    }

    int m_LiveBefore = 0;
};
}

TEST_F(CoroutineTest, EachYieldKindResumesAtItsStep)
{
    // The wait is written straight into the object's data as a float, so the value must be in
    // place before the coroutine yields the object.
    ScriptingObjectPtr seconds = New(Core("WaitForSeconds"));
    *static_cast<float*>(UnboxScriptingObject(seconds)) = 0.05f;
    // Five yielded values make six steps: one in the start call and one after each value. The
    // frames below account for them as 1 + 1 + 0 + 2 + 0 + 0 + 1 + 1, and the sixth step finds
    // nothing left to yield and ends the coroutine.
    BehaviourTests::Yielder* yielder = MakeYielder("a", {nullptr, New(Core("WaitForFixedUpdate")), New(Core("WaitForEndOfFrame")),
                                                         seconds, CreateScriptingString("other")});
    EXPECT_NE(Start(yielder), nullptr);
    EXPECT_EQ(ScriptEvents(), (Events{"a.step"})) << "the first step runs inside the start call";
    EXPECT_EQ(StepsOfFrame(), (Events{"a.step"})) << "null: the next frame's dynamic step";
    EXPECT_EQ(StepsOfFrame(false), Events{}) << "WaitForFixedUpdate: not without a fixed step";
    EXPECT_EQ(StepsOfFrame(), (Events{"a.step", "a.step"})) << "the fixed step, then the same frame's end of frame";
    EXPECT_EQ(StepsOfFrame(), Events{}) << "WaitForSeconds(0.05) at 0.02 per frame";
    // The wait began at the end of the frame before last, so 0.02 and 0.04 seconds fall short of
    // 0.05 and the third frame, at 0.06, passes it.
    EXPECT_EQ(StepsOfFrame(), Events{});
    EXPECT_EQ(StepsOfFrame(), (Events{"a.step"}));
    EXPECT_EQ(StepsOfFrame(), (Events{"a.step"})) << "any other value: the next frame; then it finishes";
    EXPECT_EQ(StepsOfFrame(), Events{});
    EXPECT_TRUE(m_Behaviour->GetActiveCoroutines().IsEmpty());
}

TEST_F(CoroutineTest, WaitingNaNSecondsIsReportedAndNeverResumes)
{
    ScriptingObjectPtr seconds = New(Core("WaitForSeconds"));
    *static_cast<float*>(UnboxScriptingObject(seconds)) = std::nanf("");
    // Capturing starts before the coroutine does, because the message is logged while the first
    // step's value is handled inside the start call.
    LogCapture log;
    Start(MakeYielder("forever", {seconds}));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.");
    EXPECT_EQ(log.Entries()[0].instanceID, m_Behaviour->GetInstanceID());
    // Several frames are needed: at 0.02 seconds each, a single quiet frame would also fit an
    // ordinary short wait.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(StepsOfFrame(), Events{});
}

TEST_F(CoroutineTest, NestedEnumeratorsAndCoroutineHandles)
{
    BehaviourTests::Yielder* inner = MakeYielder("inner", {nullptr});
    BehaviourTests::Yielder* outer = MakeYielder("outer", {inner});
    Start(outer);
    EXPECT_EQ(ScriptEvents(), (Events{"outer.step", "inner.step"})) << "the nested first step runs at once";
    EXPECT_EQ(StepsOfFrame(), (Events{"inner.step", "outer.step"})) << "the waiter resumes within the finishing step";

    BehaviourTests::Yielder* waited = MakeYielder("waited", {nullptr});
    // The coroutine is now parked on its null, so the handle stands for one that is still running
    // and can be waited for.
    ScriptingObjectPtr handle = Start(waited);
    ASSERT_NE(handle, nullptr);
    Start(MakeYielder("first", {handle}));
    LogCapture log;
    // The handle's one waiter place is already taken by "first". The second waiter is reported and
    // stays parked, which is why the next frame shows no "second.step".
    Start(MakeYielder("second", {handle}));
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries().back().message,
              "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!");
    EXPECT_EQ(StepsOfFrame(), (Events{"waited.step", "first.step"}));

    ScriptEvents().clear();
    // The handle's coroutine ended in the frame above. The waiter logs its first step and, with
    // nothing to wait for, its second within the same start call.
    Start(MakeYielder("late", {handle}));
    EXPECT_EQ(ScriptEvents(), (Events{"late.step", "late.step"})) << "a finished coroutine resumes its waiter at once";
}

TEST_F(CoroutineTest, StartByNameAndStopping)
{
    BehaviourTests::Yielder* loop = MakeYielder("loop", {nullptr, nullptr, nullptr});
    Start(loop);
    Start(MakeYielder("other", {nullptr, nullptr}));
    m_Behaviour->StopCoroutineByEnumerator(loop);
    EXPECT_EQ(StepsOfFrame(), (Events{"other.step"}));
    // "other" yields two nulls and has taken two of its three steps, so it would step once more in
    // the next frame if it were not stopped here.
    m_Behaviour->StopAllCoroutines();
    EXPECT_EQ(StepsOfFrame(), Events{});

    LogCapture log;
    EXPECT_EQ(m_Behaviour->StartCoroutineByName("NoSuchMethod", nullptr), nullptr);
    EXPECT_EQ(m_Behaviour->StartCoroutineByManagedName(nullptr, nullptr), nullptr) << "a null name is refused";
    // One entry for two failed starts: the unknown name is reported, while the null name is
    // refused without a message.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Coroutine 'NoSuchMethod' couldn't be started!");

    Start(MakeYielder("stopped", {nullptr}));
    // The object is active again before the frame runs, so a coroutine that was only paused would
    // step there.
    m_GameObject->Deactivate(kDefaultAwakeFromLoad);
    m_GameObject->Activate();
    EXPECT_EQ(StepsOfFrame(), Events{}) << "deactivation stops every coroutine for good";
}

TEST_F(CoroutineTest, ACoroutineStartRunsAsACoroutineAndExceptionsEndIt)
{
    // The enumerator must be set before the frame that runs Start. Its first step then follows
    // Start in that same frame, and the step after its null comes one frame later.
    BehaviourTests::Starter::s_Next = MakeYielder("started", {nullptr});
    AddScriptBehaviour(*m_GameObject, &BehaviourTests::Starter::s_ManagedClass);
    EXPECT_EQ(StepsOfFrame(), (Events{"Starter.Start", "started.step"}));
    EXPECT_EQ(StepsOfFrame(), (Events{"started.step"}));

    LogCapture log;
    BehaviourTests::Yielder* throwing = MakeYielder("throwing", {nullptr});
    throwing->m_ThrowOnStep = true;
    // The throw happens in the first step, inside the start call, so the coroutine is over before
    // a handle could be returned and the result is null.
    EXPECT_EQ(Start(throwing), nullptr);
    EXPECT_EQ(log.Entries().size(), 1u) << "the step's exception is logged once";
    EXPECT_TRUE(m_Behaviour->GetEnabled()) << "a coroutine's exception never disables the behaviour";
}

TEST_F(CoroutineTest, AsyncOperationsResumeTheirCoroutineOnCompletionOnce)
{
    // The memory comes from the same label that the constructor passes to its base. The test gives
    // the operation up through Release, not delete.
    TestOperation* operation = new (ZELKO_MALLOC(kMemTempAlloc, sizeof(TestOperation))) TestOperation();
    ScriptingObjectPtr wrapper = New(Core("AsyncOperation"));
    *static_cast<void**>(UnboxScriptingObject(wrapper)) = operation;
    // The link goes both ways: the wrapper holds the operation's pointer and the operation knows
    // its wrapper.
    operation->SetScriptingObject(wrapper);
    BehaviourTests::CompletionCounter::InstallOn(static_cast<ZelkoEngine::AsyncOperation*>(wrapper));
    Start(MakeYielder("loading", {wrapper}));
    LogCapture log;
    // The refused coroutine does not hang: it is treated like one that yielded a plain value and
    // steps in the next frame, while "loading" keeps the operation.
    Start(MakeYielder("twice", {wrapper}));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only be yielded once.");
    ScriptEvents().clear();
    EXPECT_EQ(StepsOfFrame(), (Events{"twice.step"}));
    EXPECT_EQ(StepsOfFrame(), Events{}) << "waits until the operation completes";

    operation->done = true;
    ScriptEvents().clear();
    // No frame is run between setting done and this call, so the step seen next comes from the
    // completion itself.
    operation->InvokeCompletion();
    EXPECT_EQ(ScriptEvents(), (Events{"loading.step"}));
    EXPECT_EQ(BehaviourTests::CompletionCounter::s_Calls, 1);
    operation->InvokeCompletion();
    EXPECT_EQ(BehaviourTests::CompletionCounter::s_Calls, 1) << "completion is reported once";
    EXPECT_EQ(operation->GetRefCount(), 1);

    // The handle's reference is given back on the main thread when the handle is finalized.
    RunScriptingMainThreadWork();
    // The test takes a reference of its own so that the count can still be read once the handle's
    // is gone: 1 becomes 2, stays 2 through Finalize, and drops to 1 when the main-thread work
    // runs.
    operation->AddRef();
    static_cast<ZelkoEngine::AsyncOperation*>(wrapper)->Finalize();
    EXPECT_EQ(operation->GetRefCount(), 2) << "nothing is released on the finalizing thread";
    EXPECT_GE(RunScriptingMainThreadWork(), 1);
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();
}

// The managed handle's finalizer runs on the finalizer thread; the record is released on the
// main thread's next delayed-task step.
TEST_F(CoroutineTest, FinalizedHandlesReleaseTheirRecordOnTheMainThread)
{
    // Work left over from earlier is used up first, so that the count checked after Finalize comes
    // from this test's handle.
    RunScriptingMainThreadWork();
    ScriptingObjectPtr handle = Start(MakeYielder("held", {nullptr}));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(StepsOfFrame(), (Events{"held.step"}));
    // Taken after the coroutine has finished: the record still counts as live while its handle
    // exists. Comparing with this number leaves other live records out of the result.
    const int live = Coroutine::GetLiveCount();
    static_cast<ZelkoEngine::Coroutine*>(handle)->Finalize();
    EXPECT_EQ(Coroutine::GetLiveCount(), live) << "nothing is freed on the finalizing thread";
    EXPECT_GE(RunScriptingMainThreadWork(), 1);
    EXPECT_LT(Coroutine::GetLiveCount(), live) << "the finished record is freed on the main thread";
}
