/*
 * Checks how state machine messages reach behaviours and how playables own the behaviour instances
 * they make. Three native classes are registered as managed ones, and their callbacks append a
 * line of text to a shared list, which the tests compare to prove who was called, in what order
 * and with which arguments. The first test dispatches through a hand-filled sender; the others go
 * through real controllers and playables, for cloning, a reset in the middle of Awake and a
 * message sent while a frame is prepared. The shared list and the two shared pointers must be
 * reset between tests, which the fixture does.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/Tests/AnimationPlayableTestSupport.h"
#include "Runtime/Animation/StateMachineBehaviourSender.h"
#include "Runtime/Animation/Tests/Support/TestControllerRecords.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/CRC32.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"

#define CONTROLLER_TEST_ASSEMBLY "Assembly-CSharp.dll"

namespace ControllerBehaviourTests
{
// Creating or cloning a Recorder can add an Awake line here, so tests clear the list just before
// the step they measure.
std::vector<std::string> s_Calls;
// Set by a test: the sender a Remover's callback invalidates, and the controller an Awake resets.
bool* s_Validity = nullptr;
// While this is set, each Recorder that awakes resets the controller again; the callback does not
// clear it.
AnimatorController* s_ResetOnAwake = nullptr;

std::string Handle(ZelkoEngine::Animations::AnimatorControllerPlayable controller)
{
    return controller.m_Handle.m_Handle != nullptr ? "handle" : "null handle";
}

// Mixes the callback forms on purpose: OnStateExit takes the controller playable as a last
// argument, while OnStateEnter and OnStateMachineEnter do without it. Dispatch must pass each the
// arguments its form asks for.
struct Recorder : ZelkoEngine::StateMachineBehaviour
{
    void Awake()
    {
        // Recorded before the reset, so the call shows in the list whatever the reset sets off.
        s_Calls.push_back("Recorder.Awake");
        if (s_ResetOnAwake != nullptr)
            s_ResetOnAwake->SetRecords(AnimatorController::Records());
    }
    void OnStateEnter(ZelkoEngine::Animator*, ZelkoEngine::AnimatorStateInfo info, int32_t layer)
    {
        s_Calls.push_back("Recorder.OnStateEnter " + std::to_string(info.m_FullPath) + " " + std::to_string(layer));
    }
    void OnStateExit(ZelkoEngine::Animator*, ZelkoEngine::AnimatorStateInfo, int32_t layer, ZelkoEngine::Animations::AnimatorControllerPlayable controller)
    {
        s_Calls.push_back("Recorder.OnStateExit " + std::to_string(layer) + " " + Handle(controller));
    }
    void OnStateMachineEnter(ZelkoEngine::Animator*, int32_t machine)
    {
        // The machine's hash arrives as a signed integer. Turning it back to unsigned makes the
        // text match std::to_string of a CRC32: 0x80000000 would otherwise print as -2147483648
        // and not as 2147483648.
        s_Calls.push_back("Recorder.OnStateMachineEnter " + std::to_string(uint32_t(machine)));
    }
    ZELKO_MANAGED_CLASS();
};

// Leaves the sender invalid from its callback, as a behaviour that removes the controller does.
struct Remover : ZelkoEngine::StateMachineBehaviour
{
    void OnStateEnter(ZelkoEngine::Animator*, ZelkoEngine::AnimatorStateInfo, int32_t)
    {
        s_Calls.push_back("Remover.OnStateEnter");
        // The pointer is null unless a test lends out its sender's flag, so the callback then only
        // records.
        if (s_Validity != nullptr)
            *s_Validity = false;
    }
    ZELKO_MANAGED_CLASS();
};

// Differs from Recorder in two ways that the tests use: its machine callback takes the controller
// playable, and its registration carries the attribute that lets animators share one instance.
struct Shared : ZelkoEngine::StateMachineBehaviour
{
    void OnStateMachineEnter(ZelkoEngine::Animator*, int32_t, ZelkoEngine::Animations::AnimatorControllerPlayable controller)
    {
        s_Calls.push_back("Shared.OnStateMachineEnter " + Handle(controller));
    }
    ZELKO_MANAGED_CLASS();
};
} // namespace ControllerBehaviourTests

using namespace ControllerBehaviourTests;

// These entries give only a callback's name and visibility. Recorder and Shared list
// OnStateMachineEnter alike although their parameters differ, so the form comes from the C++
// signature alone.
ZELKO_BEGIN_MANAGED_CLASS(Recorder, CONTROLLER_TEST_ASSEMBLY, "ControllerBehaviourTests", "Recorder", ZelkoEngine::StateMachineBehaviour)
    ZELKO_METHOD(Awake, kManagedMethodPrivate)
    ZELKO_METHOD(OnStateEnter, kManagedMethodPublic)
    ZELKO_METHOD(OnStateExit, kManagedMethodPublic)
    ZELKO_METHOD(OnStateMachineEnter, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Remover, CONTROLLER_TEST_ASSEMBLY, "ControllerBehaviourTests", "Remover", ZelkoEngine::StateMachineBehaviour)
    ZELKO_METHOD(OnStateEnter, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Shared, CONTROLLER_TEST_ASSEMBLY, "ControllerBehaviourTests", "Shared", ZelkoEngine::StateMachineBehaviour)
    ZELKO_METHOD(OnStateMachineEnter, kManagedMethodPublic)
    ZELKO_CLASS_ATTRIBUTE(ZelkoEngine::SharedBetweenAnimatorsAttribute)
ZELKO_END_MANAGED_CLASS()

namespace
{
// Owners and parameters are looked up by the CRC32 of their name, taken over its characters
// without the closing zero.
uint32_t BehaviourOwnerHash(const char* name)
{
    return ComputeCRC32(name, strlen(name));
}

// A behaviour asset of the class, destroyed with the test unless it went before.
MonoBehaviour* MakeBehaviour(ManagedClass& klass, std::vector<InstanceID>& made)
{
    // The message slots are the Animator's class initialisation's, with its parameter checks.
    ScriptingObjectPtr wrapper = CreateScriptableObjectWithType(GetScriptingSystemTypeOfClass(&klass), true);
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(GetCachedPtrFromScriptingWrapper(wrapper));
    // The ID is kept and not the pointer, because TearDown must be able to tell whether the object
    // still exists.
    made.push_back(behaviour->GetInstanceID());
    return behaviour;
}

// Lookup goes through two steps: a table entry gives a range in indices, and each index there
// picks a place in m_Behaviours. Nothing here checks either step, so tests can put in bad values.
class TestSender : public IStateMachineBehaviourSender
{
public:
    bool IsValid() const override { return m_Valid; }
    bool HasBehaviours() const override { return !m_Behaviours.empty(); }
    const dynamic_array<InstanceID>& GetBehaviours() const override { return m_Behaviours; }
    const StateMachineBehaviourTable* GetBehaviourTable() const override { return &m_Table; }
    // Appends without sorting, so callers must attach in order of owner and then layer.
    void Attach(uint32_t owner, int32_t layer, std::vector<uint32_t> indices)
    {
        StateMachineBehaviourTableEntry entry;
        entry.ownerID = owner;
        entry.layerIndex = layer;
        // Must be taken before the indices are pushed, as the old size is where the new range
        // begins. Lists of 4, 0 and 2 indices get the starts 0, 4 and 4.
        entry.first = uint32_t(m_Table.indices.size());
        entry.count = uint32_t(indices.size());
        for (uint32_t index : indices)
            m_Table.indices.push_back(index);
        m_Table.entries.push_back(entry);
    }
    bool m_Valid = true;
    dynamic_array<InstanceID> m_Behaviours{kMemTempAlloc};
    StateMachineBehaviourTable m_Table;
};

class StateMachineBehavioursTest : public AnimationPlayableFixture
{
protected:
    void SetUp() override
    {
        AnimationPlayableFixture::SetUp();
        s_Calls.clear();
        s_Validity = nullptr;
        s_ResetOnAwake = nullptr;
    }
    void TearDown() override
    {
        // Both pointers may refer to things that belong to the finished test, so they are cleared
        // before any teardown could run a callback that follows them.
        s_Validity = nullptr;
        s_ResetOnAwake = nullptr;
        // The base fixture is torn down while the controllers and behaviours still exist; they are
        // deleted only afterwards.
        AnimationPlayableFixture::TearDown();
        // Goes backwards, so a controller is deleted before the behaviour that was made earlier
        // and handed to it. The decrement inside the condition ends the unsigned loop properly at
        // 0.
        for (size_t i = m_Made.size(); i-- > 0;)
        {
            // The lookup gives null for an object that a test has already destroyed, which
            // prevents a second delete.
            if (Object* object = Object::IDToPointer(m_Made[i]))
                DeleteObject(object);
        }
    }
    AnimatorController* Controller(MonoBehaviour* behaviour)
    {
        // The three clips are made and the bindings built only on the first call; later
        // controllers of the same test share them.
        if (m_Clips.empty())
        {
            for (int i = 0; i < 3; ++i)
                m_Clips.push_back(m_Bindings.AddClip(Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
            m_Bindings.Build();
        }
        AnimatorController* controller = CreateObject<AnimatorController>();
        m_Made.push_back(controller->GetInstanceID());
        TestControllerRecords::Apply(*controller, m_Clips, behaviour);
        return controller;
    }
    std::vector<InstanceID> m_Made;
    std::vector<AnimationClip*> m_Clips;
};
using StateMachineBehaviours = StateMachineBehavioursTest;

TEST_F(StateMachineBehaviours, DispatchCallsTheRangeInOrderWithTheFormsArguments)
{
    TestSender sender;
    MonoBehaviour* recorder = MakeBehaviour(Recorder::s_ManagedClass, m_Made);
    MonoBehaviour* remover = MakeBehaviour(Remover::s_ManagedClass, m_Made);
    MonoBehaviour* shared = MakeBehaviour(Shared::s_ManagedClass, m_Made);
    sender.m_Behaviours.push_back(recorder->GetInstanceID());
    sender.m_Behaviours.push_back(remover->GetInstanceID());
    sender.m_Behaviours.push_back(shared->GetInstanceID());
    // Entries sorted by owner, then layer; index 7 names no behaviour.
    sender.Attach(5, 0, {0, 7, 1, 0});
    // An entry with no indices: it is found, but its count of 0 means no call. It starts at 4, as
    // does the entry after it.
    sender.Attach(5, 1, {});
    sender.Attach(9, 0, {2, 0});
    StateMachineMessageContext context;
    context.sender = &sender;
    AnimatorControllerPlayable* playable = Add<AnimatorControllerPlayable>();
    context.playable = playable;
    // Lends the sender's flag to Remover, so that the sender turns invalid in the middle of a
    // dispatch.
    s_Validity = &sender.m_Valid;
    s_Calls.clear();

    AnimatorStateInfo info;
    // The third identifier is the one matched against the owner in the table, and it reaches the
    // callback as m_FullPath, hence the 5 in the recorded text.
    info.stateIdentifiers[2] = 5;
    // The remover leaves the sender invalid: the recorder after it is not called.
    EXPECT_TRUE(SendStateMessage(context, info, 0, kStateMachineMessageStateEnter));
    // The indices 0, 7, 1, 0 give Recorder, nothing, Remover, and then the validity check stops
    // the last Recorder. The result is still true, since calls were made.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"Recorder.OnStateEnter 5 0", "Remover.OnStateEnter"}));
    s_Calls.clear();
    sender.m_Valid = true;
    s_Validity = nullptr;
    // The four-parameter form receives the playable's handle.
    EXPECT_TRUE(SendStateMessage(context, info, 0, kStateMachineMessageStateExit));
    // With the sender valid throughout, both Recorder entries are called. Remover has no
    // OnStateExit and is passed over without a message.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"Recorder.OnStateExit 0 handle", "Recorder.OnStateExit 0 handle"}));
    s_Calls.clear();
    EXPECT_TRUE(SendStateMachineMessage(context, 9, 0, kStateMachineMessageMachineEnter));
    // The order follows the indices 2, 0 and not the order of m_Behaviours. Only Shared's text
    // names a handle, as Recorder's form does not take the controller.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"Shared.OnStateMachineEnter handle", "Recorder.OnStateMachineEnter 9"}));
    s_Calls.clear();

    // Empty and absent ranges call nothing; two bits at once warn per behaviour and call nothing.
    EXPECT_FALSE(SendStateMessage(context, info, 1, kStateMachineMessageStateEnter)) << "count 0";
    EXPECT_FALSE(SendStateMachineMessage(context, 77, 0, kStateMachineMessageMachineEnter)) << "absent";
    {
        LogCapture log;
        EXPECT_FALSE(SendStateMachineMessage(context, 9, 0, 3));
        // Owner 9 has two behaviours in its range, so the one bad message is logged twice.
        ASSERT_EQ(log.Entries().size(), 2u) << log.Text();
        EXPECT_EQ(log.Entries()[0].message, "Unknow Message ID: 3");
    }
    EXPECT_TRUE(s_Calls.empty());
    // A disabled behaviour is passed over.
    recorder->SetEnabled(false);
    // Recorder was the only class in this range with an OnStateExit, so disabling it leaves
    // nothing to call and the result is false.
    EXPECT_FALSE(SendStateMessage(context, info, 0, kStateMachineMessageStateExit));
    recorder->SetEnabled(true);

    // A damaged entry's range is cut at the end of the index array.
    StateMachineBehaviourTable& table = sender.m_Table;
    // Entry 2 is owner 9 on layer 0. Its range starts at 4 in an array of 6 indices, so a count of
    // 1000 has to come back as 2.
    table.entries[2].count = 1000;
    const StateMachineBehaviourRange range = FindBehaviourRange(table, 9, 0);
    EXPECT_EQ(range.first, 4u);
    EXPECT_EQ(range.count, 2u);
    // This start lies far past the end, and adding the count of 1000 wraps round to 984 in 32
    // bits. The range must still come out empty.
    table.entries[2].first = 0xFFFFFFF0u;
    EXPECT_EQ(FindBehaviourRange(table, 9, 0).count, 0u);
}

TEST_F(StateMachineBehaviours, InstancesAreClonedOnceAndSharedBehavioursStayShared)
{
    MonoBehaviour* recorder = MakeBehaviour(Recorder::s_ManagedClass, m_Made);
    // Drops whatever the asset's own creation recorded, so the single Awake expected below can
    // only be the clone's.
    s_Calls.clear();
    AnimatorControllerPlayable* first = Add<AnimatorControllerPlayable>();
    // Setting the controller is what makes the clone; the playable then lists the clone's ID, not
    // that of the asset.
    first->SetAnimatorController(Controller(recorder));
    ASSERT_EQ(first->GetBehaviours().size(), 1u);
    const InstanceID clone = first->GetBehaviours()[0];
    EXPECT_NE(clone, recorder->GetInstanceID());
    ASSERT_NE(Object::IDToPointer(clone), nullptr);
    EXPECT_EQ(Object::IDToPointer(clone)->GetHideFlags(), 61u);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"Recorder.Awake"})) << "the clone awakes";
    EXPECT_FALSE(first->CanEvaluateInJob()) << "a controller with behaviours stays on the main thread";
    EXPECT_TRUE(first->InstantiateBehaviours()) << "a second instantiation";
    EXPECT_EQ(first->GetBehaviours()[0], clone) << "makes no new clone";
    first->OnDestroy();
    EXPECT_EQ(Object::IDToPointer(clone), nullptr) << "the clone goes with its playable";
    // Only the clone belongs to the playable. The behaviour asset must remain, since other
    // playables may clone it later.
    EXPECT_NE(Object::IDToPointer(recorder->GetInstanceID()), nullptr);

    MonoBehaviour* shared = MakeBehaviour(Shared::s_ManagedClass, m_Made);
    ASSERT_NE(shared->GetScriptCache(), nullptr);
    EXPECT_TRUE(shared->GetScriptCache()->isSharedBetweenAnimators);
    AnimatorController* controller = Controller(shared);
    AnimatorControllerPlayable* a = Add<AnimatorControllerPlayable>();
    AnimatorControllerPlayable* b = Add<AnimatorControllerPlayable>();
    a->SetAnimatorController(controller);
    b->SetAnimatorController(controller);
    // Both playables list the asset's own ID, which shows that no clone was made for either.
    EXPECT_EQ(a->GetBehaviours()[0], shared->GetInstanceID());
    EXPECT_EQ(b->GetBehaviours()[0], shared->GetInstanceID());
    a->OnDestroy();
    EXPECT_NE(Object::IDToPointer(shared->GetInstanceID()), nullptr) << "a shared behaviour outlives the playables";

    // A playable over a controller without a constant makes nothing and answers true.
    AnimatorController* broken = Controller(recorder);
    AnimatorController::Records records = broken->GetRecords();
    // This one destination is what leaves the controller without a constant. The records are a
    // copy, so the change takes effect only through SetRecords.
    records.machines[0].m_States[0].m_Transitions[0].m_Destination = 9;
    broken->SetRecords(std::move(records));
    AnimatorControllerPlayable* invalid = Add<AnimatorControllerPlayable>();
    {
        // Catches what is logged while the broken controller is set, so it stays out of the test's
        // output; its content is not checked.
        LogCapture log;
        invalid->SetAnimatorController(broken);
    }
    EXPECT_TRUE(invalid->InstantiateBehaviours());
    EXPECT_TRUE(invalid->GetBehaviours().empty());
}

TEST_F(StateMachineBehaviours, AResetDuringAwakeDropsTheInstancesAndTheMemory)
{
    MonoBehaviour* recorder = MakeBehaviour(Recorder::s_ManagedClass, m_Made);
    AnimatorController* controller = Controller(recorder);
    // Set only after the behaviour and the controller exist, so the Awake that triggers the reset
    // is the one of the clone, which runs inside SetAnimatorController.
    s_ResetOnAwake = controller;
    AnimatorControllerPlayable* playable = Add<AnimatorControllerPlayable>();
    LogCapture log;
    playable->SetAnimatorController(controller);
    EXPECT_NE(log.Text().find("An animator Reset was caused during Recorder::Awake. This will lead to undefined behaviour"), std::string::npos) << log.Text();
    // The reset happens while the playable is still instantiating, so it must end up invalid and
    // without the half-made instances, and not keep a list that belongs to the old records.
    EXPECT_FALSE(playable->IsValid());
    EXPECT_TRUE(playable->GetBehaviours().empty());
}

TEST_F(StateMachineBehaviours, ASelectorSendsItsMachineMessageDuringTheFrame)
{
    MonoBehaviour* recorder = MakeBehaviour(Recorder::s_ManagedClass, m_Made);
    AnimatorController* controller = Controller(recorder);
    // Attached to the machine "Sub" of layer 0 rather than a state.
    AnimatorController::Records records = controller->GetRecords();
    records.machines[0].m_Name = "Sub";
    // With -1 in place of a state index the behaviour belongs to the machine itself, so its owner
    // ID is the hash of the name "Sub".
    records.behaviours[0].m_State = -1;
    controller->SetRecords(std::move(records));
    AnimatorControllerPlayable* playable = Add<AnimatorControllerPlayable>();
    playable->SetAnimatorController(controller);
    ASSERT_TRUE(playable->IsValid());
    // Removes the Awake line that the clone left when the controller was set.
    s_Calls.clear();
    // The value is set before the frame, because PrepareFrame is the only step that evaluates the
    // machine here.
    EXPECT_EQ(playable->SetInteger(BehaviourOwnerHash("Count"), 3), kParameterSuccess);
    FrameData frame{};
    frame.deltaTime = 0.1;
    VisitContext visit{};
    playable->PrepareFrame(frame, visit);
    // Exactly one line is expected: the machine message goes out within PrepareFrame itself,
    // without a later step of the frame.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"Recorder.OnStateMachineEnter " + std::to_string(BehaviourOwnerHash("Sub"))}));
}
} // namespace
